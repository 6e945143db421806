#pragma once
// Picture processing: filtered resampling (the sheets are drawn by
// uFMXProcSheet).

#include <QtGui/QImage>

// ---- Resampling ----------------------------------------------------------
//
// Every operation reads and writes 32-bit pixels 0xAARRGGBB (QImage
// Format_ARGB32; Format_RGB32 is read as it is, any other format is converted
// once on entry). All four channels, alpha included, are resampled alike and
// independently. None of the operations keeps a reference to a picture.

#include <cstdint>
#include <memory>
#include <vector>

// Filter ids. 1..8 use the kernel table; 0 and 9..11 are methods of their own.
enum TResampleFilter : std::uint8_t {
  rfNearest = 0,     // ResizeNearest
  rfTriangle = 1,
  rfHermite = 2,
  rfBell = 3,        // quadratic B-spline
  rfBSpline = 4,     // cubic B-spline
  rfLanczos3 = 5,    // the design flow's shrinking filter
  rfMitchell = 6,    // B = C = 1/3
  rfBox = 7,
  rfLinear = 8,
  rfFastLinear = 9,  // ResampleFastLinear
  rfAreaLinear = 10, // ResampleArea, linear sampling
  rfAreaCubic = 11,  // ResampleArea, cubic sampling
};

// Resizes bitmap in place; nothing happens for an empty bitmap, for a bitmap
// that already has width x height, or when no new picture could be made.
void ResizeBitmap(QImage& bitmap, int width, int height, TResampleFilter filter);
// Sizes dst and fills it from src. width -1 keeps src's aspect ratio from
// height (and height -1 from the resulting width), 0 keeps src's size, any
// other value is taken by its absolute value; at least 1. Nothing happens for
// an empty src or when both values are negative.
void ResampleToSize(const QImage& src, QImage& dst, int width, int height, TResampleFilter filter);
// Fills dst at its current size: a copy for equal sizes, else nearest (id 0)
// or ResampleFiltered.
void ResampleInto(const QImage& src, QImage& dst, TResampleFilter filter);
void ResizeNearest(const QImage& src, QImage& dst);
// Separable resampling with ids 1..8, ids 9..11 by their own methods. A
// one-pixel source fills dst with its colour; id 0 and unknown ids leave dst
// alone.
void ResampleFiltered(const QImage& src, QImage& dst, TResampleFilter filter);
// Id 9: 17-bit fixed-point blend when enlarging, box mean when shrinking.
void ResampleFastLinear(const QImage& src, QImage& dst);
// Ids 10 (cubic false) and 11 (cubic true): area-weighted mean of samples.
void ResampleArea(const QImage& src, QImage& dst, bool cubic);
// Cubic convolution (a = -1) of p(-1), p(0), p(1), p(2) at t in [0, 1],
// rounded and limited to 0..255.
[[nodiscard]] int CubicInterpolate(int pm1, int p0, int p1, int p2, double t);
[[nodiscard]] constexpr int ClampByte(int value) {
  return value < 0 ? 0 : (value > 255 ? 255 : value);
}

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

// Both passes of ResampleFiltered with the given taps: one list per
// destination column (taps on source columns) and one per destination row
// (taps on source rows). Nothing happens when the counts do not match dst.
void ResampleContributors(const QImage& src, const TCListList& hlists, const TCListList& vlists,
                          QImage& dst);

// Resampling of a picture seen through index maps: destination-sized pixel
// (x, y) of the virtual source is src(colMap[x], rowMap[y]). Lets a caller
// resample a nearest-neighbour cut of a picture without building the cut.
// The result is dst as ResampleFiltered would give it for the cut bitmap.
void ResampleMapped(const QImage& src, const std::vector<int>& colMap,
                    const std::vector<int>& rowMap, QImage& dst, TResampleFilter filter);
// The same with the taps made once by MakeContributors(colMap.size(),
// dst.width(), filter) and MakeContributors(rowMap.size(), dst.height(),
// filter), for cuts of equal size.
void ResampleMapped(const QImage& src, const std::vector<int>& colMap,
                    const std::vector<int>& rowMap, QImage& dst, const TCListList& hlists,
                    const TCListList& vlists);

// ResampleMapped(src, colMap, rowMap, dst, hlists, vlists) for a src of
// srcWidth x srcHeight pixels that arrives a row at a time, from the top, so
// that it need never be held whole: the result is the same to the bit. Its
// sums are kept for the whole destination at once, so it is meant for small
// destinations (a design's few thousand pixels).
class TRowResampler {
 public:
  TRowResampler(int srcWidth, int srcHeight, const std::vector<int>& colMap, const std::vector<int>& rowMap,
                const TCListList& hlists, const TCListList& vlists);
  ~TRowResampler();
  TRowResampler(TRowResampler&&) noexcept;
  TRowResampler& operator=(TRowResampler&&) noexcept;

  // The source rows read: FirstRow() up to EndRow() - 1 (some in between
  // may be skipped).
  [[nodiscard]] int FirstRow() const;
  [[nodiscard]] int EndRow() const;
  // Source row y, srcWidth ARGB32 pixels. Rows come in ascending order, each
  // once; rows it does not read may be left out.
  void AddRow(int y, const quint32* row);
  // hlists.size() x vlists.size() ARGB32 pixels, once every row it reads has
  // come; transparent black where ResampleMapped would write nothing (an
  // empty source or map).
  [[nodiscard]] QImage Result() const;

 private:
  struct TState;
  std::unique_ptr<TState> d;
};
