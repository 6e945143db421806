#include "ui/uFlatButton2.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

TEST(FlatButtonKind, SizesAndColours)
{
    struct Case {
        TFlatButtonType type;
        int w, h;
        TAlphaColor color;
    };
    constexpr std::array<Case, 5> cases{{
        {TFlatButtonType::mtSingle, 90, 90, 0xFF1BA1E2},
        {TFlatButtonType::mtDouble, 190, 90, 0xFF1BA1E2},
        {TFlatButtonType::mtPicture, 90, 90, 0xFFFFFFFF},
        {TFlatButtonType::mtSmallSingle, 60, 60, 0xFF1BA1E2},
        {TFlatButtonType::mtSmallDouble, 130, 60, 0xFF1BA1E2},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        TFlatButton2 b(nullptr, c.type);
        EXPECT_EQ(b.width(), c.w);
        EXPECT_EQ(b.height(), c.h);
        EXPECT_EQ(b.Color(), c.color);
        EXPECT_EQ(b.Bitmap().size(), c.type == TFlatButtonType::mtPicture ? QSize(90, 90) : QSize(0, 0));
    }
    // Changing the kind later resizes and resets the colour too.
    TFlatButton2 b(nullptr, TFlatButtonType::mtPicture);
    b.SetFlatButtonType(TFlatButtonType::mtSmallDouble);
    EXPECT_EQ(b.size(), QSize(130, 60));
    EXPECT_EQ(b.Color(), 0xFF1BA1E2u);
}

TEST(FlatButtonColour, LumaWeightsBlueHeavily)
{
    // The 0.298912 weight goes with the blue byte: this yellow counts as dark.
    EXPECT_NEAR(ColorLuma(0xFFF1C40F), 147.05f, 0.01f);
    EXPECT_TRUE(ColorIsDark(0xFFF1C40F));
    EXPECT_NEAR(ColorLuma(0xFF1BA1E2), 165.09f, 0.01f);
    EXPECT_NEAR(ColorLuma(0xFFECF0F1), 239.84f, 0.01f);
    EXPECT_FALSE(ColorIsDark(0xFFECF0F1));
    EXPECT_NEAR(ColorLuma(0xFF0000FF), 255 * 0.298912f, 1e-4f);
}

TEST(FlatButtonColour, HoverAndDarken)
{
    struct Case {
        TAlphaColor in, hover, darken;
    };
    constexpr std::array<Case, 6> cases{{
        {0xFF1BA1E2, 0xFF1891CB, 0xFF1891CB},  // 27,161,226 -> 24,145,203
        {0xFFECF0F1, 0xFFD4D8D9, 0xFFD4D8D9},  // 236,240,241 -> 212,216,217
        {0xFF202020, 0xFF232323, 0xFF1D1D1D},  // luma 32: brightened by 1.1
        {0xFFFFFFFF, 0xFFE5E5E5, 0xFFE5E5E5},  // 255 * 0.9f = 229.4999...: 229
        {0x000F0F0F, 0xFF111111, 0xFF0D0D0D},  // 15 * 1.1f: 17, 15 * 0.9f: 13; alpha forced
        {0xFF000000, 0xFF000000, 0xFF000000},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.in, 16).toStdString());
        EXPECT_EQ(HoverColor(c.in), c.hover);
        EXPECT_EQ(DarkenColor(c.in), c.darken);
    }
    EXPECT_EQ(ClampToByte(16.5), 16);
    EXPECT_EQ(ClampToByte(17.5), 18);
    EXPECT_EQ(ClampToByte(-3), 0);
    EXPECT_EQ(ClampToByte(300), 255);
    EXPECT_EQ(DownFillColor(1, false), 0xFFFFFFFFu);
    EXPECT_EQ(DownFillColor(0xFFECF0F1, false), 0xFF888888u);
    EXPECT_EQ(DownFillColor(0xFF1ABC9C, true), 0xFFFFFFFFu);
}

TEST(FlatButtonColour, GlyphRecolouring)
{
    QImage glyph(3, 1, QImage::Format_ARGB32);
    glyph.setPixel(0, 0, 0x80FFFFFF);  // alpha 128
    glyph.setPixel(1, 0, 0x00000000);
    glyph.setPixel(2, 0, 0xFFFFFFFF);
    struct Case {
        const char* name;
        QImage (*op)(const QImage&);
        std::array<quint32, 3> want;  // premultiplied
    };
    const std::array<Case, 4> cases{{
        {"AlphaToWhite", AlphaToWhite, {0x80808080, 0x00000000, 0xFFFFFFFF}},
        {"InvertedAlphaToWhite", InvertedAlphaToWhite, {0x7F7F7F7F, 0xFFFFFFFF, 0x00000000}},
        {"AlphaToGray", AlphaToGray, {0x80444444, 0x00000000, 0xFF888888}},
        {"InvertedAlphaToGray", InvertedAlphaToGray, {0x7F444444, 0xFF888888, 0x00000000}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = c.op(glyph);
        ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(out.size(), glyph.size());
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(out.pixel(x, 0), c.want[x]) << "x " << x;
    }
    EXPECT_TRUE(AlphaToGray(QImage()).isNull());
}

// A button with a solid square glyph covering the middle third.
class FlatButtonPaint : public ::testing::Test
{
protected:
    static QImage squareGlyph()
    {
        QImage g(60, 60, QImage::Format_ARGB32);
        g.fill(Qt::transparent);
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                g.setPixel(x, y, 0xFFFFFFFF);
        return g;
    }
    static QImage render(TFlatButton2& b) { return b.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    static void expectNear(QRgb got, QRgb want, int tol = 3)
    {
        EXPECT_NEAR(qRed(got), qRed(want), tol) << std::hex << got << " vs " << want;
        EXPECT_NEAR(qGreen(got), qGreen(want), tol) << std::hex << got << " vs " << want;
        EXPECT_NEAR(qBlue(got), qBlue(want), tol) << std::hex << got << " vs " << want;
    }
    // Glyph colour g at opacity 0.9 over tile t.
    static QRgb over(QRgb g, QRgb t)
    {
        auto mix = [](int a, int b) { return int(a * 0.9 + b * 0.1 + 0.5); };
        return qRgb(mix(qRed(g), qRed(t)), mix(qGreen(g), qGreen(t)), mix(qBlue(g), qBlue(t)));
    }
};

TEST_F(FlatButtonPaint, TileGlyphAndDownLooks)
{
    struct Case {
        TAlphaColor color;
        QRgb glyph;  // up glyph colour on that tile
    };
    constexpr std::array<Case, 5> cases{{
        {0xFFECF0F1, 0xFF888888},
        {0xFF1BA1E2, 0xFFFFFFFF},
        {0xFF1ABC9C, 0xFFFFFFFF},
        {0xFFE67E22, 0xFFFFFFFF},
        {0xFFF1C40F, 0xFFFFFFFF},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.color, 16).toStdString());
        TFlatButton2 b(nullptr, TFlatButtonType::mtSmallSingle);
        b.SetColor(c.color);
        b.SetBitmap(squareGlyph());
        QImage img = render(b);
        expectNear(img.pixel(5, 5), c.color);
        expectNear(img.pixel(30, 30), over(c.glyph, c.color));
        // Down inverts: the ground around the glyph takes its colour.
        b.SetDown(true);
        img = render(b);
        expectNear(img.pixel(30, 30), c.color);
        expectNear(img.pixel(5, 5), over(c.glyph, c.color));
    }
}

TEST_F(FlatButtonPaint, HoverAndWideDownFill)
{
    TFlatButton2 b(nullptr, TFlatButtonType::mtSmallDouble);
    b.SetColor(0xFFECF0F1);
    b.SetDown(true);
    QImage img = render(b);
    // The sides of a wide latched button: gray 0x88 at 0.9 on a light tile.
    expectNear(img.pixel(10, 30), over(0xFF888888, 0xFFECF0F1));
    expectNear(img.pixel(120, 30), over(0xFF888888, 0xFFECF0F1));

    b.SetDown(false);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&b, &enter);
    ASSERT_TRUE(b.IsEntered());
    img = render(b);
    expectNear(img.pixel(10, 30), 0xFFD4D8D9);
}

TEST_F(FlatButtonPaint, PressedMovesGlyphAndFillsUncoveredStrips)
{
    constexpr QRgb tile = 0xFF1ABC9C;  // dark: white glyph, white down fill
    const QRgb glyph = over(0xFFFFFFFF, tile);
    struct Case {
        bool down;
        QPoint at;
        QRgb want;
    };
    const std::array<Case, 7> cases{{
        // The glyph square (20..40) moves by 2 to the right and 2 down.
        {false, {21, 30}, tile},
        {false, {41, 41}, glyph},
        {false, {1, 30}, tile},
        // Latched: the inverted glyph moves too, and the strips it uncovers
        // on the left and at the top are filled.
        {true, {1, 30}, glyph},
        {true, {30, 1}, glyph},
        {true, {10, 10}, glyph},
        {true, {41, 41}, tile},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "down " << c.down << " at " << c.at.x() << "," << c.at.y());
        TFlatButton2 b(nullptr, TFlatButtonType::mtSmallSingle);
        b.SetColor(tile);
        b.SetBitmap(squareGlyph());
        b.SetDown(c.down);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), QPointF(30, 30), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&b, &press);
        ASSERT_TRUE(b.IsPressed());
        expectNear(render(b).pixel(c.at), c.want);
    }
}

TEST_F(FlatButtonPaint, CaptionColourAndPlace)
{
    // Black on a light ground and white on a dark one; the latched state
    // swaps them, as it inverts the glyph.
    struct Case {
        TAlphaColor color;
        bool down;
        bool pressed;
        bool darker;  // the caption's pixels are darker than what lies under them
    };
    constexpr std::array<Case, 6> cases{{
        {0xFFECF0F1, false, false, true},
        {0xFFECF0F1, true, false, false},
        {0xFF1BA1E2, false, false, false},
        {0xFF1BA1E2, true, false, true},
        {FlatStripeColor, false, false, false},
        {0xFFECF0F1, false, true, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color << " down " << c.down << " pressed " << c.pressed);
        TFlatButton2 b(nullptr, TFlatButtonType::mtSmallDouble);
        b.SetColor(c.color);
        b.SetDown(c.down);
        if (c.pressed) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), QPointF(30, 30), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&b, &press);
        }
        const QImage plain = render(b);
        b.SetText(QStringLiteral("Ab"));
        const QImage captioned = render(b);
        int changed = 0, darker = 0;
        QRect box;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb p = plain.pixel(x, y), q = captioned.pixel(x, y);
                if (p == q)
                    continue;
                ++changed;
                darker += qGray(q) < qGray(p);
                box |= QRect(x, y, 1, 1);
            }
        ASSERT_GT(changed, 0);
        EXPECT_EQ(darker > changed / 2, c.darker);
        // Left and bottom in the box (6, 3)-(W - 6, H - 3), 2 further on while pressed.
        const int shift = c.pressed ? 2 : 0;
        EXPECT_GE(box.left(), 6 + shift);
        EXPECT_LT(box.left(), 12 + shift);
        EXPECT_LE(box.bottom(), 60 - 3 + shift);
        EXPECT_GT(box.top(), 30);
        EXPECT_LT(box.right(), 65);
    }
}

TEST_F(FlatButtonPaint, StripesForColourOne)
{
    TFlatButton2 b(nullptr, TFlatButtonType::mtSmallSingle);
    b.SetColor(FlatStripeColor);
    struct Case {
        QPoint at;
        QRgb color;  // from the top-left corner: green ... magenta ... yellow
    };
    constexpr std::array<Case, 3> cases{{{{4, 4}, 0xFF00FF00}, {{30, 30}, 0xFFFF00FF}, {{55, 55}, 0xFFFFFF00}}};
    QImage img = render(b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        expectNear(img.pixel(c.at), c.color);
    }
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&b, &enter);
    img = render(b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        expectNear(img.pixel(c.at), DarkenColor(c.color));
    }
}

TEST_F(FlatButtonPaint, DisabledButtonDoesNotLightUp)
{
    TFlatButton2 b(nullptr, TFlatButtonType::mtSmallSingle);
    b.setEnabled(false);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&b, &enter);
    EXPECT_FALSE(b.IsEntered());
}

// Every tile colour of the window, plain and latched: the focus ring stands
// out from what is under it on all four sides.
TEST_F(FlatButtonPaint, FocusRingSeenOnEveryTileColour)
{
    constexpr std::array<TAlphaColor, 9> colours{0xFF1ABC9C, 0xFF34495E, 0xFFE74C3C, 0xFF3498DB, 0xFFF1C40F,
                                                 0xFF9B59B6, 0xFFE67E22, 0xFFECF0F1, FlatStripeColor};
    // Largest difference of one channel.
    const auto contrast = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    for (const TAlphaColor colour : colours)
        for (const bool down : {false, true}) {
            SCOPED_TRACE(QString::number(colour, 16).toStdString() + (down ? " down" : ""));
            QWidget top;
            auto* other = new QWidget(&top);
            other->setFocusPolicy(Qt::StrongFocus);
            auto* b = new TFlatButton2(&top, TFlatButtonType::mtSmallSingle);
            b->SetColor(colour);
            b->SetBitmap(squareGlyph());
            b->SetDown(down);
            top.show();
            top.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
            other->setFocus();
            QEvent leave(QEvent::Leave);  // wherever the pointer is, not over the button
            QApplication::sendEvent(b, &leave);
            const QImage without = render(*b);
            // A click does not take the focus; Tab does.
            EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
            b->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(b->hasFocus());
            const QImage with = render(*b);
            // The ring lies 3 to 7 pixels inside the edge, all round.
            for (const QPoint side : {QPoint(1, 0), QPoint(0, 1), QPoint(-1, 0), QPoint(0, -1)}) {
                int best = 0;
                for (int depth = 3; depth <= 6; ++depth) {
                    const QPoint at(side.x() == 0 ? 30 : side.x() > 0 ? depth : 59 - depth,
                                    side.y() == 0 ? 30 : side.y() > 0 ? depth : 59 - depth);
                    best = std::max(best, contrast(with.pixel(at), without.pixel(at)));
                }
                // A grey ring on the footer's pale tiles stayed below this.
                EXPECT_GE(best, 100) << "side " << side.x() << "," << side.y();
            }
            // Tile edge and glyph are as they were.
            EXPECT_EQ(with.pixel(1, 1), without.pixel(1, 1));
            EXPECT_EQ(with.pixel(30, 30), without.pixel(30, 30));
        }
}

// Disabled is a look of its own: a grey tile and glyph, unlike the tile's
// plain and latched looks of any colour.
TEST_F(FlatButtonPaint, DisabledTilesAreGreyAndUnlikeLatchedOnes)
{
    for (const TAlphaColor colour : {0xFF1ABC9C, 0xFF34495E, 0xFFF1C40F, 0xFFE67E22, 0xFF3498DB}) {
        SCOPED_TRACE(QString::number(colour, 16).toStdString());
        TFlatButton2 b(nullptr, TFlatButtonType::mtSmallSingle);
        b.SetColor(colour);
        b.SetBitmap(squareGlyph());
        const QImage plain = render(b);
        b.SetDown(true);
        const QImage latched = render(b);
        b.setEnabled(false);
        const QImage disabled = render(b);
        for (const QPoint at : {QPoint(1, 1), QPoint(30, 30)}) {
            const QRgb px = disabled.pixel(at);
            EXPECT_LE(std::abs(qRed(px) - qBlue(px)), 8) << std::hex << px;
            EXPECT_LE(std::abs(qGreen(px) - qBlue(px)), 8) << std::hex << px;
            EXPECT_NE(px, plain.pixel(at));
            EXPECT_NE(px, latched.pixel(at));
        }
        // The glyph still shows on the grey tile.
        EXPECT_GE(qGray(disabled.pixel(30, 30)) - qGray(disabled.pixel(1, 1)), 20);
    }
}

class FlatButtonClick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        b.SetOnExecute([this](TFlatButton2* sender) {
            ++count;
            EXPECT_EQ(sender, &b);
        });
    }
    void mouse(QEvent::Type type, QPointF pos)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pos, b.mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    }
    void leave()
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&b, &e);
    }
    TFlatButton2 b{nullptr, TFlatButtonType::mtSmallSingle};
    int count = 0;
};

TEST_F(FlatButtonClick, OnlyPressAndReleaseWithoutLeaving)
{
    const QPointF in(30, 30), out(90, 30);
    mouse(QEvent::MouseButtonPress, in);
    EXPECT_TRUE(b.IsPressed());
    mouse(QEvent::MouseButtonRelease, in);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(b.IsPressed());

    // Release without a press.
    mouse(QEvent::MouseButtonRelease, in);
    EXPECT_EQ(count, 1);

    // Press, leave, come back, release.
    mouse(QEvent::MouseButtonPress, in);
    leave();
    EXPECT_FALSE(b.IsPressed());
    mouse(QEvent::MouseButtonRelease, in);
    EXPECT_EQ(count, 1);

    // Press, drag off the tile (Qt holds the grab and sends no leave), release there.
    mouse(QEvent::MouseButtonPress, in);
    mouse(QEvent::MouseMove, out);
    mouse(QEvent::MouseButtonRelease, out);
    EXPECT_EQ(count, 1);

    // Disabled while held.
    mouse(QEvent::MouseButtonPress, in);
    b.setEnabled(false);
    b.setEnabled(true);
    mouse(QEvent::MouseButtonRelease, in);
    EXPECT_EQ(count, 1);
}

TEST_F(FlatButtonClick, SpaceAndEnterPress)
{
    auto key = [this](QEvent::Type type, int k, bool repeat = false) {
        QKeyEvent e(type, k, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&b, &e);
    };
    // Space: pressed look while held, one click on release, none for repeats.
    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_TRUE(b.IsPressed());
    EXPECT_EQ(count, 0);
    key(QEvent::KeyPress, Qt::Key_Space, true);
    key(QEvent::KeyRelease, Qt::Key_Space, true);
    EXPECT_EQ(count, 0);
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(b.IsPressed());
    // Enter and the keypad's Enter click at once.
    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyPress, Qt::Key_Enter);
    EXPECT_EQ(count, 3);
    // Disabled while Space is held: no click.
    key(QEvent::KeyPress, Qt::Key_Space);
    b.setEnabled(false);
    b.setEnabled(true);
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(count, 3);
    // Other keys go on to the parent.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&b, &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(FlatButtonClick, UnassignedHandlerOnlyRepaints)
{
    b.SetOnExecute(nullptr);
    mouse(QEvent::MouseButtonPress, {30, 30});
    mouse(QEvent::MouseButtonRelease, {30, 30});
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(b.IsPressed());
}

TEST(FlatButtonResource, MissingPictureLeavesNoGlyph)
{
    TFlatButton2 b(nullptr, TFlatButtonType::mtSmallSingle);
    EXPECT_FALSE(b.BitmapResSet(QStringLiteral("NO_SUCH_PICTURE")));
    EXPECT_TRUE(b.Bitmap().isNull());
    EXPECT_FALSE(b.grab().isNull());
}

}  // namespace
