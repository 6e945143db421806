#include "design/uPictureDesign.h"

#include <cmath>

#include <QtGui/QImage>

namespace {

// Loads path whole into picture and asks frame for the part to use; false
// (with the fault in made) when either fails.
bool loadWhole(const QString& path, const TFrameChoice& frame, QImage& picture, QRectF& crop, TPictureDesign& made)
{
    made.Load = LoadPicture(path, picture);
    if (!made.Load.Ok())
        return false;
    made.FrameFault = frame(UprightSize(made.Load, picture.size()), picture.size(), crop);
    return made.FrameFault.isEmpty();
}

}  // namespace

TPictureDesign MakeDesignFromFile(const QString& path, int kind, int rdcType, const QString& title,
                                  const TMoriIdentity& identity, TDesignOptions options, const TFrameChoice& frame)
{
    TPictureDesign made;
    if (std::unique_ptr<TPictureRows> rows = OpenPictureRows(path, made.Load)) {
        // Read so only when within the pixel limit: upright and at full size.
        made.FrameFault = frame(rows->Size(), rows->Size(), options.Crop);
        if (!made.FrameFault.isEmpty() ||
            MakeDesign(*rows, kind, rdcType, title, identity, options, made.Design))
            return made;
    }
    if (!made.Load.Ok())
        return made;
    QImage picture;
    if (loadWhole(path, frame, picture, options.Crop, made))
        made.Design = MakeDesign(picture, kind, rdcType, title, identity, options);
    return made;
}

TPictureDesign MakeMuralFromFile(const QString& path, TMuralGrid grid, int rdcType, const QString& title,
                                 const TMoriIdentity& identity, TMuralOptions options, const TFrameChoice& frame)
{
    TPictureDesign made;
    QImage picture;
    if (loadWhole(path, frame, picture, options.Crop, made))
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
