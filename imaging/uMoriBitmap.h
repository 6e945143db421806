#pragma once
// Colour reduction of a picture to a design of the game: 15 colour codes of
// the game's fixed 159-colour palette, a palette position (0..14) for every
// design pixel, and a preview showing the result ten times enlarged.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <QtCore/QRect>
#include <QtGui/QImage>

#include "imaging/uDesignKind.h"
#include "imaging/uFMXProc.h"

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

// Reduction types (RdcType): popularity ("タイプ1"), median cut ("タイプ2")
// and the perceptual choice ("タイプ3"). Any other value keeps the caller's
// codes and only maps pixels.
inline constexpr int RdcPopular = 0;
inline constexpr int RdcMedianCut = 1;
inline constexpr int RdcPerceptual = 2;

// How a picture becomes a design beyond its kind and reduction type.
struct TReduceOptions {
  // Transparent and translucent pixels are laid over this colour (0xRRGGBB;
  // the top byte is ignored) before anything else, so that the design, its
  // preview and the record all show the same opaque colours.
  std::uint32_t Background = 0xFFFFFF;
  // Error diffusion (serpentine Floyd-Steinberg in CIELAB, the error clamped,
  // none where the picture is flat) in place of nearest-colour mapping, for
  // every reduction type.
  bool Dither = false;
};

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
// long/short/no sleeves) as the kind table gives it, in design pixels, and
// the share of the picture's width the body takes (L..R); SleeveW and
// SleeveH are 0 without sleeves.
struct TProLayout {
  int BodyH;
  int SleeveW, SleeveH;
  double L, R;
};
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

// A reduction in two steps, so that a caller who makes designs of one
// picture again and again (another reduction type, dithering on or off)
// shrinks it only once: the shrink lays the picture over the background and
// takes it down to the design's pixels; the reduction chooses the colours of
// the shrunk parts and maps them. The two steps give exactly what
// ReduceDesign and ReduceProDesign give.
//
// The plain design's 32 x 32 picture; null for an empty picture.
[[nodiscard]] QImage ShrinkPlainDesign(const QImage& picture, std::uint32_t background);
// As ReduceDesign, from ShrinkPlainDesign's picture (not changed). False for
// a picture of another size.
bool ReduceShrunkDesign(const QImage& shrunk, int rdcType, QImage& preview, TMoriColors& codes,
                        TMoriBody& indices, const TReduceOptions& options = {});
// A PRO design's parts, shrunk: front and back 32 x BodyH, the sleeves
// SleeveW x SleeveH (null for kinds without sleeves).
struct TProParts {
  QImage Front, Back, RightSleeve, LeftSleeve;
};
// False, parts untouched, for an empty picture or an unknown kind.
bool ShrinkProDesign(const QImage& picture, int proKind, std::uint32_t background, TProParts& parts);
// As ReduceProDesign, from ShrinkProDesign's parts of the same kind (not
// changed). False for parts of another kind's sizes.
bool ReduceShrunkProDesign(const TProParts& parts, int proKind, int rdcType, QImage& preview,
                           TMoriColors& codes, TMoriBody& front, TMoriBody& back,
                           TMoriSleeve& rightSleeve, TMoriSleeve& leftSleeve,
                           const TReduceOptions& options = {});
// ShrinkPlainDesign (kind 0) or ShrinkProDesign (kinds 1..6, PRO kind
// kind - 1) of the area of an opaque size picture, from the picture's rows as
// they come, so that the picture need never be held whole: the result is
// the same to the bit as the shrink of the area cut out of the picture.
class TDesignRowShrink {
 public:
  // An area that is empty or not inside the picture gives no shrink.
  TDesignRowShrink(int kind, QSize size, QRect area);
  // Rows 0 .. EndRow() - 1 are what the shrink may read.
  [[nodiscard]] int EndRow() const { return FEndRow; }
  // Row y of size.width() opaque ARGB32 pixels; rows in ascending order.
  void AddRow(int y, const quint32* row);
  // Fills plain (kind 0) or pro; false when there is no shrink.
  bool Result(QImage& plain, TProParts& pro) const;

 private:
  int FKind;
  std::vector<TRowResampler> FParts;
  int FEndRow = 0;
};

// Plain design. picture is not changed. On success preview becomes a new
// 320 x 320 picture, codes (for RdcType 0..2) the chosen colour codes, and
// columns 0..31 x rows 0..31 of indices the palette positions. Returns false
// and touches nothing when picture is empty.
bool ReduceDesign(const QImage& picture, int rdcType, QImage& preview, TMoriColors& codes,
                  TMoriBody& indices, const TReduceOptions& options = {});
// A mural: columns x rows plain designs (each 1..MuralMaxSide) that, laid
// side by side, show the picture. The whole picture is squeezed into
// 32 * columns x 32 * rows design pixels at once, so a picture of aspect
// columns : rows keeps its proportions and the filter sees across tile
// borders. With sharedPalette the colours are chosen once over all of them and
// every tile gets the same codes; dithering then runs over the whole mural, so
// no seam shows where two tiles meet. Otherwise each tile chooses and maps its
// own colours as a plain design would. On success assembled becomes the
// mapped mural (opaque, one pixel a design pixel), codes and tiles hold one
// entry per tile in reading order (row by row, left to right) and tiles'
// rows 0..31 the palette positions. A type that chooses no colours keeps the
// codes of codes[0] (zeros when codes is empty). Returns false and touches
// nothing for an empty picture or a grid outside 1..MuralMaxSide. 1 x 1 is
// exactly ReduceDesign.
inline constexpr int MuralMaxSide = 8;
bool ReduceMural(const QImage& picture, int columns, int rows, int rdcType, bool sharedPalette,
                 QImage& assembled, std::vector<TMoriColors>& codes, std::vector<TMoriBody>& tiles,
                 const TReduceOptions& options = {});
// PRO design of kind proKind (0..5). The preview is (20 * SleeveW + 320) x
// (20 * BodyH): front and back in the middle, the right sleeve at the top
// left, the left sleeve at the top right, white elsewhere. Sleeve grids are
// untouched for kinds without sleeves. Returns false and touches nothing for
// an empty picture or an unknown kind.
bool ReduceProDesign(const QImage& picture, int proKind, int rdcType, QImage& preview,
                     TMoriColors& codes, TMoriBody& front, TMoriBody& back,
                     TMoriSleeve& rightSleeve, TMoriSleeve& leftSleeve,
                     const TReduceOptions& options = {});

// picture laid over the opaque colour background (0xRRGGBB) as ARGB32; the
// picture itself (in ARGB32) when it has no pixel that is not opaque.
[[nodiscard]] QImage OverBackground(const QImage& picture, std::uint32_t background);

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
// Replaces every pixel's colour by the nearest usable palette colour (alpha
// kept) and stores its position at grid[x * rowsPerColumn + y]. Pixels
// outside the grid are mapped but not stored.
void MapToPalette(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                  int rowsPerColumn);
// The same with the perceptual rule: the usable colour with the smallest
// CIEDE2000 difference (the first of equal ones).
void MapToPalettePerceptual(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                            int rowsPerColumn);
// Error diffusion onto the usable colours: serpentine Floyd-Steinberg in
// CIELAB, each pixel taking the colour nearest by CIEDE2000 to its value plus
// the error carried to it. It diffuses only where the picture changes: a
// pixel whose neighbours all lie within about a just-noticeable difference of
// it neither takes nor passes on error, so flat areas come out in their
// nearest colour without specks, while gradients and hue borders mix. The
// carried error is clamped so that a hard edge does not spill noise into the
// areas beside it; a picture already made of usable colours comes out
// unchanged.
void DitherToPalette(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                     int rowsPerColumn);
// Last usable position: positions 0..PaletteCount are the design's colours,
// cut before the first repeat of codes[0].
[[nodiscard]] int PaletteCount(const TMoriColors& codes);
// The first MoriPalette row with code codes[position]; row 0 when none has.
[[nodiscard]] int PaletteIndexOfCode(int position, const TMoriColors& codes);
