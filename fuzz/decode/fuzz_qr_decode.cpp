// libFuzzer harness: the whole decoder on small arbitrary pictures.
// Input: byte 0 the width, byte 1 the height (0 to 255 each), then the rows
// one bit a pixel, most significant bit first, 1 = dark, each row padded to
// whole bytes (the raster of a binary PBM file). Missing bytes are light.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qr/decode/uQRDeCode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int w = data[0], h = data[1];
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = 2 + y * rowBytes + x / 8;
            if (at < size && (data[at] >> (7 - x % 8)) & 1)
                pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u;
        }
    TBitmapData map{pixels.data(), w, h, w * 4};
    TQRDeCode decoder;
    (void)decoder.getContsnts(map);
    // A success has measured a symbol the tables know.
    if (decoder.InternalError().isEmpty() &&
        (decoder.version() < 1 || decoder.version() > 40 || decoder.modulesize() < 1))
        __builtin_trap();
    // ... and corrected no more codewords than its blocks can.
    if (decoder.InternalError().isEmpty()) {
        const int ecl = LevelIndex(decoder.errorCorrectLevel());
        const int most = RSBlockRow(decoder.version())[ecl].Blocks() * CorrectableErrors(decoder.version(), ecl);
        if (decoder.correctedCodewords() < 0 || decoder.correctedCodewords() > most)
            __builtin_trap();
    }
    return 0;
}
