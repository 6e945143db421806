// libFuzzer harness: a picture file through the whole design path, as the
// window and `make` take it. The first input byte picks the design kind (its
// value mod 7), the reduction type (bits 3-4, mod 3), dithering (bit 5), a
// black background for translucent pixels (bit 6) and a crop to the middle
// of the picture (bit 7); the rest is the picture file, opened by the
// program's loader. A picture the loader takes must give a design, its framed
// sheet, and a sheet that the program's own reader reads back to the very
// record it was made from; a kept picture must give the same design again.
// A photo read row by row must give the loader's verdict on the file and,
// when all its rows read, the very design of the whole picture.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "design/uReadDesign.h"
#include "design/uDesignPipeline.h"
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
    const int reduction = (data[0] >> 3 & 3) % 3;
    TDesignOptions options;
    options.Dither = (data[0] >> 5 & 1) != 0;
    options.Background = (data[0] >> 6 & 1) != 0 ? 0xFF000000u : 0xFFFFFFFFu;
    const bool crop = (data[0] >> 7) != 0;
    const QString file = scratch->filePath(QStringLiteral("picture"));
    {
        QFile f(file);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const qint64 n = static_cast<qint64>(size - 1);
        check(f.write(reinterpret_cast<const char*>(data + 1), n) == n);
    }

    QImage picture;
    const TPictureLoad load = LoadPicture(file, picture);
    // The row reader refuses only what the loader refuses, and for the same
    // fault; a file it opens may still turn out damaged on the way.
    TPictureLoad rowsLoad;
    std::unique_ptr<TPictureRows> rows = OpenPictureRows(file, rowsLoad);
    check(rowsLoad.Ok() || (rowsLoad.Fault == load.Fault && !rows));
    if (!load.Ok()) {
        check(!PictureFaultText(load).isEmpty() && picture.isNull());
        TDesign byRows;
        check(!rows || !MakeDesign(*rows, kind, reduction, QStringLiteral("x"), {}, options, byRows));
        return 0;
    }
    check(!picture.isNull() && picture.format() == QImage::Format_ARGB32);
    if (crop)
        options.Crop = QRectF(picture.width() / 4.0, picture.height() / 4.0, picture.width() / 2.0,
                              picture.height() / 2.0);

    // The record starts from a registration, as every design does.
    TMoriIdentity identity{};
    for (int i = 0; i < MoriIdentitySize; ++i)
        identity[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const QString title = QStringLiteral("ふぁず");
    const TDesignSource source(picture);
    const TDesign design = MakeDesign(source, kind, reduction, title, identity, options);
    if (rows) {
        check(rows->Size() == picture.size() && rowsLoad.Size == load.Size && rowsLoad.Loaded == load.Loaded);
        TDesign byRows;
        if (MakeDesign(*rows, kind, reduction, title, identity, options, byRows))
            check(byRows.Record == design.Record && byRows.Preview == design.Preview);
    }
    // The middle half of any picture holds a pixel: every picture gives one.
    check(design.IsValid());
    for (const int code : design.Codes)
        check(code >= 0 && code <= 255);

    // Made again from the kept picture, after another type: the same design.
    (void)MakeDesign(source, kind, (reduction + 1) % 3, title, identity, options);
    const TDesign again = MakeDesign(source, kind, reduction, title, identity, options);
    check(again.Record == design.Record && again.Preview == design.Preview);

    QImage sheet = MakeDesignSheet(design.Record, title, kind, QStringLiteral("ZEMBRIK"));
    check(!sheet.isNull());
    check(CheckSheetReadsBack(sheet, design.Record, design.RecordSize()).ok());
    return 0;
}
