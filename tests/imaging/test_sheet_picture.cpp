// Opening the user's picture: every kind of JPEG, PNG and BMP the codecs
// make, and a clear refusal for anything else.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include "imaging/uFileName.h"
#include "imaging/uPictureFile.h"

namespace {

class PictureFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_sheet_picture";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    void writeBytes(const QString& file, const QByteArray& bytes) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

// A 40 x 30 picture: left half red, right half blue, and a transparent top
// row where the format keeps alpha.
QImage twoColours()
{
    QImage img(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, x < 20 ? 0xFFE01010 : 0xFF1010E0);
    return img;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && qAlpha(a) == qAlpha(b);
}

std::uint32_t crc32(const QByteArray& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type) + data;
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc32(body));
}

// A valid PNG header that claims width x height pixels, followed by a single
// tiny compressed row; the decoder would try to allocate the whole picture.
QByteArray hugePngHeader(std::uint32_t width, std::uint32_t height)
{
    QByteArray ihdr = be32(width) + be32(height);
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    const QByteArray idat = QByteArray::fromHex("789c636000000000010001");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) +
           pngChunk("IEND", {});
}

QByteArray be16(std::uint32_t v)
{
    return be32(v).right(2);
}

QByteArray encode(const QImage& image, const char* format, bool progressive = false, int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A JPEG with an EXIF block whose one tag is the orientation (TIFF 6.0 tag
// 274; 6: turn right to view, 8: turn left), put right after SOI.
QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif = QByteArray("Exif\0\0MM\0\x2a", 10) + be32(8) + be16(1);
    exif += be16(0x0112) + be16(3) + be32(1) + be16(static_cast<std::uint32_t>(orientation)) + be16(0);
    exif += be32(0);
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + be16(static_cast<std::uint32_t>(exif.size() + 2)) + exif +
           jpeg.mid(2);
}

// Noise that compresses poorly, so encoded files have a real amount of data.
QImage noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    std::uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            img.setPixel(x, y, 0xFF000000u | (s >> 8));
        }
    return img;
}

}  // namespace

TEST_F(PictureFileTest, EveryEncodingLoadsAsArgb32)
{
    struct Case {
        const char* file;
        const char* format;
        QImage::Format encoding;
        bool progressive;
        int tolerance;  // 0: lossless
    };
    const std::array<Case, 8> cases = {{
        {"rgb.png", "png", QImage::Format_RGB32, false, 0},
        {"alpha.png", "png", QImage::Format_ARGB32, false, 0},
        {"grey.png", "png", QImage::Format_Grayscale8, false, 0},
        {"grey16.png", "png", QImage::Format_Grayscale16, false, 0},
        {"palette.png", "png", QImage::Format_Indexed8, false, 0},
        {"deep.png", "png", QImage::Format_RGBA64, false, 0},
        {"progressive.jpg", "jpeg", QImage::Format_RGB32, true, 40},
        {"picture.bmp", "bmp", QImage::Format_RGB32, false, 0},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QImage source = twoColours();
        if (c.encoding == QImage::Format_ARGB32)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, 0, 0x00000000);
        const QImage encoded = c.encoding == QImage::Format_Indexed8
                                   ? source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                                   : source.convertToFormat(c.encoding);
        QImageWriter writer(path(c.file), c.format);
        writer.setProgressiveScanWrite(c.progressive);
        writer.setQuality(95);
        ASSERT_TRUE(writer.write(encoded)) << writer.errorString().toStdString();

        QImage picture;
        QString error;
        ASSERT_TRUE(LoadPictureFile(path(c.file), picture, error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        ASSERT_EQ(picture.format(), QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), QSize(40, 30));
        // Lossless files give back exactly what was encoded.
        const QImage expected = c.tolerance == 0 ? encoded.convertToFormat(QImage::Format_ARGB32) : source;
        for (const QPoint at : {QPoint(5, 15), QPoint(34, 15), QPoint(5, 0)})
            EXPECT_TRUE(near(picture.pixel(at), expected.pixel(at), c.tolerance))
                << at.x() << "," << at.y() << ": " << std::hex << picture.pixel(at) << " vs "
                << expected.pixel(at);
    }

    // Loading by content: a PNG named .jpg is still a PNG.
    ASSERT_TRUE(QFile::copy(path("rgb.png"), path("named-wrong.jpg")));
    QImage picture;
    QString error;
    EXPECT_TRUE(LoadPictureFile(path("named-wrong.jpg"), picture, error)) << error.toStdString();
}

// 16-bit samples are scaled to 8 bits as they are decoded: within one step
// of what Qt's reader and its conversion make of them, transparency kept.
TEST_F(PictureFileTest, SixteenBitPngsComeOutAsQtsReaderDecodesThem)
{
    for (const QImage::Format format : {QImage::Format_RGBA64, QImage::Format_Grayscale16}) {
        SCOPED_TRACE(int(format));
        QImage deep(97, 61, format);
        for (int y = 0; y < deep.height(); ++y)
            for (int x = 0; x < deep.width(); ++x)
                deep.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 677 + y * 3), quint16(y * 1071 + x),
                                                             quint16((x * y * 37) & 0xFFFF),
                                                             quint16(65535 - (x * 311) % 40000)));
        ASSERT_TRUE(deep.save(path("deep16.png")));
        QImage picture;
        ASSERT_TRUE(LoadPicture(path("deep16.png"), picture).Ok());
        const QImage qt = QImage(path("deep16.png")).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), qt.size());
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x)
                ASSERT_TRUE(near(picture.pixel(x, y), qt.pixel(x, y), 1))
                    << x << "," << y << ": " << std::hex << picture.pixel(x, y) << " vs " << qt.pixel(x, y);
    }
}

TEST_F(PictureFileTest, FormatsAreRecognisedAsQtsReadersRecogniseThem)
{
    // Whole pictures of the accepted formats, and beginnings of others and of none.
    auto encoded = [](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(5, 3, QImage::Format_RGB32).save(&buffer, format);
        return bytes;
    };
    const QByteArray heads[] = {
        encoded("jpeg"), encoded("png"), encoded("bmp"), encoded("ppm"), encoded("xpm"),
        QByteArray("GIF89a\x05\x00\x03\x00\x00\x00\x00", 13), QByteArray("\x00\x00\x01\x00\x01\x00", 6),
        QByteArray("II*\x00\x08\x00\x00\x00", 8), QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16),
        QByteArray("#define a_width 1\n"), QByteArray(), QByteArray("\xFF"), QByteArray("\xFF\xD8"),
        QByteArray("\xFF\xD8\xFF\xE0"), QByteArray("\xFF\xD9\xFF"), QByteArray("BM"),
        QByteArray("BMgarbage, not a header at all"), QByteArray("\x89PNG"), QByteArray("\x89PNG\r\n\x1A\x0B"),
        QByteArray("bm lower case"), QByteArray("plain text")};
    for (const QByteArray& head : heads) {
        SCOPED_TRACE(head.left(16).toHex().toStdString());
        QBuffer ours(const_cast<QByteArray*>(&head));
        ours.open(QIODevice::ReadOnly);
        const QByteArray found = AcceptedPictureFormat(ours);
        EXPECT_EQ(ours.pos(), 0);
        QBuffer theirs(const_cast<QByteArray*>(&head));
        theirs.open(QIODevice::ReadOnly);
        QImageReader reader(&theirs);
        reader.setDecideFormatFromContent(true);
        QByteArray expected = reader.canRead() ? reader.format() : QByteArray();
        if (expected != "jpeg" && expected != "png" && expected != "bmp")
            expected.clear();
        EXPECT_EQ(found.toStdString(), expected.toStdString());
    }
}

TEST_F(PictureFileTest, WhatCannotBeUsedIsRefusedWithAMessage)
{
    writeBytes(path("empty.png"), {});
    writeBytes(path("text.png"), "This is not a picture.\n");
    writeBytes(path("huge.png"), hugePngHeader(20000, 20000));
    writeBytes(path("wide.png"), hugePngHeader(20000, 5001));
    writeBytes(path("thin.png"), hugePngHeader(1, 1'000'000));
    QByteArray truncated;
    {
        QFile good(path("cut.png"));
        ASSERT_TRUE(twoColours().save(&good, "PNG"));
    }
    {
        QFile good(path("cut.png"));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        truncated = good.read(60);
    }
    writeBytes(path("cut.png"), truncated);

    struct Case {
        const char* file;
        const char* says;  // part of the message
    };
    const std::array<Case, 8> cases = {{
        {"empty.png", "not a JPEG, PNG or BMP picture"},
        {"text.png", "not a JPEG, PNG or BMP picture"},
        {"huge.png", "too large (20000 × 20000 pixels)"},
        {"wide.png", "too large"},
        {"thin.png", "too large (1 × 1000000 pixels)"},
        {"cut.png", "the picture is incomplete"},
        {"missing.png", "not a file"},
        {".", "not a file"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(0xFF336699);
        const QImage before = picture;
        QString error;
        EXPECT_FALSE(LoadPictureFile(path(c.file), picture, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_EQ(picture, before);  // the previous picture stays
    }
}

TEST_F(PictureFileTest, PhotosComeOutUprightByTheirOrientationTag)
{
    const QByteArray jpeg = encode(twoColours(), "jpeg");
    struct Case {
        int orientation;
        QSize size;
        QPoint red, blue;  // the left (red) half of the stored picture turned
    };
    const std::array<Case, 3> cases = {{
        {1, {40, 30}, {5, 15}, {34, 15}},
        {6, {30, 40}, {15, 5}, {15, 34}},  // turned right: the left edge is on top
        {8, {30, 40}, {15, 34}, {15, 5}},  // turned left: the left edge is at the bottom
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        writeBytes(path("turned.jpg"), withOrientation(jpeg, c.orientation));
        QImage picture;
        const TPictureLoad load = LoadPicture(path("turned.jpg"), picture);
        ASSERT_TRUE(load.Ok()) << PictureFaultText(load).toStdString();
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_EQ(load.Size, QSize(40, 30));  // as stored
        EXPECT_FALSE(load.Scaled());
        EXPECT_TRUE(near(picture.pixel(c.red), 0xFFE01010, 40)) << std::hex << picture.pixel(c.red);
        EXPECT_TRUE(near(picture.pixel(c.blue), 0xFF1010E0, 40)) << std::hex << picture.pixel(c.blue);
    }
}

TEST_F(PictureFileTest, PicturesThatLieAboutTheirDataAreRefusedBeforeDecoding)
{
    const QByteArray jpeg = encode(noise(200, 150), "jpeg");
    const QByteArray png = encode(noise(200, 150), "png");
    const QByteArray bmp = encode(noise(200, 150), "bmp");

    // A small JPEG whose frame header claims 10000 x 10000 pixels.
    QByteArray claims = encode(noise(16, 16), "jpeg");
    const qsizetype sof = claims.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(sof, 0);
    claims.replace(sof + 5, 4, be16(10000) + be16(10000));
    // A 65 KB BMP claiming 9999 x 9999 pixels of 24 bits.
    QByteArray bigBmp = QByteArray("BM", 2) + QByteArray(8, '\0') + QByteArray("\x36\0\0\0", 4);
    bigBmp += QByteArray("\x28\0\0\0", 4) + QByteArray("\x0f\x27\0\0\x0f\x27\0\0\x01\0\x18\0", 12) + QByteArray(24, '\0');
    bigBmp += QByteArray(65 * 1024, '\x40');
    // A 612-byte PNG with a text chunk said to be 2 GB long.
    QByteArray text = png.left(8 + 25) + be32(0x7FFFFFFF) + QByteArray("tEXt", 4);
    text += QByteArray(612 - text.size(), 'x');
    // A PNG whose picture data fail their check sum.
    QByteArray badCrc = png;
    const qsizetype idat = badCrc.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    badCrc[idat + 40] = static_cast<char>(badCrc[idat + 40] ^ 0x55);

    struct Case {
        const char* file;
        QByteArray bytes;
        const char* says;
    };
    const std::array<Case, 9> cases = {{
        {"cut.jpg", jpeg.left(jpeg.size() * 3 / 10), "the picture is incomplete"},
        {"cut-before-end.jpg", jpeg.left(jpeg.size() - 2), "the picture is incomplete"},
        {"claims.jpg", claims, "the picture is incomplete"},
        {"cut.png", png.left(png.size() / 2), "the picture is incomplete"},
        {"no-end.png", png.left(png.size() - 12), "the picture is incomplete"},
        {"text.png", text, "the picture is incomplete"},
        {"bad-crc.png", badCrc, "cannot be read as a picture"},
        {"cut.bmp", bmp.left(bmp.size() * 7 / 10), "the picture is incomplete"},
        {"claims.bmp", bigBmp, "the picture is incomplete"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeBytes(path(c.file), c.bytes);
        QImage picture;
        QString error;
        EXPECT_FALSE(LoadPictureFile(path(c.file), picture, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.file))) << error.toStdString();
        EXPECT_TRUE(picture.isNull());
    }

    // The same pictures whole still load, also with what phones put after a
    // JPEG's end (a video clip, a second picture).
    const std::array<std::pair<const char*, QByteArray>, 4> whole = {{
        {"whole.jpg", jpeg},
        {"trailer.jpg", jpeg + QByteArray(5000, '\xff') + "ftypmp42"},
        {"whole.png", png},
        {"whole.bmp", bmp},
    }};
    for (const auto& [file, bytes] : whole) {
        SCOPED_TRACE(file);
        writeBytes(path(file), bytes);
        QImage picture;
        QString error;
        EXPECT_TRUE(LoadPictureFile(path(file), picture, error)) << error.toStdString();
        EXPECT_EQ(picture.size(), QSize(200, 150));
    }
}

TEST_F(PictureFileTest, AFileThatCannotBeReadSaysWhy)
{
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString locked = path("locked.png");
    writeBytes(locked, encode(twoColours(), "png"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    // Root reads every file; take an ordinary user's rights for the load.
    const bool root = ::geteuid() == 0;
    if (root && ::seteuid(65534) != 0) {
        GTEST_SKIP() << "cannot leave root's rights";
    }
    QImage picture;
    QString error;
    const TPictureLoad load = LoadPicture(locked, picture);
    const bool loaded = LoadPictureFile(locked, picture, error);
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(load.Fault, TPictureFault::NoPermission);
    EXPECT_TRUE(error.contains(QStringLiteral("\"locked.png\" cannot be read: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << error.toStdString();

    // A folder on the way that may not be entered says the same.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    if (root && ::seteuid(65534) != 0) {
        GTEST_SKIP() << "cannot leave root's rights";
    }
    const TPictureLoad hidden = LoadPicture(locked, picture);
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_EQ(hidden.Fault, TPictureFault::NoPermission);
}

TEST(FileNames, EveryByteStringSurvivesAQString)
{
    struct Case {
        QByteArray native;
        bool utf8;
    };
    const std::array<Case, 8> cases = {{
        {"plain.png", true},
        {"caf\xc3\xa9 \xe6\x97\xa5.jpg", true},
        {"\xf0\x9f\x98\x80.png", true},             // outside the BMP: a surrogate pair
        {"caf\xe9.png", false},                     // Latin-1
        {"\xff\xfe", false},
        {"\xed\xa0\x80.png", false},                // an encoded surrogate is not UTF-8
        {"\xc0\xaf.png", false},                    // overlong '/'
        {"cut\xe3\x81", false},                     // a character cut short
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native.toHex().toStdString());
        const QString name = DecodeFileName(c.native);
        EXPECT_EQ(EncodeFileName(name), c.native);
        if (c.utf8)
            EXPECT_EQ(name, QString::fromUtf8(c.native));
        else
            EXPECT_NE(QString::fromUtf8(c.native).toUtf8(), c.native);
    }
}

TEST_F(PictureFileTest, AJpegAboveThePixelLimitIsDecodedSmaller)
{
    // 120 megapixels of grey (a phone's 108- or 200-megapixel photo in
    // kind), stored turned: only its orientation tag makes it upright.
    QImage grey(12000, 10000, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        std::memset(grey.scanLine(y), y * 255 / grey.height(), size_t(grey.width()));
    writeBytes(path("huge.jpg"), withOrientation(encode(grey, "jpeg", false, 30), 6));
    grey = QImage();

    QImage picture;
    const TPictureLoad load = LoadPicture(path("huge.jpg"), picture);
    ASSERT_TRUE(load.Ok()) << PictureFaultText(load).toStdString();
    EXPECT_TRUE(load.Scaled());
    EXPECT_EQ(load.Size, QSize(12000, 10000));
    // The largest size within the limit, then turned right.
    EXPECT_EQ(picture.size(), QSize(9128, 10954));
    EXPECT_EQ(load.Loaded, picture.size());
    EXPECT_LE(qint64(picture.width()) * picture.height(), MaxPicturePixels);
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
    // Turned right, the stored top (black) is now on the right.
    EXPECT_LT(qGray(picture.pixel(picture.width() - 1, picture.height() / 2)), 16);
    EXPECT_GT(qGray(picture.pixel(0, picture.height() / 2)), 240);
}

namespace {

// withOrientation's EXIF block with the tag in the second directory (the
// thumbnail's) instead of the first, which holds one other tag.
QByteArray withOrientationInSecondDirectory(const QByteArray& jpeg, int orientation)
{
    QByteArray exif = QByteArray("Exif\0\0MM\0\x2a", 10) + be32(8);
    exif += be16(1) + be16(0x010F) + be16(2) + be32(4) + QByteArray("ZBK\0", 4) + be32(26);
    exif += be16(1) + be16(0x0112) + be16(3) + be32(1) + be16(static_cast<std::uint32_t>(orientation)) + be16(0);
    exif += be32(0);
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + be16(static_cast<std::uint32_t>(exif.size() + 2)) + exif +
           jpeg.mid(2);
}

// An APP1 segment of XMP text (no EXIF), as photo editors add.
QByteArray withXmp(const QByteArray& jpeg)
{
    const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41);
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + be16(static_cast<std::uint32_t>(xmp.size() + 2)) + xmp +
           jpeg.mid(2);
}

// Every row of rows, as one picture.
QImage readAllRows(TPictureRows& rows)
{
    QImage out(rows.Size(), QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        if (!rows.Read(reinterpret_cast<quint32*>(out.scanLine(y)), out.width(), 1))
            return {};
    return out;
}

}  // namespace

TEST_F(PictureFileTest, UprightPhotosAreReadRowByRowExactlyAsWhole)
{
    const QImage photo = noise(97, 61);
    QImage grey = photo.convertToFormat(QImage::Format_Grayscale8);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool rowByRow;  // false: only whole, by LoadPicture
        // May be turned: read row by row at a reduced scale (decoded whole and
        // turned), at full scale only when Qt's reader does not turn it.
        bool turned = false;
    };
    const std::array<Case, 11> cases = {{
        {"baseline", encode(photo, "jpeg", false, 90), true},
        {"progressive", encode(photo, "jpeg", true, 80), true},
        {"grey", encode(grey, "jpeg"), true},
        {"upright tag", withOrientation(encode(photo, "jpeg"), 1), true},
        {"XMP", withXmp(encode(photo, "jpeg")), true},
        {"upright tag, then XMP", withOrientation(withXmp(encode(photo, "jpeg")), 1), true},
        {"turned right", withOrientation(encode(photo, "jpeg"), 6), false, true},
        {"XMP, then turned left", withXmp(withOrientation(encode(photo, "jpeg"), 8)), false, true},
        {"mirrored", withOrientation(encode(photo, "jpeg"), 2), false, true},
        {"turned in the second directory", withOrientationInSecondDirectory(encode(photo, "jpeg"), 8), false, true},
        {"PNG", encode(photo, "png"), false},
    }};
    // At every DCT scale too: the window's working picture (loaded whole) and
    // the command line's (read row by row) must be the same picture.
    for (const Case& c : cases)
        for (int scale : {1, 2, 4, 8}) {
            SCOPED_TRACE(c.name + QStringLiteral(" 1/%1").arg(scale).toStdString());
            writeBytes(path("photo"), c.bytes);
            QImage whole;
            const TPictureLoad wholeLoad = LoadPicture(path("photo"), whole, scale);
            ASSERT_TRUE(wholeLoad.Ok());
            QImage full;
            ASSERT_TRUE(LoadPicture(path("photo"), full).Ok());
            EXPECT_EQ(whole.size(), ScaledPictureSize(full.size(), scale));
            TPictureLoad load;
            const std::unique_ptr<TPictureRows> rows = OpenPictureRows(path("photo"), load, scale);
            ASSERT_TRUE(load.Ok());
            QImageReader qt(path("photo"));
            qt.setAutoTransform(true);
            const bool qtTurns = qt.transformation() != QImageIOHandler::TransformationNone;
            ASSERT_EQ(rows != nullptr, c.rowByRow || (c.turned && (scale > 1 || !qtTurns)));
            if (!rows)
                continue;
            EXPECT_EQ(load.Size, wholeLoad.Size);
            EXPECT_EQ(load.Loaded, wholeLoad.Loaded);
            EXPECT_EQ(readAllRows(*rows), whole);
            // Past the last row there is nothing to read.
            quint32 spare[97];
            EXPECT_FALSE(rows->Read(spare, 97, 1));
            EXPECT_TRUE(rows->Finish());
        }
}

// Pictures other than JPEGs are shrunk once, each block to its average; a
// transparent pixel lends its block no colour.
TEST_F(PictureFileTest, OtherPicturesAreShrunkByBlockAverages)
{
    QImage picture(5, 3, QImage::Format_ARGB32);
    const quint32 pixels[3][5] = {{0xFF000000, 0xFF0000FF, 0xFF102030, 0xFF302010, 0xFFFF0000},
                                  {0xFF000000, 0xFF0000FF, 0x00FFFFFF, 0x00FFFFFF, 0x80FF0000},
                                  {0xFFFFFFFF, 0xFFFFFFFF, 0xFF00FF00, 0xFF00FF00, 0x00000000}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, pixels[y][x]);
    const QImage half = AverageBlocks(picture, 2);
    ASSERT_EQ(half.size(), QSize(3, 2));
    const quint32 expected[2][3] = {{0xFF000080, 0x80202020, 0xC0FF0000},  // last column: a block 1 pixel wide
                                    {0xFFFFFFFF, 0xFF00FF00, 0x00000000}}; // last row: 1 pixel high
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(half.pixel(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(AverageBlocks(picture, 1), picture);

    // LoadPicture at a scale is that shrink of the whole picture.
    const QImage photo = noise(97, 61);
    writeBytes(path("photo.png"), encode(photo, "png"));
    for (int scale : {2, 4, 8}) {
        QImage whole, scaled;
        ASSERT_TRUE(LoadPicture(path("photo.png"), whole).Ok());
        const TPictureLoad load = LoadPicture(path("photo.png"), scaled, scale);
        ASSERT_TRUE(load.Ok());
        EXPECT_EQ(load.Size, QSize(97, 61));
        EXPECT_EQ(load.Loaded, ScaledPictureSize(QSize(97, 61), scale));
        EXPECT_EQ(scaled, AverageBlocks(whole, scale)) << scale;
    }
}

TEST_F(PictureFileTest, RowByRowReadingLeavesFaultsToTheWholeLoader)
{
    // Large enough for the reduced decoder's two threads at an eighth, which
    // walks the file only to its scan and checks the scan itself: whatever it
    // refuses is walked whole after all, with the same outcome.
    const QByteArray jpeg = encode(noise(1000, 800), "jpeg", false, 90);
    for (const int scale : {1, 8}) {
        SCOPED_TRACE(scale);
        // The file's faults are found before any row, as LoadPicture finds them.
        writeBytes(path("cut.jpg"), jpeg.left(jpeg.size() / 2));
        TPictureLoad load;
        EXPECT_EQ(OpenPictureRows(path("cut.jpg"), load, scale), nullptr);
        EXPECT_EQ(load.Fault, TPictureFault::Incomplete);
        EXPECT_EQ(OpenPictureRows(path("missing.jpg"), load, scale), nullptr);
        EXPECT_EQ(load.Fault, TPictureFault::NotAFile);

        // The picture's data ending halfway, with an end mark: the structure
        // holds, and the decoder would fill the rest with grey. Reading row by
        // row stops there, so that the whole loader decides what the file gives.
        const qsizetype sos = jpeg.indexOf(QByteArray("\xff\xda", 2));
        ASSERT_GT(sos, 0);
        writeBytes(path("garbled.jpg"), jpeg.left((sos + jpeg.size()) / 2) + QByteArray("\xff\xd9", 2));
        std::unique_ptr<TPictureRows> rows = OpenPictureRows(path("garbled.jpg"), load, scale);
        ASSERT_TRUE(load.Ok());
        ASSERT_NE(rows, nullptr);
        EXPECT_TRUE(readAllRows(*rows).isNull());
        EXPECT_FALSE(rows->Finish());

        // A second frame header after the picture's data: every row decodes, and
        // only the end of the file shows the fault, for which the whole loader
        // refuses it. The rows read early must not stand for the picture.
        const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
        ASSERT_GT(sof, 0);
        const qsizetype sofLength = (uchar(jpeg[sof + 2]) << 8 | uchar(jpeg[sof + 3])) + 2;
        writeBytes(path("two frames.jpg"),
                   jpeg.left(jpeg.size() - 2) + jpeg.mid(sof, sofLength) + QByteArray("\xff\xd9", 2));
        QImage whole;
        EXPECT_EQ(LoadPicture(path("two frames.jpg"), whole, scale).Fault, TPictureFault::Damaged);
        rows = OpenPictureRows(path("two frames.jpg"), load, scale);
        ASSERT_TRUE(load.Ok());
        ASSERT_NE(rows, nullptr);
        EXPECT_FALSE(readAllRows(*rows).isNull());
        EXPECT_FALSE(rows->Finish());
    }
}

TEST_F(PictureFileTest, TurnedPhotosAtAReducedScaleAreTheStoredPhotoDecodedSoAndTurned)
{
    // Large enough for the reduced decoder's two threads at a quarter and an
    // eighth; on one thread, and at half, libjpeg gives the rows.
    const QByteArray jpeg = encode(noise(1000, 800), "jpeg", false, 90);
    writeBytes(path("stored.jpg"), jpeg);
    // Where the upright picture's pixel (x, y) lies in the stored one of w x h,
    // for each orientation (TIFF 6.0 tag 274: where the stored rows and
    // columns are seen).
    const auto storedAt = [](int orientation, int x, int y, int w, int h) {
        switch (orientation) {
        case 2: return QPoint(w - 1 - x, y);
        case 3: return QPoint(w - 1 - x, h - 1 - y);
        case 4: return QPoint(x, h - 1 - y);
        case 5: return QPoint(y, x);
        case 6: return QPoint(y, h - 1 - x);
        case 7: return QPoint(w - 1 - y, h - 1 - x);
        case 8: return QPoint(w - 1 - y, x);
        default: return QPoint(x, y);
        }
    };
    for (const int threads : {1, 2}) {
        SetPictureDecodeThreads(threads);
        for (const int scale : {2, 4, 8}) {
            QImage stored;
            ASSERT_TRUE(LoadPicture(path("stored.jpg"), stored, scale).Ok());
            for (int orientation = 2; orientation <= 8; ++orientation) {
                SCOPED_TRACE(testing::Message() << threads << " threads, scale " << scale << ", orientation "
                                                << orientation);
                writeBytes(path("turned.jpg"), withOrientation(jpeg, orientation));
                QImage picture;
                const TPictureLoad load = LoadPicture(path("turned.jpg"), picture, scale);
                ASSERT_TRUE(load.Ok()) << PictureFaultText(load).toStdString();
                const bool sideways = orientation >= 5;
                EXPECT_EQ(load.Turned, sideways);
                EXPECT_EQ(load.Size, QSize(1000, 800));  // as stored
                ASSERT_EQ(picture.size(), sideways ? stored.size().transposed() : stored.size());
                int wrong = 0;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x)
                        wrong += picture.pixel(x, y) != stored.pixel(storedAt(orientation, x, y, stored.width(),
                                                                               stored.height()));
                EXPECT_EQ(wrong, 0);
                // Row by row, the same upright rows.
                TPictureLoad rowsLoad;
                const std::unique_ptr<TPictureRows> rows = OpenPictureRows(path("turned.jpg"), rowsLoad, scale);
                ASSERT_NE(rows, nullptr);
                EXPECT_EQ(rowsLoad.Turned, sideways);
                EXPECT_EQ(readAllRows(*rows), picture);
            }
        }
    }
    SetPictureDecodeThreads(0);
}
