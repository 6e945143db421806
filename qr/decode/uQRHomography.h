#pragma once
// The plane projective map of a symbol's module grid onto the picture: grid
// point (u, w), u the column and w the row in modules, seen at Map(u, w).
// Through four points it is exact (a symbol's three finder patterns and one
// alignment pattern); through more (every alignment pattern found) it is
// fitted by least squares, so that one centre misjudged by a pixel moves the
// grid by less. For qr/decode's own units.

#include <array>
#include <optional>
#include <vector>

#include "qr/decode/uQRBinary.h"

namespace QRBinary {

struct THomography {
    std::array<double, 9> h{};

    [[nodiscard]] TPoint Map(double u, double w) const
    {
        const double z = h[6] * u + h[7] * w + h[8];
        return {(h[0] * u + h[1] * w + h[2]) / z, (h[3] * u + h[4] * w + h[5]) / z};
    }

    // Through four pairs of points, none three of them on a line.
    [[nodiscard]] static std::optional<THomography> Through(const std::array<TPoint, 4>& from,
                                                            const std::array<TPoint, 4>& to);
    // Nearest, in the least-squares sense, to four or more pairs of points;
    // nothing when they do not fix a map (too few, or all on two lines).
    [[nodiscard]] static std::optional<THomography> Fit(const std::vector<TPoint>& from, const std::vector<TPoint>& to);
};

}  // namespace QRBinary
