#include "imaging/uPictureFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QTransform>

#include "imaging/uFileName.h"
#include "imaging/uJpegReduced.h"
#include "imaging/uLargeMemory.h"
#include "imaging/uPictureLayout.h"
#include "imaging/uPngDecode.h"

namespace {

// The decoder may hold a 16-bit picture at 8 bytes per pixel before it is
// converted; this is the most memory one accepted picture may take.
constexpr int AllocationLimitMiB = static_cast<int>(MaxPicturePixels * 8 / (1024 * 1024)) + 1;

// The memory libjpeg itself may take: what a picture's coefficients may need
// (refused from the file's headers before decoding when they need more), and
// room for the decoder's own tables and rows.
constexpr long JpegDecoderMemory = long(MaxPictureMemory + 16'000'000);

// Qt's JPEG reader sets libjpeg no memory limit, and libjpeg then takes all
// that a picture's coefficients need; it does take one from JPEGMEM (in
// thousands of bytes) each time a decoder starts. Set before main, while the
// process has a single thread.
[[maybe_unused]] const bool JpegMemorySet = qputenv("JPEGMEM", QByteArray::number(JpegDecoderMemory / 1000));

bool isAcceptedFormat(const QByteArray& format)
{
    return format == "jpeg" || format == "png" || format == "bmp";
}

// The largest size within the pixel limit with the picture's proportions.
QSize largestWithinLimit(QSize size)
{
    const double k = std::sqrt(double(MaxPicturePixels) / (double(size.width()) * size.height()));
    int w = std::max(1, int(size.width() * k));
    int h = std::max(1, int(size.height() * k));
    while (qint64(w) * h > MaxPicturePixels)
        (w >= h ? w : h) -= 1;
    return {w, h};
}

// Opens path for reading, keeping the system's reason when it cannot.
bool openForReading(const QString& path, QFile& file, TPictureLoad& load)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        load.Fault = code == EACCES || code == EPERM ? TPictureFault::NoPermission : TPictureFault::ReadFailed;
        load.Reason = QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        load.Fault = TPictureFault::ReadFailed;
        load.Reason = file.errorString();
        return false;
    }
    return true;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.Fault = TPictureFault::ReadFailed;
        load.Reason = file.errorString();
        return false;
    }
    return true;
#endif
}

}  // namespace

QByteArray AcceptedPictureFormat(QIODevice& device)
{
    char head[8];
    const qint64 n = device.peek(head, sizeof head);
    if (n >= 2 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8)
        return QByteArrayLiteral("jpeg");
    if (n == 8 && std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0)
        return QByteArrayLiteral("png");
    if (n >= 2 && head[0] == 'B' && head[1] == 'M')
        return QByteArrayLiteral("bmp");
    return {};
}

QSize ScaledPictureSize(QSize size, int scale)
{
    if (scale <= 1 || size.isEmpty())
        return size;
    return {(size.width() + scale - 1) / scale, (size.height() + scale - 1) / scale};
}

bool TPictureLoad::Scaled() const
{
    const QSize asked = ScaledPictureSize(Size, Scale);
    return Ok() && qint64(Loaded.width()) * Loaded.height() < qint64(asked.width()) * asked.height();
}

namespace {

// What LoadPicture finds before it decodes a pixel, with the file open at
// its start: its format, and the size to decode a huge JPEG at. Fault is set
// when the file is refused on the way.
struct TPrepared {
    QByteArray Format;
    QSize DecodeSize;  // valid when a JPEG over the limit is decoded smaller
    bool Png16 = false;
    bool ToFirstScan = false;  // the walk went no further than the first scan's header
};

// Only regular files: a FIFO or a device would block or never end. False,
// with load's fault set, for anything else.
bool isRegularFile(const QString& path, const QFileInfo& info, TPictureLoad& load)
{
#ifdef Q_OS_UNIX
    Q_UNUSED(info);
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) != 0 && errno != ENOENT && errno != ENOTDIR) {
        // A folder on the way that may not be looked into, a name too long.
        const int code = errno;
        load.Fault = code == EACCES || code == EPERM ? TPictureFault::NoPermission : TPictureFault::ReadFailed;
        load.Reason = QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    const bool regular = S_ISREG(st.st_mode);
#else
    Q_UNUSED(path);
    const bool regular = info.isFile();
#endif
    if (!regular)
        load.Fault = TPictureFault::NotAFile;
    return regular;
}

// jpegOnly: a file of any other format is left unwalked (Format says which
// it is), for a reader of JPEGs only. toFirstScan: a single-scan sequential
// JPEG is walked only to its scan, for a reader that checks the scan itself.
void prepare(const QString& path, QFile& file, TPictureLoad& load, TPrepared& out, bool jpegOnly = false,
             bool toFirstScan = false)
{
    const QFileInfo info(path);
    load.Name = info.fileName().isEmpty() ? path : info.fileName();
    if (!isRegularFile(path, info, load) || !openForReading(path, file, load))
        return;

    // The name's extension says nothing about what the file holds.
    const QByteArray format = AcceptedPictureFormat(file);
    if (!isAcceptedFormat(format)) {
        load.Fault = TPictureFault::NotAPicture;
        return;
    }
    if (jpegOnly && format != "jpeg") {
        out.Format = format;
        return;
    }

    TPictureLayout layout;
    {
        if (!file.seek(0)) {
            load.Fault = TPictureFault::ReadFailed;
            load.Reason = file.errorString();
            return;
        }
        bool readFailed = false;
        layout = WalkPictureLayout(file, format, readFailed, toFirstScan);
        if (readFailed) {
            load.Fault = TPictureFault::ReadFailed;
            load.Reason = file.errorString();
            return;
        }
    }
    if (layout.Fault != TPictureFault::None) {
        load.Fault = layout.Fault;
        load.Reason = layout.Reason;
        load.Size = layout.Size;
        return;
    }
    load.Size = layout.Size;

    const QSize size = layout.Size;
    if (size.isValid() && (qint64(size.width()) * size.height() > MaxPicturePixels || size.width() > MaxPictureSide ||
                           size.height() > MaxPictureSide)) {
        // libjpeg decodes at a fraction of the size directly, so a phone's
        // 108- or 200-megapixel photo costs no more than one within the limit.
        if (format != "jpeg") {
            load.Fault = TPictureFault::TooLarge;
            return;
        }
        out.DecodeSize = largestWithinLimit(size);
    }
    if (!layout.Plausible) {
        load.Fault = TPictureFault::Incomplete;
        return;
    }
    if (layout.Memory > MaxPictureMemory) {
        load.Fault = TPictureFault::TooMuchMemory;
        load.Memory = layout.Memory;
        return;
    }
    if (!file.seek(0)) {
        load.Fault = TPictureFault::ReadFailed;
        load.Reason = file.errorString();
        return;
    }
    out.Format = format;
    out.Png16 = layout.Png16;
    out.ToFirstScan = layout.ToFirstScan;
}

// picture turned and mirrored as an orientation tag says, in the order Qt's
// reader applies it, so that a picture decoded here comes out as Qt's would.
QImage transformed(QImage picture, QImageIOHandler::Transformations t)
{
    if (t == QImageIOHandler::TransformationNone)
        return picture;
    if (t == QImageIOHandler::TransformationRotate270)
        return picture.transformed(QTransform().rotate(270));
    picture = std::move(picture).mirrored(t & QImageIOHandler::TransformationMirror,
                                          t & QImageIOHandler::TransformationFlip);
    return t & QImageIOHandler::TransformationRotate90 ? picture.transformed(QTransform().rotate(90)) : picture;
}

// How Qt's reader turns the JPEG file holds for its orientation tag.
QImageIOHandler::Transformations jpegTransformation(QFile& file)
{
    if (!file.seek(0))
        return QImageIOHandler::TransformationNone;
    QImageReader reader(&file, "jpeg");
    reader.setAutoTransform(true);
    return reader.transformation();
}

// A PNG of 16-bit samples, decoded to 8 bits as it is read; false, with the
// fault in load, when it cannot be.
bool decodePng16(QFile& file, QImage& image, TPictureLoad& load)
{
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    {
        QImageReader reader(&file, "png");
        reader.setAutoTransform(true);
        turn = reader.transformation();
    }
    QString error;
    if (!file.seek(0) || !DecodePng8(file, image, error)) {
        load.Fault = image.isNull() && error == QLatin1String("out of memory") ? TPictureFault::OutOfMemory
                                                                              : TPictureFault::Damaged;
        load.Reason = error;
        return false;
    }
    image = transformed(std::move(image), turn);
    return !image.isNull();
}

}  // namespace

namespace {

// The picture rows give, whole; null when they could not all be read.
QImage readRows(TPictureRows& rows)
{
    if (QImage whole = rows.TakeWhole(); !whole.isNull())
        return whole;
    QImage image(rows.Size(), QImage::Format_ARGB32);
    if (image.isNull() ||
        !rows.Read(reinterpret_cast<quint32*>(image.bits()), image.bytesPerLine() / 4, image.height()) ||
        !rows.Finish())
        return {};
    return image;
}

// LoadPicture without the row reader, at the scale scaleOf chooses once the
// file's size and orientation are known.
TPictureLoad decodeWhole(const QString& path, QImage& picture, const TScaleChoice& scaleOf)
{
    TPictureLoad load;
    QFile file;
    TPrepared prepared;
    prepare(path, file, load, prepared);
    if (!load.Ok())
        return load;
    QImageReader reader(&file, prepared.Format);
    reader.setAllocationLimit(AllocationLimitMiB);
    // Phones store most photos turned and say so in the EXIF orientation tag.
    reader.setAutoTransform(true);
    load.Turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
    if (!load.Size.isValid())
        load.Size = load.Turned ? reader.size().transposed() : reader.size();
    const int scale = std::clamp(scaleOf ? scaleOf(load.Upright()) : 1, 1, 8);
    const bool jpeg = prepared.Format == "jpeg";
    if (jpeg && scale > 1 && (!prepared.DecodeSize.isValid() ||
                              ScaledPictureSize(load.Size, scale).width() < prepared.DecodeSize.width()))
        prepared.DecodeSize = ScaledPictureSize(load.Size, scale);
    if (prepared.DecodeSize.isValid())
        reader.setScaledSize(prepared.DecodeSize);
    QImage image;
    if (prepared.Png16) {
        if (!decodePng16(file, image, load))
            return load;
    } else if (!reader.read(&image) || image.isNull()) {
        load.Fault = TPictureFault::Damaged;
        load.Reason = reader.errorString();
        return load;
    }
    if (!load.Size.isValid())
        load.Size = image.size();
    // Converted in place where the formats allow: the picture is the one
    // large allocation of a design, and a second copy would double it.
    image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        // Only the conversion's memory can fail here.
        load.Fault = TPictureFault::OutOfMemory;
        return load;
    }
    if (!jpeg && scale > 1) {
        image = AverageBlocks(image, scale);
        if (image.isNull()) {
            load.Fault = TPictureFault::OutOfMemory;
            return load;
        }
    }
    load.Loaded = image.size();
    load.Scale = std::max(scale, 1);
    picture = std::move(image);
    return load;
}

}  // namespace

TPictureLoad LoadPicture(const QString& path, QImage& picture, int scale)
{
    // Qt's reader shrinks a JPEG by DCT scaling too, but not to the same
    // pixels as libjpeg's own defaults: at a reduced scale whatever libjpeg
    // can give row by row is taken from it, so that a design is the same
    // whether its picture was read row by row or whole.
    const TScaleChoice fixed = [scale](QSize) { return scale; };
    return scale > 1 ? LoadPicture(path, picture, fixed) : decodeWhole(path, picture, fixed);
}

TPictureLoad ProbePicture(const QString& path)
{
    TPictureLoad load;
    QFile file;
    TPrepared prepared;
    prepare(path, file, load, prepared);
    if (!load.Ok())
        return load;
    // The orientation tag is read with the header, before any pixel.
    QImageReader reader(&file, prepared.Format);
    reader.setAutoTransform(true);
    load.Turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
    if (!load.Size.isValid()) {
        load.Size = reader.size();
        if (load.Turned)
            load.Size.transpose();
    }
    return load;
}

TPictureLoad LoadPicture(const QString& path, QImage& picture, const TScaleChoice& scaleOf)
{
    // An upright JPEG is sized and read in one opening of the file, any
    // other picture in one walk of it.
    {
        TPictureLoad load;
        if (std::unique_ptr<TPictureRows> rows = OpenPictureRows(path, load, scaleOf)) {
            QImage image = readRows(*rows);
            if (!image.isNull()) {
                picture = std::move(image);
                return load;
            }
        }
        if (!load.Ok())
            return load;
    }
    return decodeWhole(path, picture, scaleOf);
}

// ---- Reading a JPEG row by row --------------------------------------------------
//
// libjpeg reports errors by calling a function that must not return; it
// jumps back to the setjmp of the call that failed. Every call into the
// library goes through one of the small functions below, which hold nothing
// that needs destroying, so the jump skips no destructor.

struct TPictureRows::TDecoder {
    jpeg_decompress_struct Info{};
    struct TErrors {
        jpeg_error_mgr Mgr;
        std::jmp_buf Back;
        bool Warned;
    } Errors{};
    jpeg_progress_mgr Progress{};
    bool Created = false;
    uchar* Mapped = nullptr;
    qint64 MappedSize = 0;
    const uchar* ScanData = nullptr;  // the first scan's data, just after its header
};

namespace {

[[noreturn]] void jpegFail(j_common_ptr info)
{
    // What went wrong is the whole loader's to say: it reads the file again.
    std::longjmp(reinterpret_cast<TPictureRows::TDecoder::TErrors*>(info->err)->Back, 1);
}

// Corrupt data is only a warning to libjpeg, which goes on with grey blocks;
// whoever reads the rows learns of it and can take the picture another way.
void jpegMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<TPictureRows::TDecoder::TErrors*>(info->err);
    if (level < 0)
        errors->Warned = true;
}

// libjpeg-turbo's guard against progressive JPEGs of endless scans, as its
// djpeg -maxscans has it: the walk of the file refuses them first, and this
// keeps the decoder itself from going on should the two ever disagree.
void jpegProgress(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxJpegScans)
        jpegFail(info);
}

bool jpegHeader(TPictureRows::TDecoder& d, const uchar* data, qint64 size)
{
    if (setjmp(d.Errors.Back))
        return false;
    jpeg_create_decompress(&d.Info);
    d.Created = true;
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d.Info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&d.Info, TRUE) != JPEG_HEADER_OK)
        return false;
    d.ScanData = d.Info.src->next_input_byte;
    return true;
}

bool jpegStart(TPictureRows::TDecoder& d)
{
    if (setjmp(d.Errors.Back))
        return false;
    return jpeg_start_decompress(&d.Info) != 0;
}

bool jpegRows(TPictureRows::TDecoder& d, JSAMPARRAY rows, int count)
{
    if (setjmp(d.Errors.Back))
        return false;
    for (int done = 0; done < count;) {
        const JDIMENSION got = jpeg_read_scanlines(&d.Info, rows + done, static_cast<JDIMENSION>(count - done));
        if (got == 0)
            return false;
        done += static_cast<int>(got);
    }
    return !d.Errors.Warned;
}

bool jpegFinish(TPictureRows::TDecoder& d)
{
    if (setjmp(d.Errors.Back))
        return false;
    return jpeg_finish_decompress(&d.Info) != 0 && !d.Errors.Warned;
}

}  // namespace

namespace {

// The whole file mapped for reading. On Linux its pages are all entered at
// once: the decoder reads every byte, and a page fault each 64 KB costs a
// virtual machine dearly.
uchar* mapFile(QFile& file, qint64 size)
{
#if defined(Q_OS_LINUX) && defined(MAP_POPULATE)
    void* p = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, file.handle(), 0);
    return p == MAP_FAILED ? nullptr : static_cast<uchar*>(p);
#else
    return file.map(0, size);
#endif
}

void unmapFile(QFile& file, uchar* mapped, qint64 size)
{
#if defined(Q_OS_LINUX) && defined(MAP_POPULATE)
    Q_UNUSED(file);
    ::munmap(mapped, std::size_t(size));
#else
    Q_UNUSED(size);
    file.unmap(mapped);
#endif
}

}  // namespace

TPictureRows::TPictureRows() : FDecoder(std::make_unique<TDecoder>()) {}

TPictureRows::~TPictureRows()
{
    if (FDecoder->Created)
        jpeg_destroy_decompress(&FDecoder->Info);
    if (FDecoder->Mapped)
        unmapFile(FFile, FDecoder->Mapped, FDecoder->MappedSize);
}

bool TPictureRows::Read(quint32* rows, qsizetype stride, int count)
{
    if (FFailed || count <= 0 || FNext + count > FSize.height())
        return count == 0 && !FFailed;
    if (!FReduced.isNull()) {
        for (int k = 0; k < count; ++k)
            std::memcpy(rows + k * stride, FReduced.constScanLine(FNext + k), std::size_t(FSize.width()) * 4);
        FNext += count;
        return true;
    }
    std::vector<JSAMPROW> pointers(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        pointers[k] = reinterpret_cast<JSAMPROW>(rows + k * stride);
    if (!jpegRows(*FDecoder, pointers.data(), count)) {
        FFailed = true;
        return false;
    }
    FNext += count;
    return true;
}

bool TPictureRows::Finish()
{
    std::vector<quint32> scratch(static_cast<std::size_t>(FSize.width()));
    while (!FFailed && FNext < FSize.height())
        (void)Read(scratch.data(), 0, 1);
    // The reduced decoding has checked the scan to its end mark.
    if (FFailed || (FReduced.isNull() && !jpegFinish(*FDecoder)))
        FFailed = true;
    return !FFailed;
}

namespace {

std::atomic<int> PictureDecodeThreads{0};

}  // namespace

void SetPictureDecodeThreads(int threads)
{
    PictureDecodeThreads.store(std::max(threads, 0));
}

void TPictureRows::decodeReduced(const uchar* end, int scale)
{
    // Worth a second thread from about a quarter of a megabyte of scan data
    // (a 2-megapixel photo): below that starting it costs about what it saves.
    constexpr qint64 SplitBytes = 256 * 1024;
    const int allowed = PictureDecodeThreads.load();
    const int threads = allowed > 0 ? allowed : int(std::thread::hardware_concurrency());
    TJpegScan scan;
    if (threads < 2 || end - FDecoder->ScanData < SplitBytes ||
        !JpegScanFromHeader(FDecoder->Info, FDecoder->ScanData, end, scan))
        return;
    // Not filled first: the decoder writes every pixel.
    QImage reduced = LargeImage(FSize, QImage::Format_ARGB32);
    if (!reduced.isNull() && DecodeJpegReduced(scan, scale, reinterpret_cast<std::uint32_t*>(reduced.bits()),
                                               reduced.bytesPerLine() / 4, 2))
        FReduced = std::move(reduced);
}

bool TPictureRows::turnWhole(int turn)
{
    QImage stored = std::move(FReduced);
    if (stored.isNull()) {
        stored = QImage(FSize, QImage::Format_ARGB32);
        if (stored.isNull() ||
            !Read(reinterpret_cast<quint32*>(stored.bits()), stored.bytesPerLine() / 4, FSize.height()) || !Finish())
            return false;
    }
    FReduced = transformed(std::move(stored), QImageIOHandler::Transformations(turn));
    FSize = FReduced.size();
    FNext = 0;
    return !FReduced.isNull();
}

QImage TPictureRows::TakeWhole()
{
    if (FFailed || FNext != 0 || FReduced.isNull())
        return {};
    FNext = FSize.height();
    return std::move(FReduced);
}

std::unique_ptr<TPictureRows> OpenPictureRows(const QString& path, TPictureLoad& load, int scale)
{
    return OpenPictureRows(path, load, [scale](QSize) { return scale; });
}

std::unique_ptr<TPictureRows> OpenPictureRows(const QString& path, TPictureLoad& load, const TScaleChoice& scaleOf)
{
    load = TPictureLoad();
    std::unique_ptr<TPictureRows> rows(new TPictureRows);
    QFile& file = rows->FFile;
    TPrepared prepared;
    // A JPEG the reduced decoder may take is walked only to its scan, which
    // that decoder checks to its end mark (below).
    prepare(path, file, load, prepared, true, true);
    if (!load.Ok() || prepared.Format != "jpeg" || prepared.DecodeSize.isValid())
        return nullptr;
    TPictureRows::TDecoder& d = *rows->FDecoder;
    const qint64 size = file.size();
    d.Mapped = size > 0 ? mapFile(file, size) : nullptr;
    d.MappedSize = size;
    if (!d.Mapped)
        return nullptr;
    d.Info.err = jpeg_std_error(&d.Errors.Mgr);
    d.Errors.Mgr.error_exit = jpegFail;
    d.Errors.Mgr.emit_message = jpegMessage;
    if (!jpegHeader(d, d.Mapped, size))
        return nullptr;
    d.Info.mem->max_memory_to_use = JpegDecoderMemory;
    d.Progress.progress_monitor = jpegProgress;
    d.Info.progress = &d.Progress;
    // Only what decodes exactly as LoadPicture decodes it, a row at a time:
    // colour or grey (the whole loader turns CMYK into colour by rules of its
    // own), stored upright, into libjpeg-turbo's ARGB32 layout.
#if defined(JCS_ALPHA_EXTENSIONS)
    const J_COLOR_SPACE space = d.Info.jpeg_color_space;
    if (space != JCS_YCbCr && space != JCS_GRAYSCALE && space != JCS_RGB)
        return nullptr;
    QByteArray app1;
    bool exifInside = false;
    for (jpeg_saved_marker_ptr m = d.Info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1)
            continue;
        app1.append(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length));
        exifInside = exifInside || (m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0);
    }
    // Qt's reading of the orientation tag, where there may be one.
    const QImageIOHandler::Transformations turn =
        JpegMayBeTurned(app1, exifInside) ? jpegTransformation(file) : QImageIOHandler::TransformationNone;
    load.Turned = (turn & QImageIOHandler::TransformationRotate90) != 0;
    d.Info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    const int scale = std::clamp(scaleOf ? scaleOf(load.Upright()) : 1, 1, 8);
    // At full scale Qt's reader gives libjpeg's pixels turned: it takes those.
    if (turn != QImageIOHandler::TransformationNone && scale == 1)
        return nullptr;
    d.Info.scale_num = 1;
    d.Info.scale_denom = static_cast<unsigned>(scale);
    if (!jpegStart(d) || d.Info.output_components != 4)
        return nullptr;
#else
    return nullptr;
#endif
    rows->FSize = QSize(int(d.Info.output_width), int(d.Info.output_height));
    if (rows->FSize != ScaledPictureSize(load.Size, scale))
        return nullptr;
    if (scale == 4 || scale == 8)
        rows->decodeReduced(d.Mapped + size, scale);
    if (prepared.ToFirstScan && rows->FReduced.isNull()) {
        // The reduced decoder did not take it: the file is walked whole, as
        // the whole loader walks it, before libjpeg reads a row.
        QFile again;
        TPictureLoad whole;
        TPrepared full;
        prepare(path, again, whole, full, true);
        if (!whole.Ok() || full.Format != "jpeg" || full.DecodeSize.isValid()) {
            load = whole;
            return nullptr;
        }
    }
    if (turn != QImageIOHandler::TransformationNone && !rows->turnWhole(int(turn)))
        return nullptr;
    load.Loaded = rows->FSize;
    load.Scale = scale;
    return rows;
}
