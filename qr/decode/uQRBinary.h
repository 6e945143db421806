#pragma once
// The black-and-white picture that the symbol finder and the detector search,
// and the geometry they share: the picture as ARGB32, each pixel's level,
// the decoder's fixed threshold and the detector's local one, the runs across
// a pattern along any line, and the mapping of a symbol's module grid onto
// the picture. For qr/decode's own units.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QtGui/QImage>

namespace QRBinary {

// The picture as ARGB32: as it is when it is ARGB32 or RGB32 (the same
// layout, alpha always 0xFF), else converted once.
[[nodiscard]] QImage AsArgb(const QImage& picture);

// R + G + B of an ARGB32 pixel, 0..765: the level every step judges by.
[[nodiscard]] constexpr int Level(std::uint32_t p)
{
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
}

// dark[y * width + x] non-zero where the decoder's fixed threshold
// (TQRDeCode::FixedThreshold) calls the pixel of an ARGB32 picture dark.
[[nodiscard]] std::vector<std::uint8_t> FixedThresholdDark(const QImage& argb);

// Each pixel against the level around it: the middle of the darkest and
// lightest level in the square around it (at the edge between a dark and a
// light module, whatever the share of each in the square), or the mean level
// there; where the square holds no contrast at all, light.
[[nodiscard]] std::vector<std::uint8_t> LocalThreshold(const QImage& picture, bool middle);
// The same for the levels of a picture (level[y * w + x], R + G + B).
[[nodiscard]] std::vector<std::uint8_t> LocalThreshold(const std::uint16_t* level, int w, int h, bool middle);

struct TPoint {
    double x = 0, y = 0;
};
inline TPoint operator+(TPoint a, TPoint b)
{
    return {a.x + b.x, a.y + b.y};
}
inline TPoint operator-(TPoint a, TPoint b)
{
    return {a.x - b.x, a.y - b.y};
}
inline TPoint operator*(double k, TPoint a)
{
    return {k * a.x, k * a.y};
}
inline double length(TPoint a)
{
    return std::hypot(a.x, a.y);
}

// The module grid of a symbol laid on the picture by an affine map: grid
// point (u, w), u the column and w the row in modules, lies at
// origin + ((u - shift) / span) * across + ((w - shift) / span) * down.
// The detector spans it between finder pattern centres (shift 3.5, span the
// modules between them); the upright finder from the symbol's corner with
// one module a step, sampled at a fraction of a module (span).
struct TGridMap {
    TPoint origin, across, down;
    double shift = 0, span = 1;

    [[nodiscard]] TPoint Map(double u, double w) const
    {
        return origin + ((u - shift) / span) * across + ((w - shift) / span) * down;
    }
};

class TBinary {
public:
    // dark[y * width + x] non-zero for a dark pixel; held by the caller for
    // as long as the map is used.
    TBinary(const std::vector<std::uint8_t>& dark, int width, int height)
            : FDark(dark.data()), FWidth(width), FHeight(height)
    {
    }
    [[nodiscard]] int Width() const { return FWidth; }
    [[nodiscard]] int Height() const { return FHeight; }
    [[nodiscard]] bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }
    [[nodiscard]] bool Dark(int x, int y) const { return FDark[static_cast<std::size_t>(y) * FWidth + x] != 0; }
    // Outside the picture counts as light.
    [[nodiscard]] bool DarkAt(double x, double y) const
    {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        return Inside(ix, iy) && Dark(ix, iy);
    }
    [[nodiscard]] const std::uint8_t* Row(int y) const { return FDark + static_cast<std::size_t>(y) * FWidth; }

    // The five runs dark, light, dark, light, dark through (x, y) along
    // (dx, dy), (x, y) in the middle one; its bounds along the line, as
    // steps from (x, y), in from and to. False when a run is missing or
    // longer than limit.
    bool Runs(int x, int y, int dx, int dy, int limit, std::array<int, 5>& r, int& from, int& to) const
    {
        r = {};
        if (!Inside(x, y) || !Dark(x, y))
            return false;
        int k = 0;
        auto at = [&](int step) { return Inside(x + step * dx, y + step * dy) && Dark(x + step * dx, y + step * dy); };
        auto in = [&](int step) { return Inside(x + step * dx, y + step * dy); };
        while (in(k) && at(k) && r[2] <= limit) {
            ++r[2];
            --k;
        }
        from = k + 1;
        while (in(k) && !at(k) && r[1] <= limit) {
            ++r[1];
            --k;
        }
        while (in(k) && at(k) && r[0] <= limit) {
            ++r[0];
            --k;
        }
        k = 1;
        while (in(k) && at(k) && r[2] <= limit) {
            ++r[2];
            ++k;
        }
        to = k;
        while (in(k) && !at(k) && r[3] <= limit) {
            ++r[3];
            ++k;
        }
        while (in(k) && at(k) && r[4] <= limit) {
            ++r[4];
            ++k;
        }
        for (const int n : r)
            if (n == 0 || n > limit)
                return false;
        return true;
    }

private:
    const std::uint8_t* FDark;
    int FWidth, FHeight;
};

}  // namespace QRBinary
