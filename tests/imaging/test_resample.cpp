// Resampling: the kernel-table resampler against a direct evaluation of its
// sums, hand-worked taps, edge mirroring, size rules, nearest blocks and the
// fixed-point and area methods.

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "imaging/uFMXProc.h"

namespace {

using Pixel = quint32;

QImage Flat(int w, int h, Pixel c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

QImage Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<Pixel*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = static_cast<Pixel>(rng());
  }
  return img;
}

QImage Row1(std::initializer_list<Pixel> px) {
  QImage img(static_cast<int>(px.size()), 1, QImage::Format_ARGB32);
  auto* row = reinterpret_cast<Pixel*>(img.scanLine(0));
  int x = 0;
  for (Pixel p : px) row[x++] = p;
  return img;
}

Pixel At(const QImage& img, int x, int y) {
  return reinterpret_cast<const Pixel*>(img.constScanLine(y))[x];
}

int Ch(Pixel p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

// The two passes written out plainly: per channel the weighted sum over the
// list's taps, divided by the list's total (0 taken as 256), truncated toward
// zero, clamped.
Pixel Apply(const TCList& list, auto&& pixelAt) {
  long long total = 0;
  long long s[4] = {0, 0, 0, 0};
  for (int k = 0; k < list.n; ++k) {
    total += list.p[k].weight;
    for (int c = 0; c < 4; ++c) s[c] += static_cast<long long>(list.p[k].weight) * Ch(pixelAt(list.p[k].pixel), c);
  }
  if (total == 0) total = 256;
  Pixel out = 0;
  for (int c = 0; c < 4; ++c) {
    long long q = s[c] / total;
    q = q < 0 ? 0 : (q > 255 ? 255 : q);
    out |= static_cast<Pixel>(q) << (8 * c);
  }
  return out;
}

QImage Reference(const QImage& src, const TCListList& hl, const TCListList& vl) {
  const int dw = static_cast<int>(hl.size()), dh = static_cast<int>(vl.size());
  std::vector<Pixel> work(static_cast<std::size_t>(dw) * src.height());
  for (int y = 0; y < src.height(); ++y)
    for (int i = 0; i < dw; ++i)
      work[static_cast<std::size_t>(y) * dw + i] = Apply(hl[i], [&](int x) { return At(src, x, y); });
  QImage dst(dw, dh, QImage::Format_ARGB32);
  for (int r = 0; r < dh; ++r)
    for (int x = 0; x < dw; ++x)
      reinterpret_cast<Pixel*>(dst.scanLine(r))[x] =
          Apply(vl[r], [&](int y) { return work[static_cast<std::size_t>(y) * dw + x]; });
  return dst;
}

QImage Reference(const QImage& src, int dw, int dh, TResampleFilter f) {
  return Reference(src, MakeContributors(src.width(), dw, f), MakeContributors(src.height(), dh, f));
}

// First differing pixel, or "" when equal.
std::string Diff(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "size differs";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (At(a, x, y) != At(b, x, y))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " +
               std::to_string(At(a, x, y)) + " vs " + std::to_string(At(b, x, y));
  return "";
}

QImage Filtered(const QImage& src, int w, int h, TResampleFilter f) {
  QImage dst(w, h, QImage::Format_ARGB32);
  dst.fill(0);
  ResampleFiltered(src, dst, f);
  return dst;
}

std::vector<int> Indices(const TCList& l) {
  std::vector<int> v;
  for (int k = 0; k < l.n; ++k) v.push_back(l.p[k].pixel);
  return v;
}

}  // namespace

// The fast paths (merged taps, 16-bit multiply-adds, worker threads, row
// groups) must give exactly the plain sums.
TEST(ResampleFiltered, EqualsPlainSums) {
  struct Case {
    int sw, sh, dw, dh;
  };
  constexpr std::array<Case, 9> cases{{
      {40, 30, 7, 9},       // shrink both ways
      {5, 3, 23, 17},       // enlarge both ways
      {37, 4, 11, 13},      // shrink across, enlarge down
      {1, 5, 4, 9},         // one source column
      {6, 1, 3, 1},         // one source row
      {2, 2, 1, 1},         // one destination pixel
      {300, 200, 300, 57},  // equal width: filtered all the same
      {600, 400, 37, 29},   // large enough for worker threads
      {60, 1100, 1000, 1050},  // destination rows gathered in groups
  }};
  unsigned seed = 1;
  for (const Case& c : cases) {
    const QImage src = Noise(c.sw, c.sh, seed++);
    for (int f = rfTriangle; f <= rfLinear; ++f) {
      SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
                   std::to_string(c.dh) + " filter " + std::to_string(f));
      const auto id = static_cast<TResampleFilter>(f);
      EXPECT_EQ(Diff(Filtered(src, c.dw, c.dh, id), Reference(src, c.dw, c.dh, id)), "");
    }
  }
}

// Tall sources shrunk down while widened: the work rows are made in several
// bands per group of destination rows.
TEST(ResampleFiltered, EqualsPlainSumsInBands) {
  const QImage src = Noise(200, 5000, 99);
  EXPECT_EQ(Diff(Filtered(src, 2050, 520, rfTriangle), Reference(src, 2050, 520, rfTriangle)), "");
}

TEST(ResampleFiltered, FlatColourStaysFlat) {
  constexpr Pixel colour = 0x80C03A11;
  struct Case {
    int sw, sh, dw, dh;
  };
  constexpr std::array<Case, 3> cases{{{50, 40, 7, 9}, {5, 3, 23, 17}, {3000, 2, 32, 5}}};
  for (const Case& c : cases) {
    for (int f = rfTriangle; f <= rfLinear; ++f) {
      SCOPED_TRACE(std::to_string(c.sw) + " -> " + std::to_string(c.dw) + " filter " + std::to_string(f));
      const QImage out = Filtered(Flat(c.sw, c.sh, colour), c.dw, c.dh, static_cast<TResampleFilter>(f));
      EXPECT_EQ(Diff(out, Flat(c.dw, c.dh, colour)), "");
    }
  }
}

// Shrinking by more than 512 times rounds every 1/256 tap to 0; the lists
// fall back to coarser taps instead of turning the picture transparent black.
TEST(ResampleFiltered, VeryLargeShrinkKeepsThePicture) {
  for (const TCList& l : MakeContributors(20000, 32, rfLanczos3)) {
    long long total = 0;
    for (int k = 0; k < l.n; ++k) total += l.p[k].weight;
    EXPECT_GT(total, 0);
  }
  EXPECT_EQ(Diff(Filtered(Flat(20000, 3, 0xFF336699), 32, 2, rfLanczos3), Flat(32, 2, 0xFF336699)), "");
  // Left half black, right half white: the shrunk row still goes dark to light.
  QImage halves = Flat(20000, 1, 0xFF000000);
  for (int x = 10000; x < 20000; ++x) reinterpret_cast<Pixel*>(halves.scanLine(0))[x] = 0xFFFFFFFF;
  const QImage out = Filtered(halves, 32, 1, rfLanczos3);
  EXPECT_EQ(At(out, 0, 0), 0xFF000000u);
  EXPECT_EQ(At(out, 31, 0), 0xFFFFFFFFu);
}

// 4 x 1 to 2 x 1 with Lanczos: scale 1/3, so the radius is 9 and every tap is
// round(L(d / 3) * 256 / 3); left taps mirror without repeating the edge,
// right ones repeat it, and the result is clamped before packing.
TEST(MakeContributors, LanczosFourToTwoByHand) {
  const TCListList l = MakeContributors(4, 2, rfLanczos3);
  ASSERT_EQ(l.size(), 2u);
  const std::vector<TContributor> first{{3, 1}, {3, 3}, {3, -8}, {3, -12}, {2, 32}, {1, 69}, {0, 85},
                                        {1, 69}, {2, 32}, {3, -12}, {2, -8}, {0, 3}, {0, 1}};
  const std::vector<TContributor> last{{3, 1}, {3, 3}, {2, -8}, {1, -12}, {1, 32}, {2, 69}, {3, 85},
                                       {3, 69}, {2, 32}, {0, -12}, {0, -8}, {0, 3}, {0, 1}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto& want = i == 0 ? first : last;
    ASSERT_EQ(l[i].n, static_cast<int>(want.size()));
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(l[i].p[k].pixel, want[k].pixel) << k;
      EXPECT_EQ(l[i].p[k].weight, want[k].weight) << k;
    }
  }
  // Per column the first pixel weighs 89, 138, 56, -28 and the last -16, 20,
  // 93, 158; both total 255.  Blue 0, 100, 200, 250 -> 18000 / 255 = 70 and
  // 60100 / 255 = 235; green 10..40 -> 16 and 36; red 255, 0, 0, 0 -> 89 and
  // -16, clamped to 0.
  const QImage src = Row1({0xFFFF0A00, 0xFF001464, 0xFF001EC8, 0xFF0028FA});
  const QImage out = Filtered(src, 2, 1, rfLanczos3);
  EXPECT_EQ(At(out, 0, 0), 0xFF591046u);
  EXPECT_EQ(At(out, 1, 0), 0xFF0024EBu);
}

TEST(MakeContributors, MirroredEdges) {
  // 5 -> 9 with Lanczos: list 1 is centred on 0.5 and list 7 on 3.5, so every
  // tap from centre - 2.5 to centre + 2.5 is non-zero. Left of the picture
  // -1 reads 1 and -2 reads 2; right of it 5 reads 4 and 6 reads 3.
  const TCListList l = MakeContributors(5, 9, rfLanczos3);
  EXPECT_EQ(Indices(l[1]), (std::vector<int>{2, 1, 0, 1, 2, 3}));
  EXPECT_EQ(Indices(l[7]), (std::vector<int>{1, 2, 3, 4, 4, 3}));
  // Equal sizes with the cubic B-spline: taps 43, 171, 43 at -1, 0, 1.
  const TCListList b = MakeContributors(5, 5, rfBSpline);
  EXPECT_EQ(Indices(b[0]), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(Indices(b[4]), (std::vector<int>{3, 4, 4}));
  EXPECT_EQ(b[0].p[1].weight, 171);
  EXPECT_EQ(b[0].p[0].weight, 43);
  // A one-column source reads column 0 for every tap.
  for (const TCList& one : MakeContributors(1, 8, rfLanczos3)) {
    ASSERT_GT(one.n, 0);
    for (int k = 0; k < one.n; ++k) EXPECT_EQ(one.p[k].pixel, 0);
  }
  EXPECT_TRUE(MakeContributors(4, 2, rfNearest).empty());
  EXPECT_TRUE(MakeContributors(4, 2, rfFastLinear).empty());
}

// A tap that comes out exactly halfway rounds to the even neighbour, not away
// from zero.
TEST(MakeContributors, HalfwayTapsRoundToEven) {
  struct Case {
    int n, m;
    TResampleFilter filter;
    int list;
    int first;                // the taps lie on consecutive source pixels from here
    std::vector<int> weights;
  };
  // 2 -> 513 with the triangle: list 3 sits 3/512 right of column 0, so the
  // taps are 256 * 509/512 = 254.5 and 256 * 3/512 = 1.5.
  // 513 -> 6 with the box: scale 5/512, list 1 centred on 102.4 covers
  // columns 52..153, every tap 256 * 5/512 = 2.5.
  const std::array<Case, 2> cases{{{2, 513, rfTriangle, 3, 0, {254, 2}},
                                   {513, 6, rfBox, 1, 52, std::vector<int>(102, 2)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " -> " + std::to_string(c.m));
    const TCList l = MakeContributors(c.n, c.m, c.filter)[c.list];
    std::vector<int> weights;
    for (int k = 0; k < l.n; ++k) {
      EXPECT_EQ(l.p[k].pixel, c.first + k) << k;
      weights.push_back(l.p[k].weight);
    }
    EXPECT_EQ(weights, c.weights);
  }
}

// Taps that add up to 0 divide by 256 instead, in either pass.
TEST(ResampleContributors, TotalZeroDividesBy256) {
  const TCListList cancel{TCList{2, {{0, 100}, {1, -100}}}};
  const TCListList one{TCList{1, {{0, 256}}}};
  // (100 * c0 - 100 * c1) / 256: a 255 -> 99, r 200 -> 78, g 100 -> 39,
  // b 50 -> 19; the reverse order is negative and clamps to 0.
  const Pixel p0 = 0xFFC86432, p1 = 0x00000000;
  QImage across(1, 1, QImage::Format_ARGB32);
  ResampleContributors(Row1({p0, p1}), cancel, one, across);
  EXPECT_EQ(At(across, 0, 0), 0x634E2713u);
  QImage column(1, 2, QImage::Format_ARGB32);
  column.setPixel(0, 0, p1);
  column.setPixel(0, 1, p0);
  QImage down(1, 1, QImage::Format_ARGB32);
  ResampleContributors(column, one, cancel, down);
  EXPECT_EQ(At(down, 0, 0), 0u);
  // Lists that do not match the destination leave it alone.
  QImage keep = Flat(2, 1, 0x12345678);
  ResampleContributors(Row1({p0, p1}), cancel, one, keep);
  EXPECT_EQ(At(keep, 1, 0), 0x12345678u);
}

// Taps too big for 16 bits, or sums too big for 32, take the wide sums: the
// result is still the plain quotient.
TEST(ResampleContributors, LargeWeights) {
  const TCListList wide{TCList{2, {{0, 40000}, {1, 40000}}}};
  const TCListList huge{TCList{2, {{0, 20000000}, {1, 20000000}}}};
  const TCListList one{TCList{1, {{0, 256}}}};
  // (40000 * 0x41 + 40000 * 0x80) / 80000 = 0x60 (96.5 truncated) per channel.
  const QImage pair = Row1({0x41414141, 0x80808080});
  QImage across(1, 1, QImage::Format_ARGB32);
  ResampleContributors(pair, wide, one, across);
  EXPECT_EQ(At(across, 0, 0), 0x60606060u);
  ResampleContributors(pair, huge, one, across);
  EXPECT_EQ(At(across, 0, 0), 0x60606060u);
  QImage column(1, 2, QImage::Format_ARGB32);
  column.setPixel(0, 0, 0x41414141);
  column.setPixel(0, 1, 0x80808080);
  QImage down(1, 1, QImage::Format_ARGB32);
  ResampleContributors(column, one, huge, down);
  EXPECT_EQ(At(down, 0, 0), 0x60606060u);
}

TEST(ResampleInto, EqualSizesCopyForEveryId) {
  const QImage src = Noise(9, 7, 42);
  for (int f = rfNearest; f <= rfAreaCubic; ++f) {
    SCOPED_TRACE(f);
    QImage dst(9, 7, QImage::Format_ARGB32);
    dst.fill(0);
    ResampleInto(src, dst, static_cast<TResampleFilter>(f));
    EXPECT_EQ(dst.format(), QImage::Format_ARGB32);
    EXPECT_EQ(Diff(dst, src), "");
  }
}

TEST(ResampleToSize, SizeRules) {
  struct Case {
    int sw, sh, w, h;
    int ew, eh;  // 0 x 0: dst untouched
  };
  constexpr std::array<Case, 8> cases{{
      {200, 100, -1, 64, 128, 64},
      {200, 100, 0, 0, 200, 100},
      {200, 100, -5, -7, 0, 0},
      {200, 100, -3, 64, 3, 64},
      {200, 100, 10, -1, 10, 5},
      {3, 1000, -1, 1, 1, 1},
      {200, 100, -1, 0, 1, 100},
      {2000, 5, -1, 2000000000, 0, 0},  // too wide for a picture
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.w) + ", " +
                 std::to_string(c.h));
    const QImage src = Flat(c.sw, c.sh, 0xFF0000FF);
    QImage dst = Flat(3, 3, 0xFFABCDEF);
    ResampleToSize(src, dst, c.w, c.h, rfLanczos3);
    if (c.ew == 0) {
      EXPECT_EQ(Diff(dst, Flat(3, 3, 0xFFABCDEF)), "");
    } else {
      ASSERT_EQ(dst.size(), QSize(c.ew, c.eh));
      EXPECT_EQ(At(dst, c.ew - 1, c.eh - 1), 0xFF0000FFu);
    }
  }
  QImage dst = Flat(3, 3, 0xFFABCDEF);
  ResampleToSize(QImage(), dst, 5, 5, rfLanczos3);
  EXPECT_EQ(dst.size(), QSize(3, 3));
}

TEST(ResizeBitmap, EmptyOwnSizeAndBothNegativeChangeNothing) {
  QImage empty;
  ResizeBitmap(empty, 10, 10, rfLanczos3);
  EXPECT_TRUE(empty.isNull());
  QImage img = Noise(6, 4, 3);
  const QImage before = img.copy();
  ResizeBitmap(img, 6, 4, rfLanczos3);
  EXPECT_EQ(Diff(img, before), "");
  // No size can come of two negative values; the picture is kept rather than
  // replaced by an empty one.
  ResizeBitmap(img, -2, -2, rfLanczos3);
  EXPECT_EQ(Diff(img, before), "");
  ResizeBitmap(img, 12, 2, rfTriangle);
  EXPECT_EQ(img.size(), QSize(12, 2));
  // Into itself: the source's pixels are read before the picture changes.
  QImage self = Flat(9, 9, 0xFF445566);
  ResampleToSize(self, self, 4, 3, rfLanczos3);
  EXPECT_EQ(Diff(self, Flat(4, 3, 0xFF445566)), "");
}

TEST(ResizeNearest, RepeatsBlocksAndPicksTruncatedColumns) {
  const QImage src = Noise(32, 32, 7);
  QImage big = src;
  ResizeBitmap(big, 320, 320, rfNearest);
  ASSERT_EQ(big.size(), QSize(320, 320));
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(At(big, x, y), At(src, x / 10, y / 10)) << x << "," << y;
  // 10 -> 3: columns trunc(x * 10 / 3) = 0, 3, 6.
  QImage row = Noise(10, 1, 8);
  QImage small(3, 1, QImage::Format_ARGB32);
  ResizeNearest(row, small);
  EXPECT_EQ(At(small, 0, 0), At(row, 0, 0));
  EXPECT_EQ(At(small, 1, 0), At(row, 3, 0));
  EXPECT_EQ(At(small, 2, 0), At(row, 6, 0));
}

// One source pixel is a flat colour, which every filter keeps; the
// destination takes it rather than being left blank.
TEST(ResampleFiltered, OnePixelSourceFillsTheDestination) {
  for (int f = rfTriangle; f <= rfAreaCubic; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Diff(Filtered(Flat(1, 1, 0x7F102030), 5, 4, static_cast<TResampleFilter>(f)),
                   Flat(5, 4, 0x7F102030)),
              "");
  }
  // Id 0 and unknown ids are not filters: the destination is left alone.
  EXPECT_EQ(Diff(Filtered(Flat(1, 1, 0x7F102030), 2, 2, rfNearest), Flat(2, 2, 0)), "");
  EXPECT_EQ(Diff(Filtered(Noise(4, 4, 1), 2, 2, static_cast<TResampleFilter>(12)), Flat(2, 2, 0)), "");
}

// Pictures in other formats are converted once; the result is ARGB32.
TEST(ResampleToSize, OtherFormatsAndExtremeShapes) {
  const std::array formats{QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_RGB16,
                           QImage::Format_RGBA64, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                           QImage::Format_Mono};
  for (QImage::Format f : formats) {
    SCOPED_TRACE(static_cast<int>(f));
    const QImage src = Flat(40, 30, 0xFFFFFFFF).convertToFormat(f);
    QImage dst;
    ResampleToSize(src, dst, 32, 32, rfLanczos3);
    EXPECT_EQ(dst.format(), QImage::Format_ARGB32);
    EXPECT_EQ(Diff(dst, Flat(32, 32, 0xFFFFFFFF)), "");
  }
  struct Shape {
    int w, h;
  };
  for (const Shape s : std::array<Shape, 3>{{{1, 4000}, {4000, 1}, {2, 3}}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    QImage dst;
    ResampleToSize(Flat(s.w, s.h, 0x40FF8000), dst, 32, 32, rfLanczos3);
    EXPECT_EQ(Diff(dst, Flat(32, 32, 0x40FF8000)), "");
  }
}

// The mapped form equals resampling the nearest-neighbour cut itself,
// duplicated and out-of-order columns included.
TEST(ResampleMapped, EqualsResamplingTheCut) {
  const QImage src = Noise(50, 40, 11);
  struct Case {
    std::vector<int> cols, rows;
    int dw, dh;
  };
  std::vector<int> stretched, reversed, rows;
  for (int x = 0; x < 90; ++x) stretched.push_back(x / 3);
  for (int x = 0; x < 50; ++x) reversed.push_back(49 - x);
  for (int y = 0; y < 20; ++y) rows.push_back(y + 5);
  const std::array<Case, 3> cases{{{stretched, rows, 16, 16}, {reversed, rows, 7, 30}, {{3}, rows, 4, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols.size());
    QImage cut(static_cast<int>(c.cols.size()), static_cast<int>(c.rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < cut.height(); ++y)
      for (int x = 0; x < cut.width(); ++x) cut.setPixel(x, y, At(src, c.cols[x], c.rows[y]));
    QImage mapped(c.dw, c.dh, QImage::Format_ARGB32);
    ResampleMapped(src, c.cols, c.rows, mapped, rfLanczos3);
    EXPECT_EQ(Diff(mapped, Filtered(cut, c.dw, c.dh, rfLanczos3)), "");
    QImage given(c.dw, c.dh, QImage::Format_ARGB32);
    ResampleMapped(src, c.cols, c.rows, given, MakeContributors(cut.width(), c.dw, rfLanczos3),
                   MakeContributors(cut.height(), c.dh, rfLanczos3));
    EXPECT_EQ(Diff(given, mapped), "");
  }
}

// Row by row, the picture's rows given once each from the top (the rows no
// tap reads left out, as a reader may), the result is ResampleMapped's: for
// cuts, stretched and reversed maps, repeated rows, the cut's own size, one
// pixel, and weights too large for 32-bit sums.
TEST(TRowResampler, EqualsResamplingTheWholePicture) {
  const QImage src = Noise(120, 90, 5);
  // count entries from from, each repeated repeat times.
  auto range = [](int from, int count, int repeat = 1) {
    std::vector<int> v;
    for (int k = 0; k < count; ++k) v.push_back(from + k / repeat);
    return v;
  };
  std::vector<int> reversed(range(0, 120));
  std::reverse(reversed.begin(), reversed.end());
  TCListList heavy = MakeContributors(90, 6, rfLanczos3);
  for (TCList& l : heavy)
    for (TContributor& c : l.p) c.weight *= 300;
  struct Case {
    const char* name;
    std::vector<int> cols, rows;
    int dw, dh;
    TCListList vlists;  // empty: MakeContributors
  };
  const std::array<Case, 6> cases{{
      {"whole", range(0, 120), range(0, 90), 32, 32, {}},
      {"cut and stretched", range(30, 150, 3), range(10, 60, 3), 32, 48, {}},
      {"reversed columns", reversed, range(0, 90), 16, 7, {}},
      {"own size", range(7, 20), range(40, 11), 20, 11, {}},
      {"one pixel", {17}, {33}, 8, 8, {}},
      {"large weights", range(0, 120), range(0, 90), 9, 6, heavy},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCListList hl = MakeContributors(static_cast<int>(c.cols.size()), c.dw, rfLanczos3);
    const TCListList vl =
        c.vlists.empty() ? MakeContributors(static_cast<int>(c.rows.size()), c.dh, rfLanczos3) : c.vlists;
    QImage whole(c.dw, c.dh, QImage::Format_ARGB32);
    whole.fill(0);
    ResampleMapped(src, c.cols, c.rows, whole, hl, vl);

    TRowResampler rows(src.width(), src.height(), c.cols, c.rows, hl, vl);
    const std::set<int> read(c.rows.begin(), c.rows.end());
    for (int y = 0; y < src.height(); ++y)
      if (read.count(y) || y % 2 == 0) rows.AddRow(y, reinterpret_cast<const Pixel*>(src.constScanLine(y)));
    EXPECT_EQ(Diff(rows.Result(), whole), "");
    EXPECT_EQ(rows.FirstRow(), *read.begin());
    EXPECT_EQ(rows.EndRow(), *read.rbegin() + 1);
  }
}

TEST(ResampleFastLinear, CopyHalvingAndBlend) {
  const QImage src = Noise(5, 3, 5);
  QImage same(5, 3, QImage::Format_ARGB32);
  ResampleFastLinear(src, same);
  EXPECT_EQ(Diff(same, src), "");
  // Halving 4 pixels: the first is the truncated mean of pixels 0..2, the
  // second pixel 2 alone.
  const QImage four = Row1({0x00000000, 0x01010101, 0x05050505, 0xFFFFFFFF});
  const QImage half = Filtered(four, 2, 1, rfFastLinear);
  EXPECT_EQ(At(half, 0, 0), 0x02020202u);
  EXPECT_EQ(At(half, 1, 0), 0x05050505u);
  // Doubling: halfway between 10 and 3 is 10 + floor(-7 / 2) = 6; past the
  // last pixel there is nothing to blend with.
  const QImage two = Row1({0x0A0A0A0A, 0x03030303});
  const QImage dbl = Filtered(two, 4, 1, rfFastLinear);
  EXPECT_EQ(At(dbl, 0, 0), 0x0A0A0A0Au);
  EXPECT_EQ(At(dbl, 1, 0), 0x06060606u);
  EXPECT_EQ(At(dbl, 2, 0), 0x03030303u);
  EXPECT_EQ(At(dbl, 3, 0), 0x03030303u);
}

TEST(ResampleArea, MeansAndSamples) {
  // Halving: the mean of both pixels, halves rounded to even.
  EXPECT_EQ(At(Filtered(Row1({0x00000001, 0x00000102}), 1, 1, rfAreaLinear), 0, 0), 0x00000002u);
  EXPECT_EQ(At(Filtered(Row1({0x00000000, 0x00000001}), 1, 1, rfAreaLinear), 0, 0), 0x00000000u);
  // Doubling: each piece samples at its far end, 0 and 100 -> 50, 100, 100,
  // 100.
  const QImage dbl = Filtered(Row1({0xFF000000, 0xFF000064}), 4, 1, rfAreaLinear);
  EXPECT_EQ(At(dbl, 0, 0), 0xFF000032u);
  EXPECT_EQ(At(dbl, 1, 0), 0xFF000064u);
  EXPECT_EQ(At(dbl, 2, 0), 0xFF000064u);
  EXPECT_EQ(At(dbl, 3, 0), 0xFF000064u);
  for (int f : {rfAreaLinear, rfAreaCubic}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(Diff(Filtered(Flat(13, 7, 0x80402010), 5, 19, static_cast<TResampleFilter>(f)),
                   Flat(5, 19, 0x80402010)),
              "");
  }
}

TEST(CubicInterpolate, ValuesAndClamping) {
  struct Case {
    int pm1, p0, p1, p2;
    double t;
    int want;
  };
  constexpr std::array<Case, 6> cases{{
      {9, 40, 200, 7, 0.0, 40},
      {9, 40, 200, 7, 1.0, 200},
      {0, 0, 255, 255, 0.5, 128},  // 127.5, half to even
      {255, 0, 255, 0, 0.5, 128},  // 255 * (0.625 - 0.125)
      {0, 255, 255, 0, 0.5, 255},  // overshoots to 318.75
      {255, 0, 0, 255, 0.5, 0},    // undershoots to -63.75
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(CubicInterpolate(c.pm1, c.p0, c.p1, c.p2, c.t), c.want);
  }
  EXPECT_EQ(ClampByte(-5), 0);
  EXPECT_EQ(ClampByte(300), 255);
  EXPECT_EQ(ClampByte(17), 17);
}

// A hard black and white edge enlarged with cubic sampling overshoots on
// both sides; every channel still stays within a byte, and both extremes are
// reached.
TEST(ResampleArea, CubicOvershootIsClamped) {
  QImage edge = Flat(8, 8, 0xFF000000);
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) edge.setPixel(x, y, 0xFFFFFFFF);
  const QImage out = Filtered(edge, 61, 29, rfAreaCubic);
  bool black = false, white = false;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      black = black || At(out, x, y) == 0xFF000000u;
      white = white || At(out, x, y) == 0xFFFFFFFFu;
    }
  EXPECT_TRUE(black);
  EXPECT_TRUE(white);
}
