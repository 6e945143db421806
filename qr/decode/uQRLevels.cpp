/*
 * Turns a picture into one summed level per pixel and answers finer questions from such levels.
 * TLevels is filled once by its constructor and only read afterwards; RefineCentre takes its
 * pixels from it through At. ModulesByLevel works instead on a list of module levels its caller
 * supplies, using squareExtremes for the local minimum and maximum. Both judge dark against the
 * midpoint of local extremes, not a fixed threshold.
 */
#include "qr/decode/uQRLevels.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QImage>

namespace QRLevels {

namespace {

// Less contrast than this between the darkest and lightest pixel around a
// centre is no pattern: the centre stays where the dark runs put it.
constexpr int MinContrast = 3 * 24;

// Running minima or maxima of v (n x n) over the square of reach around
// each entry: rows, then columns.
std::vector<int> squareExtremes(const std::vector<int>& v, int n, int reach, bool takeMin)
{
    auto pick = [takeMin](int a, int b) { return takeMin ? std::min(a, b) : std::max(a, b); };
    std::vector<int> rows(v.size()), out(v.size());
    // The extreme of a square is the extreme of its rows' extremes, so two passes suffice: with
    // reach 2, 10 reads an entry instead of 25. Windows are cut off at the grid's edges.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            int m = v[static_cast<std::size_t>(r) * n + c];
            for (int k = std::max(0, c - reach); k <= std::min(n - 1, c + reach); ++k)
                m = pick(m, v[static_cast<std::size_t>(r) * n + k]);
            rows[static_cast<std::size_t>(r) * n + c] = m;
        }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            int m = rows[static_cast<std::size_t>(r) * n + c];
            for (int k = std::max(0, r - reach); k <= std::min(n - 1, r + reach); ++k)
                m = pick(m, rows[static_cast<std::size_t>(k) * n + c]);
            out[static_cast<std::size_t>(r) * n + c] = m;
        }
    return out;
}

}  // namespace

TLevels::TLevels(const QImage& source)
{
    // The loop below reads each row as 32-bit pixels, so the conversion has to come first.
    const QImage picture = QRBinary::AsArgb(source);
    FWidth = picture.width();
    FHeight = picture.height();
    FLevel.resize(static_cast<std::size_t>(FWidth) * FHeight);
    for (int y = 0; y < FHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        std::uint16_t* out = FLevel.data() + static_cast<std::size_t>(y) * FWidth;
        for (int x = 0; x < FWidth; ++x)
            out[x] = static_cast<std::uint16_t>(QRBinary::Level(row[x]));
    }
}

double TLevels::Smooth(double x, double y) const
{
    if (FWidth <= 0 || FHeight <= 0)
        return 0;
    // Pixel centres lie at half coordinates, hence the shift: x = 3.0 gives fx = 2.5, an equal mix
    // of pixels 2 and 3. The clamp makes points outside take the edge pixel.
    const double fx = std::clamp(x - 0.5, 0.0, FWidth - 1.0), fy = std::clamp(y - 0.5, 0.0, FHeight - 1.0);
    const int x0 = std::min(static_cast<int>(fx), FWidth - 1), y0 = std::min(static_cast<int>(fy), FHeight - 1);
    const int x1 = std::min(x0 + 1, FWidth - 1), y1 = std::min(y0 + 1, FHeight - 1);
    const double tx = fx - x0, ty = fy - y0;
    const double top = At(x0, y0) * (1 - tx) + At(x1, y0) * tx;
    const double bottom = At(x0, y1) * (1 - tx) + At(x1, y1) * tx;
    return top * (1 - ty) + bottom * ty;
}

QRBinary::TPoint RefineCentre(const TLevels& levels, QRBinary::TPoint c, double radius, double maxShift)
{
    QRBinary::TPoint p = c;
    const double r2 = radius * radius;
    // Three rounds: the circle cuts the blurred edges of the ring around
    // the blob unevenly while it is off centre, less so each round.
    for (int round = 0; round < 3; ++round) {
        const int x0 = std::max(0, static_cast<int>(std::floor(p.x - radius)));
        const int x1 = std::min(levels.Width() - 1, static_cast<int>(std::ceil(p.x + radius)));
        const int y0 = std::max(0, static_cast<int>(std::floor(p.y - radius)));
        const int y1 = std::min(levels.Height() - 1, static_cast<int>(std::ceil(p.y + radius)));
        auto inside = [&](int x, int y) {
            const double dx = x + 0.5 - p.x, dy = y + 0.5 - p.y;
            return dx * dx + dy * dy <= r2;
        };
        // Starting from reversed extremes makes a circle without pixels fail the contrast test,
        // since hi - lo is then -765, and c is returned.
        int lo = 765, hi = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (inside(x, y)) {
                    lo = std::min(lo, levels.At(x, y));
                    hi = std::max(hi, levels.At(x, y));
                }
        if (hi - lo < MinContrast)
            return c;
        // With levels from 100 to 500 the middle is 300: a pixel at 120 weighs 180, one at 280
        // only 20, so blurred edge pixels pull the centre by fractions.
        const int mid = (lo + hi) / 2;
        double sum = 0, sx = 0, sy = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (inside(x, y) && levels.At(x, y) < mid) {
                    const double w = mid - levels.At(x, y);
                    sum += w;
                    sx += w * (x + 0.5);
                    sy += w * (y + 0.5);
                }
        if (sum <= 0)
            return c;
        p = {sx / sum, sy / sum};
    }
    // The shift is measured from the starting point, not from the previous round, so several small
    // steps cannot add up to a drift beyond maxShift.
    return QRBinary::length(p - c) > maxShift ? c : p;
}

std::vector<std::uint8_t> ModulesByLevel(const std::vector<int>& level, int n, int reach)
{
    const std::vector<int> lo = squareExtremes(level, n, reach, true);
    const std::vector<int> hi = squareExtremes(level, n, reach, false);
    std::vector<std::uint8_t> dark(level.size());
    // Doubling the level avoids rounding the middle: for extremes 100 and 301, level 200 is dark
    // as 400 < 401. Where all levels in reach are equal the strict comparison gives light.
    for (std::size_t i = 0; i < level.size(); ++i)
        dark[i] = 2 * level[i] < lo[i] + hi[i];
    return dark;
}

}  // namespace QRLevels
