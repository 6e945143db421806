#include "design/uDesignPicture.h"

#include <algorithm>
#include <array>

#include <QtGui/QImage>

#include "imaging/uMoriBitmap.h"

namespace {

constexpr QRgb Transparent = 0x00000000u;
constexpr QRgb White = 0xFFFFFFFFu;
constexpr int MaxScale = 64;

// Position 0..15 of pixel c (0..31) of the stored row that starts at offset:
// the low four bits hold the left pixel of a pair.
int nibble(const TMori& m, int offset, int c)
{
    const std::uint8_t b = m[static_cast<std::size_t>(offset + c / 2)];
    return (c & 1) ? b >> 4 : b & 15;
}

// The ARGB colours of the record's 15 palette slots; slot 15 and codes the
// palette lacks are transparent.
std::array<QRgb, 16> slotColours(const TMori& m)
{
    std::array<QRgb, 16> colours{};
    colours.fill(Transparent);
    for (int i = 0; i < 15; ++i)
        for (const TMoriPaletteRow& row : MoriPalette)
            if (row.Code == m[MoriPaletteOffset + i]) {
                colours[i] = qRgb(row.R, row.G, row.B);
                break;
            }
    return colours;
}

// Body row y (0..47) of the body whose first 32 rows start at top and whose
// rows 32..47 start at tail.
int bodyRowOffset(int top, int tail, int y)
{
    return y < MoriBodyTopRows ? top + MoriRowBytes * y : tail + MoriRowBytes * (y - MoriBodyTopRows);
}

}  // namespace

QImage DesignPicture(const TMori& mori, int size, int scale)
{
    if ((size != MoriPlainSize && size != MoriSize) || scale < 1 || scale > MaxScale)
        return {};
    const std::array<QRgb, 16> colour = slotColours(mori);
    QImage view;
    auto put = [&](int x, int y, int position) { view.setPixel(x, y, colour[position]); };
    if (size == MoriPlainSize) {
        view = QImage(MoriBodyCols, MoriBodyCols, QImage::Format_ARGB32);
        for (int y = 0; y < MoriBodyCols; ++y)
            for (int x = 0; x < MoriBodyCols; ++x)
                put(x, y, nibble(mori, MoriFrontOffset + MoriRowBytes * y, x));
    } else {
        const TDesignKind& k = DesignKinds[static_cast<std::size_t>(std::min<int>(mori[MoriKindOffset], ProKindCount - 1) + 1)];
        view = QImage(2 * k.SleeveW + MoriBodyCols, 2 * k.BodyH, QImage::Format_ARGB32);
        view.fill(White);
        for (int y = 0; y < k.BodyH; ++y)
            for (int x = 0; x < MoriBodyCols; ++x) {
                put(k.SleeveW + x, y, nibble(mori, bodyRowOffset(MoriFrontOffset, MoriFrontTailOffset, y), x));
                put(k.SleeveW + x, k.BodyH + y, nibble(mori, bodyRowOffset(MoriBackOffset, MoriBackTailOffset, y), x));
            }
        // Sleeves are stored a quarter turn counter-clockwise: stored row r
        // is sleeve column 15 - r, its pixel c the sleeve's row c.
        for (int x = 0; x < k.SleeveW; ++x)
            for (int y = 0; y < k.SleeveH; ++y) {
                const int r = MoriSleeveCols - 1 - x;
                put(x, y, nibble(mori, MoriRightSleeveOffset + MoriRowBytes * r, y));
                put(k.SleeveW + MoriBodyCols + x, y, nibble(mori, MoriLeftSleeveOffset + MoriRowBytes * r, y));
            }
    }
    if (scale > 1)
        view = view.scaled(view.width() * scale, view.height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return view;
}
