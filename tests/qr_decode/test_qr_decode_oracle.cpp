// The decoder against symbols of two encoders: the qrencode command (an
// independent implementation) and the program's own TQRCodeBitmap.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <string>

#include <QtCore/QStringEncoder>
#include <QtGui/QImage>

#include "qr/decode/uQRDeCode.h"
#include "qr/uQRTables.h"
#include "qr/encode/uQREnCode.h"
#include "tests/qr_decode/qr_oracle.h"

namespace {

constexpr std::array<char, 4> LevelName{'L', 'M', 'Q', 'H'};
enum Mode { Numeric = 0, Alphanumeric = 1, Byte = 2, Kanji = 3 };
constexpr std::array<const char*, 4> ModeName{"numeric", "alphanumeric", "byte", "kanji"};

// Characters that are Kanji-mode characters in Shift_JIS, from both code
// ranges (0x8140-0x9FFC and 0xE040-0xEBBF).
const QString KanjiPool = QStringLiteral(
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとどなにぬねのはばぱひびぴふぶぷへべぺほぼぽ"
    "まみむめもゃやゅゆょよらりるれろゎわゐゑをんァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナ"
    "点茗漢字日本語東京都大阪森動物村島花桜海山川空雪月星風雨鳥魚犬猫熊狸狐兎鹿亀蛙蝶蜂蛍蟹鰻鯛鮪鰯鱒鯉鰹鶴鷲鷹鴨鳩燕雀鴎"
    "、。・ー「」『』【】〇々〆☆★○●◎◇◆□■△▲▽▼※〒→←↑↓");

struct TData {
    QByteArray input;  // what the encoder is given
    QString text;      // what the decoder must return
};

TData MakeData(Mode mode, int count, std::mt19937& rng)
{
    TData d;
    switch (mode) {
    case Numeric:
    case Alphanumeric: {
        static const std::string digits = "0123456789";
        // Letters and signs only: digits inside would let the encoder start
        // numeric segments, which need more bits at the capacity limit.
        static const std::string alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
        const std::string& set = mode == Numeric ? digits : alnum;
        for (int i = 0; i < count; ++i)
            d.input += set[rng() % set.size()];
        d.text = QString::fromLatin1(d.input);
        break;
    }
    case Byte:
        for (int i = 0; i < count; ++i)
            d.input += static_cast<char>(rng() & 0xFF);
        d.text = DollarHex(d.input);
        break;
    case Kanji: {
        for (int i = 0; i < count; ++i)
            d.text += KanjiPool[static_cast<qsizetype>(rng() % KanjiPool.size())];
        QStringEncoder sjis("Shift_JIS");
        d.input = sjis.encode(d.text);
        break;
    }
    }
    return d;
}

// Decodes a copy, so a test can look at the picture afterwards.
QString Decode(const QImage& picture, TQRDeCode& dec)
{
    QImage work = picture.copy();
    return dec.getContsnts(work);
}

}  // namespace

// Every mode at seven versions that cover the three count widths, all four
// levels, module sizes 1 to 4 and quiet zones 0 to 4 modules; half of the
// symbols filled to capacity, so that no terminator follows the data.
TEST(QRDeCodeOracle, ReadsQrencodeSymbolsOfEveryMode)
{
    static constexpr std::array<int, 7> Versions{1, 2, 7, 10, 19, 27, 40};
    std::mt19937 rng(2024);
    int index = 0;
    for (const int v : Versions) {
        for (int l = 0; l < 4; ++l) {
            for (const Mode mode : {Numeric, Alphanumeric, Byte, Kanji}) {
                ++index;
                const int scale = 1 + index % 4;
                const int margin = index % 5;
                const int capacity = qr::VersionTable[v].level[l].capacity[mode];
                const int count = index % 2 ? capacity : capacity / 2 + 1;
                SCOPED_TRACE(testing::Message() << "version " << v << "-" << LevelName[l] << " " << ModeName[mode]
                                                << " x" << count << " scale " << scale << " margin " << margin);
                const TData data = MakeData(mode, count, rng);
                QStringList args{QStringLiteral("-v"), QString::number(v), QStringLiteral("-l"),
                                 QString(QLatin1Char(LevelName[l])), QStringLiteral("-s"), QString::number(scale),
                                 QStringLiteral("-m"), QString::number(margin), QStringLiteral("--strict-version")};
                if (mode == Byte)
                    args << QStringLiteral("-8");
                if (mode == Kanji)
                    args << QStringLiteral("-k");
                std::string why;
                const QImage symbol = QrEncode(args, data.input, &why);
                ASSERT_FALSE(symbol.isNull()) << why;

                TQRDeCode dec;
                const QString text = Decode(symbol, dec);
                EXPECT_TRUE(dec.InternalError().isEmpty()) << dec.InternalError().toStdString();
                EXPECT_EQ(text, data.text);
                EXPECT_EQ(dec.version(), v);
                EXPECT_EQ(dec.modulesize(), scale);
                EXPECT_EQ(LevelIndex(dec.errorCorrectLevel()), l);
            }
        }
    }
}

// Every block structure of the standard, from an independent encoder: all 40
// versions at all four levels, 8-bit data up to capacity. qrencode picks the
// mask, so together they meet every one of the eight.
TEST(QRDeCodeOracle, ReadsQrencodeSymbolsOfEveryVersionAndLevel)
{
    std::mt19937 rng(40);
    std::set<std::string> masks;
    for (int v = 1; v <= 40; ++v) {
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(testing::Message() << "version " << v << "-" << LevelName[l]);
            const TData data = MakeData(Byte, qr::VersionTable[v].level[l].capacity[Byte] - static_cast<int>(rng() % 3), rng);
            std::string why;
            const QImage symbol =
                QrEncode({QStringLiteral("-v"), QString::number(v), QStringLiteral("-l"),
                          QString(QLatin1Char(LevelName[l])), QStringLiteral("-s"), QStringLiteral("1"),
                          QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-8"), QStringLiteral("--strict-version")},
                         data.input, &why);
            ASSERT_FALSE(symbol.isNull()) << why;
            TQRDeCode dec;
            EXPECT_EQ(Decode(symbol, dec), data.text);
            EXPECT_TRUE(dec.InternalError().isEmpty()) << dec.InternalError().toStdString();
            masks.insert(dec.maskpattern());
        }
    }
    EXPECT_EQ(masks.size(), 8u);
}

// A symbol of a structured append sequence begins with its header, which
// the decoder does not read: the parse fails and the failure text is the
// result.
TEST(QRDeCodeOracle, StructuredAppendSymbolIsRefused)
{
    std::string why;
    const QImage symbol = QrEncode({QStringLiteral("-S"), QStringLiteral("-v"), QStringLiteral("1"),
                                    QStringLiteral("-s"), QStringLiteral("2")},
                                   QByteArray("THIS TEXT NEEDS TWO OR MORE VERSION 1 SYMBOLS TO HOLD IT ALL"), &why);
    ASSERT_FALSE(symbol.isNull()) << why;
    TQRDeCode dec;
    EXPECT_EQ(Decode(symbol, dec), QStringLiteral(" unknown mode:0011"));
    EXPECT_EQ(dec.InternalError(), QStringLiteral(" unknown mode:0011"));
}

// decode parses the data once for all its callers: the bytes when every
// segment is byte mode, the structured-append header, the text as
// getContsnts words it.
TEST(QRDeCodeOracle, DecodeGivesBytesAndTheSetHeaderFromOneParse)
{
    const QByteArray binary("\x00\xff\x10ZEMBRIK\x80\x7f", 12);
    const QByteArray longText("THIS TEXT NEEDS TWO OR MORE VERSION 1 SYMBOLS TO HOLD IT ALL");
    struct Case {
        const char* what;
        QStringList args;
        QByteArray input;
        bool bytesOnly;
        int seqIndex;
    };
    const std::array<Case, 4> cases{{
        {"byte mode", {QStringLiteral("-8"), QStringLiteral("-s"), QStringLiteral("2")}, binary, true, -1},
        {"alphanumeric", {QStringLiteral("-s"), QStringLiteral("2")}, QByteArray("ZEMBRIK 42"), false, -1},
        {"set, byte mode",
         {QStringLiteral("-S"), QStringLiteral("-8"), QStringLiteral("-v"), QStringLiteral("1"), QStringLiteral("-s"),
          QStringLiteral("2")},
         longText,
         true,
         0},
        {"set, alphanumeric",
         {QStringLiteral("-S"), QStringLiteral("-v"), QStringLiteral("1"), QStringLiteral("-s"), QStringLiteral("2")},
         longText,
         false,
         0},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        QImage symbol = QrEncode(c.args, c.input, &why);
        ASSERT_FALSE(symbol.isNull()) << why;
        TQRDeCode dec;
        const TQRDecoded read = dec.decode(symbol);
        ASSERT_TRUE(read.IsValid()) << read.Error.toStdString();
        EXPECT_EQ(read.BytesOnly, c.bytesOnly);
        EXPECT_EQ(read.SeqIndex, c.seqIndex);
        EXPECT_FALSE(read.Text.isEmpty());
        if (c.seqIndex < 0) {
            EXPECT_EQ(read.SeqCount, 0);
            if (c.bytesOnly) {
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(read.Bytes.data()), static_cast<qsizetype>(read.Bytes.size())),
                          c.input);
                EXPECT_EQ(read.Text.size(), 3 * c.input.size());
            }
        } else {
            EXPECT_GE(read.SeqCount, 2);
            if (c.bytesOnly)
                EXPECT_TRUE(c.input.startsWith(QByteArray(reinterpret_cast<const char*>(read.Bytes.data()),
                                                          static_cast<qsizetype>(read.Bytes.size()))));
        }
        if (!c.bytesOnly)
            EXPECT_TRUE(read.Bytes.empty());
    }
}

namespace {

struct TEncodeSettings {
    int version = 1;
    int eclevel = 0;
    int emode = -1;
    int masktype = -1;
    int scale = 2;
};

// The program's own encoder, drawing held back until every setting is made.
QImage OurSymbol(const TEncodeSettings& s, const QByteArray& data, bool* fits)
{
    TQRCodeBitmap qr;
    qr.SetSymbolEnabled(false);
    qr.SetVersion(s.version);
    qr.SetEclevel(s.eclevel);
    qr.SetEmode(s.emode);
    qr.SetMasktype(s.masktype);
    qr.SetScale(s.scale);
    qr.QRCodeLoadFromMemory(data.constData(), static_cast<int>(data.size()));
    qr.SetSymbolEnabled(true);
    *fits = qr.SymbolDisped();
    return qr.Image();
}

}  // namespace

// Every version and level drawn by TQRCodeBitmap at 2 pixels a module, as
// the game's pictures are, filled with 8-bit data to near capacity.
TEST(QRDeCodeRoundTrip, EveryVersionAndLevelAtTwoPixelsAModule)
{
    std::mt19937 rng(19);
    for (int v = 1; v <= 40; ++v) {
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(testing::Message() << "version " << v << "-" << LevelName[l]);
            const TData data = MakeData(Byte, qr::VersionTable[v].level[l].capacity[Byte] - static_cast<int>(rng() % 4), rng);
            bool fits = false;
            const QImage symbol = OurSymbol({.version = v, .eclevel = l, .emode = Byte}, data.input, &fits);
            ASSERT_TRUE(fits);
            TQRDeCode dec;
            EXPECT_EQ(Decode(symbol, dec), data.text);
            EXPECT_TRUE(dec.InternalError().isEmpty()) << dec.InternalError().toStdString();
            EXPECT_EQ(dec.version(), v);
            EXPECT_EQ(dec.modulesize(), 2);
        }
    }
}

// Each of the eight masks, and each mode, through the program's encoder.
TEST(QRDeCodeRoundTrip, EveryMaskAndMode)
{
    std::mt19937 rng(8);
    for (int mask = 0; mask < 8; ++mask) {
        for (const Mode mode : {Numeric, Alphanumeric, Byte, Kanji}) {
            const int v = 3 + mask * 4;
            const int l = (mask + mode) % 4;
            SCOPED_TRACE(testing::Message() << "mask " << mask << " " << ModeName[mode] << " version " << v << "-"
                                            << LevelName[l]);
            const TData data = MakeData(mode, qr::VersionTable[v].level[l].capacity[mode] * 2 / 3, rng);
            bool fits = false;
            const QImage symbol =
                OurSymbol({.version = v, .eclevel = l, .emode = mode, .masktype = mask, .scale = 1 + mask % 3},
                          data.input, &fits);
            ASSERT_TRUE(fits);
            TQRDeCode dec;
            EXPECT_EQ(Decode(symbol, dec), data.text);
            EXPECT_TRUE(dec.InternalError().isEmpty()) << dec.InternalError().toStdString();
            EXPECT_EQ(dec.maskpattern(), std::to_string(mask / 4) + std::to_string(mask / 2 % 2) + std::to_string(mask % 2));
        }
    }
}
