#pragma once
// Reads QR symbols out of our pictures with ZXing-C++, an independent
// decoder, and returns the raw bytes (no character-set guessing).

#include <cstdint>
#include <string>
#include <vector>

#include <QtCore/QRect>
#include <QtGui/QImage>

#include <ZXing/ReadBarcode.h>

struct ZxRead {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    int sequenceIndex = -1;
    int sequenceSize = -1;
    std::string sequenceId;
};

// Decodes the part `area` of the picture (the whole picture when empty) as
// one clean symbol.
inline ZxRead ZxDecode(const QImage& picture, QRect area = {})
{
    ZxRead r;
    if (picture.isNull())
        return r;
    const QImage gray = (area.isEmpty() ? picture : picture.copy(area)).convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setIsPure(true);
    const ZXing::Result res = ZXing::ReadBarcode(view, hints);
    if (!res.isValid())
        return r;
    r.ok = true;
    r.bytes.assign(res.bytes().begin(), res.bytes().end());
    r.sequenceIndex = res.sequenceIndex();
    r.sequenceSize = res.sequenceSize();
    r.sequenceId = res.sequenceId();
    return r;
}
