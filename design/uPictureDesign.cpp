#include "design/uPictureDesign.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QImage>

#include "design/uWorkingPicture.h"

namespace {

// Opens path and asks frame for the part to use, in the full picture's
// pixels; false (with the fault in made) when either fails. upright is the
// picture's size upright at full scale.
bool chooseFrame(const QString& path, const TFrameChoice& frame, QSize& upright, QRectF& crop, TPictureDesign& made)
{
    made.Load = ProbePicture(path);
    if (!made.Load.Ok())
        return false;
    upright = made.Load.Upright();
    made.FrameFault = frame(upright, upright, crop);
    return made.FrameFault.isEmpty();
}

// Loads path whole at 1/scale; false (with the fault in made) when it fails.
bool loadWhole(const QString& path, int scale, QImage& picture, TPictureDesign& made)
{
    const bool turned = made.Load.Turned;
    made.Load = LoadPicture(path, picture, scale);
    made.Load.Turned = turned;
    return made.Load.Ok();
}

}  // namespace

TPictureDesign MakeDesignFromFile(const QString& path, int kind, int rdcType, const QString& title,
                                  const TMoriIdentity& identity, TDesignOptions options, const TFrameChoice& frame)
{
    TPictureDesign made;
    QSize upright;
    QRectF crop;
    int scale = 1;
    // The frame, and with it the scale the design needs (the one the window
    // makes it from too), is chosen once the picture's size is known: for an
    // upright JPEG read row by row, while it is being opened.
    const auto choose = [&](QSize size) {
        upright = size;
        made.FrameFault = frame(size, size, crop);
        scale = DesignScale(size, crop, DesignPixels(kind));
        return scale;
    };
    TPictureLoad rowsLoad;
    if (std::unique_ptr<TPictureRows> rows = OpenPictureRows(path, rowsLoad, choose)) {
        made.Load = rowsLoad;
        if (!made.FrameFault.isEmpty())
            return made;
        options.Crop = CropAtScale(crop, upright, rows->Size(), scale);
        if (MakeDesign(*rows, kind, rdcType, title, identity, options, made.Design))
            return made;
    } else {
        // Its fault, or what it found of the file (its size, how it is
        // turned) before leaving it to the whole loader.
        made.Load = rowsLoad;
        if (!rowsLoad.Ok())
            return made;
    }
    if (!upright.isValid()) {
        made.Load = ProbePicture(path);
        if (!made.Load.Ok())
            return made;
        choose(made.Load.Upright());
    }
    QImage picture;
    if (!made.FrameFault.isEmpty() || !loadWhole(path, scale, picture, made))
        return made;
    options.Crop = CropAtScale(crop, upright, picture.size(), scale);
    made.Design = MakeDesign(picture, kind, rdcType, title, identity, options);
    return made;
}

TPictureDesign MakeMuralFromFile(const QString& path, TMuralGrid grid, int rdcType, const QString& title,
                                 const TMoriIdentity& identity, TMuralOptions options, const TFrameChoice& frame)
{
    TPictureDesign made;
    QSize upright;
    QRectF crop;
    if (!chooseFrame(path, frame, upright, crop, made))
        return made;
    const int scale = DesignScale(upright, crop, MuralPixels(std::max(grid.Columns, 1), std::max(grid.Rows, 1)));
    QImage picture;
    if (!loadWhole(path, scale, picture, made))
        return made;
    options.Crop = CropAtScale(crop, upright, picture.size(), scale);
    made.Mural = MakeMural(picture, grid, rdcType, title, identity, options);
    return made;
}

QSize UprightSize(const TPictureLoad& load, QSize picture)
{
    const QSize stored = load.Size.isValid() ? load.Size : picture;
    if (picture.isEmpty() || stored.width() == stored.height())
        return stored;
    const double decoded = double(picture.width()) / picture.height();
    const double asStored = double(stored.width()) / stored.height();
    const double turned = double(stored.height()) / stored.width();
    return std::abs(decoded - turned) < std::abs(decoded - asStored) ? stored.transposed() : stored;
}
