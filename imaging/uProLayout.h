#pragma once
// Where a PRO design's parts come from in a picture, from the kind table.

#include "imaging/uDesignKind.h"

// Geometry of a PRO kind (0..5: dress long/short/no sleeves, shirt
// long/short/no sleeves) as the kind table gives it, in design pixels, and
// the share of the picture's width the body takes (L..R); SleeveW and
// SleeveH are 0 without sleeves.
struct TProLayout {
  int BodyH;
  int SleeveW, SleeveH;
  double L, R;
};
// proKind must be valid.
[[nodiscard]] TProLayout ProLayout(int proKind);

// A rectangle of the picture, (Left, Top)-(Right, Bottom) in pixels.
struct TPicRect {
  double Left, Top, Right, Bottom;
};
// Where a PRO design's parts come from in a width x height picture: the
// front (upper half) and back (lower half) of the body columns, the right
// sleeve from the top of the left quarter and the left sleeve from the top of
// the right quarter. Part bitmaps are PartW x PartH (sleeves SleeveW x
// SleeveH, three quarters of the width: the quarter is stretched three times);
// each is at least 1 x 1 so that even a one-pixel picture makes a design.
struct TProSplit {
  TPicRect Front, Back, RightSleeve, LeftSleeve;
  int PartW, PartH;
  int SleevePartW, SleevePartH;  // 0 x 0 for kinds without sleeves
};
[[nodiscard]] TProSplit ProSplit(int proKind, int width, int height);
