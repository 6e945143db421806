// Colour difference (CIELAB, CIEDE2000), the perceptual reduction type and
// error-diffusion dithering.

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "imaging/uColorDifference.h"
#include "imaging/uMoriBitmap.h"

namespace {

using Pixel = quint32;

QImage Flat(int w, int h, Pixel c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

Pixel RowColour(int row) {
  const TMoriPaletteRow& p = MoriPalette[row];
  return 0xFF000000u | (Pixel{p.R} << 16) | (Pixel{p.G} << 8) | p.B;
}

TLab LabOf(Pixel c) { return RgbToLab((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// CIEDE2000 written straight from its definition with angles in degrees,
// to check the program's version, which avoids most of the trigonometry.
double DeltaE2000ByAngles(const TLab& x, const TLab& y) {
  constexpr double deg = std::numbers::pi / 180.0;
  const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
  const double cm = (c1 + c2) / 2;
  const double g = 0.5 * (1 - std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7))));
  const double a1 = (1 + g) * x.a, a2 = (1 + g) * y.a;
  const double cp1 = std::hypot(a1, x.b), cp2 = std::hypot(a2, y.b);
  auto hue = [&](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = std::atan2(b, a) / deg;
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
  double dh = 0;
  if (cp1 * cp2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dL = y.L - x.L, dC = cp2 - cp1, dH = 2 * std::sqrt(cp1 * cp2) * std::sin(dh / 2 * deg);
  const double lm = (x.L + y.L) / 2, cpm = (cp1 + cp2) / 2;
  double hm = h1 + h2;
  if (cp1 * cp2 != 0) {
    if (std::abs(h1 - h2) <= 180)
      hm /= 2;
    else
      hm = hm < 360 ? (hm + 360) / 2 : (hm - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos((hm - 30) * deg) + 0.24 * std::cos(2 * hm * deg) +
                   0.32 * std::cos((3 * hm + 6) * deg) - 0.20 * std::cos((4 * hm - 63) * deg);
  const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cpm, 7) / (std::pow(cpm, 7) + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * std::pow(lm - 50, 2) / std::sqrt(20 + std::pow(lm - 50, 2));
  const double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
  const double rt = -std::sin(2 * dTheta * deg) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * dC / sc * dH / sh);
}

// The nearest usable colour by CIEDE2000, the slow way.
int NearestByScan(const TMoriColors& codes, Pixel c) {
  const TLab lab = LabOf(c);
  int best = 0;
  double bestD = 1e300;
  for (int k = 0; k <= PaletteCount(codes); ++k) {
    const double d = DeltaE2000(lab, LabOf(RowColour(PaletteIndexOfCode(k, codes))));
    if (d < bestD) {
      bestD = d;
      best = k;
    }
  }
  return best;
}

double MeanDeltaE(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) sum += DeltaE2000(LabOf(a.pixel(x, y)), LabOf(b.pixel(x, y)));
  return sum / (a.width() * a.height());
}

}  // namespace

// Sharma, Wu and Dalal (2005), supplementary test data: pairs chosen to trip
// up the hue cases of the formula.
TEST(DeltaE2000, PublishedPairs) {
  struct Pair {
    TLab x, y;
    double want;
  };
  const std::array<Pair, 8> pairs{{{{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
                                   {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
                                   {{50.0, 2.8361, -74.0200}, {50.0, 0.0, -82.7485}, 3.4412},
                                   {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
                                   {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
                                   {{50.0, 2.5, 0.0}, {50.0, 3.1736, 0.5854}, 1.0000},
                                   {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
                                   {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082}}};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(DeltaE2000(pairs[i].x, pairs[i].y), pairs[i].want, 5e-5);
    EXPECT_NEAR(DeltaE2000(pairs[i].y, pairs[i].x), pairs[i].want, 5e-5);
  }
}

// Against the formula written with angles, over random colours and the
// corner cases: neutral colours, opposite hues, equal colours.
TEST(DeltaE2000, SameAsTheFormulaWithAngles) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 20000; ++i) {
    const TLab x = RgbToLab(byte(rng), byte(rng), byte(rng)), y = RgbToLab(byte(rng), byte(rng), byte(rng));
    // The program leaves out the blue rotation far from blue, where it adds
    // a few billionths.
    ASSERT_NEAR(DeltaE2000(x, y), DeltaE2000ByAngles(x, y), 1e-7) << i;
  }
  const std::array<std::pair<TLab, TLab>, 5> corners{{{{50, 0, 0}, {60, 0, 0}},
                                                      {{50, 0, 0}, {50, 10, 0}},
                                                      {{50, 10, 10}, {50, -10, -10}},
                                                      {{50, -10, 0}, {50, 0, -10}},
                                                      {{40, 20, -30}, {40, 20, -30}}}};
  for (const auto& [x, y] : corners) EXPECT_NEAR(DeltaE2000(x, y), DeltaE2000ByAngles(x, y), 1e-9);
  EXPECT_EQ(DeltaE2000({40, 20, -30}, {40, 20, -30}), 0.0);
}

TEST(Lab, WhiteBlackAndRoundTrip) {
  const TLab white = RgbToLab(255, 255, 255), black = RgbToLab(0, 0, 0);
  EXPECT_NEAR(white.L, 100.0, 1e-3);
  EXPECT_NEAR(white.a, 0.0, 1e-3);
  EXPECT_NEAR(white.b, 0.0, 1e-3);
  EXPECT_NEAR(black.L, 0.0, 1e-9);
  // sRGB red is L 53.24, a 80.09, b 67.20 in D65 CIELAB.
  const TLab red = RgbToLab(255, 0, 0);
  EXPECT_NEAR(red.L, 53.24, 0.01);
  EXPECT_NEAR(red.a, 80.09, 0.01);
  EXPECT_NEAR(red.b, 67.20, 0.01);
  for (const Pixel c : {0x000000u, 0xFFFFFFu, 0x123456u, 0xFE01A0u, 0x00FF00u, 0x7F7F80u}) {
    const auto rgb = LabToRgb(LabOf(c));
    EXPECT_EQ(static_cast<Pixel>((rgb[0] << 16) | (rgb[1] << 8) | rgb[2]), c);
  }
}

// The perceptual mapping finds exactly the colour a full CIEDE2000 scan finds,
// the first of equal ones; its shortcuts change nothing.
TEST(MapToPalettePerceptual, SameAsAFullScan) {
  std::mt19937 rng(2);
  QImage img(64, 64, QImage::Format_ARGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img.setPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFFu));
  TMoriColors codes{};
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    std::set<int> rows;
    while (rows.size() < 15) rows.insert(static_cast<int>(rng() % MoriPaletteRows));
    int i = 0;
    for (const int r : rows) codes[i++] = MoriPalette[r].Code;
    if (trial == 5) codes[9] = codes[0];  // the usable colours end before a repeat
    QImage mapped = img;
    std::array<std::int32_t, 64 * 64> grid{};
    MapToPalettePerceptual(codes, mapped, grid, 64);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const int want = NearestByScan(codes, img.pixel(x, y));
        if (grid[x * 64 + y] != want || mapped.pixel(x, y) != RowColour(PaletteIndexOfCode(want, codes))) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SelectPerceptual, FlatAndFewColours) {
  // One colour: its nearest row, the rest repeats it.
  const TMoriColors flat = SelectPerceptual(TAB3(500, TB3{250, 2, 3}));
  EXPECT_EQ(flat[0], 0x14);
  EXPECT_EQ(PaletteCount(flat), 0);
  // Palette colours in unequal amounts come out exactly, most used first.
  TAB3 px;
  const std::array<int, 4> rows{144, 158, 13, 85};  // white, black, red, blue
  for (int k = 0; k < 4; ++k)
    px.insert(px.end(), 400 - 90 * k,
              TB3{MoriPalette[rows[k]].R, MoriPalette[rows[k]].G, MoriPalette[rows[k]].B});
  const TMoriColors c = SelectPerceptual(px);
  EXPECT_EQ(PaletteCount(c), 3);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c[k], MoriPalette[rows[k]].Code) << k;
  EXPECT_TRUE(SelectPerceptual(TAB3{}).size() == 15);
}

// On a picture of many colours the perceptual type is nearer to the picture
// (summed CIEDE2000) than popularity and median cut, and it is the same on
// every run.
TEST(SelectPerceptual, NearerThanTheOtherTypes) {
  QImage pic(96, 96, QImage::Format_ARGB32);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      const QColor c = QColor::fromHslF(x / 96.0f, 0.8f, 0.15f + 0.7f * y / 95.0f);
      pic.setPixel(x, y, c.rgb());
    }
  std::array<double, 3> error{};
  TMoriColors first{};
  for (int type : {RdcPopular, RdcMedianCut, RdcPerceptual}) {
    QImage preview;
    TMoriColors codes{};
    TMoriBody grid{};
    ASSERT_TRUE(ReduceDesign(pic, type, preview, codes, grid));
    QImage small = pic.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    error[type] = MeanDeltaE(small, preview.scaled(32, 32));
    if (type == RdcPerceptual) first = codes;
  }
  EXPECT_LT(error[RdcPerceptual], 0.9 * error[RdcPopular]);
  EXPECT_LT(error[RdcPerceptual], 0.9 * error[RdcMedianCut]);
  QImage preview;
  TMoriColors again{};
  TMoriBody grid{};
  ASSERT_TRUE(ReduceDesign(pic, RdcPerceptual, preview, again, grid));
  EXPECT_EQ(again, first);
  EXPECT_EQ(PaletteCount(first) + 1, static_cast<int>(std::set<int>(first.begin(), first.end()).size()));
}

// Dithering: areas already in usable colours stay as they are and a hard edge
// between two of them stays clean.
TEST(DitherToPalette, FlatAreasEdgesAndMixes) {
  TMoriColors codes{};
  codes.fill(0x0F);
  codes[0] = 0x0F;  // white
  codes[1] = 0xEF;  // black
  codes[2] = 0x14;  // red
  {
    QImage img = Flat(32, 32, 0xFFFFFFFF);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (x > y) img.setPixel(x, y, x < 20 ? 0xFF000000u : 0xFFFF0000u);
    QImage out = img;
    TMoriBody grid{};
    DitherToPalette(codes, out, grid, 48);
    EXPECT_EQ(out, img);
  }
  // Dithering changes only how pixels map, never which colours are chosen,
  // and keeps the design's alpha.
  QImage pic(40, 40, QImage::Format_ARGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) pic.setPixel(x, y, 0xFF000000u | (x * 6 << 16) | (y * 6 << 8) | 0x40);
  for (int type : {RdcPopular, RdcMedianCut, RdcPerceptual}) {
    SCOPED_TRACE(type);
    QImage a, b;
    TMoriColors ca{}, cb{};
    TMoriBody ga{}, gb{};
    ASSERT_TRUE(ReduceDesign(pic, type, a, ca, ga));
    ASSERT_TRUE(ReduceDesign(pic, type, b, cb, gb, TReduceOptions{0xFFFFFF, true}));
    EXPECT_EQ(ca, cb);
    EXPECT_NE(ga, gb);
    EXPECT_EQ(b.pixel(0, 0) >> 24, 0xFFu);
  }
}

namespace {

// Pixels of a position grid (rows 0..h-1 of 48 a column) that share their
// palette position with none of the four beside them.
int LonePixels(const TMoriBody& grid, int x0, int y0, int w, int h) {
  int lone = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      bool alone = true;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= x0 && ny >= y0 && nx < x0 + w && ny < y0 + h && grid[nx * 48 + ny] == grid[x * 48 + y])
          alone = false;
      }
      lone += alone;
    }
  return lone;
}

TMoriColors BlackAndWhite() {
  TMoriColors bw{};
  bw.fill(0x0F);  // white
  bw[1] = 0xEF;   // black
  return bw;
}

}  // namespace

// Dithering mixes colours where the picture changes and nowhere else: a flat
// grey halfway between the usable white and black stays one colour (it once
// became a checkerboard), while a gradient from white to black below it comes
// out as a mix whose share of white falls along the gradient.
TEST(DitherToPalette, FlatAreasStayOneColourGradientsMix) {
  QImage img = Flat(32, 32, 0xFF777777);
  for (int y = 16; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int v = 255 - x * 255 / 31;
      img.setPixel(x, y, qRgb(v, v, v));
    }
  QImage out = img;
  TMoriBody grid{};
  DitherToPalette(BlackAndWhite(), out, grid, 48);
  // Rows 0..14 see only the flat grey around them.
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(grid[x * 48 + y], grid[0]) << x << "," << y;
  std::array<int, 4> white{};
  int mixed = 0;
  for (int x = 0; x < 32; ++x) {
    int w = 0;
    for (int y = 16; y < 32; ++y) w += grid[x * 48 + y] == 0;
    white[x / 8] += w;
    mixed += w > 0 && w < 16;
  }
  EXPECT_GE(mixed, 5);
  for (int q = 0; q < 3; ++q) EXPECT_GT(white[q], white[q + 1]) << q;
  EXPECT_GT(white[0], 100);
  EXPECT_LT(white[3], 28);
}

// Greys that wander by a level either way around the line between two
// usable greys: mapped to the nearest colour they give single pixels of the
// other grey; dithered, a flat area has none.
TEST(DitherToPalette, FlatAreasGetNoSpecks) {
  TMoriColors greys{};
  for (int k = 0; k < 15; ++k) greys[k] = k * 16 + 15;
  std::mt19937 rng(7);
  int lonePlain = 0;
  for (int base = 0x60; base <= 0xE0; base += 2) {
    SCOPED_TRACE(base);
    QImage img(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const int v = base + static_cast<int>(rng() % 3) - 1;
        img.setPixel(x, y, qRgb(v, v, v));
      }
    QImage plain = img, dithered = img;
    TMoriBody plainGrid{}, ditheredGrid{};
    MapToPalettePerceptual(greys, plain, plainGrid, 48);
    DitherToPalette(greys, dithered, ditheredGrid, 48);
    lonePlain += LonePixels(plainGrid, 0, 0, 32, 32);
    EXPECT_EQ(LonePixels(ditheredGrid, 0, 0, 32, 32), 0);
  }
  EXPECT_GT(lonePlain, 0) << "the pictures should hold greys on both sides of a line";
}

namespace {

// Mean CIEDE2000 between a and b after a Gaussian blur of one pixel in
// linear light (edges repeated): about how a design looks at arm's length.
double MeanDeltaEFromAfar(const QImage& a, const QImage& b) {
  const int w = a.width(), h = a.height();
  using TLinear = std::vector<std::array<double, 3>>;
  auto blurred = [&](const QImage& img) {
    TLinear in(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Pixel c = img.pixel(x, y);
        in[y * w + x] = {SrgbToLinear((c >> 16) & 0xFF), SrgbToLinear((c >> 8) & 0xFF), SrgbToLinear(c & 0xFF)};
      }
    std::array<double, 7> k{};
    double sum = 0;
    for (int i = -3; i <= 3; ++i) sum += k[i + 3] = std::exp(-0.5 * i * i);
    for (const bool across : {true, false}) {
      TLinear out(in.size());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int i = -3; i <= 3; ++i) {
            const int sx = across ? std::clamp(x + i, 0, w - 1) : x, sy = across ? y : std::clamp(y + i, 0, h - 1);
            for (int c = 0; c < 3; ++c) out[y * w + x][c] += k[i + 3] / sum * in[sy * w + sx][c];
          }
      in = std::move(out);
    }
    return in;
  };
  const TLinear ba = blurred(a), bb = blurred(b);
  double total = 0;
  for (std::size_t i = 0; i < ba.size(); ++i)
    total += DeltaE2000(LinearToLab(ba[i][0], ba[i][1], ba[i][2]), LinearToLab(bb[i][0], bb[i][1], bb[i][2]));
  return total / static_cast<double>(ba.size());
}

}  // namespace

// Dithering is for the look from a little way off: on smooth pictures with
// the perceptual type's colours it comes much nearer the picture after a
// blur of one pixel than nearest-colour mapping (error diffusion alone got
// only to 0.72 and 0.78 of it here), and costs little close up.
TEST(DitherToPalette, NearerFromAfarAtLittleCostCloseUp) {
  struct TCase {
    const char* Name;
    std::function<QColor(double, double)> Colour;
    double AfarAtMost, CloseAtMost;
  };
  const std::array<TCase, 2> cases{{
      {"wavy field",
       [](double u, double v) { return QColor::fromRgbF(0.3 + 0.5 * u, 0.45 + 0.3 * std::sin(3 * v + u), 0.7 - 0.4 * v); },
       0.65, 1.20},
      {"hue and lightness",
       [](double u, double v) { return QColor::fromHslF(0.55 * u + 0.1 * v, 0.6, 0.25 + 0.6 * v); }, 0.73, 1.15},
  }};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage pic(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) pic.setPixel(x, y, c.Colour(x / 31.0, y / 31.0).rgb());
    TAB3 pixels(32 * 32);
    AppendPixels(pic, pixels, 0);
    const TMoriColors codes = SelectPerceptual(pixels);
    QImage plain = pic, dithered = pic;
    TMoriBody plainGrid{}, ditheredGrid{};
    MapToPalettePerceptual(codes, plain, plainGrid, 48);
    DitherToPalette(codes, dithered, ditheredGrid, 48);
    EXPECT_LE(MeanDeltaEFromAfar(pic, dithered), c.AfarAtMost * MeanDeltaEFromAfar(pic, plain));
    EXPECT_LE(MeanDeltaE(pic, dithered), c.CloseAtMost * MeanDeltaE(pic, plain));
  }
}

// Grain around one colour that lies between usable ones: the pixels differ
// from their neighbours by more than a just-noticeable step, so the flat rule
// does not hold, but from a little way off the area is plain. Mixing in the
// other colour would bring it nearer from afar, as confetti a player sees
// close up (a refinement that mixed wherever the flat rule did not hold gave
// 70 lone pixels where nearest mapping gives none, and error diffusion alone
// 101 where it gives 72); dithered, it keeps no more lone pixels than nearest
// mapping.
TEST(DitherToPalette, GrainGetsNoConfetti) {
  TMoriColors greys{};
  for (int k = 0; k < 15; ++k) greys[k] = k * 16 + 15;
  std::mt19937 rng(11);
  for (const int grain : {3, 5}) {
    for (int offset = 2; offset <= 8; offset += 2) {
      SCOPED_TRACE(testing::Message() << "grain " << grain << ", offset " << offset);
      QImage img(32, 32, QImage::Format_ARGB32);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const int v = 0x6F + offset + static_cast<int>(rng() % (2 * grain + 1)) - grain;
          img.setPixel(x, y, qRgb(v, v, v));
        }
      QImage plain = img, dithered = img;
      TMoriBody plainGrid{}, ditheredGrid{};
      MapToPalettePerceptual(greys, plain, plainGrid, 48);
      DitherToPalette(greys, dithered, ditheredGrid, 48);
      EXPECT_LE(LonePixels(ditheredGrid, 0, 0, 32, 32), LonePixels(plainGrid, 0, 0, 32, 32));
    }
  }
}

// A mural with one palette is dithered as one picture: the error carried
// across the border between two tiles reaches the next tile, exactly as if
// there were no border, so a gradient over both shows no seam.
TEST(DitherToPalette, MuralsDitherAcrossTileBorders) {
  QImage pic(64, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) pic.setPixel(x, y, QColor::fromHslF(x / 80.0f, 0.8f, 0.3f + 0.4f * y / 31.0f).rgb());
  TReduceOptions dither;
  dither.Dither = true;
  QImage mural, plainMural;
  std::vector<TMoriColors> codes, plainCodes;
  std::vector<TMoriBody> tiles, plainTiles;
  ASSERT_TRUE(ReduceMural(pic, 2, 1, RdcPerceptual, true, mural, codes, tiles, dither));
  ASSERT_TRUE(ReduceMural(pic, 2, 1, RdcPerceptual, true, plainMural, plainCodes, plainTiles));
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0], codes[1]);
  // The mural of a picture of its own size maps that picture itself.
  QImage same = pic;
  std::vector<std::int32_t> sameGrid(64 * 32);
  MapToPalettePerceptual(codes[0], same, sameGrid, 32);
  ASSERT_EQ(same, plainMural);
  // Dithered: the same as the whole picture dithered at once, and not as the
  // two halves dithered each on its own.
  QImage whole = pic;
  std::vector<std::int32_t> wholeGrid(64 * 32);
  DitherToPalette(codes[0], whole, wholeGrid, 32);
  EXPECT_EQ(mural, whole);
  QImage right = pic.copy(32, 0, 32, 32);
  TMoriBody rightGrid{};
  DitherToPalette(codes[0], right, rightGrid, 48);
  EXPECT_NE(tiles[1], rightGrid);
}
