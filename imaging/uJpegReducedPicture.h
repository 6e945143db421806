#pragma once
// The layout of a baseline JPEG's scan at a reduced scale, and the picture
// the reduced decoder writes an MCU at a time from its blocks' terms. For the
// reduced JPEG decoder only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "imaging/uJpegReduced.h"
#include "imaging/uJpegReducedIdct.h"

namespace JpegScan {

// ---- The scan's layout ---------------------------------------------------------------

struct TLayout {
    int H = 1, V = 1;                    // luma blocks across and down an MCU
    int Blocks = 1;                      // blocks in an MCU
    std::array<std::uint8_t, 6> Comp{};  // the component of each
    std::array<int, 3> Px{};             // pixels across a block of each component (1, 2 or 4)
    int McuW = 1, McuH = 1;              // pixels across and down an MCU
    int McusX = 0, McusY = 0;
    std::int64_t Mcus = 0;
    int Terms = 0;  // AC terms kept for an MCU: Px * Px a block, none at 1 x 1
    bool Grey = false;
};

// Only the layouts libjpeg decodes with reduced inverse DCTs alone, no
// upsampling but the replication it does at an eighth: at an eighth grey
// and YCbCr with 1 x 1 chroma (4:2:0 chroma at 2 x 2, the rest replicated);
// at a quarter grey, 4:4:4 and 4:2:0 (chroma at 4 x 4). libjpeg gives each
// chroma component the largest DCT size its sampling allows.
bool makeLayout(const TJpegScan& scan, int scale, TLayout& l);

// ---- The picture ----------------------------------------------------------------------

// One MCU's samples, each component's in rows of the MCU's width (a chroma
// component of one sample replicated over the MCU).
struct TSamples {
    std::array<std::uint8_t, 16> Y{}, Cb{}, Cr{};
};

// The reduced picture, written an MCU at a time (by two threads, each its own MCUs).
class TPicture {
public:
    TPicture(const TJpegScan& scan, int scale, const TLayout& l, std::uint32_t* argb, std::ptrdiff_t stride)
        : FL(l), FArgb(argb), FStride(stride), FW(JpegReducedSide(scan.Width, scale)),
          FH(JpegReducedSide(scan.Height, scale))
    {
    }
    // MCU m's samples into the picture, as libjpeg converts them to RGB.
    void Put(std::int64_t m, const TSamples& s) const;

private:
    const TLayout& FL;
    std::uint32_t* FArgb;
    std::ptrdiff_t FStride;
    int FW, FH;
};

// Each component's DC prediction: libjpeg sums in an int and keeps the
// coefficient as a short.
using TPredictions = std::array<int, 3>;

// Carries component c's prediction on by a block's DC difference, wrapping
// as libjpeg's int does.
inline void addDifference(TPredictions& pred, std::size_t c, int diff)
{
    pred[c] = int(unsigned(pred[c]) + unsigned(diff));
}

// One MCU's blocks: each block's DC difference and, for a block decoded
// larger than 1 x 1, its AC terms.
struct TMcu {
    std::array<int, 6> Diff{};
    std::array<TTerms, 6> Terms;  // written whole for each block decoded larger than 1 x 1
};

// One MCU's samples from its blocks, carrying the predictions on.
void samplesOf(const TJpegScan& scan, const TLayout& l, const TMcu& mcu, TPredictions& pred, TSamples& s);

}  // namespace JpegScan
