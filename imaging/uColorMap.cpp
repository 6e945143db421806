#include "imaging/uColorMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <span>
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
  // Each pair of neighbours is measured once, for both: the pixel to the
  // right and the three below.
  std::vector<double> most(lab.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 1}, {0, 1}, {1, 1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || nx >= w || ny >= h) continue;
        const std::size_t other = static_cast<std::size_t>(ny) * w + nx;
        const double d = DeltaE2000(lab[at], lab[other]);
        most[at] = std::max(most[at], d);
        most[other] = std::max(most[other], d);
      }
    }
  std::vector<float> strength(lab.size());
  for (std::size_t i = 0; i < lab.size(); ++i)
    strength[i] = static_cast<float>(std::clamp((most[i] - FlatBelow) / (FullAbove - FlatBelow), 0.0, 1.0));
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

// A Gaussian blur of one pixel, seven taps: about what the eye does to a
// design seen from a little way off.
std::array<double, 7> blurKernel() {
  std::array<double, 7> k{};
  double sum = 0.0;
  for (int i = -3; i <= 3; ++i) sum += k[i + 3] = std::exp(-0.5 * i * i);
  for (double& v : k) v /= sum;
  return k;
}

// The weights with which each pixel along one side (of n) reaches the others
// through blurKernel, edges repeated: taps[q] lists (p, weight) for every p
// up to reach pixels away whose blurred value takes in pixel q.
std::vector<std::vector<std::pair<int, float>>> blurTaps(int n, int reach) {
  const std::array<double, 7> k = blurKernel();
  std::vector<std::vector<std::pair<int, float>>> taps(n);
  std::vector<double> into(n);
  for (int p = 0; p < n; ++p) {
    std::fill(into.begin(), into.end(), 0.0);
    for (int i = -3; i <= 3; ++i) into[std::clamp(p + i, 0, n - 1)] += k[i + 3];
    for (int q = std::max(0, p - reach); q <= std::min(n - 1, p + reach); ++q)
      if (into[q] > 0.0) taps[q].push_back({p, static_cast<float>(into[q])});
  }
  return taps;
}

// Where mixing colours shows the eye a change it would otherwise miss: where
// the picture, blurred as from afar, still changes by SlopeAbove CIELAB units
// per pixel or more, as across a gradient or a soft border. Grain, mottling
// and noise around a plain colour blur away and so stay out, even where they
// change by more from one pixel to the next than the flat rule of
// DitherStrength allows; flat pixels stay out anyway.
std::vector<char> changingFromAfar(const std::vector<TLab>& lab, const std::vector<float>& strength, int w,
                                   int h) {
  constexpr double SlopeAbove = 2.0;
  const std::array<double, 7> k = blurKernel();
  auto at = [&](int x, int y) {
    return static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1);
  };
  std::vector<TLab> across(lab.size()), blurred(lab.size());
  auto pass = [&](const std::vector<TLab>& from, std::vector<TLab>& to, int sx, int sy) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        TLab sum{};
        for (int i = -3; i <= 3; ++i) {
          const TLab& o = from[at(x + i * sx, y + i * sy)];
          sum = {sum.L + k[i + 3] * o.L, sum.a + k[i + 3] * o.a, sum.b + k[i + 3] * o.b};
        }
        to[at(x, y)] = sum;
      }
  };
  pass(lab, across, 1, 0);
  pass(across, blurred, 0, 1);
  auto sq = [](const TLab& u, const TLab& v) {
    return (u.L - v.L) * (u.L - v.L) + (u.a - v.a) * (u.a - v.a) + (u.b - v.b) * (u.b - v.b);
  };
  std::vector<char> mix(lab.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Central differences: half the step over two pixels, either way.
      const double slope = 0.5 * std::sqrt(sq(blurred[at(x + 1, y)], blurred[at(x - 1, y)]) +
                                           sq(blurred[at(x, y + 1)], blurred[at(x, y - 1)]));
      mix[at(x, y)] = slope >= SlopeAbove && strength[at(x, y)] > 0.0f;
    }
  return mix;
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

// The colours one pixel may take in the refinement, at most Slots, its own
// first, as changes from the colour it has now in linear light: one array per
// channel so that they are weighed four at a time. Unused lanes stay zero.
constexpr int Slots = 8;
struct TCandidates {
  int Count = 0;
  std::array<int, Slots> Colour{};
  alignas(16) std::array<float, Slots> R{}, G{}, B{};
};

#if defined(__SSE2__)
using TLanes = TF4;
constexpr int LaneWidth = 4;
inline TLanes loadLanes(const float* p) { return _mm_load_ps(p); }
inline void storeLanes(float* p, TLanes v) { _mm_store_ps(p, v.V); }
#else
using TLanes = float;
constexpr int LaneWidth = 1;
inline TLanes loadLanes(const float* p) { return *p; }
inline void storeLanes(float* p, TLanes v) { *p = v; }
#endif

using TTaps = std::vector<std::vector<std::pair<int, float>>>;

// What the eye sees of a design from a little way off (blurKernel, in linear
// light) against its picture: for every pixel the blurred difference
// through seenSlope at the blurred picture. A change of one pixel moves the
// differences of the 7 x 7 pixels around it by the slope there times the
// change of its colour.
class TSeenFromAfar {
public:
  // A candidate is weighed by the differences within SearchReach pixels of
  // its own, 5 x 5 of the 7 x 7: the blur gives the outer ring less than a
  // fiftieth of its weight, and leaving it out halves the work without
  // changing the outcome measurably.
  static constexpr int SearchReach = 2;

  TSeenFromAfar(const std::vector<TVec3>& linear, const std::vector<TVec3>& palLinear, int w, int h,
                const std::vector<int>& chosen)
      : FW(w), FTapsX(blurTaps(w, 3)), FTapsY(blurTaps(h, 3)), FNearX(blurTaps(w, SearchReach)),
        FNearY(blurTaps(h, SearchReach)) {
    const std::size_t n = linear.size();
    // The picture and the difference, blurred: rows first, then columns.
    std::vector<TVec3> diff(n), blurred(n), rowPicture(n), rowDiff(n);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t q = static_cast<std::size_t>(y) * w + x;
        const TVec3 &t = linear[q], &d = palLinear[chosen[q]];
        for (const auto& [px, f] : FTapsX[x]) {
          const std::size_t p = static_cast<std::size_t>(y) * w + px;
          for (int c = 0; c < 3; ++c) {
            rowPicture[p][c] += f * t[c];
            rowDiff[p][c] += f * (d[c] - t[c]);
          }
        }
      }
    for (int y = 0; y < h; ++y)
      for (const auto& [py, f] : FTapsY[y])
        for (int x = 0; x < w; ++x) {
          const std::size_t q = static_cast<std::size_t>(y) * w + x, p = static_cast<std::size_t>(py) * w + x;
          for (int c = 0; c < 3; ++c) {
            blurred[p][c] += f * rowPicture[q][c];
            diff[p][c] += f * rowDiff[q][c];
          }
        }
    FSeen.resize(n);
    FSlope.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
      const TMat3 slope = seenSlope(blurred[p]);
      const TVec3 seen = times(slope, diff[p]);
      for (int r = 0; r < 3; ++r) {
        FSeen[p][r] = static_cast<float>(seen[r]);
        for (int c = 0; c < 3; ++c) FSlope[p][r * 3 + c] = static_cast<float>(slope[r][c]);
      }
    }
  }
  // gain[i] += how much the summed length of the differences grows when
  // pixel (qx, qy) takes candidate i.
  void AddGains(int qx, int qy, const TCandidates& c, std::array<float, Slots>& gain) const {
    around(FNearX, FNearY, qx, qy, [&](std::size_t p, float f) {
      const std::array<float, 3>& e = FSeen[p];
      const std::array<float, 9>& s = FSlope[p];
      const float now = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      for (int i = 0; i < c.Count; i += LaneWidth) {
        const TLanes r = loadLanes(&c.R[i]), g = loadLanes(&c.G[i]), b = loadLanes(&c.B[i]);
        const TLanes x = TLanes(e[0]) + TLanes(f) * (TLanes(s[0]) * r + TLanes(s[1]) * g + TLanes(s[2]) * b);
        const TLanes y = TLanes(e[1]) + TLanes(f) * (TLanes(s[3]) * r + TLanes(s[4]) * g + TLanes(s[5]) * b);
        const TLanes z = TLanes(e[2]) + TLanes(f) * (TLanes(s[6]) * r + TLanes(s[7]) * g + TLanes(s[8]) * b);
        storeLanes(&gain[i], loadLanes(&gain[i]) + Sqrt(x * x + y * y + z * z) - TLanes(now));
      }
    });
  }
  // Pixel (qx, qy) changes colour by dr, dg, db in linear light.
  void Change(int qx, int qy, float dr, float dg, float db) {
    around(FTapsX, FTapsY, qx, qy, [&](std::size_t p, float f) {
      const std::array<float, 9>& s = FSlope[p];
      for (int r = 0; r < 3; ++r) FSeen[p][r] += f * (s[r * 3] * dr + s[r * 3 + 1] * dg + s[r * 3 + 2] * db);
    });
  }

private:
  int FW;
  TTaps FTapsX, FTapsY, FNearX, FNearY;
  std::vector<std::array<float, 3>> FSeen;
  std::vector<std::array<float, 9>> FSlope;

  // Calls f(p, weight) for every pixel p of the taps whose blurred value
  // takes in (qx, qy).
  template <typename F>
  void around(const TTaps& tx, const TTaps& ty, int qx, int qy, F&& f) const {
    for (const auto& [py, wy] : ty[qy])
      for (const auto& [px, wx] : tx[qx]) f(static_cast<std::size_t>(py) * FW + px, wx * wy);
  }
};

// The colours each pixel that may mix weighs in the refinement: the one it
// has from the diffusion and the Nearest nearest to its own colour (by the
// fast CIEDE2000), with CloseWeight times their distance to it. Farther
// colours would only ever come in as specks.
struct TPixelCandidates {
  int Count = 0;
  std::array<int, Slots> Colour{};
  std::array<float, Slots> Close{};
};
std::vector<TPixelCandidates> nearestCandidates(const std::vector<TLab>& lab, const std::vector<char>& mix,
                                                const std::vector<int>& rows, const std::vector<int>& chosen,
                                                float closeWeight) {
  constexpr int Nearest = 6;
  const int colours = static_cast<int>(rows.size());
  // The usable colours in CIELAB, one array per channel in lanes of four;
  // lanes past the last colour repeat it and are never looked at.
  constexpr int MaxColours = 16;
  alignas(16) std::array<float, MaxColours> palL{}, palA{}, palB{}, palC{}, d{};
  for (int k = 0; k < MaxColours; ++k) {
    const TLabC c = ToLabC(PaletteLab()[rows[std::min(k, colours - 1)]]);
    palL[k] = c.L;
    palA[k] = c.a;
    palB[k] = c.b;
    palC[k] = c.C;
  }
  std::vector<TPixelCandidates> out(lab.size());
  std::vector<int> order(colours);
  for (std::size_t q = 0; q < lab.size(); ++q) {
    if (!mix[q]) continue;
    const TLabC x = ToLabC(lab[q]);
    for (int k = 0; k < colours; k += LaneWidth) {
      TLanes cross(0.0f);
      const TLanes e2 = FastDeltaE2<TLanes>(x.L, x.a, x.b, x.C, loadLanes(&palL[k]), loadLanes(&palA[k]),
                                            loadLanes(&palB[k]), loadLanes(&palC[k]), cross);
      storeLanes(&d[k], Sqrt(Max(TLanes(0.0f), e2)));
    }
    std::iota(order.begin(), order.end(), 0);
    const int take = std::min(Nearest, colours);
    std::partial_sort(order.begin(), order.begin() + take, order.end(), [&](int a, int b) { return d[a] < d[b]; });
    TPixelCandidates& c = out[q];
    c.Colour[c.Count++] = chosen[q];
    for (int i = 0; i < take; ++i)
      if (order[i] != chosen[q]) c.Colour[c.Count++] = order[i];
    for (int i = 0; i < c.Count; ++i) c.Close[i] = closeWeight * d[c.Colour[i]];
  }
  return out;
}

// Error diffusion decides each pixel once, from the error that has reached
// it, and its mixes are good but not the best the colours can give: from a
// little way off it left designs only some 20% nearer their pictures than
// plain mapping. This search weighs both distances together: the length of
// each blurred difference (TSeenFromAfar) and, CloseWeight times, each
// pixel's own CIEDE2000 to its colour close up. Every pixel where the
// picture changes from afar (changingFromAfar) takes whichever of its
// candidates lowers the sum most, pass after pass until none helps; the
// others keep their colour. Summing plain lengths, not squares, is what
// leaves a pixel on its own colour when a mix would be only a little nearer
// from afar.
void refineSeenFromAfar(const std::vector<TLab>& lab, const std::vector<TVec3>& linear,
                        const std::vector<char>& mix, const std::vector<int>& rows, int w, int h,
                        std::vector<int>& chosen) {
  // Measured on a set of photographs, a logo, text and a hue gradient: 1.2
  // keeps the close-up difference within a tenth above plain mapping while
  // the blurred one falls by a quarter; lower weights buy smoothness from
  // afar with more noise close up. Passes after the fourth hardly change a
  // pixel.
  constexpr float CloseWeight = 1.2f;
  constexpr int MaxPasses = 4;
  // A pixel needs looking at again only when a pixel whose blur reaches the
  // differences it weighs changed since: 3 + SearchReach pixels either way.
  constexpr int Reach = 3 + TSeenFromAfar::SearchReach;
  const int colours = static_cast<int>(rows.size());
  if (colours < 2 || std::find(mix.begin(), mix.end(), 1) == mix.end()) return;
  std::vector<TVec3> palLinear(colours);
  for (int k = 0; k < colours; ++k) {
    const TMoriPaletteRow& r = MoriPalette[rows[k]];
    palLinear[k] = {SrgbToLinear(r.R), SrgbToLinear(r.G), SrgbToLinear(r.B)};
  }
  TSeenFromAfar afar(linear, palLinear, w, h, chosen);
  const std::vector<TPixelCandidates> cand = nearestCandidates(lab, mix, rows, chosen, CloseWeight);
  std::vector<char> stale(lab.size(), 1);
  for (int pass = 0; pass < MaxPasses; ++pass) {
    bool changed = false;
    for (int qy = 0; qy < h; ++qy)
      for (int qx = 0; qx < w; ++qx) {
        const std::size_t q = static_cast<std::size_t>(qy) * w + qx;
        const TPixelCandidates& pc = cand[q];
        if (pc.Count < 2 || !stale[q]) continue;
        stale[q] = 0;
        const int from = chosen[q];
        const int fromAt = static_cast<int>(std::find(pc.Colour.begin(), pc.Colour.end(), from) - pc.Colour.begin());
        TCandidates c;
        c.Count = pc.Count;
        alignas(16) std::array<float, Slots> gain{};
        for (int i = 0; i < c.Count; ++i) {
          const int k = pc.Colour[i];
          c.Colour[i] = k;
          c.R[i] = static_cast<float>(palLinear[k][0] - palLinear[from][0]);
          c.G[i] = static_cast<float>(palLinear[k][1] - palLinear[from][1]);
          c.B[i] = static_cast<float>(palLinear[k][2] - palLinear[from][2]);
          gain[i] = pc.Close[i] - pc.Close[fromAt];
        }
        afar.AddGains(qx, qy, c, gain);
        // A change must help by more than rounding, or two colours could
        // trade places for ever.
        int best = -1;
        float bestGain = -1e-4f;
        for (int i = 0; i < c.Count; ++i)
          if (i != fromAt && gain[i] < bestGain) {
            bestGain = gain[i];
            best = i;
          }
        if (best < 0) continue;
        afar.Change(qx, qy, c.R[best], c.G[best], c.B[best]);
        chosen[q] = c.Colour[best];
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
  std::vector<float> strength = DitherStrength(lab, w, h);
  // Grain and mottling blur away from afar: there the pixels take no part in
  // the diffusion either, so that they do not come out as specks.
  const std::vector<char> changing = changingFromAfar(lab, strength, w, h);
  for (std::size_t i = 0; i < strength.size(); ++i)
    if (!changing[i]) strength[i] = 0.0f;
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
  refineSeenFromAfar(lab, linear, changing, rows, w, h, chosen);
  mendLoneFlatPixels(lab, strength, rows, w, h, chosen);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = chosen[static_cast<std::size_t>(y) * w + x];
      StoreMapped(bitmap, x, y, rows[k], grid, rowsPerColumn, k);
    }
}
