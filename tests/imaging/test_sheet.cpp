// Template sheet, QR code sheet and the built-in pictures.

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "imaging/uFMXProcSheet.h"
#include "resources/uResources.h"

namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Front = 0xFFFF2D2D;
constexpr QRgb Back = 0xFFFF8C2D;
constexpr QRgb RightSleeve = 0xFF2DFFFF;
constexpr QRgb LeftSleeve = 0xFF2DFF2D;

// Text is drawn in black; nothing else on the sheets comes near it.
bool isInk(QRgb c)
{
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
}

struct InkBox {
    int count = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    [[nodiscard]] double centreX() const { return (left + right + 1) / 2.0; }
    [[nodiscard]] double centreY() const { return (top + bottom + 1) / 2.0; }
};

InkBox inkIn(const QImage& img, const QRect& r)
{
    InkBox box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (isInk(img.pixel(x, y))) {
                ++box.count;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class SheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_sheet";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);  // text drawing needs the font database
    }
};

struct Sample {
    int x, y;
    QRgb colour;
};

struct TemplateCase {
    int proKind;
    QSize size;
    std::array<Sample, 12> samples;  // unused slots repeat an earlier one
};

// Corners of every area, one pixel on each side of every border: the areas
// must be exactly where the colour reduction cuts the picture.
const std::array<TemplateCase, 3> TemplateCases = {{
    {0, {128, 192}, {{
         {0, 0, RightSleeve}, {31, 63, RightSleeve}, {0, 64, White}, {31, 150, White},
         {32, 0, Front}, {95, 95, Front}, {32, 96, Back}, {95, 170, Back},
         {96, 0, LeftSleeve}, {127, 63, LeftSleeve}, {127, 64, White}, {96, 150, White},
     }}},
    {4, {128, 128}, {{
         {0, 0, RightSleeve}, {31, 31, RightSleeve}, {0, 32, White}, {31, 100, White},
         {32, 0, Front}, {95, 63, Front}, {32, 64, Back}, {95, 100, Back},
         {96, 0, LeftSleeve}, {127, 31, LeftSleeve}, {127, 32, White}, {96, 100, White},
     }}},
    {5, {64, 128}, {{
         {0, 0, Front}, {63, 0, Front}, {0, 63, Front}, {63, 63, Front},
         {0, 64, Back}, {63, 64, Back}, {0, 110, Back}, {63, 110, Back},
         {0, 0, Front}, {0, 0, Front}, {0, 0, Front}, {0, 0, Front},
     }}},
}};

}  // namespace

TEST_F(SheetTest, TemplateAreasLieWhereTheReductionCutsThePicture)
{
    for (const TemplateCase& c : TemplateCases) {
        SCOPED_TRACE(testing::Message() << "ProKind " << c.proKind);
        const QImage sheet = TemplateSheet(c.proKind);
        ASSERT_EQ(sheet.size(), c.size);
        for (const Sample& s : c.samples) {
            SCOPED_TRACE(testing::Message() << "at " << s.x << "," << s.y);
            EXPECT_EQ(sheet.pixel(s.x, s.y), s.colour);
        }
        // Each area carries its label, drawn in black around its centre.
        const QRect front = c.size.width() == 128 ? QRect(32, 0, 64, c.size.height() / 2)
                                                  : QRect(0, 0, 64, c.size.height() / 2);
        const InkBox label = inkIn(sheet, front);
        EXPECT_GT(label.count, 20);
        EXPECT_NEAR(label.centreX(), front.center().x() + 0.5, 4);
        EXPECT_NEAR(label.centreY(), front.center().y() + 0.5, 4);
    }
}

TEST_F(SheetTest, TemplateSizesAndWatermark)
{
    const std::array<QSize, 6> sizes = {{{128, 192}, {128, 192}, {64, 192}, {128, 128}, {128, 128}, {64, 128}}};
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        const QImage sheet = TemplateSheet(kind);
        EXPECT_EQ(sheet.size(), sizes[kind]);
        // The grey watermark at half opacity in the bottom strip, nowhere darker.
        int marked = 0;
        for (int y = sheet.height() - 10; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const QRgb c = sheet.pixel(x, y);
                EXPECT_FALSE(isInk(c));
                if (c != White && c != Front && c != Back)
                    ++marked;
            }
        EXPECT_GT(marked, 20);
        // The maker's name whole: nothing of it on the sheet's side edges,
        // where a name too wide for the garment would be cut.
        for (int y = sheet.height() - 10; y < sheet.height(); ++y)
            for (const int x : {0, sheet.width() - 1}) {
                const QRgb c = sheet.pixel(x, y);
                EXPECT_TRUE(c == White || c == Front || c == Back) << x << "," << y;
            }
    }
    EXPECT_THROW((void)TemplateSheet(-1), std::invalid_argument);
    EXPECT_THROW((void)TemplateSheet(6), std::invalid_argument);
}

TEST_F(SheetTest, SaveTemplateSheetWritesTheDrawingOrSaysWhyNot)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kind4.png"));
    SaveTemplateSheet(file, 3);
    const QImage back(file);
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), TemplateSheet(3));

    const QString nowhere = dir.filePath(QStringLiteral("missing/folder/t.png"));
    EXPECT_THROW(SaveTemplateSheet(nowhere, 0), std::runtime_error);
    EXPECT_FALSE(QFile::exists(nowhere));
}

namespace {

const QString Footer = QStringLiteral("TAWNEL STUDIO");

// A stand-in for the encoder's picture: opaque, and different at every pixel
// so a shifted or scaled copy shows.
QImage patternPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, 128 + ((x ^ y) & 0x7F), (y * 5) & 0xFF));
    return img;
}

}  // namespace

TEST_F(SheetTest, PlainQRSheetFramesTheSymbolUnscaled)
{
    const QImage qr = patternPicture(202, 202);
    QImage sheet = qr;
    FrameQRSheet(sheet, QStringLiteral("衣装"), 0, Footer);
    ASSERT_EQ(sheet.size(), QSize(202 + 32, 202 + 48));
    EXPECT_EQ(sheet.format(), QImage::Format_ARGB32);
    EXPECT_EQ(sheet.copy(16, 32, 202, 202), qr);

    // The background repeats the tile from the top-left corner (checked in the
    // side margins, where no text is drawn; the right one ends mid-tile).
    QImage tile;
    LoadResourceBitmap(tile, QStringLiteral("BGSAKURA"));
    for (int y = 0; y < sheet.height(); ++y)
        for (const int x0 : {0, sheet.width() - 16})
            for (int x = x0; x < x0 + 16; ++x)
                ASSERT_EQ(sheet.pixel(x, y), tile.pixel(x % 32, y % 32)) << x << "," << y;

    // One title line centred over the symbol, one footer line centred under it.
    const InkBox title = inkIn(sheet, QRect(0, 0, sheet.width(), 32));
    EXPECT_GT(title.count, 10);
    EXPECT_NEAR(title.centreX(), 16 + 101, 3);
    EXPECT_NEAR(title.centreY(), 24, 3);
    const InkBox footer = inkIn(sheet, QRect(0, sheet.height() - 16, sheet.width(), 16));
    EXPECT_GT(footer.count, 10);
    EXPECT_NEAR(footer.centreX(), 16 + 101, 3);

    // The footer is the caller's text and nothing else: none leaves the strip bare.
    QImage bare = qr;
    FrameQRSheet(bare, QStringLiteral("衣装"), 0, QString());
    EXPECT_EQ(inkIn(bare, QRect(0, bare.height() - 16, bare.width(), 16)).count, 0);
    EXPECT_EQ(bare.copy(0, 0, bare.width(), bare.height() - 16), sheet.copy(0, 0, sheet.width(), sheet.height() - 16));
}

TEST_F(SheetTest, ProQRSheetCarriesFourNumberedCaptions)
{
    constexpr int Col = 194;
    const QImage qr = patternPicture(4 * Col, Col);
    for (const QString& title : {QStringLiteral("Sakura"), QString()}) {
        SCOPED_TRACE(title.toStdString());
        QImage sheet = qr;
        FrameQRSheet(sheet, title, 4, Footer);
        ASSERT_EQ(sheet.size(), QSize(4 * Col + 32, Col + 48));
        EXPECT_EQ(sheet.copy(16, 32, 4 * Col, Col), qr);

        std::array<QImage, 4> captions;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const QRect band(16 + i * Col, 0, Col, 32);
            const InkBox caption = inkIn(sheet, band);
            EXPECT_GT(caption.count, 10);
            EXPECT_NEAR(caption.centreX(), 16 + (i + 0.5) * Col, 3);
            captions[i] = sheet.copy(band);
        }
        // Same title, different page numbers.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                EXPECT_NE(captions[i], captions[j]) << i << " vs " << j;

        // The footer only under the rightmost symbol.
        const int bottom = sheet.height() - 16;
        EXPECT_EQ(inkIn(sheet, QRect(0, bottom, 16 + 3 * Col, 16)).count, 0);
        const InkBox footer = inkIn(sheet, QRect(16 + 3 * Col, bottom, Col + 16, 16));
        EXPECT_GT(footer.count, 10);
        EXPECT_NEAR(footer.centreX(), 16 + 3.5 * Col, 3);
    }
}

TEST_F(SheetTest, BuiltInPicturesAreWhiteGlyphsAndAPalePinkTile)
{
    for (const std::string_view name : ResourceGlyphNames) {
        SCOPED_TRACE(std::string(name));
        QImage glyph;
        LoadResourceBitmap(glyph, QString::fromLatin1(name.data(), name.size()));
        ASSERT_EQ(glyph.size(), QSize(ResourceGlyphSize, ResourceGlyphSize));
        ASSERT_EQ(glyph.format(), QImage::Format_ARGB32);
        int opaque = 0, clear = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const QRgb c = glyph.pixel(x, y);
                if (qAlpha(c) == 0) {
                    ++clear;
                    continue;
                }
                // White everywhere the glyph shows; the button gives the colour.
                ASSERT_EQ(c | 0xFF000000u, White) << x << "," << y;
                opaque += qAlpha(c) == 255;
            }
        EXPECT_GT(opaque, 150);
        EXPECT_GT(clear, 900);
    }

    QImage tile;
    LoadResourceBitmap(tile, QString::fromLatin1(ResourceTileName.data(), ResourceTileName.size()));
    ASSERT_EQ(tile.size(), QSize(ResourceTileSize, ResourceTileSize));
    QList<QRgb> colours;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const QRgb c = tile.pixel(x, y);
            ASSERT_EQ(qAlpha(c), 255);
            EXPECT_GE(qRed(c), 0xE0);
            EXPECT_GT(qRed(c), qGreen(c));  // pink, never grey or white
            if (!colours.contains(c))
                colours.append(c);
        }
    EXPECT_GT(colours.size(), 3);  // a pattern, not a flat fill

    QImage untouched(3, 3, QImage::Format_ARGB32);
    untouched.fill(0xFF123456);
    const QImage before = untouched;
    EXPECT_THROW(LoadResourceBitmap(untouched, QStringLiteral("NO_SUCH_PICTURE")), std::runtime_error);
    EXPECT_EQ(untouched, before);
}
