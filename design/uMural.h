#pragma once
// Murals: one picture cut into a grid of plain designs that, laid side by side
// in the game, show the picture large; and the sheet that carries the
// assembled mural and every tile's QR code.

#include <functional>
#include <vector>

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include "design/uDesignPipeline.h"
#include "imaging/uMoriBitmap.h"

// Columns and rows of a mural, each 1..MuralMaxSide. 1 x 1 is a plain design.
struct TMuralGrid {
  int Columns = 1;
  int Rows = 1;
  [[nodiscard]] bool IsValid() const {
    return Columns >= 1 && Columns <= MuralMaxSide && Rows >= 1 && Rows <= MuralMaxSide;
  }
};
// "CxR" (also "CXR", spaces allowed around the numbers); false for anything
// else or a side outside 1..MuralMaxSide.
[[nodiscard]] bool ParseMuralGrid(const QString& text, TMuralGrid& grid);

struct TMuralOptions {
  // The part of the picture the mural is cut from, as TDesignOptions::Crop.
  QRectF Crop;
  // As TDesignOptions::Background and TDesignOptions::Dither; with one
  // palette for all tiles the dithering runs across their borders.
  QRgb Background = 0xFFFFFFFF;
  bool Dither = false;
  // Each tile chooses its own 15 colours instead of all tiles sharing the 15
  // chosen over the whole mural. Shared colours show no seam where two tiles
  // meet; own colours render each tile more closely.
  bool PerTilePalette = false;
};

struct TMural {
  TMuralGrid Grid;
  // Plain designs in reading order: row 1 left to right, then row 2, ...
  std::vector<TDesign> Tiles;
  // The whole mural, one pixel a design pixel (32 Columns x 32 Rows), opaque:
  // exactly the tiles' palette colours side by side.
  QImage Assembled;
  [[nodiscard]] bool IsValid() const { return !Tiles.empty() && !Assembled.isNull(); }
  [[nodiscard]] const TDesign& Tile(int row, int column) const {
    return Tiles[static_cast<std::size_t>(row * Grid.Columns + column)];
  }
};

// The place of the tile in row, column (from 0) as players read it: "2-3"
// for the second row's third tile.
[[nodiscard]] QString MuralTilePlace(int row, int column);
// The title of that tile: title, a space and its place, in at most 12 UTF-16
// units. A long title is shortened (never inside a character made of two
// units) so that the place always stays: tiles of one mural must not share a
// title. An empty title gives the place alone.
[[nodiscard]] QString MuralTileTitle(const QString& title, int row, int column);
// What that tile's code is captioned with on the mural's sheet: title cut
// as any design's title is (12 UTF-16 units), a space and the place. The
// sheet has room for more than the record, so the name is not cut further
// to make room for the place.
[[nodiscard]] QString MuralTileCaption(const QString& title, int row, int column);

// Cuts picture (or options.Crop of it) into grid.Columns x grid.Rows plain
// designs of identity with reduction type rdcType. The frame is squeezed to
// the mural's shape as a plain design squeezes a picture into its square, so
// a frame of aspect Columns : Rows keeps its proportions. A 1 x 1 mural's tile
// is the plain design of the same picture. Returns an invalid mural for an
// empty picture or a crop holding none of it. Throws std::invalid_argument for
// an invalid grid.
[[nodiscard]] TMural MakeMural(const QImage& picture, TMuralGrid grid, int rdcType, const QString& title,
                               const TMoriIdentity& identity, const TMuralOptions& options = {});

// A page a sheet may fill: A4 portrait at 150 pixels an inch, where the QR
// codes' 2 pixels a module still print large enough for the game's camera.
inline constexpr int MuralPageWidth = 1240;
inline constexpr int MuralPageHeight = 1754;

// Reads a tile's captioned code (a plain design's sheet) back before it goes
// on the mural's sheet; empty when it is good, else what is wrong.
using TMuralCheck = std::function<QString(QImage& code, const TMori& record)>;

// The mural's sheet: the assembled mural at the top (a whole-number scale, a
// thin grid, each tile's place on its corner), below it every tile's framed QR
// code sheet (its title ends in its place) in reading order, all in the frame,
// title and footer of the plain sheet. Pages taller than pageHeight are
// avoided by starting a new page; only the first carries the assembled view,
// and with more than one page each title says "n/N". The codes are placed as
// they are, never scaled, so check (when given) sees each code as the page
// will hold it; its first complaint stops the sheet and lands in *failure.
// Empty when a tile's record does not fit into its QR code, a check fails or
// the mural is invalid.
// symbols, when given, receives for each page the rectangles of its QR
// symbols (quiet zone included) in reading order.
[[nodiscard]] std::vector<QImage> MakeMuralSheets(const TMural& mural, const QString& title, const QString& footer,
                                                  int pageHeight = MuralPageHeight, const TMuralCheck& check = {},
                                                  QString* failure = nullptr,
                                                  std::vector<std::vector<QRect>>* symbols = nullptr);

// The assembled mural scale times enlarged, with the thin tile grid and each
// tile's place on its corner, as the sheet shows it. shownTile, when given,
// is the side of a tile as the screen will show it: the places are sized to
// read there, and left out when a tile is too small for one.
[[nodiscard]] QImage MuralView(const TMural& mural, int scale, double shownTile = 0);

// How many pages MakeMuralSheets makes for a mural of grid: known before
// the mural is made, so that every file can be named and checked first. 0 for
// an invalid grid.
[[nodiscard]] int MuralPageCount(TMuralGrid grid, int pageHeight = MuralPageHeight);
// Page n (from 1) of a sheet saved as file: "name-n.png" beside "name.png"
// (the ending kept as given; ".png" when there is none).
[[nodiscard]] QString MuralPageFile(const QString& file, int n);
