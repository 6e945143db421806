// Colour reduction: the palette table, popularity and median cut, mapping,
// whole plain and PRO designs with their previews, and transparent pictures.

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "design/uTobiMoriQR.h"
#include "imaging/uMoriBitmap.h"

namespace {

using Pixel = quint32;

QImage Flat(int w, int h, Pixel c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

void FillRect(QImage& img, int x0, int y0, int x1, int y1, Pixel c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) img.setPixel(x, y, c);
}

Pixel At(const QImage& img, int x, int y) {
  return reinterpret_cast<const Pixel*>(img.constScanLine(y))[x];
}

// Every pixel equal to c.
bool AllOf(const QImage& img, Pixel c) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (At(img, x, y) != c) return false;
  return true;
}

// Rows 0..rows-1 of every column equal to v, the rest still -1.
template <typename Grid>
::testing::AssertionResult GridIs(const Grid& g, int cols, int rowsPerCol, int rows, int v) {
  for (int x = 0; x < cols; ++x)
    for (int y = 0; y < rowsPerCol; ++y) {
      const int want = y < rows ? v : -1;
      if (g[x * rowsPerCol + y] != want)
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << g[x * rowsPerCol + y];
    }
  return ::testing::AssertionSuccess();
}

TAB3 Pixels(std::initializer_list<std::pair<TB3, int>> runs) {
  TAB3 out;
  for (const auto& [c, n] : runs) out.insert(out.end(), n, c);
  return out;
}

struct Design {
  TMoriColors codes{};
  TMoriBody front{}, back{};
  TMoriSleeve right{}, left{};
  QImage preview;
  Design() {
    front.fill(-1);
    back.fill(-1);
    right.fill(-1);
    left.fill(-1);
  }
};

// dsnType 0 plain, 1..6 PRO kind dsnType - 1.
bool Make(const QImage& picture, int dsnType, int rdcType, Design& d) {
  if (dsnType == 0) return ReduceDesign(picture, rdcType, d.preview, d.codes, d.front);
  return ReduceProDesign(picture, dsnType - 1, rdcType, d.preview, d.codes, d.front, d.back, d.right, d.left);
}

QSize PreviewSize(int dsnType) {
  if (dsnType == 0) return {320, 320};
  const TProLayout k = ProLayout(dsnType - 1);
  return {10 * (2 * k.SleeveW + 32), 20 * k.BodyH};
}

// Code of red FF0000: group 1, position 4.
constexpr int RedCode = 0x14;

}  // namespace

TEST(MoriPalette, RowsCodesAndSomeColours) {
  std::set<int> codes;
  for (int i = 0; i < MoriPaletteRows; ++i) {
    const int want = i < 144 ? (i / 9) * 16 + i % 9 : (i - 144) * 16 + 15;
    EXPECT_EQ(MoriPalette[i].Code, want) << i;
    codes.insert(MoriPalette[i].Code);
  }
  EXPECT_EQ(codes.size(), 159u);
  struct Row {
    int row;
    Pixel rgb;
  };
  constexpr std::array<Row, 6> rows{{{0, 0xFFEFFF}, {13, 0xFF0000}, {76, 0x6300FF}, {143, 0x214521},
                                     {144, 0xFFFFFF}, {158, 0x000000}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    const TMoriPaletteRow& p = MoriPalette[r.row];
    EXPECT_EQ((Pixel{p.R} << 16) | (Pixel{p.G} << 8) | p.B, r.rgb);
  }
}

TEST(Palette, CountAndIndexOfCode) {
  TMoriColors c{};
  for (int i = 0; i < 15; ++i) c[i] = i;
  EXPECT_EQ(PaletteCount(c), 14);
  c[3] = c[0];
  EXPECT_EQ(PaletteCount(c), 2);
  c[1] = c[0];
  EXPECT_EQ(PaletteCount(c), 0);
  TMoriColors k{};
  k[0] = RedCode;
  k[1] = 0xEF;
  k[2] = 0x09;  // no palette colour has it
  EXPECT_EQ(PaletteIndexOfCode(0, k), 13);
  EXPECT_EQ(PaletteIndexOfCode(1, k), 158);
  EXPECT_EQ(PaletteIndexOfCode(2, k), 0);
  EXPECT_EQ(PaletteIndexOfCode(15, k), 0);
}

TEST(BoxUpdate, ShrinksToItsPixelsAndKeepsTheLargest) {
  const TAB3 px = Pixels({{{255, 255, 255}, 1}, {{10, 20, 30}, 1}, {{255, 0, 0}, 0}});
  TColorBox box;
  box.Lo = {0, 0, 0};
  box.Hi = {256, 256, 256};
  BoxUpdate(box, px);
  EXPECT_EQ(box.Lo, (std::array<int, 3>{10, 20, 30}));
  EXPECT_EQ(box.Hi, (std::array<int, 3>{256, 256, 256}));
  EXPECT_DOUBLE_EQ(box.Mean[0], 132.5);
  EXPECT_DOUBLE_EQ(box.Variance[0], 122.5 * 122.5);
  EXPECT_DOUBLE_EQ(box.Variance[2], 112.5 * 112.5);
  // Nothing inside: mean and variance 0, bounds kept.
  TColorBox none;
  none.Lo = {0, 0, 0};
  none.Hi = {5, 5, 5};
  BoxUpdate(none, px);
  EXPECT_EQ(none.Hi, (std::array<int, 3>{5, 5, 5}));
  EXPECT_EQ(none.Variance[1], 0.0);
  // Median: descending 4, 3, 2, 1 -> position 2.
  TColorBox all;
  all.Lo = {0, 0, 0};
  all.Hi = {256, 256, 256};
  EXPECT_EQ(BoxMedian(all, 1, Pixels({{{0, 1, 0}, 1}, {{0, 2, 0}, 1}, {{0, 3, 0}, 1}, {{0, 4, 0}, 1}})), 2);
}

// Four colours in equal parts. Every split finds half the box at the
// channel's smallest value; the cut goes just above it, so each box ends up
// with one colour: white and red, then white, green and blue.
TEST(SelectMedianCut, FourKnownColours) {
  const TAB3 px = Pixels({{{255, 0, 0}, 256}, {{0, 0, 255}, 256}, {{0, 255, 0}, 256}, {{255, 255, 255}, 256}});
  const TMoriColors c = SelectMedianCut(px);
  const TMoriColors want{0x0F, 0xF3, RedCode, 0x94, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
  EXPECT_EQ(c, want);
  EXPECT_EQ(PaletteCount(c), 3);
  // Black and white: two colours, not the grey between them.
  const TMoriColors bw = SelectMedianCut(Pixels({{{0, 0, 0}, 700}, {{255, 255, 255}, 324}}));
  EXPECT_EQ(bw[0], 0x0F);
  EXPECT_EQ(bw[1], 0xEF);
  EXPECT_EQ(PaletteCount(bw), 1);
}

TEST(SelectPopular, MostHitFirstThenTableOrder) {
  // Near-red 5 times, pure blue 5 times (a tie: red's row comes first), near
  // white once.
  const TAB3 px = Pixels({{{0, 0, 250}, 5}, {{250, 2, 3}, 5}, {{254, 254, 254}, 1}});
  const TMoriColors c = SelectPopular(px);
  EXPECT_EQ(c[0], RedCode);
  EXPECT_EQ(c[1], 0x94);
  EXPECT_EQ(c[2], 0x0F);
  EXPECT_EQ(c[3], 0x00);  // then rows nobody chose, from row 0
  EXPECT_EQ(c[4], 0x01);
  EXPECT_EQ(std::set<int>(c.begin(), c.end()).size(), 15u);
}

TEST(MapToPalette, NearestUsableColourAndAlphaKept) {
  TMoriColors c{};
  c.fill(0x0F);
  c[0] = 0x0F;   // white
  c[1] = 0xEF;   // black
  c[2] = 0x0F;   // repeats codes[0]: positions from here on are not used
  c[3] = RedCode;
  QImage img(3, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, 0x80F0F0F0);
  img.setPixel(1, 0, 0xFF202020);
  img.setPixel(2, 0, 0xFFFF0000);  // red is past the cut: nearer to black
  std::array<std::int32_t, 3 * 4> grid;
  grid.fill(-1);
  MapToPalette(c, img, grid, 4);
  EXPECT_EQ(At(img, 0, 0), 0x80FFFFFFu);
  EXPECT_EQ(At(img, 1, 0), 0xFF000000u);
  EXPECT_EQ(At(img, 2, 0), 0xFF000000u);
  EXPECT_EQ(grid[0], 0);
  EXPECT_EQ(grid[4], 1);
  EXPECT_EQ(grid[8], 1);
  EXPECT_EQ(grid[1], -1);
}

// One flat colour, for every kind: popularity gives its row first and 14 rows
// nobody chose; median cut keeps one box and repeats its code. Every grid
// entry is 0 and the preview is the colour (white around the sleeves).
TEST(ReduceDesign, FlatColourEveryKindBothTypes) {
  const QImage red = Flat(64, 96, 0xFFFE0101);
  for (int dsn = 0; dsn <= 6; ++dsn) {
    for (int rdc : {RdcPopular, RdcMedianCut}) {
      SCOPED_TRACE("kind " + std::to_string(dsn) + " type " + std::to_string(rdc));
      Design d;
      ASSERT_TRUE(Make(red, dsn, rdc, d));
      EXPECT_EQ(d.codes[0], RedCode);
      if (rdc == RdcPopular) {
        const TMoriColors want{RedCode, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x11, 0x12, 0x13, 0x15};
        EXPECT_EQ(d.codes, want);
      } else {
        EXPECT_TRUE(std::all_of(d.codes.begin(), d.codes.end(), [](int c) { return c == RedCode; }));
        EXPECT_EQ(PaletteCount(d.codes), 0);
      }
      const int bodyH = dsn == 0 ? 32 : ProLayout(dsn - 1).BodyH;
      EXPECT_TRUE(GridIs(d.front, 32, 48, bodyH, 0));
      if (dsn > 0) {
        EXPECT_TRUE(GridIs(d.back, 32, 48, bodyH, 0));
        const int sleeveH = ProLayout(dsn - 1).SleeveH;
        EXPECT_TRUE(GridIs(d.right, 16, 32, sleeveH, sleeveH ? 0 : -1));
        EXPECT_TRUE(GridIs(d.left, 16, 32, sleeveH, sleeveH ? 0 : -1));
      }
      ASSERT_EQ(d.preview.size(), PreviewSize(dsn));
      EXPECT_EQ(At(d.preview, d.preview.width() / 2, d.preview.height() - 1), 0xFFFF0000u);
    }
  }
}

// A short-sleeved shirt from a 400 x 400 picture laid out like its template:
// body columns 100..300 (front red above, back blue below), the right sleeve
// green in the top quarter of the left quarter, the left sleeve yellow at the
// right. The pixel list holds 1024 + 1024 + 256 + 256 entries.
TEST(ReduceProDesign, ShortSleevedShirtLayout) {
  QImage pic = Flat(400, 400, 0xFF808080);
  FillRect(pic, 100, 0, 300, 200, 0xFFFF0000);
  FillRect(pic, 100, 200, 300, 400, 0xFF0000FF);
  FillRect(pic, 0, 0, 100, 100, 0xFF00FF00);
  FillRect(pic, 300, 0, 400, 100, 0xFFFFFF00);
  Design d;
  ASSERT_TRUE(Make(pic, 5, RdcPopular, d));
  // Red and blue tie at 1024 (table order), yellow and green at 256.
  EXPECT_EQ(d.codes[0], RedCode);
  EXPECT_EQ(d.codes[1], 0x94);
  EXPECT_EQ(d.codes[2], 0x73);
  EXPECT_EQ(d.codes[3], 0xF3);
  EXPECT_EQ(d.codes[4], 0x00);
  EXPECT_TRUE(GridIs(d.front, 32, 48, 32, 0));
  EXPECT_TRUE(GridIs(d.back, 32, 48, 32, 1));
  EXPECT_TRUE(GridIs(d.right, 16, 32, 16, 3));
  EXPECT_TRUE(GridIs(d.left, 16, 32, 16, 2));
  ASSERT_EQ(d.preview.size(), QSize(640, 640));
  struct Spot {
    int x, y;
    Pixel c;
  };
  constexpr std::array<Spot, 7> spots{{{80, 80, 0xFF00FF00},
                                       {560, 80, 0xFFFFFF00},
                                       {80, 400, 0xFFFFFFFF},
                                       {560, 639, 0xFFFFFFFF},
                                       {160, 0, 0xFFFF0000},
                                       {479, 319, 0xFFFF0000},
                                       {320, 320, 0xFF0000FF}}};
  for (const Spot& s : spots) {
    SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
    EXPECT_EQ(At(d.preview, s.x, s.y), s.c);
  }
}

TEST(ReduceProDesign, SleevelessDressUsesTheWholeWidth) {
  QImage pic = Flat(90, 300, 0xFF0000FF);
  FillRect(pic, 0, 0, 90, 150, 0xFF00FF00);
  Design d;
  ASSERT_TRUE(Make(pic, 3, RdcMedianCut, d));
  ASSERT_EQ(d.preview.size(), QSize(320, 960));
  EXPECT_EQ(d.codes[0], 0xF3);
  EXPECT_EQ(d.codes[1], 0x94);
  EXPECT_TRUE(GridIs(d.front, 32, 48, 48, 0));
  EXPECT_TRUE(GridIs(d.back, 32, 48, 48, 1));
  EXPECT_TRUE(GridIs(d.right, 16, 32, 0, -1));
  EXPECT_TRUE(GridIs(d.left, 16, 32, 0, -1));
  EXPECT_EQ(At(d.preview, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(At(d.preview, 319, 959), 0xFF0000FFu);
}

TEST(ReduceDesign, OtherTypeKeepsTheCallersCodes) {
  QImage pic = Flat(40, 40, 0xFF123456);
  FillRect(pic, 0, 0, 20, 40, 0x40FFFFFF);
  Design d;
  d.codes.fill(0);
  ASSERT_TRUE(Make(pic, 0, 7, d));
  EXPECT_TRUE(std::all_of(d.codes.begin(), d.codes.end(), [](int c) { return c == 0; }));
  EXPECT_TRUE(GridIs(d.front, 32, 48, 32, 0));
  // Every pixel is row 0 (FFEFFF), opaque: the picture lies on white first.
  EXPECT_TRUE(AllOf(d.preview, 0xFFFFEFFFu));
}

// Translucent pixels are laid over the background before anything else, so
// the plain and the PRO preview show the same opaque colour.
TEST(ReduceDesign, TranslucentPicturesLieOnTheBackground) {
  const QImage pic = Flat(50, 50, 0x80FF0000);
  Design plain, pro;
  ASSERT_TRUE(Make(pic, 0, RdcPopular, plain));
  ASSERT_TRUE(Make(pic, 1, RdcPopular, pro));
  // (c * 128 + 255 * 127 + 127) / 255: red 255, green and blue 127, whose
  // nearest palette colour is FF7573.
  EXPECT_TRUE(AllOf(plain.preview, 0xFFFF7573u));
  EXPECT_EQ(At(pro.preview, 320, 10), 0xFFFF7573u);
  EXPECT_EQ(OverBackground(pic, 0xFFFFFF).pixel(3, 3), 0xFFFF7F7Fu);
  // A black background instead: 128 / 255 of red.
  EXPECT_EQ(OverBackground(pic, 0x000000).pixel(3, 3), 0xFF800000u);
  Design onBlack;
  ASSERT_TRUE(ReduceDesign(pic, RdcPopular, onBlack.preview, onBlack.codes, onBlack.front,
                           TReduceOptions{0x000000, false}));
  EXPECT_EQ(onBlack.codes[0], 0x18);  // 8C2021, nearest to 800000
  // An opaque picture is passed through as it is.
  const QImage opaque = Flat(3, 3, 0xFF102030);
  EXPECT_EQ(OverBackground(opaque, 0x000000).constBits(), opaque.constBits());
}

TEST(ProSplit, RectanglesAndPartSizes) {
  struct Case {
    int kind;
    TProSplit want;
  };
  // 400 x 300 picture.
  const std::array<Case, 6> cases{{
      {0, {{100, 0, 300, 150}, {100, 150, 300, 300}, {0, 0, 100, 100}, {300, 0, 400, 100}, 200, 150, 300, 100}},
      {1, {{100, 0, 300, 150}, {100, 150, 300, 300}, {0, 0, 100, 50}, {300, 0, 400, 50}, 200, 150, 300, 50}},
      {2, {{0, 0, 400, 150}, {0, 150, 400, 300}, {}, {}, 400, 150, 0, 0}},
      {3, {{100, 0, 300, 150}, {100, 150, 300, 300}, {0, 0, 100, 150}, {300, 0, 400, 150}, 200, 150, 300, 150}},
      {4, {{100, 0, 300, 150}, {100, 150, 300, 300}, {0, 0, 100, 75}, {300, 0, 400, 75}, 200, 150, 300, 75}},
      {5, {{0, 0, 400, 150}, {0, 150, 400, 300}, {}, {}, 400, 150, 0, 0}},
  }};
  auto same = [](const TPicRect& a, const TPicRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const TProSplit s = ProSplit(c.kind, 400, 300);
    EXPECT_TRUE(same(s.Front, c.want.Front));
    EXPECT_TRUE(same(s.Back, c.want.Back));
    EXPECT_TRUE(same(s.RightSleeve, c.want.RightSleeve));
    EXPECT_TRUE(same(s.LeftSleeve, c.want.LeftSleeve));
    EXPECT_EQ(s.PartW, c.want.PartW);
    EXPECT_EQ(s.PartH, c.want.PartH);
    EXPECT_EQ(s.SleevePartW, c.want.SleevePartW);
    EXPECT_EQ(s.SleevePartH, c.want.SleevePartH);
  }
  // One pixel: every part still gets a pixel.
  const TProSplit tiny = ProSplit(0, 1, 1);
  EXPECT_EQ(tiny.PartW, 1);
  EXPECT_EQ(tiny.PartH, 1);
  EXPECT_EQ(tiny.SleevePartW, 1);
  EXPECT_EQ(tiny.SleevePartH, 1);
}

// Pictures a user may open: tiny, one pixel thick, translucent, in any
// format. Every kind makes a design from them; an empty picture makes none
// and leaves everything alone; a one-colour picture keeps its colour.
TEST(ReduceDesign, AwkwardPicturesEveryKind) {
  struct Shape {
    int w, h;
  };
  constexpr std::array<Shape, 5> shapes{{{1, 1}, {1, 4000}, {4000, 1}, {2, 3}, {3, 2}}};
  const std::array formats{QImage::Format_ARGB32, QImage::Format_Grayscale8, QImage::Format_Indexed8,
                           QImage::Format_RGB16, QImage::Format_RGBA64, QImage::Format_ARGB32_Premultiplied};
  for (int dsn = 0; dsn <= 6; ++dsn) {
    SCOPED_TRACE("kind " + std::to_string(dsn));
    {
      Design d;
      d.preview = Flat(2, 2, 0x12345678);
      EXPECT_FALSE(Make(QImage(), dsn, RdcPopular, d));
      EXPECT_FALSE(Make(QImage(0, 5, QImage::Format_ARGB32), dsn, RdcPopular, d));
      EXPECT_EQ(d.preview.size(), QSize(2, 2));
      EXPECT_TRUE(GridIs(d.front, 32, 48, 0, -1));
    }
    for (const Shape s : shapes) {
      for (QImage::Format f : formats) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " format " + std::to_string(f));
        Design d;
        ASSERT_TRUE(Make(Flat(s.w, s.h, 0xFFFFFFFF).convertToFormat(f), dsn, RdcMedianCut, d));
        ASSERT_EQ(d.preview.size(), PreviewSize(dsn));
        EXPECT_EQ(d.codes[0], 0x0F);  // white
        const int bodyH = dsn == 0 ? 32 : ProLayout(dsn - 1).BodyH;
        EXPECT_TRUE(GridIs(d.front, 32, 48, bodyH, 0));
      }
    }
  }
  Design d;
  EXPECT_FALSE(ReduceProDesign(Flat(4, 4, 0), 6, RdcPopular, d.preview, d.codes, d.front, d.back, d.right,
                               d.left));  // no such kind
  EXPECT_TRUE(d.preview.isNull());
}

// Very wide pictures shrink by more than 512 times across; the design still
// has the picture's colour.
TEST(ReduceDesign, VeryWidePicture) {
  for (int dsn : {0, 3}) {
    SCOPED_TRACE(dsn);
    Design d;
    ASSERT_TRUE(Make(Flat(20000, 5, 0xFF0000FF), dsn, RdcPopular, d));
    EXPECT_EQ(d.codes[0], 0x94);
  }
}

// ---- Median cut keeps every colour its boxes find --------------------------

namespace {

// A red disc on white, anti-aliased.
QImage Disc() {
  QImage img = Flat(200, 200, 0xFFFFFFFF);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      const double r = std::hypot(x - 100.0 + 0.5, y - 100.0 + 0.5);
      const double a = std::clamp(60.0 - r, 0.0, 1.0);
      const int gb = static_cast<int>(std::lround(255 * (1 - a)));
      img.setPixel(x, y, 0xFF000000u | 0xFF0000u | (gb << 8) | gb);
    }
  return img;
}

// Black strokes on white, like a line of text.
QImage Strokes() {
  QImage img = Flat(160, 160, 0xFFFFFFFF);
  for (int k = 0; k < 5; ++k) FillRect(img, 10 + 30 * k, 40, 22 + 30 * k, 120, 0xFF000000);
  FillRect(img, 10, 75, 150, 83, 0xFF000000);
  return img;
}

// Smooth colour fields with grain, like a photo on a white border.
QImage PhotoOnWhite() {
  QImage img = Flat(200, 200, 0xFFFFFFFF);
  for (int y = 20; y < 180; ++y)
    for (int x = 20; x < 180; ++x) {
      const int g = (x * 7 + y * 13) % 23;
      img.setPixel(x, y, 0xFF000000u | ((x + g) << 16) | ((y + 40) << 8) | ((x + y) / 2 + g));
    }
  return img;
}

int DistinctCodes(const TMoriColors& c) { return static_cast<int>(std::set<int>(c.begin(), c.end()).size()); }

int PositionsUsed(const TMoriBody& grid) {
  std::set<int> used;
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) used.insert(grid[x * 48 + y]);
  return static_cast<int>(used.size());
}

}  // namespace

// Boxes that end nearest the same palette colour (white, mostly) once made
// the palette end at the first repeat of codes[0], and these pictures came
// out as one white colour. Every distinct box colour is usable now, and
// none of these designs is one colour.
TEST(SelectMedianCut, NoColourIsLost) {
  struct Case {
    const char* name;
    QImage picture;
    int minColours;  // at least this many distinct colours in the design
  };
  const std::array<Case, 3> cases{{{"logo on white", Disc(), 2},
                                   {"black and white text", Strokes(), 2},
                                   {"photo on a white border", PhotoOnWhite(), 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Design d;
    ASSERT_TRUE(Make(c.picture, 0, RdcMedianCut, d));
    // The usable positions are exactly the distinct box colours.
    EXPECT_EQ(PaletteCount(d.codes) + 1, DistinctCodes(d.codes));
    EXPECT_GE(DistinctCodes(d.codes), c.minColours);
    EXPECT_GE(PositionsUsed(d.front), c.minColours);
  }
  // The logo keeps its red and its white, the text its black and its white.
  Design logo, text;
  ASSERT_TRUE(Make(Disc(), 0, RdcMedianCut, logo));
  ASSERT_TRUE(Make(Strokes(), 0, RdcMedianCut, text));
  EXPECT_NE(std::find(logo.codes.begin(), logo.codes.end(), RedCode), logo.codes.end());
  EXPECT_NE(std::find(logo.codes.begin(), logo.codes.end(), 0x0F), logo.codes.end());
  EXPECT_NE(std::find(text.codes.begin(), text.codes.end(), 0xEF), text.codes.end());
  EXPECT_NE(std::find(text.codes.begin(), text.codes.end(), 0x0F), text.codes.end());
  // A flat colour is one box and one colour.
  Design flat;
  ASSERT_TRUE(Make(Flat(30, 30, 0xFF0000FF), 0, RdcMedianCut, flat));
  EXPECT_EQ(DistinctCodes(flat.codes), 1);
  EXPECT_EQ(PositionsUsed(flat.front), 1);
}

// A line of 256 colours: boxes go on splitting until they name fifteen
// colours or every box holds one colour, so the design gets every palette
// colour nearest to one of them (here fewer than fifteen).
TEST(SelectMedianCut, SplitsOnWhileColoursRepeat) {
  TAB3 px;
  std::set<int> nearest;
  for (int v = 0; v < 256; ++v) {
    const TB3 p{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v / 2), static_cast<std::uint8_t>(255 - v)};
    px.push_back(p);
    int best = 0, bestD = 1 << 30;
    for (int r = 0; r < MoriPaletteRows; ++r) {
      const int dr = p.R - MoriPalette[r].R, dg = p.G - MoriPalette[r].G, db = p.B - MoriPalette[r].B;
      if (dr * dr + dg * dg + db * db < bestD) {
        bestD = dr * dr + dg * dg + db * db;
        best = r;
      }
    }
    nearest.insert(MoriPalette[best].Code);
  }
  ASSERT_LT(nearest.size(), 15u);
  const TMoriColors c = SelectMedianCut(px);
  EXPECT_EQ(std::set<int>(c.begin(), c.end()), nearest);
  EXPECT_EQ(PaletteCount(c) + 1, static_cast<int>(nearest.size()));
  EXPECT_EQ(SelectMedianCut(px), c);  // the same on every run
}

// ---- Transparency: the record and the preview agree ------------------------

namespace {

// The colour of design pixel (x, y) of a part as the record stores it.
Pixel RecordColour(const TMori& mori, int part, int x, int y) {
  auto nibble = [&](int offset) { return (mori[offset] >> ((x & 1) ? 4 : 0)) & 0xF; };
  int position = 0;
  switch (part) {
    case 0:  // front
      position = nibble(y < 32 ? 108 + 16 * y + x / 2 : 1644 + 16 * (y - 32) + x / 2);
      break;
    case 1:  // back
      position = nibble(y < 32 ? 620 + 16 * y + x / 2 : 1900 + 16 * (y - 32) + x / 2);
      break;
    default: {  // sleeves: stored row 15 - x, pixel y
      const int base = part == 2 ? 1132 : 1388;
      const int at = base + 16 * (15 - x) + y / 2;
      position = (mori[at] >> ((y & 1) ? 4 : 0)) & 0xF;
    }
  }
  TMoriColors codes{};
  for (int i = 0; i < 15; ++i) codes[i] = mori[88 + i];
  const TMoriPaletteRow& row = MoriPalette[PaletteIndexOfCode(position, codes)];
  return 0xFF000000u | (Pixel{row.R} << 16) | (Pixel{row.G} << 8) | row.B;
}

// A leaf with a soft edge and a faint shadow on a transparent ground, saved
// and read back as PNG.
QImage TranslucentPng() {
  QImage img(120, 180, QImage::Format_ARGB32);
  img.fill(0);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 120; ++x) {
      const double r = std::hypot((x - 60.0) / 45.0, (y - 90.0) / 70.0);
      if (r < 1.0) img.setPixel(x, y, qRgba(40, 160, 60, static_cast<int>(255 * std::min(1.0, (1.0 - r) * 4))));
      else if (r < 1.2) img.setPixel(x, y, qRgba(0, 0, 0, 50));
    }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return QImage::fromData(bytes, "PNG");
}

}  // namespace

TEST(ReduceDesign, TransparentPngRecordEqualsPreviewEveryKind) {
  const QImage pic = TranslucentPng();
  ASSERT_TRUE(pic.hasAlphaChannel());
  for (int dsn = 0; dsn <= 6; ++dsn) {
    for (const bool dither : {false, true}) {
      for (int rdc : {RdcPopular, RdcMedianCut, RdcPerceptual}) {
        SCOPED_TRACE("kind " + std::to_string(dsn) + " type " + std::to_string(rdc) + (dither ? " dithered" : ""));
        Design d;
        TMori mori{};
        const TReduceOptions options{0xFFFFFF, dither};
        if (dsn == 0) {
          ASSERT_TRUE(ReduceDesign(pic, rdc, d.preview, d.codes, d.front, options));
          MoriSetDesign(mori, u"leaf", d.codes, d.front);
        } else {
          ASSERT_TRUE(ReduceProDesign(pic, dsn - 1, rdc, d.preview, d.codes, d.front, d.back, d.right, d.left,
                                      options));
          MoriSetProDesign(mori, u"leaf", d.codes, d.front, d.back, d.right, d.left);
          MoriSetProKind(mori, dsn - 1);
        }
        const TProLayout k = dsn == 0 ? TProLayout{32, 0, 0, 0, 1} : ProLayout(dsn - 1);
        struct Part {
          int id, left, top, w, h;
        };
        std::vector<Part> parts{{0, k.SleeveW, 0, 32, k.BodyH}};
        if (dsn > 0) parts.push_back({1, k.SleeveW, k.BodyH, 32, k.BodyH});
        if (k.SleeveH > 0) {
          parts.push_back({2, 0, 0, k.SleeveW, k.SleeveH});
          parts.push_back({3, k.SleeveW + 32, 0, k.SleeveW, k.SleeveH});
        }
        int mismatches = 0;
        for (const Part& p : parts)
          for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
              const Pixel want = RecordColour(mori, p.id, x, y);
              for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 10; ++dx)
                  if (At(d.preview, 10 * (p.left + x) + dx, 10 * (p.top + y) + dy) != want) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
        // The ground is white, as in the preview around the sleeves.
        EXPECT_EQ(RecordColour(mori, 0, 0, 0), 0xFFFFFFFFu);
      }
    }
  }
}
