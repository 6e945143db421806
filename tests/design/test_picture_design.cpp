// Designs and murals straight from picture files: the same design as from
// the picture loaded whole (a JPEG read row by row included), the frame chosen
// from the picture's upright size, and a frame or a file refused with nothing
// made.

#include <gtest/gtest.h>

#include <array>

#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "design/uPictureDesign.h"

namespace {

class PictureDesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_picture_design";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    QTemporaryDir FDir;
};

QImage photoLike(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(255 * x / w, (x / 7 + y / 11) % 2 ? 210 : 50, 255 * y / h));
    return img;
}

TMoriIdentity identity()
{
    TMoriIdentity id{};
    for (int i = 0; i < MoriIdentitySize; ++i)
        id[i] = static_cast<std::uint8_t>(0x50 + i);
    return id;
}

}  // namespace

TEST_F(PictureDesignTest, AFilesDesignIsThePicturesDesignFromTheFrameChosen)
{
    for (const char* format : {"jpg", "png"}) {
        SCOPED_TRACE(format);
        const QString path = FDir.filePath(QStringLiteral("p.") + QString::fromLatin1(format));
        ASSERT_TRUE(photoLike(120, 90).save(path));
        QImage loaded;
        ASSERT_TRUE(LoadPicture(path, loaded).Ok());
        const QRectF part(10, 5, 60, 60);
        QSize seenUpright, seenDecoded;
        const auto frame = [&](QSize upright, QSize decoded, QRectF& crop) {
            seenUpright = upright;
            seenDecoded = decoded;
            crop = part;
            return QString();
        };
        for (int kind : {0, 4}) {
            const TPictureDesign made =
                MakeDesignFromFile(path, kind, RdcPerceptual, QStringLiteral("t"), identity(), {}, frame);
            ASSERT_TRUE(made.IsLoaded());
            ASSERT_TRUE(made.Design.IsValid());
            EXPECT_EQ(seenUpright, QSize(120, 90));
            EXPECT_EQ(seenDecoded, QSize(120, 90));
            TDesignOptions options;
            options.Crop = part;
            const TDesign expected = MakeDesign(loaded, kind, RdcPerceptual, QStringLiteral("t"), identity(), options);
            EXPECT_EQ(made.Design.Record, expected.Record);
        }
        const TPictureDesign mural =
            MakeMuralFromFile(path, {2, 1}, RdcPopular, QStringLiteral("m"), identity(), {}, frame);
        ASSERT_TRUE(mural.IsLoaded());
        TMuralOptions options;
        options.Crop = part;
        const TMural expected = MakeMural(loaded, {2, 1}, RdcPopular, QStringLiteral("m"), identity(), options);
        ASSERT_TRUE(mural.Mural.IsValid());
        EXPECT_EQ(mural.Mural.Tile(0, 1).Record, expected.Tile(0, 1).Record);
    }
}

TEST_F(PictureDesignTest, ARefusedFrameOrFileMakesNothing)
{
    const QString path = FDir.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(photoLike(64, 48).save(path));
    const auto outside = [](QSize, QSize, QRectF&) { return QStringLiteral("outside"); };
    const auto whole = [](QSize, QSize, QRectF&) { return QString(); };
    const TPictureDesign refused = MakeDesignFromFile(path, 0, RdcPopular, QStringLiteral("t"), identity(), {}, outside);
    EXPECT_FALSE(refused.IsLoaded());
    EXPECT_EQ(refused.FrameFault, QStringLiteral("outside"));
    EXPECT_FALSE(refused.Design.IsValid());
    const TPictureDesign muralRefused =
        MakeMuralFromFile(path, {2, 2}, RdcPopular, QStringLiteral("t"), identity(), {}, outside);
    EXPECT_EQ(muralRefused.FrameFault, QStringLiteral("outside"));
    EXPECT_FALSE(muralRefused.Mural.IsValid());

    const TPictureDesign missing =
        MakeDesignFromFile(FDir.filePath(QStringLiteral("none.jpg")), 0, RdcPopular, QStringLiteral("t"), identity(), {}, whole);
    EXPECT_EQ(missing.Load.Fault, TPictureFault::NotAFile);
    EXPECT_FALSE(missing.Design.IsValid());
}

TEST(PictureDesignUpright, TheStoredSizeTurnsWithThePictureItDecodedTo)
{
    struct Case {
        const char* name;
        QSize stored, decoded, upright;
    };
    const std::array<Case, 4> cases{{
        {"as stored", {400, 300}, {400, 300}, {400, 300}},
        {"turned by its tag", {400, 300}, {300, 400}, {300, 400}},
        {"decoded smaller", {4000, 3000}, {1000, 750}, {4000, 3000}},
        {"decoded smaller and turned", {4000, 3000}, {750, 1000}, {3000, 4000}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPictureLoad load;
        load.Size = c.stored;
        EXPECT_EQ(UprightSize(load, c.decoded), c.upright);
    }
}
