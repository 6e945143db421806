#pragma once
// The game's 159-colour palette and the searches every reduction makes in it.

#include <array>
#include <cstdint>

#include "imaging/uColorDifference.h"
#include "imaging/uDesignKind.h"

// One row of the game's colour table: the colour and its game colour code.
struct TMoriPaletteRow {
  std::uint8_t R, G, B;
  std::uint8_t Code;
};
inline constexpr int MoriPaletteRows = 159;
// Rows 0..143: 16 groups of nine (codes g*16 + 0..8); rows 144..158: 15 greys
// (codes k*16 + 15), white to black. Every nearest-colour search runs from
// row 0 upwards and keeps the first of equally near rows, so the order
// matters.
extern const std::array<TMoriPaletteRow, MoriPaletteRows> MoriPalette;

// Last usable position: positions 0..PaletteCount are the design's colours,
// cut before the first repeat of codes[0].
[[nodiscard]] int PaletteCount(const TMoriColors& codes);
// The first MoriPalette row with code codes[position]; row 0 when none has.
[[nodiscard]] int PaletteIndexOfCode(int position, const TMoriColors& codes);
// The palette row nearest to a colour by RGB distance, the first of equally
// near ones; for a mean colour, in doubles.
[[nodiscard]] int NearestRow(int r, int g, int b);
[[nodiscard]] int NearestRow(const std::array<double, 3>& c);
// The palette in CIELAB, row by row.
[[nodiscard]] const std::array<TLab, MoriPaletteRows>& PaletteLab();
