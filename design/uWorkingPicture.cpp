/*
 * Picks how coarsely a picture can be decoded for a design, then carries the crop over to the
 * decoded picture, which needs both that scale and the size decoding gave.
 */
#include "design/uWorkingPicture.h"

#include <algorithm>

#include "design/uPixelArt.h"
#include "imaging/uPictureFile.h"

int WorkingScale(QSize picture, const QRectF& crop, QSize design)
{
    if (picture.isEmpty() || design.isEmpty())
        return 1;
    const QSizeF area = crop.isNull() ? QSizeF(picture) : crop.size();
    // A crop with just one side zero is not null and is caught here.
    if (area.isEmpty())
        return 1;
    const double needW = double(WorkingPixelsPerDesignPixel) * design.width();
    const double needH = double(WorkingPixelsPerDesignPixel) * design.height();
    // A 600 x 600 crop for a 32 x 32 design needs 128 pixels a side: 300 and 150 pass, 75 does
    // not, so the scale stops at 4.
    int scale = 1;
    // The crop's size at a scale is what its pixels cover of the scaled
    // picture: the rounding up of the picture's size is a fraction of a pixel.
    while (scale < MaxWorkingScale && area.width() / (2 * scale) >= needW && area.height() / (2 * scale) >= needH)
        scale *= 2;
    return scale;
}

QSize DesignPixels(int kind)
{
    return PixelArtSize(kind);
}

QSize MuralPixels(int columns, int rows)
{
    return {columns * MoriBodyCols, rows * MoriBodyCols};
}

QRectF MapCrop(const QRectF& crop, QSize from, QSize to)
{
    if (crop.isNull() || from.isEmpty() || from == to)
        return crop;
    const double sx = double(to.width()) / from.width();
    const double sy = double(to.height()) / from.height();
    return {crop.x() * sx, crop.y() * sy, crop.width() * sx, crop.height() * sy};
}

int DesignScale(QSize upright, const QRectF& crop, QSize design)
{
    return WorkingScale(upright, crop, design);
}

QRectF CropAtScale(const QRectF& crop, QSize upright, QSize decoded, int scale)
{
    if (crop.isNull() || scale < 1)
        return crop;
    // Decoded sizes round up, so their ratio would shift the crop: 1001 pixels at 1/8 give 126, a
    // ratio of 0.1259 instead of 0.125.
    if (decoded == ScaledPictureSize(upright, scale))
        return {crop.x() / scale, crop.y() / scale, crop.width() / scale, crop.height() / scale};
    return MapCrop(crop, upright, decoded);
}
