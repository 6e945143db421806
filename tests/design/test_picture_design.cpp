// Designs and murals straight from picture files: the same design as from
// the picture loaded whole (a JPEG read row by row included), the frame chosen
// from the picture's upright size, and a frame or a file refused with nothing
// made.

#include <gtest/gtest.h>

#include <array>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QTransform>

#include "design/uPictureDesign.h"
#include "design/uWorkingPicture.h"

namespace {

// GoogleTest builds a fresh fixture for each test, so FDir starts empty every time and is deleted
// with its files when the test ends. Files saved by one test cannot be picked up by the next.
class PictureDesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these are static rather than locals that would vanish when this function returns.
        static int argc = 1;
        static char name[] = "test_picture_design";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so one that another suite already created
        // is kept.
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    QTemporaryDir FDir;
};

// Red rises to the right, blue rises downwards, and green jumps between 50 and 210 in blocks 7
// wide and 11 high. A crop that is shifted, turned or wrongly scaled therefore takes in other
// colours.
QImage photoLike(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Multiplying before dividing matters in integers: at x = 60 of w = 120 red is 15300 / 120 =
    // 127, whereas x / w would be 0 throughout.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(255 * x / w, (x / 7 + y / 11) % 2 ? 210 : 50, 255 * y / h));
    return img;
}

// picture saved as a JPEG stored a quarter turn to the left, with an EXIF
// orientation tag (6) that turns it right again to view.
bool saveTurnedRight(const QImage& picture, const QString& path)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Qt turns clockwise for positive angles, so -90 is a quarter turn left: a 2400 x 1800 picture
    // is stored as 1800 x 2400.
    if (!picture.transformed(QTransform().rotate(-90)).save(&buffer, "JPEG"))
        return false;
    // Gives the low bytes of v, highest first, so be(0x0112, 2) is 01 12. This order has to agree
    // with the "MM" mark in the header below, which declares big-endian numbers.
    const auto be = [](std::uint32_t v, int bytes) {
        QByteArray out;
        for (int i = bytes - 1; i >= 0; --i)
            out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    // One directory holding one tag: orientation (274), a short, 6.
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2a", 10) + be(8, 4) + be(1, 2) + be(0x0112, 2) + be(3, 2) +
                            be(1, 4) + be(6, 2) + be(0, 2) + be(0, 4);
    QFile file(path);
    // The EXIF segment goes right after the two-byte start marker of the JPEG, and the rest of the
    // file follows unchanged. The segment's length counts its own two bytes but not the FF E1
    // marker: 32 bytes of exif give 34. The file is closed when it goes out of scope, so the
    // caller can read it at once.
    return file.open(QIODevice::WriteOnly) &&
           file.write(jpeg.left(2) + QByteArray("\xff\xe1", 2) + be(std::uint32_t(exif.size() + 2), 2) + exif +
                      jpeg.mid(2)) > 0;
}

TMoriIdentity identity()
{
    // Rising bytes make neighbours differ, so an identity byte that is lost or moved shows up when
    // records are compared.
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
        // The expected designs start from the saved file read back, not from photoLike itself,
        // because JPEG is lossy and its pixels differ from those drawn.
        QImage loaded;
        ASSERT_TRUE(LoadPicture(path, loaded).Ok());
        const QRectF part(10, 5, 60, 60);
        QSize seenUpright, seenDecoded;
        // The frame callback is told the picture's sizes, sets the crop and returns a fault text.
        // An empty text accepts the frame; the refusal test below returns a non-empty one.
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
        // Tile takes the row first while the grid gives columns first, so in a {2, 1} mural
        // Tile(0, 1) is the second of two tiles side by side.
        EXPECT_EQ(mural.Mural.Tile(0, 1).Record, expected.Tile(0, 1).Record);
    }
}

// A picture larger than its design needs is decoded at the scale the design
// needs (DesignScale) and the frame, chosen in the full picture's pixels, is
// taken at that scale: the same design as from the picture loaded so.
TEST_F(PictureDesignTest, ABigPictureIsDecodedAtTheScaleItsDesignNeeds)
{
    const QImage big = photoLike(2400, 1800);
    struct Case {
        const char* name;
        const char* file;
        bool turned;  // stored on its side with an orientation tag
        int kind;
        QRectF frame;  // in the upright picture's pixels; null: whole
        int scale;
    };
    // The scale follows from the frame as well as the kind: the same a.jpg is read at 8 when
    // whole, but at 2 for a frame of 300 x 280, which leaves 150 x 140 pixels.
    const std::array<Case, 7> cases{{
        {"jpeg whole", "a.jpg", false, 0, {}, 8},
        {"jpeg dress", "a.jpg", false, 1, {}, 4},
        {"jpeg small frame", "a.jpg", false, 0, {301, 97, 300, 280}, 2},
        {"png whole", "a.png", false, 0, {}, 8},
        {"png frame", "a.png", false, 5, {3, 5, 900, 901}, 2},
        {"turned jpeg", "t.jpg", true, 0, {10, 700, 500, 500}, 2},
        {"turned jpeg at full scale", "t.jpg", true, 0, {10, 700, 200, 200}, 1},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = FDir.filePath(QString::fromLatin1(c.file));
        // Cases share files, so each file is written only by the first case that names it. The
        // mural at the end of this test also reads the a.png saved here.
        if (!QFileInfo::exists(path) && !c.turned)
            ASSERT_TRUE(big.save(path));
        if (!QFileInfo::exists(path) && c.turned)
            ASSERT_TRUE(saveTurnedRight(big, path));
        const TPictureLoad probe = ProbePicture(path);
        ASSERT_TRUE(probe.Ok());
        ASSERT_EQ(probe.Turned, c.turned);
        // For t.jpg this holds only if the tag is applied, since the stored size is 1800 x 2400
        // and the upright one 2400 x 1800.
        ASSERT_EQ(probe.Upright(), big.size());
        const int scale = DesignScale(big.size(), c.frame, DesignPixels(c.kind));
        ASSERT_EQ(scale, c.scale);
        QImage loaded;
        const TPictureLoad load = LoadPicture(path, loaded, scale);
        ASSERT_TRUE(load.Ok());
        ASSERT_EQ(loaded.size(), ScaledPictureSize(big.size(), scale));
        QSize seen;
        // The frame is handed over in full upright pixels, undivided; bringing it to the decoded
        // scale is left to MakeDesignFromFile.
        const auto frame = [&](QSize upright, QSize, QRectF& crop) {
            seen = upright;
            crop = c.frame;
            return QString();
        };
        const TPictureDesign made =
            MakeDesignFromFile(path, c.kind, RdcPerceptual, QStringLiteral("t"), identity(), {}, frame);
        ASSERT_TRUE(made.IsLoaded());
        EXPECT_FALSE(made.Load.Scaled()) << "decoded at the scale asked for, not cut down for the pixel limit";
        EXPECT_EQ(made.Load.Turned, c.turned);
        EXPECT_EQ(made.Load.Upright(), big.size());
        EXPECT_EQ(seen, big.size());
        TDesignOptions options;
        // Dividing by hand gives the crop that MakeDesign needs in the smaller picture: {301, 97,
        // 300, 280} at scale 2 becomes {150.5, 48.5, 150, 140}. The fractions are kept, not
        // rounded here. Turned pictures need no swap of x and y, because loaded is already
        // upright.
        options.Crop = c.frame.isNull() ? QRectF()
                                        : QRectF(c.frame.x() / scale, c.frame.y() / scale, c.frame.width() / scale,
                                                 c.frame.height() / scale);
        const TDesign expected = MakeDesign(loaded, c.kind, RdcPerceptual, QStringLiteral("t"), identity(), options);
        EXPECT_EQ(made.Design.Record, expected.Record);
    }
    // A mural needs more pixels than one design: an 8 x 6 one is made at
    // half size where one design is made at a quarter.
    const QString path = FDir.filePath(QStringLiteral("a.png"));
    const auto whole = [](QSize, QSize, QRectF& crop) {
        crop = QRectF();
        return QString();
    };
    const TPictureDesign mural = MakeMuralFromFile(path, {8, 6}, RdcPopular, QStringLiteral("m"), identity(), {}, whole);
    ASSERT_TRUE(mural.IsLoaded());
    EXPECT_EQ(mural.Load.Loaded, QSize(1200, 900));
    QImage half;
    ASSERT_TRUE(LoadPicture(path, half, 2).Ok());
    const TMural expected = MakeMural(half, {8, 6}, RdcPopular, QStringLiteral("m"), identity(), {});
    ASSERT_TRUE(mural.Mural.IsValid());
    // The last tile of the grid, row 5 of 6 and column 7 of 8, so an error in tile offsets that
    // adds up across the mural would show here.
    EXPECT_EQ(mural.Mural.Tile(5, 7).Record, expected.Tile(5, 7).Record);
}

TEST_F(PictureDesignTest, ARefusedFrameOrFileMakesNothing)
{
    const QString path = FDir.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(photoLike(64, 48).save(path));
    const auto outside = [](QSize, QSize, QRectF&) { return QStringLiteral("outside"); };
    const auto whole = [](QSize, QSize, QRectF&) { return QString(); };
    // The file itself is readable, so the refusal comes from the frame alone. Its text must arrive
    // unchanged in FrameFault, and IsLoaded must be false even though the picture could be opened.
    const TPictureDesign refused = MakeDesignFromFile(path, 0, RdcPopular, QStringLiteral("t"), identity(), {}, outside);
    EXPECT_FALSE(refused.IsLoaded());
    EXPECT_EQ(refused.FrameFault, QStringLiteral("outside"));
    EXPECT_FALSE(refused.Design.IsValid());
    const TPictureDesign muralRefused =
        MakeMuralFromFile(path, {2, 2}, RdcPopular, QStringLiteral("t"), identity(), {}, outside);
    EXPECT_EQ(muralRefused.FrameFault, QStringLiteral("outside"));
    EXPECT_FALSE(muralRefused.Mural.IsValid());

    // The frame callback here accepts anything, which leaves the missing file as the only cause of
    // failure.
    const TPictureDesign missing =
        MakeDesignFromFile(FDir.filePath(QStringLiteral("none.jpg")), 0, RdcPopular, QStringLiteral("t"), identity(), {}, whole);
    EXPECT_EQ(missing.Load.Fault, TPictureFault::NotAFile);
    EXPECT_FALSE(missing.Design.IsValid());
}

// No picture is opened, so this needs neither the fixture nor an application object.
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
        // Only the stored size is filled in, so the turn has to be found from the decoded size:
        // 4000 x 3000 decoded to 750 x 1000 changed from wide to tall, and the full upright size
        // is 3000 x 4000.
        load.Size = c.stored;
        EXPECT_EQ(UprightSize(load, c.decoded), c.upright);
    }
}
