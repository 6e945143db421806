#pragma once
// The picture's grey levels for the detector's finer steps, where dark or
// light is not enough: a finder or alignment pattern's centre found to a
// fraction of a pixel (a symbol of two pixels a module, turned, is sampled
// wrongly from centres that are half a pixel off), and a module judged by
// its level against the modules around it (in a blurred picture a lone dark
// module between light ones is only a little darker than the middle of
// black and white, and a threshold taken over the picture around it misses
// it). For qr/decode's own units.

#include <cstdint>
#include <vector>

#include "qr/decode/uQRBinary.h"

class QImage;

namespace QRLevels {

// R + G + B of every pixel of a picture, 0..765.
class TLevels {
public:
    explicit TLevels(const QImage& picture);
    [[nodiscard]] int Width() const { return FWidth; }
    [[nodiscard]] int Height() const { return FHeight; }
    [[nodiscard]] int At(int x, int y) const { return FLevel[static_cast<std::size_t>(y) * FWidth + x]; }
    // Row after row, Width() levels each.
    [[nodiscard]] const std::uint16_t* Data() const { return FLevel.data(); }
    // Bilinear between pixel centres at a continuous point (pixel (i, j)
    // spans [i, i+1) x [j, j+1)); outside the picture the nearest edge pixel.
    [[nodiscard]] double Smooth(double x, double y) const;

private:
    std::vector<std::uint16_t> FLevel;
    int FWidth = 0, FHeight = 0;
};

// The centre of the dark blob around c to a fraction of a pixel: the mean of
// the pixels within radius weighted by how far each lies below the middle of
// the darkest and lightest level there, taken again around each new centre.
// radius must reach over the blob and into the light ring around it, not
// beyond (two modules for a finder pattern's 3 x 3 centre, one for an
// alignment pattern's centre module). c itself when there is no contrast or
// the centre found lies farther than maxShift from c.
[[nodiscard]] QRBinary::TPoint RefineCentre(const TLevels& levels, QRBinary::TPoint c, double radius, double maxShift);

// Modules judged by their levels (level[r * n + c], one per module of an
// n x n grid): dark where the level lies below the middle of the darkest and
// lightest level among the modules within reach modules around it. 1 for
// dark.
[[nodiscard]] std::vector<std::uint8_t> ModulesByLevel(const std::vector<int>& level, int n, int reach);

}  // namespace QRLevels
