// How much a design looks like its picture: the mean CIEDE2000 difference per
// design pixel between the picture shrunk to 32 x 32 (as the design is made)
// and the design, for every reduction type with and without dithering; the
// same after a Gaussian blur of one design pixel on both, which is about what
// the eye sees at arm's length; and, as the yardstick, the best 15 palette
// colours a long search finds for the same pixels (many restarts of a swap
// search on exact CIEDE2000 distances, pixels mapped by CIEDE2000).
//
// The pictures are made here: three photograph-like scenes (smooth fields with
// grain and soft edges), a logo of few colours, black text on white, a
// gradient over all hues and a translucent PNG.
//
//   bench_quality [--pictures DIR]
//
// With --pictures, DIR/<picture>.png shows each picture side by side at
// design size, as タイプ3 makes it without dithering and with it, eight times
// enlarged.

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "imaging/uColorDifference.h"
#include "imaging/uFMXProc.h"
#include "imaging/uMoriBitmap.h"

namespace {

constexpr int Side = 32;

struct TPicture {
  const char* Name;
  QImage Image;
};

// Smooth random field in 0..1: a few octaves of bilinear value noise.
class TNoise {
public:
  explicit TNoise(unsigned seed) {
    std::mt19937 rng(seed);
    for (float& v : FGrid) v = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
  }
  float At(double x, double y) const {
    double sum = 0.0, amp = 0.5, norm = 0.0;
    for (int o = 0; o < 5; ++o) {
      sum += amp * Value(x, y);
      norm += amp;
      x *= 2.0;
      y *= 2.0;
      amp *= 0.5;
    }
    return static_cast<float>(sum / norm);
  }

private:
  static constexpr int N = 64;
  std::array<float, N * N> FGrid{};
  float Cell(int x, int y) const { return FGrid[((y % N + N) % N) * N + (x % N + N) % N]; }
  double Value(double x, double y) const {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Cell(x0, y0) + (Cell(x0 + 1, y0) - Cell(x0, y0)) * sx;
    const double b = Cell(x0, y0 + 1) + (Cell(x0 + 1, y0 + 1) - Cell(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
  }
};

quint32 Rgb(double r, double g, double b) {
  auto c = [](double v) { return static_cast<quint32>(std::clamp(std::lround(v), 0L, 255L)); };
  return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

double Mix(double a, double b, double t) { return a + (b - a) * t; }
double Smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Sky, a low sun, hills of grass and a path: broad fields and fine grain.
QImage Landscape() {
  const int w = 320, h = 240;
  QImage img(w, h, QImage::Format_ARGB32);
  const TNoise n(11), grain(12);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / double(w), v = y / double(h);
      const double hill = 0.55 + 0.08 * std::sin(u * 7.0) + 0.06 * n.At(u * 4, 0.5);
      const double gr = grain.At(u * 40, v * 40) - 0.5;
      double r, g, b;
      if (v < hill) {
        const double t = v / hill;
        r = Mix(70, 200, t);
        g = Mix(120, 215, t);
        b = Mix(200, 235, t);
        const double sun = std::hypot(u - 0.72, v - 0.25);
        const double s = 1.0 - Smooth(0.06, 0.09, sun);
        r = Mix(r, 255, s);
        g = Mix(g, 235, s);
        b = Mix(b, 150, s);
        const double cloud = Smooth(0.55, 0.7, n.At(u * 3 + 5, v * 6));
        r = Mix(r, 245, cloud);
        g = Mix(g, 245, cloud);
        b = Mix(b, 250, cloud);
      } else {
        const double t = (v - hill) / (1 - hill);
        const double f = n.At(u * 8 + 3, v * 8);
        r = Mix(60, 120, f) * Mix(1.0, 0.7, t);
        g = Mix(110, 170, f) * Mix(1.0, 0.75, t);
        b = Mix(30, 60, f);
        const double path = 1.0 - Smooth(0.03, 0.05, std::abs(u - 0.4 - 0.3 * (v - hill)));
        r = Mix(r, 180, path);
        g = Mix(g, 150, path);
        b = Mix(b, 110, path);
      }
      img.setPixel(x, y, Rgb(r + 30 * gr, g + 30 * gr, b + 30 * gr));
    }
  return img;
}

// A face-like portrait: skin tones with shading, dark hair, a warm
// background; many close colours.
QImage Portrait() {
  const int w = 240, h = 300;
  QImage img(w, h, QImage::Format_ARGB32);
  const TNoise n(21), grain(22);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / double(w), v = y / double(h);
      const double gr = grain.At(u * 50, v * 50) - 0.5;
      const double bg = n.At(u * 3, v * 3);
      double r = Mix(120, 190, bg), g = Mix(60, 110, bg), b = Mix(50, 70, bg);
      const double face = std::hypot((u - 0.5) / 0.28, (v - 0.5) / 0.36);
      const double fm = 1.0 - Smooth(0.95, 1.02, face);
      const double shade = std::clamp(0.75 + 0.4 * (0.5 - u) + 0.2 * (0.6 - v), 0.4, 1.1);
      r = Mix(r, 235 * shade, fm);
      g = Mix(g, 185 * shade, fm);
      b = Mix(b, 150 * shade, fm);
      const double hair = (1.0 - Smooth(0.9, 1.0, std::hypot((u - 0.5) / 0.33, (v - 0.38) / 0.3))) *
                          (1.0 - Smooth(0.3, 0.36, v));
      r = Mix(r, 60 + 30 * n.At(u * 20, v * 5), hair);
      g = Mix(g, 35, hair);
      b = Mix(b, 25, hair);
      for (const double ex : {0.4, 0.6}) {
        const double eye = 1.0 - Smooth(0.02, 0.03, std::hypot(u - ex, v - 0.5));
        r = Mix(r, 40, eye);
        g = Mix(g, 50, eye);
        b = Mix(b, 70, eye);
      }
      const double lips = 1.0 - Smooth(0.8, 1.0, std::hypot((u - 0.5) / 0.09, (v - 0.7) / 0.03));
      r = Mix(r, 190, lips);
      g = Mix(g, 70, lips);
      b = Mix(b, 80, lips);
      img.setPixel(x, y, Rgb(r + 20 * gr, g + 20 * gr, b + 20 * gr));
    }
  return img;
}

// A still life: fruit of many colours in a bowl on a cloth, each shaded,
// with grain; small bright areas next to large quiet ones.
QImage StillLife() {
  const int w = 300, h = 240;
  QImage img(w, h, QImage::Format_ARGB32);
  const TNoise n(31), grain(32);
  struct Fruit {
    double x, y, r;
    double cr, cg, cb;
  };
  constexpr std::array<Fruit, 7> fruit{{{0.30, 0.52, 0.11, 200, 30, 40},
                                       {0.47, 0.47, 0.10, 240, 150, 20},
                                       {0.63, 0.53, 0.11, 120, 180, 40},
                                       {0.40, 0.66, 0.09, 110, 40, 120},
                                       {0.56, 0.67, 0.09, 250, 220, 60},
                                       {0.72, 0.66, 0.08, 60, 30, 90},
                                       {0.22, 0.68, 0.07, 240, 100, 120}}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = x / double(w), v = y / double(h);
      const double gr = grain.At(u * 45, v * 45) - 0.5;
      // Wall above, blue checked cloth below.
      double r, g, b;
      if (v < 0.55) {
        const double f = n.At(u * 2, v * 2);
        r = Mix(170, 210, f);
        g = Mix(160, 195, f);
        b = Mix(130, 160, f);
      } else {
        const bool check = (static_cast<int>(u * 12) + static_cast<int>(v * 12)) % 2 == 0;
        r = check ? 40 : 225;
        g = check ? 80 : 230;
        b = check ? 160 : 235;
      }
      // The bowl: a brown half ellipse.
      const double bowl = std::hypot((u - 0.48) / 0.36, (v - 0.62) / 0.2);
      if (v > 0.62 && bowl < 1.0) {
        r = 140 - 40 * (v - 0.62) / 0.2;
        g = 90 - 30 * (v - 0.62) / 0.2;
        b = 50;
      }
      for (const Fruit& f : fruit) {
        const double dist = std::hypot(u - f.x, (v - f.y) * h / w * 1.25);
        const double m = 1.0 - Smooth(f.r * 0.9, f.r, dist);
        if (m <= 0.0) continue;
        // Light from the top left: brighter there, darker at the far edge.
        const double lit = std::clamp(1.15 - 2.5 * std::hypot(u - f.x + 0.4 * f.r, v - f.y + 0.5 * f.r), 0.45, 1.2);
        r = Mix(r, f.cr * lit, m);
        g = Mix(g, f.cg * lit, m);
        b = Mix(b, f.cb * lit, m);
      }
      img.setPixel(x, y, Rgb(r + 24 * gr, g + 24 * gr, b + 24 * gr));
    }
  return img;
}

// A red disc, a blue bar and a yellow triangle on white, anti-aliased.
QImage Logo() {
  QImage img(256, 256, QImage::Format_ARGB32);
  img.fill(0xFFFFFFFFu);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 30, 40));
  p.drawEllipse(QPointF(100, 110), 70, 70);
  p.setBrush(QColor(20, 60, 170));
  p.drawRect(QRectF(40, 200, 180, 28));
  p.setBrush(QColor(250, 200, 20));
  QPainterPath tri;
  tri.moveTo(180, 30);
  tri.lineTo(240, 140);
  tri.lineTo(120, 140);
  tri.closeSubpath();
  p.drawPath(tri);
  return img;
}

// Black block letters "AB" on white.
QImage Text() {
  QImage img(256, 256, QImage::Format_ARGB32);
  img.fill(0xFFFFFFFFu);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::black, 22);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.drawLine(QPointF(30, 210), QPointF(70, 50));
  p.drawLine(QPointF(70, 50), QPointF(110, 210));
  p.drawLine(QPointF(48, 150), QPointF(95, 150));
  QPainterPath b;
  b.moveTo(150, 50);
  b.lineTo(150, 210);
  b.moveTo(150, 50);
  b.cubicTo(235, 50, 235, 125, 150, 128);
  b.moveTo(150, 128);
  b.cubicTo(245, 128, 245, 210, 150, 210);
  p.setBrush(Qt::NoBrush);
  p.drawPath(b);
  return img;
}

// Every hue across, light to dark down.
QImage Gradient() {
  QImage img(256, 256, QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      img.setPixel(x, y, QColor::fromHslF(x / 256.0f, 0.85f, 0.9f - 0.8f * y / 255.0f).rgb());
  return img;
}

// A green leaf with a soft shadow on a transparent ground, through PNG.
QImage Translucent() {
  QImage img(256, 256, QImage::Format_ARGB32);
  img.fill(0);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawEllipse(QPointF(140, 150), 95, 55);
  p.setBrush(QColor(40, 160, 60));
  p.drawEllipse(QPointF(125, 120), 90, 50);
  p.setBrush(QColor(200, 240, 120, 160));
  p.drawEllipse(QPointF(110, 110), 40, 18);
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return QImage::fromData(bytes, "PNG");
}

// ---- Measuring -------------------------------------------------------------

using TLabImage = std::vector<TLab>;
using TLinImage = std::vector<std::array<double, 3>>;

TLinImage Linear(const std::vector<quint32>& px) {
  TLinImage out(px.size());
  for (std::size_t i = 0; i < px.size(); ++i)
    out[i] = {SrgbToLinear((px[i] >> 16) & 0xFF), SrgbToLinear((px[i] >> 8) & 0xFF), SrgbToLinear(px[i] & 0xFF)};
  return out;
}

// Gaussian blur of sigma one pixel in linear light, edges repeated.
TLinImage Blur(const TLinImage& in) {
  std::array<double, 7> k{};
  double sum = 0.0;
  for (int i = -3; i <= 3; ++i) sum += k[i + 3] = std::exp(-0.5 * i * i);
  for (double& v : k) v /= sum;
  auto pass = [&](const TLinImage& src, bool across) {
    TLinImage dst(src.size());
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x) {
        std::array<double, 3> acc{};
        for (int i = -3; i <= 3; ++i) {
          const int sx = across ? std::clamp(x + i, 0, Side - 1) : x;
          const int sy = across ? y : std::clamp(y + i, 0, Side - 1);
          for (int c = 0; c < 3; ++c) acc[c] += k[i + 3] * src[sy * Side + sx][c];
        }
        dst[y * Side + x] = acc;
      }
    return dst;
  };
  return pass(pass(in, true), false);
}

double MeanDeltaE(const TLinImage& a, const TLinImage& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += DeltaE2000(LinearToLab(a[i][0], a[i][1], a[i][2]), LinearToLab(b[i][0], b[i][1], b[i][2]));
  return sum / static_cast<double>(a.size());
}

// The picture as the design sees it: over white, shrunk to 32 x 32.
std::vector<quint32> Target(const QImage& picture) {
  QImage small;
  ResampleToSize(OverBackground(picture, 0xFFFFFF), small, Side, Side, rfLanczos3);
  std::vector<quint32> px(Side * Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) px[y * Side + x] = small.pixel(x, y) | 0xFF000000u;
  return px;
}

// The design's own colours, read through its codes and grid.
std::vector<quint32> Design(const QImage& picture, int type, bool dither) {
  QImage preview;
  TMoriColors codes{};
  TMoriBody grid{};
  ReduceDesign(picture, type, preview, codes, grid, TReduceOptions{0xFFFFFF, dither});
  std::vector<quint32> px(Side * Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const TMoriPaletteRow& row = MoriPalette[PaletteIndexOfCode(grid[x * MoriBodyRows + y], codes)];
      px[y * Side + x] = 0xFF000000u | (quint32{row.R} << 16) | (quint32{row.G} << 8) | row.B;
    }
  return px;
}

// Best 15 palette colours by exact CIEDE2000: swap search from the greedy
// start and from many random starts, the lowest sum kept.
std::vector<quint32> Reference(const std::vector<quint32>& target) {
  std::vector<quint32> colours = target;
  std::sort(colours.begin(), colours.end());
  std::vector<double> weight;
  std::vector<TLab> lab;
  for (std::size_t i = 0; i < colours.size();) {
    std::size_t j = i;
    while (j < colours.size() && colours[j] == colours[i]) ++j;
    weight.push_back(static_cast<double>(j - i));
    lab.push_back(RgbToLab((colours[i] >> 16) & 0xFF, (colours[i] >> 8) & 0xFF, colours[i] & 0xFF));
    colours[weight.size() - 1] = colours[i];
    i = j;
  }
  const std::size_t u = weight.size();
  colours.resize(u);
  const int rows = MoriPaletteRows;
  std::vector<double> d(u * rows);
  for (std::size_t i = 0; i < u; ++i)
    for (int r = 0; r < rows; ++r) {
      const TMoriPaletteRow& p = MoriPalette[r];
      d[i * rows + r] = DeltaE2000(lab[i], RgbToLab(p.R, p.G, p.B));
    }
  auto cost = [&](const std::vector<int>& set) {
    double s = 0.0;
    for (std::size_t i = 0; i < u; ++i) {
      double b = std::numeric_limits<double>::infinity();
      for (const int r : set) b = std::min(b, d[i * rows + r]);
      s += weight[i] * b;
    }
    return s;
  };
  auto improve = [&](std::vector<int> set) {
    double c = cost(set);
    for (bool better = true; better;) {
      better = false;
      for (std::size_t m = 0; m < set.size(); ++m)
        for (int r = 0; r < rows; ++r) {
          if (std::find(set.begin(), set.end(), r) != set.end()) continue;
          const int old = set[m];
          set[m] = r;
          const double nc = cost(set);
          if (nc < c - 1e-9) {
            c = nc;
            better = true;
          } else {
            set[m] = old;
          }
        }
    }
    return std::pair{c, set};
  };
  std::vector<int> greedy;
  for (int k = 0; k < 15; ++k) {
    int pick = -1;
    double pc = 0.0;
    for (int r = 0; r < rows; ++r) {
      if (std::find(greedy.begin(), greedy.end(), r) != greedy.end()) continue;
      greedy.push_back(r);
      const double c = cost(greedy);
      greedy.pop_back();
      if (pick < 0 || c < pc) {
        pick = r;
        pc = c;
      }
    }
    greedy.push_back(pick);
  }
  auto best = improve(greedy);
  std::mt19937 rng(5);
  for (int restart = 0; restart < 12; ++restart) {
    std::vector<int> all(rows);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    auto tried = improve(std::vector<int>(all.begin(), all.begin() + 15));
    if (tried.first < best.first) best = tried;
  }
  std::vector<quint32> out(target.size());
  for (std::size_t p = 0; p < target.size(); ++p) {
    const std::size_t i = std::lower_bound(colours.begin(), colours.end(), target[p]) - colours.begin();
    int b = best.second[0];
    for (const int r : best.second)
      if (d[i * rows + r] < d[i * rows + b]) b = r;
    const TMoriPaletteRow& row = MoriPalette[b];
    out[p] = 0xFF000000u | (quint32{row.R} << 16) | (quint32{row.G} << 8) | row.B;
  }
  return out;
}

// Pixels where the picture is flat: every neighbour (of eight) within 2
// CIEDE2000 units, about a just-noticeable difference, of the pixel.
std::vector<bool> FlatAreas(const std::vector<quint32>& target) {
  std::vector<TLab> lab(target.size());
  for (std::size_t i = 0; i < target.size(); ++i)
    lab[i] = RgbToLab((target[i] >> 16) & 0xFF, (target[i] >> 8) & 0xFF, target[i] & 0xFF);
  std::vector<bool> flat(target.size());
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      bool f = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < Side && ny < Side && DeltaE2000(lab[y * Side + x], lab[ny * Side + nx]) > 2.0)
            f = false;
        }
      flat[y * Side + x] = f;
    }
  return flat;
}

// Single pixels in flat areas that no pixel beside them (of four) shares
// the colour with: the checkerboards and specks dithering leaves there.
int IsolatedInFlat(const std::vector<quint32>& design, const std::vector<bool>& flat) {
  int count = 0;
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      if (!flat[y * Side + x]) continue;
      bool alone = true;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < Side && ny < Side && design[ny * Side + nx] == design[y * Side + x])
          alone = false;
      }
      count += alone;
    }
  return count;
}

// Panels of Side x Side pixels, Zoom times enlarged, side by side with a
// white gap between them.
QImage SideBySide(const std::vector<std::vector<quint32>>& panels) {
  constexpr int Zoom = 8, Gap = 8;
  const int n = static_cast<int>(panels.size());
  QImage out(n * Side * Zoom + (n - 1) * Gap, Side * Zoom, QImage::Format_RGB32);
  out.fill(Qt::white);
  for (int i = 0; i < n; ++i)
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < Side * Zoom; ++x)
        out.setPixel(i * (Side * Zoom + Gap) + x, y, panels[i][(y / Zoom) * Side + x / Zoom]);
  return out;
}

struct TScore {
  double Plain = 0.0, Blurred = 0.0;
};
TScore Score(const std::vector<quint32>& target, const std::vector<quint32>& design) {
  const TLinImage t = Linear(target), d = Linear(design);
  return {MeanDeltaE(t, d), MeanDeltaE(Blur(t), Blur(d))};
}

}  // namespace

int main(int argc, char** argv) {
  const char* picturesDir = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--pictures" && i + 1 < argc) {
      picturesDir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench_quality [--pictures DIR]\n");
      return 2;
    }
  }
  const std::array<TPicture, 7> pictures{{{"landscape", Landscape()},
                                          {"portrait", Portrait()},
                                          {"still life", StillLife()},
                                          {"logo", Logo()},
                                          {"text", Text()},
                                          {"gradient", Gradient()},
                                          {"translucent", Translucent()}}};
  constexpr std::array<const char*, 7> columns{"T1", "T2", "T3", "T1+d", "T2+d", "T3+d", "best"};
  std::array<TScore, 7> mean{};
  // Per picture: T3 undithered and dithered, its flat pixels and the isolated
  // pixels among them in either design.
  struct TT3 {
    TScore Plain, Dithered;
    int Flat, IsolatedPlain, IsolatedDithered;
  };
  std::vector<TT3> t3;
  std::printf("Mean CIEDE2000 per design pixel (32 x 32), as made | after a blur of one pixel\n");
  std::printf("%-12s", "picture");
  for (const char* c : columns) std::printf(" %6s", c);
  std::printf("  |");
  for (const char* c : columns) std::printf(" %6s", c);
  std::printf("\n");
  for (const TPicture& pic : pictures) {
    const std::vector<quint32> target = Target(pic.Image);
    std::array<TScore, 7> s{};
    for (int type = 0; type < 3; ++type) {
      s[type] = Score(target, Design(pic.Image, type, false));
      s[3 + type] = Score(target, Design(pic.Image, type, true));
    }
    s[6] = Score(target, Reference(target));
    const std::vector<bool> flat = FlatAreas(target);
    t3.push_back({s[2], s[5], static_cast<int>(std::count(flat.begin(), flat.end(), true)),
                  IsolatedInFlat(Design(pic.Image, RdcPerceptual, false), flat),
                  IsolatedInFlat(Design(pic.Image, RdcPerceptual, true), flat)});
    if (picturesDir) {
      std::string file = pic.Name;
      std::replace(file.begin(), file.end(), ' ', '-');
      file = std::string(picturesDir) + "/" + file + ".png";
      if (!SideBySide({target, Design(pic.Image, RdcPerceptual, false), Design(pic.Image, RdcPerceptual, true)})
               .save(QString::fromStdString(file)))
        std::fprintf(stderr, "could not write %s\n", file.c_str());
    }
    std::printf("%-12s", pic.Name);
    for (const TScore& v : s) std::printf(" %6.2f", v.Plain);
    std::printf("  |");
    for (const TScore& v : s) std::printf(" %6.2f", v.Blurred);
    std::printf("\n");
    for (std::size_t i = 0; i < s.size(); ++i) {
      mean[i].Plain += s[i].Plain / pictures.size();
      mean[i].Blurred += s[i].Blurred / pictures.size();
    }
  }
  std::printf("%-12s", "mean");
  for (const TScore& v : mean) std::printf(" %6.2f", v.Plain);
  std::printf("  |");
  for (const TScore& v : mean) std::printf(" %6.2f", v.Blurred);
  std::printf("\n\n");

  // Dithering is meant to help from afar without costing much close up, and
  // to leave flat areas alone.
  std::printf("T3 dithered against T3: close up, blurred; isolated single pixels in flat areas\n");
  std::printf("%-12s %6s %6s %6s  | %6s %6s %6s  | %5s %8s %8s\n", "picture", "T3", "T3+d", "ratio", "T3", "T3+d",
              "ratio", "flat", "isol. T3", "isol. +d");
  int flatTotal = 0, isolatedPlain = 0, isolated = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const TT3& t = t3[i];
    std::printf("%-12s %6.2f %6.2f %6.3f  | %6.2f %6.2f %6.3f  | %5d %8d %8d\n", pictures[i].Name, t.Plain.Plain,
                t.Dithered.Plain, t.Dithered.Plain / t.Plain.Plain, t.Plain.Blurred, t.Dithered.Blurred,
                t.Dithered.Blurred / t.Plain.Blurred, t.Flat, t.IsolatedPlain, t.IsolatedDithered);
    flatTotal += t.Flat;
    isolatedPlain += t.IsolatedPlain;
    isolated += t.IsolatedDithered;
  }
  std::printf("%-12s %6.2f %6.2f %6.3f  | %6.2f %6.2f %6.3f  | %5d %8d %8d\n\n", "mean / sum", mean[2].Plain,
              mean[5].Plain, mean[5].Plain / mean[2].Plain, mean[2].Blurred, mean[5].Blurred,
              mean[5].Blurred / mean[2].Blurred, flatTotal, isolatedPlain, isolated);
  auto check = [](const char* what, double ratio, double limit) {
    std::printf("%-48s %5.3f (target <= %.2f) %s\n", what, ratio, limit, ratio <= limit ? "met" : "MISSED");
  };
  check("T3 / best", mean[2].Plain / mean[6].Plain, 1.05);
  check("T3 / T1", mean[2].Plain / mean[0].Plain, 0.75);
  // Hardly any palette does better than the best one the long search finds,
  // so this is about as low as "T3 / T1" can go on these pictures.
  std::printf("%-48s %5.3f\n", "best / T1 (about the lowest T3 / T1 can be)", mean[6].Plain / mean[0].Plain);
  check("T3 dithered, blurred / T1 blurred", mean[5].Blurred / mean[0].Blurred, 0.60);
  check("T3 dithered / T3, close up", mean[5].Plain / mean[2].Plain, 1.10);
  check("T3 dithered / T3, blurred", mean[5].Blurred / mean[2].Blurred, 0.75);
  std::printf("%-48s %5d (target 0; undithered T3 %d) %s\n", "T3 dithered, isolated pixels in flat areas", isolated,
              isolatedPlain, isolated == 0 ? "met" : "MISSED");
  return 0;
}
