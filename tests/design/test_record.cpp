// The design record: every byte the program writes lands where the game reads it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "design/uTobiMoriQR.h"

namespace {

// A body grid whose value at (x, y) is f(x, y).
template <typename F>
TMoriBody makeBody(F f)
{
    TMoriBody b{};
    for (int x = 0; x < MoriBodyCols; ++x)
        for (int y = 0; y < MoriBodyRows; ++y)
            b[x * MoriBodyRows + y] = f(x, y);
    return b;
}

template <typename F>
TMoriSleeve makeSleeve(F f)
{
    TMoriSleeve s{};
    for (int x = 0; x < MoriSleeveCols; ++x)
        for (int y = 0; y < MoriSleeveRows; ++y)
            s[x * MoriSleeveRows + y] = f(x, y);
    return s;
}

TMoriColors testColors()
{
    TMoriColors c{};
    for (int i = 0; i < 15; ++i)
        c[i] = 0x100 + 16 * i + 1;  // the record keeps the low byte only
    return c;
}

bool allEqual(const TMori& m, int from, int to, std::uint8_t v)
{
    for (int i = from; i < to; ++i)
        if (m[i] != v)
            return false;
    return true;
}

}  // namespace

TEST(MoriText, PutAndGet)
{
    TMori m{};
    m.fill(0x55);
    MoriPutText(m, u"AB", 10, 4);
    EXPECT_EQ(m[10], 'A');
    EXPECT_EQ(m[11], 0);
    EXPECT_EQ(m[12], 'B');
    EXPECT_TRUE(allEqual(m, 14, 18, 0));  // the rest of the field is zeroed
    EXPECT_EQ(m[18], 0x55);               // nothing beyond it

    // A zero unit is skipped, not taken as the end of the text.
    TMori g{};
    g[0] = 'A';
    g[4] = 'B';
    EXPECT_EQ(MoriGetText(g, 0, 3), u"AB");

    // Units above 0xFF keep both bytes, low byte first.
    MoriPutText(g, u"村", 40, 1);
    EXPECT_EQ(g[40], 0x51);
    EXPECT_EQ(g[41], 0x67);
    EXPECT_EQ(MoriGetText(g, 40, 1), u"村");

    // A text longer than its field never writes past the field.
    TMori h{};
    h.fill(0x11);
    MoriPutText(h, u"ABCDEFG", 2154, 10);
    EXPECT_EQ(MoriGetText(h, 2154, 3), u"ABC");
}

TEST(MoriText, NamesComeFromTheIdentityHead)
{
    TMori m{};
    MoriPutText(m, u"たぬき", 44, 6);
    MoriPutText(m, u"どうぶつ", 66, 6);
    const auto [player, village] = MoriGetNames(m);
    EXPECT_EQ(player, u"たぬき");
    EXPECT_EQ(village, u"どうぶつ");
}

TEST(MoriSetDesign, TitlePaletteAndPixels)
{
    struct Case {
        std::u16string name;
        std::u16string stored;
    };
    const std::array<Case, 3> cases{{
        {u"ABCDEFGHIJKLMNO", u"ABCDEFGHIJKL"},  // 15 characters keep their first 12
        {u"abc", u"abc"},
        {u"", u""},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        TMori m{};
        m[MoriKindOffset] = 7;  // restored from a registered hat design
        const TMoriBody body = makeBody([](int x, int y) { return (x + 3 * y) % 15; });
        MoriSetDesign(m, c.name, testColors(), body);

        EXPECT_EQ(MoriGetText(m, 0, 12), c.stored);
        for (size_t i = c.stored.size(); i < 12; ++i)
            EXPECT_EQ(m[2 * i] | m[2 * i + 1], 0) << "title unit " << i;
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(m[88 + i], (16 * i + 1) & 0xFF);
        // Byte 108 + 16y + j: pixel 2j in the low nibble, 2j+1 in the high one.
        for (int y = 0; y < 32; ++y)
            for (int j = 0; j < 16; ++j)
                ASSERT_EQ(m[108 + 16 * y + j], ((2 * j + 1 + 3 * y) % 15) * 16 + (2 * j + 3 * y) % 15)
                    << "row " << y << " byte " << j;
        EXPECT_TRUE(allEqual(m, 620, MoriSize, 0));  // the plain form ends at 619
        EXPECT_EQ(m[MoriKindOffset], 9);             // a plain design's kind
    }
}

TEST(MoriSetProDesign, AreasAndTurnedSleeves)
{
    TMori m{};
    m.fill(0x77);
    const TMoriBody front = makeBody([](int x, int y) { return (x + y) % 15; });
    const TMoriBody back = makeBody([](int x, int y) { return (2 * x + y) % 15; });
    const TMoriSleeve right = makeSleeve([](int x, int y) { return (x * 7 + y) % 15; });
    const TMoriSleeve left = makeSleeve([](int x, int y) { return (x + 5 * y) % 15; });
    MoriSetProDesign(m, u"PRO", testColors(), front, back, right, left);

    auto pair = [](int lo, int hi) { return static_cast<std::uint8_t>(hi * 16 + lo); };
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(m[108 + j], pair(front[2 * j * 48], front[(2 * j + 1) * 48]));
        EXPECT_EQ(m[620 + 16 * 5 + j], pair(back[2 * j * 48 + 5], back[(2 * j + 1) * 48 + 5]));
        EXPECT_EQ(m[1644 + j], pair(front[2 * j * 48 + 32], front[(2 * j + 1) * 48 + 32]));
        EXPECT_EQ(m[1900 + 16 * 15 + j], pair(back[2 * j * 48 + 47], back[(2 * j + 1) * 48 + 47]));
        // Stored sleeve row r is grid column 15 - r from the top.
        for (int r : {0, 7, 15}) {
            const int x = 15 - r;
            EXPECT_EQ(m[1132 + 16 * r + j], pair(right[x * 32 + 2 * j], right[x * 32 + 2 * j + 1]));
            EXPECT_EQ(m[1388 + 16 * r + j], pair(left[x * 32 + 2 * j], left[x * 32 + 2 * j + 1]));
        }
    }
    EXPECT_TRUE(allEqual(m, 2156, 2160, 0));
    EXPECT_TRUE(allEqual(m, 24, 42, 0x77));  // untouched
}

TEST(MoriSetProKind, BlanksWhatTheKindLeavesUnused)
{
    struct Case {
        int kind;
        bool bodyTailBlank;
        bool sleeveHalfBlank;
        bool sleevesBlank;
    };
    const std::array<Case, 6> cases{{
        {0, false, false, false},  // long-sleeved dress: only the kind byte
        {1, false, true, false},
        {2, false, false, true},
        {3, true, false, false},
        {4, true, true, false},
        {5, true, false, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TMori m{};
        m.fill(0x21);
        MoriSetProKind(m, c.kind);
        EXPECT_EQ(m[105], c.kind);
        for (int i = 0; i < MoriSize; ++i) {
            if (i == 105)
                continue;
            bool blank = false;
            if (c.bodyTailBlank && i >= 1644 && i < 2156)
                blank = true;
            if (c.sleevesBlank && i >= 1132 && i < 1644)
                blank = true;
            if (c.sleeveHalfBlank && i >= 1132 && i < 1644 && (i - 1132) % 16 >= 8)
                blank = true;
            ASSERT_EQ(m[i], blank ? 0xCC : 0x21) << "byte " << i;
        }
    }
}

// A whole short-sleeved shirt record, byte for byte, against the fixture
// written by hand-checked layout rules (tests/fixtures/pro_shirt_short.bin).
TEST(MoriRecord, FullProRecordMatchesFixture)
{
    TMori m{};
    MoriClear(m);
    // Identity bytes as a registration would restore them.
    for (int i = 42; i < 88; ++i)
        m[i] = static_cast<std::uint8_t>(i * 3);
    for (int i = 103; i < 108; ++i)
        m[i] = static_cast<std::uint8_t>(0xA0 + i);
    const TMoriBody front = makeBody([](int x, int y) { return (x / 4 + y / 6) % 15; });
    const TMoriBody back = makeBody([](int x, int y) { return (x * y) % 15; });
    const TMoriSleeve right = makeSleeve([](int x, int y) { return y < 16 ? (x + y) % 15 : 3; });
    const TMoriSleeve left = makeSleeve([](int x, int y) { return y < 16 ? (x * 2 + y) % 15 : 4; });
    TMoriColors colors{};
    for (int i = 0; i < 15; ++i)
        colors[i] = i * 17;
    MoriSetProDesign(m, u"シャツ半袖のテスト", colors, front, back, right, left);
    MoriSetProKind(m, 4);

    std::ifstream in(ZEMBRIK_FIXTURES "/pro_shirt_short.bin", std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture";
    const std::vector<char> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(want.size(), static_cast<size_t>(MoriSize));
    for (int i = 0; i < MoriSize; ++i)
        ASSERT_EQ(m[i], static_cast<std::uint8_t>(want[i])) << "byte " << i;
}
