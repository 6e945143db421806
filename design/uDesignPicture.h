#pragma once
// A design record drawn as a picture: what the design looks like in the game,
// one pixel a design pixel (or scale pixels), for designs read back from QR
// codes and record files.

#include "design/uTobiMoriQR.h"

class QImage;

// The design of a record of size bytes (620 plain, 2160 PRO) at scale pixels
// a design pixel (1..64). A plain design is 32 x 32; a PRO design is laid out
// like the making screen's preview: the right sleeve at the top left, the
// front above the back, the left sleeve at the top right, white where the
// kind has nothing. Pixels of position 15 and colour codes outside the game's
// palette come out transparent. A null picture for any other size or scale.
[[nodiscard]] QImage DesignPicture(const TMori& mori, int size, int scale);
