#pragma once
// The working picture: a design is a few dozen pixels across, so a photo of
// many megapixels is decoded (or shrunk once) to a size that still holds
// enough of its pixels for every design pixel, and every design of it is
// made from that. One rule, so that the window and the command line decode
// the same picture to the same working size and make the same design of it.

#include <QtCore/QRectF>
#include <QtCore/QSize>

// Picture pixels kept for each design pixel along each axis. The design's
// shrink (a Lanczos filter three design pixels wide) of a photo decoded at a
// reduced DCT scale differs from its shrink of the full picture by 0.4 to 0.5
// CIEDE2000 a design pixel from 4 picture pixels a design pixel up to 8
// (bench_working_scale on three photos), by 0.5 at 3 and by 0.7 to 0.9 at 2
// and 1: below 4 the scaling's block averages show, up to 8 nothing is gained.
inline constexpr int WorkingPixelsPerDesignPixel = 4;

// The JPEG DCT scales a working picture is decoded at: 1/1, 1/2, 1/4, 1/8
// (the size each gives is ScaledPictureSize).
inline constexpr int MaxWorkingScale = 8;

// The coarsest scale (1, 2, 4 or 8: the picture decoded at 1/scale) at which
// crop, in the full picture's pixels (null: the whole picture), still spans
// WorkingPixelsPerDesignPixel pixels for each of the design pixels along each
// axis. 1 for an empty picture, crop or design.
[[nodiscard]] int WorkingScale(QSize picture, const QRectF& crop, QSize design);

// The design pixels the picture (or crop) is shrunk to for kind (0..6): the
// plain design's 32 x 32, or a PRO garment's parts laid side by side.
[[nodiscard]] QSize DesignPixels(int kind);
// The same for a mural of columns x rows plain designs.
[[nodiscard]] QSize MuralPixels(int columns, int rows);

// The scale a design of design pixels (DesignPixels, MuralPixels) from crop
// (in the full picture's pixels; null: the whole picture) is made at:
// WorkingScale for that design, so that a plain design of a phone's photo is
// decoded at an eighth where a garment's taller parts need a quarter. The
// window and the command line both make every design from the picture
// decoded at this scale, so they make the same one; the window decodes the
// picture again when a change of kind, frame or mural needs another.
[[nodiscard]] int DesignScale(QSize upright, const QRectF& crop, QSize design);
// crop, in the full picture's pixels (of size upright), in the picture as
// decoded at 1/scale to decoded: each decoded pixel stands for a scale x
// scale block (its last ones partly outside), so the crop is divided by the
// scale; a picture decoded smaller still (over the pixel limit) by the ratio
// of the sizes. Null stays null.
[[nodiscard]] QRectF CropAtScale(const QRectF& crop, QSize upright, QSize decoded, int scale);

// A rectangle in the full picture's pixels as the same part of the picture
// decoded at working size (and back, with the sizes swapped).
[[nodiscard]] QRectF MapCrop(const QRectF& crop, QSize from, QSize to);
