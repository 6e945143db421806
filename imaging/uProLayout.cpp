#include "imaging/uProLayout.h"

#include <algorithm>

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
