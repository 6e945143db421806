#include "design/uDesignPipeline.h"

#include <stdexcept>
#include <string>

#include "imaging/uFMXProc.h"
#include "imaging/uMoriBitmap.h"

namespace {

void checkKind(int kind)
{
    if (kind < 0 || kind > 6)
        throw std::invalid_argument("Illegal design kind : " + std::to_string(kind));
}

}  // namespace

QImage CropPicture(const QImage& picture, const QRectF& crop)
{
    if (crop.isNull())
        return picture;
    // (QImage::copy of an empty rectangle would copy everything.)
    if (crop.isEmpty())
        return {};
    const QRect r = crop.toAlignedRect() & picture.rect();
    return r.isEmpty() ? QImage() : picture.copy(r);
}

QString DesignTitle(const QString& name)
{
    return QString::fromStdU16String(MoriTitle(name.toStdU16String()));
}

TDesign MakeDesign(const QImage& picture, int kind, int rdcType, const QString& title,
                   const TMoriIdentity& identity, const TDesignOptions& options)
{
    checkKind(kind);
    TDesign design;
    design.Kind = kind;
    MoriPutIdentity(design.Record, identity);

    const QImage source = CropPicture(picture, options.Crop);

    const TReduceOptions reduce{options.Background & 0xFFFFFFu, options.Dither};
    const std::u16string name = title.toStdU16String();
    if (kind == 0) {
        TMoriBody body{};
        if (ReduceDesign(source, rdcType, design.Preview, design.Codes, body, reduce))
            MoriSetDesign(design.Record, name, design.Codes, body);
    } else {
        TMoriBody front{}, back{};
        TMoriSleeve rightSleeve{}, leftSleeve{};
        if (ReduceProDesign(source, kind - 1, rdcType, design.Preview, design.Codes, front, back, rightSleeve,
                            leftSleeve, reduce)) {
            MoriSetProDesign(design.Record, name, design.Codes, front, back, rightSleeve, leftSleeve);
            MoriSetProKind(design.Record, kind - 1);
        }
    }
    return design;
}

QImage MakeDesignSheet(const TMori& record, const QString& title, int kind, const QString& footer)
{
    checkKind(kind);
    QImage sheet;
    if (kind == 0)
        MoriToQR(record, sheet);
    else
        MoriToProQR(record, sheet);
    if (sheet.height() <= 0)
        return {};
    FrameQRSheet(sheet, DesignTitle(title), kind, footer);
    return sheet;
}
