/*
 * Plans how a JPEG scan's blocks map to a reduced picture, then turns decoded blocks into samples
 * and samples into opaque 32-bit pixels. makeLayout has to succeed first, since samplesOf and
 * TPicture::Put both take their block sizes and positions from its TLayout. samplesOf must see
 * MCUs in scan order because the DC predictions run from one to the next, while Put places an MCU
 * from its number alone.
 */
#include "imaging/uJpegReducedPicture.h"

#include <algorithm>

namespace JpegScan {

// Expects a freshly constructed l: Terms is added to, and Grey is set but never cleared. A false
// return can leave l partly filled.
bool makeLayout(const TJpegScan& scan, int scale, TLayout& l)
{
    if (scan.Width <= 0 || scan.Height <= 0 || (scale != 4 && scale != 8))
        return false;
    const int luma = 8 / scale;
    l.Px = {luma, luma, luma};
    if (scan.Components == 1) {
        // H, V and Blocks keep their defaults of 1, so a lone component's sampling factors are
        // ignored.
        l.Grey = true;
    } else if (scan.Components == 3) {
        l.H = scan.Comp[0].H;
        l.V = scan.Comp[0].V;
        if (l.H < 1 || l.H > 2 || l.V < 1 || l.V > 2)
            return false;
        for (int c = 1; c < 3; ++c)
            if (scan.Comp[std::size_t(c)].H != 1 || scan.Comp[std::size_t(c)].V != 1)
                return false;
        const bool both = l.H == 2 && l.V == 2;
        if (scale == 4 && l.H != l.V)
            return false;  // 4:2:2 and 4:4:0 are upsampled smoothly there
        // A 4:2:0 chroma block covers the whole MCU: 4 x 4 at a quarter, 2 x 2 at an eighth.
        const int chroma = both ? 2 * luma : luma;
        l.Px[1] = l.Px[2] = chroma;
        l.Blocks = l.H * l.V + 2;
        for (int b = 0; b < l.Blocks; ++b)
            l.Comp[std::size_t(b)] = std::uint8_t(b < l.H * l.V ? 0 : b - l.H * l.V + 1);
    } else {
        return false;
    }
    l.McuW = l.H * luma;
    l.McuH = l.V * luma;
    // Rounds up to whole MCUs: width 100 with H = 2 gives 115 / 16 = 7.
    l.McusX = (scan.Width + 8 * l.H - 1) / (8 * l.H);
    l.McusY = (scan.Height + 8 * l.V - 1) / (8 * l.V);
    l.Mcus = std::int64_t(l.McusX) * l.McusY;
    for (int b = 0; b < l.Blocks; ++b) {
        const int px = l.Px[l.Comp[std::size_t(b)]];
        // For 4:2:0 at a quarter, 4 * 4 + 2 * 16 = 48.
        l.Terms += px > 1 ? px * px : 0;
    }
    return true;
}

void TPicture::Put(std::int64_t m, const TSamples& s) const
{
    static const TYcc ycc;
    // The layout in locals: a pixel's store might otherwise be taken
    // for a change of it.
    const int mcuW = FL.McuW;
    const int x0 = int(m % FL.McusX) * mcuW;
    const int y0 = int(m / FL.McusX) * FL.McuH;
    // Edge MCUs can reach past the picture, so their surplus samples are dropped.
    const int w = std::min(mcuW, FW - x0);
    const int h = std::min(FL.McuH, FH - y0);
    const bool grey = FL.Grey;
    const bool spread = FL.Px[1] == 1 && mcuW * FL.McuH > 1;  // one chroma sample for the MCU
    std::uint32_t* row = FArgb + std::ptrdiff_t(y0) * FStride + x0;
    for (int dy = 0; dy < h; ++dy, row += FStride)
        for (int dx = 0; dx < w; ++dx) {
            const std::size_t k = std::size_t(dy * mcuW + dx);
            const int y = s.Y[k];
            if (grey) {
                row[dx] = 0xFF000000u | std::uint32_t(y) * 0x010101u;
                continue;
            }
            const int cb = s.Cb[spread ? 0 : k];
            const int cr = s.Cr[spread ? 0 : k];
            row[dx] = 0xFF000000u | clamp8(y + ycc.CrR[std::size_t(cr)]) << 16 |
                      clamp8(y + ((ycc.CbG[std::size_t(cb)] + ycc.CrG[std::size_t(cr)]) >> 16)) << 8 |
                      clamp8(y + ycc.CbB[std::size_t(cb)]);
        }
}

void samplesOf(const TJpegScan& scan, const TLayout& l, const TMcu& mcu, TPredictions& pred, TSamples& s)
{
    for (int b = 0; b < l.Blocks; ++b) {
        const std::size_t c = l.Comp[std::size_t(b)];
        // Luma blocks of one MCU chain through the same prediction, so block order matters here
        // too.
        addDifference(pred, c, mcu.Diff[std::size_t(b)]);
        const int dcq = int(std::int16_t(pred[c])) * int(scan.Comp[c].Quant[0]);
        const int px = l.Px[c];
        std::array<std::uint8_t, 16>& out = c == 0 ? s.Y : c == 1 ? s.Cb : s.Cr;
        // A luma block's place in the MCU; a chroma block fills it (or is spread over it).
        const int x0 = c == 0 ? b % l.H * px : 0;
        // For 4:2:0 at a quarter, luma block 3 starts at (2, 2).
        const int y0 = c == 0 ? b / l.H * px : 0;
        const int w = c == 0 || px > 1 ? l.McuW : 1;
        if (px == 1) {
            out[std::size_t(y0 * w + x0)] = dcSample(dcq);
            continue;
        }
        const TTerms& t = mcu.Terms[std::size_t(b)];
        // The DC's share is dcq / 8: a dcq of 80 gives 320 >> 5 = 10.
        for (int r = 0; r < px; ++r)
            for (int k = 0; k < px; ++k)
                out[std::size_t((y0 + r) * w + x0 + k)] = limit((dcq * 4 + t[std::size_t(r * px + k)]) >> 5);
    }
}

}  // namespace JpegScan
