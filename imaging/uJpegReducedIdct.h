#pragma once
// The sample arithmetic of libjpeg-turbo's reduced decoding, reproduced to
// the bit: its range limit, its 1 x 1, 2 x 2 and 4 x 4 inverse DCTs and its
// YCbCr to RGB conversion. For the reduced JPEG decoder only.

#include <algorithm>
#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/uJpegScanBits.h"

namespace JpegScan {

// libjpeg's range limit after an inverse DCT: a result x is looked up as
// x & 1023, so that values far out of range wrap as they wrap there. A
// table, as libjpeg has it: the comparisons it stands for would each be a
// branch that a photo's samples take either way.
constexpr std::array<std::uint8_t, 1024> RangeLimit = [] {
    std::array<std::uint8_t, 1024> r{};
    for (int t = 0; t < 1024; ++t)
        r[std::size_t(t)] = std::uint8_t(t < 128 ? t + 128 : t < 512 ? 255 : t < 896 ? 0 : t - 896);
    return r;
}();
constexpr std::uint8_t limit(int x) { return RangeLimit[std::size_t(x & 1023)]; }

// libjpeg's 1 x 1 inverse DCT: the dequantised DC term over 8, rounded.
constexpr std::uint8_t dcSample(int dcq) { return limit((dcq + 4) >> 3); }

// The reduced inverse DCTs, 2 x 2 and 4 x 4, as libjpeg computes them, in
// two passes (columns, then rows) of 13-bit fixed point. A block's DC term is
// known only once the differences before it are summed, and it enters every
// output alike: output k is limit((4 * dcq + terms[k]) >> 5) exactly, where
// dcq is the dequantised DC term, since both passes' rounding of the AC part
// folds into terms[k] (the DC part is a whole multiple of each rounding unit).
using TTerms = std::array<int, 16>;
// A block's coefficients in natural order, row by row.
using TCoef = std::array<std::int16_t, 64>;

// Zeros coef (16-byte aligned) in eight stores: a string instruction, which
// a compiler may choose for a fill of 128 bytes, takes as long to start as
// the IDCT of a smooth block takes all through.
inline void clear(TCoef& coef)
{
#if defined(__SSE2__)
    auto* p = reinterpret_cast<__m128i*>(coef.data());
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(p + i, _mm_setzero_si128());
#else
    coef.fill(0);
#endif
}
using TQuant = std::array<std::uint16_t, 64>;

// The columns of a block with a coefficient written in any row (bit c for
// column c), from DecodeBlock's places: a column with none gives zeros in
// the first pass, which is left out.
inline unsigned usedColumns(std::uint64_t used)
{
    used |= used >> 32;
    used |= used >> 16;
    used |= used >> 8;
    return unsigned(used & 0xFF);
}

// 2 x 2: rows and columns 0, 1, 3, 5 and 7; sqrt(2) times sums of cosines.
constexpr int R1 = 29692;  // c1 + c3 + c5 + c7
constexpr int R3 = 10426;  // c1 - c3 + c5 + c7
constexpr int R5 = 6967;   // -c1 + c3 + c5 + c7
constexpr int R7 = 5906;   // c1 - c3 + c5 - c7

template <class At>
inline std::int64_t odd2(At at)
{
    return -R7 * at(7) + R5 * at(5) - R3 * at(3) + R1 * at(1);
}

inline void idct2Terms(const TCoef& coef, const TQuant& q, std::uint64_t used, TTerms& terms)
{
    auto dq = [&](int row, int col) { return std::int64_t(coef[std::size_t(row * 8 + col)] * int(q[std::size_t(row * 8 + col)])); };
    // Only the columns read below are written: not cleared whole, which a
    // compiler may do with a string instruction.
    std::array<std::array<std::int64_t, 8>, 2> ws;
    const unsigned columns = usedColumns(used);
    for (const int col : {1, 3, 5, 7}) {
        if (!(columns >> col & 1)) {
            ws[0][std::size_t(col)] = ws[1][std::size_t(col)] = 0;
            continue;
        }
        const std::int64_t odd = odd2([&](int row) { return dq(row, col); });
        ws[0][std::size_t(col)] = int(((dq(0, col) << 15) + odd + (1 << 12)) >> 13);
        ws[1][std::size_t(col)] = int(((dq(0, col) << 15) - odd + (1 << 12)) >> 13);
    }
    const std::int64_t odd0 = odd2([&](int row) { return dq(row, 0); });
    for (int r = 0; r < 2; ++r) {
        const int col0 = int(((r == 0 ? odd0 : -odd0) + (1 << 12)) >> 13);
        const std::int64_t odd = odd2([&](int col) { return ws[std::size_t(r)][std::size_t(col)]; });
        constexpr std::int64_t Half = std::int64_t(1) << 19;  // the second pass descales by 20 bits
        terms[std::size_t(r * 2)] = col0 + int((odd + Half) >> 15);
        terms[std::size_t(r * 2 + 1)] = col0 + int((-odd + Half) >> 15);
    }
}

// 4 x 4: every row and column but 4.
constexpr int E2 = 15137;  // FIX(1.847759065)
constexpr int E6 = 6270;   // FIX(0.765366865)

struct TOdd4 {
    std::int64_t T0, T2;
};

template <class At>
inline TOdd4 odd4(At at)
{
    return {-1730 * at(7) + 11893 * at(5) - 17799 * at(3) + 8697 * at(1),
            -4176 * at(7) - 4926 * at(5) + 7373 * at(3) + 20995 * at(1)};
}

inline void idct4Terms(const TCoef& coef, const TQuant& q, std::uint64_t used, TTerms& terms)
{
    auto dq = [&](int row, int col) { return std::int64_t(coef[std::size_t(row * 8 + col)] * int(q[std::size_t(row * 8 + col)])); };
    const unsigned columns = usedColumns(used);
    // The first pass: outputs 0..3 of a column from its even part e (DC
    // included) and odd part o, descaled by 12 bits.
    auto column = [](std::int64_t dc, std::int64_t even, TOdd4 o, std::array<std::int64_t, 4>& out) {
        constexpr std::int64_t Half = 1 << 11;
        out[0] = int((dc + even + o.T2 + Half) >> 12);
        out[3] = int((dc + even - o.T2 + Half) >> 12);
        out[1] = int((dc - even + o.T0 + Half) >> 12);
        out[2] = int((dc - even - o.T0 + Half) >> 12);
    };
    // Only the columns read below are written (column 4 never is).
    std::array<std::array<std::int64_t, 8>, 4> ws;
    std::array<std::int64_t, 4> out{};
    for (const int col : {0, 1, 2, 3, 5, 6, 7}) {
        if (!(columns >> col & 1)) {
            for (std::size_t r = 0; r < 4; ++r)
                ws[r][std::size_t(col)] = 0;
            continue;
        }
        const std::int64_t even = E2 * dq(2, col) - E6 * dq(6, col);
        // Column 0's DC part is left out here and added with the DC term.
        column(col == 0 ? 0 : dq(0, col) << 14, even, odd4([&](int row) { return dq(row, col); }), out);
        for (std::size_t r = 0; r < 4; ++r)
            ws[r][std::size_t(col)] = out[r];
    }
    for (std::size_t r = 0; r < 4; ++r) {
        const std::array<std::int64_t, 8>& w = ws[r];
        const std::int64_t even = E2 * w[2] - E6 * w[6];
        const TOdd4 o = odd4([&](int col) { return w[std::size_t(col)]; });
        constexpr std::int64_t Half = std::int64_t(1) << 18;  // the second pass descales by 19 bits
        const int e = int(w[0]);
        terms[r * 4 + 0] = e + int((even + o.T2 + Half) >> 14);
        terms[r * 4 + 3] = e + int((even - o.T2 + Half) >> 14);
        terms[r * 4 + 1] = e + int((-even + o.T0 + Half) >> 14);
        terms[r * 4 + 2] = e + int((-even - o.T0 + Half) >> 14);
    }
}

// libjpeg's YCbCr to RGB in 16-bit fixed point (T.871's equations).
struct TYcc {
    std::array<int, 256> CrR{}, CbB{}, CrG{}, CbG{};
    TYcc()
    {
        constexpr int Half = 1 << 15;
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            CrR[std::size_t(i)] = (91881 * x + Half) >> 16;   // 1.40200
            CbB[std::size_t(i)] = (116130 * x + Half) >> 16;  // 1.77200
            CrG[std::size_t(i)] = -46802 * x;                 // 0.71414
            CbG[std::size_t(i)] = -22554 * x + Half;          // 0.34414
        }
    }
};

inline std::uint32_t clamp8(int x) { return std::uint32_t(std::clamp(x, 0, 255)); }

}  // namespace JpegScan
