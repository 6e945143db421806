#pragma once
// The kernel-table resampler's two passes, horizontal then vertical, in
// integer taps of 1/256; each pixel is divided by the total of its own taps,
// so a flat colour stays flat whatever the rounding of the taps. Shared by the
// whole-picture entry points (uFMXProc) and the row-by-row resampler
// (uRowResampler); nothing outside imaging/ includes it.

#include <cstdint>
#include <vector>

#include <QtGui/QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/uResampleKernel.h"

namespace ResamplePass {

using Pixel = quint32;

// ---- Pictures ----------------------------------------------------------

// ARGB32 as it is; RGB32 has the same layout with alpha always 0xFF, so it is
// read directly; anything else (grey, indexed, 16-bit, premultiplied) is
// converted once.
inline QImage AsArgb32(const QImage& img)
{
    if (img.format() == QImage::Format_ARGB32 || img.format() == QImage::Format_RGB32)
        return img;
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Makes dst an ARGB32 picture of its current size (content undefined unless
// it already was one).
inline void EnsureArgb32(QImage& dst)
{
    if (!dst.isNull() && dst.format() != QImage::Format_ARGB32) {
        dst = QImage(dst.size(), QImage::Format_ARGB32);
    }
}

inline bool Empty(const QImage& img)
{
    return img.isNull() || img.width() <= 0 || img.height() <= 0;
}

inline const Pixel* Row(const QImage& img, int y)
{
    return reinterpret_cast<const Pixel*>(img.constScanLine(y));
}
inline Pixel* RowW(QImage& img, int y)
{
    return reinterpret_cast<Pixel*>(img.scanLine(y));
}

constexpr int Channel(Pixel p, int c)
{
    return static_cast<int>((p >> (8 * c)) & 0xFFu);
}
constexpr Pixel Pack(int b, int g, int r, int a)
{
    return static_cast<Pixel>(b) | (static_cast<Pixel>(g) << 8) | (static_cast<Pixel>(r) << 16) |
           (static_cast<Pixel>(a) << 24);
}

// Copies src into dst as ARGB32 (dst takes src's size).
inline void CopyInto(const QImage& src, QImage& dst)
{
    dst = src.convertToFormat(QImage::Format_ARGB32);
}

// ---- Pass plans ---------------------------------------------------------
//
// A contributor list is turned into runs of consecutive source pixels with
// one weight per pixel: taps that land on the same pixel (mirrored edges, a
// stretched cut) are merged, which leaves every integer sum unchanged, and the
// inner loop walks contiguous memory.

struct TRun {
    int first;  // source index of the run's first pixel
    int count;
    int woff;  // offset of its weights
};
struct TOutTaps {
    int runBegin, runEnd;
    std::int32_t total;  // sum of the taps, 0 counted as 256
};
struct TPlan {
    std::vector<TOutTaps> outs;
    std::vector<TRun> runs;
    std::vector<std::int32_t> w32;
    std::vector<std::int16_t> w16;
    // Weights fit 16 bits and every weighted sum of 8-bit values fits 32 bits.
    bool fast = true;
    // Source pixels the plan reads: spanFirst .. spanEnd - 1.
    int spanFirst = 0, spanEnd = 0;
};

// The plan of one horizontal pass: lists' taps, seen through map (source
// index map[pixel]) when there is one.
TPlan BuildPlan(const TCListList& lists, const std::vector<int>* map);
// One source row through the horizontal plan into one work row.
void HorizontalRow(const TPlan& plan, const Pixel* src, Pixel* out);

template <typename Sum>
inline Pixel Divide(const Sum (&s)[4], std::int32_t total)
{
    int c[4];
    for (int i = 0; i < 4; ++i) {
        // Integer division truncates toward zero; the clamp comes after.
        const Sum q = s[i] / total;
        c[i] = q < 0 ? 0 : (q > 255 ? 255 : static_cast<int>(q));
    }
    return Pack(c[0], c[1], c[2], c[3]);
}

#if defined(__SSE2__)
// acc[4x + c] += weight * channel c of row[x], for x < n.
inline void ScatterRow(const Pixel* row, int n, std::int32_t weight, std::int32_t* acc)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wv = _mm_set1_epi32(static_cast<std::uint16_t>(weight));
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
        const __m128i q[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero), _mm_unpacklo_epi16(hi, zero),
                              _mm_unpackhi_epi16(hi, zero)};
        for (int k = 0; k < 4; ++k) {
            __m128i* a = reinterpret_cast<__m128i*>(acc + 4 * (x + k));
            _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), _mm_madd_epi16(q[k], wv)));
        }
    }
    for (; x < n; ++x) {
        for (int c = 0; c < 4; ++c)
            acc[4 * x + c] += weight * Channel(row[x], c);
    }
}
#else
inline void ScatterRow(const Pixel* row, int n, std::int32_t weight, std::int32_t* acc)
{
    for (int x = 0; x < n; ++x)
        for (int c = 0; c < 4; ++c)
            acc[4 * x + c] += weight * Channel(row[x], c);
}
#endif
inline void ScatterRow(const Pixel* row, int n, std::int32_t weight, std::int64_t* acc)
{
    for (int x = 0; x < n; ++x)
        for (int c = 0; c < 4; ++c)
            acc[4 * x + c] += static_cast<std::int64_t>(weight) * Channel(row[x], c);
}

// True when the vertical sums fit 32 bits (and the weights 16, for the
// vectorised scatter).
bool VerticalSumsFit32(const TCListList& vlists);
// Sum of each destination row's taps, 0 counted as one.
std::vector<std::int32_t> VerticalTotals(const TCListList& vlists);

// Both passes over a source of vh rows seen through rowMap and colMap
// (identity where null) into dst at its own size.
void RunPasses(const QImage& src, const std::vector<int>* colMap, const std::vector<int>* rowMap, int vh,
               const TCListList& hlists, const TCListList& vlists, QImage& dst);

// The map with every index brought into 0 .. n - 1.
std::vector<int> Clamped(const std::vector<int>& map, int n);

}  // namespace ResamplePass
