// Colour reduction: the palette table, popularity and median cut, mapping,
// and whole plain and PRO designs with their previews.

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <array>
#include <set>
#include <string>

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
  ASSERT_TRUE(Make(pic, 0, 2, d));
  EXPECT_TRUE(std::all_of(d.codes.begin(), d.codes.end(), [](int c) { return c == 0; }));
  EXPECT_TRUE(GridIs(d.front, 32, 48, 32, 0));
  // Every pixel is row 0 (FFEFFF); alpha is the picture's.
  EXPECT_EQ(At(d.preview, 0, 0), 0x40FFEFFFu);
  EXPECT_EQ(At(d.preview, 319, 319), 0xFFFFEFFFu);
}

// The plain preview keeps a pixel's alpha; the PRO preview lays the parts
// over white.
TEST(ReduceDesign, TranslucentPictures) {
  const QImage pic = Flat(50, 50, 0x80FF0000);
  Design plain, pro;
  ASSERT_TRUE(Make(pic, 0, RdcPopular, plain));
  ASSERT_TRUE(Make(pic, 1, RdcPopular, pro));
  EXPECT_TRUE(AllOf(plain.preview, 0x80FF0000));
  // (c * 128 + 255 * 127 + 127) / 255: red 255, green and blue 127.
  EXPECT_EQ(At(pro.preview, 320, 10), 0xFFFF7F7Fu);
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
