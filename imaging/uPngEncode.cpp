#include "imaging/uPngEncode.h"

#include <algorithm>
#include <csetjmp>
#include <new>

#include <QtGui/QColorSpace>
#include <png.h>

namespace {

struct TPngOut {
    QByteArray* Bytes;
};

// libpng reports errors by calling a function that must not return; it
// jumps back to the setjmp in writeRows, which holds nothing that needs
// destroying.
[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarn(png_structp, png_const_charp) {}
void pngFlush(png_structp) {}

void pngWrite(png_structp png, png_bytep data, std::size_t length)
{
    auto* out = static_cast<TPngOut*>(png_get_io_ptr(png));
    // No exception may pass through libpng's C frames.
    try {
        out->Bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
        return;
    } catch (const std::bad_alloc&) {
    }
    png_error(png, "out of memory");
}

// Writes picture (ARGB32 or RGB32) as 8-bit RGBA or RGB. False on an error.
bool writeRows(png_structp png, png_infop info, const QImage& picture, bool alpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.dotsPerMeterX() > 0 || picture.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(std::max(picture.dotsPerMeterX(), 0)),
                     png_uint_32(std::max(picture.dotsPerMeterY(), 0)), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // A pixel is a 32-bit word 0xAARRGGBB (0xFF alpha in RGB32), so its bytes
    // lie in memory in the machine's order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    if (alpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < picture.height(); ++y)
        png_write_row(png, picture.constScanLine(y));
    png_write_end(png, info);
    return true;
}

}  // namespace

bool EncodePng8(const QImage& picture, QByteArray& bytes)
{
    const QImage::Format format = picture.format();
    if (picture.isNull() || !picture.textKeys().isEmpty() || picture.colorSpace().isValid() ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied))
        return false;
    const bool alpha = format != QImage::Format_RGB32;
    const QImage straight =
        format == QImage::Format_ARGB32_Premultiplied ? picture.convertToFormat(QImage::Format_ARGB32) : picture;
    if (straight.isNull())
        return false;

    QByteArray out;
    TPngOut sink{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_set_write_fn(png, &sink, pngWrite, pngFlush);
    const bool ok = writeRows(png, info, straight, alpha);
    png_destroy_write_struct(&png, &info);
    if (!ok)
        return false;
    bytes = std::move(out);
    return true;
}
