// Interoperability: an independent decoder (ZXing-C++) reads back, byte for
// byte, what TQRCodeBitmap draws.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qr/encode/uQREnCode.h"
#include "zxing_read.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Defaults describe a single version 1-L symbol. A test names only the fields it cares about, and
// -1 for emode leaves the choice of mode to the encoder.
struct Settings {
    int version = 1;
    int eclevel = 0;
    int emode = -1;
    int masktype = -1;
    int count = 1;
    int column = 16;
    int scale = 2;
};

// Applies every setting with drawing held back, then paints once.
void Encode(TQRCodeBitmap& qr, const Settings& s, const Bytes& data)
{
    // The tests reuse one bitmap object for many cases, so each setting is written every time,
    // defaults included; otherwise a mask or count from the previous case would carry over.
    qr.SetSymbolEnabled(false);
    qr.SetVersion(s.version);
    qr.SetEclevel(s.eclevel);
    qr.SetEmode(s.emode);
    qr.SetMasktype(s.masktype);
    qr.SetScale(s.scale);
    qr.SetColumn(s.column);
    qr.QRCodeLoadFromMemory(data.data(), static_cast<int>(data.size()));
    qr.SetCount(s.count);
    qr.SetSymbolEnabled(true);
}

Bytes RandomBytes(std::mt19937& rng, int n)
{
    Bytes b(static_cast<std::size_t>(n));
    // The generators are seeded with constants, so a failing case repeats with the same bytes.
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng() & 0xFF);
    return b;
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Random Shift_JIS double-byte characters that Kanji mode carries.
Bytes RandomKanji(std::mt19937& rng, int chars)
{
    Bytes b;
    for (int i = 0; i < chars; ++i) {
        // Lead bytes fall in 0x81 to 0x9F or 0xE0 to 0xEA, trail bytes in 0x40 to 0xFB. 0x7F is
        // not a valid trail byte and is moved to 0x80. The result has two bytes per character.
        const int lead = rng() % 2 ? 0x81 + static_cast<int>(rng() % 0x1F) : 0xE0 + static_cast<int>(rng() % 0x0B);
        int trail = 0x40 + static_cast<int>(rng() % 0xBC);
        if (trail == 0x7F)
            trail = 0x80;
        b.push_back(static_cast<std::uint8_t>(lead));
        b.push_back(static_cast<std::uint8_t>(trail));
    }
    return b;
}

const char* const LevelName = "LMQH";

}  // namespace

TEST(QrZxing, EveryVersionAndLevelNearByteCapacity)
{
    std::mt19937 rng(1234);
    TQRCodeBitmap qr;
    for (int v = 1; v <= 40; ++v) {
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(std::to_string(v) + "-" + LevelName[l]);
            const int cap = qr::VersionTable[v].level[l].capacity[2];
            // Dropping 0 to 2 bytes varies how much padding ends the symbol. Byte mode is forced
            // below because this capacity is that of one byte segment.
            const Bytes data = RandomBytes(rng, cap - static_cast<int>(rng() % 3));
            Encode(qr, {.version = v, .eclevel = l, .emode = 2}, data);
            ASSERT_TRUE(qr.SymbolDisped());
            const ZxRead r = ZxDecode(qr.Image());
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.bytes, data);
        }
    }
}

TEST(QrZxing, ExactCapacityFitsAndOneMoreFails)
{
    std::mt19937 rng(99);
    TQRCodeBitmap qr;
    // The versions sit at both ends of the range and on either side of the changes in count
    // indicator width, at 9/10 and 26/27.
    for (int v : {1, 9, 10, 26, 27, 40}) {
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(std::to_string(v) + "-" + LevelName[l]);
            const int cap = qr::VersionTable[v].level[l].capacity[2];
            // The oversized data goes first, on the object that still showed the previous symbol.
            // It must clear that state, and the refusal must not stop the exact fit from being
            // drawn afterwards.
            Encode(qr, {.version = v, .eclevel = l, .emode = 2}, RandomBytes(rng, cap + 1));
            EXPECT_FALSE(qr.SymbolDisped());
            const Bytes data = RandomBytes(rng, cap);
            Encode(qr, {.version = v, .eclevel = l, .emode = 2}, data);
            ASSERT_TRUE(qr.SymbolDisped());
            EXPECT_EQ(ZxDecode(qr.Image()).bytes, data);
        }
    }
}

TEST(QrZxing, EveryModeAndMixedSegmentation)
{
    std::mt19937 rng(7);
    // The generators below share one rng, so adding or reordering cases changes the data of those
    // that follow.
    const auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('0' + rng() % 10);
        return FromText(s);
    };
    const auto alnum = [&](int n) {
        static const std::string set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
        std::string s;
        for (int i = 0; i < n; ++i)
            s += set[rng() % set.size()];
        return FromText(s);
    };
    const auto mixed = [&](int n) {
        Bytes b;
        // n is a minimum, not an exact length: parts are appended whole, so a double-byte
        // character is never cut in half. The longest part has 26 bytes, so the result can exceed
        // n by up to 25.
        while (static_cast<int>(b.size()) < n) {
            Bytes part;
            switch (rng() % 4) {
            case 0: part = digits(1 + static_cast<int>(rng() % 20)); break;
            case 1: part = alnum(1 + static_cast<int>(rng() % 15)); break;
            case 2: part = FromText("mixed text, lower case " + std::to_string(rng() % 1000)); break;
            default: part = RandomKanji(rng, 1 + static_cast<int>(rng() % 6)); break;
            }
            b.insert(b.end(), part.begin(), part.end());
        }
        return b;
    };

    // capMode picks both the capacity column and the kind of data. At full numeric capacity the
    // automatic case passes only if the encoder really chooses numeric mode, since other modes
    // need more bits per digit.
    struct Case {
        const char* name;
        int emode;  // -1 automatic
        int capMode;
    };
    static constexpr std::array<Case, 6> cases{{
        {"numeric", 0, 0},
        {"alphanumeric", 1, 1},
        {"byte", 2, 2},
        {"kanji", 3, 3},
        {"auto numeric", -1, 0},
        {"auto mixed", -1, 3},
    }};
    TQRCodeBitmap qr;
    for (const Case& c : cases) {
        for (int v : {2, 15, 35}) {
            for (int l : {0, 3}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(v) + "-" + LevelName[l]);
                const int cap = qr::VersionTable[v].level[l].capacity[c.capMode];
                Bytes data;
                switch (c.capMode) {
                case 0: data = digits(cap); break;
                case 1: data = alnum(cap); break;
                case 2: data = RandomBytes(rng, cap); break;
                // Kanji capacity counts characters, so the fixed kanji case gets twice that many
                // bytes. The mixed case uses the same number as its byte target.
                default: data = c.emode == 3 ? RandomKanji(rng, cap) : mixed(cap); break;
                }
                Encode(qr, {.version = v, .eclevel = l, .emode = c.emode}, data);
                ASSERT_TRUE(qr.SymbolDisped());
                const ZxRead r = ZxDecode(qr.Image());
                ASSERT_TRUE(r.ok);
                EXPECT_EQ(r.bytes, data);
            }
        }
    }
}

TEST(QrZxing, EveryFixedMask)
{
    const Bytes data = FromText("Fixed masks 0-7, mixed text 0123456789");
    TQRCodeBitmap qr;
    // Version 3 has no version information areas while 7 and 22 do, so masking is tried with both
    // layouts.
    for (int v : {3, 7, 22}) {
        for (int m = 0; m < 8; ++m) {
            SCOPED_TRACE("version " + std::to_string(v) + " mask " + std::to_string(m));
            Encode(qr, {.version = v, .eclevel = 1, .masktype = m}, data);
            ASSERT_TRUE(qr.SymbolDisped());
            EXPECT_EQ(qr.MasktypeR(), m);
            EXPECT_EQ(ZxDecode(qr.Image()).bytes, data);
        }
    }
}

TEST(QrZxing, StructuredAppendSequences)
{
    struct Case {
        int count;
        int column;
        int version;
        int len;
    };
    // The third and fourth cases leave the last row of the grid partly empty. In the second, a
    // symbol of 18-M holds 558 bytes after the 20-bit append header, so 2160 bytes need all four.
    static constexpr std::array<Case, 4> cases{{
        {2, 2, 7, 200},
        {4, 4, 18, 2160},
        {4, 3, 10, 700},
        {16, 5, 5, 1000},
    }};
    std::mt19937 rng(16);
    TQRCodeBitmap qr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " symbols");
        const Bytes data = RandomBytes(rng, c.len);
        Encode(qr, {.version = c.version, .eclevel = 1, .emode = 2, .count = c.count, .column = c.column}, data);
        ASSERT_TRUE(qr.SymbolDisped());
        ASSERT_EQ(qr.Count(), c.count);
        EXPECT_EQ(qr.Mode(), TQRMode::qrConnect);
        // Parity is the XOR of the whole input before it is split, and it is the same in each
        // symbol; the decoder reports it as a decimal string in sequenceId.
        int parity = 0;
        for (auto b : data)
            parity ^= b;
        EXPECT_EQ(qr.Parity(), parity);

        Bytes joined;
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE("symbol " + std::to_string(i));
            // Symbols fill the grid row by row. With 3 columns, symbol 3 starts at x = 0, one
            // symbol height down.
            const QRect cell((i % c.column) * qr.SymbolWidthS(), (i / c.column) * qr.SymbolHeightS(),
                             qr.SymbolWidthS(), qr.SymbolHeightS());
            const ZxRead r = ZxDecode(qr.Image(), cell);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.sequenceIndex, i);
            EXPECT_EQ(r.sequenceSize, c.count);
            EXPECT_EQ(r.sequenceId, std::to_string(parity));
            // Part i ends where part i + 1 begins, so GetOffset must also answer for an index
            // equal to the count, with the end of the data.
            const Bytes part(data.begin() + qr.GetOffset(i), data.begin() + qr.GetOffset(i + 1));
            EXPECT_EQ(r.bytes, part);
            joined.insert(joined.end(), r.bytes.begin(), r.bytes.end());
        }
        // The parts are compared by the encoder's own offsets, so only this check shows that they
        // start at the first byte and reach the last.
        EXPECT_EQ(joined, data);
    }
}
