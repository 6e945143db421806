#include "imaging/uColorDifference.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// D65 white of the sRGB standard, Y = 1.
constexpr double Xn = 0.95047, Yn = 1.0, Zn = 1.08883;
// CIELAB's f(t): a cube root above (6/29)^3, a straight line below it.
constexpr double Delta = 6.0 / 29.0;
constexpr double Delta3 = Delta * Delta * Delta;

double LabF(double t) { return t > Delta3 ? std::cbrt(t) : t / (3.0 * Delta * Delta) + 4.0 / 29.0; }
double LabFInverse(double f) { return f > Delta ? f * f * f : 3.0 * Delta * Delta * (f - 4.0 / 29.0); }

const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

constexpr double Rad = std::numbers::pi / 180.0;
constexpr double Pow25To7 = 6103515625.0;  // 25^7

double Pow7(double x) {
  const double x2 = x * x;
  return x2 * x2 * x2 * x;
}

// Hue angle in degrees, 0..360; 0 for a neutral colour.
double Hue(double b, double a) {
  if (a == 0.0 && b == 0.0) return 0.0;
  const double h = std::atan2(b, a) / Rad;
  return h < 0.0 ? h + 360.0 : h;
}

}  // namespace

double SrgbToLinear(int channel) { return LinearTable()[std::clamp(channel, 0, 255)]; }

int LinearToSrgb(double linear) {
  const double c = std::clamp(linear, 0.0, 1.0);
  const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(std::lround(s * 255.0)), 0, 255);
}

TLab LinearToLab(double r, double g, double b) {
  // sRGB primaries to CIE XYZ.
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = LabF(x / Xn), fy = LabF(y / Yn), fz = LabF(z / Zn);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

TLab RgbToLab(int r, int g, int b) { return LinearToLab(SrgbToLinear(r), SrgbToLinear(g), SrgbToLinear(b)); }

std::array<int, 3> LabToRgb(const TLab& lab) {
  const double fy = (lab.L + 16.0) / 116.0;
  const double x = Xn * LabFInverse(fy + lab.a / 500.0);
  const double y = Yn * LabFInverse(fy);
  const double z = Zn * LabFInverse(fy - lab.b / 200.0);
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  return {LinearToSrgb(r), LinearToSrgb(g), LinearToSrgb(b)};
}

// CIE 142-2001; the hue cases follow Sharma, Wu and Dalal (2005), "The
// CIEDE2000 colour-difference formula: implementation notes". The reduction
// calls this some hundred thousand times per design, so the angles are kept
// as unit vectors: the hue difference term comes from a dot and a cross
// product, the mean hue from the bisector of the two hue directions, and the
// cosines of its multiples from the double- and triple-angle identities. Only
// the blue-region rotation, which needs the mean hue in degrees, calls atan2,
// and only where it is not negligible.
// Long because the published formula is written out term by term, in its
// order, so that each line can be checked against the paper.
double DeltaE2000(const TLab& x, const TLab& y) {
  // Chroma of both, then a' stretched by G so that near-neutral colours get
  // their hue differences weighed less.
  const double c1 = std::sqrt(x.a * x.a + x.b * x.b), c2 = std::sqrt(y.a * y.a + y.b * y.b);
  const double cMean7 = Pow7(0.5 * (c1 + c2));
  const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + Pow25To7)));
  const double a1 = (1.0 + g) * x.a, a2 = (1.0 + g) * y.a;
  const double cp1 = std::sqrt(a1 * a1 + x.b * x.b), cp2 = std::sqrt(a2 * a2 + y.b * y.b);

  const double dL = y.L - x.L;
  const double dC = cp2 - cp1;
  const double cc = cp1 * cp2;
  // dH = 2 sqrt(C1'C2') sin(dh / 2), and 2 sin(dh / 2) is the distance
  // between the two unit hue vectors; its sign is the sign of dh, the turn
  // from the first hue to the second.
  double dH = 0.0;
  // Unit vector of the mean hue; a neutral colour has hue 0 and the mean is
  // then the other colour's hue (h1' + h2' with one of them 0).
  double ch = 1.0, sh = 0.0;
  if (cc != 0.0) {
    const double cross = a1 * y.b - x.b * a2;
    const double chord = std::hypot(a1 / cp1 - a2 / cp2, x.b / cp1 - y.b / cp2);
    dH = std::copysign(std::sqrt(cc) * chord, cross);
    double ux = a1 / cp1 + a2 / cp2, uy = x.b / cp1 + y.b / cp2;
    double un = std::sqrt(ux * ux + uy * uy);
    if (un < 1e-12) {
      // Opposite hues have no bisector; the formula's own rule decides.
      const double h1 = Hue(x.b, a1), h2 = Hue(y.b, a2);
      double h = h1 + h2;
      if (std::abs(h1 - h2) <= 180.0)
        h *= 0.5;
      else
        h = h < 360.0 ? 0.5 * (h + 360.0) : 0.5 * (h - 360.0);
      ux = std::cos(h * Rad);
      uy = std::sin(h * Rad);
      un = 1.0;
    }
    ch = ux / un;
    sh = uy / un;
  } else if (cp1 + cp2 != 0.0) {
    const double ax = cp1 != 0.0 ? a1 : a2, bx = cp1 != 0.0 ? x.b : y.b, cx = cp1 + cp2;
    if (bx == 0.0 && ax < 0.0) {
      ch = -1.0;  // hue 180
    } else {
      ch = ax / cx;
      sh = bx / cx;
    }
  }

  // T with cos(h - 30), cos 2h, cos(3h + 6) and cos(4h - 63) from cos h, sin h.
  const double c2h = ch * ch - sh * sh, s2h = 2.0 * sh * ch;
  const double c3h = c2h * ch - s2h * sh, s3h = s2h * ch + c2h * sh;
  const double c4h = c2h * c2h - s2h * s2h, s4h = 2.0 * s2h * c2h;
  constexpr double Cos30 = 0.86602540378443865, Sin30 = 0.5;
  constexpr double Cos6 = 0.99452189536827333, Sin6 = 0.10452846326765347;
  constexpr double Cos63 = 0.45399049973954680, Sin63 = 0.89100652418836786;
  const double t = 1.0 - 0.17 * (ch * Cos30 + sh * Sin30) + 0.24 * c2h + 0.32 * (c3h * Cos6 - s3h * Sin6) -
                   0.20 * (c4h * Cos63 + s4h * Sin63);

  const double lMean = 0.5 * (x.L + y.L);
  const double cpMean = 0.5 * (cp1 + cp2);
  const double l50 = (lMean - 50.0) * (lMean - 50.0);
  const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
  const double sc = 1.0 + 0.045 * cpMean;
  const double shh = 1.0 + 0.015 * cpMean * t;
  const double tl = dL / sl, tc = dC / sc, th = dH / shh;
  double e2 = tl * tl + tc * tc + th * th;

  // Blue rotation: 30 exp(-((h - 275) / 25)^2) degrees is below 1e-9 more than
  // 115 degrees away from 275, where cos(h - 275) < cos 115.
  constexpr double Cos275 = 0.08715574274765817, Sin275 = -0.99619469809174553;
  constexpr double Cos115 = -0.42261826174069944;
  if (cpMean != 0.0 && ch * Cos275 + sh * Sin275 > Cos115) {
    double h = std::atan2(sh, ch) / Rad;
    if (h < 0.0) h += 360.0;
    const double hr = (h - 275.0) / 25.0;
    const double dTheta = 30.0 * std::exp(-hr * hr);
    const double cpMean7 = Pow7(cpMean);
    const double rc = 2.0 * std::sqrt(cpMean7 / (cpMean7 + Pow25To7));
    e2 += -std::sin(2.0 * dTheta * Rad) * rc * tc * th;
  }
  return std::sqrt(std::max(0.0, e2));
}
