#pragma once
// Opening the user's picture: JPEG, PNG or BMP, recognised by content.

#include <QtCore/QtGlobal>

class QImage;
class QString;

// Largest picture accepted, in pixels. Bigger ones are refused before their
// pixels are decoded, so a small file claiming a huge size costs nothing.
inline constexpr qint64 MaxPicturePixels = 100'000'000;
// Longest side accepted (JPEG's own limit): a picture a few pixels thin and a
// million long is within the pixel limit but no picture anyone designs from,
// and shrinking it would hold the window for seconds.
inline constexpr int MaxPictureSide = 65535;

// Decodes path into picture as ARGB32 (grey, palette, 16-bit and transparent
// pictures included). On failure picture is left as it was, error says what
// went wrong in one sentence and the result is false.
[[nodiscard]] bool LoadPictureFile(const QString& path, QImage& picture, QString& error);
