#pragma once
// Reed-Solomon decoding of one QR Code block over GF(256) (ISO/IEC 18004,
// Error correction decoding): syndromes, Berlekamp-Massey for the error
// locator, Chien search for the positions and Forney for the values. The
// code's generator has the roots alpha^0 .. alpha^(e - 1), as the encoder's.

#include <cstdint>
#include <span>

namespace qr {

// Corrects one block in place. block holds the block's data codewords
// followed by its ecCount error-correction codewords, as transmitted (the
// first codeword is the highest-degree coefficient). At most maxErrors
// codewords are changed (maxErrors is capped at ecCount / 2).
// Returns the number of codewords corrected, 0 for a clean block, or -1 when
// the block holds more errors than that; the block is then left as it was.
[[nodiscard]] int CorrectBlock(std::span<std::uint8_t> block, int ecCount, int maxErrors);

}  // namespace qr
