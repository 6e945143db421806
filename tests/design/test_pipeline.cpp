// The design pipeline: picture -> record, codes and preview -> framed sheet.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>

#include <QtCore/QCryptographicHash>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>

#include "design/uDesignPipeline.h"
#include "design/uMural.h"
#include "imaging/uFMXProcSheet.h"
#include "imaging/uPictureFile.h"
#include "design/uTobiMoriQRPack.h"

namespace {

class PipelineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_pipeline";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

// Player "ABC" of village "XYZ". With marked, the bytes around the names are
// marked so that a byte put in the wrong place shows; without, they are zero,
// as in the command-line tests' registration.
TMoriIdentity identityAbcXyz(bool marked = true)
{
    TMoriIdentity id{};
    for (int i = 0; marked && i < MoriIdentitySize; ++i)
        id[i] = static_cast<std::uint8_t>(0x80 + i);
    const char player[] = {'A', 0, 'B', 0, 'C', 0};
    const char village[] = {'X', 0, 'Y', 0, 'Z', 0};
    for (int i = 0; i < 2 * MoriNameUnits; ++i) {
        id[MoriPlayerOffset - MoriIdHeadOffset + i] = i < 6 ? static_cast<std::uint8_t>(player[i]) : 0;
        id[MoriVillageOffset - MoriIdHeadOffset + i] = i < 6 ? static_cast<std::uint8_t>(village[i]) : 0;
    }
    return id;
}

// Every pixel different, a half-transparent strip along the top.
QImage goldenPicture()
{
    QImage img(150, 110, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgba((x * 37 + y * 11) & 0xFF, (x * x / 7 + y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF,
                                     y < 20 ? 128 + x % 128 : 255));
    return img;
}

QByteArray recordBytes(const TDesign& d)
{
    return QByteArray(reinterpret_cast<const char*>(d.Record.data()), d.RecordSize());
}

}  // namespace

TEST_F(PipelineTest, RecordsOfEveryKindAndTypeAreTheKnownOnes)
{
    // The first 64 bits of the SHA-256 of each record (with the identity of
    // player ABC from village XYZ). A change here changes designs players
    // have already made. They last changed on purpose when translucent
    // pixels came to lie on white, median cut stopped losing colours and
    // plain designs came to carry kind byte 9.
    struct Case {
        int kind;
        int rdcType;
        const char* sha;
    };
    const std::array<Case, 14> cases = {{
        {0, 0, "3e194c073d5610c3"}, {0, 1, "22772bb492adb428"}, {1, 0, "82f5fa592247dce0"},
        {1, 1, "c2184bd1a98311e4"}, {2, 0, "94e13bc204b1c9f3"}, {2, 1, "a60d418d8913f8d1"},
        {3, 0, "6015a9b5e4b5d684"}, {3, 1, "cf9bb127f84efbb5"}, {4, 0, "f83d155d7b371cd9"},
        {4, 1, "ef46f72b85ad42ae"}, {5, 0, "41f378c15630fb38"}, {5, 1, "1706f292dde9f69a"},
        {6, 0, "ebb96a5df7a6b0d5"}, {6, 1, "5a9e3ad2a4d64774"},
    }};
    const TMoriIdentity id = identityAbcXyz(false);
    const QImage picture = goldenPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " type " << c.rdcType);
        const TDesign d = MakeDesign(picture, c.kind, c.rdcType, QStringLiteral("衣装"), id);
        ASSERT_TRUE(d.IsValid());
        EXPECT_EQ(d.Kind, c.kind);
        const QByteArray sha = QCryptographicHash::hash(recordBytes(d), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(sha.left(16), QByteArray(c.sha));
        // The codes are the record's palette, and nothing beyond the design's
        // bytes is written.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(d.Record[MoriPaletteOffset + i], static_cast<std::uint8_t>(d.Codes[i] & 0xFF));
        for (int i = d.RecordSize(); i < MoriSize; ++i)
            ASSERT_EQ(d.Record[i], 0) << i;
    }
}

// The choices beyond kind and the first two types: the perceptual type on
// every kind, dithering, and mural tiles with shared and with their own
// colours. Pinned like the records above, so that moving the reduction's
// code around cannot change a design unseen.
TEST_F(PipelineTest, PerceptualDitheredAndMuralRecordsAreTheKnownOnes)
{
    struct Case {
        const char* what;
        std::function<QByteArray(const QImage&)> make;
        const char* sha;
    };
    const TMoriIdentity id = identityAbcXyz(false);
    auto design = [id](int kind, int rdcType, bool dither) {
        return [=](const QImage& picture) {
            TDesignOptions options;
            options.Dither = dither;
            return recordBytes(MakeDesign(picture, kind, rdcType, QStringLiteral("衣装"), id, options));
        };
    };
    auto mural = [id](TMuralGrid grid, bool dither, bool ownColors) {
        return [=](const QImage& picture) {
            TMuralOptions options;
            options.Dither = dither;
            options.PerTilePalette = ownColors;
            QByteArray all;
            for (const TDesign& tile : MakeMural(picture, grid, 2, QStringLiteral("壁"), id, options).Tiles)
                all += recordBytes(tile);
            return all;
        };
    };
    const std::array<Case, 15> cases = {{
        {"plain, type 3", design(0, 2, false), "7965335516f2e694"},
        {"PRO 1, type 3", design(1, 2, false), "d08f1c74d2a8cd18"},
        {"PRO 2, type 3", design(2, 2, false), "cd64d5fedf1aa39d"},
        {"PRO 3, type 3", design(3, 2, false), "b24a64d6df9e14f8"},
        {"PRO 4, type 3", design(4, 2, false), "5eaf8dc75a4eb9bd"},
        {"PRO 5, type 3", design(5, 2, false), "e367e17002f500af"},
        {"PRO 6, type 3", design(6, 2, false), "91ebf8efd5142082"},
        {"plain, type 1 dithered", design(0, 0, true), "96bcccda6b849b77"},
        {"plain, type 2 dithered", design(0, 1, true), "94552c04c358b058"},
        {"plain, type 3 dithered", design(0, 2, true), "126fa7db0211653d"},
        {"PRO 4, type 3 dithered", design(4, 2, true), "8c2628fa51c26ee8"},
        {"PRO 1, type 1 dithered", design(1, 0, true), "7f92cec0d0aecaa1"},
        {"mural 2x2, shared colours", mural({2, 2}, false, false), "2e3770dc10945fc7"},
        {"mural 3x1, shared colours, dithered", mural({3, 1}, true, false), "d3a25d84314253b1"},
        {"mural 2x2, own colours, dithered", mural({2, 2}, true, true), "339a5578ba6c0565"},
    }};
    const QImage picture = goldenPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = c.make(picture);
        ASSERT_FALSE(bytes.isEmpty());
        const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(sha.left(16).toStdString(), std::string(c.sha));
    }
}

TEST_F(PipelineTest, TitleIsCutByOneRule)
{
    struct Case {
        QString name;
        QString title;
    };
    // U+1F338 (cherry blossom) is two UTF-16 units; a lone first half is what a
    // 12-unit edit box leaves of it.
    const std::array<Case, 6> cases = {{
        {QString(), QString()},
        {QStringLiteral("春"), QStringLiteral("春")},
        {QStringLiteral("abcdefghijklmnopq"), QStringLiteral("abcdefghijkl")},
        {QStringLiteral("abcdefghijk\U0001F338"), QStringLiteral("abcdefghijk")},
        {QStringLiteral("abcdefghij\U0001F338xyz"), QStringLiteral("abcdefghij\U0001F338")},
        {QStringLiteral("abcdefghijk") + QChar(0xD83C), QStringLiteral("abcdefghijk")},
    }};
    const QImage picture = goldenPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(DesignTitle(c.name), c.title);
        for (const int kind : {0, 4}) {
            const TDesign d = MakeDesign(picture, kind, 0, c.name, identityAbcXyz());
            EXPECT_EQ(QString::fromStdU16String(MoriGetText(d.Record, MoriTitleOffset, MoriTitleUnits)), c.title);
        }
    }
}

TEST_F(PipelineTest, IdentityAndWhatNoDesignLeaves)
{
    const TMoriIdentity id = identityAbcXyz();
    const TDesign made = MakeDesign(goldenPicture(), 0, 1, QStringLiteral("x"), id);
    // A plain design says it is one, whatever kind the registered design was.
    TMoriIdentity plain = id;
    plain[MoriKindOffset - MoriIdTailOffset + MoriIdHeadSize] = MoriPlainKind;
    EXPECT_EQ(MoriGetIdentity(made.Record), plain);
    const auto [player, village] = MoriGetNames(made.Record);
    EXPECT_EQ(player, u"ABC");
    EXPECT_EQ(village, u"XYZ");

    // No picture, or a crop beside it: no design, a record of the identity alone.
    TMori identityOnly{};
    MoriPutIdentity(identityOnly, id);
    struct Case {
        const char* what;
        QImage picture;
        QRectF crop;
    };
    const std::array<Case, 3> cases = {{
        {"empty picture", QImage(), QRectF()},
        {"crop outside", goldenPicture(), QRectF(200, 0, 20, 20)},
        {"crop of no size", goldenPicture(), QRectF(10, 10, 0, 5)},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int kind : {0, 3}) {
            TDesignOptions options;
            options.Crop = c.crop;
            const TDesign d = MakeDesign(c.picture, kind, 0, QStringLiteral("x"), id, options);
            EXPECT_FALSE(d.IsValid());
            EXPECT_EQ(d.Kind, kind);
            EXPECT_EQ(d.Record, identityOnly);
        }
    }

    EXPECT_THROW((void)MakeDesign(goldenPicture(), 7, 0, QStringLiteral("x"), id), std::invalid_argument);
    EXPECT_THROW((void)MakeDesign(goldenPicture(), -1, 0, QStringLiteral("x"), id), std::invalid_argument);
    EXPECT_THROW((void)MakeDesignSheet(made.Record, QStringLiteral("x"), 7, QString()), std::invalid_argument);
}

TEST_F(PipelineTest, CropMakesTheDesignOfThatPart)
{
    const QImage picture = goldenPicture();
    struct Case {
        QRectF crop;
        QRect part;  // the whole pixels it stands for
    };
    const std::array<Case, 3> cases = {{
        {QRectF(10, 30, 64, 48), QRect(10, 30, 64, 48)},
        {QRectF(10.5, 30.25, 63, 47.5), QRect(10, 30, 64, 48)},  // widened to whole pixels
        {QRectF(-20, 100, 400, 40), QRect(0, 100, 150, 10)},     // cut to the picture
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part.x() << "," << c.part.y());
        for (const int kind : {0, 2}) {
            TDesignOptions options;
            options.Crop = c.crop;
            const TDesign cropped = MakeDesign(picture, kind, 1, QStringLiteral("c"), identityAbcXyz(), options);
            const TDesign expected = MakeDesign(picture.copy(c.part), kind, 1, QStringLiteral("c"), identityAbcXyz());
            ASSERT_TRUE(cropped.IsValid());
            EXPECT_EQ(cropped.Record, expected.Record);
            EXPECT_EQ(cropped.Preview, expected.Preview);
        }
    }
}

// A photo read row by row gives the design of the whole picture loaded, for
// every kind, with and without a crop (inside, cut to the picture, holding
// no pixel), for sizes where a part of the shrink has its own size or one
// pixel, and for grey and progressive files.
TEST_F(PipelineTest, APhotoReadRowByRowGivesTheDesignOfTheWholePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage photo = goldenPicture().convertToFormat(QImage::Format_RGB32);
    struct File {
        const char* name;
        QImage picture;
        bool progressive;
    };
    const std::array<File, 4> files = {{
        {"photo.jpg", photo, false},
        {"progressive.jpg", photo.scaled(211, 157), true},
        {"grey.jpg", photo.convertToFormat(QImage::Format_Grayscale8), false},
        {"small.jpg", photo.scaled(64, 33), false},
    }};
    const std::array<QRectF, 4> crops = {
        QRectF(), QRectF(10.5, 30.25, 63, 47.5), QRectF(-20, 60, 400, 40), QRectF(5, 5, 0, 0)};
    for (const File& f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        QImageWriter writer(path, "jpeg");
        writer.setProgressiveScanWrite(f.progressive);
        ASSERT_TRUE(writer.write(f.picture));
        QImage whole;
        ASSERT_TRUE(LoadPicture(path, whole).Ok());
        for (int kind = 0; kind <= 6; ++kind)
            for (const QRectF& crop : crops) {
                SCOPED_TRACE(testing::Message() << f.name << " kind " << kind << " crop " << crop.x() << "," << crop.y()
                                                << " " << crop.width() << "x" << crop.height());
                TDesignOptions options;
                options.Crop = crop;
                options.Dither = kind % 2 == 1;
                TPictureLoad load;
                const std::unique_ptr<TPictureRows> rows = OpenPictureRows(path, load);
                ASSERT_NE(rows, nullptr);
                TDesign byRows;
                ASSERT_TRUE(MakeDesign(*rows, kind, 2, QStringLiteral("r"), identityAbcXyz(), options, byRows));
                const TDesign expected = MakeDesign(whole, kind, 2, QStringLiteral("r"), identityAbcXyz(), options);
                EXPECT_EQ(byRows.IsValid(), expected.IsValid());
                EXPECT_EQ(byRows.Record, expected.Record);
                EXPECT_EQ(byRows.Codes, expected.Codes);
                EXPECT_EQ(byRows.Preview, expected.Preview);
            }
    }
}

TEST_F(PipelineTest, BackgroundAndDitheringReachTheReduction)
{
    // The golden picture's top strip is half transparent: the colour it lies
    // on must show in the design, and dithering must change the pixels.
    const TMoriIdentity id = identityAbcXyz();
    const TDesign white = MakeDesign(goldenPicture(), 0, 0, QStringLiteral("x"), id);
    TDesignOptions black;
    black.Background = 0xFF000000;
    TDesignOptions dither;
    dither.Dither = true;
    EXPECT_NE(MakeDesign(goldenPicture(), 0, 0, QStringLiteral("x"), id, black).Record, white.Record);
    EXPECT_NE(MakeDesign(goldenPicture(), 0, 0, QStringLiteral("x"), id, dither).Record, white.Record);
    // The alpha byte of the background is not a switch: white is white.
    TDesignOptions clearWhite;
    clearWhite.Background = 0x00FFFFFF;
    EXPECT_EQ(MakeDesign(goldenPicture(), 0, 0, QStringLiteral("x"), id, clearWhite).Record, white.Record);
}

TEST_F(PipelineTest, KeptPictureGivesTheSameDesignsWhateverCameBefore)
{
    // A kept picture answers a run of clicks as a fresh call would: kinds,
    // types and dithering in turn, a crop set, moved and dropped, another
    // background, and back to earlier choices that its kept shrink serves.
    const QImage picture = goldenPicture();
    const TDesignSource source(picture);
    struct Step {
        int kind, type;
        bool dither;
        QRectF crop;
        QRgb background;
    };
    const QRectF none;
    const std::array<Step, 12> steps{{
        {0, 0, false, none, 0xFFFFFFFF},
        {0, 1, false, none, 0xFFFFFFFF},
        {0, 2, true, none, 0xFFFFFFFF},
        {4, 0, false, none, 0xFFFFFFFF},
        {4, 2, false, none, 0xFFFFFFFF},
        {4, 2, false, QRectF(10, 30, 64, 48), 0xFFFFFFFF},
        {4, 1, true, QRectF(12, 30, 64, 48), 0xFFFFFFFF},
        {4, 1, true, QRectF(12, 30, 64, 48), 0xFF000000},
        {0, 0, false, none, 0xFF000000},
        {0, 0, false, none, 0xFFFFFFFF},
        {3, 1, false, QRectF(0, 0, 0, 0), 0xFFFFFFFF},  // an empty crop gives no design
        {4, 0, false, none, 0xFFFFFFFF},
    }};
    EXPECT_FALSE(source.Kept(0, none, 0xFFFFFF)) << "nothing is shrunk before it is asked for";
    EXPECT_FALSE(source.Kept(7, none, 0xFFFFFF));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i);
        TDesignOptions options;
        options.Crop = st.crop;
        options.Dither = st.dither;
        options.Background = st.background;
        const TDesign kept = MakeDesign(source, st.kind, st.type, QStringLiteral("k"), identityAbcXyz(), options);
        const TDesign fresh = MakeDesign(picture, st.kind, st.type, QStringLiteral("k"), identityAbcXyz(), options);
        EXPECT_EQ(kept.IsValid(), fresh.IsValid());
        EXPECT_EQ(kept.Record, fresh.Record);
        EXPECT_EQ(kept.Codes, fresh.Codes);
        EXPECT_EQ(kept.Preview, fresh.Preview);
        // What was just made is kept (the alpha byte aside); another crop of
        // the same kind is not.
        EXPECT_TRUE(source.Kept(st.kind, st.crop, st.background));
        EXPECT_TRUE(source.Kept(st.kind, st.crop, st.background & 0xFFFFFFu));
        EXPECT_FALSE(source.Kept(st.kind, QRectF(1, 1, 5, 5), st.background));
    }
}

TEST_F(PipelineTest, SheetFramesTheRecordsSymbols)
{
    struct Case {
        int kind;
        QSize qr;
    };
    const std::array<Case, 2> cases = {{{0, {202, 202}}, {5, {776, 194}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const TDesign d = MakeDesign(goldenPicture(), c.kind, 0, QStringLiteral("abcdefghijk\U0001F338"),
                                     identityAbcXyz());
        const QImage sheet = MakeDesignSheet(d.Record, QStringLiteral("abcdefghijk\U0001F338"), c.kind,
                                             QStringLiteral("TAWNEL STUDIO"));
        ASSERT_EQ(sheet.size(), c.qr + QSize(32, 48));

        QImage symbols;
        if (c.kind == 0)
            MoriToQR(d.Record, symbols);
        else
            MoriToProQR(d.Record, symbols);
        EXPECT_EQ(sheet.copy(16, 32, c.qr.width(), c.qr.height()), symbols.convertToFormat(sheet.format()));

        // The sheet shows the title the record holds.
        QImage framed = symbols;
        FrameQRSheet(framed, QStringLiteral("abcdefghijk"), c.kind, QStringLiteral("TAWNEL STUDIO"));
        EXPECT_EQ(sheet, framed);
    }
}
