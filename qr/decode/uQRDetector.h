#pragma once
// Finding QR symbols as a camera sees them: scans and smooth enlargements,
// photos of paper or of a screen, lit unevenly, turned by any angle, in
// perspective, or mirrored.
//
// Steps: each pixel is judged dark or light against the mean of the picture
// around it, so that no single threshold decides; finder patterns are found
// by their 1:1:3:1:1 runs along rows and confirmed down the column and along
// both diagonals, which holds at any angle; three patterns that make a right
// angle with legs of about equal length are one candidate symbol. Its module
// size is measured across the patterns along each leg, its version estimated
// from their distance (and, from version 7 up, taken from the symbol's own
// version information), the lower-right alignment pattern is looked for
// where the three patterns put it, and the module grid is sampled through
// the perspective transform of the four points. The grid goes to the
// decoder, whose format-information checks and Reed-Solomon correction refuse
// any symbol that cannot be read; a grid that fails is tried once more
// mirrored.
//
// The work is bounded as FindQRSymbols bounds it (TQRFindBudget).

#include "qr/decode/uQRSymbolFinder.h"

class QImage;

// Every symbol of the picture that the steps above find and read, with the
// unreadable candidates and the finder patterns left over. Finder patterns
// inside the known areas (symbols read already) are left alone.
[[nodiscard]] TQRFindResult DetectQRSymbols(const QImage& picture, const TQRFindBudget& budget = {},
                                            const std::vector<QRectF>& known = {});

// The black-and-white picture the detector works on (dark[y * width + x]
// non-zero for a dark pixel): each pixel against the mean level of the
// square around it, a sixth of the picture's shorter side (at least 40
// pixels) across; where that square holds no contrast at all, light.
[[nodiscard]] std::vector<std::uint8_t> LocalThresholdDark(const QImage& picture);
