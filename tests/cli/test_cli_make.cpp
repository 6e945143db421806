// zembrik-cli make and template: a picture becomes a design sheet whose QR
// codes an independent reader turns back into the very record written.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#ifdef ZEMBRIK_HAVE_ZXING
#include "tests/qr_encode/zxing_read.h"
#endif

#include "tests/cli/cli_run.h"

namespace {

// Drives the make and template commands through RunCli on pictures drawn by the tests, in a
// temporary folder with a registered settings file. A typical test saves a picture, calls the
// fixture's make(), which puts the picture and the settings before the extra arguments, and then
// reads back what was written. Records are checked at fixed byte offsets, sheets and previews as
// images, and messages by the words they must hold. Some tests go through a shell instead, to pass
// names that are not UTF-8. Files in the folder are reused between runs of one test, so a result
// has to be read before the next run overwrites it.
class CliMakeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
        // static and not locals of this function.
        static int argc = 1;
        static char name[] = "test_cli_make";
        static char* argv[] = {name, nullptr};
        // A process may hold only one application object; another suite in the same program may
        // have made it already.
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QByteArray reg = RegStrAbcXyz();
        QFile f(settings());
        // The file closes when SetUp returns, so the settings are complete on disk before a test
        // starts the tool.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Setup]\r\nRegStr=" + reg + "\r\n");
    }

    [[nodiscard]] QString file(const QString& name) const { return dir.filePath(name); }
    [[nodiscard]] QString settings() const { return file(QStringLiteral("Setup.ini")); }

    // Whatever is in more comes after the picture and the settings, so it may hold options as well
    // as further pictures.
    CliResult make(const QString& picture, QStringList more) const
    {
        QStringList args{QStringLiteral("make"), picture, QStringLiteral("--settings"), settings()};
        args += more;
        return RunCli(args);
    }

    QTemporaryDir dir;
};

// Colour bands and a diagonal, so both reductions have work to do.
QImage fixturePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(0xFFFFF0E0);
    QPainter p(&img);
    const QRgb bands[] = {0xFFE03030, 0xFF30A040, 0xFF3050E0, 0xFFF0D020, 0xFF202020};
    // Integer division sets the bands: for h = 96 they start at rows 0, 19, 38, 57 and 76, each 19
    // high, and row 95 keeps the background. With h below 5 the bands have no height, so a tiny
    // picture is background and line only.
    for (int i = 0; i < 5; ++i)
        p.fillRect(QRect(0, i * h / 5, w / 2, h / 5), QColor::fromRgba(bands[i]));
    p.setPen(QPen(QColor(160, 40, 200), 3));
    p.drawLine(w / 2, 0, w, h);
    // The painter must let go of the image before it is returned.
    p.end();
    return img;
}

// A file that cannot be opened reads as empty, so callers check the size or compare with bytes
// they know.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


}  // namespace

TEST_F(CliMakeTest, SheetDecodesToTheRecordWritten)
{
#ifndef ZEMBRIK_HAVE_ZXING
    GTEST_SKIP() << "ZXing-C++ is not installed";
#else
    // The default title is the file's name without extension, cut to 12 units.
    const QString picture = file(QStringLiteral("sakura-no-hana-1.png"));
    // The base name has 16 characters, more than the record can hold, so the title must come out
    // shortened.
    ASSERT_TRUE(fixturePicture(64, 96).save(picture));

    struct Case {
        int kind;
        int reduction;
        int symbols;
        QSize preview;
        int recordSize;
    };
    // A plain design fits one symbol; the PRO kinds tested spread their 2160 bytes over four. The
    // previews show each design pixel 10 pixels wide: 32 x 32 for kind 0, 64 x 96 for kind 1, 32 x
    // 64 for kind 6.
    const std::array<Case, 3> cases = {{
        {0, 0, 1, {320, 320}, 620},
        {1, 1, 4, {640, 960}, 2160},
        {6, 0, 4, {320, 640}, 2160},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        const QString sheetFile = file(QStringLiteral("sheet%1.png").arg(c.kind));
        const QString previewFile = file(QStringLiteral("preview%1.png").arg(c.kind));
        const QString recordFile = file(QStringLiteral("record%1.bin").arg(c.kind));
        const CliResult r = make(picture, {QStringLiteral("--kind"), QString::number(c.kind),
                                           QStringLiteral("--reduction"), QString::number(c.reduction),
                                           QStringLiteral("-o"), sheetFile, QStringLiteral("--preview"),
                                           previewFile, QStringLiteral("--record"), recordFile});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();

        const QByteArray record = readAll(recordFile);
        // Fatal, because the checks below read at fixed offsets up to byte 105.
        ASSERT_EQ(record.size(), c.recordSize);
        // The title is the first 12 UTF-16 units, that is 24 bytes. They are read in the byte
        // order of the machine, so this expects a little-endian one, as the record is.
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(record.constData()), 12),
                  QStringLiteral("sakura-no-ha"));
        EXPECT_EQ(record.mid(44, 6), QByteArray("A\0B\0C\0", 6));  // the registered player
        EXPECT_EQ(record.mid(66, 6), QByteArray("X\0Y\0Z\0", 6));
        // The registered identity's kind byte is 0; a plain design writes 9.
        EXPECT_EQ(record[105], static_cast<char>(c.kind == 0 ? 9 : c.kind - 1));
        EXPECT_EQ(QImage(previewFile).size(), c.preview);

        // Four symbols of version 18 or one of version 19, 2 pixels a module
        // with a 4-module quiet zone, framed 16 pixels in and 32 down.
        const QImage sheet(sheetFile);
        // A version 19 symbol has 17 + 4 * 19 = 93 modules a side; with the quiet zone 101, at 2
        // pixels each 202. Version 18 has 89, with the quiet zone 97, giving 194.
        const int side = c.symbols == 1 ? 202 : 194;
        // 16 pixels of margin left and right, 32 above and 16 below: 234 x 250 for one symbol, 808
        // x 242 for four.
        ASSERT_EQ(sheet.size(), QSize(c.symbols * side + 32, side + 48));
        QByteArray decoded;
        for (int i = 0; i < c.symbols; ++i) {
            SCOPED_TRACE(i);
            // Each symbol is cut out and read alone, so the reader cannot pick up a neighbour and
            // a misplaced symbol fails here.
            const ZxRead symbol = ZxDecode(sheet, QRect(16 + i * side, 32, side, side));
            ASSERT_TRUE(symbol.ok);
            if (c.symbols > 1) {
                // The symbols carry their place in the sequence, and on the sheet they must stand
                // from left to right in that order.
                EXPECT_EQ(symbol.sequenceIndex, i);
                EXPECT_EQ(symbol.sequenceSize, 4);
            }
            // Appending in sheet order rebuilds the record; a part swapped, lost or padded shows
            // in the comparison after the loop.
            decoded += QByteArray(reinterpret_cast<const char*>(symbol.bytes.data()),
                                  static_cast<qsizetype>(symbol.bytes.size()));
        }
        // Compared as hex so that a failure prints something readable; the record holds many bytes
        // that are not text.
        EXPECT_EQ(decoded.toHex(), record.toHex());
    }
#endif
}

TEST_F(CliMakeTest, TitleOptionAndTheRecordsTwelveUnits)
{
    const QString picture = file(QStringLiteral("p.png"));
    ASSERT_TRUE(fixturePicture(32, 32).save(picture));
    struct Case {
        QString title;
        QString stored;
    };
    // U+1F338 (cherry blossom) is two UTF-16 units and is not cut in half.
    const std::array<Case, 3> cases = {{
        {QStringLiteral("春"), QStringLiteral("春")},
        {QStringLiteral("abcdefghijklmnopq"), QStringLiteral("abcdefghijkl")},
        {QStringLiteral("abcdefghijk\U0001F338"), QStringLiteral("abcdefghijk")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QString record = file(QStringLiteral("r.bin"));
        const CliResult r = make(picture, {QStringLiteral("--title"), c.title, QStringLiteral("-o"),
                                           file(QStringLiteral("s.png")), QStringLiteral("--record"), record});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QByteArray bytes = readAll(record);
        ASSERT_EQ(bytes.size(), 620);
        QString stored = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), 12);
        // A shorter title is followed by a zero unit, a full one is not. "春" has its first zero at
        // index 1 and is cut to one unit; with 12 letters indexOf gives -1 and all 12 stay.
        stored.truncate(stored.indexOf(QChar(0)) < 0 ? 12 : stored.indexOf(QChar(0)));
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(CliMakeTest, RefusesWithoutRegistrationOrWithBadOptions)
{
    const QString picture = file(QStringLiteral("p.png"));
    ASSERT_TRUE(fixturePicture(32, 32).save(picture));

    // none.ini was not written, so the tool finds no registration; the message has to point to the
    // register command.
    const CliResult unregistered = RunCli({QStringLiteral("make"), picture, QStringLiteral("--settings"),
                                           file(QStringLiteral("none.ini")), QStringLiteral("-o"),
                                           file(QStringLiteral("out.png"))});
    EXPECT_EQ(unregistered.status, 1);
    EXPECT_TRUE(unregistered.err.contains(QStringLiteral("register"))) << unregistered.err.toStdString();
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("out.png"))));

    // Values just outside the ranges, values that are no numbers, three wrong spellings of a
    // colour, an unknown option, and a second picture without a folder to put the sheets in.
    const std::array<QStringList, 9> usage = {{
        {},
        {QStringLiteral("--kind"), QStringLiteral("7")},
        {QStringLiteral("--kind"), QStringLiteral("one")},
        {QStringLiteral("--reduction"), QStringLiteral("3")},
        {QStringLiteral("--background"), QStringLiteral("FFF")},
        {QStringLiteral("--background"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("--background"), QStringLiteral("GGGGGG")},
        {QStringLiteral("--bogus")},
        {QStringLiteral("second.png")},
    }};
    for (const QStringList& extra : usage) {
        SCOPED_TRACE(extra.join(QLatin1Char(' ')).toStdString());
        // The empty row stands for make with no arguments at all. The fixture's make() would add a
        // picture and settings, so this one calls the tool directly.
        const CliResult r = extra.isEmpty() ? RunCli({QStringLiteral("make")}) : make(picture, extra);
        EXPECT_EQ(r.status, 2);
    }

    const CliResult noTitle = make(picture, {QStringLiteral("--title"), QString()});
    // An empty title is well-formed usage, so it fails as work refused with 1, not with 2.
    EXPECT_EQ(noTitle.status, 1);
    EXPECT_TRUE(noTitle.err.contains(QStringLiteral("title")));
}

// The third reduction type, dithering and the background colour reach the
// design: a translucent picture lies on white unless told otherwise, and
// the same picture on black is a darker design.
TEST_F(CliMakeTest, ReductionDitherAndBackground)
{
    QImage img = fixturePicture(64, 64);
    // Alpha rises by 4 a row, from 0 in row 0 to 124 in row 31, while the colour stays the same.
    // What shows in the top rows is therefore mostly the background, and in row 0 nothing else.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            img.setPixel(x, y, qRgba(200, 40, 40, y * 4));  // fading in from fully transparent
    const QString picture = file(QStringLiteral("leaf.png"));
    ASSERT_TRUE(img.save(picture));
    // Each call overwrites r.bin and returns its bytes, so results of several runs can be
    // compared. EXPECT is used since ASSERT cannot leave a function that returns a value.
    auto record = [&](QStringList more) {
        const QString out = file(QStringLiteral("r.bin"));
        more += {QStringLiteral("-o"), file(QStringLiteral("s.png")), QStringLiteral("--record"), out};
        const CliResult r = make(picture, more);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return readAll(out);
    };
    const QByteArray plain = record({});
    const QByteArray white = record({QStringLiteral("--background"), QStringLiteral("ffffff")});
    const QByteArray black = record({QStringLiteral("--background"), QStringLiteral("000000")});
    // Leaving the option out and asking for white must give the same record, down to the byte.
    EXPECT_EQ(plain, white);
    EXPECT_NE(plain, black);
    // Palette slot of the top-left pixel: white (code 0x0F) on white, a dark
    // colour on black.
    auto topLeft = [](const QByteArray& r) {
        // The palette starts at byte 88 and the pixels at byte 108, two to a byte. The low four
        // bits of the first byte are the palette position of the top-left pixel; a position of 3
        // would look up byte 91.
        const int position = static_cast<std::uint8_t>(r[108]) & 0xF;
        return static_cast<std::uint8_t>(r[88 + position]);
    };
    EXPECT_EQ(topLeft(white), 0x0F);
    EXPECT_EQ(topLeft(black), 0xEF);

    const QByteArray third = record({QStringLiteral("--reduction"), QStringLiteral("2")});
    const QByteArray dithered = record({QStringLiteral("--reduction"), QStringLiteral("2"), QStringLiteral("--dither")});
    EXPECT_NE(third, plain);
    EXPECT_NE(third, dithered);
    // The 15 palette bytes are equal while the records differ, so the difference lies in how the
    // pixels use the colours.
    EXPECT_EQ(third.mid(88, 15), dithered.mid(88, 15)) << "dithering keeps the colours";
}

// Pixel art of the design's own size comes out bit for bit, plain and PRO,
// whatever the reduction; --exact refuses a picture that is not such art.
TEST_F(CliMakeTest, PixelArtIsTakenExactly)
{
    // Colours of the game's palette, in blocks; white around a dress's sleeves.
    const QRgb colors[] = {0xFFFF0000, 0xFF0000AD, 0xFFFFEFFF, 0xFF633010, 0xFF9CEFBD, 0xFF000000};
    // Kind 0 is a plain square; kind 2 has sleeves, so part of its 64 x 96 area does not belong to
    // the design.
    for (const auto& [kind, size] : {std::pair{0, QSize(32, 32)}, std::pair{2, QSize(64, 96)}}) {
        QImage art(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                art.setPixel(x, y, colors[(x / 3 + y / 5) % 6]);
        const QString picture = file(QStringLiteral("art%1.png").arg(kind));
        ASSERT_TRUE(art.save(picture));
        const QString preview = file(QStringLiteral("art%1-preview.png").arg(kind));
        // The strongest reduction settings are given on purpose: were the art reduced at all, type
        // 2 with dithering could change its pixels.
        const CliResult r = make(picture, {QStringLiteral("--kind"), QString::number(kind), QStringLiteral("--reduction"),
                                           QStringLiteral("2"), QStringLiteral("--dither"), QStringLiteral("--exact"),
                                           QStringLiteral("-o"), file(QStringLiteral("s.png")),
                                           QStringLiteral("--preview"), preview});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // The tool reports on standard error that it took the picture as it is, which tells this
        // path from a reduction that happened to match.
        EXPECT_TRUE(r.err.contains(QStringLiteral("pixel for pixel"))) << r.err.toStdString();
        const QImage shown(preview);
        ASSERT_EQ(shown.size(), size * 10);
        // With a width of 0 the body test below holds for each column of the plain design. For
        // kind 2 the sleeves are 16 columns on either side, in the top 16 rows only.
        const int sleeveW = kind == 0 ? 0 : 16, sleeveH = kind == 0 ? 0 : 16;
        int differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // For kind 2 the body is columns 16 to 47. Pixel (10, 5) is sleeve and compared,
                // (10, 20) lies below the sleeve and is skipped; in total 32 * 96 + 32 * 16 = 3584
                // pixels are compared.
                const bool body = x >= sleeveW && x < sleeveW + 32;
                // Samples the middle of the 10 x 10 square that stands for one design pixel, away
                // from its edges.
                if ((body || y < sleeveH) && shown.pixel(10 * x + 5, 10 * y + 5) != art.pixel(x, y))
                    ++differing;
            }
        EXPECT_EQ(differing, 0) << "kind " << kind;
    }

    const QString photo = file(QStringLiteral("photo.png"));
    ASSERT_TRUE(fixturePicture(64, 64).save(photo));
    // No kind is given, so the design is plain and must be 32 x 32; the photo is 64 x 64 and
    // --exact turns it away before a sheet is written.
    const CliResult refused = make(photo, {QStringLiteral("--exact"), QStringLiteral("-o"), file(QStringLiteral("p.png"))});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("cannot be taken pixel for pixel: it is not 32 × 32 pixels")))
        << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("p.png"))));
    // The same picture without --exact goes through the ordinary reduction, and then the tool must
    // not claim an exact copy.
    const CliResult photoMade = make(photo, {QStringLiteral("-o"), file(QStringLiteral("p.png"))});
    EXPECT_EQ(photoMade.status, 0);
    EXPECT_FALSE(photoMade.err.contains(QStringLiteral("pixel for pixel")));
}

TEST_F(CliMakeTest, OddPicturesGiveADesignOrAClearMessage)
{
    // Pictures the reduction must cope with: degenerate shapes for every kind.
    for (const QSize size : {QSize(1, 1), QSize(1, 4000), QSize(4000, 1)}) {
        const QString picture = file(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()));
        ASSERT_TRUE(fixturePicture(size.width(), size.height()).save(picture));
        for (int kind = 0; kind <= 6; ++kind) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " kind " << kind);
            const CliResult r = make(picture, {QStringLiteral("--kind"), QString::number(kind), QStringLiteral("-o"),
                                               file(QStringLiteral("odd.png"))});
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
        }
    }

    // Every encoding of an ordinary picture makes a design.
    struct Encoded {
        const char* name;
        const char* format;
        QImage::Format pixels;
        bool progressive;
    };
    // The pixel format given to the writer decides how the file is stored: grey, with a palette,
    // or with 16 bits a channel. progressive matters only for the JPEG row.
    const std::array<Encoded, 6> encodings = {{
        {"alpha.png", "png", QImage::Format_ARGB32, false},
        {"grey.png", "png", QImage::Format_Grayscale8, false},
        {"palette.png", "png", QImage::Format_Indexed8, false},
        {"deep.png", "png", QImage::Format_RGBA64, false},
        {"progressive.jpg", "jpeg", QImage::Format_RGB32, true},
        {"picture.bmp", "bmp", QImage::Format_RGB32, false},
    }};
    for (const Encoded& e : encodings) {
        SCOPED_TRACE(e.name);
        QImage img = fixturePicture(48, 40);
        if (e.pixels == QImage::Format_ARGB32)
            QPainter(&img).fillRect(0, 0, 24, 40, Qt::transparent);  // fully transparent half
        QImageWriter writer(file(QString::fromLatin1(e.name)), e.format);
        writer.setProgressiveScanWrite(e.progressive);
        // Converted just before writing, because the picture is painted in 32-bit colour whatever
        // the format of the file.
        ASSERT_TRUE(writer.write(img.convertToFormat(e.pixels)));
        const CliResult r = make(file(QString::fromLatin1(e.name)),
                                 {QStringLiteral("--kind"), QStringLiteral("2"), QStringLiteral("-o"),
                                  file(QStringLiteral("enc.png"))});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    }

    // Files that hold no usable picture: one line saying so, no sheet.
    {
        // Opening for writing creates the file with length 0; nothing is written to it.
        QFile empty(file(QStringLiteral("empty.jpg")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        QFile text(file(QStringLiteral("notes.png")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all\n");
    }
    {
        // A PNG header claiming 20000 x 20000 pixels; no decoder must try it.
        QFile huge(file(QStringLiteral("huge.png")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200004e2000004e200806000000e3704639"
                                       "0000000b49444154789c6360000200000500017a5eab3f"
                                       "0000000049454e44ae426082"));
    }
    {
        // A PNG whose pixel data fail their check sum, and a JPEG cut short.
        QByteArray png;
        {
            // The buffer has its own block so that it is closed and the bytes are complete before
            // they are changed below.
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            ASSERT_TRUE(fixturePicture(64, 48).save(&buf, "PNG"));
        }
        // Skips the 4 letters of the type and 4 bytes of data. Flipping one bit there leaves the
        // length and the structure right but no longer matches the stored CRC.
        const qsizetype idat = png.indexOf("IDAT") + 8;
        png[idat] = static_cast<char>(png[idat] ^ 0x01);
        QFile bad(file(QStringLiteral("bad-crc.png")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(png);
        QByteArray jpeg;
        {
            QBuffer buf(&jpeg);
            buf.open(QIODevice::WriteOnly);
            ASSERT_TRUE(fixturePicture(64, 48).save(&buf, "JPEG"));
        }
        QFile cut(file(QStringLiteral("cut.jpg")));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // The first three tenths keep the header, so the file is still known as a JPEG, but rows
        // are lacking at the end: of 1000 bytes, 300 stay.
        cut.write(jpeg.left(jpeg.size() * 3 / 10));
        // Sound rows, then a second frame header before the end mark: only
        // the end of the file shows the fault.
        const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
        // Guards the two reads of the segment length below against a marker that was not found.
        ASSERT_GT(sof, 0);
        // The two bytes after the marker hold the segment's length, high byte first, counting
        // themselves but not the marker; hence + 2. A length of 0x0011 = 17 gives 19 bytes to
        // copy.
        const qsizetype sofLength = (uchar(jpeg[sof + 2]) << 8 | uchar(jpeg[sof + 3])) + 2;
        QFile twice(file(QStringLiteral("two-frames.jpg")));
        ASSERT_TRUE(twice.open(QIODevice::WriteOnly));
        // Takes off the two bytes of the end mark, adds the copied frame header and puts the end
        // mark back.
        twice.write(jpeg.left(jpeg.size() - 2) + jpeg.mid(sof, sofLength) + QByteArray("\xff\xd9", 2));
    }
    struct Bad {
        const char* name;
        const char* says;
    };
    // Each row pairs a file with the reason the tool has to give; missing.png is the one name for
    // which no file was made. The reasons differ so that a user can tell a wrong file from a
    // damaged one.
    const std::array<Bad, 7> bad = {{
        {"empty.jpg", "not a JPEG, PNG or BMP picture"},
        {"notes.png", "not a JPEG, PNG or BMP picture"},
        {"huge.png", "too large"},
        {"missing.png", "not a file"},
        {"bad-crc.png", "cannot be read as a picture"},
        {"cut.jpg", "the picture is incomplete"},
        {"two-frames.jpg", "cannot be read as a picture"},
    }};
    for (const auto& [name, says] : bad) {
        SCOPED_TRACE(name);
        const QString out = file(QStringLiteral("bad.png"));
        const CliResult r = make(file(QString::fromLatin1(name)), {QStringLiteral("-o"), out});
        EXPECT_EQ(r.status, 1);
        // The tool's own message is all there is: no codec's own lines.
        EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
        // With one line allowed, the last line is the only one; it must carry the tool's name, the
        // file's name and the reason.
        const QString last = r.err.trimmed().split(QLatin1Char('\n')).last();
        EXPECT_TRUE(last.startsWith(QStringLiteral("zembrik-cli: "))) << r.err.toStdString();
        EXPECT_TRUE(last.contains(QString::fromLatin1(name))) << r.err.toStdString();
        EXPECT_TRUE(last.contains(QString::fromLatin1(says))) << r.err.toStdString();
        // All rows share this output name, so a sheet left by one row would also fail the rows
        // after it.
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(CliMakeTest, NamesThatAreNotUtf8Open)
{
    // Latin-1 "café.png" as an old camera card or archive may name it.
    const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xe9.png";
    {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(fixturePicture(64, 48).save(&buf, "PNG"));
        // Made with the system call, because a QString path goes through an encoding and would not
        // keep the lone byte 0xE9.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, png.constData(), size_t(png.size())), png.size());
        ::close(fd);
    }
    // The name goes through a shell, as a user's would: QProcess passes
    // only UTF-8. printf's octal escape makes the byte 0xE9.
    const QByteArray out = QFile::encodeName(file(QStringLiteral("sheet.png")));
    // The shell puts the real bytes in place of $(printf ...) before the tool starts. --title is
    // given so that this test depends only on opening the file, not on making a title out of its
    // name.
    const QByteArray command = "\"" ZEMBRIK_CLI "\" make \"$(printf '" + QFile::encodeName(dir.path()) +
                               "/caf\\351.png')\" --title cafe --settings '" + QFile::encodeName(settings()) +
                               "' -o '" + out + "' 2>'" + QFile::encodeName(file(QStringLiteral("err.txt"))) + "'";
    // 0 means that the shell, and with it the tool, ended with status 0; the tool's messages were
    // sent to err.txt for the failure text.
    const int status = std::system(command.constData());
    EXPECT_EQ(status, 0) << readAll(file(QStringLiteral("err.txt"))).toStdString();
    EXPECT_FALSE(QImage(file(QStringLiteral("sheet.png"))).isNull());
}

// A name in Shift_JIS (an old Japanese archive) titles the design as the
// archive meant it; a name that is neither UTF-8 nor Shift_JIS gets a plain
// title, never garbage; both are said. Likewise a --title of such bytes.
TEST_F(CliMakeTest, TitlesFromNamesThatAreNotUtf8)
{
    struct Case {
        const char* name;
        QByteArray printfName;   // printf's octal escapes: the file's name
        QByteArray printfTitle;  // --title, when given
        QString title;           // the title the record holds
        const char* says;
    };
    // The first two rows take the title from the file name. In the third the file name is plain
    // ASCII, so only --title can cause the message.
    const std::array<Case, 3> cases{{
        {"Shift_JIS name", "\\202\\263\\202\\255\\202\\347", {}, QString::fromUtf8("さくら"), "read as Shift_JIS it is"},
        {"neither", "x\\377\\376y", {}, QString::fromUtf8("無題"), "is neither UTF-8 nor Shift_JIS"},
        {"Shift_JIS --title", "plain", "\\202\\263\\202\\255", QString::fromUtf8("さく"), "--title"},
    }};
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(fixturePicture(40, 40).save(&buf, "PNG"));
    }
    const QByteArray folder = QFile::encodeName(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shell makes the picture file too: base64 text passes through printf unharmed and is
        // decoded into a file whose name holds the raw bytes. The tool starts only if that worked,
        // as && joins the two.
        const QByteArray make = "printf '" + png.toBase64() + "' | base64 -d > \"" + folder + "/$(printf '" +
                                c.printfName + "').png\" && \"" ZEMBRIK_CLI "\" make \"" + folder + "/$(printf '" +
                                c.printfName + "').png\" " +
                                (c.printfTitle.isEmpty() ? QByteArray() : "--title \"$(printf '" + c.printfTitle + "')\" ") +
                                "--settings '" + QFile::encodeName(settings()) + "' -o '" + folder +
                                "/t.png' --record '" + folder + "/t.bin' 2>'" + folder + "/err.txt'";
        ASSERT_EQ(std::system(make.constData()), 0) << readAll(file(QStringLiteral("err.txt"))).toStdString();
        const QString err = QString::fromUtf8(readAll(file(QStringLiteral("err.txt"))));
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
        // The messages are decoded as UTF-8, where a stray byte becomes the replacement character;
        // finding none shows that the raw name was not printed as it was.
        EXPECT_FALSE(err.contains(QChar::ReplacementCharacter)) << err.toStdString();
        // Reads the title back through the tool's own read-design, so the text is compared as a
        // user would see it.
        const CliResult back = RunCli({QStringLiteral("read-design"), file(QStringLiteral("t.bin"))});
        ASSERT_EQ(back.status, 0) << back.err.toStdString();
        // The newline is part of the comparison, so a title with something extra after it does not
        // pass.
        EXPECT_TRUE(back.out.startsWith(QStringLiteral("title: ") + c.title + QLatin1Char('\n'))) << back.out.toStdString();
    }
}

TEST_F(CliMakeTest, SeveralPicturesIntoAFolder)
{
    // Two pictures share a title (a copy in another folder); one is no picture.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("more")));
    const QString a = file(QStringLiteral("apple.png"));
    const QString b = file(QStringLiteral("banana.jpg"));
    const QString a2 = file(QStringLiteral("more/apple.png"));
    const QString bad = file(QStringLiteral("notes.png"));
    ASSERT_TRUE(fixturePicture(40, 60).save(a));
    ASSERT_TRUE(fixturePicture(90, 30).save(b));
    ASSERT_TRUE(fixturePicture(33, 33).save(a2));
    {
        QFile text(bad);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all\n");
    }
    const QString out = file(QStringLiteral("out/sheets"));  // made when missing
    // With several pictures --record gives an ending and not a file name: each record is called
    // like its picture's title plus ".bin".
    const CliResult r = make(a, {b, bad, a2, QStringLiteral("--out-dir"), out, QStringLiteral("--kind"),
                                 QStringLiteral("4"), QStringLiteral("--record"), QStringLiteral(".bin")});
    // One failed picture makes the whole run end with 1, although the other three are made.
    EXPECT_EQ(r.status, 1);
    // One line for the picture that failed, naming it; the others went on.
    QStringList errors = r.err.trimmed().split(QLatin1Char('\n')).filter(QStringLiteral("zembrik-cli: "));
    // Notes and errors begin with the same prefix, so the notes are taken out before the errors
    // are counted.
    const QStringList notes = errors.filter(QStringLiteral("zembrik-cli: note: "));
    for (const QString& note : notes)
        errors.removeAll(note);
    ASSERT_EQ(errors.size(), 1) << r.err.toStdString();
    EXPECT_TRUE(errors[0].contains(bad)) << r.err.toStdString();
    // The picture that did not get its title's name is told which it got.
    EXPECT_EQ(notes, QStringList{QStringLiteral("zembrik-cli: note: the sheet of \"%1\" is \"%2/apple (2).png\", as "
                                                "\"%2/apple.png\" is taken")
                                     .arg(a2, out)})
        << r.err.toStdString();

    // Each sheet and record is the one the same picture makes alone.
    struct Case {
        QString picture;
        QString sheet;
        QString record;
    };
    // The second "apple" gets the same number for its sheet and its record here, because both
    // names were taken by the first.
    const std::array<Case, 3> cases = {{
        {a, QStringLiteral("apple.png"), QStringLiteral("apple.bin")},
        {b, QStringLiteral("banana.png"), QStringLiteral("banana.bin")},
        {a2, QStringLiteral("apple (2).png"), QStringLiteral("apple (2).bin")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet.toStdString());
        const QString sheet = out + QLatin1Char('/') + c.sheet;
        const QString record = out + QLatin1Char('/') + c.record;
        EXPECT_TRUE(r.out.contains(sheet)) << r.out.toStdString();
        // Makes the same picture by itself with the same kind as a reference; the alone files are
        // overwritten on each pass.
        const CliResult alone = make(c.picture, {QStringLiteral("--kind"), QStringLiteral("4"), QStringLiteral("-o"),
                                                 file(QStringLiteral("alone.png")), QStringLiteral("--record"),
                                                 file(QStringLiteral("alone.bin"))});
        ASSERT_EQ(alone.status, 0) << alone.err.toStdString();
        EXPECT_EQ(readAll(record), readAll(file(QStringLiteral("alone.bin"))));
        // Sheets are compared as pixels, records as bytes.
        EXPECT_EQ(QImage(sheet), QImage(file(QStringLiteral("alone.png"))));
    }
    // Three sheets and three records: nothing for the picture that failed, and no temporary file
    // left behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 6);

    // A second run into the same folder replaces nothing, neither the first
    // run's sheets nor a file of another program, nor what a link names.
    const QByteArray firstApple = readAll(out + QStringLiteral("/apple.png"));
    {
        // Stands for a file of another program that happens to have the name the tool would
        // choose.
        QFile mine(out + QStringLiteral("/banana.bin"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mine.write("not a record");
    }
    // The link points to nothing, so QFile::exists reports it as absent. A tool that relied on
    // that would write through it and create "nowhere".
    ASSERT_TRUE(QFile::link(file(QStringLiteral("nowhere")), out + QStringLiteral("/banana (2).png")));
    const CliResult again = make(a2, {b, QStringLiteral("--out-dir"), out, QStringLiteral("--kind"), QStringLiteral("4"),
                                      QStringLiteral("--record"), QStringLiteral(".bin")});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(readAll(out + QStringLiteral("/apple.png")), firstApple);
    EXPECT_EQ(readAll(out + QStringLiteral("/banana.bin")), QByteArray("not a record"));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("nowhere"))));
    // Sorted before comparing, since the order in which pictures finish is not fixed.
    QStringList listed = again.out.trimmed().split(QLatin1Char('\n'));
    listed.sort();
    // Each ending looks for its own free number. banana.bin is taken, so the record becomes (2);
    // banana.png and the link at (2) are taken, so the sheet becomes (3).
    EXPECT_EQ(listed, QStringList({out + QStringLiteral("/apple (3).bin"), out + QStringLiteral("/apple (3).png"),
                                   out + QStringLiteral("/banana (2).bin"), out + QStringLiteral("/banana (3).png")}))
        << again.out.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("is \"%1/banana (3).png\", as \"%1/banana.png\" is taken").arg(out)))
        << again.err.toStdString();
    // Same picture and same kind as in the first run, so only the name may differ.
    EXPECT_EQ(QImage(out + QStringLiteral("/apple (3).png")), QImage(out + QStringLiteral("/apple (2).png")));

    // All well: status 0. Options that name one file do not go with several.
    const CliResult good = make(a, {b, QStringLiteral("--out-dir"), out});
    EXPECT_EQ(good.status, 0) << good.err.toStdString();
    // Several pictures without a folder, with one sheet name or one title for all of them, with a
    // record ending that contains a folder, and with an empty folder name.
    const std::array<QStringList, 5> usage = {{
        {b},
        {b, QStringLiteral("--out-dir"), out, QStringLiteral("-o"), file(QStringLiteral("x.png"))},
        {b, QStringLiteral("--out-dir"), out, QStringLiteral("--title"), QStringLiteral("T")},
        {b, QStringLiteral("--out-dir"), out, QStringLiteral("--record"), QStringLiteral("sub/x.bin")},
        {b, QStringLiteral("--out-dir"), QString()},
    }};
    for (const QStringList& extra : usage) {
        SCOPED_TRACE(extra.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(make(a, extra).status, 2);
    }
}

// Pictures made side by side list their files one whole line each, however
// the threads' lines fall together.
TEST_F(CliMakeTest, TheListOfWrittenFilesHasWholeLines)
{
    QStringList args;
    for (int i = 0; i < 48; ++i) {
        // Two digits with a leading zero, p00 to p47, so that sorting by name keeps the order of
        // the numbers.
        const QString picture = file(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
        // Widths run from 12 to 16.
        ASSERT_TRUE(fixturePicture(12 + i % 5, 12).save(picture));
        args << picture;
    }
    const QString out = file(QStringLiteral("o"));
    // make() takes the first picture as its own argument; the other 47 go in front of the options.
    const QString first = args.takeFirst();
    // The preview ending differs from ".png", otherwise it would compete with the sheet for the
    // same name.
    args << QStringLiteral("--out-dir") << out << QStringLiteral("--record") << QStringLiteral(".bin")
         << QStringLiteral("--preview") << QStringLiteral("-p.png");
    const CliResult r = make(first, args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QStringList lines = r.out.split(QLatin1Char('\n'));
    // The output ends with a newline, so the piece after it must be empty; a last line without its
    // newline would fail here.
    ASSERT_EQ(lines.takeLast(), QString());
    // The folder itself says which files exist, and the list printed must name exactly these.
    QStringList expected = QDir(out).entryList(QDir::Files);
    for (QString& name : expected)
        name = out + QLatin1Char('/') + name;
    // entryList sorts by name; the printed lines are sorted to match. The names differ only in
    // digits and endings in lower case, so both orders agree.
    lines.sort();
    EXPECT_EQ(lines, expected);
    // A sheet, a preview and a record for each picture: 144 lines. This also catches files that
    // are absent from folder and list alike.
    EXPECT_EQ(lines.size(), 48 * 3);
}

TEST_F(CliMakeTest, TemplateWritesTheSheetOfAProKind)
{
    // Indexed by kind - 1. Each design pixel takes 2 x 2 pixels: kind 1, a design of 64 x 96,
    // gives 128 x 192.
    const std::array<QSize, 6> sizes = {{{128, 192}, {128, 192}, {64, 192}, {128, 128}, {128, 128}, {64, 128}}};
    for (int kind = 1; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        const QString out = file(QStringLiteral("t%1.png").arg(kind));
        const CliResult r = RunCli({QStringLiteral("template"), QString::number(kind), QStringLiteral("-o"), out});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QImage sheet(out);
        EXPECT_EQ(sheet.size(), sizes[kind - 1]);
        EXPECT_EQ(sheet.pixel(sheet.width() / 2, 2), 0xFFFF2D2Du);  // the front at the top
    }
    // 0 is the plain kind, which has no template, and 7 is past the last kind; the third row lacks
    // the output name.
    for (const QStringList& args : {QStringList{QStringLiteral("template"), QStringLiteral("0"), QStringLiteral("-o"),
                                                file(QStringLiteral("x.png"))},
                                    QStringList{QStringLiteral("template"), QStringLiteral("7"), QStringLiteral("-o"),
                                                file(QStringLiteral("x.png"))},
                                    QStringList{QStringLiteral("template"), QStringLiteral("1")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(RunCli(args).status, 2);
    }
    const CliResult unwritable = RunCli({QStringLiteral("template"), QStringLiteral("1"), QStringLiteral("-o"),
                                         file(QStringLiteral("no/such/folder/t.png"))});
    // The arguments are right and only the writing fails, hence 1 and not 2; the message must name
    // the path.
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.err.contains(QStringLiteral("no/such/folder"))) << unwritable.err.toStdString();
}
