#pragma once
// Colour difference as the eye sees it: sRGB pixels in CIELAB (D65 white,
// 2-degree observer) and the CIEDE2000 difference between two of them. The
// perceptual reduction chooses and maps the design's colours with these, and
// the quality benchmark measures every reduction with them.

#include <array>
#include <cstdint>

struct TLab {
  double L = 0.0, a = 0.0, b = 0.0;
};

// 8-bit sRGB channel to linear light, 0..1.
[[nodiscard]] double SrgbToLinear(int channel);
// Linear light (any value; clamped) back to an 8-bit sRGB channel, rounded.
[[nodiscard]] int LinearToSrgb(double linear);

[[nodiscard]] TLab LinearToLab(double r, double g, double b);
[[nodiscard]] TLab RgbToLab(int r, int g, int b);
// The sRGB colour nearest to lab, each channel rounded and clamped to 0..255.
[[nodiscard]] std::array<int, 3> LabToRgb(const TLab& lab);

// CIEDE2000 with the parametric factors kL = kC = kH = 1. Symmetric, 0 for
// equal colours, about 1 for a just noticeable difference.
[[nodiscard]] double DeltaE2000(const TLab& x, const TLab& y);
