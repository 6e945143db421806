#include "app/uDesignModel.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <numeric>

#include "settings/uReg.h"
#include "imaging/uDesignKind.h"

namespace {

// The largest frame of shape on a picture of size, in its middle; null when
// that is the whole picture (no crop at all).
QRectF largestFrame(QSize size, TShapeRatio shape)
{
    const TPixelRect r = RatioFrame(size.width(), size.height(), shape);
    const QRect frame(r.X, r.Y, r.W, r.H);
    return frame == QRect(QPoint(0, 0), size) ? QRectF() : QRectF(frame);
}

}  // namespace

void TDesignModel::SetPicture(QImage picture, const QString& path, std::unique_ptr<TDesignSource> source)
{
    FPicture = std::move(picture);
    FPath = path;
    FSource = std::move(source);
}

void TDesignModel::SetPicture(TLoadedPicture& loaded)
{
    // The loader's source becomes the kept one: it already holds the shrink
    // the first design takes.
    QImage picture = loaded.Source ? loaded.Source->Picture() : QImage();
    SetPicture(std::move(picture), loaded.Path, std::move(loaded.Source));
}

QString TDesignModel::PictureTitle() const
{
    QString title = QFileInfo(FPath).fileName();
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    return title;
}

void TDesignModel::Clear()
{
    FPicture = QImage();
    FSource.reset();
}

int TDesignModel::Kind() const
{
    return DsnType;
}

void TDesignModel::SetKind(int kind)
{
    DsnType = kind;
}

int TDesignModel::ReductionType() const
{
    return RdcType;
}

void TDesignModel::SetReductionType(int type)
{
    RdcType = type;
}

bool TDesignModel::Dither() const
{
    return RdcDither;
}

void TDesignModel::SetDither(bool on)
{
    RdcDither = on;
}

TMuralGrid TDesignModel::MuralGrid() const
{
    return Kind() == 0 ? FGrid : TMuralGrid{};
}

bool TDesignModel::MakesMural() const
{
    const TMuralGrid grid = MuralGrid();
    return grid.Columns > 1 || grid.Rows > 1;
}

TShapeRatio TDesignModel::FrameShape() const
{
    // A kind the settings hold but the program does not know keeps the
    // frame square, as it stands before any kind is chosen.
    if (!DesignKindValid(Kind()))
        return TShapeRatio{1, 1};
    if (!MakesMural())
        return DesignShape(Kind());
    // A frame of the mural's shape keeps the picture undistorted.
    const TMuralGrid grid = MuralGrid();
    const int d = std::gcd(grid.Columns, grid.Rows);
    return TShapeRatio{grid.Columns / d, grid.Rows / d};
}

QRectF TDesignModel::LargestFrame(QSize size) const
{
    return largestFrame(size, FrameShape());
}

TPictureLoading::TPrepare TDesignModel::LoadPrepare(std::function<QImage(const QImage&)> thumb) const
{
    // A mural shrinks its tiles itself; one design's first shrink is made
    // beside the window, so that the window only chooses colours.
    TPictureLoading::TPrepare prepare;
    prepare.Shrink = Kind() >= 0 && Kind() <= 6 && !MakesMural();
    prepare.Kind = Kind();
    prepare.CropOf = [shape = FrameShape()](QSize size) { return largestFrame(size, shape); };
    prepare.Background = TDesignOptions{}.Background & 0xFFFFFFu;
    prepare.Thumb = std::move(thumb);
    return prepare;
}

void TDesignModel::Rebuild()
{
    FMural = TMural{};
    const int rdc = ReductionOfRdcType(ReductionType());
    if (MakesMural()) {
        // A mural: its tiles are plain designs; the design kept is the first.
        TMuralOptions mural;
        mural.Crop = FCrop;
        mural.Dither = Dither();
        FMural = MakeMural(FPicture, MuralGrid(), rdc, FName, FIdentity, mural);
        if (FMural.IsValid())
            FDesign = FMural.Tiles.front();
        return;
    }
    // What the picture shrinks to is kept while it stays the open picture,
    // so a type or dithering click only chooses colours again.
    if (!FSource || FSource->Picture().cacheKey() != FPicture.cacheKey())
        FSource = std::make_unique<TDesignSource>(FPicture);
    TDesignOptions options;
    options.Dither = Dither();
    options.Crop = FCrop;
    FDesign = MakeDesign(*FSource, Kind(), rdc, FName, FIdentity, options);
}

TCheckedSheet TDesignModel::MakeSheet(const QString& footer) const
{
    if (IsMural())
        return MakeCheckedMuralSheets(FMural, FName, footer);
    return MakeCheckedSheet(FDesign.Record, Kind(), FName, footer);
}
