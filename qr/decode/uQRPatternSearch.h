#pragma once
// Looking for a symbol's patterns in the detector's black-and-white picture:
// finder patterns over the whole picture, a finder pattern the scan missed
// where the other two of its symbol put it, alignment patterns near where a
// grid puts them, and the module size measured across two finder patterns.
// For qr/decode's own units.

#include <optional>
#include <vector>

#include "qr/decode/uQRBinary.h"
#include "qr/decode/uQRSymbolFinder.h"

namespace QRPatterns {

// Finder patterns by their 1:1:3:1:1 runs along rows, confirmed down the
// column and along a diagonal, which holds at any angle, merged over the
// rows that confirm them.
[[nodiscard]] std::vector<TFinderPattern> FindFinders(const QRBinary::TBinary& map);

// The finder pattern nearest to guess within radius, of about module pixels
// a module, with each run allowed a pixel off the ratio: at two pixels a
// module a turned, blurred or JPEG-damaged pattern may show no row the full
// scan takes, though its symbol's other two patterns were found.
[[nodiscard]] std::optional<TFinderPattern> FindFinderNear(const QRBinary::TBinary& map, QRBinary::TPoint guess,
                                                           double module, double radius);

// The module size along the line through two finder patterns' centres a
// and b (modules about ma and mb), from their widths measured on it;
// fallback when either cannot be measured.
[[nodiscard]] double ModuleAlong(const QRBinary::TBinary& map, QRBinary::TPoint a, double ma, QRBinary::TPoint b,
                                 double mb, double fallback);

// The alignment pattern nearest to guess within radius: its centre.
[[nodiscard]] std::optional<QRBinary::TPoint> FindAlignment(const QRBinary::TBinary& map, QRBinary::TPoint guess,
                                                            double module, double radius);

}  // namespace QRPatterns
