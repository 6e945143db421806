#include "design/uDesignPipeline.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/uFMXProcSheet.h"
#include "imaging/uMoriBitmap.h"
#include "design/uDesignPicture.h"
#include "design/uTobiMoriQRPack.h"

namespace {

// The pixels of a picture of size that crop stands for (see CropPicture);
// empty when it holds none.
QRect CropArea(QSize size, const QRectF& crop)
{
    const QRect whole(QPoint(0, 0), size);
    if (crop.isNull())
        return whole;
    return crop.isEmpty() ? QRect() : crop.toAlignedRect() & whole;
}

}  // namespace

QImage CropPicture(const QImage& picture, const QRectF& crop)
{
    if (crop.isNull())
        return picture;
    // (QImage::copy of an empty rectangle would copy everything.)
    const QRect r = CropArea(picture.size(), crop);
    return r.isEmpty() ? QImage() : picture.copy(r);
}

QString DesignTitle(const QString& name)
{
    return QString::fromStdU16String(MoriTitle(name.toStdU16String()));
}

TDesignSource::TShrunk TDesignSource::Shrunk(int kind, const QRectF& crop, std::uint32_t background) const
{
    const TDesignKind& k = DesignKindOf(kind);
    background &= 0xFFFFFFu;
    std::lock_guard<std::mutex> hold(FLock);
    TEntry& entry = FEntries[static_cast<std::size_t>(kind)];
    if (entry.Made && entry.Crop == crop && entry.Background == background)
        return entry.Parts;

    const QImage picture = CropPicture(FPicture, crop);
    TShrunk parts;
    if (!k.IsPro())
        parts.Plain = ShrinkPlainDesign(picture, background);
    else if (!ShrinkProDesign(picture, k.ProKind(), background, parts.Pro))
        parts.Pro = {};
    entry = {true, crop, background, parts};
    return parts;
}

bool TDesignSource::Kept(int kind, const QRectF& crop, std::uint32_t background) const
{
    if (!DesignKindValid(kind))
        return false;
    std::lock_guard<std::mutex> hold(FLock);
    const TEntry& entry = FEntries[static_cast<std::size_t>(kind)];
    return entry.Made && entry.Crop == crop && entry.Background == (background & 0xFFFFFFu);
}

namespace {

// The design of a shrink of the picture, colours chosen and mapped.
TDesign DesignOfShrunk(const TDesignSource::TShrunk& shrunk, int kind, int rdcType, const QString& title,
                       const TMoriIdentity& identity, const TDesignOptions& options)
{
    const TDesignKind& k = DesignKindOf(kind);
    TDesign design;
    design.Kind = kind;
    MoriPutIdentity(design.Record, identity);
    const TReduceOptions reduce{options.Background & 0xFFFFFFu, options.Dither};
    const std::u16string name = title.toStdU16String();
    if (!k.IsPro()) {
        TMoriBody body{};
        if (!shrunk.Plain.isNull() &&
            ReduceShrunkDesign(shrunk.Plain, rdcType, design.Preview, design.Codes, body, reduce))
            MoriSetDesign(design.Record, name, design.Codes, body);
    } else {
        TMoriBody front{}, back{};
        TMoriSleeve rightSleeve{}, leftSleeve{};
        if (!shrunk.Pro.Front.isNull() &&
            ReduceShrunkProDesign(shrunk.Pro, k.ProKind(), rdcType, design.Preview, design.Codes, front, back,
                                  rightSleeve, leftSleeve, reduce)) {
            MoriSetProDesign(design.Record, name, design.Codes, front, back, rightSleeve, leftSleeve);
            MoriSetProKind(design.Record, k.ProKind());
        }
    }
    return design;
}

// The design of pixel art, or an invalid design saying why the picture is
// not pixel art when that is required.
TDesign DesignOfPixelArt(const TPixelArt& art, int kind, const QString& title, const TMoriIdentity& identity)
{
    const TDesignKind& k = DesignKindOf(kind);
    TDesign design;
    design.Kind = kind;
    design.ExactFault = art.Fault;
    MoriPutIdentity(design.Record, identity);
    if (!art.IsValid())
        return design;
    const std::u16string name = title.toStdU16String();
    design.Codes = art.Codes;
    if (!k.IsPro()) {
        MoriSetDesign(design.Record, name, art.Codes, art.Front);
    } else {
        MoriSetProDesign(design.Record, name, art.Codes, art.Front, art.Back, art.RightSleeve, art.LeftSleeve);
        MoriSetProKind(design.Record, k.ProKind());
    }
    design.Preview = DesignPicture(design.Record, design.RecordSize(), 10);
    design.Exact = true;
    return design;
}

}  // namespace

TDesign MakeDesign(const TDesignSource& source, int kind, int rdcType, const QString& title,
                   const TMoriIdentity& identity, const TDesignOptions& options)
{
    (void)DesignKindOf(kind);  // throws for a kind outside 0..6
    // Only a picture of the design's own size can be pixel art: a look at
    // the size first, so that a photo costs no copy.
    TPixelArt art;
    if (CropArea(source.Picture().size(), options.Crop).size() == PixelArtSize(kind))
        art = TakePixelArt(CropPicture(source.Picture(), options.Crop), kind, options.Background);
    if (art.IsValid() || options.RequireExact)
        return DesignOfPixelArt(art, kind, title, identity);
    TDesign design =
        DesignOfShrunk(source.Shrunk(kind, options.Crop, options.Background & 0xFFFFFFu), kind, rdcType, title,
                       identity, options);
    design.ExactFault = art.Fault;
    return design;
}

bool MakeDesign(TPictureRows& rows, int kind, int rdcType, const QString& title, const TMoriIdentity& identity,
                const TDesignOptions& options, TDesign& design)
{
    (void)DesignKindOf(kind);  // throws for a kind outside 0..6
    const QSize size = rows.Size();
    const QRect area = CropArea(size, options.Crop);
    const bool pixelArtSize = !area.isEmpty() && area.size() == PixelArtSize(kind);
    if (!pixelArtSize && options.RequireExact) {
        design = DesignOfPixelArt(TPixelArt{}, kind, title, identity);
        return true;
    }
    if (pixelArtSize) {
        // Pixel art is tiny: its rows are kept, and it goes the way of a
        // picture held whole.
        QImage part(area.size(), QImage::Format_ARGB32);
        std::vector<quint32> row(static_cast<std::size_t>(size.width()));
        for (int y = 0; y <= area.bottom(); ++y) {
            if (!rows.Read(row.data(), size.width(), 1))
                return false;
            if (y >= area.top())
                std::copy_n(row.data() + area.left(), area.width(),
                            reinterpret_cast<quint32*>(part.scanLine(y - area.top())));
        }
        if (!rows.Finish())
            return false;
        TDesignOptions whole = options;
        whole.Crop = QRectF();
        design = MakeDesign(TDesignSource(part), kind, rdcType, title, identity, whole);
        return true;
    }
    TDesignSource::TShrunk shrunk;
    if (!area.isEmpty()) {
        // A band of rows at a time: a photo's row is a few thousand pixels,
        // so a band stays in the processor's cache while every part of the
        // shrink reads it.
        TDesignRowShrink shrink(kind, size, area);
        constexpr int Band = 16;
        std::vector<quint32> band(static_cast<std::size_t>(size.width()) * Band);
        for (int y = 0; y < shrink.EndRow(); y += Band) {
            const int count = std::min(Band, size.height() - y);
            if (!rows.Read(band.data(), size.width(), count))
                return false;
            for (int k = 0; k < count; ++k)
                shrink.AddRow(y + k, band.data() + static_cast<std::size_t>(k) * size.width());
        }
        shrink.Result(shrunk.Plain, shrunk.Pro);
    }
    // The rows no part reads still decide whether the file is sound.
    if (!rows.Finish())
        return false;
    design = DesignOfShrunk(shrunk, kind, rdcType, title, identity, options);
    return true;
}

TDesign MakeDesign(const QImage& picture, int kind, int rdcType, const QString& title,
                   const TMoriIdentity& identity, const TDesignOptions& options)
{
    return MakeDesign(TDesignSource(picture), kind, rdcType, title, identity, options);
}

QImage MakeDesignSheet(const TMori& record, const QString& title, int kind, const QString& footer)
{
    QImage sheet;
    if (!DesignKindOf(kind).IsPro())
        MoriToQR(record, sheet);
    else
        MoriToProQR(record, sheet);
    if (sheet.height() <= 0)
        return {};
    FrameQRSheet(sheet, DesignTitle(title), kind, footer);
    return sheet;
}
