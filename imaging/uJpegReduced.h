#pragma once
// A baseline JPEG's picture at a quarter or an eighth of its size, pixel for
// pixel as libjpeg-turbo gives it at scale 1/4 or 1/8 (its reduced inverse
// DCTs of 1 x 1, 2 x 2 and 4 x 4 pixels a block), split between two threads.
//
// At those scales the Huffman decoding of the one scan is nearly all the work
// of opening a photo for a design, and it is a chain of dependent steps no
// faster in one thread than libjpeg's own. So the scan is cut in two: at a
// restart marker where the file has them, else at an arbitrary byte, where
// the second thread's decoding finds its way onto the true symbol boundaries
// by itself within a few MCUs and the first thread confirms the very MCU where
// their two decodings meet. The AC terms a block's reduced IDCT does not use
// (all of them at 1 x 1) are stepped over, not stored.
//
// It takes only what it can give exactly and refuses everything else (a
// progressive, arithmetic-coded, 12-bit, CMYK or RGB file, chroma subsampling
// libjpeg would upsample smoothly, any corrupt data), so that its caller can
// hand the file to libjpeg, which decides what such a file gives.

#include <array>
#include <cstddef>
#include <cstdint>

// One Huffman table as the file gives it: the number of codes of each length
// 1..16 (Bits[0] unused) and the symbols in code order.
struct TJpegHuffman {
    std::array<std::uint8_t, 17> Bits{};
    std::array<std::uint8_t, 256> Values{};
};

// What the file's headers say about its one scan, read by the caller
// (libjpeg's own header reader).
struct TJpegScan {
    int Width = 0;
    int Height = 0;
    int Components = 0;  // 1 (grey) or 3 (YCbCr), all in the one scan
    struct TComponent {
        int H = 1;  // sampling factors
        int V = 1;
        std::array<std::uint16_t, 64> Quant{};  // in natural (row by row) order
        TJpegHuffman Dc;
        TJpegHuffman Ac;
    };
    std::array<TComponent, 3> Comp{};
    int RestartInterval = 0;              // MCUs between restart markers, 0 for none
    const std::uint8_t* Data = nullptr;  // the scan's entropy-coded data, just after its header
    const std::uint8_t* End = nullptr;   // the end of the file
};

struct jpeg_decompress_struct;

// Fills scan from libjpeg's reading of a file's headers: info after
// jpeg_start_decompress, data the byte just after the first scan's header
// (where jpeg_read_header left its source), end the file's end. False for a
// file this decoder does not take: anything but one baseline scan of 8-bit
// grey or YCbCr holding every component in frame order.
[[nodiscard]] bool JpegScanFromHeader(const jpeg_decompress_struct& info, const std::uint8_t* data,
                                      const std::uint8_t* end, TJpegScan& scan);

// A side of the picture at 1/scale, rounded up as libjpeg rounds.
[[nodiscard]] inline int JpegReducedSide(int side, int scale) { return (side + scale - 1) / scale; }

// Decodes scan at 1/scale (4 or 8) into argb (0xAARRGGBB, opaque), rows
// stride pixels apart, on up to threads threads (parts, when given, says on
// how many the picture was made: 1 when the second thread's decoding never
// met the first's). True when the scan decoded exactly to its end and the
// end-of-image mark follows it; false when the file is not one this decoder
// takes at that scale or its data is not exactly right, argb then holding
// nothing of use.
[[nodiscard]] bool DecodeJpegReduced(const TJpegScan& scan, int scale, std::uint32_t* argb, std::ptrdiff_t stride,
                                     int threads, int* parts = nullptr);
