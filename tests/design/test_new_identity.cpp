// A player's identity made from typed names: the bytes a new game would give,
// the names the game's editions allow, and the names read back.

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <set>
#include <string>

#include "design/uNewIdentity.h"
#include "design/uTobiMoriQR.h"

namespace {

// Record byte r of an identity.
std::uint8_t byteAt(const TMoriIdentity& id, int r)
{
    return r < MoriIdTailOffset ? id[r - MoriIdHeadOffset] : id[MoriIdHeadSize + r - MoriIdTailOffset];
}
int wordAt(const TMoriIdentity& id, int r)
{
    return byteAt(id, r) | (byteAt(id, r + 1) << 8);
}

std::pair<std::u16string, std::u16string> namesOf(const TMoriIdentity& id)
{
    TMori m{};
    MoriPutIdentity(m, id);
    return MoriGetNames(m);
}

TEST(NewIdentity, BytesAreThoseOfANewGameForEverySeed)
{
    std::set<int> playerIds, villageIds, randomBytes;
    for (std::uint64_t seed = 0; seed < 3000; ++seed) {
        SCOPED_TRACE(seed);
        const TMoriIdentity id = MoriNewIdentity(u"Elena", u"あおぞら", IdentityRandom(seed));
        const int player = wordAt(id, 42), village = wordAt(id, 64);
        ASSERT_NE(player, 0x0000);
        ASSERT_NE(player, 0xFFFF);
        ASSERT_NE(village, 0x0000);
        ASSERT_NE(village, 0xFFFF);
        playerIds.insert(player);
        villageIds.insert(village);
        randomBytes.insert(wordAt(id, 86) | byteAt(id, 103) << 16);
        ASSERT_EQ(byteAt(id, 104), 0x0A);
        ASSERT_EQ(byteAt(id, 105), MoriPlainKind);
        ASSERT_EQ(byteAt(id, 106), 0);
        ASSERT_EQ(byteAt(id, 107), 0);
        // The names, then zeros to the end of their 20-byte fields.
        const std::u16string player16 = u"Elena", village16 = u"あおぞら";
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(wordAt(id, 44 + 2 * i), i < 5 ? player16[i] : 0) << i;
            ASSERT_EQ(wordAt(id, 66 + 2 * i), i < 4 ? village16[i] : 0) << i;
        }
    }
    // Drawn, not fixed: nearly every seed gives other IDs and other bytes.
    EXPECT_GT(playerIds.size(), 2900u);
    EXPECT_GT(villageIds.size(), 2900u);
    EXPECT_GT(randomBytes.size(), 2900u);
    // The same seed gives the same identity again; the system's source another.
    EXPECT_EQ(MoriNewIdentity(u"A", u"B", IdentityRandom(7)), MoriNewIdentity(u"A", u"B", IdentityRandom(7)));
    EXPECT_NE(MoriNewIdentity(u"A", u"B", IdentityRandom()), MoriNewIdentity(u"A", u"B", IdentityRandom()));
}

// Whatever the source draws, the IDs stay clear of the two reserved values.
TEST(NewIdentity, IdsAvoidTheReservedValuesAtTheSourcesEdges)
{
    const std::array<std::uint32_t, 8> draws = {0u,          0xFFFFu,     0xFFFEu,     0xFFFDu,
                                                0x1FFFEu,    0x1FFFFu,    0xFFFFFFFFu, 0xFFFF0000u};
    for (const std::uint32_t draw : draws) {
        SCOPED_TRACE(draw);
        const TMoriIdentity id = MoriNewIdentity(u"A", u"B", [draw] { return draw; });
        for (const int at : {42, 64}) {
            EXPECT_NE(wordAt(id, at), 0x0000);
            EXPECT_NE(wordAt(id, at), 0xFFFF);
        }
    }
}

TEST(NewIdentity, NameLimits)
{
    struct Case {
        const char* what;
        std::u16string name;
        TRegNameFault fault;
    };
    const std::array<Case, 12> cases = {{
        {"empty", u"", TRegNameFault::Empty},
        {"one letter", u"A", TRegNameFault::None},
        {"8 Latin", u"Bartholo", TRegNameFault::None},
        {"9 Latin", u"Bartholom", TRegNameFault::TooLong},
        {"8 Japanese", u"あいうえおかきく", TRegNameFault::None},
        {"9 Japanese", u"あいうえおかきくけ", TRegNameFault::TooLong},
        {"accents and a space", u"Zoë Ana", TRegNameFault::None},
        {"a surrogate pair", u"Ann\U0001F600", TRegNameFault::OutsideBasicPlane},
        {"a surrogate pair in 9", u"ABCDEFGH\U0001F600", TRegNameFault::OutsideBasicPlane},
        {"a lone half", std::u16string(1, char16_t(0xD83D)) + u"A", TRegNameFault::NotShowable},
        {"a tab", u"A\tB", TRegNameFault::NotShowable},
        {"a zero unit", std::u16string(u"A\0B", 3), TRegNameFault::NotShowable},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RegNameCheck(c.name), c.fault);
        if (c.fault != TRegNameFault::None)
            continue;
        // Every name that passes reads back as typed, as player and village.
        const TMoriIdentity id = MoriNewIdentity(c.name, c.name, IdentityRandom(1));
        EXPECT_EQ(namesOf(id), std::make_pair(c.name, c.name));
        EXPECT_TRUE(MoriIdentityHasNames(id, c.name, c.name));
        EXPECT_FALSE(MoriIdentityHasNames(id, c.name, c.name + u"x"));
    }
}

// Names of 7 and 8 letters run past the 6 units the Japanese edition fills;
// after a shorter name the rest of the field is not read.
TEST(NewIdentity, NamesReadBackWhateverTheirLength)
{
    TMori m{};
    MoriPutText(m, u"Bartholo", MoriPlayerOffset, MoriNameFieldUnits);
    MoriPutText(m, u"Seaside", MoriVillageOffset, MoriNameFieldUnits);
    EXPECT_EQ(MoriGetNames(m), std::make_pair(std::u16string(u"Bartholo"), std::u16string(u"Seaside")));
    MoriPutText(m, u"あつこ", MoriPlayerOffset, MoriNameUnits);
    MoriPutText(m, u"ひだまりむら", MoriVillageOffset, MoriNameUnits);
    // Bytes after the sixth unit that are not zero: ignored after a short
    // name, read only up to the first zero after a name of 6 letters.
    m[MoriPlayerOffset + 14] = 'X';
    m[MoriVillageOffset + 12] = 'Y';
    m[MoriVillageOffset + 16] = 'Z';
    EXPECT_EQ(MoriGetNames(m), std::make_pair(std::u16string(u"あつこ"), std::u16string(u"ひだまりむらY")));
}

}  // namespace
