#include "imaging/uPictureFile.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace {

// The decoder may hold a 16-bit picture at 8 bytes per pixel before it is
// converted; this is the most memory one accepted picture may take.
constexpr int AllocationLimitMiB = static_cast<int>(MaxPicturePixels * 8 / (1024 * 1024)) + 1;

bool isAcceptedFormat(const QByteArray& format)
{
    return format == "jpeg" || format == "png" || format == "bmp";
}

}  // namespace

bool LoadPictureFile(const QString& path, QImage& picture, QString& error)
{
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("\"%1\" is not a file that can be opened.").arg(name);
        return false;
    }
    QImageReader reader(path);
    // The name's extension says nothing about what the file holds.
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(AllocationLimitMiB);
    if (!reader.canRead() || !isAcceptedFormat(reader.format())) {
        error = QStringLiteral("\"%1\" is not a JPEG, PNG or BMP picture.").arg(name);
        return false;
    }
    const QSize size = reader.size();
    if (size.isValid() && (qint64(size.width()) * size.height() > MaxPicturePixels ||
                           size.width() > MaxPictureSide || size.height() > MaxPictureSide)) {
        error = QStringLiteral("\"%1\" is too large (%2 × %3 pixels); pictures of up to %4 megapixels and %5 pixels a side can be used.")
                    .arg(name)
                    .arg(size.width())
                    .arg(size.height())
                    .arg(MaxPicturePixels / 1'000'000)
                    .arg(MaxPictureSide);
        return false;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        error = QStringLiteral("\"%1\" cannot be read as a picture: %2").arg(name, reader.errorString());
        return false;
    }
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) {
        // Only the conversion's memory can fail here.
        error = QStringLiteral("\"%1\" is too large to be held in memory.").arg(name);
        return false;
    }
    picture = std::move(argb);
    return true;
}
