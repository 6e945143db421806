/*
 * Reads the version and format bits straight out of a sampled module grid and redraws the grid as
 * an image. The grid is row-major, n entries a row, with non-zero meaning dark. The three
 * functions share no state and do not call each other. The two readers compare both printed copies
 * of a word with the valid words and accept up to three wrong bits.
 */
#include "qr/decode/uQRGridRead.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include "qr/uQRTables.h"

namespace QRGrid {

int VersionFromGrid(const std::vector<std::uint8_t>& grid, int n)
{
    int a = 0, b = 0;
    for (int i = 0; i < 18; ++i) {
        // Bit i lies at row i / 3, column n - 11 + i % 3; the second copy swaps row and column.
        // With n = 45, bit 4 is at row 1, column 35, and at row 35, column 1. n must be at least
        // 11 for the indices to stay in the grid.
        a |= (grid[static_cast<std::size_t>(i / 3) * n + (n - 11 + i % 3)] ? 1 : 0) << i;
        b |= (grid[static_cast<std::size_t>(n - 11 + i % 3) * n + i / 3] ? 1 : 0) << i;
    }
    // Starting at 4 lets through distances of 0 to 3 only.
    int best = 0, bestBits = 4;
    for (int v = 7; v <= 40; ++v) {
        const int w = qr::VersionBits(v);
        const int d =
            std::min(std::popcount(static_cast<unsigned>(a ^ w)), std::popcount(static_cast<unsigned>(b ^ w)));
        if (d < bestBits) {
            bestBits = d;
            best = v;
        }
    }
    return best;
}

bool FormatSeen(const std::vector<std::uint8_t>& grid, int n, bool transposed)
{
    auto at = [&](int r, int c) {
        return grid[transposed ? static_cast<std::size_t>(c) * n + r : static_cast<std::size_t>(r) * n + c] != 0;
    };
    int a = 0, b = 0;
    // Index 6 is skipped here and in the next loop because the timing patterns run there.
    for (const int c : {0, 1, 2, 3, 4, 5, 7, 8})
        a = (a << 1) | (at(8, c) ? 1 : 0);
    for (const int r : {7, 5, 4, 3, 2, 1, 0})
        a = (a << 1) | (at(r, 8) ? 1 : 0);
    // Seven modules only: the one at row n - 8 is always dark and carries no format bit.
    for (int r = n - 1; r >= n - 7; --r)
        b = (b << 1) | (at(r, 8) ? 1 : 0);
    for (int c = n - 8; c <= n - 1; ++c)
        b = (b << 1) | (at(8, c) ? 1 : 0);
    for (int ecl = 0; ecl < 4; ++ecl)
        for (int mask = 0; mask < 8; ++mask) {
            const int w = qr::FormatBits(ecl, mask);
            if (std::popcount(static_cast<unsigned>(a ^ w)) <= 3 || std::popcount(static_cast<unsigned>(b ^ w)) <= 3)
                return true;
        }
    return false;
}

QImage GridPicture(const std::vector<std::uint8_t>& grid, int n, bool transposed)
{
    constexpr int Quiet = 4;
    QImage picture(n + 2 * Quiet, n + 2 * Quiet, QImage::Format_ARGB32);
    picture.fill(0xFFFFFFFFu);
    auto finderDark = [n](int r, int c, bool& inFinder) {
        for (const auto& [r0, c0] : {std::pair{0, 0}, std::pair{0, n - 7}, std::pair{n - 7, 0}}) {
            const int dr = r - r0, dc = c - c0;
            if (dr >= -1 && dr <= 7 && dc >= -1 && dc <= 7) {
                inFinder = true;
                if (dr < 0 || dr > 6 || dc < 0 || dc > 6)
                    return false;  // separator
                const int ring = std::max(std::abs(dr - 3), std::abs(dc - 3));
                // Rings 0 and 1 form the dark 3 x 3 centre, ring 2 is light, ring 3 the dark
                // border.
                return ring != 2;
            }
        }
        inFinder = false;
        return false;
    };
    for (int r = 0; r < n; ++r) {
        auto* out = reinterpret_cast<std::uint32_t*>(picture.scanLine(r + Quiet)) + Quiet;
        for (int c = 0; c < n; ++c) {
            bool inFinder = false;
            const bool fixed = finderDark(r, c, inFinder);
            const bool dark =
                inFinder
                    ? fixed
                    : grid[transposed ? static_cast<std::size_t>(c) * n + r : static_cast<std::size_t>(r) * n + c] != 0;
            if (dark)
                out[c] = 0xFF000000u;
        }
    }
    return picture;
}

}  // namespace QRGrid
