// The crop frame over the picture: its default, dragging, corner handles, the
// aspect switch, the arrow keys and the start over with a new picture; the
// smaller copy of a big picture it draws from; and the fitting scale the
// viewers share.

#include "ui/uCropView.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <array>

#include "ui/uDesignArea.h"
#include "ui/uViewFit.h"

namespace {

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPointF from, QPointF to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, (from + to) / 2);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(0xFF336699);
    return img;
}

// A 400 x 300 picture in a view where it is shown at scale 1: a widget point
// is the picture point plus the margin.
class CropView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(400 + 2 * TCropView::Margin, 300 + 2 * TCropView::Margin);
        view.SetPicture(picture(400, 300));
        view.SetOnChange([this] { ++changes; });
    }
    static QPointF at(double x, double y) { return {x + TCropView::Margin, y + TCropView::Margin}; }

    TCropView view;
    int changes = 0;
};

TEST_F(CropView, StartsOnTheWholePicture)
{
    EXPECT_EQ(view.Crop(), QRect(0, 0, 400, 300));
    EXPECT_TRUE(view.IsWhole());
    EXPECT_FALSE(view.KeepAspect());
    EXPECT_DOUBLE_EQ(view.Scale(), 1.0);
    EXPECT_EQ(view.FrameRect(), QRectF(at(0, 0), QSizeF(400, 300)));
    EXPECT_EQ(changes, 0) << "a new picture is not a change of the frame";
}

TEST_F(CropView, DragInsideMovesTheFrameWithinThePicture)
{
    view.SetCrop({100, 100, 100, 50});
    changes = 0;
    drag(&view, at(150, 120), at(170, 90));
    EXPECT_EQ(view.Crop(), QRect(120, 70, 100, 50));
    EXPECT_EQ(changes, 1) << "one rebuild when the frame is let go";
    // Far past the edge: it stops there, at its own size.
    drag(&view, at(150, 100), at(900, -400));
    EXPECT_EQ(view.Crop(), QRect(300, 0, 100, 50));
    EXPECT_EQ(changes, 2);
    // A click that does not move it changes nothing.
    drag(&view, at(350, 20), at(350, 20));
    EXPECT_EQ(changes, 2);
    // A press outside the frame does not drag it.
    drag(&view, at(20, 250), at(60, 200));
    EXPECT_EQ(view.Crop(), QRect(300, 0, 100, 50));
    EXPECT_EQ(changes, 2);
}

TEST_F(CropView, CornerHandlesResize)
{
    struct Case {
        const char* what;
        QPointF from, to;
        QRect want;
    };
    const std::array<Case, 5> cases{{
        {"bottom right inwards", at(400, 300), at(250, 200), {0, 0, 250, 200}},
        {"top left inwards", at(0, 0), at(40, 30), {40, 30, 360, 270}},
        {"top right", at(400, 0), at(300, 100), {0, 100, 300, 200}},
        {"bottom left, out of the picture", at(0, 300), at(-50, 400), {0, 0, 400, 300}},
        {"past the opposite corner", at(400, 300), at(-100, -100), {0, 0, 1, 1}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetCrop({0, 0, 400, 300});
        drag(&view, c.from, c.to);
        EXPECT_EQ(view.Crop(), c.want);
    }
    // A handle lies a little outside the frame too.
    view.SetCrop({100, 100, 100, 100});
    drag(&view, at(205, 205), at(255, 225));
    EXPECT_EQ(view.Crop(), QRect(100, 100, 150, 120));
}

TEST_F(CropView, AspectSwitchAndDoubleClick)
{
    view.SetAspect({2, 3});
    EXPECT_TRUE(view.IsWhole()) << "the aspect alone moves nothing";
    EXPECT_EQ(changes, 0);
    view.ToggleFit();
    EXPECT_TRUE(view.KeepAspect());
    EXPECT_EQ(view.Crop(), QRect(100, 0, 200, 300));
    EXPECT_EQ(changes, 1);
    // Another kind while the aspect is kept: the largest frame of the new one.
    view.SetAspect({1, 1});
    EXPECT_EQ(view.Crop(), QRect(50, 0, 300, 300));
    EXPECT_EQ(changes, 1) << "the caller of a new aspect rebuilds the design itself";
    // The corners keep the aspect while it is kept.
    drag(&view, at(350, 300), at(250, 260));
    EXPECT_EQ(view.Crop(), QRect(50, 0, 230, 230));
    EXPECT_EQ(changes, 2);
    drag(&view, at(280, 230), at(290, 230));  // out along one side alone
    EXPECT_EQ(view.Crop(), QRect(50, 0, 235, 235));
    EXPECT_EQ(changes, 3);
    // A double-click goes back to the whole picture, another to the frame.
    mouse(&view, QEvent::MouseButtonDblClick, at(100, 100));
    EXPECT_FALSE(view.KeepAspect());
    EXPECT_TRUE(view.IsWhole());
    EXPECT_EQ(changes, 4);
    mouse(&view, QEvent::MouseButtonDblClick, at(100, 100));
    EXPECT_EQ(view.Crop(), QRect(50, 0, 300, 300));
    EXPECT_EQ(changes, 5);
    // Not kept: another aspect leaves the frame alone.
    view.ToggleFit();
    view.SetAspect({1, 3});
    EXPECT_TRUE(view.IsWhole());
}

TEST_F(CropView, ArrowKeysNudge)
{
    view.SetCrop({100, 100, 50, 50});
    changes = 0;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QPoint want;
    };
    const std::array<Case, 5> cases{{
        {Qt::Key_Right, Qt::NoModifier, {101, 100}},
        {Qt::Key_Down, Qt::ShiftModifier, {101, 110}},
        {Qt::Key_Left, Qt::ShiftModifier, {91, 110}},
        {Qt::Key_Up, Qt::NoModifier, {91, 109}},
        {Qt::Key_Right, Qt::ShiftModifier, {101, 109}},
    }};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++n);
        key(&view, c.key, c.mods);
        EXPECT_EQ(view.Crop(), QRect(c.want, QSize(50, 50)));
        EXPECT_EQ(changes, n);
    }
    // At the edge a nudge changes nothing and rebuilds nothing.
    view.SetCrop({0, 0, 50, 50});
    changes = 0;
    key(&view, Qt::Key_Left);
    key(&view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(view.Crop(), QRect(0, 0, 50, 50));
    EXPECT_EQ(changes, 0);
}

// A kind changed while the frame keeps an aspect: the frame keeps its centre,
// the largest stays the largest, a smaller one its area.
TEST_F(CropView, AnotherAspectKeepsTheCentreAndTheSize)
{
    view.SetAspect({1, 1});
    view.ToggleFit();
    ASSERT_EQ(view.Crop(), QRect(50, 0, 300, 300));
    // The largest square moved right: the largest 2:3 frame round its centre.
    for (int i = 0; i < 5; ++i)
        key(&view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(view.Crop(), QRect(100, 0, 300, 300));
    changes = 0;
    view.SetAspect({2, 3});
    EXPECT_EQ(view.Crop(), QRect(150, 0, 200, 300));
    EXPECT_TRUE(view.KeepAspect());
    EXPECT_EQ(changes, 0) << "the caller of a new aspect rebuilds the design itself";

    // A square made smaller by the keyboard: 120 x 120 round (110, 60).
    view.SetAspect({1, 1});
    view.ToggleFit();
    view.ToggleFit();
    ASSERT_EQ(view.Crop(), QRect(50, 0, 300, 300));
    for (int i = 0; i < 18; ++i)
        key(&view, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(view.Crop(), QRect(50, 0, 120, 120));
    // Its 14400 pixels as 98 x 147 round the same centre, inside the picture.
    view.SetAspect({2, 3});
    EXPECT_EQ(view.Crop(), QRect(61, 0, 98, 147));
    // And back: the square of the same size again.
    view.SetAspect({1, 1});
    EXPECT_EQ(view.Crop(), QRect(50, 14, 120, 120));
}

// Arrows move the frame one screen pixel (Shift: ten), Alt with them resizes
// it, the aspect following while it is kept; the frame shows the focus.
TEST_F(CropView, KeyboardFramesInScreenPixels)
{
    // 1600 x 1200 at a quarter: one screen pixel is four picture pixels.
    view.SetPicture(picture(1600, 1200));
    ASSERT_DOUBLE_EQ(view.Scale(), 0.25);
    view.SetCrop({400, 400, 400, 200});
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QRect want;
    };
    const std::array<Case, 5> cases{{
        {Qt::Key_Right, Qt::NoModifier, {404, 400, 400, 200}},
        {Qt::Key_Down, Qt::ShiftModifier, {404, 440, 400, 200}},
        {Qt::Key_Right, Qt::AltModifier, {404, 440, 404, 200}},
        {Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier, {404, 440, 404, 160}},
        {Qt::Key_Left, Qt::AltModifier, {404, 440, 400, 160}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want.x() * 1000 + c.want.width());
        key(&view, c.key, c.mods);
        EXPECT_EQ(view.Crop(), c.want);
    }
    // Kept aspect: the other side follows; the frame never leaves the picture.
    view.SetAspect({2, 1});
    view.SetKeepAspect(true);
    ASSERT_EQ(view.Crop(), QRect(0, 200, 1600, 800));
    key(&view, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.Crop(), QRect(0, 200, 1560, 780));
    key(&view, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view.Crop(), QRect(0, 200, 1568, 784));
    key(&view, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    key(&view, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.Crop(), QRect(0, 200, 1568, 784)) << "no larger than the picture";
    EXPECT_TRUE(view.KeepAspect());

    // With the focus a band round the frame says the keys move it.
    QWidget top;
    view.setParent(&top);
    auto* other = new QWidget(&top);
    other->setFocusPolicy(Qt::StrongFocus);
    top.show();
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    other->setFocus();
    const QImage without = view.grab().toImage();
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    const QImage with = view.grab().toImage();
    const QRect frame = view.FrameRect().toAlignedRect();
    int changed = 0;
    for (int x = frame.left(); x <= frame.right(); ++x)
        changed += with.pixel(x, frame.top() - 3) != without.pixel(x, frame.top() - 3);
    EXPECT_GT(changed, frame.width() / 3);
    view.setParent(nullptr);
}

TEST_F(CropView, HeldKeyRebuildsOnceWhenLetGo)
{
    view.SetCrop({100, 100, 50, 50});
    changes = 0;
    const auto send = [this](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&view, &e);
    };
    send(QEvent::KeyPress, false);
    EXPECT_EQ(changes, 1) << "the first press at once";
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    EXPECT_EQ(view.Crop(), QRect(104, 100, 50, 50)) << "the frame follows every repeat";
    EXPECT_EQ(changes, 1);
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(changes, 2);
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(changes, 2) << "nothing left to rebuild";
}

TEST_F(CropView, ANewPictureCanStartOnTheLargestFrame)
{
    view.SetAspect({1, 1});
    view.SetPicture(picture(400, 300), QImage(), true);
    EXPECT_EQ(view.Crop(), QRect(50, 0, 300, 300));
    EXPECT_TRUE(view.KeepAspect());
    EXPECT_EQ(changes, 0);
}

TEST_F(CropView, NewPictureStartsOver)
{
    view.SetAspect({1, 1});
    view.ToggleFit();
    key(&view, Qt::Key_Left);
    changes = 0;
    view.SetPicture(picture(120, 80));
    EXPECT_EQ(view.Crop(), QRect(0, 0, 120, 80));
    EXPECT_FALSE(view.KeepAspect());
    EXPECT_EQ(changes, 0);
}

TEST_F(CropView, ScaledPictureMovesInPicturePixels)
{
    // 800 x 600 in the same view: half size, so 20 widget pixels are 40
    // picture pixels.
    view.SetPicture(picture(800, 600));
    EXPECT_DOUBLE_EQ(view.Scale(), 0.5);
    view.SetCrop({200, 200, 200, 200});
    drag(&view, at(150, 150), at(170, 140));
    EXPECT_EQ(view.Crop(), QRect(240, 180, 200, 200));
    drag(&view, at(220, 190), at(240, 210));
    EXPECT_EQ(view.Crop(), QRect(240, 180, 240, 240));
}

TEST_F(CropView, DrawsFromTheSmallerCopyWhileItIsLargeEnough)
{
    // 800 x 600 shown at half size. A copy of the picture in another colour
    // tells which of the two was drawn: the copy when it is at least the
    // shown size, else the picture (a smaller copy would blur).
    QImage big(800, 600, QImage::Format_ARGB32);
    big.fill(0xFFFF0000);
    struct Case {
        QSize shown;  // empty: no copy
        QRgb seen;
    };
    constexpr std::array<Case, 4> cases{{
        {{400, 300}, 0xFF0000FF},
        {{600, 450}, 0xFF0000FF},
        {{200, 150}, 0xFFFF0000},
        {{}, 0xFFFF0000},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown.width() << "x" << c.shown.height());
        QImage shown;
        if (!c.shown.isEmpty()) {
            shown = QImage(c.shown, QImage::Format_ARGB32);
            shown.fill(0xFF0000FF);
        }
        view.SetPicture(big, shown);
        const QImage drawn = view.grab().toImage();
        EXPECT_EQ(drawn.pixel(at(200, 150).toPoint()), c.seen);
        EXPECT_EQ(view.Crop(), QRect(0, 0, 800, 600)) << "the frame is in the picture's pixels";
    }
}

TEST(DesignAreaThumb, CutsTheLongerSideOnly)
{
    struct Case {
        QSize picture, thumb;
    };
    constexpr std::array<Case, 4> cases{{
        {{100, 80}, {100, 80}},
        {{2048, 10}, {2048, 10}},
        {{4096, 1000}, {2048, 500}},
        {{1000, 4096}, {500, 2048}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        QImage picture(c.picture, QImage::Format_ARGB32);
        picture.fill(0xFF336699);
        const QImage thumb = TDesignArea::Thumb(picture);
        EXPECT_EQ(thumb.size(), c.thumb);
        if (c.thumb == c.picture) {
            EXPECT_EQ(thumb.cacheKey(), picture.cacheKey()) << "no copy of a picture that is small already";
        }
    }
}

TEST_F(CropView, SetCropStaysInside)
{
    view.SetCrop({350, 280, 100, 100});
    EXPECT_EQ(view.Crop(), QRect(300, 200, 100, 100));
    view.SetCrop({-10, -10, 1000, 0});
    EXPECT_EQ(view.Crop(), QRect(0, 0, 400, 1));
}

TEST(ViewFit, WholeBlocksWhereTheyFit)
{
    struct Case {
        QSize picture, box;
        int cell;
        double want;
    };
    const std::array<Case, 9> cases{{
        {{320, 320}, {350, 420}, 10, 1.0},     // a plain preview fits at 10 px a design pixel
        {{320, 320}, {300, 420}, 10, 0.9},     // 9 px a design pixel, not 9.375
        {{320, 320}, {700, 700}, 10, 2.1},     // 21 px
        {{640, 960}, {175, 210}, 10, 0.2},     // a dress: 2 px a design pixel
        {{808, 242}, {640, 360}, 2, 0.5},      // four codes: 1 px a module
        {{808, 242}, {1280, 680}, 2, 1.5},     // 3 px a module
        {{4000, 3000}, {400, 300}, 1, 0.1},    // an exact fit is not rounded down
        {{4000, 3000}, {401, 280}, 1, 0.093333333333333},  // a photograph: the largest scale
        {{640, 960}, {50, 60}, 10, 0.0625},    // not even a pixel a block: the largest scale
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " in "
                                        << c.box.width() << "x" << c.box.height());
        const double s = FitScale(c.picture, c.box, c.cell);
        EXPECT_NEAR(s, c.want, 1e-12);
        EXPECT_LE(c.picture.width() * s, c.box.width() + 1e-9);
        EXPECT_LE(c.picture.height() * s, c.box.height() + 1e-9);
    }
    EXPECT_EQ(FitScale({}, {100, 100}), 0.0);
    EXPECT_EQ(FitScale({100, 100}, {0, 100}), 0.0);
}

}  // namespace
