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

#include <vector>

#include "imaging/uResampleKernel.h"
#include "imaging/uRowResampler.h"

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
