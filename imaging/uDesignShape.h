#pragma once
// The shape a picture needs for a design kind to take it without stretching,
// and the frames of a picture built from that shape.

// Width : height in lowest terms.
struct TShapeRatio {
    int W = 1, H = 1;
    friend bool operator==(const TShapeRatio&, const TShapeRatio&) = default;
};

// A rectangle of whole picture pixels: left, top, width, height.
struct TPixelRect {
    int X = 0, Y = 0, W = 0, H = 0;
    friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};

// The proportions of a picture that design kind dsnType (0 plain, 1..6 the PRO
// garments) takes without stretching: 1:1 for the plain design's square. A
// PRO kind's panels come from ProSplit, which shrinks the body columns
// (ProLayout's L..R of the width) to 32 design pixels, each half of the height
// to BodyH, and the sleeves at that same scale; the proportions are those
// that make those two scales equal (2:3 for the sleeved dresses, 1:3 without
// sleeves, 1:1 for the sleeved shirts, 1:2 without). Throws
// std::invalid_argument for any other kind.
[[nodiscard]] TShapeRatio DesignShape(int dsnType);

// The largest frame of proportions a centred in a width x height picture,
// rounded to whole pixels (the odd pixel left over goes to the right or
// bottom) and at least 1 x 1. An empty picture gives an empty frame.
[[nodiscard]] TPixelRect RatioFrame(int width, int height, TShapeRatio a);
