#pragma once
// The resampling filters and the integer taps their kernels give along one
// axis: what the kernel-table resampler (uFMXProc) and the row-by-row one
// (uRowResampler) both start from.

#include <cstdint>
#include <vector>

// Filter ids. 1..8 use the kernel table; 0 and 9..11 are methods of their own.
enum TResampleFilter : std::uint8_t {
    rfNearest = 0,  // ResizeNearest
    rfTriangle = 1,
    rfHermite = 2,
    rfBell = 3,      // quadratic B-spline
    rfBSpline = 4,   // cubic B-spline
    rfLanczos3 = 5,  // the design flow's shrinking filter
    rfMitchell = 6,  // B = C = 1/3
    rfBox = 7,
    rfLinear = 8,
    rfFastLinear = 9,   // ResampleFastLinear
    rfAreaLinear = 10,  // ResampleArea, linear sampling
    rfAreaCubic = 11,   // ResampleArea, cubic sampling
};

// Kernel taps of one pass. Weights are in 1/256 units (ResampleWeightOne) and
// may be negative; pixel is the source column or row, edges already mirrored.
inline constexpr int ResampleWeightOne = 256;
struct TContributor {
    std::int32_t pixel;
    std::int32_t weight;
};
struct TCList {
    std::int32_t n = 0;  // taps stored (weight-0 taps are skipped)
    std::vector<TContributor> p;
};
using TCListList = std::vector<TCList>;
// Taps of every destination index for n source and m destination pixels
// along one axis with kernel filter 1..8 (an empty result for other ids).
[[nodiscard]] TCListList MakeContributors(int n, int m, TResampleFilter filter);
