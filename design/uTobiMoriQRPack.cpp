// Design record -> the game's QR picture.

#include "design/uTobiMoriQRPack.h"

#include <string>

#include <QtGui/QImage>

#include "qr/encode/uQREnCode.h"

namespace {

// "~", every record byte as two upper-case hexadecimal digits, "~": with
// BinaryOperation on, the encoder's data are exactly the record bytes.
std::string HexCode(const TMori& mori, int n)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string code;
    code.reserve(static_cast<std::size_t>(2 * n + 2));
    code += '~';
    for (int i = 0; i < n; ++i) {
        code += Hex[mori[static_cast<std::size_t>(i)] >> 4];
        code += Hex[mori[static_cast<std::size_t>(i)] & 15];
    }
    code += '~';
    return code;
}

// The picture of a paint that failed is not a design: the caller tests the
// height, so leave the target empty rather than hand on a stale picture.
void TakePicture(const TQRCodeBitmap& qr, QImage& target)
{
    target = qr.SymbolDisped() ? qr.Image() : QImage();
}

}  // namespace

// Every setter would encode and draw again; with the symbols held off until
// all properties are in place, each symbol is encoded once. Only the state
// after the last setter shapes the picture, so it is the same.
void MoriToQR(const TMori& mori, QImage& target)
{
    TQRCodeBitmap qr(0, 0);
    qr.SetSymbolEnabled(false);
    qr.SetBinaryOperation(true);
    qr.SetEclevel(1);
    qr.SetMode(TQRMode::qrSingle);
    qr.SetVersion(19);
    qr.SetScale(MoriQRModule);
    qr.SetEmode(2);
    qr.SetColumn(1);
    qr.SetCount(1);
    qr.SetCode(HexCode(mori, MoriPlainSize));
    qr.SetSymbolEnabled(true);
    TakePicture(qr, target);
}

void MoriToProQR(const TMori& mori, QImage& target)
{
    TQRCodeBitmap qr(0, 0);
    qr.SetSymbolEnabled(false);
    qr.SetBinaryOperation(true);
    qr.SetEclevel(1);
    qr.SetColumn(4);
    qr.SetVersion(18);
    qr.SetScale(MoriQRModule);
    qr.SetEmode(2);
    // One version-18 symbol cannot hold 2160 bytes; four linked ones can.
    qr.SetCode(HexCode(mori, MoriSize));
    qr.SetCount(4);
    qr.SetSymbolEnabled(true);
    TakePicture(qr, target);
}
