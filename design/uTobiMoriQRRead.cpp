// Reading the game's QR picture back into a design record: the sewing
// machine's screenshot is cut to its QR area and decoded into record bytes;
// the decoder's "$XX" text form is read too, for callers that hold it.

#include "design/uTobiMoriQRRead.h"

#include <algorithm>

#include <QtCore/QString>
#include <QtGui/QImage>

#include "qr/decode/uQRDeCode.h"

namespace {

// The screenshot the game saves and the part of it that holds the QR code:
// (190, 38) inclusive to (381, 230) exclusive.
constexpr int ScreenshotWidth = 400, ScreenshotHeight = 240;
constexpr int QRAreaLeft = 190, QRAreaTop = 38;
constexpr int QRAreaWidth = 191, QRAreaHeight = 192;

constexpr int GroupChars = 3;  // "$XX" per record byte

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// A group read as an integer: "$" and hexadecimal digits (the decoder's
// form), or decimal digits; either may carry a sign. False when it is no
// number.
bool groupToInt(QStringView g, int& value)
{
    qsizetype k = 0;
    bool negative = false;
    if (k < g.size() && (g[k] == u'+' || g[k] == u'-')) {
        negative = g[k] == u'-';
        ++k;
    }
    int base = 10;
    if (k < g.size() && g[k] == u'$') {
        base = 16;
        ++k;
    }
    if (k == g.size())
        return false;
    int v = 0;
    for (; k < g.size(); ++k) {
        const int d = hexValue(g[k]);
        if (d < 0 || d >= base)
            return false;
        v = v * base + d;
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

bool ScreenshotCrop(QImage& picture)
{
    if (picture.width() != ScreenshotWidth || picture.height() != ScreenshotHeight)
        return false;
    // Same size in and out: a one-to-one pixel copy, no smoothing.
    picture = picture.copy(QRAreaLeft, QRAreaTop, QRAreaWidth, QRAreaHeight);
    return true;
}

bool QRBitmapDecode(QImage& picture, QString& text, int* corrected)
{
    TQRDeCode decoder;
    text = decoder.getContsnts(picture);
    const bool ok = decoder.InternalError().isEmpty();
    if (corrected)
        *corrected = ok ? decoder.correctedCodewords() : 0;
    return ok;
}

bool MoriFromText(const QString& text, TMori& mori)
{
    if (text.size() != MoriPlainSize * GroupChars)
        return false;
    for (int i = 0; i < MoriPlainSize; ++i) {
        int v = 0;
        // -1 is what a failed conversion gives, so it counts as no number.
        if (!groupToInt(QStringView(text).mid(i * GroupChars, GroupChars), v) || v == -1)
            return false;
        mori[i] = static_cast<std::uint8_t>(v & 0xFF);
    }
    return true;
}

bool MoriFromQRBitmap(QImage& picture, TMori& mori, int* corrected)
{
    TQRDeCode decoder;
    const TQRDecoded read = decoder.decode(picture);
    if (corrected)
        *corrected = read.IsValid() ? read.Corrected : 0;
    // A plain design is one symbol on its own holding the 620 record bytes
    // in byte mode; a part of a PRO set or any other data is none.
    if (!read.IsValid() || read.SeqIndex >= 0 || !read.BytesOnly ||
        static_cast<int>(read.Bytes.size()) != MoriPlainSize)
        return false;
    std::copy(read.Bytes.begin(), read.Bytes.end(), mori.begin());
    return true;
}
