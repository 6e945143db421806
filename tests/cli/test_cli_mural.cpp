// zembrik-cli mural: a picture becomes a grid of plain designs whose QR codes
// an independent reader turns back into the records written, tile by tile.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#ifdef ZEMBRIK_HAVE_ZXING
#include <ZXing/ReadBarcode.h>
#endif

#include "tests/cli/cli_run.h"

namespace {

// Sky, sun, hills and a house: smooth gradients and hard edges, different in
// every part of the picture.
QImage landscape(int w, int h)
{
    // The base gradient uses integer arithmetic: red and green grow downwards and blue falls to
    // the right, so at 300 x 200 the top left pixel is (90, 150, 250) and the bottom right one is
    // (189, 229, 221). Tiles cut from different places therefore start from different colours.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(90 + 100 * y / h, 150 + 80 * y / h, 250 - 30 * x / w));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 60));
    // Shapes are placed by fractions of the size, so the scene scales with w and h. At 300 x 200
    // the sun is centred at (240, 40) with a radius of 24.
    p.drawEllipse(QPointF(0.8 * w, 0.2 * h), 0.08 * w, 0.08 * w);
    p.setBrush(QColor(60, 150, 50));
    // The hill's centre lies below the picture, at y = 220 for a height of 200, with a vertical
    // radius of 100. Only its cap from y = 120 down shows; the second hill works the same way.
    p.drawEllipse(QPointF(0.25 * w, 1.1 * h), 0.5 * w, 0.5 * h);
    p.setBrush(QColor(40, 110, 40));
    p.drawEllipse(QPointF(0.85 * w, 1.2 * h), 0.45 * w, 0.5 * h);
    p.setBrush(QColor(190, 60, 50));
    // Drawn last so that the house covers the hills behind it; at 300 x 200 it spans x from 135 to
    // 180 and y from 110 to 150, all hard edges.
    p.drawRect(QRectF(0.45 * w, 0.55 * h, 0.15 * w, 0.2 * h));
    return img;
}

// Gives each test a fresh temporary folder holding a settings file and the 300 x 200 landscape,
// and the helpers that run the tool on them. Crop numbers in the tests are worked out for that
// size, so a change of size breaks them.
class CliMuralTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps a reference to argc and the argv pointers, so these must live as
        // long as the application does, hence static.
        static int argc = 1;
        static char name[] = "test_cli_mural";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so one that exists already is kept.
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }

    // The ASSERTs here are fatal, and googletest skips the test body after a fatal failure in
    // SetUp, so no test runs against a missing picture or settings file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(settings());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The registration string is where the names ABC and XYZ come from that the tests look for
        // inside the records.
        f.write("[Setup]\r\nRegStr=" + RegStrAbcXyz() + "\r\n");
        ASSERT_TRUE(landscape(300, 200).save(picture()));
    }

    [[nodiscard]] QString file(const QString& name) const { return dir.filePath(name); }
    [[nodiscard]] QString settings() const { return file(QStringLiteral("Setup.ini")); }
    [[nodiscard]] QString picture() const { return file(QStringLiteral("sakura.png")); }

    CliResult run(const QString& command, QStringList more) const
    {
        // The extra arguments go after the common ones, so a test can pass --settings a second
        // time, as the refusal test does. A command that takes no picture or settings has to go
        // through RunCli directly.
        QStringList args{command, picture(), QStringLiteral("--settings"), settings()};
        args += more;
        return RunCli(args);
    }

    // The records of a grid written to folder, in reading order.
    static std::vector<QByteArray> records(const QString& folder, int columns, int rows,
                                           const QString& ending = QStringLiteral(".bin"))
    {
        // Files are named row-column, counted from 1, and land at index (row - 1) * columns +
        // (column - 1): in a 3 x 2 grid, 2-1 is at index 3. Tests turn an index back into a place
        // with i / columns + 1 and i % columns + 1.
        std::vector<QByteArray> all;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) {
                QFile f(QDir(folder).filePath(QStringLiteral("%1-%2").arg(r).arg(c) + ending));
                // A file that cannot be read becomes an empty entry, so the result has columns *
                // rows entries whatever was written. Its size proves nothing about the files;
                // callers must check the length or content of the entries.
                all.push_back(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
            }
        return all;
    }

    // The folder and everything in it are removed when the fixture is destroyed at the end of each
    // test.
    QTemporaryDir dir;
};

// Takes the title from the first 24 bytes of a record, as 12 little-endian UTF-16 units. The
// record must be at least that long, because the bytes are indexed without a length check.
std::u16string titleOf(const QByteArray& record)
{
    std::u16string t;
    for (int i = 0; i < 12; ++i) {
        // The casts to unsigned char stop a byte of 0x80 or more from being sign-extended and
        // spoiling the other half of the unit. The bytes 55 30 give 0x55 | 0x30 << 8 = 0x3055,
        // which is さ.
        const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(record[2 * i]) |
                                                 static_cast<unsigned char>(record[2 * i + 1]) << 8);
        // Zero units are the padding after a short title; leaving them out lets the result compare
        // equal to a plain literal.
        if (u != 0)
            t += u;
    }
    return t;
}

#ifdef ZEMBRIK_HAVE_ZXING
// The bytes of every QR symbol on page, in reading order (by row, then left
// to right). The reader gives up on some symbols of a page crowded with them,
// though each reads on its own; so the symbols found are painted over and the
// page read again until nothing more is found.
std::vector<QByteArray> readEverySymbol(const QImage& picture)
{
    // One byte a pixel is what the Lum view below expects. The result is also this function's own
    // page to paint on, so the caller's picture stays as it was.
    QImage page = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<std::pair<QPoint, QByteArray>> found;
    // Each pass that finds something paints it over, so later passes see fewer symbols. The limit
    // of 8 ends the loop even if the reader keeps reporting something.
    for (int pass = 0; pass < 8; ++pass) {
        // The view only points at the page's pixels, and painting may move them, so it is made
        // anew in each pass. The line length is passed because Qt pads rows to a multiple of four
        // bytes, which can make them longer than the width.
        const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                    static_cast<int>(page.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
        if (results.empty())
            break;
        // The painter lives inside the loop body, so it has finished with the page before the next
        // pass reads it.
        QPainter p(&page);
        for (const ZXing::Result& r : results) {
            QPolygon corners;
            for (const auto& c : r.position())
                corners << QPoint(c.x, c.y);
            // The reader reports four corners, which may be slightly tilted; their bounding box
            // covers the symbol in either case.
            const QRect box = corners.boundingRect();
            // The box is widened by 4 pixels each way so that no rim of the symbol is left if the
            // reported corners fall a little inside it.
            p.fillRect(box.adjusted(-4, -4, 4, 4), Qt::white);
            found.emplace_back(box.topLeft(), QByteArray(reinterpret_cast<const char*>(r.bytes().data()),
                                                         static_cast<qsizetype>(r.bytes().size())));
        }
    }
    // Tops that differ by 50 pixels or less count as one row: symbols at y = 100 and y = 103 are
    // ordered by x. This needs the symbols of a row to start within 50 pixels of each other and
    // the rows to lie further apart, otherwise the comparison is no consistent order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::abs(a.first.y() - b.first.y()) > 50 ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    std::vector<QByteArray> bytes;
    for (const auto& f : found)
        bytes.push_back(f.second);
    return bytes;
}
#endif

}  // namespace

// Checks the two outputs of one run against each other: the records first, field by field, then
// the sheet's symbols, which must hold the very same bytes. Without the reader the whole test is
// skipped.
TEST_F(CliMuralTest, EverySymbolOfTheSheetReadsBackToItsTilesRecordInReadingOrder)
{
#ifndef ZEMBRIK_HAVE_ZXING
    GTEST_SKIP() << "ZXing-C++ is not installed";
#else
    const QString sheet = file(QStringLiteral("mural.png"));
    const QString folder = file(QStringLiteral("records"));
    const CliResult r = run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("3x2"),
                                                      QStringLiteral("--title"), QStringLiteral("さくら"),
                                                      QStringLiteral("-o"), sheet, QStringLiteral("--records"), folder});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<QByteArray> recs = records(folder, 3, 2);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE(i);
        // Fatal, because titleOf indexes into the record and an unread file arrives here as an
        // empty one.
        ASSERT_EQ(recs[i].size(), 620);
        // Index 4 of the three columns gives 4 / 3 + 1 = 2 and 4 % 3 + 1 = 2, so the title must
        // end in " 2-2".
        const std::u16string place = QStringLiteral(" %1-%2").arg(i / 3 + 1).arg(i % 3 + 1).toStdU16String();
        EXPECT_EQ(titleOf(recs[i]), u"さくら" + place);
        // The length is given because the text holds zero bytes: each letter is a UTF-16 unit of
        // two bytes, and without the 6 the array would end after the A.
        EXPECT_EQ(recs[i].mid(44, 6), QByteArray("A\0B\0C\0", 6));  // the registered player
        EXPECT_EQ(recs[i].mid(66, 6), QByteArray("X\0Y\0Z\0", 6));
        // One palette for the whole mural.
        EXPECT_EQ(recs[i].mid(88, 15), recs[0].mid(88, 15));
    }

    // The reader looks for the symbols itself, anywhere on the page.
    const QImage page = QImage(sheet).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(page.isNull());
    const ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(page.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    ZXing::Results found = ZXing::ReadBarcodes(view, hints);
    // Fatal, since the loop below uses the index of a found symbol to pick its record.
    ASSERT_EQ(found.size(), 6u);
    // Reading order: by row of the page, then left to right.
    std::sort(found.begin(), found.end(), [](const ZXing::Result& a, const ZXing::Result& b) {
        const auto pa = a.position().topLeft(), pb = b.position().topLeft();
        return std::abs(pa.y - pb.y) > 50 ? pa.y < pb.y : pa.x < pb.x;
    });
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray bytes(reinterpret_cast<const char*>(found[i].bytes().data()),
                               static_cast<qsizetype>(found[i].bytes().size()));
        // Compared as hex so that a failure prints readable text rather than raw bytes.
        EXPECT_EQ(bytes.toHex(), recs[i].toHex());
    }
#endif
}

// read-design --out-dir writes each design of a mural's sheet as its own
// record; without it the tool says how.
TEST_F(CliMuralTest, AMuralsSheetReadsBackToEveryRecord)
{
    const QString sheet = file(QStringLiteral("mural.png"));
    const QString made = file(QStringLiteral("made"));
    ASSERT_EQ(run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("3x2"), QStringLiteral("--title"),
                                            QStringLiteral("さくら"), QStringLiteral("-o"), sheet,
                                            QStringLiteral("--records"), made})
                  .status,
              0);
    const std::vector<QByteArray> recs = records(made, 3, 2);
    // Called without run(), which would put the landscape and the settings on the command line.
    // The sheet holds six designs, so a plain read-design has to fail and name the option that
    // helps.
    const CliResult one = RunCli({QStringLiteral("read-design"), sheet});
    EXPECT_EQ(one.status, 1);
    EXPECT_TRUE(one.err.contains(QStringLiteral("--out-dir"))) << one.err.toStdString();

    const QString back = file(QStringLiteral("back"));
    const CliResult r = RunCli({QStringLiteral("read-design"), sheet, QStringLiteral("--out-dir"), back});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("design 6 of 6:")));
    for (std::size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE(i);
        // The file name is the design's title with .acnl added, so index 5 is looked for as "さくら
        // 2-3.acnl".
        QFile f(QDir(back).filePath(QStringLiteral("さくら %1-%2.acnl").arg(i / 3 + 1).arg(i % 3 + 1)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        EXPECT_EQ(f.readAll(), recs[i]);
    }
    // The count catches extra files that the loop over expected names would not notice.
    EXPECT_EQ(QDir(back).entryList(QDir::Files).size(), 6);
    // A second run into the same folder replaces nothing: each name takes
    // the next free number.
    const CliResult again = RunCli({QStringLiteral("read-design"), sheet, QStringLiteral("--out-dir"), back});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    for (std::size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE(i);
        QFile f(QDir(back).filePath(QStringLiteral("さくら %1-%2 (2).acnl").arg(i / 3 + 1).arg(i % 3 + 1)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        EXPECT_EQ(f.readAll(), recs[i]);
    }
    // Six from the first run and six with " (2)" in the name.
    EXPECT_EQ(QDir(back).entryList(QDir::Files).size(), 12);
    // --out-dir names files itself.
    EXPECT_EQ(RunCli({QStringLiteral("read-design"), sheet, QStringLiteral("--out-dir"), back, QStringLiteral("-o"),
                      file(QStringLiteral("x.acnl"))})
                  .status,
              2);
}

TEST_F(CliMuralTest, PaletteTitlesAndTheOneByOneMural)
{
    // Each tile its own palette: this picture's tiles differ.
    const QString own = file(QStringLiteral("own"));
    ASSERT_EQ(run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("3x2"),
                                            QStringLiteral("--per-tile-palette"), QStringLiteral("-o"),
                                            file(QStringLiteral("own.png")), QStringLiteral("--records"), own})
                  .status,
              0);
    const std::vector<QByteArray> ownRecs = records(own, 3, 2);
    // The first tile is a top corner with sky and the last is the bottom corner opposite, so their
    // palettes are the pair compared.
    EXPECT_NE(ownRecs[0].mid(88, 15), ownRecs[5].mid(88, 15));

    // Records named as the pattern editors name them: the same bytes.
    const QString acnl = file(QStringLiteral("acnl"));
    ASSERT_EQ(run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("3x2"),
                                            QStringLiteral("--per-tile-palette"), QStringLiteral("-o"),
                                            file(QStringLiteral("acnl.png")), QStringLiteral("--records"), acnl,
                                            QStringLiteral("--record-ending"), QStringLiteral(".acnl")})
                  .status,
              0);
    // Comparing the whole vectors covers the order of the tiles as well as their bytes; only the
    // ending of the names may differ between the two runs.
    EXPECT_EQ(records(acnl, 3, 2, QStringLiteral(".acnl")), ownRecs);
    EXPECT_EQ(run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("3x2"), QStringLiteral("--records"),
                                            acnl, QStringLiteral("--record-ending"), QStringLiteral("txt")})
                  .status,
              2);

    // A long title (with a character of two units where it is cut) keeps
    // every tile's place within 12 units.
    const QString longer = file(QStringLiteral("long"));
    // The place " 1-1" takes 4 of the 12 units and leaves 8 for the title. The first seven
    // characters take 7, and the blossom needs two, units 8 and 9, so half of it would fit. It has
    // to be dropped whole, which leaves 7 + 4 = 11 units.
    const CliResult r = run(QStringLiteral("mural"),
                            {QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("--title"),
                             QString::fromStdU16String(u"とびだせ動物の\U0001F338森のおおきな絵"), QStringLiteral("-o"),
                             file(QStringLiteral("long.png")), QStringLiteral("--records"), longer});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<QByteArray> longRecs = records(longer, 2, 2);
    // In a 2 x 2 grid the indexes 0 and 3 are the first and last tiles, 1-1 and 2-2.
    EXPECT_EQ(titleOf(longRecs[0]), u"とびだせ動物の 1-1");
    EXPECT_EQ(titleOf(longRecs[3]), u"とびだせ動物の 2-2");

    // A 1 x 1 mural is the plain design of the same picture and title.
    const QString single = file(QStringLiteral("single"));
    // Both runs state the same reduction, and make is given "M 1-1" because a mural adds the place
    // to its title even for a single tile. Either difference would make the records unequal for a
    // reason this test is not about.
    ASSERT_EQ(run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("1x1"), QStringLiteral("--reduction"),
                                            QStringLiteral("1"), QStringLiteral("--title"), QStringLiteral("M"),
                                            QStringLiteral("-o"), file(QStringLiteral("single.png")),
                                            QStringLiteral("--records"), single})
                  .status,
              0);
    const QString plainRecord = file(QStringLiteral("plain.bin"));
    ASSERT_EQ(run(QStringLiteral("make"), {QStringLiteral("--reduction"), QStringLiteral("1"), QStringLiteral("--title"),
                                           QStringLiteral("M 1-1"), QStringLiteral("-o"), file(QStringLiteral("plain.png")),
                                           QStringLiteral("--record"), plainRecord})
                  .status,
              0);
    QFile plain(plainRecord);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(records(single, 1, 1)[0].toHex(), plain.readAll().toHex());
}

TEST_F(CliMuralTest, BadGridsAndCropsAreUsageErrorsThatWriteNothing)
{
    const QString sheet = file(QStringLiteral("bad.png"));
    // The grids step just outside the range of 1 to 8 or leave a number out. The crops have three
    // numbers, a right edge at 250 + 51 = 301 in a picture 300 wide, and no width. The last case
    // gives two ways of choosing the frame at once.
    const std::array<QStringList, 11> cases = {{
        {QStringLiteral("--grid"), QStringLiteral("0x1")},
        {QStringLiteral("--grid"), QStringLiteral("9x1")},
        {QStringLiteral("--grid"), QStringLiteral("3x")},
        {QStringLiteral("--grid"), QStringLiteral("1x9")},
        {},  // no grid
        {QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("--reduction"), QStringLiteral("7")},
        {QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("--crop"), QStringLiteral("0,0,10")},
        {QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("--crop"), QStringLiteral("250,0,51,10")},
        {QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("--crop"), QStringLiteral("0,0,0,10")},
        {QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("--fit"), QStringLiteral("square")},
        {QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("--fit"), QStringLiteral("aspect"),
         QStringLiteral("--crop"), QStringLiteral("0,0,10,10")},
    }};
    for (const QStringList& c : cases) {
        SCOPED_TRACE(c.join(QLatin1Char(' ')).toStdString());
        // All cases share one output path, so a sheet written by any of them would also fail the
        // check in the cases after it.
        const CliResult r = run(QStringLiteral("mural"), c + QStringList{QStringLiteral("-o"), sheet});
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(sheet));
    }
    // A crop inside the picture is taken.
    const CliResult ok = run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("2x1"),
                                                       QStringLiteral("--crop"), QStringLiteral("100,0,200,100"),
                                                       QStringLiteral("-o"), sheet});
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_TRUE(QFile::exists(sheet));
}

TEST_F(CliMuralTest, FitAspectTakesTheCentredFrameOfTheGridsShape)
{
    // The 300 x 200 picture's frame of shape 1 : 2 is 100 x 200 in its middle.
    const QString fit = file(QStringLiteral("fit")), crop = file(QStringLiteral("crop"));
    // One column by two rows is the shape 1 : 2. The full height of 200 allows a width of 100, and
    // centring leaves (300 - 100) / 2 = 100 on the left, which is the crop 100,0,100,200 of the
    // second run.
    ASSERT_EQ(run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("1x2"), QStringLiteral("--fit"),
                                            QStringLiteral("aspect"), QStringLiteral("-o"), file(QStringLiteral("f.png")),
                                            QStringLiteral("--records"), fit})
                  .status,
              0);
    ASSERT_EQ(run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("1x2"), QStringLiteral("--crop"),
                                            QStringLiteral("100,0,100,200"), QStringLiteral("-o"),
                                            file(QStringLiteral("c.png")), QStringLiteral("--records"), crop})
                  .status,
              0);
    const std::vector<QByteArray> a = records(fit, 1, 2), b = records(crop, 1, 2);
    ASSERT_EQ(a.size(), 2u);
    // Without this, two runs whose records could not be read would compare equal as lists of empty
    // entries.
    EXPECT_EQ(a[0].size(), 620);
    EXPECT_EQ(a, b);
}

TEST_F(CliMuralTest, ATallMuralBecomesNumberedPagesThatHoldEveryTileInOrder)
{
    const QString sheet = file(QStringLiteral("big.png"));
    const QString folder = file(QStringLiteral("big"));
    const CliResult r = run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("8x8"),
                                                      QStringLiteral("-o"), sheet, QStringLiteral("--records"), folder});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // With more than one page the name given by -o is not used itself; the pages are big-1.png,
    // big-2.png and so on.
    EXPECT_FALSE(QFile::exists(sheet));
    // The tool prints the pages it wrote, one path on each line, and the filter drops other lines.
    // The order printed is the order the pages are read in below.
    QStringList pages = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral(".png"));
    ASSERT_GT(pages.size(), 1);
    for (int n = 0; n < pages.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(pages[n], file(QStringLiteral("big-%1.png").arg(n + 1)));
        const QImage page(pages[n]);
        ASSERT_FALSE(page.isNull());
        // A page that prints on A4 at 150 pixels an inch.
        EXPECT_LE(page.width(), 1240);
        EXPECT_LE(page.height(), 1754);
    }
#ifdef ZEMBRIK_HAVE_ZXING
    // Page after page, row after row, the codes are the tiles in reading order.
    std::vector<QByteArray> read;
    // readEverySymbol sorts within one page only, so the order across pages rests on going through
    // them by number.
    for (const QString& name : pages)
        for (const QByteArray& bytes : readEverySymbol(QImage(name)))
            read.push_back(bytes);
    const std::vector<QByteArray> recs = records(folder, 8, 8);
    // Fatal, because a missed symbol would shift all later ones and the loop would index past the
    // end of the shorter list.
    ASSERT_EQ(read.size(), recs.size());
    for (std::size_t i = 0; i < recs.size(); ++i)
        EXPECT_EQ(read[i].toHex(), recs[i].toHex()) << "tile " << i;
#endif
}

TEST_F(CliMuralTest, OutputsThatAreInputsAreRefusedBeforeAnyWork)
{
    // The picture itself, a page name that is a link to the picture, a
    // record folder holding the settings under a tile's name, and pages on
    // standard output.
    ASSERT_TRUE(QFile::link(picture(), file(QStringLiteral("big-2.png"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("rec")));
    struct Case {
        QStringList args;
        int status;
    };
    // The three clashes with an input end in status 1. Several pages on standard output is a usage
    // error, status 2, because one stream cannot hold separate files.
    const std::array<Case, 4> cases = {{
        {{QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("-o"), picture()}, 1},
        {{QStringLiteral("--grid"), QStringLiteral("8x8"), QStringLiteral("-o"), file(QStringLiteral("big.png"))}, 1},
        {{QStringLiteral("--grid"), QStringLiteral("2x2"), QStringLiteral("-o"), file(QStringLiteral("x.png")),
          QStringLiteral("--records"), file(QStringLiteral("rec")), QStringLiteral("--settings"),
          file(QStringLiteral("rec/1-2.bin"))},
         1},
        {{QStringLiteral("--grid"), QStringLiteral("8x8"), QStringLiteral("-o"), QStringLiteral("-")}, 2},
    }};
    // The folder made above must exist first. The copy is a working settings file that bears the
    // name of the tile in row 1, column 2, so writing that record would destroy it.
    ASSERT_TRUE(QFile::copy(settings(), file(QStringLiteral("rec/1-2.bin"))));
    // The bytes are taken before any case runs, so the comparison at the end covers all four of
    // them together.
    const QByteArray before = [&] {
        QFile f(picture());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliResult r = run(QStringLiteral("mural"), c.args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    QFile f(picture());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("x.png"))));
    // Page 1 has no clash of its own; its absence shows that the link at page 2 was noticed before
    // the first page was written.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("big-1.png"))));
}

// A mural's pages and records are written all or none, and pages of an
// earlier, longer mural of the same name are left but said.
TEST_F(CliMuralTest, PagesAndRecordsAreWrittenAllOrNone)
{
    const QString sheet = file(QStringLiteral("m.png"));
    // The ASSERT inside leaves only the lambda: the failure is recorded, but the test goes on
    // after the call.
    auto put = [](const QString& name, const QByteArray& bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    put(sheet, "an earlier sheet");
    const QString notAFolder = file(QStringLiteral("records-file"));
    put(notAFolder, "a file");
    const QString taken = file(QStringLiteral("taken"));
    // A 2 x 1 grid writes 1-1 and 1-2, so the obstacle stands at the second record, when a writer
    // going one by one would already have put down the first.
    ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/1-2.bin")));  // a folder where a record goes
    // The says field is a piece of the error text that ties the failure to the obstacle meant, not
    // to some other error with the same status.
    struct Case {
        const char* name;
        QString records;
        const char* says;
    };
    const std::array<Case, 2> cases{{
        {"the records folder is a file", notAFolder, "cannot create the folder"},
        {"a record's name is a folder", taken, "1-2.bin"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("2x1"),
                                                          QStringLiteral("-o"), sheet, QStringLiteral("--records"),
                                                          c.records});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        QFile kept(sheet);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The old sheet must survive byte for byte, although the obstacle is in the records and
        // not at the sheet's own path.
        EXPECT_EQ(kept.readAll(), QByteArray("an earlier sheet"));
        // The first record has nothing in its way, so finding it would mean that part of the set
        // was written.
        EXPECT_FALSE(QFile::exists(taken + QStringLiteral("/1-1.bin")));
    }
    // Nothing half-written is left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());

    // Pages of an earlier mural stay (they are the user's) and are named.
    put(file(QStringLiteral("m-1.png")), "page 1");
    put(file(QStringLiteral("m-2.png")), "page 2");
    // Two tiles fit on one page, so the sheet is written as m.png itself and neither numbered file
    // belongs to this mural.
    const CliResult r =
        run(QStringLiteral("mural"), {QStringLiteral("--grid"), QStringLiteral("2x1"), QStringLiteral("-o"), sheet});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The file held plain text until now and could not load as an image, so this shows it was
    // replaced.
    EXPECT_FALSE(QImage(sheet).isNull());
    // The whole of standard error is compared, so any further message fails too. Both names go
    // into one arg call, which keeps a percent sign in the first path from being taken as a place
    // marker for the second.
    EXPECT_EQ(r.err, QStringLiteral("zembrik-cli: note: \"%1\", \"%2\" are from an earlier sheet and not part of "
                                    "this mural\n")
                         .arg(file(QStringLiteral("m-1.png")), file(QStringLiteral("m-2.png"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("m-2.png"))));
}
