// Pictures that cost a decoder far more than their size says: a progressive
// JPEG of endless scans (each one a pass over the whole picture), one whose
// coefficients alone would take gigabytes, a 16-bit PNG or a run-length BMP
// of a few bytes that decode to hundreds of megabytes. Each is refused from
// the file's headers, on the row-by-row path and the whole loader alike,
// before any decoding; the suite's files are small versions of the real ones.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <zlib.h>

#include "imaging/uPictureFile.h"

namespace {

// A flat grey JPEG written by hand: every block a zero DC difference (one
// bit) and no AC coefficient (runs of empty blocks), so that a file of
// millions of pixels or hundreds of scans stays a few hundred kilobytes.
class TFlatJpeg {
public:
    TFlatJpeg(int width, int height, bool progressive)
        : FWidth(width), FHeight(height), FBlocks(qint64((width + 7) / 8) * ((height + 7) / 8))
    {
        FOut.append("\xFF\xD8", 2);
        QByteArray dqt(1, '\0');
        dqt.append(64, '\1');
        segment(0xDB, dqt);
        // DC: category 0 only, code "0". AC: EOB runs r = 14 (code "0") and
        // 0..13 (five-bit codes); symbol 0x00 is also the sequential EOB.
        QByteArray dc("\x00\x01", 2);
        dc.append(15, '\0');
        dc.append('\0');
        segment(0xC4, dc);
        QByteArray ac("\x10\x01\x00\x00\x00\x0E", 6);
        ac.append(11, '\0');
        ac.append(char(0xE0));
        for (int r = 0; r < 14; ++r)
            ac.append(char(r << 4));
        segment(0xC4, ac);
        QByteArray sof;
        sof.append(char(8));
        sof.append(char(height >> 8)).append(char(height)).append(char(width >> 8)).append(char(width));
        sof.append("\x01\x01\x11\x00", 4);
        segment(progressive ? 0xC2 : 0xC0, sof);
    }

    // One sequential scan: each block a zero DC and an end of block.
    TFlatJpeg& Sequential()
    {
        sos(0, 63, 0, 0);
        for (qint64 k = 0; k < FBlocks; ++k)
            put(0b010000, 6);
        return flush();
    }
    // A progressive DC scan: first (ah 0) one code bit, refinement one raw bit.
    TFlatJpeg& Dc(int ah, int al)
    {
        sos(0, 0, ah, al);
        for (qint64 k = 0; k < FBlocks; ++k)
            put(0, 1);
        return flush();
    }
    // A progressive AC scan over coefficients ss..se: every block empty.
    TFlatJpeg& Ac(int ss, int se, int ah, int al)
    {
        sos(ss, se, ah, al);
        for (qint64 left = FBlocks; left > 0;) {
            const qint64 run = std::min<qint64>(left, 32767);
            int r = 0;
            while ((qint64(2) << r) <= run)
                ++r;
            if (r == 14)
                put(0, 1);
            else
                put(0b10000 + r, 5);
            put(std::uint32_t(run - (qint64(1) << r)), r);
            left -= run;
        }
        return flush();
    }
    QByteArray End() const { return FOut + QByteArray("\xFF\xD9", 2); }

private:
    void segment(int marker, const QByteArray& body)
    {
        FOut.append(char(0xFF)).append(char(marker));
        FOut.append(char((body.size() + 2) >> 8)).append(char(body.size() + 2));
        FOut.append(body);
    }
    void sos(int ss, int se, int ah, int al)
    {
        const char body[] = {1, 1, 0x00, char(ss), char(se), char(ah << 4 | al)};
        segment(0xDA, QByteArray(body, sizeof body));
    }
    void put(std::uint32_t value, int length)
    {
        for (int k = length - 1; k >= 0; --k) {
            FAcc = FAcc << 1 | (value >> k & 1);
            if (++FBits == 8) {
                FOut.append(char(FAcc));
                if (FAcc == 0xFF)
                    FOut.append('\0');
                FAcc = FBits = 0;
            }
        }
    }
    TFlatJpeg& flush()
    {
        if (FBits)
            put((1u << (8 - FBits)) - 1, 8 - FBits);
        return *this;
    }

    int FWidth, FHeight;
    qint64 FBlocks;
    QByteArray FOut;
    std::uint32_t FAcc = 0;
    int FBits = 0;
};

class PictureBombTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_picture_bombs";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }

    QString write(const QByteArray& bytes) const
    {
        const QString file = dir.filePath(QStringLiteral("picture.jpg"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return file;
    }

    QTemporaryDir dir;
};

TEST_F(PictureBombTest, ScansAreCountedAndCheckedBeforeAnythingIsDecoded)
{
    const auto usual = [] {
        TFlatJpeg j(40, 24, true);
        j.Dc(0, 1).Ac(1, 5, 0, 2).Ac(6, 63, 0, 0).Dc(1, 0).Ac(1, 5, 2, 1).Ac(1, 5, 1, 0);
        return j;
    };
    // Grey DC in 14 scans, then 14 for each AC coefficient in turn, every
    // one a bit finer than the last: each scan is new to the decoder, so only
    // their count can stop such a file.
    const auto many = [](int scans) {
        TFlatJpeg j(16, 16, true);
        int made = 0;
        for (int k = 0; k < 64 && made < scans; ++k)
            for (int step = 0; step <= 13 && made < scans; ++step, ++made) {
                const int ah = step == 0 ? 0 : 14 - step, al = 13 - step;
                if (k == 0)
                    j.Dc(ah, al);
                else
                    j.Ac(k, k, ah, al);
            }
        return j.End();
    };
    struct Case {
        const char* name;
        QByteArray file;
        TPictureFault fault;
    };
    const std::array cases{
        Case{"a usual progression", usual().End(), TPictureFault::None},
        Case{"as many scans as are read", many(500), TPictureFault::None},
        Case{"one scan more", many(501), TPictureFault::TooManyScans},
        // The same refinement scan three times over (the real bomb: 3,000).
        Case{"a repeated refinement", [&] {
                 TFlatJpeg j = usual();
                 j.Ac(1, 5, 1, 0).Ac(1, 5, 1, 0).Ac(1, 5, 1, 0);
                 return j.End();
             }(),
             TPictureFault::Damaged},
        Case{"a repeated first scan", [&] {
                 TFlatJpeg j = usual();
                 j.Ac(6, 63, 0, 0);
                 return j.End();
             }(),
             TPictureFault::Damaged},
        Case{"AC before DC", TFlatJpeg(40, 24, true).Ac(1, 63, 0, 0).Dc(0, 0).End(), TPictureFault::Damaged},
        Case{"a refinement skipping a bit", TFlatJpeg(40, 24, true).Dc(0, 2).Dc(1, 0).End(), TPictureFault::Damaged},
        Case{"a sequential component scanned twice", TFlatJpeg(40, 24, false).Sequential().Sequential().End(),
             TPictureFault::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(c.file);
        QImage whole;
        const TPictureLoad wholeLoad = LoadPicture(file, whole);
        TPictureLoad rowsLoad;
        const std::unique_ptr<TPictureRows> rows = OpenPictureRows(file, rowsLoad);
        EXPECT_EQ(wholeLoad.Fault, c.fault) << PictureFaultText(wholeLoad).toStdString();
        // The row reader refuses it too, so its caller never turns to the
        // whole loader to decode the file a second time.
        EXPECT_EQ(rowsLoad.Fault, c.fault);
        if (c.fault == TPictureFault::None) {
            ASSERT_TRUE(rows);
            std::vector<quint32> line(size_t(rows->Size().width()));
            for (int y = 0; y < rows->Size().height(); ++y) {
                ASSERT_TRUE(rows->Read(line.data(), 0, 1));
                for (int x = 0; x < rows->Size().width(); ++x)
                    ASSERT_EQ(line[size_t(x)], whole.pixel(x, y));
            }
            EXPECT_TRUE(rows->Finish());
            EXPECT_EQ(whole.pixel(0, 0), 0xFF808080u);
            continue;
        }
        EXPECT_EQ(rows, nullptr);
        EXPECT_TRUE(whole.isNull());
        const QString text = PictureFaultText(wholeLoad);
        if (c.fault == TPictureFault::TooManyScans)
            EXPECT_TRUE(text.contains(QStringLiteral("more than 500 scans"))) << text.toStdString();
        else
            EXPECT_TRUE(text.contains(QStringLiteral("scans repeat or skip"))) << text.toStdString();
    }
}

TEST_F(PictureBombTest, ACoefficientBufferOverTheMemoryLimitIsRefusedWithItsSize)
{
    // 144 megapixels: over the pixel limit, so decoded smaller, which spares
    // a sequential file's memory but not a progressive one's coefficients:
    // 1500 x 1500 blocks of 128 bytes.
    const QString progressive = write(TFlatJpeg(12000, 12000, true).Dc(0, 0).Ac(1, 63, 0, 0).End());
    QImage picture;
    const TPictureLoad load = LoadPicture(progressive, picture);
    EXPECT_EQ(load.Fault, TPictureFault::TooMuchMemory);
    EXPECT_EQ(load.Memory, 288'000'000);
    EXPECT_EQ(load.Size, QSize(12000, 12000));
    EXPECT_EQ(PictureFaultText(load).toStdString(),
              "\"picture.jpg\" cannot be used: decoding its 12000 × 12000 pixels needs 288 MB, more than the 256 MB a "
              "picture may take.");
    TPictureLoad rowsLoad;
    EXPECT_EQ(OpenPictureRows(progressive, rowsLoad), nullptr);
    EXPECT_EQ(rowsLoad.Fault, TPictureFault::TooMuchMemory);

    // The same picture in one sequential scan needs no such buffer: it is
    // left to the whole loader, which decodes it smaller (not done here).
    const QString sequential = write(TFlatJpeg(12000, 12000, false).Sequential().End());
    EXPECT_EQ(OpenPictureRows(sequential, rowsLoad), nullptr);
    EXPECT_TRUE(rowsLoad.Ok()) << PictureFaultText(rowsLoad).toStdString();
}

// A PNG chunk: length, type, data, CRC.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    const auto n = quint32(data.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    const QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return out;
}

// A width x height PNG of the given colour type and depth whose rows are a
// byte pattern (so that it packs no better than a picture would).
QByteArray patternPng(int width, int height, int colour, int depth)
{
    const int channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    const qsizetype rowBytes = 1 + (qsizetype(width) * channels * depth + 7) / 8;
    QByteArray row(rowBytes, '\0');
    for (qsizetype k = 1; k < rowBytes; ++k)
        row[k] = char(k * 7 % 251);
    z_stream z{};
    deflateInit(&z, 1);
    QByteArray packed;
    std::vector<unsigned char> buf(1 << 16);
    for (int y = 0; y <= height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = y < height ? uInt(rowBytes) : 0;
        do {
            z.next_out = buf.data();
            z.avail_out = uInt(buf.size());
            deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            packed.append(reinterpret_cast<const char*>(buf.data()), qsizetype(buf.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QByteArray ihdr;
    for (const int v : {width, height})
        ihdr.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    ihdr.append(char(depth)).append(char(colour)).append("\0\0\0", 3);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", packed) +
           pngChunk("IEND", {});
}

// A run-length BMP (8 bits, two colours) whose data ends at once: the
// decoder still makes the whole picture.
QByteArray rleBmp(int width, int height)
{
    auto le = [](QByteArray& out, quint32 v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.append(char(v >> (8 * k)));
    };
    QByteArray out("BM", 2);
    le(out, 64, 4), le(out, 0, 4), le(out, 62, 4);
    le(out, 40, 4), le(out, quint32(width), 4), le(out, quint32(height), 4), le(out, 1, 2), le(out, 8, 2);
    le(out, 1, 4), le(out, 2, 4), le(out, 2835, 4), le(out, 2835, 4), le(out, 2, 4), le(out, 0, 4);
    le(out, 0x000000, 4), le(out, 0xFFFFFF, 4);
    out.append("\x00\x01", 2);  // end of picture
    return out;
}

TEST_F(PictureBombTest, PicturesWhoseDecodingNeedsTooMuchMemoryAreRefusedBeforeDecoding)
{
    struct Case {
        const char* name;
        QByteArray file;
        qint64 memory;  // 0: accepted
    };
    const std::array cases{
        // 16-bit samples are scaled to 8 bits as they are decoded, straight
        // into ARGB32: 4 bytes a pixel, where decoding them as 64-bit pixels
        // first took 12 and refused this one.
        Case{"16-bit grey PNG", patternPng(8000, 8125, 0, 16), 8000LL * 8125 * 4},
        Case{"16-bit RGBA PNG of 25 megapixels", patternPng(5000, 5000, 6, 16), 0},
        // 64 bytes of file: a byte a pixel, then the ARGB32 copy.
        Case{"run-length BMP", rleBmp(10000, 10000), 10000LL * 10000 * 5},
        Case{"run-length BMP within the limit", rleBmp(300, 200), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(c.file);
        QImage picture;
        const TPictureLoad load = LoadPicture(file, picture);
        if (c.memory == 0) {
            EXPECT_TRUE(load.Ok()) << PictureFaultText(load).toStdString();
            continue;
        }
        EXPECT_EQ(load.Fault, TPictureFault::TooMuchMemory);
        EXPECT_EQ(load.Memory, c.memory);
        EXPECT_TRUE(picture.isNull());
        EXPECT_TRUE(PictureFaultText(load).contains(QStringLiteral("needs %1 MB").arg(c.memory / 1'000'000)));
    }
}

}  // namespace
