// Pixel art of the design's own size is taken pixel for pixel: no
// resampling, no reduction type, no two of its colours merged.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include <QtGui/QImage>

#include "design/uDesignPicture.h"
#include "design/uDesignPipeline.h"
#include "design/uPixelArt.h"
#include "imaging/uMoriPalette.h"

namespace {

QRgb paletteColor(int row)
{
    const TMoriPaletteRow& p = MoriPalette[std::size_t(row)];
    return qRgb(p.R, p.G, p.B);
}

// Whether view pixel (x, y) of kind's pixel-art layout lies on a part.
bool onPart(int kind, int x, int y)
{
    const TDesignKind& k = DesignKindOf(kind);
    if (!k.IsPro())
        return true;
    if (x >= k.SleeveW && x < k.SleeveW + MoriBodyCols)
        return true;
    return y < k.SleeveH;  // a sleeve (kinds without sleeves have SleeveH 0)
}

// Pixel art of kind in colours of the given palette rows, scattered at
// random over the parts; magenta (not a palette colour) off the parts.
QImage pixelArt(int kind, const std::vector<int>& rows, unsigned seed)
{
    const QSize size = PixelArtSize(kind);
    QImage art(size, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            art.setPixel(x, y, onPart(kind, x, y) ? paletteColor(rows[random() % rows.size()]) : 0xFFFF00FF);
    // Every colour at least once.
    for (std::size_t i = 0; i < rows.size(); ++i)
        art.setPixel(DesignKindOf(kind).SleeveW + int(i), 1, paletteColor(rows[i]));
    return art;
}

// The design's own picture at one pixel a design pixel equals art on every part.
void expectSameOnParts(const TDesign& design, const QImage& art, int kind)
{
    const QImage drawn = DesignPicture(design.Record, design.RecordSize(), 1);
    ASSERT_EQ(drawn.size(), art.size());
    int differing = 0;
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            if (onPart(kind, x, y) && drawn.pixel(x, y) != art.pixel(x, y))
                ++differing;
    EXPECT_EQ(differing, 0);
}

TEST(PixelArt, SizesFollowThePreviewLayout)
{
    const struct {
        int Kind, W, H;
    } cases[] = {{0, 32, 32}, {1, 64, 96}, {2, 64, 96}, {3, 32, 96}, {4, 64, 64}, {5, 64, 64}, {6, 32, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelArtSize(c.Kind), QSize(c.W, c.H)) << "kind " << c.Kind;
}

// Palette colours come out bit for bit whatever the reduction type and
// dithering, for a plain design and for garments with and without sleeves.
TEST(PixelArt, PaletteColorsComeOutBitForBit)
{
    const std::vector<int> rows{0, 5, 17, 40, 62, 77, 90, 101, 120, 131, 143, 144, 150, 158};
    for (const int kind : {0, 1, 2, 6}) {
        const QImage art = pixelArt(kind, rows, 7u + unsigned(kind));
        TDesign first;
        for (const int type : {RdcPopular, RdcMedianCut, RdcPerceptual})
            for (const bool dither : {false, true}) {
                TDesignOptions options;
                options.Dither = dither;
                const TDesign design = MakeDesign(art, kind, type, QStringLiteral("art"), {}, options);
                ASSERT_TRUE(design.IsValid());
                EXPECT_TRUE(design.Exact) << "kind " << kind;
                expectSameOnParts(design, art, kind);
                if (!first.IsValid())
                    first = design;
                EXPECT_EQ(design.Record, first.Record) << "kind " << kind << " type " << type << " dither " << dither;
            }
        if (kind != 0) {
            // The kind byte and the blank areas are those of any design of the kind.
            TMori blank{};
            MoriSetProKind(blank, kind - 1);
            EXPECT_EQ(first.Record[MoriKindOffset], blank[MoriKindOffset]);
            for (int i = MoriFrontOffset; i < MoriSize; ++i)
                if (blank[std::size_t(i)] == MoriBlank)
                    ASSERT_EQ(first.Record[std::size_t(i)], MoriBlank) << "byte " << i;
        }
    }
}

// Colours a step apart stay apart: each gets its own palette colour, the
// one that is a palette colour keeps it, and the slots are ordered by use.
TEST(PixelArt, NearColorsStayApart)
{
    QImage art(32, 32, QImage::Format_RGB32);
    const QRgb base = paletteColor(5);  // no channel at 0 or 255
    art.fill(base);
    auto nudge = [base](int dr, int dg, int db) {
        return qRgb(std::clamp(qRed(base) + dr, 0, 255), std::clamp(qGreen(base) + dg, 0, 255),
                    std::clamp(qBlue(base) + db, 0, 255));
    };
    const QRgb near[] = {nudge(0, 0, 1), nudge(0, 1, 0), nudge(1, 0, 0), nudge(-1, -1, 0), nudge(0, -1, -1)};
    for (int i = 0; i < 5; ++i)
        for (int x = 0; x <= i; ++x)
            art.setPixel(x, 10 + i, near[i]);
    // Nine further colours, so the design uses all 15 slots.
    for (int i = 0; i < 9; ++i)
        art.setPixel(i, 30, paletteColor(100 + i));
    const TDesign design = MakeDesign(art, 0, RdcPerceptual, QStringLiteral("near"), {});
    ASSERT_TRUE(design.Exact);
    const std::set<int> codes(design.Codes.begin(), design.Codes.end());
    EXPECT_EQ(codes.size(), 15u);
    EXPECT_EQ(design.Codes[0], MoriPalette[5].Code);  // the most used colour, and exactly itself
    const QImage drawn = DesignPicture(design.Record, design.RecordSize(), 1);
    std::set<QRgb> seen;
    for (int i = 0; i < 5; ++i)
        seen.insert(drawn.pixel(0, 10 + i));
    seen.insert(drawn.pixel(5, 10));
    EXPECT_EQ(seen.size(), 6u) << "two source colours merged";
}

TEST(PixelArt, WhatIsNotPixelArtIsMadeAsAPicture)
{
    QImage sixteen(32, 32, QImage::Format_RGB32);
    sixteen.fill(paletteColor(0));
    for (int i = 0; i < 16; ++i)
        sixteen.setPixel(i, 0, paletteColor(2 * i + 1));
    QImage wide(33, 32, QImage::Format_RGB32);
    wide.fill(paletteColor(3));
    const struct {
        QImage Picture;
        int Kind;
        TPixelArtFault Fault;
    } cases[] = {
        {sixteen, 0, TPixelArtFault::TooManyColors},
        {wide, 0, TPixelArtFault::WrongSize},
        {pixelArt(0, {1, 2}, 3), 1, TPixelArtFault::WrongSize},  // plain-sized art for a dress
    };
    for (const auto& c : cases) {
        const TDesign made = MakeDesign(c.Picture, c.Kind, RdcPopular, QStringLiteral("x"), {});
        EXPECT_TRUE(made.IsValid());
        EXPECT_FALSE(made.Exact);
        EXPECT_EQ(made.ExactFault, c.Fault);
        TDesignOptions required;
        required.RequireExact = true;
        const TDesign refused = MakeDesign(c.Picture, c.Kind, RdcPopular, QStringLiteral("x"), {}, required);
        EXPECT_FALSE(refused.IsValid());
        EXPECT_EQ(refused.ExactFault, c.Fault);
    }
}

// Transparency is laid on the background first; a crop of the design's size
// out of a larger picture is pixel art too.
TEST(PixelArt, BackgroundAndCrop)
{
    QImage art(40, 40, QImage::Format_ARGB32);
    art.fill(0x00000000u);
    for (int x = 4; x < 36; ++x)
        art.setPixel(x, 20, paletteColor(9) | 0xFF000000u);
    TDesignOptions options;
    options.Background = paletteColor(150);
    options.Crop = QRectF(4, 4, 32, 32);
    const TDesign design = MakeDesign(art, 0, RdcMedianCut, QStringLiteral("bg"), {}, options);
    ASSERT_TRUE(design.Exact);
    const QImage drawn = DesignPicture(design.Record, design.RecordSize(), 1);
    EXPECT_EQ(drawn.pixel(0, 16), paletteColor(9));
    EXPECT_EQ(drawn.pixel(0, 0), paletteColor(150) | 0xFF000000u);
}

}  // namespace
