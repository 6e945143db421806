// libFuzzer harness: a picture file through the whole design path. The first
// input byte picks the design kind (its value mod 7) and the reduction type
// (bit 7); the rest is the picture file, opened by the program's loader. A
// picture the loader takes must give a reduced design, a record, its QR
// codes and a framed sheet; a plain design's symbol must read back, through
// the program's own decoder, to the very record it was made from.

#include <cstddef>
#include <cstdint>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "design/uTobiMoriQR.h"
#include "imaging/uFMXProc.h"
#include "imaging/uMoriBitmap.h"
#include "imaging/uPictureFile.h"

namespace {

QTemporaryDir* scratch = nullptr;

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Qt's and libpng's notes on broken files would bury the fuzzer's own lines.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The sheet draws text: a GUI application, never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    static QGuiApplication app(*argc, *argv);
    scratch = new QTemporaryDir;
    check(scratch->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 7;
    const int reduction = data[0] >> 7;
    const QString file = scratch->filePath(QStringLiteral("picture"));
    {
        QFile f(file);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const qint64 n = static_cast<qint64>(size - 1);
        check(f.write(reinterpret_cast<const char*>(data + 1), n) == n);
    }

    QImage picture;
    QString error;
    if (!LoadPictureFile(file, picture, error)) {
        check(!error.isEmpty() && picture.isNull());
        return 0;
    }
    check(!picture.isNull() && picture.format() == QImage::Format_ARGB32);

    // The record starts from a registration, as every design does.
    TMori mori{};
    MoriClear(mori);
    for (int i = 0; i < MoriIdHeadSize; ++i)
        mori[MoriIdHeadOffset + i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (int i = 0; i < MoriIdTailSize; ++i)
        mori[MoriIdTailOffset + i] = static_cast<std::uint8_t>(0xF0 + i);
    const std::u16string title = u"ふぁず";
    QImage preview;
    TMoriColors codes{};
    if (kind == 0) {
        TMoriBody body{};
        check(ReduceDesign(picture, reduction, preview, codes, body));
        MoriSetDesign(mori, title, codes, body);
    } else {
        TMoriBody front{}, back{};
        TMoriSleeve right{}, left{};
        check(ReduceProDesign(picture, kind - 1, reduction, preview, codes, front, back, right, left));
        MoriSetProDesign(mori, title, codes, front, back, right, left);
        MoriSetProKind(mori, kind - 1);
    }
    check(!preview.isNull());
    for (const int code : codes)
        check(code >= 0 && code <= 255);

    QImage qr;
    if (kind == 0)
        MoriToQR(mori, qr);
    else
        MoriToProQR(mori, qr);
    check(qr.height() > 0);

    if (kind == 0) {
        QImage copy = qr;
        TMori back{};
        MoriClear(back);
        check(MoriFromQRBitmap(copy, back));
        check(std::equal(mori.begin(), mori.begin() + MoriPlainSize, back.begin()));
    }

    const QSize bare = qr.size();
    FrameQRSheet(qr, QString::fromStdU16String(title), kind);
    check(qr.width() == bare.width() + 32 && qr.height() == bare.height() + 48);
    return 0;
}
