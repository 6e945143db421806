#pragma once
// From a picture to a design of the game and on to its QR code sheet: the one
// road the window and the command-line tool both take, so that the same
// picture, kind, reduction and title give the same record and sheet whoever
// asks. Everything it needs comes in as arguments; it reads no settings.

#include <array>
#include <mutex>

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QRgb>

#include "design/uPixelArt.h"
#include "design/uTobiMoriQR.h"
#include "imaging/uMoriBitmap.h"
#include "imaging/uPictureFile.h"

// Choices beyond kind and reduction type. The defaults make today's design
// from the whole picture.
struct TDesignOptions {
  // The part of the picture the design is made from, in picture pixels,
  // widened to whole pixels and cut to the picture. Null (the default): the
  // whole picture; a rectangle holding no pixel of the picture: no design.
  QRectF Crop;
  // The opaque colour transparent and translucent pixels are laid on before
  // the reduction, so the record and the preview show the same colours.
  // White by default; the alpha byte is ignored.
  QRgb Background = 0xFFFFFFFF;
  // Spreads each pixel's rounding error to its neighbours instead of mapping
  // every pixel to its nearest palette colour on its own.
  bool Dither = false;
  // A picture (or crop) of PixelArtSize(kind) with at most 15 colours is
  // always taken pixel for pixel, whatever the reduction type and dithering.
  // Required: any other picture gives no design, and the design's ExactFault
  // says why.
  bool RequireExact = false;
};

// One design, as the reduction and the record routines made it.
struct TDesign {
  int Kind = 0;         // DsnType: 0 plain, 1..6 the PRO garments
  TMori Record{};       // RecordSize() bytes are the design; the rest is zero
  TMoriColors Codes{};  // game colour codes of the 15 palette slots
  QImage Preview;       // the design ten times enlarged; null when there is no design
  // Taken pixel for pixel as pixel art (TakePixelArt); when not, why not.
  bool Exact = false;
  TPixelArtFault ExactFault = TPixelArtFault::WrongSize;

  // False when the picture gave no design (empty, or nothing inside the
  // crop); Record then holds only the identity bytes.
  [[nodiscard]] bool IsValid() const { return !Preview.isNull(); }
  [[nodiscard]] int RecordSize() const { return Kind == 0 ? MoriPlainSize : MoriSize; }
};

// The part of picture a design is made from: picture itself for a null
// crop, else the pixels under crop widened to whole pixels and cut to the
// picture; a null picture when that holds none of them.
[[nodiscard]] QImage CropPicture(const QImage& picture, const QRectF& crop);

// The title a design name gives (MoriTitle): what the record stores and the
// sheet shows.
[[nodiscard]] QString DesignTitle(const QString& name);

// Reduces picture to a design of kind (0..6) with reduction type rdcType and
// fills its record: identity, DesignTitle(title), colours, pixels and, for
// PRO kinds, the kind byte and the blank areas. picture is not changed.
// rdcType is the reduction's own number: 0 popular colours, 1 median cut,
// 2 perceptual. Throws std::invalid_argument for a kind outside 0..6.
[[nodiscard]] TDesign MakeDesign(const QImage& picture, int kind, int rdcType, const QString& title,
                                 const TMoriIdentity& identity, const TDesignOptions& options = {});

// MakeDesign of the picture rows reads, from the top, without ever holding
// it whole: for a large photo that is most of the memory and of the time a
// design costs. The design is the one MakeDesign gives for the picture
// LoadPicture loads from the same file. False when the rows cannot be read
// to the end the design needs (corrupt data): the picture must then be
// loaded whole, which decides what such a file gives.
[[nodiscard]] bool MakeDesign(TPictureRows& rows, int kind, int rdcType, const QString& title,
                              const TMoriIdentity& identity, const TDesignOptions& options, TDesign& design);

// A picture kept for making its designs again and again, as the design screen
// does on every click. What the picture shrinks to for a kind (with a crop
// and a background) is kept, so that another reduction type or dithering
// only chooses and maps the colours again, and coming back to a kind costs
// no new shrink. One entry a kind; a new crop or background replaces it.
// Designs from it are exactly those MakeDesign makes of the picture. Safe to
// use from several threads at once.
class TDesignSource {
public:
  TDesignSource() = default;
  explicit TDesignSource(QImage picture) : FPicture(std::move(picture)) {}
  TDesignSource(const TDesignSource&) = delete;
  TDesignSource& operator=(const TDesignSource&) = delete;

  [[nodiscard]] const QImage& Picture() const { return FPicture; }

  // The picture shrunk for kind (0..6) from crop over background (0xRRGGBB):
  // Plain for kind 0, Pro for the others; null images when the picture or
  // the crop holds no pixel.
  struct TShrunk {
    QImage Plain;
    TProParts Pro;
  };
  [[nodiscard]] TShrunk Shrunk(int kind, const QRectF& crop, std::uint32_t background) const;
  // True when Shrunk(kind, crop, background) would take the kept shrink
  // rather than shrink the picture again.
  [[nodiscard]] bool Kept(int kind, const QRectF& crop, std::uint32_t background) const;

private:
  struct TEntry {
    bool Made = false;
    QRectF Crop;
    std::uint32_t Background = 0;
    TShrunk Parts;
  };
  QImage FPicture;
  mutable std::mutex FLock;
  mutable std::array<TEntry, 7> FEntries{};
};

// MakeDesign of source's picture, from its kept shrink when it has one.
[[nodiscard]] TDesign MakeDesign(const TDesignSource& source, int kind, int rdcType, const QString& title,
                                 const TMoriIdentity& identity, const TDesignOptions& options = {});

// The framed QR code sheet of a record of kind (0..6): one symbol for a plain
// design, four linked ones for a PRO design, DesignTitle(title) above them and
// footer below. A null picture when the record does not fit into the symbols.
[[nodiscard]] QImage MakeDesignSheet(const TMori& record, const QString& title, int kind,
                                     const QString& footer);
