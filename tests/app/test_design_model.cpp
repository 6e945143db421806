// The design screen's model without a window: the designs it makes are the
// pipeline's for every choice, its frame follows the kind and the mural, and
// its sheets are checked before anyone sees them.
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <array>

#include "app/uDesignModel.h"
#include "settings/uReg.h"
#include "design/uReadDesign.h"
#include "imaging/uDesignKind.h"

namespace {

// Hues across, light down: every reduction has colours to choose.
QImage photoLike(int w, int h)
{
    // Both ranges stay legal for fromHsv: at width 120 the hue ends at 119 * 359 / 120 = 356,
    // below 360, and at height 90 the value ends at 60 + 187 = 247, below 256.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor::fromHsv(x * 359 / w, 200, 60 + y * 190 / h));
    return img;
}

// Bytes run 1, 8, 15 and so on, wrapping at 256, so neighbours differ and a shifted or zeroed
// identity would change the record.
TMoriIdentity someIdentity()
{
    TMoriIdentity id{};
    for (std::size_t i = 0; i < id.size(); ++i)
        id[i] = std::uint8_t(i * 7 + 1);
    return id;
}

class DesignModel : public testing::Test
{
protected:
    void SetUp() override
    {
        // The model writes its choices into the process-wide settings, so they are saved here and
        // put back in TearDown; otherwise one test's choices would reach the next.
        saved = {DsnType, RdcType, RdcDither};
        // The file name has two dots so that the title check can tell that just the last suffix is
        // dropped.
        model.SetPicture(photoLike(120, 90), QStringLiteral("/pictures/sunset.photo.png"));
        model.SetIdentity(someIdentity());
        model.SetName(QStringLiteral("夕焼け"));
    }
    void TearDown() override
    {
        DsnType = saved.kind;
        RdcType = saved.type;
        RdcDither = saved.dither;
        SetSheetSeam(nullptr);
    }
    // SetUp fills this from a braced list, so the member order must match it; swapping the two
    // ints would still compile.
    struct
    {
        int kind, type;
        bool dither;
    } saved{};
    TDesignModel model;
};

}  // namespace

TEST_F(DesignModel, MakesThePipelinesDesignForEveryChoice)
{
    struct Case {
        int kind, type;
        bool dither;
        QRectF crop;
    };
    // An empty rectangle means no crop. The others lie inside the 120 by 90 picture, and one
    // starts at a half pixel, x 30.5.
    const std::array<Case, 5> cases{{
        {0, 0, false, {}},
        {0, RdcTypePerceptual, true, QRectF(10, 5, 60, 60)},
        {2, 1, false, {}},
        {4, RdcTypePerceptual, false, QRectF(0, 0, 90, 90)},
        {6, 0, true, QRectF(30.5, 0, 40, 80)},
    }};
    // One model serves all the cases, so each sets all four choices before rebuilding and nothing
    // carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " type " << c.type << " dither " << c.dither);
        model.SetKind(c.kind);
        model.SetReductionType(c.type);
        model.SetDither(c.dither);
        model.SetCrop(c.crop);
        model.Rebuild();
        // The choices are the settings' own, kept across runs.
        EXPECT_EQ(DsnType, c.kind);
        EXPECT_EQ(RdcType, c.type);
        EXPECT_EQ(RdcDither, c.dither);
        // Fields not set here keep their defaults, so the records match only if the model adds no
        // further option of its own.
        TDesignOptions options;
        options.Crop = c.crop;
        options.Dither = c.dither;
        const TDesign expected = MakeDesign(model.Picture(), c.kind, ReductionOfRdcType(c.type), model.Name(),
                                            someIdentity(), options);
        // Stops here on an invalid design, since two empty records would compare equal and prove
        // nothing.
        ASSERT_TRUE(model.Design().IsValid());
        EXPECT_FALSE(model.IsMural());
        EXPECT_EQ(model.Design().Record, expected.Record);
        EXPECT_EQ(model.Design().Codes, expected.Codes);
    }
}

TEST_F(DesignModel, AMuralIsMadeOnlyOfThePlainKind)
{
    // The grid is set once, before kind 5: it is ignored for that kind, yet still there when kind
    // 0 returns.
    model.SetMuralGrid({3, 2});
    model.SetKind(5);
    EXPECT_FALSE(model.MakesMural());
    EXPECT_EQ(model.FrameShape(), DesignShape(5));
    model.SetKind(0);
    ASSERT_TRUE(model.MakesMural());
    // Three columns by two rows of square tiles make a 3:2 frame and 6 tiles.
    EXPECT_EQ(model.FrameShape(), (TShapeRatio{3, 2}));
    model.Rebuild();
    ASSERT_TRUE(model.IsMural());
    EXPECT_EQ(model.Mural().Tiles.size(), 6u);
    // The design kept is the first tile's.
    EXPECT_EQ(model.Design().Record, model.Mural().Tiles.front().Record);
}

TEST_F(DesignModel, TheLargestFrameKeepsTheShapeAndIsNoCropWhenItIsTheWholePicture)
{
    model.SetKind(0);
    // The largest square in 200 by 100 has side 100 and is centred, so it starts at x (200 - 100)
    // / 2 = 50. A picture that already has the frame's shape gives a null rectangle, as does 200
    // by 100 once the grid is 2 by 1.
    EXPECT_EQ(model.LargestFrame({200, 100}), QRectF(50, 0, 100, 100));
    EXPECT_TRUE(model.LargestFrame({100, 100}).isNull());
    model.SetMuralGrid({2, 1});
    EXPECT_TRUE(model.LargestFrame({200, 100}).isNull());
    // A kind the settings hold but the program does not know keeps the
    // frame square instead of failing.
    model.SetKind(9);
    EXPECT_EQ(model.FrameShape(), (TShapeRatio{1, 1}));
    // The picture's name titles its design.
    EXPECT_EQ(model.PictureTitle(), QStringLiteral("sunset.photo"));
}

TEST_F(DesignModel, SheetsAreCheckedAndSayWhereTheirCodesLie)
{
    struct Case {
        int kind;
        TMuralGrid grid;
        std::size_t codes;
    };
    // The plain kind has one code, kind 4 has four, and a mural has one for each tile, so 2 by 1
    // gives two.
    for (const Case& c : {Case{0, {1, 1}, 1}, Case{4, {1, 1}, 4}, Case{0, {2, 1}, 2}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " grid " << c.grid.Columns << "x" << c.grid.Rows);
        model.SetKind(c.kind);
        model.SetMuralGrid(c.grid);
        model.SetCrop({});
        model.Rebuild();
        const TCheckedSheet sheet = model.MakeSheet(QStringLiteral("footer"));
        ASSERT_TRUE(sheet.IsValid()) << sheet.FaultDetail(false).toStdString();
        std::vector<QRect> symbols;
        // The rectangles are in the stacked image's own coordinates, so each can be checked
        // against its bounds.
        const QImage shown = sheet.Stacked(&symbols);
        ASSERT_EQ(symbols.size(), c.codes);
        for (const QRect& r : symbols)
            EXPECT_TRUE(shown.rect().contains(r));
    }
}

TEST_F(DesignModel, ASheetThatDoesNotReadBackIsNeverGiven)
{
    // A drawing fault that leaves no code on the sheet.
    SetSheetSeam([](QImage& sheet) { sheet.fill(Qt::white); });
    model.SetKind(0);
    model.Rebuild();
    const TCheckedSheet plain = model.MakeSheet(QStringLiteral("footer"));
    EXPECT_EQ(plain.Fault, TSheetFault::ReadsBackWrong);
    EXPECT_TRUE(plain.Tile.isEmpty());
    EXPECT_FALSE(plain.FaultDetail(true).isEmpty());
    // A sheet with a fault carries no pages, so there is nothing a caller could show or save.
    EXPECT_TRUE(plain.Pages.empty());
    model.SetMuralGrid({2, 1});
    model.Rebuild();
    const TCheckedSheet mural = model.MakeSheet(QStringLiteral("footer"));
    EXPECT_EQ(mural.Fault, TSheetFault::ReadsBackWrong);
    // For a mural the fault also names the tile, here the first; the plain design above leaves
    // that text empty.
    EXPECT_EQ(mural.Tile, QStringLiteral("1-1"));
    EXPECT_TRUE(mural.Pages.empty());
}
