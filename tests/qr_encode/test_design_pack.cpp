// The game's QR pictures of a design record: one version-19 symbol for a
// plain design, four linked version-18 symbols for a PRO design. ZXing must
// read back exactly the record bytes.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include "design/uTobiMoriQR.h"
#include "design/uTobiMoriQRPack.h"
#include "qr/encode/uQREnCode.h"
#include "zxing_read.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The standard fixes the output of mt19937 for a given seed, so a seed names the same record on
// every platform. A distribution class would not promise that.
TMori RandomRecord(unsigned seed)
{
    std::mt19937 rng(seed);
    TMori m{};
    for (auto& b : m)
        b = static_cast<std::uint8_t>(rng() & 0xFF);
    return m;
}

// "~", the first n bytes as upper-case hexadecimal pairs, "~".
std::string HexText(const TMori& m, int n)
{
    std::string text = "~";
    for (int i = 0; i < n; ++i) {
        static constexpr char Hex[] = "0123456789ABCDEF";
        // The high half of the byte comes first: 0xA5 gives 165 >> 4 = 10, "A", then 165 & 15 = 5,
        // "5".
        text += Hex[m[static_cast<std::size_t>(i)] >> 4];
        text += Hex[m[static_cast<std::size_t>(i)] & 15];
    }
    return text + "~";
}

// Bytes the file does not supply stay zero. The 620-byte plain fixture thus fills only the front
// of the record, and a file that cannot be opened gives an all-zero record.
TMori FixtureRecord(const char* name)
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/") + QString::fromLatin1(name));
    TMori m{};
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray b = f.readAll();
        // The smaller of the two sizes bounds the copy, so a file longer than a record cannot
        // write past its end.
        std::copy_n(b.constData(), std::min<qsizetype>(b.size(), MoriSize), m.begin());
    }
    return m;
}

}  // namespace

TEST(DesignPack, PlainDesignIsOneVersion19SymbolOfTheFirst620Bytes)
{
    struct Case {
        const char* name;
        TMori record;
    };
    // The random record has data after byte 620 as well, so the comparison below would show if any
    // of it got into the symbol.
    const std::array<Case, 3> cases{{
        {"random", RandomRecord(1)},
        {"all zero", TMori{}},
        {"sewing machine fixture", FixtureRecord("HNI_0001.bin")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture;
        MoriToQR(c.record, picture);
        ASSERT_EQ(picture.size(), QSize(202, 202));
        // Four modules of quiet zone at scale 2, then the finder's dark corner.
        EXPECT_EQ(picture.pixel(7, 7), 0xFFFFFFFFu);
        EXPECT_EQ(picture.pixel(8, 8), 0xFF000000u);
        const ZxRead r = ZxDecode(picture);
        ASSERT_TRUE(r.ok);
        // ZXing gives -1 for a symbol that does not belong to a linked sequence.
        EXPECT_EQ(r.sequenceSize, -1);
        EXPECT_EQ(r.bytes, Bytes(c.record.begin(), c.record.begin() + MoriPlainSize));
    }
}

TEST(DesignPack, ProDesignIsFourLinkedVersion18Symbols)
{
    struct Case {
        const char* name;
        TMori record;
    };
    const std::array<Case, 3> cases{{
        {"random", RandomRecord(2)},
        {"all 0xCC", [] { TMori m; m.fill(0xCC); return m; }()},
        {"PRO shirt fixture", FixtureRecord("pro_shirt_short.bin")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture;
        MoriToProQR(c.record, picture);
        ASSERT_EQ(picture.size(), QSize(776, 194));
        // Linked symbols carry the XOR of all data bytes, by which a reader knows that they belong
        // together. ZXing returns it as decimal text. For the 0xCC record the 2160 equal bytes
        // cancel in pairs, so the text is "0".
        int parity = 0;
        for (auto b : c.record)
            parity ^= b;
        Bytes joined;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("symbol " + std::to_string(i));
            const ZxRead r = ZxDecode(picture, QRect(i * 194, 0, 194, 194));
            ASSERT_TRUE(r.ok);
            // The index in the symbol must match its place from left to right, so joining the
            // parts in picture order restores the record.
            EXPECT_EQ(r.sequenceIndex, i);
            EXPECT_EQ(r.sequenceSize, 4);
            EXPECT_EQ(r.sequenceId, std::to_string(parity));
            // Without a double-byte code page every part is 540 bytes.
            EXPECT_EQ(r.bytes, Bytes(c.record.begin() + 540 * i, c.record.begin() + 540 * (i + 1)));
            joined.insert(joined.end(), r.bytes.begin(), r.bytes.end());
        }
        EXPECT_EQ(joined, Bytes(c.record.begin(), c.record.end()));
    }
}

// The second call gets the 202-pixel picture of the first as its target, so both a foreign image
// and an earlier result must be replaced, size included.
TEST(DesignPack, TargetTakesThePictureWhateverItHeldBefore)
{
    QImage target(5, 7, QImage::Format_RGB32);
    target.fill(Qt::red);
    MoriToQR(RandomRecord(3), target);
    EXPECT_EQ(target.size(), QSize(202, 202));
    MoriToProQR(RandomRecord(3), target);
    EXPECT_EQ(target.size(), QSize(776, 194));
}

TEST(DesignPack, OneEncodingDrawsWhatEverySetterOnceDrew)
{
    // The packaging as it was: every property set with the encoder drawing
    // after each one. Holding the drawing until the end changes no pixel.
    const auto plainStepByStep = [](const TMori& m) {
        // The object starts enabled, so each setter below paints at once; only the picture after
        // the last one counts.
        TQRCodeBitmap qr(0, 0);
        qr.SetBinaryOperation(true);
        qr.SetEclevel(1);
        qr.SetMode(TQRMode::qrSingle);
        qr.SetVersion(19);
        qr.SetScale(2);
        qr.SetEmode(2);
        qr.SetColumn(1);
        qr.SetCount(1);
        qr.SetCode(HexText(m, MoriPlainSize));
        return qr.Image();
    };
    const auto proStepByStep = [](const TMori& m) {
        TQRCodeBitmap qr(0, 0);
        qr.SetBinaryOperation(true);
        qr.SetEclevel(1);
        qr.SetColumn(4);
        qr.SetVersion(18);
        qr.SetScale(2);
        qr.SetEmode(2);
        qr.SetCode(HexText(m, MoriSize));
        // The count has to follow the code. SetCode alone tries to put 2160 bytes into one
        // version-18 symbol and fails; this call splits them into four parts of 540 and repaints.
        qr.SetCount(4);
        return qr.Image();
    };
    // Each record goes through both packagings, so the PRO fixture is also drawn as a plain design
    // from its first 620 bytes.
    const std::array<TMori, 3> records = {RandomRecord(11), FixtureRecord("pro_shirt_short.bin"), TMori{}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        QImage plain, pro;
        MoriToQR(records[i], plain);
        MoriToProQR(records[i], pro);
        // QImage's comparison covers size and pixels, so a shift by one pixel or another mask
        // would show.
        EXPECT_EQ(plain, plainStepByStep(records[i]));
        EXPECT_EQ(pro, proStepByStep(records[i]));
    }
}
