// Reading the sewing machine's screenshot back into a design record: the
// crop, the decode and the text parse.

#include <gtest/gtest.h>

#include <array>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "design/uTobiMoriQR.h"
#include "design/uTobiMoriQRRead.h"
#include "qr/decode/uQRDeCode.h"
#include "tests/qr_decode/qr_oracle.h"

namespace {

// ZEMBRIK_FIXTURES must be a string literal macro, since it is joined to "/" at compile time
// inside QStringLiteral.
QString Fixture(const char* name)
{
    return QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name);
}

// A fixture that cannot be opened gives an empty array instead of a failure here, so the callers'
// size checks and comparisons are what catch it.
QByteArray FixtureBytes(const char* name)
{
    QFile f(Fixture(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The decoder's text of the fixture record with groups replaced.
QString PlainText()
{
    QString s;
    // Each byte becomes three characters, for example 0x4A gives "$4A". The cast keeps bytes from
    // 0x80 up positive where char is signed; a sign-extended value would not print as its own two
    // digits.
    for (const char b : FixtureBytes("HNI_0001.bin"))
        s += QStringLiteral("$%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

}  // namespace

// Each case swaps the first three groups, nine characters, and keeps the other 617 groups of the
// fixture, so the length stays 1860 except in the last two cases, which test the length alone.
TEST(DesignQRRead, MoriFromTextReadsThreeCharacterGroups)
{
    struct Case {
        const char* name;
        QString text;
        bool ok;
        // A refused text still leaves the groups before the bad one in the record: "$05$G1$02"
        // stores 0x05 and then stops, so the second and third entries are -1. A wrong length
        // stores nothing.
        std::array<int, 3> firstBytes;  // -1: not checked
    };
    const QString plain = PlainText();
    // 620 bytes of three characters each. This also stops the test when the fixture is missing,
    // because PlainText would then be empty.
    ASSERT_EQ(plain.size(), 1860);
    const std::array<Case, 9> cases{{
        {"the decoder's form", u"$00$4A$FF"_qs + plain.mid(9), true, {0x00, 0x4A, 0xFF}},
        {"lower-case hexadecimal", u"$ff$0a$4b"_qs + plain.mid(9), true, {0xFF, 0x0A, 0x4B}},
        {"plain decimal", u"255007042"_qs + plain.mid(9), true, {255, 7, 42}},
        {"signed, low eight bits", u"-02+12$7F"_qs + plain.mid(9), true, {0xFE, 12, 0x7F}},
        {"-01 is no number", u"$01-01$02"_qs + plain.mid(9), false, {0x01, -1, -1}},
        {"not a number in the second group", u"$05$G1$02"_qs + plain.mid(9), false, {0x05, -1, -1}},
        {"a lone $", u"$07$  $02"_qs + plain.mid(9), false, {0x07, -1, -1}},
        {"1859 characters", plain.left(1859), false, {-1, -1, -1}},
        {"1861 characters", plain + u"0"_qs, false, {-1, -1, -1}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMori mori;
        // 0x99 marks bytes that were not written; no case expects it as a parsed value, so an
        // untouched byte cannot pass for a stored one.
        mori.fill(0x99);
        EXPECT_EQ(MoriFromText(c.text, mori), c.ok);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mori[i], c.firstBytes[i] < 0 ? 0x99 : c.firstBytes[i]) << "byte " << i;
        if (c.ok) {
            // The first three bytes came from the replaced groups and were checked above, so the
            // comparison with the fixture starts at byte 3.
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mori.data()) + 3, MoriPlainSize - 3),
                      FixtureBytes("HNI_0001.bin").mid(3));
        }
        EXPECT_EQ(mori[MoriPlainSize], 0x99);  // bytes 620 on are never written
    }
}

TEST(DesignQRRead, ScreenshotCropTakesTheQRAreaOfA400x240PictureOnly)
{
    QImage shot(400, 240, QImage::Format_ARGB32);
    // The colour encodes the position, so a crop that is off by one pixel shows up. Red alone
    // repeats after 256 columns: x = 44 and x = 300 both give red 44, but blue is 0 for the first
    // and 100 for the second.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 400; ++x)
            shot.setPixel(x, y, qRgb(x & 0xFF, y, (x >> 8) * 100));
    QImage cut = shot;
    ASSERT_TRUE(ScreenshotCrop(cut));
    ASSERT_EQ(cut.size(), QSize(191, 192));
    EXPECT_EQ(cut.pixel(0, 0), shot.pixel(190, 38));
    // The last pixel of the crop is at 190 + 191 - 1 = 380 across and 38 + 192 - 1 = 229 down.
    EXPECT_EQ(cut.pixel(190, 191), shot.pixel(380, 229));
    EXPECT_EQ(cut, shot.copy(190, 38, 191, 192));

    // One row too many, a larger picture, the sides exchanged with the same number of pixels, and
    // a null image, which stands for the empty size. A refused picture must come back unchanged.
    for (const QSize size : {QSize(400, 241), QSize(640, 480), QSize(240, 400), QSize(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        QImage other = size.isEmpty() ? QImage() : shot.scaled(size);
        const QImage before = other;
        EXPECT_FALSE(ScreenshotCrop(other));
        EXPECT_EQ(other, before);
    }
}

TEST(DesignQRRead, TheSewingMachinesScreenshotGivesItsRecord)
{
    QImage shot(Fixture("HNI_0001.jpg"));
    ASSERT_EQ(shot.size(), QSize(400, 240));
    ASSERT_TRUE(ScreenshotCrop(shot));
    {
        // The measured geometry of the game's picture.
        QImage copy = shot.copy();
        // The decoder gets a deep copy, so nothing it does to its bitmap can reach shot, which is
        // decoded again below.
        TQRDeCode dec;
        const QString text = dec.getContsnts(copy);
        EXPECT_EQ(dec.modulesize(), 2);
        // Version 19 has 17 + 4 * 19 = 93 modules a side; at two pixels each that is 186 pixels,
        // which fits the 191 x 192 crop.
        EXPECT_EQ(dec.version(), 19);
        EXPECT_EQ(dec.errorCorrectLevel(), "00");  // M
        EXPECT_EQ(text.size(), 1860);
    }
    TMori mori{};
    ASSERT_TRUE(MoriFromQRBitmap(shot, mori));
    const QByteArray expected = FixtureBytes("HNI_0001.bin");
    ASSERT_EQ(expected.size(), MoriPlainSize);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mori.data()), MoriPlainSize), expected);
    const auto [player, village] = MoriGetNames(mori);
    EXPECT_EQ(QString::fromStdU16String(player), QStringLiteral("あつこ"));
    EXPECT_EQ(QString::fromStdU16String(village), QStringLiteral("ひだまり"));
}

TEST(DesignQRRead, PicturesThatHoldNoPlainDesignAreRefused)
{
    {
        // The first of a PRO design's four linked symbols: a structured
        // append header the decoder does not read.
        QImage shot(Fixture("HNI_0002.jpg"));
        ASSERT_TRUE(ScreenshotCrop(shot));
        QString text;
        EXPECT_FALSE(QRBitmapDecode(shot, text));
        // When decoding fails, the text carries the decoder's message, leading space included, so
        // callers must look at the return value before using it.
        EXPECT_EQ(text, QStringLiteral(" unknown mode:0011"));
        TMori mori{};
        QImage again(Fixture("HNI_0002.jpg"));
        ASSERT_TRUE(ScreenshotCrop(again));
        EXPECT_FALSE(MoriFromQRBitmap(again, mori));
        // The refusal comes before anything is stored: the record is still all zero.
        EXPECT_EQ(mori, TMori{});
    }
    {
        // A readable symbol whose text is not 1860 characters, and an empty
        // QR area.
        const QImage symbol = QrEncode({QStringLiteral("-v"), QStringLiteral("19"), QStringLiteral("-l"),
                                        QStringLiteral("M"), QStringLiteral("-s"), QStringLiteral("2"),
                                        QStringLiteral("-m"), QStringLiteral("0")},
                                       QByteArray("NOT A DESIGN"));
        ASSERT_FALSE(symbol.isNull());
        QImage shot(400, 240, QImage::Format_ARGB32);
        shot.fill(Qt::white);
        // Taken before painting starts. The two images share pixels until the painter writes to
        // shot, which then detaches, so blank stays white.
        QImage blank = shot;
        QPainter p(&shot);
        // The symbol is 93 modules of two pixels, 186 a side without a margin. It covers 192 to
        // 377 across and 41 to 226 down, wholly inside the crop, with two or three white pixels
        // around it.
        p.drawImage(QPoint(192, 41), symbol);
        // The painter has to let go of shot before the crop replaces the image.
        p.end();
        ASSERT_TRUE(ScreenshotCrop(shot));
        QString text;
        QImage copy = shot.copy();
        // Decoding itself succeeds here, so the refusal below comes from the text: 12 characters
        // instead of 1860.
        EXPECT_TRUE(QRBitmapDecode(copy, text));
        EXPECT_EQ(text, QStringLiteral("NOT A DESIGN"));
        TMori mori{};
        EXPECT_FALSE(MoriFromQRBitmap(shot, mori));
        EXPECT_EQ(mori, TMori{});
        ASSERT_TRUE(ScreenshotCrop(blank));
        EXPECT_FALSE(MoriFromQRBitmap(blank, mori));
    }
}

// JPEG artefacts of harder compression than the game's still leave every
// module on its side of the threshold.
TEST(DesignQRRead, RecompressedScreenshotsStillRead)
{
    const QByteArray expected = FixtureBytes("HNI_0001.bin");
    for (const int quality : {40, 60, 80, 95}) {
        SCOPED_TRACE(quality);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        // Every round starts from the fixture file again, so the losses of one quality do not add
        // to those of the next.
        ASSERT_TRUE(QImage(Fixture("HNI_0001.jpg")).save(&buffer, "JPG", quality));
        // QBuffer writes straight into jpeg, so the bytes are complete here although the buffer is
        // still open.
        QImage shot = QImage::fromData(jpeg, "JPG");
        ASSERT_TRUE(ScreenshotCrop(shot));
        TMori mori{};
        ASSERT_TRUE(MoriFromQRBitmap(shot, mori));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mori.data()), MoriPlainSize), expected);
    }
}

// Screenshots of the fixture script with misread modules: corrected and
// counted up to each block's capacity, refused beyond it, never wrong.
TEST(DesignQRRead, MisreadModulesAreCorrectedOrTheReadRefused)
{
    struct Case {
        const char* file;
        bool reads;
        // Codewords corrected over all blocks. Damage to the format and version information is not
        // counted, which is why HNI_0005.png reads with 0.
        int corrected;
        const char* error;  // the decoder's InternalError
    };
    static constexpr std::array<Case, 5> Cases{{
        {"HNI_0001.jpg", true, 0, ""},
        {"HNI_0003.png", true, 182, ""},  // 13 codewords in each of the 14 blocks
        {"HNI_0004.png", false, 0, "Error Correction Error!"},  // 14 in one block
        {"HNI_0005.png", true, 0, ""},  // format and version information damaged
        {"HNI_0002.jpg", false, 0, " unknown mode:0011"},  // read right, but no plain design
    }};
    const QByteArray expected = FixtureBytes("HNI_0001.bin");
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.file);
        QImage shot(Fixture(c.file));
        ASSERT_TRUE(ScreenshotCrop(shot));
        QString text;
        // Starts at -1 so that the check below proves the count is set on refused reads too, where
        // 0 is expected.
        int corrected = -1;
        QImage copy = shot.copy();
        EXPECT_EQ(QRBitmapDecode(copy, text, &corrected), c.reads);
        EXPECT_EQ(corrected, c.corrected);
        {
            // QRBitmapDecode does not hand out the decoder's error, so a second decoder runs on a
            // fresh copy just to read InternalError, which must be empty for the symbols that
            // read.
            QImage again = shot.copy();
            TQRDeCode dec;
            (void)dec.getContsnts(again);
            EXPECT_EQ(dec.InternalError(), QString::fromLatin1(c.error));
        }
        TMori mori{};
        EXPECT_EQ(MoriFromQRBitmap(shot, mori), c.reads);
        if (c.reads) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mori.data()), MoriPlainSize), expected);
        } else {
            EXPECT_EQ(mori, TMori{});
        }
    }
}

// The fixture screenshot passed through ImageMagick's JPEG writer, as a
// player's image tool or messenger would: read exactly or refused, never a
// wrong record.
TEST(DesignQRRead, ScreenshotsResavedByImageMagickReadExactlyOrNotAtAll)
{
    QTemporaryDir dir;
    const QByteArray expected = FixtureBytes("HNI_0001.bin");
    struct Case {
        int quality;
        bool mustRead;  // false: read exactly or refused
    };
    // The first two qualities have to give the record; at 50 and 30 a refusal is accepted too.
    static constexpr std::array<Case, 4> Cases{{{90, true}, {75, true}, {50, false}, {30, false}}};
    for (const auto [quality, mustRead] : Cases) {
        SCOPED_TRACE(quality);
        const QString out = dir.filePath(QStringLiteral("q%1.jpg").arg(quality));
        QProcess convert;
        convert.start(QStringLiteral("convert"),
                      {Fixture("HNI_0001.jpg"), QStringLiteral("-quality"), QString::number(quality), out});
        ASSERT_TRUE(convert.waitForStarted()) << "ImageMagick's convert did not start (scripts/deps.sh installs it)";
        ASSERT_TRUE(convert.waitForFinished(60000));
        // The exit code means something only after the process has finished, hence the wait above,
        // limited to 60 seconds.
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        QImage shot(out);
        // Also catches an output file that did not load, since a null image has size 0 x 0.
        ASSERT_EQ(shot.size(), QSize(400, 240));
        ASSERT_TRUE(ScreenshotCrop(shot));
        TMori mori{};
        const bool read = MoriFromQRBitmap(shot, mori);
        // Fails only for a refusal where reading is required: at quality 90 a false read fails, at
        // 30 it passes.
        EXPECT_TRUE(read || !mustRead);
        // Applies to the optional qualities as well: once a read reports success, all the plain
        // bytes must match.
        if (read) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mori.data()), MoriPlainSize), expected);
        }
    }
}
