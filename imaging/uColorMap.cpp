#include "imaging/uColorMap.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "imaging/uColorSearch.h"
#include "imaging/uMoriPalette.h"

using namespace ColorSearch;

void MapToPalette(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                  int rowsPerColumn) {
  if (Empty(bitmap)) return;
  if (bitmap.format() != QImage::Format_ARGB32) bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
  const int n = PaletteCount(codes);
  std::array<int, std::tuple_size_v<TMoriColors>> rows{};
  for (int k = 0; k <= n; ++k) rows[k] = PaletteIndexOfCode(k, codes);
  for (int y = 0; y < bitmap.height(); ++y) {
    Pixel* line = reinterpret_cast<Pixel*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      const Pixel p = line[x];
      int best = 0, bestD = std::numeric_limits<int>::max();
      for (int k = 0; k <= n; ++k) {
        const TMoriPaletteRow& row = MoriPalette[rows[k]];
        const int dr = Red(p) - row.R, dg = Green(p) - row.G, db = Blue(p) - row.B;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
          bestD = d;
          best = k;
        }
      }
      const TMoriPaletteRow& row = MoriPalette[rows[best]];
      line[x] = (p & 0xFF000000u) | (static_cast<Pixel>(row.R) << 16) |
                (static_cast<Pixel>(row.G) << 8) | static_cast<Pixel>(row.B);
      if (y < rowsPerColumn) {
        const std::size_t at = static_cast<std::size_t>(x) * rowsPerColumn + y;
        if (at < grid.size()) grid[at] = best;
      }
    }
  }
}

void MapToPalettePerceptual(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                            int rowsPerColumn) {
  if (Empty(bitmap)) return;
  if (bitmap.format() != QImage::Format_ARGB32) bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
  const std::vector<int> rows = UsableRows(codes);
  const TNearestColour nearest(rows);
  // Designs repeat colours a lot; each distinct one is looked up once.
  std::unordered_map<Pixel, int> seen;
  for (int y = 0; y < bitmap.height(); ++y) {
    const Pixel* line = reinterpret_cast<const Pixel*>(bitmap.constScanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      const Pixel rgb = line[x] & 0xFFFFFFu;
      auto it = seen.find(rgb);
      if (it == seen.end())
        it = seen.emplace(rgb, nearest.Find(RgbToLab(Red(rgb), Green(rgb), Blue(rgb)))).first;
      StoreMapped(bitmap, x, y, rows[it->second], grid, rowsPerColumn, it->second);
    }
  }
}

namespace {

// How strongly each pixel takes part in the error diffusion, 0..1: nothing
// where the picture is flat around it (every neighbour within about a
// just-noticeable difference), so that a plain backdrop, sky or logo colour
// comes out in one colour and not as a checkerboard or specks; fully where
// it changes by a few units from pixel to pixel, as across a gradient or a
// hue border, where mixing colours is what makes the change look smooth.
std::vector<float> DitherStrength(const std::vector<TLab>& lab, int w, int h) {
  // Largest CIEDE2000 difference to a neighbour (of eight): at or below
  // FlatBelow nothing diffuses, from FullAbove on everything.
  constexpr double FlatBelow = 2.0, FullAbove = 3.5;
  std::vector<float> strength(lab.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TLab& own = lab[static_cast<std::size_t>(y) * w + x];
      double most = 0.0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          most = std::max(most, DeltaE2000(own, lab[static_cast<std::size_t>(ny) * w + nx]));
        }
      strength[static_cast<std::size_t>(y) * w + x] =
          static_cast<float>(std::clamp((most - FlatBelow) / (FullAbove - FlatBelow), 0.0, 1.0));
    }
  return strength;
}

// A flat pixel can still come out alone in its colour when its own colour
// lies just across the line between two usable ones and its neighbours' do
// not: a speck the eye finds at once. It takes, of the colours of the pixels
// beside it, the one nearest its own, hardly farther from it. Done in place,
// a change only gives the pixels beside it a match, so one pass leaves no
// flat pixel alone.
void mendLoneFlatPixels(const std::vector<TLab>& lab, const std::vector<float>& strength,
                        const std::vector<int>& rows, int w, int h, std::vector<int>& chosen) {
  const auto& pal = PaletteLab();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      if (strength[at] > 0.0f) continue;
      int best = -1;
      double bestD = std::numeric_limits<double>::infinity();
      bool alone = true;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const int k = chosen[static_cast<std::size_t>(ny) * w + nx];
        if (k == chosen[at]) {
          alone = false;
          break;
        }
        const double d = DeltaE2000(lab[at], pal[rows[k]]);
        if (d < bestD) {
          bestD = d;
          best = k;
        }
      }
      if (alone && best >= 0) chosen[at] = best;
    }
}

}  // namespace

void DitherToPalette(const TMoriColors& codes, QImage& bitmap, std::span<std::int32_t> grid,
                     int rowsPerColumn) {
  if (Empty(bitmap)) return;
  if (bitmap.format() != QImage::Format_ARGB32) bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
  const std::vector<int> rows = UsableRows(codes);
  const TNearestColour nearest(rows);
  const auto& pal = PaletteLab();
  const int w = bitmap.width(), h = bitmap.height();
  std::vector<TLab> lab(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const Pixel* line = reinterpret_cast<const Pixel*>(bitmap.constScanLine(y));
    for (int x = 0; x < w; ++x) lab[static_cast<std::size_t>(y) * w + x] = RgbToLab(Red(line[x]), Green(line[x]), Blue(line[x]));
  }
  const std::vector<float> strength = DitherStrength(lab, w, h);
  // Even where it diffuses fully a pixel takes and passes on only this share
  // of the error: the whole of it buys a little more smoothness from afar
  // at the price of many more pixels off their own colour close up.
  constexpr double Share = 0.82;
  // The error carried into a pixel is at most this far from its own colour
  // in each of L*, a*, b*; beyond it a pixel at a hard edge would push its
  // neighbours to colours they do not have.
  constexpr double Limit = 16.0;
  // Error of the row being done and of the next one, one pixel of margin on
  // both sides.
  std::vector<TLab> cur(w + 2), next(w + 2);
  std::vector<int> chosen(lab.size());
  for (int y = 0; y < h; ++y) {
    std::fill(next.begin(), next.end(), TLab{});
    const bool rightToLeft = (y & 1) != 0;
    for (int i = 0; i < w; ++i) {
      const int x = rightToLeft ? w - 1 - i : i;
      const int dir = rightToLeft ? -1 : 1;
      const TLab& own = lab[static_cast<std::size_t>(y) * w + x];
      const double s = Share * strength[static_cast<std::size_t>(y) * w + x];
      const TLab& e = cur[x + 1];
      const TLab want{own.L + s * std::clamp(e.L, -Limit, Limit), own.a + s * std::clamp(e.a, -Limit, Limit),
                      own.b + s * std::clamp(e.b, -Limit, Limit)};
      const int k = nearest.Find(want);
      const TLab& got = pal[rows[k]];
      // A pixel that takes little of the error passes on as little of its
      // own: a flat area neither receives nor sends any.
      const TLab err{s * (want.L - got.L), s * (want.a - got.a), s * (want.b - got.b)};
      auto spread = [&](std::vector<TLab>& to, int at, double f) {
        to[at].L += err.L * f;
        to[at].a += err.a * f;
        to[at].b += err.b * f;
      };
      spread(cur, x + 1 + dir, 7.0 / 16.0);
      spread(next, x + 1 - dir, 3.0 / 16.0);
      spread(next, x + 1, 5.0 / 16.0);
      spread(next, x + 1 + dir, 1.0 / 16.0);
      chosen[static_cast<std::size_t>(y) * w + x] = k;
    }
    std::swap(cur, next);
  }
  mendLoneFlatPixels(lab, strength, rows, w, h, chosen);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = chosen[static_cast<std::size_t>(y) * w + x];
      StoreMapped(bitmap, x, y, rows[k], grid, rowsPerColumn, k);
    }
}
