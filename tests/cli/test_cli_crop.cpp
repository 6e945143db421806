// zembrik-cli make --crop and --fit: a design of part of a picture is the
// design of that part cut out beforehand, and a frame outside the picture is
// refused as a usage error.

#include <gtest/gtest.h>

#include <array>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include "imaging/uDesignShape.h"
#include "tests/cli/cli_run.h"

namespace {

// Compares design records byte for byte to show that framing a picture in the tool equals framing
// it beforehand. SetUp gives each test its own directory with a settings file and a 240 x 200
// picture; record() runs the tool and returns the bytes it wrote, and cutRecord() does the same
// for a part cut out with Qt first. The tests set one against the other for plain, photographic
// and turned pictures, and check the refusals by calling RunCli directly, because record() expects
// success.
class CliCropTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps using argc and argv for as long as it lives, so all three
        // variables are static.
        static int argc = 1;
        static char name[] = "test_cli_crop";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(file(QStringLiteral("Setup.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Setup]\r\nRegStr=" + RegStrAbcXyz() + "\r\n");
        // Bands across and down, so that every frame takes other colours.
        QImage img(240, 200, QImage::Format_ARGB32);
        img.fill(0xFFFFF0E0);
        QPainter p(&img);
        const QRgb bands[] = {0xFFE03030, 0xFF30A040, 0xFF3050E0, 0xFFF0D020, 0xFF202020};
        // Step i paints a 40-pixel row over the left half and a 24-pixel column in the right half.
        // The last step, i = 4, covers rows 160 to 199 and columns 216 to 239, so the bands fill
        // the picture exactly.
        for (int i = 0; i < 5; ++i) {
            p.fillRect(QRect(0, i * 40, 120, 40), QColor::fromRgba(bands[i]));
            p.fillRect(QRect(120 + i * 24, 0, 24, 200), QColor::fromRgba(bands[4 - i]).lighter(130));
        }
        p.setPen(QPen(QColor(160, 40, 200), 5));
        p.drawLine(0, 0, 240, 200);
        p.end();
        picture = img;
        ASSERT_TRUE(picture.save(file(QStringLiteral("whole.png"))));
    }

    [[nodiscard]] QString file(const QString& name) const { return dir.filePath(name); }

    // The record of a design of pictureFile with the extra options; empty
    // when the tool failed.
    QByteArray record(const QString& pictureFile, int kind, const QStringList& more, CliResult* result = nullptr)
    {
        // A new number for each run keeps a failed run from returning the record of an earlier
        // one.
        const QString out = file(QStringLiteral("r%1.bin").arg(++runs));
        QStringList args{QStringLiteral("make"), pictureFile, QStringLiteral("--settings"), file(QStringLiteral("Setup.ini")),
                         QStringLiteral("--kind"), QString::number(kind), QStringLiteral("--title"), QStringLiteral("crop"),
                         QStringLiteral("-o"), file(QStringLiteral("sheet.png")), QStringLiteral("--record"), out};
        args += more;
        const CliResult r = RunCli(args);
        if (result)
            *result = r;
        // An ASSERT cannot be used in a function that returns a value, so a failure is noted and
        // the function goes on.
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The record of the picture cut to rect beforehand.
    QByteArray cutRecord(const QRect& rect, int kind)
    {
        const QString cut = file(QStringLiteral("cut%1.png").arg(++runs));
        EXPECT_TRUE(picture.copy(rect).save(cut));
        return record(cut, kind, {});
    }

    QTemporaryDir dir;
    QImage picture;
    int runs = 0;
};

TEST_F(CliCropTest, CropEqualsThePictureCutBeforehand)
{
    const QString whole = file(QStringLiteral("whole.png"));
    struct Case {
        int kind;
        QRect rect;
    };
    // Several frames touch an edge of the picture; the single pixel ends at 239 + 1 = 240 and 199
    // + 1 = 200. The frame at x = 100 is 41 wide and so spans column 120, where rows of colour
    // meet columns.
    const std::array<Case, 5> cases{{
        {0, {30, 20, 100, 150}},
        {1, {0, 0, 240, 100}},
        {3, {100, 10, 41, 189}},
        {5, {239, 199, 1, 1}},  // a single pixel
        {6, {17, 3, 200, 196}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.rect.x() << "," << c.rect.y());
        const QString crop =
            QStringLiteral("%1,%2,%3,%4").arg(c.rect.x()).arg(c.rect.y()).arg(c.rect.width()).arg(c.rect.height());
        const QByteArray cropped = record(whole, c.kind, {QStringLiteral("--crop"), crop});
        // Two failed runs would both give an empty record and compare equal.
        ASSERT_FALSE(cropped.isEmpty());
        EXPECT_EQ(cropped, cutRecord(c.rect, c.kind));
        // Shows that the picture is varied enough for the comparison above to mean something: if
        // part and whole gave the same record, an ignored --crop would pass.
        EXPECT_NE(cropped, record(whole, c.kind, {})) << "the frame makes a difference";
    }
}

TEST_F(CliCropTest, FitWholeAndAspect)
{
    const QString whole = file(QStringLiteral("whole.png"));
    for (const int kind : {0, 1, 3, 6}) {
        SCOPED_TRACE(kind);
        // The expected frame is computed with RatioFrame, not written out as numbers, so the test
        // ties the tool to that function and does not check its arithmetic.
        const TPixelRect a = RatioFrame(picture.width(), picture.height(), DesignShape(kind));
        EXPECT_EQ(record(whole, kind, {QStringLiteral("--fit"), QStringLiteral("aspect")}),
                  cutRecord(QRect(a.X, a.Y, a.W, a.H), kind));
        EXPECT_EQ(record(whole, kind, {QStringLiteral("--fit"), QStringLiteral("whole")}), record(whole, kind, {}));
    }
}

// An upright photo is read row by row, never held whole: its records, with
// and without a frame, are those of its decoded pixels saved losslessly.
TEST_F(CliCropTest, APhotoGivesTheRecordsOfItsDecodedPixels)
{
    const QString photo = file(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(picture.save(photo, "JPEG", 85));
    const QString decoded = file(QStringLiteral("decoded.png"));
    ASSERT_TRUE(QImage(photo).save(decoded));
    for (const int kind : {0, 2, 4}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(record(photo, kind, {}), record(decoded, kind, {}));
        // The frame covers columns 31 to 180 and rows 7 to 117, so it starts and ends inside the 8
        // x 8 blocks of a JPEG.
        const QStringList frame{QStringLiteral("--crop"), QStringLiteral("31,7,150,111")};
        EXPECT_EQ(record(photo, kind, frame), record(decoded, kind, frame));
    }
}

// A JPEG stored turned, with an EXIF orientation tag (6: turn right to view)
// right after its start marker.
QByteArray turnedJpeg(const QImage& stored)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    // Big-endian bytes of v: be(0x0112, 2) gives 01 12. It matches the MM byte order mark written
    // below.
    const auto be = [](unsigned v, int bytes) {
        QByteArray b;
        for (int i = bytes - 1; i >= 0; --i)
            b += char((v >> (8 * i)) & 0xFF);
        return b;
    };
    // The length 10 is given because the text holds zero bytes. The 8 is the offset of the tag
    // directory, counted from MM, and the 1 its number of entries.
    QByteArray exif = QByteArray("Exif\0\0MM\0\x2a", 10) + be(8, 4) + be(1, 2);
    // The single entry: orientation tag, type 3 (a 16-bit number), count 1, value 6 padded to four
    // bytes; the last four zero bytes say that no further directory follows.
    exif += be(0x0112, 2) + be(3, 2) + be(1, 4) + be(6, 2) + be(0, 2) + be(0, 4);
    // The segment goes between the two-byte start marker and the rest. Its length field counts
    // itself but not the ff e1 marker: 32 bytes of data give 34.
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + be(unsigned(exif.size() + 2), 2) + exif + jpeg.mid(2);
}

TEST_F(CliCropTest, FramesAreInThePixelsOfTheUprightPicture)
{
    // Stored 240 x 200, shown 200 x 240: a frame is given as the user sees
    // the picture.
    const QString turned = file(QStringLiteral("turned.jpg"));
    {
        QFile f(turned);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(turnedJpeg(picture.convertToFormat(QImage::Format_RGB32)));
    }
    QImageReader reader(turned);
    // QImageReader ignores the orientation unless told to apply it; the size check below then
    // proves that the tag was understood.
    reader.setAutoTransform(true);
    const QImage upright = reader.read();
    ASSERT_EQ(upright.size(), QSize(200, 240));
    const QString uprightFile = file(QStringLiteral("upright.png"));
    ASSERT_TRUE(upright.save(uprightFile));

    const QRect part(20, 150, 170, 90);  // reaches below the stored height
    const QByteArray cropped = record(turned, 4, {QStringLiteral("--crop"), QStringLiteral("20,150,170,90")});
    ASSERT_FALSE(cropped.isEmpty());
    const QString cut = file(QStringLiteral("upright_cut.png"));
    ASSERT_TRUE(upright.copy(part).save(cut));
    EXPECT_EQ(cropped, record(cut, 4, {}));
    EXPECT_EQ(record(turned, 0, {QStringLiteral("--crop"), QStringLiteral("0,0,200,240")}), record(turned, 0, {}));

    // This frame would fit the stored 240 x 200 pixels, so a check made before turning would let
    // it through.
    const CliResult wide = RunCli({QStringLiteral("make"), turned, QStringLiteral("--settings"),
                                   file(QStringLiteral("Setup.ini")), QStringLiteral("-o"), file(QStringLiteral("t.png")),
                                   QStringLiteral("--crop"), QStringLiteral("0,0,240,200")});
    EXPECT_EQ(wide.status, 2);
    EXPECT_TRUE(wide.err.contains(QStringLiteral("200 x 240"))) << wide.err.toStdString();
}

TEST_F(CliCropTest, FramesOutsideThePictureAreUsageErrors)
{
    const QString whole = file(QStringLiteral("whole.png"));
    // The first two sums pass the edge by one: 200 + 41 = 241 and 150 + 51 = 201. 99999999999 does
    // not fit a 32-bit integer, and column 240 is the first one outside.
    const std::array<QStringList, 10> bad{{
        {QStringLiteral("--crop"), QStringLiteral("200,0,41,10")},  // one pixel past the right edge
        {QStringLiteral("--crop"), QStringLiteral("0,150,10,51")},  // and past the bottom
        {QStringLiteral("--crop"), QStringLiteral("-1,0,10,10")},
        {QStringLiteral("--crop"), QStringLiteral("0,0,0,10")},
        {QStringLiteral("--crop"), QStringLiteral("0,0,10")},
        {QStringLiteral("--crop"), QStringLiteral("a,b,c,d")},
        {QStringLiteral("--crop"), QStringLiteral("0,0,99999999999,10")},
        {QStringLiteral("--fit"), QStringLiteral("square")},
        {QStringLiteral("--fit"), QStringLiteral("aspect"), QStringLiteral("--crop"), QStringLiteral("0,0,10,10")},
        {QStringLiteral("--crop"), QStringLiteral("240,0,1,1")},
    }};
    for (const QStringList& extra : bad) {
        SCOPED_TRACE(extra.join(QLatin1Char(' ')).toStdString());
        QStringList args{QStringLiteral("make"), whole, QStringLiteral("--settings"), file(QStringLiteral("Setup.ini")),
                         QStringLiteral("-o"), file(QStringLiteral("bad.png"))};
        const CliResult r = RunCli(args + extra);
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        // For --fit together with --crop this means that --fit has to be named.
        EXPECT_TRUE(r.err.contains(extra[0])) << "the message names the option: " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("bad.png"))));
    }
    CliResult r;
    record(whole, 0, {QStringLiteral("--crop"), QStringLiteral("0,0,240,200")}, &r);
    EXPECT_EQ(r.status, 0) << "the whole picture is inside";
    const CliResult outside = RunCli({QStringLiteral("make"), whole, QStringLiteral("--settings"),
                                      file(QStringLiteral("Setup.ini")), QStringLiteral("--crop"),
                                      QStringLiteral("200,0,41,10")});
    EXPECT_TRUE(outside.err.contains(QStringLiteral("240 x 200"))) << outside.err.toStdString();
}

}  // namespace
