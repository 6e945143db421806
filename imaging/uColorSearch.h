#pragma once
// What the colour choice and the mapping share: a pixel's channels, CIELAB
// with chroma in floats, a fast CIEDE2000 for the searches over many colours,
// and the nearest-usable-colour search built on it. For the reduction's own
// units only; nothing outside imaging/ includes it.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include <QtGui/QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/uColorDifference.h"
#include "imaging/uColorSelect.h"
#include "imaging/uMoriPalette.h"

namespace ColorSearch {

using Pixel = quint32;

constexpr int Red(Pixel p) { return static_cast<int>((p >> 16) & 0xFFu); }
constexpr int Green(Pixel p) { return static_cast<int>((p >> 8) & 0xFFu); }
constexpr int Blue(Pixel p) { return static_cast<int>(p & 0xFFu); }

inline bool Empty(const QImage& img) { return img.isNull() || img.width() <= 0 || img.height() <= 0; }

// ARGB32 as it is; RGB32 has the same layout with alpha 0xFF; anything else
// is converted once here so that the resampler reads it directly.
inline QImage AsArgb32(const QImage& img) {
  if (img.format() == QImage::Format_ARGB32 || img.format() == QImage::Format_RGB32) return img;
  return img.convertToFormat(QImage::Format_ARGB32);
}

// A colour in CIELAB with its chroma, in floats for the vectorised loops.
struct TLabC {
  float L, a, b, C;
};
inline TLabC ToLabC(const TLab& lab) {
  return {static_cast<float>(lab.L), static_cast<float>(lab.a), static_cast<float>(lab.b),
          static_cast<float>(std::sqrt(lab.a * lab.a + lab.b * lab.b))};
}

// The search for the perceptual choice compares every distinct pixel colour
// with every palette row, some hundred thousand pairs, too often for the
// exact CIEDE2000. This is CIEDE2000 in floats without branches, so that the
// loop over colours vectorises: the same a* stretch, weights and hue term,
// with the mean hue taken from the bisector of the two hue directions, and
// without the rotation term of the blue region. The final mapping uses the
// exact CIEDE2000.
// Arithmetic on one float, or on four at once where SSE2 is there (every
// x86-64 processor), so that one formula serves both.
inline float Sqrt(float x) { return std::sqrt(x); }
inline float Max(float x, float y) { return x > y ? x : y; }
inline float Abs(float x) { return std::abs(x); }
#if defined(__SSE2__)
struct TF4 {
  __m128 V;
  TF4(float f) : V(_mm_set1_ps(f)) {}
  TF4(__m128 v) : V(v) {}
};
inline TF4 operator+(TF4 x, TF4 y) { return _mm_add_ps(x.V, y.V); }
inline TF4 operator-(TF4 x, TF4 y) { return _mm_sub_ps(x.V, y.V); }
inline TF4 operator*(TF4 x, TF4 y) { return _mm_mul_ps(x.V, y.V); }
inline TF4 operator/(TF4 x, TF4 y) { return _mm_div_ps(x.V, y.V); }
inline TF4 Sqrt(TF4 x) { return _mm_sqrt_ps(x.V); }
inline TF4 Max(TF4 x, TF4 y) { return _mm_max_ps(x.V, y.V); }
inline TF4 Abs(TF4 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x.V); }
// x where x < y, else z.
inline TF4 Below(TF4 x, TF4 y, TF4 then, TF4 otherwise) {
  const __m128 m = _mm_cmplt_ps(x.V, y.V);
  return _mm_or_ps(_mm_and_ps(m, then.V), _mm_andnot_ps(m, otherwise.V));
}
#endif
inline float Below(float x, float y, float then, float otherwise) { return x < y ? then : otherwise; }

// Squared distance, and in rotation a bound on the size of the left-out
// rotation term RT * (dC / SC) * (dH / SH): the exact CIEDE2000 squared lies
// within e2 -+ rotation. |RT| = 2 sin(2 dTheta) RC stays below 2 sin 60
// degrees; more than 55 degrees of mean hue away from 275, dTheta =
// 30 exp(-(55 / 25)^2) is below 0.24 degrees and |RT| below 0.02.
template <typename F>
inline F FastDeltaE2(F xL, F xa, F xb, F xC, F yL, F ya, F yb, F yC, F& cross) {
  const F cm = F(0.5f) * (xC + yC);
  const F cm2 = cm * cm, cm7 = cm2 * cm2 * cm2 * cm;
  const F g = F(1.5f) - F(0.5f) * Sqrt(cm7 / (cm7 + F(6103515625.0f)));  // 1 + G; 25^7
  const F a1 = g * xa, a2 = g * ya;
  const F c1 = Sqrt(a1 * a1 + xb * xb), c2 = Sqrt(a2 * a2 + yb * yb);
  const F dL = xL - yL, dC = c1 - c2;
  const F dH2 = Max(F(0.0f), F(2.0f) * (c1 * c2 - a1 * a2 - xb * yb));
  // Mean hue direction; a neutral colour leaves the other's hue.
  const F i1 = F(1.0f) / Max(c1, F(1e-6f)), i2 = F(1.0f) / Max(c2, F(1e-6f));
  const F ux = a1 * i1 + a2 * i2, uy = xb * i1 + yb * i2;
  const F iu = F(1.0f) / Sqrt(Max(ux * ux + uy * uy, F(1e-12f)));
  const F ch = ux * iu, sh = uy * iu;
  const F c2h = ch * ch - sh * sh, s2h = F(2.0f) * sh * ch;
  const F c3h = c2h * ch - s2h * sh, s3h = s2h * ch + c2h * sh;
  const F c4h = c2h * c2h - s2h * s2h, s4h = F(2.0f) * s2h * c2h;
  // cos(h - 30), cos 2h, cos(3h + 6), cos(4h - 63) by the angle sums.
  const F t = F(1.0f) - F(0.17f) * (ch * F(0.8660254f) + sh * F(0.5f)) + F(0.24f) * c2h +
              F(0.32f) * (c3h * F(0.9945219f) - s3h * F(0.1045285f)) -
              F(0.20f) * (c4h * F(0.4539905f) + s4h * F(0.8910065f));
  const F lm = F(0.5f) * (xL + yL) - F(50.0f), cpm = F(0.5f) * (c1 + c2);
  const F sl = F(1.0f) + F(0.015f) * lm * lm / Sqrt(F(20.0f) + lm * lm);
  const F sc = F(1.0f) + F(0.045f) * cpm, shh = F(1.0f) + F(0.015f) * cpm * t;
  // One division for the three weights.
  const F sl2 = sl * sl, sc2 = sc * sc, sh2 = shh * shh;
  const F inv = F(1.0f) / (sl2 * sc2 * sh2);
  const F tl2 = dL * dL * sc2 * sh2 * inv, tc2 = dC * dC * sl2 * sh2 * inv, th2 = dH2 * sl2 * sc2 * inv;
  const F towardBlue = ch * F(0.0871557f) - sh * F(0.9961947f);  // cos(h - 275)
  cross = Sqrt(tc2 * th2) * Below(towardBlue, F(0.5735764f), F(0.02f), F(1.7320509f));
  return tl2 + tc2 + th2;
}

// Distinct colours of a pixel list with their counts, in ascending RGB order.
struct TColourCount {
  Pixel Rgb;
  int Count;
};
inline std::vector<TColourCount> DistinctColours(const TAB3& pixels) {
  std::vector<Pixel> keys(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i)
    keys[i] = (Pixel{pixels[i].R} << 16) | (Pixel{pixels[i].G} << 8) | pixels[i].B;
  std::sort(keys.begin(), keys.end());
  std::vector<TColourCount> out;
  for (const Pixel k : keys) {
    if (out.empty() || out.back().Rgb != k)
      out.push_back({k, 1});
    else
      ++out.back().Count;
  }
  return out;
}

// The rows of the usable positions 0..PaletteCount of codes.
inline std::vector<int> UsableRows(const TMoriColors& codes) {
  const int n = PaletteCount(codes);
  std::vector<int> rows(n + 1);
  for (int k = 0; k <= n; ++k) rows[k] = PaletteIndexOfCode(k, codes);
  return rows;
}

// Finds, among the usable colours of a design, the one nearest to a colour
// by CIEDE2000, the first of equally near ones. The fast approximation and
// its error bound, four candidates at a time, rule out most candidates, and
// the exact difference is computed only for those that could still be
// nearest, so the answer is the exact one.
class TNearestColour {
public:
  explicit TNearestColour(const std::vector<int>& rows) : FRows(rows) {
    FCount = std::min(static_cast<int>(rows.size()), Slots);
    for (int k = 0; k < Slots; ++k) {
      // Unused lanes repeat the last candidate and are never looked at.
      const TLabC c = ToLabC(PaletteLab()[rows[std::min(k, FCount - 1)]]);
      FL[k] = c.L;
      FA[k] = c.a;
      FB[k] = c.b;
      FC[k] = c.C;
    }
  }
  [[nodiscard]] int Find(const TLab& lab) const {
    const TLabC x = ToLabC(lab);
    std::array<float, Slots> e2{}, cross{};
#if defined(__SSE2__)
    for (int k = 0; k < Slots; k += 4) {
      TF4 c(0.0f);
      const TF4 e = FastDeltaE2<TF4>(x.L, x.a, x.b, x.C, _mm_loadu_ps(&FL[k]), _mm_loadu_ps(&FA[k]),
                                     _mm_loadu_ps(&FB[k]), _mm_loadu_ps(&FC[k]), c);
      _mm_storeu_ps(&e2[k], e.V);
      _mm_storeu_ps(&cross[k], c.V);
    }
#else
    for (int k = 0; k < FCount; ++k) e2[k] = FastDeltaE2<float>(x.L, x.a, x.b, x.C, FL[k], FA[k], FB[k], FC[k], cross[k]);
#endif
    std::array<float, Slots> lo{};
    float bestHi = std::numeric_limits<float>::infinity();
    for (int k = 0; k < FCount; ++k) {
      // A margin for float rounding against the double-precision formula.
      const float slack = cross[k] + 1e-3f * e2[k] + 1e-3f;
      lo[k] = e2[k] - slack;
      bestHi = std::min(bestHi, e2[k] + slack);
    }
    // Most colours have one candidate that no other can beat.
    int open = 0, only = 0;
    for (int k = 0; k < FCount; ++k)
      if (lo[k] <= bestHi) {
        ++open;
        only = k;
      }
    if (open == 1) return only;
    int best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    for (int k = 0; k < FCount; ++k) {
      if (lo[k] > bestHi) continue;
      const double d = DeltaE2000(lab, PaletteLab()[FRows[k]]);
      if (d < bestD) {
        bestD = d;
        best = k;
      }
    }
    return best;
  }

private:
  static constexpr int Slots = 16;  // 15 colours, rounded up to groups of four
  std::vector<int> FRows;
  int FCount = 0;
  alignas(16) std::array<float, Slots> FL{}, FA{}, FB{}, FC{};
};

inline void StoreMapped(QImage& bitmap, int x, int y, int row, std::span<std::int32_t> grid, int rowsPerColumn, int k) {
  Pixel* line = reinterpret_cast<Pixel*>(bitmap.scanLine(y));
  const TMoriPaletteRow& p = MoriPalette[row];
  line[x] = (line[x] & 0xFF000000u) | (static_cast<Pixel>(p.R) << 16) | (static_cast<Pixel>(p.G) << 8) |
            static_cast<Pixel>(p.B);
  if (y < rowsPerColumn) {
    const std::size_t at = static_cast<std::size_t>(x) * rowsPerColumn + y;
    if (at < grid.size()) grid[at] = k;
  }
}

}  // namespace ColorSearch
