#include "qr/decode/uQRHomography.h"

#include <cmath>
#include <utility>

namespace QRBinary {

namespace {

// Solves the 8 x 8 system of an augmented matrix by elimination with
// partial pivoting; false when it is singular.
bool solve8(std::array<std::array<double, 9>, 8>& a, std::array<double, 8>& x)
{
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                pivot = r;
        if (std::abs(a[pivot][c]) < 1e-12)
            return false;
        std::swap(a[c], a[pivot]);
        for (int r = 0; r < 8; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int i = 0; i < 8; ++i)
        x[i] = a[i][8] / a[i][i];
    return true;
}

// The two equations one pair of points gives for h[0..7] (h[8] = 1).
std::array<std::array<double, 9>, 2> rows(TPoint from, TPoint to)
{
    const double u = from.x, w = from.y, x = to.x, y = to.y;
    return {{{u, w, 1, 0, 0, 0, -u * x, -w * x, x}, {0, 0, 0, u, w, 1, -u * y, -w * y, y}}};
}

}  // namespace

std::optional<THomography> THomography::Through(const std::array<TPoint, 4>& from, const std::array<TPoint, 4>& to)
{
    std::array<std::array<double, 9>, 8> a{};
    for (int i = 0; i < 4; ++i) {
        const auto r = rows(from[i], to[i]);
        a[2 * i] = r[0];
        a[2 * i + 1] = r[1];
    }
    std::array<double, 8> x{};
    if (!solve8(a, x))
        return std::nullopt;
    THomography t;
    for (int i = 0; i < 8; ++i)
        t.h[i] = x[i];
    t.h[8] = 1;
    return t;
}

std::optional<THomography> THomography::Fit(const std::vector<TPoint>& from, const std::vector<TPoint>& to)
{
    const std::size_t count = std::min(from.size(), to.size());
    if (count < 4)
        return std::nullopt;
    // In coordinates of about one across, or the normal equations lose
    // their precision to squares of picture sizes: the grid divided by its
    // extent, the picture around the points' mean divided by their spread.
    double su = 1, cx = 0, cy = 0, sp = 0;
    for (std::size_t i = 0; i < count; ++i) {
        su = std::max({su, std::abs(from[i].x), std::abs(from[i].y)});
        cx += to[i].x;
        cy += to[i].y;
    }
    cx /= count;
    cy /= count;
    for (std::size_t i = 0; i < count; ++i)
        sp = std::max({sp, std::abs(to[i].x - cx), std::abs(to[i].y - cy)});
    if (sp <= 0)
        return std::nullopt;
    std::array<std::array<double, 9>, 8> n{};  // the normal equations, augmented
    for (std::size_t i = 0; i < count; ++i) {
        const TPoint f{from[i].x / su, from[i].y / su}, t{(to[i].x - cx) / sp, (to[i].y - cy) / sp};
        for (const auto& r : rows(f, t))
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < 9; ++k)
                    n[j][k] += r[j] * r[k];
    }
    std::array<double, 8> x{};
    if (!solve8(n, x))
        return std::nullopt;
    // Back to grid and picture coordinates: picture = mean + spread * H'(grid / extent).
    const std::array<double, 9> g{x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], 1};
    THomography t;
    t.h = {sp * g[0] / su + cx * g[6] / su,
           sp * g[1] / su + cx * g[7] / su,
           sp * g[2] + cx * g[8],
           sp * g[3] / su + cy * g[6] / su,
           sp * g[4] / su + cy * g[7] / su,
           sp * g[5] + cy * g[8],
           g[6] / su,
           g[7] / su,
           g[8]};
    return t;
}

}  // namespace QRBinary
