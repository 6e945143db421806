#pragma once
// Pixel art taken as it is: a picture drawn at the design's own size, one
// picture pixel a design pixel, with no more colours than a design holds, is
// not resampled nor reduced. Each of its colours becomes the palette colour
// nearest to it by CIEDE2000, and no two of its colours become one.

#include <cstdint>

#include <QtCore/QSize>

#include "imaging/uDesignKind.h"

class QImage;

// The size a picture must have to be taken pixel for pixel as a design of
// kind (0..6): 32 x 32 for a plain design; for a PRO garment the layout its
// preview shows at one pixel a design pixel (right sleeve at the top left,
// front above back, left sleeve at the top right). Throws
// std::invalid_argument for any other kind.
[[nodiscard]] QSize PixelArtSize(int kind);

enum class TPixelArtFault {
    None,
    WrongSize,      // not PixelArtSize(kind)
    TooManyColors,  // more than 15 distinct colours inside the design's parts
};

// A picture's design pixel for pixel. Pixels outside the garment's parts are
// not looked at.
struct TPixelArt {
    TPixelArtFault Fault = TPixelArtFault::WrongSize;
    int Colors = 0;       // distinct colours inside the parts (counted up to 16)
    TMoriColors Codes{};  // slots in order of use; slots left over repeat Codes[0]
    TMoriBody Front{};    // a plain design's pixels are its Front
    TMoriBody Back{};
    TMoriSleeve RightSleeve{}, LeftSleeve{};

    [[nodiscard]] bool IsValid() const { return Fault == TPixelArtFault::None; }
};

// Lays picture over background (0xRRGGBB) and takes it as kind's pixel art,
// or says why it cannot be. Throws std::invalid_argument for a kind outside
// 0..6.
[[nodiscard]] TPixelArt TakePixelArt(const QImage& picture, int kind, std::uint32_t background);
