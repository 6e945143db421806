#pragma once
// Colour reduction of a picture to a design of the game: 15 colour codes of
// the game's fixed 159-colour palette, a palette position (0..14) for every
// design pixel, and a preview showing the result ten times enlarged.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "design/uTobiMoriQR.h"

class QImage;

// One row of the game's colour table: the colour and its game colour code.
struct TMoriPaletteRow {
  std::uint8_t R, G, B;
  std::uint8_t Code;
};
inline constexpr int MoriPaletteRows = 159;
// Rows 0..143: 16 groups of nine (codes g*16 + 0..8); rows 144..158: 15 greys
// (codes k*16 + 15), white to black. Every nearest-colour search runs from
// row 0 upwards and keeps the first of equally near rows, so the order
// matters.
extern const std::array<TMoriPaletteRow, MoriPaletteRows> MoriPalette;

// Reduction types (RdcType): popularity ("タイプ1") and median cut
// ("タイプ2"). Any other value keeps the caller's codes and only maps pixels.
inline constexpr int RdcPopular = 0;
inline constexpr int RdcMedianCut = 1;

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

// Geometry of a PRO kind (0..5: dress long/short/no sleeves, shirt
// long/short/no sleeves), in design pixels, and the share of the picture's
// width the body takes (L..R); SleeveW and SleeveH are 0 without sleeves.
struct TProLayout {
  int BodyH;
  int SleeveW, SleeveH;
  double L, R;
};
[[nodiscard]] bool ProKindValid(int proKind);
// proKind must be valid.
[[nodiscard]] TProLayout ProLayout(int proKind);

// A rectangle of the picture, (Left, Top)-(Right, Bottom) in pixels.
struct TPicRect {
  double Left, Top, Right, Bottom;
};
// Where a PRO design's parts come from in a width x height picture: the
// front (upper half) and back (lower half) of the body columns, the right
// sleeve from the top of the left quarter and the left sleeve from the top of
// the right quarter. Part bitmaps are PartW x PartH (sleeves SleeveW x
// SleeveH, three quarters of the width: the quarter is stretched three times);
// each is at least 1 x 1 so that even a one-pixel picture makes a design.
struct TProSplit {
  TPicRect Front, Back, RightSleeve, LeftSleeve;
  int PartW, PartH;
  int SleevePartW, SleevePartH;  // 0 x 0 for kinds without sleeves
};
[[nodiscard]] TProSplit ProSplit(int proKind, int width, int height);

// Plain design. picture is not changed. On success preview becomes a new
// 320 x 320 picture, codes (for RdcType 0 and 1) the chosen colour codes, and
// columns 0..31 x rows 0..31 of indices the palette positions. Returns false
// and touches nothing when picture is empty.
bool ReduceDesign(const QImage& picture, int rdcType, QImage& preview, TMoriColors& codes,
                  TMoriBody& indices);
// PRO design of kind proKind (0..5). The preview is (20 * SleeveW + 320) x
// (20 * BodyH): front and back in the middle, the right sleeve at the top
// left, the left sleeve at the top right, white elsewhere. Sleeve grids are
// untouched for kinds without sleeves. Returns false and touches nothing for
// an empty picture or an unknown kind.
bool ReduceProDesign(const QImage& picture, int proKind, int rdcType, QImage& preview,
                     TMoriColors& codes, TMoriBody& front, TMoriBody& back,
                     TMoriSleeve& rightSleeve, TMoriSleeve& leftSleeve);

// Stores bitmap's red, green, blue row by row at pixels[start...]; entries
// past the end of pixels are not written.
void AppendPixels(const QImage& bitmap, TAB3& pixels, int start);
// Popularity: the 15 palette rows nearest to the most pixels, most first;
// rows with equal counts keep their table order.
[[nodiscard]] TMoriColors SelectPopular(const TAB3& pixels);
// Median cut into up to 15 boxes; unused slots repeat codes[0].
[[nodiscard]] TMoriColors SelectMedianCut(const TAB3& pixels);
// Shrinks box to the pixels inside it and computes their mean and variance.
void BoxUpdate(TColorBox& box, const TAB3& pixels);
// Median of channel (0 R, 1 G, 2 B) over the pixels inside box: the value at
// position count / 2 of the descending list. The box must hold a pixel.
[[nodiscard]] int BoxMedian(const TColorBox& box, int channel, const TAB3& pixels);
// Replaces every pixel's colour by the nearest usable palette colour (alpha
// kept) and stores its position at grid[x * rowsPerColumn + y]. Pixels
// outside the grid are mapped but not stored.
void MapToPalette(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                  int rowsPerColumn);
// Last usable position: positions 0..PaletteCount are the design's colours,
// cut before the first repeat of codes[0].
[[nodiscard]] int PaletteCount(const TMoriColors& codes);
// The first MoriPalette row with code codes[position]; row 0 when none has.
[[nodiscard]] int PaletteIndexOfCode(int position, const TMoriColors& codes);
