#include "imaging/uPngDecode.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

// libpng reports errors by calling a function that must not return; it
// jumps back to the setjmp of the step that failed. The steps below hold
// nothing that needs destroying, so the jump skips no destructor.
struct TPngErrors {
    char Message[200];
};

[[noreturn]] void pngFail(png_structp png, png_const_charp message)
{
    auto* errors = static_cast<TPngErrors*>(png_get_error_ptr(png));
    std::strncpy(errors->Message, message ? message : "", sizeof errors->Message - 1);
    png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, std::size_t length)
{
    auto* file = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends before its picture does");
}

// Reads the header and asks for 8-bit samples in ARGB32's byte order; the
// size in width and height. False on an error.
bool readHeader(png_structp png, png_infop info, int& width, int& height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_set_expand(png);  // palette to colour, small greys to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
#else
    png_set_swap_alpha(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
#endif
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    return png_get_rowbytes(png, info) == png_size_t(width) * 4;
}

// Decodes every row (every pass of an interlaced picture) into rows.
bool readRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool DecodePng8(QIODevice& file, QImage& picture, QString& error)
{
    picture = QImage();
    TPngErrors errors{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngFail, pngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = QStringLiteral("out of memory");
        return false;
    }
    png_set_read_fn(png, &file, pngRead);
    int width = 0, height = 0;
    bool ok = readHeader(png, info, width, height);
    if (ok) {
        picture = QImage(width, height, QImage::Format_ARGB32);
        std::vector<png_bytep> rows(picture.isNull() ? 0 : std::size_t(height));
        for (int y = 0; y < int(rows.size()); ++y)
            rows[std::size_t(y)] = picture.scanLine(y);
        ok = !picture.isNull() && readRows(png, rows.data());
        if (picture.isNull() && !errors.Message[0])
            std::strncpy(errors.Message, "out of memory", sizeof errors.Message - 1);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        picture = QImage();
        error = QString::fromLocal8Bit(errors.Message);
    }
    return ok;
}
