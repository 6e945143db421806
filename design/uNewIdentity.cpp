/*
 * Checks typed names and builds a new identity from them. RegNameCheck is the gate callers pass
 * each name through first, since MoriNewIdentity does not call it. MoriNewIdentity then fills a
 * zeroed byte array, drawing its random parts from the caller's TIdentityRandom.
 * MoriIdentityHasNames goes the other way and reads the names back through a blank record.
 */
#include "design/uNewIdentity.h"

#include <random>

namespace {

// Offsets inside the identity bytes (record bytes 42..87, then 103..107).
constexpr int At(int recordOffset)
{
    // The two record ranges are stored back to back: record byte 86 lands at 44, and 103, the
    // first of the tail, at 46.
    return recordOffset < MoriIdTailOffset ? recordOffset - MoriIdHeadOffset
                                           : MoriIdHeadSize + recordOffset - MoriIdTailOffset;
}
constexpr int PlayerIdAt = At(42), VillageIdAt = At(64);
constexpr int AfterVillageAt = At(86);  // two bytes before the palette
constexpr int BeforeMarkAt = At(103), MarkAt = At(104), KindAt = At(105), ZerosAt = At(106);
constexpr std::uint8_t Mark = 0x0A;
constexpr int NameFieldUnits = 10;

bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void putId(TMoriIdentity& id, int at, const TIdentityRandom& random)
{
    // 1..0xFFFE: the two values the game reserves are never drawn.
    const std::uint32_t value = 1 + random() % 0xFFFEu;
    // Low byte first: 0x1234 is stored as 34 12.
    id[at] = static_cast<std::uint8_t>(value & 0xFF);
    id[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putName(TMoriIdentity& id, int recordOffset, std::u16string_view name)
{
    const int at = At(recordOffset);
    for (int i = 0; i < NameFieldUnits; ++i) {
        // Writes all ten units, so whatever the field held before is overwritten and the units
        // after the name are zero.
        const char16_t unit = i < RegNameMaxUnits && i < static_cast<int>(name.size()) ? name[i] : u'\0';
        id[at + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
        id[at + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
}

}  // namespace

TRegNameFault RegNameCheck(std::u16string_view name)
{
    if (name.empty())
        return TRegNameFault::Empty;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t u = name[i];
        // A full pair must be tested before the lone halves, as its first half would match that
        // test too.
        if (isHighSurrogate(u) && i + 1 < name.size() && isLowSurrogate(name[i + 1]))
            return TRegNameFault::OutsideBasicPlane;
        if (isHighSurrogate(u) || isLowSurrogate(u) || u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFE ||
            u == 0xFFFF)
            return TRegNameFault::NotShowable;
    }
    // Length comes last, so an overlong name with a bad character reports the character.
    if (name.size() > static_cast<std::size_t>(RegNameMaxUnits))
        return TRegNameFault::TooLong;
    return TRegNameFault::None;
}

TIdentityRandom IdentityRandom(std::uint64_t seed)
{
    // The engine's state lives inside the returned function: a copy repeats the numbers the
    // original goes on to give.
    return [engine = std::mt19937(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)))]() mutable {
        return static_cast<std::uint32_t>(engine());
    };
}

TIdentityRandom IdentityRandom()
{
    std::random_device device;
    return IdentityRandom((static_cast<std::uint64_t>(device()) << 32) | device());
}

TMoriIdentity MoriNewIdentity(std::u16string_view player, std::u16string_view village,
                              const TIdentityRandom& random)
{
    TMoriIdentity id{};
    putId(id, PlayerIdAt, random);
    putName(id, MoriPlayerOffset, player);
    putId(id, VillageIdAt, random);
    putName(id, MoriVillageOffset, village);
    // The third and last draw supplies three separate bytes. Reordering the draws would change the
    // identity a given seed yields.
    const std::uint32_t r = random();
    id[AfterVillageAt] = static_cast<std::uint8_t>(r & 0xFF);
    id[AfterVillageAt + 1] = static_cast<std::uint8_t>((r >> 8) & 0xFF);
    id[BeforeMarkAt] = static_cast<std::uint8_t>((r >> 16) & 0xFF);
    id[MarkAt] = Mark;
    id[KindAt] = MoriPlainKind;
    id[ZerosAt] = id[ZerosAt + 1] = 0;
    return id;
}

bool MoriIdentityHasNames(const TMoriIdentity& identity, std::u16string_view player, std::u16string_view village)
{
    TMori mori{};
    MoriPutIdentity(mori, identity);
    const auto [p, v] = MoriGetNames(mori);
    return p == player && v == village;
}
