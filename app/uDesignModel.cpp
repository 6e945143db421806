#include "app/uDesignModel.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <algorithm>
#include <numeric>

#include "settings/uReg.h"
#include "design/uWorkingPicture.h"
#include "imaging/uDesignKind.h"
#include "imaging/uFileName.h"

namespace {

// Which file path leads to and how it stands: device, inode, size and time
// of last change; all -1 when it cannot be looked at.
std::array<qint64, 5> fileStamp(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) != 0)
        return {-1, -1, -1, -1, -1};
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
            qint64(st.st_mtim.tv_nsec)};
#else
    const QFileInfo info(path);
    if (!info.exists())
        return {-1, -1, -1, -1, -1};
    return {0, 0, info.size(), info.lastModified().toMSecsSinceEpoch(), 0};
#endif
}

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
    FUpright = picture.size();
    FScale = 1;
    FAsGiven = true;
    FPicture = std::move(picture);
    FPath = path;
    FSource = std::move(source);
    FDetail.reset();
    FDetailScale = 0;
}

void TDesignModel::SetPicture(TLoadedPicture& loaded)
{
    // The loader's source becomes the kept one: it already holds the shrink
    // the first design takes.
    QImage picture = loaded.Source ? loaded.Source->Picture() : QImage();
    SetPicture(std::move(picture), loaded.Path, std::move(loaded.Source));
    if (loaded.Load.Size.isValid() && !FPicture.isNull()) {
        FUpright = loaded.Load.Upright();
        FScale = loaded.Load.Scale;
        FAsGiven = false;
        FFileStamp = fileStamp(FPath);
    }
}

TPictureLoading::TPrepare TDesignModel::DetailPrepare() const
{
    TPictureLoading::TPrepare prepare;
    prepare.ScaleOf = [scale = NeededScale()](QSize) { return scale; };
    return prepare;
}

QSize TDesignModel::DesignSize() const
{
    if (MakesMural())
        return MuralPixels(MuralGrid().Columns, MuralGrid().Rows);
    return DesignPixels(DesignKindValid(Kind()) ? Kind() : 0);
}

int TDesignModel::NeededScale() const
{
    if (FAsGiven || FUpright.isEmpty())
        return FScale;
    return DesignScale(FUpright, FCrop, DesignSize());
}

bool TDesignModel::HasNeededScale() const
{
    const int scale = NeededScale();
    return FPicture.isNull() || scale == FScale || (FDetail && scale == FDetailScale);
}

bool TDesignModel::SetDetail(TLoadedPicture& loaded)
{
    if (!loaded.Source || loaded.Path != FPath || loaded.Load.Scale == FScale)
        return true;
    if (loaded.Load.Upright() != FUpright || fileStamp(FPath) != FFileStamp)
        return false;
    FDetailScale = loaded.Load.Scale;
    FDetail = std::move(loaded.Source);
    return true;
}

const TDesignSource* TDesignModel::SourceAt(int scale)
{
    if (scale == FScale) {
        // What the picture shrinks to is kept while it stays the open
        // picture, so a type or dithering click only chooses colours again.
        if (!FSource || FSource->Picture().cacheKey() != FPicture.cacheKey())
            FSource = std::make_unique<TDesignSource>(FPicture);
        return FSource.get();
    }
    return FDetail && scale == FDetailScale ? FDetail.get() : nullptr;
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
    FUpright = QSize();
    FScale = 1;
    FSource.reset();
    FDetail.reset();
    FDetailScale = 0;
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
    // Decoded at the scale its first design needs, so that it shows at once
    // (a frame of another shape, or a mural, may need another later).
    prepare.ScaleOf = [shape = FrameShape(), design = DesignSize()](QSize upright) {
        return DesignScale(upright, largestFrame(upright, shape), design);
    };
    prepare.Shrink = Kind() >= 0 && Kind() <= 6 && !MakesMural();
    prepare.Kind = Kind();
    // The first frame is chosen on the picture at full scale, as the command
    // line chooses it, and shrunk from the picture as decoded.
    prepare.CropOf = [shape = FrameShape()](const TPictureLoad& load, QSize decoded) {
        const QSize upright = load.Size.isValid() ? load.Upright() : decoded;
        return CropAtScale(largestFrame(upright, shape), upright, decoded, load.Scale);
    };
    prepare.Background = TDesignOptions{}.Background & 0xFFFFFFu;
    prepare.Thumb = std::move(thumb);
    return prepare;
}

bool TDesignModel::Rebuild()
{
    const int scale = NeededScale();
    const TDesignSource* source = SourceAt(scale);
    if (!source)
        return false;
    const QRectF crop = CropAtScale(FCrop, FUpright, source->Picture().size(), scale);
    FMural = TMural{};
    const int rdc = ReductionOfRdcType(ReductionType());
    if (MakesMural()) {
        // A mural: its tiles are plain designs; the design kept is the first.
        TMuralOptions mural;
        mural.Crop = crop;
        mural.Dither = Dither();
        FMural = MakeMural(source->Picture(), MuralGrid(), rdc, FName, FIdentity, mural);
        if (FMural.IsValid())
            FDesign = FMural.Tiles.front();
        return true;
    }
    TDesignOptions options;
    options.Dither = Dither();
    options.Crop = crop;
    FDesign = MakeDesign(*source, Kind(), rdc, FName, FIdentity, options);
    return true;
}

TCheckedSheet TDesignModel::MakeSheet(const QString& footer) const
{
    if (IsMural())
        return MakeCheckedMuralSheets(FMural, FName, footer);
    return MakeCheckedSheet(FDesign.Record, Kind(), FName, footer);
}
