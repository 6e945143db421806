// DesignShape against ProSplit: a picture of a kind's proportions keeps its
// shape in every panel; and RatioFrame's centred frames.

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "design/uTobiMoriQR.h"
#include "imaging/uDesignShape.h"
#include "imaging/uMoriBitmap.h"

namespace {

TEST(DesignShape, EachKindsShape)
{
    struct Case {
        int kind;
        TShapeRatio want;
    };
    static constexpr std::array<Case, 7> Cases{{
        {0, {1, 1}},  // plain: 32 x 32
        {1, {2, 3}},  // dress with sleeves: 64 x 96
        {2, {2, 3}},
        {3, {1, 3}},  // dress without sleeves: 32 x 96
        {4, {1, 1}},  // shirt with sleeves: 64 x 64
        {5, {1, 1}},
        {6, {1, 2}},  // shirt without sleeves: 32 x 64
    }};
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(DesignShape(c.kind), c.want);
    }
    EXPECT_THROW((void)DesignShape(-1), std::invalid_argument);
    EXPECT_THROW((void)DesignShape(7), std::invalid_argument);
}

// A picture of the kind's proportions reaches every panel at one scale across
// and down: nothing is stretched, sleeves included.
TEST(DesignShape, SplitOfSuchAPictureKeepsItsShape)
{
    for (int kind = 1; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        const TShapeRatio a = DesignShape(kind);
        const int w = a.W * 96, h = a.H * 96;
        const TProLayout k = ProLayout(kind - 1);
        const TProSplit s = ProSplit(kind - 1, w, h);
        const auto scaleX = [](const TPicRect& r, int designW) { return (r.Right - r.Left) / designW; };
        const auto scaleY = [](const TPicRect& r, int designH) { return (r.Bottom - r.Top) / designH; };
        EXPECT_DOUBLE_EQ(scaleX(s.Front, MoriBodyCols), scaleY(s.Front, k.BodyH));
        EXPECT_DOUBLE_EQ(scaleX(s.Back, MoriBodyCols), scaleY(s.Back, k.BodyH));
        if (k.SleeveH > 0) {
            EXPECT_DOUBLE_EQ(scaleX(s.RightSleeve, k.SleeveW), scaleY(s.RightSleeve, k.SleeveH));
            EXPECT_DOUBLE_EQ(scaleX(s.LeftSleeve, k.SleeveW), scaleY(s.LeftSleeve, k.SleeveH));
            EXPECT_DOUBLE_EQ(scaleX(s.RightSleeve, k.SleeveW), scaleX(s.Front, MoriBodyCols));
        }
    }
}

TEST(RatioFrame, LargestCentredFrame)
{
    struct Case {
        int w, h;
        TShapeRatio a;
        TPixelRect want;
    };
    static constexpr std::array<Case, 10> Cases{{
        {400, 300, {1, 1}, {50, 0, 300, 300}},    // wide picture: full height
        {300, 400, {1, 1}, {0, 50, 300, 300}},    // tall picture: full width
        {300, 300, {1, 1}, {0, 0, 300, 300}},     // already square: the whole picture
        {401, 300, {1, 1}, {50, 0, 300, 300}},    // the odd pixel goes right
        {640, 480, {2, 3}, {160, 0, 320, 480}},
        {640, 480, {1, 3}, {240, 0, 160, 480}},
        {100, 100, {1, 3}, {33, 0, 33, 100}},     // 33.3 rounds down
        {100, 100, {2, 3}, {16, 0, 67, 100}},     // 66.7 rounds up
        {1, 1000, {1, 1}, {0, 499, 1, 1}},
        {1000, 1, {1, 3}, {499, 0, 1, 1}},        // never thinner than a pixel
    }};
    for (const Case& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.a.W << ":" << c.a.H);
        const TPixelRect r = RatioFrame(c.w, c.h, c.a);
        EXPECT_EQ(r, c.want);
        EXPECT_GE(r.X, 0);
        EXPECT_GE(r.Y, 0);
        EXPECT_LE(r.X + r.W, c.w);
        EXPECT_LE(r.Y + r.H, c.h);
    }
    EXPECT_EQ(RatioFrame(0, 10, {1, 1}), TPixelRect{});
    EXPECT_EQ(RatioFrame(10, 10, {0, 1}), TPixelRect{});
    // The largest sides a picture may have do not overflow.
    EXPECT_EQ(RatioFrame(65535, 65535, {1, 3}), (TPixelRect{21845, 0, 21845, 65535}));
}

}  // namespace
