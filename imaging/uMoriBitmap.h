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

#include "imaging/uColorMap.h"
#include "imaging/uColorSelect.h"
#include "imaging/uDesignKind.h"
#include "imaging/uFMXProc.h"
#include "imaging/uMoriPalette.h"
#include "imaging/uProLayout.h"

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
  // none where the picture is flat or only grainy, the mix then refined for
  // the look from afar and close up) in place of nearest-colour mapping, for
  // every reduction type.
  bool Dither = false;
};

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
