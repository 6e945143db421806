// Opening the user's picture: every kind of JPEG, PNG and BMP the codecs
// make, and a clear refusal for anything else.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>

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
        {"cut.png", "cannot be read"},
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
