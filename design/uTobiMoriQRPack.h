#pragma once
// The design record packed into the game's QR picture.

#include "design/uTobiMoriQR.h"

class QImage;

// QR packaging: one version-19 symbol (plain) or four linked version-18
// symbols (PRO). The target takes the encoder's picture; height 0 means the
// data did not fit.
inline constexpr int MoriQRModule = 2;  // picture pixels per module side
void MoriToQR(const TMori& mori, QImage& target);
void MoriToProQR(const TMori& mori, QImage& target);
