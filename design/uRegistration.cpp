/*
 * Turns a picture into a player's registration, or into a reason why it gave none. The path
 * overload loads the file and hands the image to the picture overload, which leaves the search to
 * MoriFromAnyPicture. RecordFromScreenshot instead decodes the fixed QR area itself and searches
 * the whole picture only when that fails. Names are taken from the record only after a read
 * succeeded, and exceptions derived from std::exception thrown while reading become NoDesignCode.
 */
#include "design/uRegistration.h"

#include <exception>

#include <QtGui/QImage>

#include "design/uReadDesign.h"
#include "design/uTobiMoriQRRead.h"
#include "qr/decode/uQRDeCode.h"

namespace {

TRegistration noCode(QString why)
{
    // Starting from a fresh result drops whatever a failed read had already written into the
    // caller's record.
    TRegistration r;
    r.Fault = TRegistrationFault::NoDesignCode;
    r.Why = std::move(why);
    return r;
}

void takeNames(TRegistration& r)
{
    std::tie(r.Player, r.Village) = RecordNames(r.Record);
}

// Why the screenshot's QR area gives no plain design; empty when it gives
// one (into r).
QString readQrArea(const QImage& picture, QImage& crop, TRegistration& r)
{
    if (!ScreenshotCrop(crop))
        return QStringLiteral("the picture is %1 x %2, not the 400 x 240 screenshot")
            .arg(picture.width())
            .arg(picture.height());
    TQRDeCode decoder;
    const QString text = decoder.getContsnts(crop);
    if (!decoder.InternalError().isEmpty())
        return QStringLiteral("no readable QR code: ") + decoder.InternalError().trimmed();
    // The text must hold three characters per record byte, so 620 bytes make 1860 characters; any
    // other length is refused.
    if (!MoriFromText(text, r.Record))
        return QStringLiteral("the QR code holds no plain design (%1 characters)").arg(text.size());
    r.Corrected = decoder.correctedCodewords();
    return {};
}

}  // namespace

TRegistration RegistrationFromPicture(const QString& path)
{
    QImage picture;
    const TPictureLoad load = LoadPicture(path, picture);
    if (!load.Ok()) {
        TRegistration r;
        r.Fault = TRegistrationFault::PictureUnloaded;
        r.Load = load;
        return r;
    }
    TRegistration r = RegistrationFromPicture(picture);
    // Set after the call, because the picture overload returns a new result whose Load is still at
    // its default.
    r.Load = load;
    return r;
}

TRegistration RegistrationFromPicture(const QImage& picture)
{
    TRegistration r;
    QString why;
    bool ok = false;
    try {
        ok = MoriFromAnyPicture(picture, r.Record, &r.Corrected, &why);
    } catch (const std::exception& e) {
        // A picture the decoder cannot cope with is a wrong choice of file,
        // not a fault of the program.
        ok = false;
        why = QString::fromLocal8Bit(e.what());
    }
    if (!ok)
        return noCode(why);
    takeNames(r);
    return r;
}

TRegistration RecordFromScreenshot(const QImage& picture)
{
    TRegistration r;
    try {
        QImage crop = picture;
        const QString atQrArea = readQrArea(picture, crop, r);
        if (!atQrArea.isEmpty()) {
            QString elsewhere;
            // The crop differs in size (191 x 192) only if the picture was 400 x 240; then the QR
            // area's reason stands alone, otherwise the search's reason is appended.
            if (!MoriFromAnyPicture(picture, r.Record, &r.Corrected, &elsewhere))
                return noCode(crop.size() != picture.size() ? atQrArea : atQrArea + QStringLiteral("; ") + elsewhere);
        }
    } catch (const std::exception& e) {
        return noCode(QString::fromUtf8(e.what()));
    }
    takeNames(r);
    return r;
}

QString NamesLine(const QString& player, const QString& village)
{
    return player + QStringLiteral(" さん / ") + village + QStringLiteral(" 村");
}

QString UserLine(const QString& player, const QString& village)
{
    return QStringLiteral("ミシン利用者: ") + NamesLine(player, village);
}

std::pair<QString, QString> RecordNames(const TMori& record)
{
    // Zero units are skipped, so a zeroed name field gives an empty text.
    const auto [player, village] = MoriGetNames(record);
    return {QString::fromStdU16String(player), QString::fromStdU16String(village)};
}
