#include "design/uPixelArt.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include <QtGui/QImage>

#include "imaging/uColorDifference.h"
#include "imaging/uMoriBitmap.h"
#include "imaging/uMoriPalette.h"

namespace {

constexpr int Slots = 15;

// Where a part lies in the pixel-art layout, and where its pixels go.
struct TPartPlace {
    int Left, Top, W, H;
    std::int32_t* Grid;
    int Stride;  // grids are column after column: (x, y) at x * Stride + y
};

std::vector<TPartPlace> partPlaces(const TDesignKind& k, TPixelArt& art)
{
    if (!k.IsPro())
        return {{0, 0, MoriBodyCols, MoriBodyCols, art.Front.data(), MoriBodyRows}};
    std::vector<TPartPlace> places{
        {k.SleeveW, 0, MoriBodyCols, k.BodyH, art.Front.data(), MoriBodyRows},
        {k.SleeveW, k.BodyH, MoriBodyCols, k.BodyH, art.Back.data(), MoriBodyRows},
    };
    if (k.HasSleeves()) {
        places.push_back({0, 0, k.SleeveW, k.SleeveH, art.RightSleeve.data(), MoriSleeveRows});
        places.push_back({k.SleeveW + MoriBodyCols, 0, k.SleeveW, k.SleeveH, art.LeftSleeve.data(), MoriSleeveRows});
    }
    return places;
}

// Palette rows for colours, each the nearest by CIEDE2000 that no nearer
// claim has taken: of all (colour, row) pairs, the closest is settled first,
// so a colour that is a palette colour always gets that very colour, and a
// colour that lost its nearest row to a nearer colour gets its next nearest.
std::vector<int> distinctRows(const std::vector<QRgb>& colors)
{
    const auto& lab = PaletteLab();
    std::vector<std::tuple<double, int, int>> pairs;  // distance, colour, row
    pairs.reserve(colors.size() * MoriPaletteRows);
    for (int c = 0; c < int(colors.size()); ++c) {
        const QRgb rgb = colors[std::size_t(c)];
        const TLab x = RgbToLab(qRed(rgb), qGreen(rgb), qBlue(rgb));
        for (int r = 0; r < MoriPaletteRows; ++r)
            pairs.emplace_back(DeltaE2000(x, lab[std::size_t(r)]), c, r);
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::vector<int> rowOf(colors.size(), -1);
    std::vector<bool> taken(MoriPaletteRows, false);
    for (const auto& [distance, c, r] : pairs)
        if (rowOf[std::size_t(c)] < 0 && !taken[std::size_t(r)]) {
            rowOf[std::size_t(c)] = r;
            taken[std::size_t(r)] = true;
        }
    return rowOf;
}

}  // namespace

QSize PixelArtSize(int kind)
{
    const TDesignKind& k = DesignKindOf(kind);
    if (!k.IsPro())
        return {MoriBodyCols, MoriBodyCols};
    return {2 * k.SleeveW + MoriBodyCols, 2 * k.BodyH};
}

TPixelArt TakePixelArt(const QImage& picture0, int kind, std::uint32_t background)
{
    const TDesignKind& k = DesignKindOf(kind);
    TPixelArt art;
    if (picture0.size() != PixelArtSize(kind))
        return art;
    const QImage picture = OverBackground(picture0, background);
    const std::vector<TPartPlace> places = partPlaces(k, art);

    // The colours in order of first use, with how often each is used.
    std::vector<QRgb> colors;
    std::vector<int> uses;
    for (const TPartPlace& p : places)
        for (int y = 0; y < p.H; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(p.Top + y)) + p.Left;
            for (int x = 0; x < p.W; ++x) {
                const QRgb c = row[x] | 0xFF000000u;
                const auto at = std::find(colors.begin(), colors.end(), c);
                if (at != colors.end()) {
                    ++uses[std::size_t(at - colors.begin())];
                    continue;
                }
                if (int(colors.size()) == Slots) {
                    art.Colors = Slots + 1;
                    art.Fault = TPixelArtFault::TooManyColors;
                    return art;
                }
                colors.push_back(c);
                uses.push_back(1);
            }
        }
    art.Colors = int(colors.size());

    // Slots in order of use, as the reductions order theirs; equal uses keep
    // the order of first use.
    std::vector<int> order(colors.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return uses[std::size_t(a)] > uses[std::size_t(b)]; });
    const std::vector<int> rows = distinctRows(colors);
    std::vector<int> slotOf(colors.size());
    for (std::size_t s = 0; s < order.size(); ++s) {
        slotOf[std::size_t(order[s])] = int(s);
        art.Codes[s] = MoriPalette[std::size_t(rows[std::size_t(order[s])])].Code;
    }
    for (std::size_t s = order.size(); s < art.Codes.size(); ++s)
        art.Codes[s] = art.Codes[0];

    for (const TPartPlace& p : places)
        for (int y = 0; y < p.H; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(p.Top + y)) + p.Left;
            for (int x = 0; x < p.W; ++x) {
                const auto at = std::find(colors.begin(), colors.end(), row[x] | 0xFF000000u);
                p.Grid[x * p.Stride + y] = slotOf[std::size_t(at - colors.begin())];
            }
        }
    art.Fault = TPixelArtFault::None;
    return art;
}
