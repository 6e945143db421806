#include "imaging/uMoriBitmap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <set>
#include <unordered_map>
#include <tuple>

#include <QtGui/QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/uColorDifference.h"
#include "imaging/uFMXProc.h"

// The game's palette: red, green, blue, game colour code.
const std::array<TMoriPaletteRow, MoriPaletteRows> MoriPalette{{
    // group 0
    {0xFF, 0xEF, 0xFF, 0x00}, {0xFF, 0x9A, 0xAD, 0x01}, {0xEF, 0x55, 0x9C, 0x02},
    {0xFF, 0x65, 0xAD, 0x03}, {0xFF, 0x00, 0x63, 0x04}, {0xBD, 0x45, 0x73, 0x05},
    {0xCE, 0x00, 0x52, 0x06}, {0x9C, 0x00, 0x31, 0x07}, {0x52, 0x20, 0x31, 0x08},
    // group 1
    {0xFF, 0xBA, 0xCE, 0x10}, {0xFF, 0x75, 0x73, 0x11}, {0xDE, 0x30, 0x10, 0x12},
    {0xFF, 0x55, 0x42, 0x13}, {0xFF, 0x00, 0x00, 0x14}, {0xCE, 0x65, 0x63, 0x15},
    {0xBD, 0x45, 0x42, 0x16}, {0xBD, 0x00, 0x00, 0x17}, {0x8C, 0x20, 0x21, 0x18},
    // group 2
    {0xDE, 0xCF, 0xBD, 0x20}, {0xFF, 0xCF, 0x63, 0x21}, {0xDE, 0x65, 0x21, 0x22},
    {0xFF, 0xAA, 0x21, 0x23}, {0xFF, 0x65, 0x00, 0x24}, {0xBD, 0x8A, 0x52, 0x25},
    {0xDE, 0x45, 0x00, 0x26}, {0xBD, 0x45, 0x00, 0x27}, {0x63, 0x30, 0x10, 0x28},
    // group 3
    {0xFF, 0xEF, 0xDE, 0x30}, {0xFF, 0xDF, 0xCE, 0x31}, {0xFF, 0xCF, 0xAD, 0x32},
    {0xFF, 0xBA, 0x8C, 0x33}, {0xFF, 0xAA, 0x8C, 0x34}, {0xDE, 0x8A, 0x63, 0x35},
    {0xBD, 0x65, 0x42, 0x36}, {0x9C, 0x55, 0x31, 0x37}, {0x8C, 0x45, 0x21, 0x38},
    // group 4
    {0xFF, 0xCF, 0xFF, 0x40}, {0xEF, 0x8A, 0xFF, 0x41}, {0xCE, 0x65, 0xDE, 0x42},
    {0xBD, 0x8A, 0xCE, 0x43}, {0xCE, 0x00, 0xFF, 0x44}, {0x9C, 0x65, 0x9C, 0x45},
    {0x8C, 0x00, 0xAD, 0x46}, {0x52, 0x00, 0x73, 0x47}, {0x31, 0x00, 0x42, 0x48},
    // group 5
    {0xFF, 0xBA, 0xFF, 0x50}, {0xFF, 0x9A, 0xFF, 0x51}, {0xDE, 0x20, 0xBD, 0x52},
    {0xFF, 0x55, 0xEF, 0x53}, {0xFF, 0x00, 0xCE, 0x54}, {0x8C, 0x55, 0x73, 0x55},
    {0xBD, 0x00, 0x9C, 0x56}, {0x8C, 0x00, 0x63, 0x57}, {0x52, 0x00, 0x42, 0x58},
    // group 6
    {0xDE, 0xBA, 0x9C, 0x60}, {0xCE, 0xAA, 0x73, 0x61}, {0x73, 0x45, 0x31, 0x62},
    {0xAD, 0x75, 0x42, 0x63}, {0x9C, 0x30, 0x00, 0x64}, {0x73, 0x30, 0x21, 0x65},
    {0x52, 0x20, 0x00, 0x66}, {0x31, 0x10, 0x00, 0x67}, {0x21, 0x10, 0x00, 0x68},
    // group 7
    {0xFF, 0xFF, 0xCE, 0x70}, {0xFF, 0xFF, 0x73, 0x71}, {0xDE, 0xDF, 0x21, 0x72},
    {0xFF, 0xFF, 0x00, 0x73}, {0xFF, 0xDF, 0x00, 0x74}, {0xCE, 0xAA, 0x00, 0x75},
    {0x9C, 0x9A, 0x00, 0x76}, {0x8C, 0x75, 0x00, 0x77}, {0x52, 0x55, 0x00, 0x78},
    // group 8
    {0xDE, 0xBA, 0xFF, 0x80}, {0xBD, 0x9A, 0xEF, 0x81}, {0x63, 0x30, 0xCE, 0x82},
    {0x9C, 0x55, 0xFF, 0x83}, {0x63, 0x00, 0xFF, 0x84}, {0x52, 0x45, 0x8C, 0x85},
    {0x42, 0x00, 0x9C, 0x86}, {0x21, 0x00, 0x63, 0x87}, {0x21, 0x10, 0x31, 0x88},
    // group 9
    {0xBD, 0xBA, 0xFF, 0x90}, {0x8C, 0x9A, 0xFF, 0x91}, {0x31, 0x30, 0xAD, 0x92},
    {0x31, 0x55, 0xEF, 0x93}, {0x00, 0x00, 0xFF, 0x94}, {0x31, 0x30, 0x8C, 0x95},
    {0x00, 0x00, 0xAD, 0x96}, {0x10, 0x10, 0x63, 0x97}, {0x00, 0x00, 0x21, 0x98},
    // group 10
    {0x9C, 0xEF, 0xBD, 0xA0}, {0x63, 0xCF, 0x73, 0xA1}, {0x21, 0x65, 0x10, 0xA2},
    {0x42, 0xAA, 0x31, 0xA3}, {0x00, 0x8A, 0x31, 0xA4}, {0x52, 0x75, 0x52, 0xA5},
    {0x21, 0x55, 0x00, 0xA6}, {0x10, 0x30, 0x21, 0xA7}, {0x00, 0x20, 0x10, 0xA8},
    // group 11
    {0xDE, 0xFF, 0xBD, 0xB0}, {0xCE, 0xFF, 0x8C, 0xB1}, {0x8C, 0xAA, 0x52, 0xB2},
    {0xAD, 0xDF, 0x8C, 0xB3}, {0x8C, 0xFF, 0x00, 0xB4}, {0xAD, 0xBA, 0x9C, 0xB5},
    {0x63, 0xBA, 0x00, 0xB6}, {0x52, 0x9A, 0x00, 0xB7}, {0x31, 0x65, 0x00, 0xB8},
    // group 12
    {0xBD, 0xDF, 0xFF, 0xC0}, {0x73, 0xCF, 0xFF, 0xC1}, {0x31, 0x55, 0x9C, 0xC2},
    {0x63, 0x9A, 0xFF, 0xC3}, {0x10, 0x75, 0xFF, 0xC4}, {0x42, 0x75, 0xAD, 0xC5},
    {0x21, 0x45, 0x73, 0xC6}, {0x00, 0x20, 0x73, 0xC7}, {0x00, 0x10, 0x42, 0xC8},
    // group 13
    {0xAD, 0xFF, 0xFF, 0xD0}, {0x52, 0xFF, 0xFF, 0xD1}, {0x00, 0x8A, 0xBD, 0xD2},
    {0x52, 0xBA, 0xCE, 0xD3}, {0x00, 0xCF, 0xFF, 0xD4}, {0x42, 0x9A, 0xAD, 0xD5},
    {0x00, 0x65, 0x8C, 0xD6}, {0x00, 0x45, 0x52, 0xD7}, {0x00, 0x20, 0x31, 0xD8},
    // group 14
    {0xCE, 0xFF, 0xEF, 0xE0}, {0xAD, 0xEF, 0xDE, 0xE1}, {0x31, 0xCF, 0xAD, 0xE2},
    {0x52, 0xEF, 0xBD, 0xE3}, {0x00, 0xFF, 0xCE, 0xE4}, {0x73, 0xAA, 0xAD, 0xE5},
    {0x00, 0xAA, 0x9C, 0xE6}, {0x00, 0x8A, 0x73, 0xE7}, {0x00, 0x45, 0x31, 0xE8},
    // group 15
    {0xAD, 0xFF, 0xAD, 0xF0}, {0x73, 0xFF, 0x73, 0xF1}, {0x63, 0xDF, 0x42, 0xF2},
    {0x00, 0xFF, 0x00, 0xF3}, {0x21, 0xDF, 0x21, 0xF4}, {0x52, 0xBA, 0x52, 0xF5},
    {0x00, 0xBA, 0x00, 0xF6}, {0x00, 0x8A, 0x00, 0xF7}, {0x21, 0x45, 0x21, 0xF8},
    // greys, white to black
    {0xFF, 0xFF, 0xFF, 0x0F}, {0xEF, 0xEF, 0xEF, 0x1F}, {0xDE, 0xDF, 0xDE, 0x2F},
    {0xCE, 0xCF, 0xCE, 0x3F}, {0xBD, 0xBA, 0xBD, 0x4F}, {0xAD, 0xAA, 0xAD, 0x5F},
    {0x9C, 0x9A, 0x9C, 0x6F}, {0x8C, 0x8A, 0x8C, 0x7F}, {0x73, 0x75, 0x73, 0x8F},
    {0x63, 0x65, 0x63, 0x9F}, {0x52, 0x55, 0x52, 0xAF}, {0x42, 0x45, 0x42, 0xBF},
    {0x31, 0x30, 0x31, 0xCF}, {0x21, 0x20, 0x21, 0xDF}, {0x00, 0x00, 0x00, 0xEF},
}};

namespace {

using Pixel = quint32;

constexpr int Red(Pixel p) { return static_cast<int>((p >> 16) & 0xFFu); }
constexpr int Green(Pixel p) { return static_cast<int>((p >> 8) & 0xFFu); }
constexpr int Blue(Pixel p) { return static_cast<int>(p & 0xFFu); }

bool Empty(const QImage& img) { return img.isNull() || img.width() <= 0 || img.height() <= 0; }

// ARGB32 as it is; RGB32 has the same layout with alpha 0xFF; anything else
// is converted once here so that the resampler reads it directly.
QImage AsArgb32(const QImage& img) {
  if (img.format() == QImage::Format_ARGB32 || img.format() == QImage::Format_RGB32) return img;
  return img.convertToFormat(QImage::Format_ARGB32);
}

int NearestRow(int r, int g, int b) {
  int best = 0, bestD = std::numeric_limits<int>::max();
  for (int i = 0; i < MoriPaletteRows; ++i) {
    const TMoriPaletteRow& row = MoriPalette[i];
    const int dr = r - row.R, dg = g - row.G, db = b - row.B;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

int NearestRow(const std::array<double, 3>& c) {
  int best = 0;
  double bestD = std::numeric_limits<double>::infinity();
  for (int i = 0; i < MoriPaletteRows; ++i) {
    const TMoriPaletteRow& row = MoriPalette[i];
    const double dr = c[0] - row.R, dg = c[1] - row.G, db = c[2] - row.B;
    const double d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

int Value(const TB3& p, int channel) { return channel == 0 ? p.R : (channel == 1 ? p.G : p.B); }

bool Inside(const TColorBox& box, const TB3& p) {
  for (int c = 0; c < 3; ++c) {
    const int v = Value(p, c);
    if (v < box.Lo[c] || v >= box.Hi[c]) return false;
  }
  return true;
}

TMoriColors SelectColours(const TAB3& pixels, int rdcType, const TMoriColors& codes) {
  if (rdcType == RdcPopular) return SelectPopular(pixels);
  if (rdcType == RdcMedianCut) return SelectMedianCut(pixels);
  if (rdcType == RdcPerceptual) return SelectPerceptual(pixels);
  return codes;
}

// One part of a design onto the chosen colours, by the rule of its type.
void MapPart(const TMoriColors& codes, int rdcType, const TReduceOptions& options, QImage& part,
             std::span<std::int32_t> grid, int rowsPerColumn) {
  if (options.Dither)
    DitherToPalette(codes, part, grid, rowsPerColumn);
  else if (rdcType == RdcPerceptual)
    MapToPalettePerceptual(codes, part, grid, rowsPerColumn);
  else
    MapToPalette(codes, part, grid, rowsPerColumn);
}

// Columns (or rows) of the picture a part of `size` pixels samples when the
// stretch [from, to) is drawn over it with nearest sampling: the source pixel
// under each part pixel's centre.
std::vector<int> NearestMap(double from, double to, int size, int limit) {
  std::vector<int> map(size);
  const double step = (to - from) / size;
  for (int k = 0; k < size; ++k) {
    const double pos = std::floor(from + (k + 0.5) * step);
    map[k] = static_cast<int>(std::clamp(pos, 0.0, static_cast<double>(limit - 1)));
  }
  return map;
}

// The front and the back (and the two sleeves) are cuts of equal size shrunk
// to equal sizes, so they share their taps.
struct TPartTaps {
  int partW, partH;
  TCListList h, v;
};
TPartTaps PartTaps(int partW, int partH, int w, int h) {
  return {partW, partH, MakeContributors(partW, w, rfLanczos3), MakeContributors(partH, h, rfLanczos3)};
}

// Where each part of a PRO design is cut (with nearest sampling: the maps
// give the picture column and row under each pixel of the cut) and the taps
// that shrink the cut: front, back, then the sleeves when the kind has them.
// The cuts point at the taps they share, so the whole is kept in one place.
struct TPartCut {
  std::vector<int> cols, rows;
  const TPartTaps* taps;
};
struct TProCuts {
  TPartTaps body, sleeve;
  std::vector<TPartCut> parts;
};
std::unique_ptr<TProCuts> ProCuts(int proKind, int width, int height) {
  const TProLayout k = ProLayout(proKind);
  const TProSplit s = ProSplit(proKind, width, height);
  auto cuts = std::make_unique<TProCuts>();
  cuts->body = PartTaps(s.PartW, s.PartH, MoriBodyCols, k.BodyH);
  auto cut = [&](const TPicRect& rect, const TPartTaps& taps) {
    cuts->parts.push_back({NearestMap(rect.Left, rect.Right, taps.partW, width),
                           NearestMap(rect.Top, rect.Bottom, taps.partH, height), &taps});
  };
  cut(s.Front, cuts->body);
  cut(s.Back, cuts->body);
  if (k.SleeveH > 0) {
    cuts->sleeve = PartTaps(s.SleevePartW, s.SleevePartH, k.SleeveW, k.SleeveH);
    cut(s.RightSleeve, cuts->sleeve);
    cut(s.LeftSleeve, cuts->sleeve);
  }
  return cuts;
}

// Shrinks a cut of picture with its taps, without building the cut itself.
QImage CutAndShrink(const QImage& picture, const TPartCut& cut) {
  QImage out(static_cast<int>(cut.taps->h.size()), static_cast<int>(cut.taps->v.size()), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  out.fill(0);
  ResampleMapped(picture, cut.cols, cut.rows, out, cut.taps->h, cut.taps->v);
  return out;
}

// Source-over of a straight-alpha pixel onto the opaque colour bg, rounded.
Pixel Over(Pixel p, Pixel bg) {
  const int a = static_cast<int>(p >> 24);
  if (a == 255) return p;
  auto mix = [a](int c, int b) { return (c * a + b * (255 - a) + 127) / 255; };
  return 0xFF000000u | (static_cast<Pixel>(mix(Red(p), Red(bg))) << 16) |
         (static_cast<Pixel>(mix(Green(p), Green(bg))) << 8) | static_cast<Pixel>(mix(Blue(p), Blue(bg)));
}

void DrawOver(QImage& target, const QImage& part, int left, int top) {
  for (int y = 0; y < part.height(); ++y) {
    const Pixel* in = reinterpret_cast<const Pixel*>(part.constScanLine(y));
    Pixel* out = reinterpret_cast<Pixel*>(target.scanLine(top + y)) + left;
    for (int x = 0; x < part.width(); ++x) out[x] = Over(in[x], 0xFFFFFFu);
  }
}

// ---- Perceptual distances -------------------------------------------------


// A colour in CIELAB with its chroma, in floats for the vectorised loops.
struct TLabC {
  float L, a, b, C;
};
TLabC ToLabC(const TLab& lab) {
  return {static_cast<float>(lab.L), static_cast<float>(lab.a), static_cast<float>(lab.b),
          static_cast<float>(std::sqrt(lab.a * lab.a + lab.b * lab.b))};
}

const std::array<TLab, MoriPaletteRows>& PaletteLab() {
  static const std::array<TLab, MoriPaletteRows> lab = [] {
    std::array<TLab, MoriPaletteRows> t{};
    for (int i = 0; i < MoriPaletteRows; ++i) t[i] = RgbToLab(MoriPalette[i].R, MoriPalette[i].G, MoriPalette[i].B);
    return t;
  }();
  return lab;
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
std::vector<TColourCount> DistinctColours(const TAB3& pixels) {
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
std::vector<int> UsableRows(const TMoriColors& codes) {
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

void StoreMapped(QImage& bitmap, int x, int y, int row, std::span<std::int32_t> grid, int rowsPerColumn, int k) {
  Pixel* line = reinterpret_cast<Pixel*>(bitmap.scanLine(y));
  const TMoriPaletteRow& p = MoriPalette[row];
  line[x] = (line[x] & 0xFF000000u) | (static_cast<Pixel>(p.R) << 16) | (static_cast<Pixel>(p.G) << 8) |
            static_cast<Pixel>(p.B);
  if (y < rowsPerColumn) {
    const std::size_t at = static_cast<std::size_t>(x) * rowsPerColumn + y;
    if (at < grid.size()) grid[at] = k;
  }
}

}  // namespace

QImage OverBackground(const QImage& picture0, std::uint32_t background) {
  if (Empty(picture0)) return {};
  QImage picture = AsArgb32(picture0);
  if (!picture.hasAlphaChannel()) return picture;
  const Pixel bg = 0xFF000000u | (background & 0xFFFFFFu);
  // Photos carry an alpha channel that is opaque everywhere; finding that
  // out is a pass over the whole picture, so it is kept to one AND a pixel
  // (which the compiler vectorizes) and one test a row.
  const int width = picture.width(), height = picture.height();
  bool opaque = true;
  for (int y = 0; y < height && opaque; ++y) {
    const Pixel* row = reinterpret_cast<const Pixel*>(picture.constScanLine(y));
    Pixel all = 0xFFFFFFFFu;
    for (int x = 0; x < width; ++x) all &= row[x];
    opaque = (all >> 24) == 0xFFu;
  }
  if (opaque) return picture;
  QImage out(picture.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < height; ++y) {
    const Pixel* in = reinterpret_cast<const Pixel*>(picture.constScanLine(y));
    Pixel* row = reinterpret_cast<Pixel*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = Over(in[x], bg);
  }
  return out;
}

// ---- PRO kinds -----------------------------------------------------------

TProLayout ProLayout(int proKind) {
  const TDesignKind& k = DesignKinds[static_cast<std::size_t>(std::clamp(proKind, 0, ProKindCount - 1) + 1)];
  return {k.BodyH, k.SleeveW, k.SleeveH, k.L, k.R};
}

TProSplit ProSplit(int proKind, int width, int height) {
  const TProLayout k = ProLayout(proKind);
  const double w = width, h = height;
  // The picture is the front (upper half) above the back (lower half); a
  // sleeve takes the top SleeveH of those 2 * BodyH design rows.
  const double f = static_cast<double>(k.SleeveH) / (2.0 * k.BodyH);
  TProSplit s{};
  s.Front = {k.L * w, 0.0, k.R * w, 0.5 * h};
  s.Back = {k.L * w, 0.5 * h, k.R * w, h};
  s.PartW = std::max(1, static_cast<int>((k.R - k.L) * w));
  s.PartH = std::max(1, static_cast<int>(0.5 * h));
  if (k.SleeveH > 0) {
    s.RightSleeve = {0.0, 0.0, 0.25 * w, f * h};
    s.LeftSleeve = {0.75 * w, 0.0, w, f * h};
    s.SleevePartW = std::max(1, static_cast<int>(0.75 * w));
    s.SleevePartH = std::max(1, static_cast<int>(f * h));
  }
  return s;
}

// ---- Designs -------------------------------------------------------------

namespace {

bool MuralGridValid(int columns, int rows) {
  return columns >= 1 && columns <= MuralMaxSide && rows >= 1 && rows <= MuralMaxSide;
}

// The picture laid over the background and squeezed into the mural's
// 32 C x 32 R design pixels; the aspect ratio is not kept. Null for an empty
// picture or a grid outside 1..MuralMaxSide.
QImage ShrinkMural(const QImage& picture0, int columns, int rows, std::uint32_t background) {
  if (Empty(picture0) || !MuralGridValid(columns, rows)) return {};
  const QImage picture = OverBackground(picture0, background);
  QImage small;
  ResampleToSize(picture, small, MoriBodyCols * columns, MoriBodyCols * rows, rfLanczos3);
  return small;
}

// ReduceMural from ShrinkMural's picture of the same grid (not changed).
bool ReduceShrunkMural(const QImage& shrunk, int columns, int rows, int rdcType, bool sharedPalette,
                       QImage& assembled, std::vector<TMoriColors>& codes, std::vector<TMoriBody>& tiles,
                       const TReduceOptions& options) {
  constexpr int Side = MoriBodyCols;
  if (!MuralGridValid(columns, rows) || shrunk.width() != Side * columns || shrunk.height() != Side * rows)
    return false;
  const int w = Side * columns, h = Side * rows;
  const std::size_t count = static_cast<std::size_t>(columns) * rows;
  QImage small = shrunk.copy();  // mapping draws the chosen colours into it
  if (small.isNull()) return false;
  const TMoriColors given = codes.empty() ? TMoriColors{} : codes.front();
  std::vector<TMoriColors> outCodes(count, given);
  std::vector<TMoriBody> outTiles(count);
  for (std::size_t i = 0; i < count && i < tiles.size(); ++i) outTiles[i] = tiles[i];

  // Copies the positions of a part (rowsPerColumn rows a column) whose
  // top-left corner is design pixel (x0, y0) of the mural into the tiles.
  auto spread = [&](const std::vector<std::int32_t>& grid, int x0, int y0, int pw, int ph) {
    for (int x = 0; x < pw; ++x)
      for (int y = 0; y < ph; ++y) {
        const int mx = x0 + x, my = y0 + y;
        TMoriBody& body = outTiles[static_cast<std::size_t>(my / Side * columns + mx / Side)];
        body[static_cast<std::size_t>(mx % Side) * MoriBodyRows + my % Side] =
            grid[static_cast<std::size_t>(x) * ph + y];
      }
  };

  if (sharedPalette || count == 1) {
    TAB3 pixels(static_cast<std::size_t>(w) * h);
    AppendPixels(small, pixels, 0);
    const TMoriColors chosen = SelectColours(pixels, rdcType, given);
    std::fill(outCodes.begin(), outCodes.end(), chosen);
    std::vector<std::int32_t> grid(static_cast<std::size_t>(w) * h);
    MapPart(chosen, rdcType, options, small, grid, h);
    spread(grid, 0, 0, w, h);
  } else {
    std::vector<std::int32_t> grid(static_cast<std::size_t>(Side) * Side);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        QImage part = small.copy(c * Side, r * Side, Side, Side);
        if (part.isNull()) return false;
        TAB3 pixels(static_cast<std::size_t>(Side) * Side);
        AppendPixels(part, pixels, 0);
        TMoriColors& chosen = outCodes[static_cast<std::size_t>(r * columns + c)];
        chosen = SelectColours(pixels, rdcType, given);
        MapPart(chosen, rdcType, options, part, grid, Side);
        spread(grid, c * Side, r * Side, Side, Side);
        for (int y = 0; y < Side; ++y)
          std::copy_n(reinterpret_cast<const Pixel*>(part.constScanLine(y)), Side,
                      reinterpret_cast<Pixel*>(small.scanLine(r * Side + y)) + c * Side);
      }
  }
  assembled = std::move(small);
  codes = std::move(outCodes);
  tiles = std::move(outTiles);
  return true;
}


}  // namespace

QImage ShrinkPlainDesign(const QImage& picture, std::uint32_t background) {
  return ShrinkMural(picture, 1, 1, background);
}

bool ReduceShrunkDesign(const QImage& shrunk, int rdcType, QImage& preview, TMoriColors& codes,
                        TMoriBody& indices, const TReduceOptions& options) {
  // A plain design is the mural of one tile.
  QImage small;
  std::vector<TMoriColors> tileCodes{codes};
  std::vector<TMoriBody> tiles{indices};
  if (!ReduceShrunkMural(shrunk, 1, 1, rdcType, true, small, tileCodes, tiles, options)) return false;
  codes = tileCodes.front();
  indices = tiles.front();
  ResizeBitmap(small, 10 * MoriBodyCols, 10 * MoriBodyCols, rfNearest);
  preview = std::move(small);
  return true;
}

bool ReduceDesign(const QImage& picture, int rdcType, QImage& preview, TMoriColors& codes,
                  TMoriBody& indices, const TReduceOptions& options) {
  const QImage small = ShrinkPlainDesign(picture, options.Background);
  return !small.isNull() && ReduceShrunkDesign(small, rdcType, preview, codes, indices, options);
}

bool ReduceMural(const QImage& picture, int columns, int rows, int rdcType, bool sharedPalette,
                 QImage& assembled, std::vector<TMoriColors>& codes, std::vector<TMoriBody>& tiles,
                 const TReduceOptions& options) {
  const QImage small = ShrinkMural(picture, columns, rows, options.Background);
  return !small.isNull() &&
         ReduceShrunkMural(small, columns, rows, rdcType, sharedPalette, assembled, codes, tiles, options);
}

bool ShrinkProDesign(const QImage& picture0, int proKind, std::uint32_t background, TProParts& parts) {
  if (Empty(picture0) || !ProKindValid(proKind)) return false;
  const QImage picture = OverBackground(picture0, background);
  const std::unique_ptr<TProCuts> cuts = ProCuts(proKind, picture.width(), picture.height());
  std::vector<QImage> shrunk;
  for (const TPartCut& cut : cuts->parts) {
    shrunk.push_back(CutAndShrink(picture, cut));
    if (shrunk.back().isNull()) return false;
  }
  TProParts out{shrunk[0], shrunk[1], {}, {}};
  if (shrunk.size() == 4) {
    out.RightSleeve = shrunk[2];
    out.LeftSleeve = shrunk[3];
  }
  parts = std::move(out);
  return true;
}

TDesignRowShrink::TDesignRowShrink(int kind, QSize size, QRect area) : FKind(kind) {
  if (!DesignKindValid(kind) || size.isEmpty() || area.isEmpty() || !QRect(QPoint(0, 0), size).contains(area))
    return;
  const TDesignKind& k = DesignKinds[static_cast<std::size_t>(kind)];
  if (!k.IsPro()) {
    // ShrinkMural's one tile: the whole area to 32 x 32.
    std::vector<int> cols(static_cast<std::size_t>(area.width())), rows(static_cast<std::size_t>(area.height()));
    std::iota(cols.begin(), cols.end(), area.left());
    std::iota(rows.begin(), rows.end(), area.top());
    FParts.emplace_back(size.width(), size.height(), cols, rows,
                        MakeContributors(area.width(), MoriBodyCols, rfLanczos3),
                        MakeContributors(area.height(), MoriBodyCols, rfLanczos3));
  } else {
    auto offset = [](std::vector<int> map, int by) {
      for (int& v : map) v += by;
      return map;
    };
    const std::unique_ptr<TProCuts> cuts = ProCuts(k.ProKind(), area.width(), area.height());
    for (const TPartCut& cut : cuts->parts)
      FParts.emplace_back(size.width(), size.height(), offset(cut.cols, area.left()),
                          offset(cut.rows, area.top()), cut.taps->h, cut.taps->v);
  }
  for (const TRowResampler& part : FParts) FEndRow = std::max(FEndRow, part.EndRow());
}

void TDesignRowShrink::AddRow(int y, const quint32* row) {
  for (TRowResampler& part : FParts) part.AddRow(y, row);
}

bool TDesignRowShrink::Result(QImage& plain, TProParts& pro) const {
  if (FParts.empty()) return false;
  if (FKind == 0) {
    plain = FParts[0].Result();
    return !plain.isNull();
  }
  TProParts out{FParts[0].Result(), FParts[1].Result(), {}, {}};
  if (FParts.size() == 4) {
    out.RightSleeve = FParts[2].Result();
    out.LeftSleeve = FParts[3].Result();
  }
  pro = std::move(out);
  return true;
}

bool ReduceShrunkProDesign(const TProParts& parts, int proKind, int rdcType, QImage& preview,
                           TMoriColors& codes, TMoriBody& front, TMoriBody& back,
                           TMoriSleeve& rightSleeve, TMoriSleeve& leftSleeve, const TReduceOptions& options) {
  if (!ProKindValid(proKind)) return false;
  const TProLayout k = ProLayout(proKind);
  const bool sleeves = k.SleeveH > 0;
  auto fits = [](const QImage& part, int w, int h) { return part.width() == w && part.height() == h; };
  if (!fits(parts.Front, MoriBodyCols, k.BodyH) || !fits(parts.Back, MoriBodyCols, k.BodyH) ||
      (sleeves && (!fits(parts.RightSleeve, k.SleeveW, k.SleeveH) || !fits(parts.LeftSleeve, k.SleeveW, k.SleeveH))))
    return false;
  const int bodyN = MoriBodyCols * k.BodyH, sleeveN = k.SleeveW * k.SleeveH;
  // Mapping draws the chosen colours into the parts: copies, so that the
  // shrunk parts serve the next reduction as well.
  QImage f = parts.Front.copy(), b = parts.Back.copy(), rs, ls;
  if (sleeves) {
    rs = parts.RightSleeve.copy();
    ls = parts.LeftSleeve.copy();
  }

  TAB3 pixels(2 * bodyN + 2 * sleeveN);
  AppendPixels(f, pixels, 0);
  AppendPixels(b, pixels, bodyN);
  if (sleeves) {
    AppendPixels(rs, pixels, 2 * bodyN);
    AppendPixels(ls, pixels, 2 * bodyN + sleeveN);
  }
  codes = SelectColours(pixels, rdcType, codes);
  pixels = TAB3();

  MapPart(codes, rdcType, options, f, front, MoriBodyRows);
  MapPart(codes, rdcType, options, b, back, MoriBodyRows);
  if (sleeves) {
    MapPart(codes, rdcType, options, rs, rightSleeve, MoriSleeveRows);
    MapPart(codes, rdcType, options, ls, leftSleeve, MoriSleeveRows);
  }

  // Right sleeve, front above back, left sleeve, on white. The parts are
  // opaque (laid over the background first), so this is a plain copy.
  QImage view(2 * k.SleeveW + MoriBodyCols, 2 * k.BodyH, QImage::Format_ARGB32);
  if (view.isNull()) return false;
  view.fill(0xFFFFFFFFu);
  DrawOver(view, f, k.SleeveW, 0);
  DrawOver(view, b, k.SleeveW, k.BodyH);
  if (sleeves) {
    DrawOver(view, rs, 0, 0);
    DrawOver(view, ls, k.SleeveW + MoriBodyCols, 0);
  }
  ResizeBitmap(view, 10 * (2 * k.SleeveW + MoriBodyCols), 20 * k.BodyH, rfNearest);
  preview = std::move(view);
  return true;
}

bool ReduceProDesign(const QImage& picture, int proKind, int rdcType, QImage& preview,
                     TMoriColors& codes, TMoriBody& front, TMoriBody& back,
                     TMoriSleeve& rightSleeve, TMoriSleeve& leftSleeve, const TReduceOptions& options) {
  TProParts parts;
  return ShrinkProDesign(picture, proKind, options.Background, parts) &&
         ReduceShrunkProDesign(parts, proKind, rdcType, preview, codes, front, back, rightSleeve, leftSleeve,
                               options);
}

// ---- Colour choice -------------------------------------------------------

void AppendPixels(const QImage& bitmap0, TAB3& pixels, int start) {
  if (Empty(bitmap0) || start < 0) return;
  const QImage bitmap = AsArgb32(bitmap0);
  std::size_t i = static_cast<std::size_t>(start);
  for (int y = 0; y < bitmap.height(); ++y) {
    const Pixel* row = reinterpret_cast<const Pixel*>(bitmap.constScanLine(y));
    for (int x = 0; x < bitmap.width() && i < pixels.size(); ++x, ++i) {
      pixels[i] = {static_cast<std::uint8_t>(Red(row[x])), static_cast<std::uint8_t>(Green(row[x])),
                   static_cast<std::uint8_t>(Blue(row[x]))};
    }
  }
}

TMoriColors SelectPopular(const TAB3& pixels) {
  std::array<int, MoriPaletteRows> count{};
  for (const TB3& p : pixels) ++count[NearestRow(p.R, p.G, p.B)];
  std::array<int, MoriPaletteRows> order{};
  std::iota(order.begin(), order.end(), 0);
  // Most hit first; equal counts keep table order, so the choice is the same
  // on every run.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });
  TMoriColors codes{};
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = MoriPalette[order[i]].Code;
  return codes;
}

void BoxUpdate(TColorBox& box, const TAB3& pixels) {
  std::int64_t n = 0;
  std::array<std::int64_t, 3> sum{};
  std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
  for (const TB3& p : pixels) {
    if (!Inside(box, p)) continue;
    ++n;
    for (int c = 0; c < 3; ++c) {
      const int v = Value(p, c);
      sum[c] += v;
      lo[c] = std::min(lo[c], v);
      hi[c] = std::max(hi[c], v);
    }
  }
  if (n == 0) {
    box.Mean = {0.0, 0.0, 0.0};
    box.Variance = {0.0, 0.0, 0.0};
    return;
  }
  std::array<double, 3> var{};
  for (int c = 0; c < 3; ++c) box.Mean[c] = static_cast<double>(sum[c]) / static_cast<double>(n);
  for (const TB3& p : pixels) {
    if (!Inside(box, p)) continue;
    for (int c = 0; c < 3; ++c) {
      const double d = box.Mean[c] - Value(p, c);
      var[c] += d * d;
    }
  }
  for (int c = 0; c < 3; ++c) {
    box.Variance[c] = var[c] / static_cast<double>(n);
    // Hi is exclusive: the largest value stays inside.
    box.Lo[c] = lo[c];
    box.Hi[c] = hi[c] + 1;
  }
}

int BoxMedian(const TColorBox& box, int channel, const TAB3& pixels) {
  channel = std::clamp(channel, 0, 2);
  std::vector<int> values;
  for (const TB3& p : pixels)
    if (Inside(box, p)) values.push_back(Value(p, channel));
  if (values.empty()) return box.Lo[channel];
  std::sort(values.begin(), values.end(), std::greater<int>());
  return values[values.size() / 2];
}

TMoriColors SelectMedianCut(const TAB3& pixels) {
  constexpr int Slots = std::tuple_size_v<TMoriColors>;
  // Each box keeps its own pixels: BoxUpdate over them is BoxUpdate over the
  // whole list, since a box holds exactly the pixels inside its bounds, and
  // splitting beyond 15 boxes stays cheap.
  struct TBox {
    TColorBox Box;
    TAB3 Pixels;
    int Code = 0;
  };
  auto codeOf = [](TColorBox& box) {
    for (int c = 0; c < 3; ++c) box.Centre[c] = (box.Lo[c] + box.Hi[c]) / 2.0;
    return static_cast<int>(MoriPalette[NearestRow(box.Centre)].Code);
  };
  std::vector<TBox> boxes(1);
  boxes[0].Box.Lo = {0, 0, 0};
  boxes[0].Box.Hi = {256, 256, 256};
  boxes[0].Pixels = pixels;
  BoxUpdate(boxes[0].Box, boxes[0].Pixels);
  boxes[0].Code = codeOf(boxes[0].Box);

  auto distinct = [&] {
    std::set<int> seen;
    for (const TBox& b : boxes) seen.insert(b.Code);
    return static_cast<int>(seen.size());
  };
  int chosen = 0, channel = 0;
  // Largest variance over the boxes in order and red, green, blue; the first
  // of equal ones wins.
  auto choose = [&] {
    chosen = 0;
    channel = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b)
      for (int c = 0; c < 3; ++c)
        if (boxes[b].Box.Variance[c] > boxes[chosen].Box.Variance[channel]) {
          chosen = static_cast<int>(b);
          channel = c;
        }
  };
  choose();
  // Fifteen boxes as the written median cut makes them; then, only while
  // boxes share their nearest palette colour, more, until they name fifteen
  // colours. Every split leaves two non-empty boxes, so this ends by the
  // number of distinct pixel colours at the latest.
  while (boxes[chosen].Box.Variance[channel] > 0.0 &&
         (static_cast<int>(boxes.size()) < Slots || distinct() < Slots)) {
    TBox& old = boxes[chosen];
    int m = BoxMedian(old.Box, channel, old.Pixels);
    if (m <= old.Box.Lo[channel]) {
      // When half the values or more sit at the smallest one the median is
      // that value and a split there would leave the new box empty and this
      // one as it was (a two-colour picture would then get neither of its
      // colours). Splitting just above the smallest value parts them.
      m = old.Box.Lo[channel] + 1;
    }
    TBox low;
    low.Box = old.Box;
    low.Box.Hi[channel] = m;  // the new box takes the values < m
    old.Box.Lo[channel] = m;  // the chosen box keeps the values >= m
    TAB3 keep;
    for (const TB3& p : old.Pixels) (Value(p, channel) < m ? low.Pixels : keep).push_back(p);
    old.Pixels = std::move(keep);
    BoxUpdate(old.Box, old.Pixels);
    BoxUpdate(low.Box, low.Pixels);
    old.Code = codeOf(old.Box);
    low.Code = codeOf(low.Box);
    boxes.push_back(std::move(low));
    choose();
  }
  // The distinct colours in box order. PaletteCount ends the usable colours
  // at the first repeat of codes[0], so a repeat anywhere else would hide
  // every colour after it.
  TMoriColors codes{};
  int n = 0;
  for (const TBox& b : boxes) {
    if (n == Slots) break;
    if (std::find(codes.begin(), codes.begin() + n, b.Code) == codes.begin() + n) codes[n++] = b.Code;
  }
  for (int k = n; k < Slots; ++k) codes[k] = codes[0];
  return codes;
}

TMoriColors SelectPerceptual(const TAB3& pixels) {
  constexpr int Slots = std::tuple_size_v<TMoriColors>;
  constexpr int Rows = MoriPaletteRows;
  TMoriColors codes{};
  const std::vector<TColourCount> colours = DistinctColours(pixels);
  if (colours.empty()) {
    codes.fill(MoriPalette[0].Code);
    return codes;
  }
  // Colours that differ by less than 8 in every channel (a few CIEDE2000
  // units) are one colour for the search, at their mean: a photograph's
  // thousands of colours become a few hundred, and the palette rows are
  // 20 or more units apart anyway.
  std::vector<std::pair<Pixel, TColourCount>> keyed(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Pixel c = colours[i].Rgb;
    keyed[i] = {((c >> 20) & 0xFu) << 8 | ((c >> 12) & 0xFu) << 4 | ((c >> 4) & 0xFu), colours[i]};
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<float> bl, ba, bb, bc, w;
  for (std::size_t i = 0; i < keyed.size();) {
    double sl = 0.0, sa = 0.0, sb = 0.0, sw = 0.0;
    std::size_t j = i;
    for (; j < keyed.size() && keyed[j].first == keyed[i].first; ++j) {
      const Pixel c = keyed[j].second.Rgb;
      const double n = keyed[j].second.Count;
      const TLab lab = RgbToLab(Red(c), Green(c), Blue(c));
      sl += n * lab.L;
      sa += n * lab.a;
      sb += n * lab.b;
      sw += n;
    }
    const TLabC m = ToLabC({sl / sw, sa / sw, sb / sw});
    bl.push_back(m.L);
    ba.push_back(m.a);
    bb.push_back(m.b);
    bc.push_back(m.C);
    w.push_back(static_cast<float>(sw));
    i = j;
  }
  // Padded to whole groups of four with weightless black.
  const std::size_t u = (w.size() + 3) / 4 * 4;
  bl.resize(u, 0.0f);
  ba.resize(u, 0.0f);
  bb.resize(u, 0.0f);
  bc.resize(u, 0.0f);
  w.resize(u, 0.0f);
  // Only rows that are among the six nearest (in plain CIELAB distance) to
  // some colour take part: a row farther from every colour than six others
  // hardly ever serves best, and a photograph's colours keep a third of the
  // palette or less. The others are barred from the search below.
  std::array<bool, Rows> taken{};
  {
    constexpr int Near = 6;
    std::array<TLabC, Rows> pal{};
    for (int r = 0; r < Rows; ++r) pal[r] = ToLabC(PaletteLab()[r]);
    std::array<bool, Rows> near{};
    for (std::size_t i = 0; i < w.size() && i < u; ++i) {
      if (w[i] == 0.0f) continue;
      // The Near smallest distances so far, ascending.
      std::array<std::pair<float, int>, Near> top;
      top.fill({std::numeric_limits<float>::infinity(), 0});
      for (int r = 0; r < Rows; ++r) {
        const float dl = bl[i] - pal[r].L, da = ba[i] - pal[r].a, db = bb[i] - pal[r].b;
        const float e = dl * dl + da * da + db * db;
        if (e >= top[Near - 1].first) continue;
        int j = Near - 1;
        for (; j > 0 && top[j - 1].first > e; --j) top[j] = top[j - 1];
        top[j] = {e, r};
      }
      for (const auto& t : top) near[t.second] = true;
    }
    for (int r = 0; r < Rows; ++r) taken[r] = !near[r];
  }
  // d[slot[r] * u + i]: colour i to palette row r, for the rows that take
  // part, row by row so that the loops over colours run on contiguous memory.
  std::array<int, Rows> slot{};
  int kept = 0;
  for (int r = 0; r < Rows; ++r) slot[r] = taken[r] ? -1 : kept++;
  std::vector<float> d(static_cast<std::size_t>(kept) * u);
  for (int r = 0; r < Rows; ++r) {
    if (taken[r]) continue;
    const TLabC p = ToLabC(PaletteLab()[r]);
    float* dr = &d[static_cast<std::size_t>(slot[r]) * u];
#if defined(__SSE2__)
    for (std::size_t i = 0; i < u; i += 4) {
      TF4 cross(0.0f);
      const TF4 e2 = FastDeltaE2<TF4>(_mm_loadu_ps(&bl[i]), _mm_loadu_ps(&ba[i]), _mm_loadu_ps(&bb[i]),
                                      _mm_loadu_ps(&bc[i]), p.L, p.a, p.b, p.C, cross);
      _mm_storeu_ps(&dr[i], Sqrt(e2).V);
    }
#else
    for (std::size_t i = 0; i < u; ++i) {
      float cross;
      dr[i] = std::sqrt(FastDeltaE2<float>(bl[i], ba[i], bb[i], bc[i], p.L, p.a, p.b, p.C, cross));
    }
#endif
  }
  auto row = [&](int r) { return &d[static_cast<std::size_t>(slot[r]) * u]; };

  // From here on "taken" also bars the rows left out above; they are never
  // picked, never swapped in and never handed back.
  const std::array<bool, Rows> barred = taken;
  // Greedy pick: each step adds the row that lowers the summed distance most
  // (the first of equal ones), until fifteen rows or no row helps.
  std::vector<int> medoids;
  std::vector<float> best(u, std::numeric_limits<float>::infinity());
  for (int step = 0; step < Slots; ++step) {
    int pick = -1;
    double pickGain = 0.0;
    for (int r = 0; r < Rows; ++r) {
      if (taken[r]) continue;
      const float* dr = row(r);
      double gain = 0.0;
      if (step == 0) {
        for (std::size_t i = 0; i < u; ++i) gain -= static_cast<double>(w[i] * dr[i]);
      } else {
        // Eight running sums: the compiler keeps them in vector lanes.
        std::array<float, 8> g{};
        for (std::size_t i = 0; i + 8 <= u; i += 8)
          for (int j = 0; j < 8; ++j) g[j] += w[i + j] * std::max(0.0f, best[i + j] - dr[i + j]);
        for (std::size_t i = u / 8 * 8; i < u; ++i) g[0] += w[i] * std::max(0.0f, best[i] - dr[i]);
        gain = std::accumulate(g.begin(), g.end(), 0.0);
      }
      if (pick < 0 || gain > pickGain) {
        pick = r;
        pickGain = gain;
      }
    }
    if (pick < 0 || (step > 0 && pickGain <= 0.0)) break;
    taken[pick] = true;
    medoids.push_back(pick);
    const float* dp = row(pick);
    for (std::size_t i = 0; i < u; ++i) best[i] = std::min(best[i], dp[i]);
  }

  // Swaps: for every row not chosen, the chosen row whose exchange with it
  // lowers the sum most; the exchange is made at once when it helps, and the
  // passes go on until a whole pass finds none. Each colour keeps its
  // nearest and second-nearest chosen row, so one candidate costs one pass
  // over the colours.
  const int k = static_cast<int>(medoids.size());
  if (k > 1) {
    std::vector<int> near1(u);
    std::vector<float> d1(u), d2(u);
    auto assign = [&] {
      for (std::size_t i = 0; i < u; ++i) {
        float a = std::numeric_limits<float>::infinity(), b = a;
        int ai = 0;
        for (int m = 0; m < k; ++m) {
          const float v = row(medoids[m])[i];
          if (v < a) {
            b = a;
            a = v;
            ai = m;
          } else if (v < b) {
            b = v;
          }
        }
        near1[i] = ai;
        d1[i] = a;
        d2[i] = b;
      }
    };
    assign();
    std::vector<double> delta(k);
    // A relative threshold keeps float rounding from swapping back and forth.
    double total = 0.0;
    for (std::size_t i = 0; i < u; ++i) total += static_cast<double>(w[i]) * d1[i];
    const double eps = 1e-6 * total + 1e-9;
    // Candidates are tried round and round; the search ends after a whole
    // round without a swap (or, as a guard, after MaxRounds rounds).
    constexpr int MaxRounds = 10;
    int sinceSwap = 0;
    for (int it = 0, r = 0; sinceSwap < Rows && it < MaxRounds * Rows; ++it, r = (r + 1) % Rows) {
      ++sinceSwap;
      if (taken[r]) continue;
      const float* dr = row(r);
      // Removing chosen row m costs its colours their second-nearest
      // distance unless r is nearer; every colour nearer to r gains.
      std::fill(delta.begin(), delta.end(), 0.0);
      double shared = 0.0;
      for (std::size_t i = 0; i < u; ++i) {
        const float v = dr[i];
        if (v < d1[i])
          shared += static_cast<double>(w[i]) * (v - d1[i]);
        else
          delta[near1[i]] += static_cast<double>(w[i]) * (std::min(v, d2[i]) - d1[i]);
      }
      int out = 0;
      for (int m = 1; m < k; ++m)
        if (delta[m] < delta[out]) out = m;
      if (shared + delta[out] < -eps) {
        taken[medoids[out]] = barred[medoids[out]];
        taken[r] = true;
        medoids[out] = r;
        assign();
        sinceSwap = 0;
      }
    }
  }

  // Order by how many pixels take each colour, most first, the lower row
  // first among equal counts; colours no pixel takes are left out.
  std::sort(medoids.begin(), medoids.end());
  std::vector<double> use(medoids.size(), 0.0);
  for (std::size_t i = 0; i < u; ++i) {
    std::size_t m = 0;
    for (std::size_t j = 1; j < medoids.size(); ++j)
      if (row(medoids[j])[i] < row(medoids[m])[i]) m = j;
    use[m] += w[i];
  }
  std::vector<int> order(medoids.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return use[x] > use[y]; });
  int n = 0;
  for (const int o : order)
    if (use[o] > 0.0) codes[n++] = MoriPalette[medoids[o]].Code;
  for (int i = n; i < Slots; ++i) codes[i] = codes[0];
  return codes;
}

// ---- Mapping -------------------------------------------------------------

int PaletteCount(const TMoriColors& codes) {
  for (std::size_t i = 1; i < codes.size(); ++i)
    if (codes[i] == codes[0]) return static_cast<int>(i) - 1;
  return static_cast<int>(codes.size()) - 1;
}

int PaletteIndexOfCode(int position, const TMoriColors& codes) {
  if (position < 0 || position >= static_cast<int>(codes.size())) return 0;
  for (int i = 0; i < MoriPaletteRows; ++i)
    if (MoriPalette[i].Code == codes[position]) return i;
  return 0;
}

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
  // A flat pixel can still come out alone in its colour when its own colour
  // lies just across the line between two usable ones and its neighbours'
  // do not: a speck the eye finds at once. It takes, of the colours of the
  // pixels beside it, the one nearest its own, hardly farther from it. Done
  // in place, a change only gives the pixels beside it a match, so one pass
  // leaves no flat pixel alone.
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
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = chosen[static_cast<std::size_t>(y) * w + x];
      StoreMapped(bitmap, x, y, rows[k], grid, rowsPerColumn, k);
    }
}
