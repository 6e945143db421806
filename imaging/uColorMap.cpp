#include "imaging/uColorMap.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// The weights with which each pixel along one side (of n) reaches the others
// through a Gaussian blur of one pixel, edges repeated: taps[q] lists
// (p, weight) for every p whose blurred value takes in pixel q.
std::vector<std::vector<std::pair<int, double>>> blurTaps(int n) {
  std::array<double, 7> k{};
  double sum = 0.0;
  for (int i = -3; i <= 3; ++i) sum += k[i + 3] = std::exp(-0.5 * i * i);
  std::vector<std::vector<std::pair<int, double>>> taps(n);
  std::vector<double> into(n);
  for (int p = 0; p < n; ++p) {
    std::fill(into.begin(), into.end(), 0.0);
    for (int i = -3; i <= 3; ++i) into[std::clamp(p + i, 0, n - 1)] += k[i + 3] / sum;
    for (int q = std::max(0, p - 3); q <= std::min(n - 1, p + 3); ++q)
      if (into[q] > 0.0) taps[q].push_back({p, into[q]});
  }
  return taps;
}

using TVec3 = std::array<double, 3>;
using TMat3 = std::array<TVec3, 3>;

TVec3 times(const TMat3& m, const TVec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// How a small change of a colour in linear light looks to the eye: the rows
// give lightness, chroma and hue, each divided by the weight CIEDE2000 gives
// it at this colour (so a step in a vivid colour counts for less than the
// same step in a grey, as the eye sees it), the columns red, green, blue.
// The length of the product with a change is then close to its CIEDE2000.
TMat3 seenSlope(const TVec3& c) {
  constexpr double Step = 1e-3;
  const TLab at = LinearToLab(c[0], c[1], c[2]);
  const double chroma = std::hypot(at.a, at.b);
  const double l50 = (at.L - 50.0) * (at.L - 50.0);
  const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50), sc = 1.0 + 0.045 * chroma, sh = 1.0 + 0.015 * chroma;
  // Unit vector along the chroma; any for a grey.
  const double ua = chroma > 1e-6 ? at.a / chroma : 1.0, ub = chroma > 1e-6 ? at.b / chroma : 0.0;
  TMat3 m{};
  for (int ch = 0; ch < 3; ++ch) {
    TVec3 d = c;
    d[ch] += Step;
    const TLab up = LinearToLab(d[0], d[1], d[2]);
    const double dl = (up.L - at.L) / Step, da = (up.a - at.a) / Step, db = (up.b - at.b) / Step;
    m[0][ch] = dl / sl;
    m[1][ch] = (ua * da + ub * db) / sc;
    m[2][ch] = (-ub * da + ua * db) / sh;
  }
  return m;
}

// What the eye sees of a design from a little way off (a Gaussian blur of
// one design pixel, in linear light), against its picture: for every pixel
// the blurred difference through seenSlope at the blurred picture, and what
// each usable colour would add to it. A change of one pixel moves the
// differences of the 7 x 7 pixels around it.
class TSeenFromAfar {
public:
  TSeenFromAfar(const std::vector<TVec3>& linear, const std::vector<int>& rows, int w, int h,
                const std::vector<int>& chosen)
      : FW(w), FColours(static_cast<int>(rows.size())), FTapsX(blurTaps(w)), FTapsY(blurTaps(h)) {
    const std::size_t n = linear.size();
    std::vector<TVec3> palLinear(FColours);
    for (int k = 0; k < FColours; ++k) {
      const TMoriPaletteRow& r = MoriPalette[rows[k]];
      palLinear[k] = {SrgbToLinear(r.R), SrgbToLinear(r.G), SrgbToLinear(r.B)};
    }
    std::vector<TVec3> blurred(n), diff(n);
    for (int qy = 0; qy < h; ++qy)
      for (int qx = 0; qx < w; ++qx) {
        const std::size_t q = static_cast<std::size_t>(qy) * w + qx;
        const TVec3& t = linear[q];
        const TVec3& d = palLinear[chosen[q]];
        Around(qx, qy, [&](std::size_t p, double f) {
          for (int c = 0; c < 3; ++c) {
            blurred[p][c] += f * t[c];
            diff[p][c] += f * (d[c] - t[c]);
          }
        });
      }
    FSeen.resize(n);
    FColour.resize(n * FColours);
    for (std::size_t p = 0; p < n; ++p) {
      const TMat3 slope = seenSlope(blurred[p]);
      FSeen[p] = times(slope, diff[p]);
      for (int k = 0; k < FColours; ++k) FColour[p * FColours + k] = times(slope, palLinear[k]);
    }
  }
  // gain[k] += how much the summed length of the differences grows when
  // pixel (qx, qy) goes from colour `from` to colour k.
  void AddGains(int qx, int qy, int from, std::vector<double>& gain) const {
    Around(qx, qy, [&](std::size_t p, double f) {
      const TVec3& e = FSeen[p];
      const TVec3& was = FColour[p * FColours + from];
      const double now = length(e);
      for (int k = 0; k < FColours; ++k) {
        const TVec3& to = FColour[p * FColours + k];
        gain[k] += length({e[0] + f * (to[0] - was[0]), e[1] + f * (to[1] - was[1]), e[2] + f * (to[2] - was[2])}) -
                   now;
      }
    });
  }
  void Change(int qx, int qy, int from, int to) {
    Around(qx, qy, [&](std::size_t p, double f) {
      for (int c = 0; c < 3; ++c) FSeen[p][c] += f * (FColour[p * FColours + to][c] - FColour[p * FColours + from][c]);
    });
  }

private:
  int FW, FColours;
  std::vector<std::vector<std::pair<int, double>>> FTapsX, FTapsY;
  std::vector<TVec3> FSeen, FColour;

  static double length(const TVec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
  // Calls f(p, weight) for every pixel p whose blurred value takes in (qx, qy).
  template <typename F>
  void Around(int qx, int qy, F&& f) const {
    for (const auto& [py, wy] : FTapsY[qy])
      for (const auto& [px, wx] : FTapsX[qx]) f(static_cast<std::size_t>(py) * FW + px, wx * wy);
  }
};

// Error diffusion decides each pixel once, from the error that has reached
// it, and its mixes are good but not the best the colours can give: from a
// little way off it left designs only some 20% nearer their pictures than
// plain mapping. This search weighs both distances together: the length of
// each blurred difference (TSeenFromAfar) and, CloseWeight times, each
// pixel's own CIEDE2000 to its colour close up. Every pixel that may mix
// takes whichever usable colour lowers the sum most, pass after pass until
// none helps; flat pixels keep their colour. Summing plain lengths, not
// squares, is what leaves a pixel on its own colour when a mix would be only
// a little nearer from afar.
void refineSeenFromAfar(const std::vector<TLab>& lab, const std::vector<TVec3>& linear,
                        const std::vector<float>& strength, const std::vector<int>& rows, int w, int h,
                        std::vector<int>& chosen) {
  // Measured on a set of photographs, a logo, text and a hue gradient: 1.4
  // keeps the close-up difference within a tenth above plain mapping while
  // the blurred one falls by more than a quarter; lower weights buy
  // smoothness from afar with more noise close up.
  constexpr double CloseWeight = 1.4;
  constexpr int MaxPasses = 8;
  // A pixel needs looking at again only when a pixel whose blur overlaps its
  // own (three pixels either way, so six apart at most) changed since.
  constexpr int Reach = 6;
  const int colours = static_cast<int>(rows.size());
  if (colours < 2) return;
  TSeenFromAfar afar(linear, rows, w, h, chosen);
  const std::size_t n = lab.size();
  std::vector<double> close(n * colours);
  for (std::size_t q = 0; q < n; ++q)
    for (int k = 0; k < colours; ++k) close[q * colours + k] = CloseWeight * DeltaE2000(lab[q], PaletteLab()[rows[k]]);
  std::vector<char> stale(n, 1);
  std::vector<double> gain(colours);
  for (int pass = 0; pass < MaxPasses; ++pass) {
    bool changed = false;
    for (int qy = 0; qy < h; ++qy)
      for (int qx = 0; qx < w; ++qx) {
        const std::size_t q = static_cast<std::size_t>(qy) * w + qx;
        if (strength[q] <= 0.0f || !stale[q]) continue;
        stale[q] = 0;
        const int from = chosen[q];
        for (int k = 0; k < colours; ++k) gain[k] = close[q * colours + k] - close[q * colours + from];
        afar.AddGains(qx, qy, from, gain);
        // A change must help by more than rounding, or two colours could
        // trade places for ever.
        int best = from;
        double bestGain = -1e-9;
        for (int k = 0; k < colours; ++k)
          if (k != from && gain[k] < bestGain) {
            bestGain = gain[k];
            best = k;
          }
        if (best == from) continue;
        afar.Change(qx, qy, from, best);
        chosen[q] = best;
        changed = true;
        for (int y = std::max(0, qy - Reach); y <= std::min(h - 1, qy + Reach); ++y)
          for (int x = std::max(0, qx - Reach); x <= std::min(w - 1, qx + Reach); ++x)
            stale[static_cast<std::size_t>(y) * w + x] = 1;
      }
    if (!changed) break;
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
  std::vector<TVec3> linear(lab.size());
  for (int y = 0; y < h; ++y) {
    const Pixel* line = reinterpret_cast<const Pixel*>(bitmap.constScanLine(y));
    for (int x = 0; x < w; ++x)
      linear[static_cast<std::size_t>(y) * w + x] = {SrgbToLinear(Red(line[x])), SrgbToLinear(Green(line[x])),
                                                      SrgbToLinear(Blue(line[x]))};
  }
  refineSeenFromAfar(lab, linear, strength, rows, w, h, chosen);
  mendLoneFlatPixels(lab, strength, rows, w, h, chosen);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = chosen[static_cast<std::size_t>(y) * w + x];
      StoreMapped(bitmap, x, y, rows[k], grid, rowsPerColumn, k);
    }
}
