/*
 * Turns a picture into a map of one byte per pixel, 1 for dark and 0 for light, judged by the sum
 * of the three colour channels. One way holds every pixel against a single fixed limit. The other
 * gives each block of pixels its own threshold, drawn from the blocks in a square around it, so
 * that uneven lighting matters less. For that, the picture overload of LocalThreshold only
 * extracts the levels; the level overload gathers block statistics, widens them to the square and
 * then judges the pixels.
 */
#include "qr/decode/uQRBinary.h"

#include <algorithm>

#include "qr/decode/uQRDeCode.h"

namespace QRBinary {

namespace {

// A square with less contrast than this between its darkest and lightest
// block is blank paper or screen, light whatever its noise.
constexpr int MinContrast = 3 * 24;
// A pixel is dark when it lies this far below the mean around it, so that
// the noise of a flat light area does not turn it into specks.
constexpr int DarkMargin = 3 * 2;
// Side in pixels of the blocks that share one threshold; the last block of a row or column may be
// smaller.
constexpr int Block = 8;

// Each block's darkest (takeMin) or lightest level within radius blocks
// around it: running minima or maxima along the rows, then the columns.
void slideExtremes(std::vector<std::uint16_t>& v, int bw, int bh, int radius, bool takeMin)
{
    const std::size_t blocks = v.size();
    // The row pass writes here so that it still reads untouched neighbours; working in place would
    // carry an extreme further than radius.
    std::vector<std::uint16_t> tmp(blocks);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            std::uint16_t m = v[static_cast<std::size_t>(by) * bw + bx];
            for (int k = std::max(0, bx - radius); k <= std::min(bw - 1, bx + radius); ++k) {
                const std::uint16_t e = v[static_cast<std::size_t>(by) * bw + k];
                m = takeMin ? std::min(m, e) : std::max(m, e);
            }
            tmp[static_cast<std::size_t>(by) * bw + bx] = m;
        }
    // Running over the row results covers the whole square: with radius 2, five values that each
    // stand for five blocks make 25.
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            std::uint16_t m = tmp[static_cast<std::size_t>(by) * bw + bx];
            for (int k = std::max(0, by - radius); k <= std::min(bh - 1, by + radius); ++k) {
                const std::uint16_t e = tmp[static_cast<std::size_t>(k) * bw + bx];
                m = takeMin ? std::min(m, e) : std::max(m, e);
            }
            v[static_cast<std::size_t>(by) * bw + bx] = m;
        }
}

}  // namespace

// QImage shares its pixels between copies, so handing the picture back unchanged copies none of
// them.
QImage AsArgb(const QImage& picture)
{
    return picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32
               ? picture
               : picture.convertToFormat(QImage::Format_ARGB32);
}

std::vector<std::uint8_t> FixedThresholdDark(const QImage& argb)
{
    // Levels are whole numbers, so dropping a fraction of the threshold does not change which
    // pixels pass.
    constexpr int limit = static_cast<int>(TQRDeCode::FixedThreshold);
    const int width = argb.width(), height = argb.height();
    std::vector<std::uint8_t> dark(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // Reads four bytes a pixel, so the caller must pass a 32-bit picture, such as AsArgb
        // returns.
        const auto* row = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::uint8_t* out = dark.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = Level(row[x]) <= limit;
    }
    return dark;
}

std::vector<std::uint8_t> LocalThreshold(const QImage& source, bool middle)
{
    const QImage picture = AsArgb(source);
    const int w = picture.width(), h = picture.height();
    std::vector<std::uint16_t> level(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        std::uint16_t* out = level.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // The highest level, 765, fits easily in 16 bits.
            out[x] = static_cast<std::uint16_t>(Level(row[x]));
        }
    }
    return LocalThreshold(level.data(), w, h, middle);
}

std::vector<std::uint8_t> LocalThreshold(const std::uint16_t* level, int w, int h, bool middle)
{
    // A size of zero or less gives an empty map.
    std::vector<std::uint8_t> dark(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h), 0);
    if (w <= 0 || h <= 0)
        return dark;
    // Blocks of 8 x 8 pixels: sum, count, darkest and lightest.
    const int bw = (w + Block - 1) / Block, bh = (h + Block - 1) / Block;
    const std::size_t blocks = static_cast<std::size_t>(bw) * bh;
    // Pixels are counted because blocks at the right and bottom can be partial: a width of 20
    // makes three blocks, the last only 4 pixels wide.
    std::vector<std::int64_t> sum(blocks, 0), count(blocks, 0);
    // The opposite ends of the level range, so that a block's first pixel replaces both.
    std::vector<std::uint16_t> lo(blocks, 765), hi(blocks, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* row = level + static_cast<std::size_t>(y) * w;
        const std::size_t base = static_cast<std::size_t>(y / Block) * bw;
        for (int x = 0; x < w; ++x) {
            const std::size_t b = base + x / Block;
            sum[b] += row[x];
            ++count[b];
            lo[b] = std::min(lo[b], row[x]);
            hi[b] = std::max(hi[b], row[x]);
        }
    }
    // The square around each block: mean by sums over a summed-area table,
    // darkest and lightest by running minima and maxima, rows then columns.
    const int window = std::max(40, std::min(w, h) / 6);
    // In blocks on each side: a short side of 900 gives a window of 150 and a radius of 9, a
    // square 19 blocks wide. Up to a short side of 240 the window is 40 and the radius 2.
    const int radius = std::max(2, window / Block / 2);
    // The extra first row and column stay zero, so sums that start at the picture's edge need no
    // special case.
    std::vector<std::int64_t> sat(static_cast<std::size_t>(bw + 1) * (bh + 1), 0),
        cat(static_cast<std::size_t>(bw + 1) * (bh + 1), 0);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const std::size_t i = static_cast<std::size_t>(by + 1) * (bw + 1) + bx + 1;
            const std::size_t b = static_cast<std::size_t>(by) * bw + bx;
            // Left and upper sums both contain the upper-left area, so it is taken off once.
            sat[i] = sum[b] + sat[i - 1] + sat[i - (bw + 1)] - sat[i - (bw + 1) - 1];
            cat[i] = count[b] + cat[i - 1] + cat[i - (bw + 1)] - cat[i - (bw + 1) - 1];
        }
    // From here on lo and hi hold the extremes of the square around each block, no longer the
    // block's own.
    slideExtremes(lo, bw, bh, radius, true);
    slideExtremes(hi, bw, bh, radius, false);
    std::vector<int> threshold(blocks);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            // The upper bounds are exclusive, and the square is cut off at the picture's edge:
            // block 0 with radius 2 spans 0 to 3 in a wide enough picture.
            const int x0 = std::max(0, bx - radius), x1 = std::min(bw, bx + radius + 1);
            const int y0 = std::max(0, by - radius), y1 = std::min(bh, by + radius + 1);
            auto rect = [&](const std::vector<std::int64_t>& t) {
                return t[static_cast<std::size_t>(y1) * (bw + 1) + x1] -
                       t[static_cast<std::size_t>(y0) * (bw + 1) + x1] -
                       t[static_cast<std::size_t>(y1) * (bw + 1) + x0] +
                       t[static_cast<std::size_t>(y0) * (bw + 1) + x0];
            };
            const std::size_t b = static_cast<std::size_t>(by) * bw + bx;
            // Dividing by pixels rather than blocks keeps partial edge blocks from counting as
            // full ones.
            const int mean = static_cast<int>(rect(sat) / std::max<std::int64_t>(1, rect(cat)));
            // No level lies below -1, so a block without contrast comes out all light. Otherwise,
            // extremes of 100 and 600 give a middle of 350 and a threshold of 344: level 343 is
            // dark, 344 is light.
            threshold[b] = hi[b] - lo[b] < MinContrast ? -1 : (middle ? (lo[b] + hi[b]) / 2 : mean) - DarkMargin;
        }
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* row = level + static_cast<std::size_t>(y) * w;
        std::uint8_t* out = dark.data() + static_cast<std::size_t>(y) * w;
        const int* t = threshold.data() + static_cast<std::size_t>(y / Block) * bw;
        for (int x = 0; x < w; ++x)
            out[x] = row[x] < t[x / Block];
    }
    return dark;
}

}  // namespace QRBinary
