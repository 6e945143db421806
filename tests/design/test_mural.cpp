// Murals: the grid, the tiles' titles, records and palettes, the assembled
// view and the sheet's pages.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <stdexcept>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "design/uReadDesign.h"
#include "design/uMural.h"
#include "imaging/uFMXProcSheet.h"
#include "imaging/uMoriBitmap.h"

namespace {

// The fixture supplies the QGuiApplication that Qt needs for drawing text on images. Tests that
// only work on strings and numbers use plain TEST. It holds no other state, so each test builds
// its own picture and mural.
class MuralTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, because the application refers to these for its whole life.
        static int argc = 1;
        static char name[] = "test_mural";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

TMoriIdentity identity()
{
    TMoriIdentity id{};
    // Each byte gets a different value, so an identity stored out of order would not compare
    // equal.
    for (int i = 0; i < MoriIdentitySize; ++i)
        id[i] = static_cast<std::uint8_t>(0x40 + i);
    return id;
}

// Smooth gradients with a few hard edges: every tile of a mural gets
// different colours.
QImage photoLike(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // Red grows with x and green with y, while blue jumps between 60 and 200 in blocks of 17 by 23
    // pixels. A picture of one pixel works too: it gets red 0, green 0 and blue 60.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(255 * x / w, 255 * y / h, (x / 17 + y / 23) % 2 ? 200 : 60));
    return img;
}

// The colour of design pixel (x, y) as the record itself says: its palette
// position, the code in that slot, the game colour of that code.
QRgb recordPixel(const TMori& record, int x, int y)
{
    // A row of 32 pixels takes 16 bytes, two pixels to a byte, with the even x in the low half.
    // Pixel (5, 2) is in byte 108 + 32 + 2 = 142, in the high half.
    const std::uint8_t pair = record[108 + 16 * y + x / 2];
    const int position = x % 2 == 0 ? pair & 15 : pair >> 4;
    TMoriColors codes{};
    for (int i = 0; i < 15; ++i)
        codes[i] = record[MoriPaletteOffset + i];
    const TMoriPaletteRow& row = MoriPalette[static_cast<std::size_t>(PaletteIndexOfCode(position, codes))];
    return qRgb(row.R, row.G, row.B);
}

// Reads the 15 colour codes from the record's own bytes, so they can be compared with the tile's
// Codes and collected in a set to count different palettes.
TMoriColors recordCodes(const TMori& record)
{
    TMoriColors codes{};
    for (int i = 0; i < 15; ++i)
        codes[i] = record[MoriPaletteOffset + i];
    return codes;
}

}  // namespace

TEST(MuralGrid, OnlyOneToEightEachWayIsAGrid)
{
    struct Case {
        const char* text;
        bool ok;
        int columns, rows;
    };
    // Columns come first. Spaces and a capital X are accepted; a side of 0 or 9, a missing side, a
    // third number, a minus sign and an empty text are not.
    const std::array<Case, 12> cases = {{
        {"3x2", true, 3, 2}, {" 8X8 ", true, 8, 8}, {"1x1", true, 1, 1}, {"1 x 8", true, 1, 8},
        {"0x1", false, 0, 0}, {"9x1", false, 0, 0}, {"1x9", false, 0, 0}, {"3x", false, 0, 0},
        {"x2", false, 0, 0}, {"3x2x1", false, 0, 0}, {"-1x2", false, 0, 0}, {"", false, 0, 0},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from a valid grid that no case expects, so a refused text that still wrote to it
        // would show.
        TMuralGrid g{5, 5};
        EXPECT_EQ(ParseMuralGrid(QString::fromUtf8(c.text), g), c.ok);
        if (c.ok) {
            EXPECT_EQ(g.Columns, c.columns);
            EXPECT_EQ(g.Rows, c.rows);
        } else {
            EXPECT_EQ(g.Columns, 5);  // untouched
        }
    }
}

TEST(MuralTitle, PlaceAlwaysStaysWithinTwelveUnits)
{
    // Row and column count from 0, but the title counts from 1 and puts the row first: row 0,
    // column 1 gives "1-2".
    struct Case {
        std::u16string title;
        int row, column;
        std::u16string expected;
    };
    // A place such as " 8-8" takes four units, which leaves eight for the name. "ABCDEFG" and a
    // two-unit flower make nine, so the flower goes; after "ABCDEF" it ends exactly at eight and
    // stays. An empty name leaves no space before the place.
    const std::array<Case, 6> cases = {{
        {u"さくら", 0, 1, u"さくら 1-2"},
        {u"", 2, 0, u"3-1"},
        {u"ABCDEFGHIJKLMNOP", 7, 7, u"ABCDEFGH 8-8"},
        {u"ABCDEFGH", 0, 0, u"ABCDEFGH 1-1"},
        // A character of two units that would be cut in half goes whole.
        {u"ABCDEFG\U0001F338X", 3, 4, u"ABCDEFG 4-5"},
        {u"ABCDEF\U0001F338X", 3, 4, u"ABCDEF\U0001F338 4-5"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.title).toStdString());
        const QString t = MuralTileTitle(QString::fromStdU16String(c.title), c.row, c.column);
        EXPECT_EQ(t.toStdU16String(), c.expected);
        // QString counts UTF-16 units, the same measure as the limit, so the flower counts as two.
        EXPECT_LE(t.size(), MoriTitleUnits);
        // What the record stores is the whole title.
        EXPECT_EQ(DesignTitle(t), t);
    }
}

TEST_F(MuralTest, OneByOneIsThePlainDesignOfThePicture)
{
    // Translucent corners, so that the background reaches the reduction too.
    QImage picture = photoLike(150, 110);
    // Alpha rises from 0 at the left edge to 203 at x = 29, so the corner runs from clear to
    // nearly opaque.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            picture.setPixel(x, y, qRgba(200, 40, 40, 7 * x));
    for (int rdc : {RdcPopular, RdcMedianCut, RdcPerceptual})
        for (bool dither : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << rdc << " dither " << dither);
            TMuralOptions o;
            o.Dither = dither;
            o.Background = 0xFF203040;
            const TMural m = MakeMural(picture, {1, 1}, rdc, QStringLiteral("さくら"), identity(), o);
            ASSERT_TRUE(m.IsValid());
            ASSERT_EQ(m.Tiles.size(), 1u);
            TDesignOptions d;
            d.Dither = dither;
            d.Background = 0xFF203040;
            // The title has to be the one the mural gives its only tile, because the title is part
            // of the record and the records are compared whole.
            const TDesign plain = MakeDesign(picture, 0, rdc, QStringLiteral("さくら 1-1"), identity(), d);
            EXPECT_EQ(m.Tiles[0].Record, plain.Record);
            EXPECT_EQ(m.Tiles[0].Codes, plain.Codes);
            EXPECT_EQ(m.Tiles[0].Preview, plain.Preview);
        }
}

TEST_F(MuralTest, TilesAreRecordsOfTheUserWhosePixelsMakeTheAssembledView)
{
    const QImage picture = photoLike(300, 200);
    // Both ways of sharing a palette are tried with and without dithering, since the records must
    // agree with the view in all four.
    for (const auto& [perTile, dither] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "per tile " << perTile << " dither " << dither);
        TMuralOptions o;
        o.PerTilePalette = perTile;
        o.Dither = dither;
        const TMural m = MakeMural(picture, {3, 2}, RdcMedianCut, QStringLiteral("さくら"), identity(), o);
        ASSERT_TRUE(m.IsValid());
        ASSERT_EQ(m.Tiles.size(), 6u);
        ASSERT_EQ(m.Assembled.size(), QSize(96, 64));
        // Equal palettes collapse into one entry, so the size of the set tells whether the tiles
        // share one.
        std::set<TMoriColors> palettes;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                SCOPED_TRACE(testing::Message() << "tile " << r << "," << c);
                const TMori& rec = m.Tile(r, c).Record;
                TMoriIdentity plain = identity();
                // The identity is kept in the record as a head and a tail. This turns the kind
                // byte's offset in the record into its index in the joined array: its distance
                // into the tail, plus the head's length. A tile carries the plain kind there,
                // whatever the identity passed in had.
                plain[MoriKindOffset - MoriIdTailOffset + MoriIdHeadSize] = MoriPlainKind;
                EXPECT_EQ(MoriGetIdentity(rec), plain);
                EXPECT_EQ(MoriGetText(rec, MoriTitleOffset, MoriTitleUnits),
                          MuralTileTitle(QStringLiteral("さくら"), r, c).toStdU16String());
                EXPECT_EQ(recordCodes(rec), m.Tile(r, c).Codes);
                palettes.insert(recordCodes(rec));
                // Pixel (5, 3) of the tile in row 1, column 2 must be pixel (69, 35) of the view.
                // ASSERT stops at the first mismatch, which spares up to 1024 messages per tile.
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        ASSERT_EQ(recordPixel(rec, x, y), m.Assembled.pixel(32 * c + x, 32 * r + y))
                            << x << "," << y;
            }
        // One palette for all, or (on this picture, whose corners differ) one each.
        EXPECT_EQ(palettes.size(), perTile ? 6u : 1u);
    }
}

TEST_F(MuralTest, FrameOfTheMuralsShapeIsNotDistorted)
{
    // Left half red, right half blue, a 200 x 100 picture as a 2 x 1 mural:
    // the border between the tiles falls on the border of the colours.
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(qRgb(230, 20, 20));
    // The temporary painter ends with this statement, so the picture is complete before it is
    // used.
    QPainter(&picture).fillRect(100, 0, 100, 100, QColor(20, 20, 230));
    const TMural m = MakeMural(picture, {2, 1}, RdcPopular, QStringLiteral("M"), identity());
    ASSERT_TRUE(m.IsValid());
    // The tiles meet between columns 31 and 32. The samples keep two pixels clear of that border,
    // where scaling may mix the colours, and 150 leaves room for the nearest game colour.
    for (int y = 0; y < 32; ++y) {
        EXPECT_GT(qRed(m.Assembled.pixel(0, y)), 150);
        EXPECT_GT(qRed(m.Assembled.pixel(29, y)), 150);
        EXPECT_GT(qBlue(m.Assembled.pixel(34, y)), 150);
        EXPECT_GT(qBlue(m.Assembled.pixel(63, y)), 150);
    }

    // A crop of the right half makes the plain design of that half.
    TMuralOptions o;
    // The crop is given in pixels of the source picture, and the record must match that of the
    // same area cut out beforehand.
    o.Crop = QRectF(100, 0, 100, 100);
    const TMural right = MakeMural(picture, {1, 1}, RdcPopular, QStringLiteral("M"), identity(), o);
    ASSERT_TRUE(right.IsValid());
    EXPECT_EQ(right.Tiles[0].Record,
              MakeDesign(picture.copy(100, 0, 100, 100), 0, RdcPopular, QStringLiteral("M 1-1"), identity()).Record);
}

TEST_F(MuralTest, NoMuralFromNothingAndNoneFromAWrongRequest)
{
    // An empty picture, or a crop that misses the picture, gives an invalid mural. A grid outside
    // one to eight throws instead, so callers have to check the grid first.
    EXPECT_FALSE(MakeMural(QImage(), {2, 2}, RdcPopular, QStringLiteral("M"), identity()).IsValid());
    TMuralOptions outside;
    outside.Crop = QRectF(500, 500, 10, 10);
    EXPECT_FALSE(MakeMural(photoLike(50, 50), {2, 2}, RdcPopular, QStringLiteral("M"), identity(), outside).IsValid());
    EXPECT_THROW((void)MakeMural(photoLike(50, 50), {0, 1}, RdcPopular, QStringLiteral("M"), identity()),
                 std::invalid_argument);
    EXPECT_THROW((void)MakeMural(photoLike(50, 50), {9, 1}, RdcPopular, QStringLiteral("M"), identity()),
                 std::invalid_argument);
    // An invalid mural gives no pages and does not throw.
    EXPECT_TRUE(MakeMuralSheets(TMural{}, QStringLiteral("M"), QStringLiteral("F")).empty());
    // A one-pixel picture still makes every tile.
    EXPECT_TRUE(MakeMural(photoLike(1, 1), {8, 8}, RdcMedianCut, QStringLiteral("M"), identity()).IsValid());
}

TEST_F(MuralTest, SheetsFitTheirPageAndSplitIntoPagesOnlyWhenTheyMust)
{
    const QImage picture = photoLike(400, 300);
    struct Case {
        TMuralGrid grid;
        int pageHeight;
        std::size_t pages;
    };
    const std::array<Case, 4> cases = {{
        {{1, 1}, MuralPageHeight, 1},
        {{3, 2}, MuralPageHeight, 1},
        {{8, 8}, MuralPageHeight, 4},
        {{3, 2}, 400, 2},  // a page too low for even one row below the view still takes one
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid.Columns << "x" << c.grid.Rows << " page " << c.pageHeight);
        const TMural m = MakeMural(picture, c.grid, RdcPopular, QStringLiteral("M"), identity());
        const std::vector<QImage> pages = MakeMuralSheets(m, QStringLiteral("M"), QStringLiteral("F"), c.pageHeight);
        ASSERT_EQ(pages.size(), c.pages);
        // The count worked out from the grid alone must agree with the pages actually drawn.
        EXPECT_EQ(MuralPageCount(c.grid, c.pageHeight), static_cast<int>(c.pages));
        for (const QImage& page : pages) {
            EXPECT_LE(page.width(), MuralPageWidth);
            // The height is only checked for the normal page: at 400 a page takes a row of tiles
            // even if it does not fit.
            if (c.pageHeight == MuralPageHeight) {
                EXPECT_LE(page.height(), c.pageHeight);
            }
        }
    }
}

TEST(MuralPages, PageFilesSitBesideTheSheet)
{
    struct Case {
        const char* file;
        int n;
        const char* page;
    };
    // The number goes before the last suffix, whose case is kept. A dot in a folder name is no
    // suffix, so "dir.v2/sheet" is treated as having none and gets ".png".
    const std::array<Case, 4> cases = {{
        {"MURAL.png", 1, "MURAL-1.png"},
        {"/tmp/a.b/sheet.PNG", 12, "/tmp/a.b/sheet-12.PNG"},
        {"dir.v2/sheet", 2, "dir.v2/sheet-2.png"},
        {"さくら.tar.png", 3, "さくら.tar-3.png"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(MuralPageFile(QString::fromUtf8(c.file), c.n), QString::fromUtf8(c.page));
    }
    // A grid with no columns has no pages.
    EXPECT_EQ(MuralPageCount({0, 1}), 0);
}

namespace {

// Turns the first data module of a framed plain sheet to the other colour,
// as a fault in drawing would.
void FlipFirstDataModule(QImage& sheet)
{
    // A module is two pixels wide, so 2 * 92 steps over 92 modules in each direction.
    const int x0 = QRSheetMargin + 8 + 2 * 92, y0 = QRSheetTitleBand + 8 + 2 * 92;
    const bool dark = qGray(sheet.pixel(x0, y0)) < 128;
    // All four pixels of the module change together, using the colour read before the loop, so the
    // module stays uniform.
    for (int y = y0; y < y0 + 2; ++y)
        for (int x = x0; x < x0 + 2; ++x)
            sheet.setPixel(x, y, dark ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
}

}  // namespace

TEST_F(MuralTest, EveryCodeIsReadBackAsTheSheetHoldsIt)
{
    const TMural m = MakeMural(photoLike(200, 100), {2, 1}, RdcPerceptual, QStringLiteral("M"), identity());
    ASSERT_TRUE(m.IsValid());
    int checked = 0;
    // The check is called with each finished code and the record it should hold, and answers with
    // the text of an error, empty when the code reads back. The counter shows that it was really
    // called.
    const TMuralCheck check = [&checked](QImage& code, const TMori& record) {
        ++checked;
        return SheetCheckError(code, record, MoriPlainSize, false);
    };
    QString failure;
    EXPECT_EQ(MakeMuralSheets(m, QStringLiteral("M"), QStringLiteral("F"), MuralPageHeight, check, &failure).size(), 1u);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Two tiles, so one check for each.
    EXPECT_EQ(checked, 2);

    // A code drawn wrong stops the sheet and names its tile.
    SetSheetSeam(FlipFirstDataModule);
    // The seam alters every code drawn while it is set, so the first tile, 1-1, is the one
    // reported.
    const std::vector<QImage> pages =
        MakeMuralSheets(m, QStringLiteral("M"), QStringLiteral("F"), MuralPageHeight, check, &failure);
    // The seam outlasts this call, so it is cleared at once; otherwise sheets drawn by later tests
    // would be damaged too.
    SetSheetSeam(nullptr);
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(failure.startsWith(QStringLiteral("1-1: "))) << failure.toStdString();
}

TEST_F(MuralTest, TheSymbolsOfEachPageAreWhereTheSheetSaysInReadingOrder)
{
    for (const TMuralGrid grid : {TMuralGrid{3, 2}, TMuralGrid{8, 3}}) {
        SCOPED_TRACE(testing::Message() << grid.Columns << "x" << grid.Rows);
        const TMural m = MakeMural(photoLike(300, 200), grid, RdcPopular, QStringLiteral("M"), identity());
        // One list of rectangles per page, in that page's own pixels.
        std::vector<std::vector<QRect>> symbols;
        // The check and the failure text are optional: an empty function and a null pointer are
        // accepted.
        const std::vector<QImage> pages =
            MakeMuralSheets(m, QStringLiteral("M"), QStringLiteral("F"), MuralPageHeight, {}, nullptr, &symbols);
        ASSERT_EQ(symbols.size(), pages.size());
        // Runs on from page to page without a reset, because the symbols of all pages together
        // must follow the order of m.Tiles.
        std::size_t tile = 0;
        for (std::size_t n = 0; n < pages.size(); ++n)
            for (const QRect& r : symbols[n]) {
                SCOPED_TRACE(tile);
                ASSERT_LT(tile, m.Tiles.size());
                // Checked before the copy, since QImage fills any part outside the image with
                // blank pixels and the code would then fail to read for a misleading reason.
                ASSERT_TRUE(pages[n].rect().contains(r));
                EXPECT_TRUE(CheckSheetReadsBack(pages[n].copy(r), m.Tiles[tile].Record, MoriPlainSize).ok());
                ++tile;
            }
        // Catches tiles that were left without a symbol; the loop itself only catches too many.
        EXPECT_EQ(tile, m.Tiles.size());
    }
}

TEST_F(MuralTest, TheViewIsTheAssembledMuralEnlargedWithItsGrid)
{
    const TMural m = MakeMural(photoLike(300, 200), {3, 2}, RdcPopular, QStringLiteral("M"), identity());
    // Ten view pixels for each design pixel. The samples below take the middle of a block: design
    // pixel (17, 31) is read at (175, 315).
    const QImage view = MuralView(m, 10);
    ASSERT_EQ(view.size(), QSize(960, 640));
    // Away from the grid lines and the corner labels each block is its pixel.
    for (const QPoint p : {QPoint(5, 20), QPoint(17, 31), QPoint(40, 2), QPoint(95, 63)})
        EXPECT_EQ(view.pixel(p.x() * 10 + 5, p.y() * 10 + 5), m.Assembled.pixel(p)) << p.x() << "," << p.y();
    // View column 320 is where the second tile begins, and (320, 500) falls in design pixel (32,
    // 50), which the line covers.
    EXPECT_NE(view.pixel(320, 500), m.Assembled.pixel(32, 50));  // a grid line
    // An invalid mural gives a null image.
    EXPECT_TRUE(MuralView(TMural{}, 10).isNull());
}

// The preview shows the places where they can be read at the size the screen
// shows a tile, and none where a tile is too small for one.
TEST_F(MuralTest, PlacesAreReadableOnTheScreenOrLeftOut)
{
    const TMural m = MakeMural(photoLike(300, 200), {3, 2}, RdcPopular, QStringLiteral("M"), identity());
    // How many rows down from the tile's top the label reaches, at x = 3.
    const auto labelRows = [&m](const QImage& view) {
        // Starts at 1 to pass over the grid line along the top edge, which is why 1 is taken off
        // the result.
        int y = 1;
        // View column 3 lies in design column 0, so a row belongs to the label as long as it
        // differs from design pixel (0, y / 10). The limit of 320 is the height of one enlarged
        // tile.
        while (y < 320 && view.pixel(3, y) != m.Assembled.pixel(0, y / 10))
            ++y;
        return y - 1;
    };
    // The size is that of a tile on the screen, while the view has 320 rows per tile. Shown at 40,
    // a label needs 80 rows to be 80 * 40 / 320 = 10 pixels high; shown at 320, ten rows are
    // enough.
    for (const double shown : {40.0, 100.0, 320.0}) {
        SCOPED_TRACE(shown);
        // At least ten screen pixels high.
        EXPECT_GE(labelRows(MuralView(m, 10, shown)) * shown / 320, 10.0);
    }
    // At 20 pixels a readable label would cover half the tile's height, so none is drawn and the
    // first row tested already matches.
    EXPECT_EQ(labelRows(MuralView(m, 10, 20)), 0);
}

TEST(MuralTitle, TheSheetCaptionsTheWholeNameBeforeThePlace)
{
    EXPECT_EQ(MuralTileCaption(QStringLiteral("astronaut"), 0, 0), QStringLiteral("astronaut 1-1"));
    // Here twelve units are for the name alone and the place is added after them, whereas in a
    // tile's title the place counts within the twelve.
    EXPECT_EQ(MuralTileCaption(QStringLiteral("ABCDEFGHIJKLMNOP"), 7, 7), QStringLiteral("ABCDEFGHIJKL 8-8"));
    EXPECT_EQ(MuralTileCaption(QString(), 2, 0), QStringLiteral("3-1"));
    // The record keeps its own, shorter title.
    EXPECT_EQ(MuralTileTitle(QStringLiteral("astronaut"), 0, 0), QStringLiteral("astronau 1-1"));
}
