#pragma once
// Opening the user's picture: JPEG, PNG or BMP, recognised by content.

#include <functional>
#include <memory>

#include <QtCore/QFile>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <QtGui/QImage>


// Largest picture decoded, in pixels. A JPEG above it is decoded at the
// largest size within it; other pictures above it are refused before their
// pixels are decoded, so a small file claiming a huge size costs nothing.
inline constexpr qint64 MaxPicturePixels = 100'000'000;
// Longest side accepted (JPEG's own limit): a picture a few pixels thin and a
// million long is within the pixel limit but no picture anyone designs from,
// and shrinking it would hold the window for seconds.
inline constexpr int MaxPictureSide = 65535;
// A progressive JPEG's scans each pass over the whole picture; real encoders
// write about ten. This is the limit libjpeg-turbo's own fuzzing and its
// TurboJPEG users put on them.
inline constexpr int MaxJpegScans = 500;
// Most memory the decoding of one picture may take, so that any picture
// accepted is decoded within about 300 MB of the process. It bounds what a
// decoder holds besides the rows it gives: a progressive (or multi-scan)
// JPEG's coefficients, 2 bytes for each of the whole picture whatever size it
// is decoded at (a colour photo of up to about 85 megapixels in the usual
// 4:2:0); and the whole picture a PNG or BMP decodes to with its conversion
// to ARGB32 (up to 12 bytes a pixel for 16-bit samples, 64 megapixels of
// 8-bit colour).
inline constexpr qint64 MaxPictureMemory = 256'000'000;

// The size of a picture of size decoded at 1/scale (scale 1, 2, 4 or 8, as
// libjpeg's DCT scaling gives it): rounded up, as libjpeg rounds.
[[nodiscard]] QSize ScaledPictureSize(QSize size, int scale);

// Why a picture could not be opened. The window and the command line each
// word these in their own language.
enum class TPictureFault {
    None,
    NotAFile,      // missing, a folder, a device
    NoPermission,  // the system refuses to let us read it
    ReadFailed,    // the system could not read it (Reason says why)
    NotAPicture,   // not a JPEG, PNG or BMP picture
    TooLarge,      // over the pixel or side limit, and not a JPEG that can be decoded smaller
    Incomplete,    // the file ends before its picture does, or holds far too little data for its size
    Damaged,       // the decoder could not make sense of it (Reason holds its words)
    OutOfMemory,   // no memory for the decoded picture
    TooManyScans,  // a progressive JPEG of more than MaxJpegScans scans
    TooMuchMemory, // decoding would need more than MaxPictureMemory (Memory says how much)
};

// What one load found. Size is what the file holds, before turning by its
// orientation tag; Loaded is the size decoded (smaller when a huge JPEG was
// decoded at a reduced scale; turned when the file asked for it).
struct TPictureLoad {
    TPictureFault Fault = TPictureFault::None;
    QString Name;    // the file's name, for messages
    QString Reason;  // the system's or the decoder's own words, may be empty
    QSize Size;
    QSize Loaded;
    qint64 Memory = 0;  // bytes the decoder would need, for TooMuchMemory
    int Scale = 1;       // the picture was asked for at 1/Scale (1, 2, 4 or 8)
    bool Turned = false; // the orientation tag turns the picture a quarter (never so for the row reader)

    [[nodiscard]] bool Ok() const { return Fault == TPictureFault::None; }
    // True when the picture was decoded smaller than it was asked for: a
    // JPEG over the pixel limit.
    [[nodiscard]] bool Scaled() const;
    // The picture's size upright at full scale (Size, turned when Turned).
    [[nodiscard]] QSize Upright() const { return Turned ? Size.transposed() : Size; }
};

// Decodes path into picture as ARGB32 (grey, palette, 16-bit and transparent
// pictures included), upright as the file's orientation tag says. The file's
// structure is checked before anything is decoded. On failure picture is left
// as it was. At a scale of 2, 4 or 8 the picture comes ScaledPictureSize
// smaller: a JPEG decoded so by libjpeg's DCT scaling (the pixels
// OpenPictureRows gives at that scale), any other picture decoded whole and
// shrunk once by an area average of each scale x scale block.
[[nodiscard]] TPictureLoad LoadPicture(const QString& path, QImage& picture, int scale = 1);

// Chooses the scale (1, 2, 4 or 8) to decode a picture at from its size
// upright at full scale.
using TScaleChoice = std::function<int(QSize upright)>;

// The accepted format ("jpeg", "png" or "bmp") a file holds, by the
// signature at device's current place (read without moving it), as Qt's
// readers recognise each; empty for anything else. Qt's own content check
// would load every image format plugin there is to ask each.
[[nodiscard]] QByteArray AcceptedPictureFormat(QIODevice& device);

// What LoadPicture would find before decoding a pixel: the fault it would
// report for the file's structure or size, else Size and Turned (from the
// orientation tag). Loaded stays empty.
[[nodiscard]] TPictureLoad ProbePicture(const QString& path);

// LoadPicture at the scale scaleOf chooses for the picture's upright size
// (found by ProbePicture first), which load.Scale then holds.
[[nodiscard]] TPictureLoad LoadPicture(const QString& path, QImage& picture, const TScaleChoice& scaleOf);

// A picture read from the top a few rows at a time, so that it need never be
// held whole: the pixels are exactly those LoadPicture gives, row by row.
class TPictureRows {
public:
    ~TPictureRows();
    TPictureRows(const TPictureRows&) = delete;
    TPictureRows& operator=(const TPictureRows&) = delete;

    [[nodiscard]] QSize Size() const { return FSize; }
    // Decodes the next count rows as ARGB32 into rows, stride pixels apart.
    // False when the rows are not there or the file's data turns out to be
    // corrupt (the decoder would patch it over): the picture must then be
    // taken by LoadPicture, which decides what such a file gives.
    [[nodiscard]] bool Read(quint32* rows, qsizetype stride, int count);
    // Decodes what is left of the file, to its end mark, as the whole loader
    // does: false when that finds it corrupt or damaged, and the rows read
    // before must then not be used (the whole loader may refuse the file).
    [[nodiscard]] bool Finish();
    // The whole picture at once when it was decoded whole (see below) and
    // no row has been read: a null picture otherwise. The reader is then
    // finished.
    [[nodiscard]] QImage TakeWhole();

    struct TDecoder;

private:
    friend std::unique_ptr<TPictureRows> OpenPictureRows(const QString& path, TPictureLoad& load,
                                                         const TScaleChoice& scaleOf);
    TPictureRows();
    // At a quarter or an eighth, a baseline JPEG's rows come from its scan
    // decoded at once (on two threads) into FReduced; left null when the
    // file is not one that can be, libjpeg then reading it.
    void decodeReduced(const uchar* end, int scale);
    // A photo stored turned: decoded whole (by libjpeg when the reduced
    // decoder did not take it) and turned as its orientation tag says (a
    // QImageIOHandler::Transformations), its rows being those seen. False
    // when it could not be read.
    bool turnWhole(int turn);

    QFile FFile;
    QImage FReduced;
    std::unique_ptr<TDecoder> FDecoder;
    QSize FSize;
    int FNext = 0;
    bool FFailed = false;
};

// Opens path for reading row by row when it is a picture that can be read
// so: a colour or grey JPEG within the pixel limit, stored upright (one
// stored turned at a reduced scale is decoded whole and turned, then read
// row by row). A null result with load.Ok() means "load it whole with
// LoadPicture" (a file of another format is then not looked into); a fault
// in load is what LoadPicture would report for the file. On success load is
// what LoadPicture would return.
// At a scale of 2, 4 or 8 the rows are those of the picture decoded that much
// smaller, exactly as LoadPicture gives it at that scale.
[[nodiscard]] std::unique_ptr<TPictureRows> OpenPictureRows(const QString& path, TPictureLoad& load, int scale = 1);
// The same at the scale scaleOf chooses for the picture's size, asked only
// once the file is known to be one that can be read so.
[[nodiscard]] std::unique_ptr<TPictureRows> OpenPictureRows(const QString& path, TPictureLoad& load,
                                                            const TScaleChoice& scaleOf);

// The average of each scale x scale block of an ARGB32 picture (the blocks
// of its last row and column as wide as what is left), weighted by alpha so
// that a transparent pixel lends no colour: the picture ScaledPictureSize
// smaller.
[[nodiscard]] QImage AverageBlocks(const QImage& picture, int scale);

// One English sentence for a failed load, naming the file.
[[nodiscard]] QString PictureFaultText(const TPictureLoad& load);

// How many threads the decoding of one picture may take (0, the default:
// one for each core). The program's own decoder of baseline JPEGs at a
// quarter and an eighth splits a picture between two threads; on one it is
// no quicker than libjpeg, which then decodes the picture. A caller that
// decodes several pictures at once, each on a core of its own, sets 1.
void SetPictureDecodeThreads(int threads);

// LoadPicture with its failure worded by PictureFaultText.
[[nodiscard]] bool LoadPictureFile(const QString& path, QImage& picture, QString& error);
