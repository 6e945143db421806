#pragma once
// An identity for a player who has no design of their own to register from
// (no 3DS, or a game of the sequel only): typed player and village names, and
// the rest of the bytes as a new game would give them.

#include <cstdint>
#include <functional>
#include <string_view>

#include "design/uTobiMoriQR.h"

// The longest name the game's editions let a player type (the English one;
// the Japanese one allows 6). The record's fields hold 10 units.
inline constexpr int RegNameMaxUnits = 8;

enum class TRegNameFault {
    None,
    Empty,
    TooLong,            // more than RegNameMaxUnits characters
    OutsideBasicPlane,  // a character the record would need two UTF-16 units for
    NotShowable,        // a control character, a lone surrogate half or a non-character
};

// Whether name can be a player's or a village's name as the game stores it.
// The name is taken as given: callers trim what the user typed around it.
[[nodiscard]] TRegNameFault RegNameCheck(std::u16string_view name);

// A source of random 32-bit numbers.
using TIdentityRandom = std::function<std::uint32_t()>;
// Seeded, for tests and for reproducing an identity; without a seed, seeded
// from the system's entropy.
[[nodiscard]] TIdentityRandom IdentityRandom(std::uint64_t seed);
[[nodiscard]] TIdentityRandom IdentityRandom();

// The identity bytes of a new player of that name from a new village of that
// name: random player and village IDs (never 0x0000 or 0xFFFF, which the game
// keeps for "nobody"), the names with zeros after them in their 20-byte
// fields, random bytes where the game writes random ones (the two after the
// village name and the one before 0x0A), 0x0A, the plain kind 9 and two zero
// bytes. Both names must pass RegNameCheck; longer names are cut.
[[nodiscard]] TMoriIdentity MoriNewIdentity(std::u16string_view player, std::u16string_view village,
                                            const TIdentityRandom& random);

// Whether the identity holds exactly these two names.
[[nodiscard]] bool MoriIdentityHasNames(const TMoriIdentity& identity, std::u16string_view player,
                                        std::u16string_view village);
