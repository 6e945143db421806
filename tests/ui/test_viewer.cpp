// The picture viewer on Qt's offscreen platform, read back from the window's
// backing store: what the user would see, including what earlier paints left.

#include "ui/uImageViewer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <array>

namespace {

// The viewer as the screen shows it after pending paints.
QImage onScreen(QWidget& top, const TImageViewer& v)
{
    QApplication::processEvents();
    QTest::qWait(20);
    const QImage all = top.screen()->grabWindow(top.winId()).toImage();
    return all.copy(QRect(v.mapTo(&top, QPoint(0, 0)), v.size())).convertToFormat(QImage::Format_RGB32);
}

QImage filled(QSize size, QColor c)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

TEST(ImageViewer, TransparentPictureShowsNoEarlierOne)
{
    for (const bool checker : {false, true}) {
        SCOPED_TRACE(checker ? "checker ground" : "plain ground");
        QWidget top;
        top.resize(300, 200);
        auto* v = new TImageViewer(&top);
        v->setGeometry(0, 0, 300, 200);
        v->SetShowBackground(checker);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        const QImage ground = onScreen(top, *v);

        v->SetBitmap(filled({100, 100}, Qt::red));
        QImage seen = onScreen(top, *v);
        ASSERT_EQ(seen.pixelColor(150, 100), QColor(Qt::red));

        // The same size, fully transparent: the ground shows, not the red.
        v->SetBitmap(filled({100, 100}, Qt::transparent));
        seen = onScreen(top, *v);
        EXPECT_EQ(seen, ground);

        // Grown: the parts the picture left are ground again, not streaks.
        v->SetBitmap(filled({100, 100}, Qt::red));
        (void)onScreen(top, *v);
        v->SetBitmap(filled({40, 40}, QColor(0, 0, 255, 0)));
        top.resize(400, 260);
        v->resize(400, 260);
        const QImage grownGround = [&] {
            TImageViewer empty;
            empty.SetShowBackground(checker);
            empty.resize(400, 260);
            return empty.grab().toImage().convertToFormat(QImage::Format_RGB32);
        }();
        seen = onScreen(top, *v);
        EXPECT_EQ(seen, grownGround);
    }
}

}  // namespace
