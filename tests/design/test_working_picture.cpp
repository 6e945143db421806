// The working picture's scale: the coarsest DCT scale that leaves every
// design pixel enough picture pixels, for the whole picture or a crop.

#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include "design/uWorkingPicture.h"
#include "imaging/uPictureFile.h"

namespace {

constexpr int K = WorkingPixelsPerDesignPixel;
// The side that gives exactly K picture pixels a plain design pixel at 1/s.
constexpr int sideFor(int s)
{
    return K * 32 * s;
}

TEST(WorkingScale, CoarsestScaleThatKeepsEnoughPixelsAlongBothAxes)
{
    struct TCase {
        QSize Picture;
        QRectF Crop;
        QSize Design;
        int Scale;
    };
    const QSize plain(32, 32);
    const TCase cases[] = {
        {{sideFor(8), sideFor(8)}, {}, plain, 8},
        {{sideFor(8) - 1, sideFor(8)}, {}, plain, 4},  // one pixel short along x
        {{sideFor(8), sideFor(8) - 1}, {}, plain, 4},  // along y
        {{sideFor(4), sideFor(4)}, {}, plain, 4},
        {{sideFor(2) + 7, sideFor(2) + 7}, {}, plain, 2},
        {{sideFor(2) - 1, sideFor(2) - 1}, {}, plain, 1},
        {{sideFor(64), sideFor(64)}, {}, plain, 8},  // never beyond 1/8
        {{sideFor(8), sideFor(1)}, {}, plain, 1},    // a wide strip: its height decides
        {{32, 32}, {}, plain, 1},                    // pixel art of the design's size
        // A crop asks for what it spans, in the full picture's pixels.
        {{sideFor(8), sideFor(8)}, QRectF(10, 10, sideFor(2), sideFor(2)), plain, 2},
        {{sideFor(8), sideFor(8)}, QRectF(0, 0, sideFor(4), sideFor(1)), plain, 1},
        {{sideFor(8), sideFor(8)}, QRectF(0.5, 0.5, sideFor(8) - 1, sideFor(8) - 1), plain, 4},
        // A PRO garment or a mural needs more pixels across.
        {{sideFor(8), sideFor(8)}, {}, DesignPixels(1), 2},  // a long-sleeved dress: 64 x 96
        {{sideFor(8), sideFor(8)}, {}, DesignPixels(4), 4},  // a long-sleeved shirt: 64 x 64
        {{sideFor(8), sideFor(8)}, {}, DesignPixels(6), 4},  // a sleeveless shirt: 32 x 64
        {{sideFor(8), sideFor(8)}, {}, MuralPixels(2, 1), 4},
        {{sideFor(8), sideFor(8)}, {}, MuralPixels(4, 4), 2},
        // Nothing to scale.
        {{}, {}, plain, 1},
        {{sideFor(8), sideFor(8)}, QRectF(5, 5, 0, 10), plain, 1},
        {{sideFor(8), sideFor(8)}, {}, {}, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WorkingScale(c.Picture, c.Crop, c.Design), c.Scale)
            << c.Picture.width() << "x" << c.Picture.height() << " crop " << c.Crop.width() << "x" << c.Crop.height()
            << " design " << c.Design.width() << "x" << c.Design.height();
}

// The scale a design is made at: the coarsest that gives the design at
// hand enough pixels over its frame, so that the plain design of a phone's
// photo is decoded at an eighth and a dress's 96 rows at a quarter; and its
// frame at that scale.
TEST(WorkingScale, DesignScaleAndTheFrameAtIt)
{
    const QSize photo(4000, 3000);  // 12 megapixels
    struct TCase {
        QSize Picture;
        QRectF Crop;
        QSize Design;
        int Scale;
    };
    const TCase cases[] = {
        {photo, {}, DesignPixels(0), 8},
        {photo, {0, 0, 3000, 3000}, DesignPixels(0), 8},
        {photo, {0, 0, 600, 600}, DesignPixels(0), 4},
        {photo, {0, 0, 500, 500}, DesignPixels(0), 2},
        {photo, {0, 0, 100, 100}, DesignPixels(0), 1},
        {photo, {}, DesignPixels(1), 4},  // a long-sleeved dress: 375 rows at an eighth fall short of 384
        {photo, {}, DesignPixels(4), 8},  // a long-sleeved shirt: 64 x 64
        {photo, {}, MuralPixels(8, 8), 2},
        {photo, {}, MuralPixels(2, 2), 8},
        {QSize(8000, 6000), {}, DesignPixels(1), 8},
        {QSize(32, 32), {}, DesignPixels(0), 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DesignScale(c.Picture, c.Crop, c.Design), c.Scale)
            << c.Picture.width() << " " << c.Crop.width() << " " << c.Design.width() << "x" << c.Design.height();

    // A decoded pixel stands for a scale x scale block from the top left.
    EXPECT_EQ(CropAtScale(QRectF(8, 4, 40, 20), photo, ScaledPictureSize(photo, 4), 4), QRectF(2, 1, 10, 5));
    const QSize odd(4001, 3001);
    EXPECT_EQ(CropAtScale(QRectF(3, 1, 4, 2), odd, ScaledPictureSize(odd, 2), 2), QRectF(1.5, 0.5, 2, 1));
    EXPECT_TRUE(CropAtScale(QRectF(), photo, ScaledPictureSize(photo, 4), 4).isNull());
    // A picture over the pixel limit decoded smaller still: by its sizes.
    EXPECT_EQ(CropAtScale(QRectF(100, 100, 200, 200), QSize(20000, 10000), QSize(10000, 5000), 1),
              QRectF(50, 50, 100, 100));
}

TEST(WorkingScale, DesignPixelsOfEachKind)
{
    EXPECT_EQ(DesignPixels(0), QSize(32, 32));
    for (int kind = 1; kind <= 6; ++kind) {
        EXPECT_GE(DesignPixels(kind).width(), 32) << kind;
        EXPECT_GE(DesignPixels(kind).height(), 32) << kind;
    }
    EXPECT_EQ(MuralPixels(3, 2), QSize(96, 64));
}

// The scaled size is the one libjpeg itself decodes to at that scale.
TEST(WorkingScale, ScaledSizeIsWhatLibjpegDecodes)
{
    for (const QSize size : {QSize(101, 67), QSize(64, 64), QSize(9, 1), QSize(1, 1), QSize(1023, 17)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&out, "JPEG"));
        for (unsigned scale : {1u, 2u, 4u, 8u}) {
            jpeg_decompress_struct info{};
            jpeg_error_mgr errors{};
            info.err = jpeg_std_error(&errors);
            jpeg_create_decompress(&info);
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                         static_cast<unsigned long>(jpeg.size()));
            ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
            info.scale_num = 1;
            info.scale_denom = scale;
            jpeg_calc_output_dimensions(&info);
            EXPECT_EQ(ScaledPictureSize(size, int(scale)), QSize(int(info.output_width), int(info.output_height)))
                << size.width() << "x" << size.height() << " 1/" << scale;
            jpeg_destroy_decompress(&info);
        }
    }
}

TEST(WorkingScale, CropsMapBetweenFullAndWorkingPixels)
{
    const QSize full(4000, 3000), working(500, 375);
    const QRectF crop(800, 600, 1600, 1200);
    EXPECT_EQ(MapCrop(crop, full, working), QRectF(100, 75, 200, 150));
    EXPECT_EQ(MapCrop(MapCrop(crop, full, working), working, full), crop);
    EXPECT_TRUE(MapCrop(QRectF(), full, working).isNull());  // the whole picture stays the whole picture
    EXPECT_EQ(MapCrop(crop, full, full), crop);
}

}  // namespace
