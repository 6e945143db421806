// Data handling of TQRCodeBitmap (Code escapes, parts, checks) and the bit
// stream of one symbol (segmentation, mode encodings, headers, padding).

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qr/encode/uQREnCode.h"

using Bytes = std::vector<std::uint8_t>;
using Segments = std::vector<std::pair<int, int>>;  // (length, mode)

namespace {

Bytes Data(const TQRCodeBitmap& qr)
{
    return Bytes(qr.QRCodeMemory(), qr.QRCodeMemory() + qr.Len());
}

// A literal ends at its first zero byte here, so test data with 0x00 is written as a list of
// bytes.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::vector<int> Parts(const TQRCodeBitmap& qr)
{
    std::vector<int> p;
    for (int i = 0; i < qr.Count(); ++i)
        p.push_back(qr.GetOffset(i + 1) - qr.GetOffset(i));
    return p;
}

Segments Segment(int version, const Bytes& data)
{
    qr::TQRSymbol sym;
    sym.Setup({.version = version});
    sym.SetSource(data.data(), static_cast<int>(data.size()));
    Segments out;
    int p = 0;
    int left = static_cast<int>(data.size());
    for (;;) {
        // Lengths count bytes, also for Kanji. "12345678ABC" gives (8, 0) with 11 bytes left, then
        // (3, 1) with 3 left, and length 0 ends the loop once nothing is left.
        const auto [len, mode] = sym.NextSegment(p, left);
        if (len == 0)
            break;
        out.emplace_back(len, mode);
        p += len;
        left -= len;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- Code

TEST(QrCode, ParseCodeEscapes)
{
    struct Case {
        std::string code;
        bool binaryOperation;
        Bytes bytes;
        // Expected for 0x00 and 0x1F; carriage return and line feed alone do not make the data
        // binary.
        bool binary;
        // Stays on for well-formed code, with or without escapes, and is cleared by a malformed
        // one.
        bool binaryOperationAfter;
    };
    // Parsing is all or nothing: in "~00~~4~" the first escape is valid, yet the single digit
    // after it makes the whole code literal. Hex digits may be of either case.
    const std::array<Case, 12> cases{{
        {"~4142~", true, B("AB"), false, true},
        {"A~~B", true, B("A~B"), false, true},
        {"~0d0A~", true, {0x0D, 0x0A}, false, true},
        {"~00~", true, {0x00}, true, true},
        {"ab~1f~cd~~", true, {'a', 'b', 0x1F, 'c', 'd', '~'}, true, true},
        {"no escapes", true, B("no escapes"), false, true},
        {"", true, {}, false, true},
        // Malformed escapes are taken literally and switch the escapes off.
        {"~414~", true, B("~414~"), false, false},
        {"~4G~", true, B("~4G~"), false, false},
        {"A~41", true, B("A~41"), false, false},
        {"~00~~4~", true, B("~00~~4~"), false, false},
        {"~4142~", false, B("~4142~"), false, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.code + "'");
        TQRCodeBitmap qr;
        qr.SetSymbolEnabled(false);
        // Goes before SetCode, which reads the switch while parsing and may clear it.
        qr.SetBinaryOperation(c.binaryOperation);
        qr.SetCode(c.code);
        EXPECT_EQ(Data(qr), c.bytes);
        EXPECT_EQ(qr.Len(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(qr.Binary(), c.binary);
        EXPECT_EQ(qr.BinaryOperation(), c.binaryOperationAfter);
        EXPECT_EQ(qr.Code(), c.code);
        // Four zero bytes must follow the data, also after an empty code, so the buffer is
        // readable up to Len + 4.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(qr.QRCodeMemory()[qr.Len() + i], 0) << "guard byte " << i;
    }
}

TEST(QrCode, BuildCodeRoundTrips)
{
    TQRCodeBitmap qr;
    qr.SetSymbolEnabled(false);
    const Bytes data{0x41, 0x01, 0x02, 0x7E, 0x42};
    qr.QRCodeLoadFromMemory(data.data(), 5);
    // 0x01 and 0x02 share one escape, "~0102~", and 0x7E is doubled to "~~" after it. Loading also
    // turns the escape switch on, which the SetCode below needs to read this text back.
    EXPECT_EQ(qr.Code(), "A~0102~~~B");
    EXPECT_TRUE(qr.BinaryOperation());
    EXPECT_TRUE(qr.Binary());
    qr.SetCode(qr.Code());
    EXPECT_EQ(Data(qr), data);

    // Without control bytes the text stays as it is, "~" included, and the
    // escape switch keeps its value.
    TQRCodeBitmap plain;
    plain.SetSymbolEnabled(false);
    const Bytes text = B("tab\tand ~tilde\r\n");
    plain.QRCodeLoadFromMemory(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(plain.Code(), "tab\tand ~tilde\r\n");
    EXPECT_FALSE(plain.BinaryOperation());
    EXPECT_FALSE(plain.Binary());

    // Any bytes with control bytes among them come back from their Code.
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        Bytes any(1 + rng() % 300);
        for (auto& b : any)
            b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 0x20 : rng() & 0xFF);
        // Ensures one control byte. Without any, Code would be the plain text, and a lone "~" in
        // it would be read as an escape by the second object, whose switch is on.
        any[0] = 0x01;
        TQRCodeBitmap a;
        a.SetSymbolEnabled(false);
        a.QRCodeLoadFromMemory(any.data(), static_cast<int>(any.size()));
        TQRCodeBitmap b;
        b.SetSymbolEnabled(false);
        b.SetBinaryOperation(true);
        b.SetCode(a.Code());
        ASSERT_EQ(Data(b), any) << "round " << round;
        EXPECT_TRUE(b.BinaryOperation());
    }

    // An empty data set gives an empty Code.
    TQRCodeBitmap empty;
    empty.SetSymbolEnabled(false);
    EXPECT_EQ(empty.BuildCode(), 0);
    EXPECT_EQ(empty.Code(), "");
}

// ---------------------------------------------------------------- parts

TEST(QrParts, SplitData)
{
    struct Case {
        int len;
        TQRMode modeBefore;
        int count;
        std::vector<int> parts;
        TQRMode mode;
    };
    // 10 bytes in 3 parts round up to 4, leaving 2 for the last. 9 in 4 cannot round up, as 3 + 3
    // + 3 would leave nothing, so three parts get 2 and the last 3. Count falls to Len when there
    // are more parts than bytes, and to 1 for empty data. One part gives qrSingle, more than 16
    // give qrPlus, and qrPlus is kept for fewer.
    const std::array<Case, 10> cases{{
        {10, TQRMode::qrSingle, 3, {4, 4, 2}, TQRMode::qrConnect},
        {9, TQRMode::qrSingle, 4, {2, 2, 2, 3}, TQRMode::qrConnect},
        {2, TQRMode::qrSingle, 5, {1, 1}, TQRMode::qrConnect},
        {5, TQRMode::qrSingle, 4, {1, 1, 1, 2}, TQRMode::qrConnect},
        {0, TQRMode::qrSingle, 1, {0}, TQRMode::qrSingle},
        {0, TQRMode::qrSingle, 3, {0}, TQRMode::qrSingle},
        {2160, TQRMode::qrSingle, 4, {540, 540, 540, 540}, TQRMode::qrConnect},
        {40, TQRMode::qrConnect, 20, std::vector<int>(20, 2), TQRMode::qrPlus},
        {6, TQRMode::qrPlus, 3, {2, 2, 2}, TQRMode::qrPlus},
        {100, TQRMode::qrConnect, 1, {100}, TQRMode::qrSingle},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE("Len " + std::to_string(c.len) + " Count " + std::to_string(c.count));
        TQRCodeBitmap qr;
        qr.SetSymbolEnabled(false);
        qr.SetCode(std::string(static_cast<std::size_t>(c.len), 'x'));
        qr.SetMode(c.modeBefore);
        qr.SetCount(c.count);
        qr.SplitData();
        EXPECT_EQ(Parts(qr), c.parts);
        EXPECT_EQ(qr.Count(), static_cast<int>(c.parts.size()));
        EXPECT_EQ(qr.Mode(), c.mode);
        EXPECT_EQ(qr.GetOffset(qr.Count()), c.len);
        EXPECT_NO_THROW(qr.CheckData());
    }
}

// With a double-byte code page a cut never splits one of its characters.
TEST(QrParts, SplitKeepsDoubleByteCharactersWhole)
{
    struct Case {
        const char* name;
        Bytes data;
        int count;
        std::vector<int> parts932;
        std::vector<int> partsNone;
    };
    // Bytes 0x82 0xA0 at 4 and 5 straddle the cut at 5, so it moves back to 4. With the pair at
    // the very start, moving back would leave an empty part, so the cut goes forward to 2 and one
    // part fewer results. A run of 0x82 can be lead or trail bytes, and only pairing from byte 0
    // shows that a cut at 3 is wrong.
    const std::array<Case, 6> cases{{
        {"cut moves back", {'a', 'b', 'c', 'd', 0x82, 0xA0, 'w', 'x', 'y', 'z'}, 2, {4, 6}, {5, 5}},
        {"role found from the first byte", {0x82, 0x82, 0x82, 0x82, 'A', 'A'}, 2, {2, 4}, {3, 3}},
        {"cut moves forward", {0x82, 0xA0, 'a', 'b'}, 4, {2, 1, 1}, {1, 1, 1, 1}},
        {"no further cut", {0x82, 0xA0}, 2, {2}, {1, 1}},
        {"second byte not a trail byte", {'a', 0x82, 0x30, 'b'}, 2, {2, 2}, {2, 2}},
        {"lead bytes up to 0xFC", {'a', 0xFC, 0x40, 'b'}, 2, {1, 3}, {2, 2}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int cp : {932, 0}) {
            TQRCodeBitmap qr;
            qr.SetSymbolEnabled(false);
            qr.SetCodePage(cp);
            qr.QRCodeLoadFromMemory(c.data.data(), static_cast<int>(c.data.size()));
            qr.SetCount(c.count);
            qr.SplitData();
            EXPECT_EQ(Parts(qr), cp ? c.parts932 : c.partsNone) << "code page " << cp;
            EXPECT_NO_THROW(qr.CheckData());
        }
    }
    TQRCodeBitmap qr;
    qr.SetCodePage(1252);
    EXPECT_EQ(qr.CodePage(), 0);
}

TEST(QrParts, CheckDataMessages)
{
    using enum TQRMode;
    struct Case {
        int len, count;
        TQRMode mode;
        int column;
        // Some rows hold fewer than Count + 1 offsets, such as one entry for Count 1025, so Count
        // has to be refused before the offsets are read.
        std::vector<int> offsets;
        const char* message;  // nullptr: passes
    };
    // Empty data needs one part, qrSingle and both offsets 0. Otherwise qrSingle goes with one
    // part, qrConnect stops at 16, and qrPlus needs more than one. Offsets have to rise, so 50
    // after 50 is refused, and end at Len, so 120 is refused for 130 bytes.
    const std::array<Case, 17> cases{{
        {-1, 1, qrSingle, 1, {0, 0}, "Illegal Len : -1"},
        {10, 0, qrSingle, 1, {0}, "Illegal Count : 0"},
        {10, 1025, qrPlus, 1, {0}, "Illegal Count : 1025"},
        {10, 1, static_cast<TQRMode>(3), 1, {0, 10}, "Illegal Mode : 3"},
        {10, 1, qrSingle, 0, {0, 10}, "Illegal Column : 0"},
        {0, 2, qrConnect, 1, {0, 0, 0}, "Illegal Count : 2"},
        {0, 1, qrConnect, 1, {0, 0}, "Illegal Mode : 1"},
        {0, 1, qrSingle, 1, {1, 0}, "Illegal Offset[0] : 1"},
        {0, 1, qrSingle, 1, {0, 5}, "Illegal Offset[1] : 5"},
        {3, 4, qrConnect, 1, {0, 1, 2, 3, 3}, "Illegal Count : 4"},
        {10, 2, qrSingle, 1, {0, 5, 10}, "Illegal Count : 2"},
        {100, 17, qrConnect, 1, std::vector<int>(18, 0), "Illegal Count : 17"},
        {10, 1, qrPlus, 1, {0, 10}, "Illegal Count : 1"},
        {10, 2, qrConnect, 1, {1, 5, 10}, "Illegal Offset[0] : 1"},
        {130, 3, qrConnect, 1, {0, 40, 80, 120}, "Illegal Offset[3] : 120"},
        {100, 3, qrConnect, 1, {0, 50, 50, 100}, "Illegal Offset[2] : 50"},
        {100, 3, qrConnect, 1024, {0, 50, 60, 100}, nullptr},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "valid");
        try {
            QRCheckParts(c.len, c.count, c.mode, c.column, c.offsets.data());
            EXPECT_EQ(c.message, nullptr);
        } catch (const std::out_of_range&) {
            // std::out_of_range derives from std::logic_error, so the handler below would not
            // catch it.
            ADD_FAILURE() << "a range error instead of a general one";
        } catch (const std::runtime_error& e) {
            ASSERT_NE(c.message, nullptr);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---------------------------------------------------------------- bit stream

TEST(QrStream, AutomaticSegmentation)
{
    struct Case {
        int version;
        Bytes data;
        Segments segments;
    };
    // The cheapest split wins. For "data:ABCDE" at version 1, one byte segment costs 4 + 8 + 80 =
    // 92 bits and the split 44 + 46 = 90. At version 10 the count fields grow to 16 and 11 bits:
    // 100 against 52 + 48, a tie, and the single segment is used.
    const std::array<Case, 13> cases{{
        {1, B("ABC123"), {{6, 1}}},
        {1, B("123ABC"), {{6, 1}}},
        {1, B("12345678ABC"), {{8, 0}, {3, 1}}},
        {1, B("abc123456def"), {{3, 2}, {6, 0}, {3, 2}}},
        {1, B("a1b"), {{3, 2}}},
        {1, B("ABCD12EFGH"), {{10, 1}}},
        {1, B("data:ABCDE"), {{4, 2}, {6, 1}}},
        {10, B("data:ABCDE"), {{10, 2}}},  // both ways cost 100 bits: equal costs join
        {1, {'A', 0x93, 0x5F}, {{1, 1}, {2, 3}}},
        {1, {0x93, 0x5F, 0xE4, 0xAA, '1'}, {{4, 3}, {1, 0}}},
        {1, {'x', 0x93}, {{2, 2}}},          // a lone lead byte at the end is a byte
        {1, {0xEB, 0xC0}, {{2, 2}}},         // beyond the Kanji range after 0xEB
        {1, {}, {}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data.begin(), c.data.end()) + " at version " + std::to_string(c.version));
        EXPECT_EQ(Segment(c.version, c.data), c.segments);
    }
}

TEST(QrStream, KanjiValues)
{
    // 0x935F - 0x8140 = 0x121F, then 0x12 * 0xC0 + 0x1F = 0xD9F. From 0xE040 on, 0xC140 is
    // subtracted: 0xEBBF gives 0x2A7F and so 0x1FFF, the largest 13-bit value. Pairs outside give
    // -1: 0x7F is no trail byte and 0xA0 no lead byte.
    EXPECT_EQ(qr::KanjiValue(0x93, 0x5F), 0xD9F);
    EXPECT_EQ(qr::KanjiValue(0xE4, 0xAA), 0x1AAA);
    EXPECT_EQ(qr::KanjiValue(0x81, 0x40), 0);
    EXPECT_EQ(qr::KanjiValue(0xEB, 0xBF), 0x1FFF);
    EXPECT_EQ(qr::KanjiValue(0xEB, 0xC0), -1);
    EXPECT_EQ(qr::KanjiValue(0x93, 0x7F), -1);
    EXPECT_EQ(qr::KanjiValue(0xA0, 0x50), -1);

    // In a fixed Kanji symbol the two Kanji codewords follow the 1000 mode
    // indicator and an 8-bit count of 2.
    qr::TQRSymbol sym;
    const Bytes kanji{0x93, 0x5F, 0xE4, 0xAA};
    ASSERT_TRUE(sym.Make({.version = 1, .eclevel = 0, .emode = 3}, kanji.data(), 4));
    // 1000 00000010 0110110011111 1101010101010 0000
    const std::array<std::uint8_t, 6> head{0x80, 0x26, 0xCF, 0xEA, 0xA8, 0x00};
    // 4 + 8 + 26 bits and the terminator make 42, so zero bits fill up the sixth codeword.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), sym.DataWords()));

    struct Bad {
        const char* name;
        Bytes data;
    };
    const std::array<Bad, 3> bad{{
        {"0xEB 0xC0", {0xEB, 0xC0}},
        {"odd byte count", {0x93, 0x5F, 0x93}},
        {"not a lead byte", {0x41, 0x41}},
    }};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(sym.Make({.version = 1, .emode = 3}, b.data.data(), static_cast<int>(b.data.size())));
    }
}

TEST(QrStream, NumericExampleAndPadding)
{
    // "01234567" at 1-M: 0001 0000001000 0000001100 0101011001 1000011
    // 0000, then the pad codewords.
    const std::array<std::uint8_t, 16> expected{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                                0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    const Bytes digits = B("01234567");
    // Eight digits form one numeric segment, so automatic and fixed mode must give the same 45
    // bits: six codewords, then ten pads from 0xEC.
    for (const int emode : {-1, 0}) {
        qr::TQRSymbol sym;
        ASSERT_TRUE(sym.Make({.version = 1, .eclevel = 1, .emode = emode}, digits.data(), 8));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sym.DataWords())) << emode;
        EXPECT_EQ(sym.EmodeR(), 0);
    }

    struct Case {
        const char* name;
        int version, eclevel, emode;
        Bytes data;
        std::vector<std::uint8_t> head;  // the first data codewords
    };
    // Automatic mode has no segment for empty data, so only the terminator comes before the pads;
    // a fixed mode still writes its indicator and a zero count. "AC" is 10 * 45 + 12 = 462 in 11
    // bits and "-" is 41 in 6. The 41 digits take 4 + 10 + 137 = 151 of 152 bits.
    const std::array<Case, 6> cases{{
        {"empty, automatic", 1, 1, -1, {}, {0x00, 0xEC, 0x11, 0xEC}},
        {"empty, fixed byte mode", 1, 1, 2, {}, {0x40, 0x00, 0xEC, 0x11}},
        {"empty, fixed numeric", 1, 1, 0, {}, {0x10, 0x00, 0x00, 0xEC}},
        {"alphanumeric pair and single", 1, 0, 1, B("AC-"), {0x20, 0x19, 0xCE, 0xA4, 0x00, 0xEC}},
        {"byte mode, 16-bit count", 10, 0, 2, B("a"), {0x40, 0x00, 0x16, 0x10, 0xEC}},
        // 41 digits at 1-L leave one bit: a one-bit terminator, no pad.
        {"terminator cut short", 1, 0, 0, B("12345678901234567890123456789012345678901"), {0x10, 0xA4}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qr::TQRSymbol sym;
        ASSERT_TRUE(sym.Make({.version = c.version, .eclevel = c.eclevel, .emode = c.emode}, c.data.data(),
                             static_cast<int>(c.data.size())));
        EXPECT_EQ(Bytes(sym.DataWords(), sym.DataWords() + c.head.size()), c.head);
    }
    qr::TQRSymbol full;
    const Bytes d41 = B("12345678901234567890123456789012345678901");
    ASSERT_TRUE(full.Make({.version = 1, .eclevel = 0, .emode = 0}, d41.data(), 41));
    EXPECT_NE(full.DataWords()[18], 0xEC);
    EXPECT_EQ(full.DataWords()[18] & 1, 0);
}

TEST(QrStream, FixedModeRefusesBytesItCannotCarry)
{
    struct Case {
        int emode;
        Bytes data;
        bool ok;
    };
    const std::array<Case, 7> cases{{
        {0, B("0123456789"), true},
        {0, B("01234a"), false},
        {1, B("HELLO $%*+-./:"), true},
        {1, B("Hello"), false},
        {1, {'A', 0xC1}, false},  // above 0x7F, whatever its low bits
        {2, {0x00, 0xFF, 0x80}, true},
        {3, {0x81, 0x40}, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data.begin(), c.data.end()));
        qr::TQRSymbol sym;
        EXPECT_EQ(sym.Make({.version = 2, .emode = c.emode}, c.data.data(), static_cast<int>(c.data.size())), c.ok);
    }
}

TEST(QrStream, StructuredAppendHeader)
{
    // The PRO design's parts: 540 bytes each at 18-M in byte mode.
    Bytes record(2160);
    // The pattern repeats every 256 bytes, so the parts, 540 bytes apart, start with 3, 199, 139
    // and 79, and a wrong start shows in d[5].
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i * 7 + 3);
    int parity = 0;
    for (auto b : record)
        parity ^= b;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        qr::TQRSymbol sym;
        // icount starts at 1, while the header stores the position from 0 and the count less one,
        // hence 0011 for four symbols.
        ASSERT_TRUE(sym.Make({.version = 18, .eclevel = 1, .emode = 2, .connect = true, .icount = i + 1, .count = 4,
                              .parity = parity},
                             record.data() + 540 * i, 540));
        const std::uint8_t* d = sym.DataWords();
        // 0011 position 0011 parity, 0100 count(16) = 540, first data byte.
        EXPECT_EQ(d[0], 0x30 | i);
        EXPECT_EQ(d[1], 0x30 | (parity >> 4));
        EXPECT_EQ(d[2], ((parity & 15) << 4) | 0x4);
        // The header and mode indicator take 24 bits, so the count 540 = 0x021C falls on whole
        // codewords.
        EXPECT_EQ(d[3], 0x02);
        EXPECT_EQ(d[4], 0x1C);
        EXPECT_EQ(d[5], record[540 * i]);
        // 20 + 4 + 16 + 4320 bits, a terminator, then pads to codeword 563.
        EXPECT_EQ(d[545 + 1], 0xEC);
        EXPECT_EQ(d[562], (562 - 546) % 2 ? 0x11 : 0xEC);
    }
}

TEST(QrStream, UsedModeAndCapacity)
{
    TQRCodeBitmap qr;
    qr.SetEmode(-1);
    qr.SetCode("abc123456");
    EXPECT_TRUE(qr.SymbolDisped());
    // The text splits into bytes "abc" and digits "123456"; the mode expected is that of the
    // second segment, and Capacity follows it.
    EXPECT_EQ(qr.EmodeR(), 0);
    EXPECT_EQ(qr.Capacity(), qr::VersionTable[1].level[0].capacity[0]);
    qr.SetCode("");
    // Empty data uses no mode, and Capacity then falls back to the alphanumeric column.
    EXPECT_EQ(qr.EmodeR(), -1);
    EXPECT_EQ(qr.Capacity(), qr::VersionTable[1].level[0].capacity[1]);
    // A fixed mode is reported as it was set.
    qr.SetEmode(2);
    qr.SetCode("123");
    EXPECT_EQ(qr.EmodeR(), 2);
    qr.SetCount(1);
    // Byte mode at 1-L: 17 bytes need 4 + 8 + 136 = 148 of 152 bits.
    EXPECT_EQ(qr.Capacity(), 17);
}
