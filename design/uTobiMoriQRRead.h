#pragma once
// The game's QR picture read back into the design record.

#include "design/uTobiMoriQR.h"

class QImage;
class QString;

// Replaces a 400 x 240 screenshot by its 191 x 192 QR area.
bool ScreenshotCrop(QImage& picture);
// Runs the decoder once; ok when it reports no error. The picture is
// binarized in place. corrected, when given, receives the number of
// codewords error correction repaired (0 when the read failed).
bool QRBitmapDecode(QImage& picture, QString& text, int* corrected = nullptr);
// Parses the decoder's 1860-character text into record bytes 0..619.
bool MoriFromText(const QString& text, TMori& mori);
// Decodes picture (binarized in place) into record bytes 0..619: true only
// for one symbol on its own holding 620 bytes in byte mode; mori is written
// only then. corrected as for QRBitmapDecode.
bool MoriFromQRBitmap(QImage& picture, TMori& mori, int* corrected = nullptr);
