#pragma once
// PNG pictures decoded by libpng itself, for the picture loader (uPictureFile)
// only: Qt's reader decodes 16-bit samples into a 64-bit pixel picture first
// and the loader's copy to 8 bits doubles that again, three times what the
// picture needs. Here the samples are scaled to 8 bits as they are decoded,
// straight into the loader's ARGB32 picture, with Qt's reading of every
// other kind of PNG: no gamma applied, palette and transparency expanded.

#include <QtCore/QIODevice>
#include <QtCore/QString>
#include <QtGui/QImage>

// Decodes the PNG file holds (from its current position) into picture as
// ARGB32; false, with the decoder's words in error, when it is damaged or
// memory runs out (picture then null).
[[nodiscard]] bool DecodePng8(QIODevice& file, QImage& picture, QString& error);
