#include "imaging/uMoriBitmap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <tuple>

#include <QtGui/QImage>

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
  return codes;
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

// Cuts rect of picture with nearest sampling into a partW x partH bitmap and
// shrinks that with Lanczos to the taps' size, without building the cut
// itself.
QImage CutAndShrink(const QImage& picture, const TPicRect& rect, const TPartTaps& taps) {
  QImage out(static_cast<int>(taps.h.size()), static_cast<int>(taps.v.size()), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  out.fill(0);
  ResampleMapped(picture, NearestMap(rect.Left, rect.Right, taps.partW, picture.width()),
                 NearestMap(rect.Top, rect.Bottom, taps.partH, picture.height()), out, taps.h, taps.v);
  return out;
}

// Source-over of a straight-alpha pixel onto opaque white.
Pixel OverWhite(Pixel p) {
  const int a = static_cast<int>(p >> 24);
  if (a == 255) return p;
  auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
  return 0xFF000000u | (static_cast<Pixel>(mix(Red(p))) << 16) |
         (static_cast<Pixel>(mix(Green(p))) << 8) | static_cast<Pixel>(mix(Blue(p)));
}

void DrawOver(QImage& target, const QImage& part, int left, int top) {
  for (int y = 0; y < part.height(); ++y) {
    const Pixel* in = reinterpret_cast<const Pixel*>(part.constScanLine(y));
    Pixel* out = reinterpret_cast<Pixel*>(target.scanLine(top + y)) + left;
    for (int x = 0; x < part.width(); ++x) out[x] = OverWhite(in[x]);
  }
}

}  // namespace

// ---- PRO kinds -----------------------------------------------------------

bool ProKindValid(int proKind) { return proKind >= 0 && proKind <= 5; }

TProLayout ProLayout(int proKind) {
  static constexpr std::array<TProLayout, 6> Layouts{{
      {48, 16, 32, 0.25, 0.75},  // dress, long sleeves
      {48, 16, 16, 0.25, 0.75},  // dress, short sleeves
      {48, 0, 0, 0.0, 1.0},      // dress, no sleeves
      {32, 16, 32, 0.25, 0.75},  // shirt, long sleeves
      {32, 16, 16, 0.25, 0.75},  // shirt, short sleeves
      {32, 0, 0, 0.0, 1.0},      // shirt, no sleeves
  }};
  return Layouts[std::clamp(proKind, 0, 5)];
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

bool ReduceDesign(const QImage& picture, int rdcType, QImage& preview, TMoriColors& codes,
                  TMoriBody& indices) {
  if (Empty(picture)) return false;
  // The whole picture is squeezed into the square; the aspect ratio is not
  // kept.
  QImage small;
  ResampleToSize(picture, small, MoriBodyCols, MoriBodyCols, rfLanczos3);
  if (small.isNull()) return false;
  TAB3 pixels(MoriBodyCols * MoriBodyCols);
  AppendPixels(small, pixels, 0);
  codes = SelectColours(pixels, rdcType, codes);
  MapToPalette(codes, small, indices, MoriBodyRows);
  ResizeBitmap(small, 10 * MoriBodyCols, 10 * MoriBodyCols, rfNearest);
  preview = std::move(small);
  return true;
}

bool ReduceProDesign(const QImage& picture0, int proKind, int rdcType, QImage& preview,
                     TMoriColors& codes, TMoriBody& front, TMoriBody& back,
                     TMoriSleeve& rightSleeve, TMoriSleeve& leftSleeve) {
  if (Empty(picture0) || !ProKindValid(proKind)) return false;
  const QImage picture = AsArgb32(picture0);
  const TProLayout k = ProLayout(proKind);
  const TProSplit s = ProSplit(proKind, picture.width(), picture.height());
  const bool sleeves = k.SleeveH > 0;
  const int bodyN = MoriBodyCols * k.BodyH, sleeveN = k.SleeveW * k.SleeveH;

  const TPartTaps bodyTaps = PartTaps(s.PartW, s.PartH, MoriBodyCols, k.BodyH);
  QImage f = CutAndShrink(picture, s.Front, bodyTaps);
  QImage b = CutAndShrink(picture, s.Back, bodyTaps);
  QImage rs, ls;
  if (sleeves) {
    const TPartTaps sleeveTaps = PartTaps(s.SleevePartW, s.SleevePartH, k.SleeveW, k.SleeveH);
    rs = CutAndShrink(picture, s.RightSleeve, sleeveTaps);
    ls = CutAndShrink(picture, s.LeftSleeve, sleeveTaps);
    if (rs.isNull() || ls.isNull()) return false;
  }
  if (f.isNull() || b.isNull()) return false;

  TAB3 pixels(2 * bodyN + 2 * sleeveN);
  AppendPixels(f, pixels, 0);
  AppendPixels(b, pixels, bodyN);
  if (sleeves) {
    AppendPixels(rs, pixels, 2 * bodyN);
    AppendPixels(ls, pixels, 2 * bodyN + sleeveN);
  }
  codes = SelectColours(pixels, rdcType, codes);
  pixels = TAB3();

  MapToPalette(codes, f, front, MoriBodyRows);
  MapToPalette(codes, b, back, MoriBodyRows);
  if (sleeves) {
    MapToPalette(codes, rs, rightSleeve, MoriSleeveRows);
    MapToPalette(codes, ls, leftSleeve, MoriSleeveRows);
  }

  // Right sleeve, front above back, left sleeve, on white.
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
  constexpr int MaxBoxes = std::tuple_size_v<TMoriColors>;
  std::array<TColorBox, MaxBoxes> boxes{};
  boxes[0].Lo = {0, 0, 0};
  boxes[0].Hi = {256, 256, 256};
  BoxUpdate(boxes[0], pixels);
  int last = 0, chosen = 0, channel = 0;
  // Largest variance over boxes 0..last and red, green, blue; the first of
  // equal ones wins.
  auto choose = [&] {
    chosen = 0;
    channel = 0;
    for (int b = 0; b <= last; ++b)
      for (int c = 0; c < 3; ++c)
        if (boxes[b].Variance[c] > boxes[chosen].Variance[channel]) {
          chosen = b;
          channel = c;
        }
  };
  choose();
  while (last < MaxBoxes - 1 && boxes[chosen].Variance[channel] > 0.0) {
    ++last;
    boxes[last] = boxes[chosen];
    int m = BoxMedian(boxes[chosen], channel, pixels);
    if (m <= boxes[chosen].Lo[channel]) {
      // When half the values or more sit at the smallest one the median is
      // that value and a split there would leave the new box empty and this
      // one as it was (a two-colour picture would then get neither of its
      // colours). Splitting just above the smallest value parts them.
      m = boxes[chosen].Lo[channel] + 1;
    }
    boxes[chosen].Lo[channel] = m;  // keeps the values >= m
    boxes[last].Hi[channel] = m;    // takes the values < m
    BoxUpdate(boxes[chosen], pixels);
    BoxUpdate(boxes[last], pixels);
    choose();
  }
  TMoriColors codes{};
  for (int b = 0; b <= last; ++b) {
    for (int c = 0; c < 3; ++c) boxes[b].Centre[c] = (boxes[b].Lo[c] + boxes[b].Hi[c]) / 2.0;
    codes[b] = MoriPalette[NearestRow(boxes[b].Centre)].Code;
  }
  for (int b = last + 1; b < MaxBoxes; ++b) codes[b] = codes[0];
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
