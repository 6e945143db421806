#pragma once
// What the design screen shows, without the screen: the open picture, the
// choices that make its design (kind, reduction type, dithering, frame,
// mural grid, name) and the design or mural they make. The window's widgets
// only show it and pass the player's clicks on; everything here runs, and is
// tested, without a window. The choices of kind, type and dithering are the
// settings' own (kept across runs), so they are read and written there.

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <array>
#include <memory>
#include <vector>

#include "app/uPictureLoading.h"
#include "design/uCheckedSheet.h"
#include "design/uDesignPipeline.h"
#include "design/uMural.h"
#include "imaging/uDesignShape.h"

class TDesignModel
{
public:
    // ---- The picture
    // picture becomes the open picture, read from path; source (when given)
    // is the picture as a loader already prepared it (its first shrink kept).
    // A picture given so is worked from as it is; a loaded one is the
    // file's picture decoded at the scale its first design needs
    // (DesignScale), and decoded again when a kind, frame or mural needs
    // another.
    void SetPicture(QImage picture, const QString& path, std::unique_ptr<TDesignSource> source = nullptr);
    void SetPicture(TLoadedPicture& loaded);
    // The picture worked from: the file's decoded at Scale().
    [[nodiscard]] const QImage& Picture() const { return FPicture; }
    // The size of the picture upright at full scale: the frame (Crop) is in
    // its pixels.
    [[nodiscard]] QSize PictureSize() const { return FUpright; }
    [[nodiscard]] int Scale() const { return FScale; }
    [[nodiscard]] const QString& Path() const { return FPath; }
    [[nodiscard]] bool HasPicture() const { return !FPicture.isNull(); }
    // The name a design of the picture starts with: its file name without
    // the extension.
    [[nodiscard]] QString PictureTitle() const;
    void Clear();

    // ---- The choices
    [[nodiscard]] int Kind() const;
    void SetKind(int kind);
    [[nodiscard]] int ReductionType() const;  // the settings' RdcType
    void SetReductionType(int type);
    [[nodiscard]] bool Dither() const;
    void SetDither(bool on);
    // The frame the design is made from, in the pixels of the picture at
    // full scale (PictureSize); null for the whole picture.
    [[nodiscard]] const QRectF& Crop() const { return FCrop; }
    void SetCrop(const QRectF& crop) { FCrop = crop; }
    // Columns and rows of a mural; a mural is made only of the plain kind.
    void SetMuralGrid(TMuralGrid grid) { FGrid = grid; }
    // The grid a design is made as: the one set for the plain kind, else 1 x 1.
    [[nodiscard]] TMuralGrid MuralGrid() const;
    [[nodiscard]] bool MakesMural() const;
    void SetName(const QString& name) { FName = name; }
    [[nodiscard]] const QString& Name() const { return FName; }
    // The identity a design is made with (the registered player's).
    void SetIdentity(const TMoriIdentity& identity) { FIdentity = identity; }

    // The shape a frame keeps undistorted: the kind's, or the mural's (square
    // for a kind outside 0..6).
    [[nodiscard]] TShapeRatio FrameShape() const;
    // The largest frame of FrameShape() on a picture of size, in its middle;
    // null when that is the whole picture (no crop at all).
    [[nodiscard]] QRectF LargestFrame(QSize size) const;
    // What a loader makes of a new picture beside the window: the first
    // design's shrink in the largest frame, and thumb's copy to show.
    [[nodiscard]] TPictureLoading::TPrepare LoadPrepare(std::function<QImage(const QImage&)> thumb) const;

    // What the loader needs to decode the picture at the scale of the
    // choices now set (another kind, a small crop, a large mural), when
    // Rebuild lacks it.
    [[nodiscard]] TPictureLoading::TPrepare DetailPrepare() const;
    // The scale the choices now set make their design at (DesignScale).
    [[nodiscard]] int NeededScale() const;
    // True when the picture at NeededScale() is at hand, so Rebuild makes
    // the design without decoding again.
    [[nodiscard]] bool HasNeededScale() const;
    // The picture decoded again at another scale (DetailPrepare's load);
    // kept beside the working picture until another replaces it. A load of
    // another picture, or of the open one's scale, is let go. False when the
    // file has changed since the picture was opened (another file under its
    // name, other bytes, a picture of another size): a design of it would be
    // unlike the picture framed.
    bool SetDetail(TLoadedPicture& loaded);

    // ---- The design
    // Makes the design (or mural) of the picture with the choices now set;
    // false, with the design made last kept, when the picture at the scale
    // they need is not at hand (HasNeededScale).
    bool Rebuild();
    // The design made last; for a mural its first tile.
    [[nodiscard]] const TDesign& Design() const { return FDesign; }
    [[nodiscard]] const TMural& Mural() const { return FMural; }
    [[nodiscard]] bool IsMural() const { return FMural.IsValid(); }
    // The current design's checked sheet (a mural's pages), titled with the name.
    [[nodiscard]] TCheckedSheet MakeSheet(const QString& footer) const;

private:
    // The design pixels the choices now set make (a mural's all tiles).
    [[nodiscard]] QSize DesignSize() const;
    // The source at scale, or null when neither picture is at that scale.
    [[nodiscard]] const TDesignSource* SourceAt(int scale);

    QImage FPicture;
    QSize FUpright;
    int FScale = 1;
    bool FAsGiven = false;  // a picture given, not loaded: worked from as it is
    QString FPath;
    std::unique_ptr<TDesignSource> FSource;
    std::unique_ptr<TDesignSource> FDetail;  // the picture at FDetailScale, not FScale
    // The open file as it was when its picture was read: device, inode, size
    // and time of last change (all -1 when it could not be looked at).
    std::array<qint64, 5> FFileStamp{};
    int FDetailScale = 0;
    QRectF FCrop;
    TMuralGrid FGrid;
    QString FName;
    TMoriIdentity FIdentity{};
    TDesign FDesign;
    TMural FMural;
};
