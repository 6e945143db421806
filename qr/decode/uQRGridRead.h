#pragma once
// Checks of a module grid sampled from a picture before the decoder gets
// it, and the picture the decoder gets. For qr/decode's own units.

#include <cstdint>
#include <vector>

#include <QtGui/QImage>

namespace QRGrid {

// The nearest version to the 18 version bits of an n x n grid (1 for a dark
// module), from version 7 up; 0 when neither copy is within three bits of a
// version's word.
[[nodiscard]] int VersionFromGrid(const std::vector<std::uint8_t>& grid, int n);

// Whether either copy of the 15 format bits of a grid (read transposed for
// a mirrored symbol) lies within three bits of a valid format word: a grid
// without one is no symbol, and the decoder is spared it.
[[nodiscard]] bool FormatSeen(const std::vector<std::uint8_t>& grid, int n, bool transposed);

// The grid as a picture the decoder reads: one pixel a module on white,
// the three finder patterns and separators drawn as they must be (they
// carry no data, and a module misjudged there would stop the decoder
// before error correction could help). transposed mirrors the symbol.
[[nodiscard]] QImage GridPicture(const std::vector<std::uint8_t>& grid, int n, bool transposed);

}  // namespace QRGrid
