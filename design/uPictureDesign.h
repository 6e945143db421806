#pragma once
// Designs and murals made straight from a picture file, for a front end that
// has nothing but the file's name (the command line): the part to use is
// chosen once the picture's size is known, the picture decoded at the scale
// that design needs (DesignScale, as the window decodes it), an upright photo
// read row by row into the shrink so that it is never held whole, and the
// design or mural made of it.

#include <functional>

#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QString>

#include "design/uDesignPipeline.h"
#include "design/uMural.h"
#include "imaging/uPictureFile.h"

// Chooses the part of the picture to use once its size is known: upright is
// the picture's size upright at full scale, as the file holds it (decoded is
// the same size). Sets crop in those pixels (null: the whole picture) and
// returns empty, or returns why no part can be taken (a frame reaching
// outside the picture).
using TFrameChoice = std::function<QString(QSize upright, QSize decoded, QRectF& crop)>;

// What a picture file gave: the design or mural, or why not.
struct TPictureDesign {
    TDesign Design;       // MakeDesignFromFile
    TMural Mural;         // MakeMuralFromFile
    TPictureLoad Load;    // the picture's load; its fault when the file gave no picture
    QString FrameFault;   // the frame choice's complaint; nothing was made then

    // Load.Scaled() tells that the picture was decoded smaller than the file
    // holds it. The design (or mural) itself may still be invalid: a
    // picture, or a crop, holding no pixel.
    [[nodiscard]] bool IsLoaded() const { return Load.Ok() && FrameFault.isEmpty(); }
};

// The design of the picture at path (MakeDesign with options, its Crop set by
// frame). A photo whose data turn out corrupt while read row by row is loaded
// whole, which decides what such a file gives.
[[nodiscard]] TPictureDesign MakeDesignFromFile(const QString& path, int kind, int rdcType, const QString& title,
                                                const TMoriIdentity& identity, TDesignOptions options,
                                                const TFrameChoice& frame);

// The mural of the picture at path (MakeMural with options, its Crop set by
// frame). Throws std::invalid_argument for an invalid grid, as MakeMural does.
[[nodiscard]] TPictureDesign MakeMuralFromFile(const QString& path, TMuralGrid grid, int rdcType,
                                               const QString& title, const TMoriIdentity& identity,
                                               TMuralOptions options, const TFrameChoice& frame);

// The size of the upright picture a file holds: its stored size, turned when
// the file's orientation tag turned the decoded picture (of size picture).
[[nodiscard]] QSize UprightSize(const TPictureLoad& load, QSize picture);
