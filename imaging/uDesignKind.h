#pragma once
// The game's design kinds and the pixel grids their designs are made of: the
// plain design and the six PRO garments. What a kind is (its name, whether it
// is a garment, the shape of its parts and where they come from in a picture)
// is written down here once; the record, the reduction, the sheets and the
// screens read it from this table.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <QtCore/QtGlobal>

// Palette grids of a design: the body (front or back, or the whole plain
// design) and a sleeve, in design pixels.
inline constexpr int MoriBodyCols = 32, MoriBodyRows = 48;
inline constexpr int MoriSleeveCols = 16, MoriSleeveRows = 32;

// Game colour codes (0..255) of the 15 palette slots, not ARGB colours.
using TMoriColors = std::array<std::int32_t, 15>;
// Palette positions 0..14, column after column: (x, y) at x * 48 + y.
using TMoriBody = std::array<std::int32_t, MoriBodyCols * MoriBodyRows>;
// Palette positions 0..14, column after column: (x, y) at x * 32 + y.
using TMoriSleeve = std::array<std::int32_t, MoriSleeveCols * MoriSleeveRows>;

// One kind. DsnType is the number the program and its settings use for it
// (0 plain, 1..6 the garments); a garment's ProKind (DsnType - 1) is what the
// record's kind byte holds.
struct TDesignKind {
    int DsnType;
    const char* Name;  // as the Japanese edition names it (UTF-8; the window translates it)
    int BodyH;         // design rows of the front and of the back (a plain design: its 32 rows)
    int SleeveW;       // design pixels across a sleeve, 0 without sleeves
    int SleeveH;       // design rows of a sleeve, 0 without sleeves
    double L, R;       // the share of a picture's width the body takes, L..R

    [[nodiscard]] constexpr bool IsPro() const { return DsnType > 0; }
    [[nodiscard]] constexpr int ProKind() const { return DsnType - 1; }
    [[nodiscard]] constexpr bool HasSleeves() const { return SleeveH > 0; }
    // A shirt's body is 32 rows; a dress's 48 rows reach into the record's tails.
    [[nodiscard]] constexpr bool IsShirt() const { return IsPro() && BodyH < MoriBodyRows; }
    // A short sleeve fills half of the 32 rows a sleeve can hold.
    [[nodiscard]] constexpr bool HasShortSleeves() const { return HasSleeves() && SleeveH < MoriSleeveRows; }
};

inline constexpr int DesignKindCount = 7;
inline constexpr int ProKindCount = DesignKindCount - 1;

inline constexpr std::array<TDesignKind, DesignKindCount> DesignKinds{{
    {0, QT_TRANSLATE_NOOP("ReadDesign", "マイデザイン"), 32, 0, 0, 0.0, 1.0},
    {1, QT_TRANSLATE_NOOP("ReadDesign", "PRO ワンピース 長袖"), 48, 16, 32, 0.25, 0.75},
    {2, QT_TRANSLATE_NOOP("ReadDesign", "PRO ワンピース 半袖"), 48, 16, 16, 0.25, 0.75},
    {3, QT_TRANSLATE_NOOP("ReadDesign", "PRO ワンピース ノースリーブ"), 48, 0, 0, 0.0, 1.0},
    {4, QT_TRANSLATE_NOOP("ReadDesign", "PRO シャツ 長袖"), 32, 16, 32, 0.25, 0.75},
    {5, QT_TRANSLATE_NOOP("ReadDesign", "PRO シャツ 半袖"), 32, 16, 16, 0.25, 0.75},
    {6, QT_TRANSLATE_NOOP("ReadDesign", "PRO シャツ ノースリーブ"), 32, 0, 0, 0.0, 1.0},
}};

[[nodiscard]] constexpr bool DesignKindValid(int dsnType) { return dsnType >= 0 && dsnType < DesignKindCount; }
[[nodiscard]] constexpr bool ProKindValid(int proKind) { return proKind >= 0 && proKind < ProKindCount; }
// The kind of dsnType; throws std::invalid_argument outside 0..6.
[[nodiscard]] inline const TDesignKind& DesignKindOf(int dsnType)
{
    if (!DesignKindValid(dsnType))
        throw std::invalid_argument("Illegal design kind : " + std::to_string(dsnType));
    return DesignKinds[static_cast<std::size_t>(dsnType)];
}
// The garment of a PRO kind 0..5 (a record's kind byte); throws
// std::invalid_argument outside 0..5.
[[nodiscard]] inline const TDesignKind& ProDesignKind(int proKind)
{
    if (!ProKindValid(proKind))
        throw std::invalid_argument("Illegal PRO kind : " + std::to_string(proKind));
    return DesignKinds[static_cast<std::size_t>(proKind + 1)];
}
