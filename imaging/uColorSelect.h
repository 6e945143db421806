#pragma once
// The reduction types' choice of a design's 15 colours from its pixels.

#include <array>
#include <cstdint>
#include <vector>

#include <QtGui/QImage>

#include "imaging/uDesignKind.h"

// Red, green, blue of one pixel of the list the colour choice works on.
struct TB3 {
  std::uint8_t R, G, B;
};
using TAB3 = std::vector<TB3>;

// One box of the median cut: Lo inclusive, Hi exclusive, per channel R, G, B.
struct TColorBox {
  std::array<std::int32_t, 3> Lo{};
  std::array<std::int32_t, 3> Hi{};
  std::array<double, 3> Variance{};
  std::array<double, 3> Mean{};
  std::array<double, 3> Centre{};
};

// Stores bitmap's red, green, blue row by row at pixels[start...]; entries
// past the end of pixels are not written.
void AppendPixels(const QImage& bitmap, TAB3& pixels, int start);
// Popularity: the 15 palette rows nearest to the most pixels, most first;
// rows with equal counts keep their table order.
[[nodiscard]] TMoriColors SelectPopular(const TAB3& pixels);
// Median cut. The boxes are split by largest variance as long as there are
// fewer than 15 and one can split; when some boxes end nearest the same
// palette colour, splitting goes on until the boxes name 15 distinct colours
// or none can split, so that no colour a box found is lost. The codes are the
// distinct box colours in box order; unused slots repeat codes[0].
[[nodiscard]] TMoriColors SelectMedianCut(const TAB3& pixels);
// Perceptual choice: the palette colours that make the summed CIEDE2000
// difference between each pixel and its nearest chosen colour smallest (a
// greedy pick, then swaps until no swap helps, k-medoids over the palette;
// the search runs on a fast approximation of CIEDE2000 over colours merged
// within 8 levels per channel). Deterministic. Colours no pixel is nearest to
// are dropped; the codes come most used first, unused slots repeat codes[0].
[[nodiscard]] TMoriColors SelectPerceptual(const TAB3& pixels);
// Shrinks box to the pixels inside it and computes their mean and variance.
void BoxUpdate(TColorBox& box, const TAB3& pixels);
// Median of channel (0 R, 1 G, 2 B) over the pixels inside box: the value at
// position count / 2 of the descending list. The box must hold a pixel.
[[nodiscard]] int BoxMedian(const TColorBox& box, int channel, const TAB3& pixels);
