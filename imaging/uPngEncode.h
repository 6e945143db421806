#pragma once
// PNG files written by libpng itself, for the pictures the program makes
// (sheets, designs, mural pages): Qt's writer asks every image format plugin
// whether it writes PNG, loading each of them, which costs a run of the
// command line tool several times the encoding of a sheet.

#include <QtCore/QByteArray>
#include <QtGui/QImage>

// picture as a PNG file in bytes, as Qt's writer writes it: 8-bit RGB from an
// opaque format, 8-bit RGBA (not premultiplied) from one with alpha, its
// dots per metre as a pHYs chunk. False, bytes untouched, for what it leaves
// to Qt's writer: other formats, a picture carrying text or a colour space,
// and any failure (memory running out).
[[nodiscard]] bool EncodePng8(const QImage& picture, QByteArray& bytes);
