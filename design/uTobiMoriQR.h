#pragma once
// The game's design record ("マイデザイン"): a fixed 2160-byte layout that a
// plain design fills up to byte 619 and a PRO design fills whole. Its
// packaging into the game's QR picture is uTobiMoriQRPack, its reading back
// uTobiMoriQRRead.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

class QImage;
class QString;

#include "imaging/uDesignKind.h"

inline constexpr int MoriSize = 2160;      // whole record (PRO design)
inline constexpr int MoriPlainSize = 620;  // plain design: bytes 0..619
inline constexpr std::uint8_t MoriBlank = 0xCC;  // palette position 12 twice

using TMori = std::array<std::uint8_t, MoriSize>;

// Record layout (byte offsets).
inline constexpr int MoriTitleOffset = 0, MoriTitleUnits = 12;
inline constexpr int MoriIdHeadOffset = 42, MoriIdHeadSize = 46;    // 42..87
inline constexpr int MoriPlayerOffset = 44, MoriVillageOffset = 66; // 6 units each
inline constexpr int MoriNameUnits = 6;        // what the Japanese edition fills
inline constexpr int MoriNameFieldUnits = 10;  // the whole 20-byte field
inline constexpr int MoriPaletteOffset = 88;                         // 88..102
inline constexpr int MoriIdTailOffset = 103, MoriIdTailSize = 5;    // 103..107
inline constexpr int MoriKindOffset = 105;
// Kind byte of a plain design, as the game and every pattern tool write it;
// PRO designs hold their ProKind 0..5 there, hats and standees 6..8.
inline constexpr std::uint8_t MoriPlainKind = 9;

// Where the pixels lie: 16 bytes a row of 32 four-bit pixels (the left pixel
// of a pair in the low four bits). The front (a plain design's only area) and
// the back hold their first 32 rows here and a dress's rows 32..47 in the
// tails; a sleeve's 16 stored rows are its columns, a quarter turn
// counter-clockwise. A PRO record's pixels end at MoriProPixelEnd.
inline constexpr int MoriRowBytes = 16;
inline constexpr int MoriFrontOffset = 108;
inline constexpr int MoriBackOffset = 620;
inline constexpr int MoriRightSleeveOffset = 1132;
inline constexpr int MoriLeftSleeveOffset = 1388;
inline constexpr int MoriFrontTailOffset = 1644;
inline constexpr int MoriBackTailOffset = 1900;
inline constexpr int MoriProPixelEnd = 2156;
// Body rows stored before a body's tail.
inline constexpr int MoriBodyTopRows = 32;

// The registered player's identity: record bytes 42..87 followed by 103..107,
// carried into every design unread apart from the two names.
inline constexpr int MoriIdentitySize = MoriIdHeadSize + MoriIdTailSize;
using TMoriIdentity = std::array<std::uint8_t, MoriIdentitySize>;

void MoriClear(TMori& mori);
[[nodiscard]] TMoriIdentity MoriGetIdentity(const TMori& mori);
// Writes the identity bytes; every other byte is left as it is.
void MoriPutIdentity(TMori& mori, const TMoriIdentity& identity);
// The title a design name gives: its first 12 UTF-16 units, less the last one
// when that is the first half of a character made of two (a 12-unit edit box
// may hold such a half), so that no record holds half a character. Every
// design title is cut by this rule.
[[nodiscard]] std::u16string MoriTitle(const std::u16string& name);
// Zeroes n UTF-16 units at offset o, then writes text's units (low byte
// first). Text longer than n units is the caller's fault and is cut at n so
// the record is never overrun.
void MoriPutText(TMori& mori, const std::u16string& text, int o, int n);
// Reads n units at offset o; zero units are skipped, not taken as the end.
[[nodiscard]] std::u16string MoriGetText(const TMori& mori, int o, int n);
// Player name and village name: the first 6 units of each field, zero units
// skipped, and when all 6 are letters, the field's further units up to the
// first zero (the English edition's names of 7 and 8 letters).
[[nodiscard]] std::pair<std::u16string, std::u16string> MoriGetNames(const TMori& mori);

// Both fill routines store MoriTitle(name). A plain design's kind byte 105
// becomes 9 whatever kind the registered design was.
void MoriSetDesign(TMori& mori, const std::u16string& name, const TMoriColors& colors,
                   const TMoriBody& body);
void MoriSetProDesign(TMori& mori, const std::u16string& name, const TMoriColors& colors,
                      const TMoriBody& front, const TMoriBody& back,
                      const TMoriSleeve& rightSleeve, const TMoriSleeve& leftSleeve);
// Kind byte 105 := proKind (0..5), then the areas the kind leaves unused are
// blanked with 0xCC.
void MoriSetProKind(TMori& mori, int proKind);
