// The scan view: one code of a PRO sheet at a time, stepped by clicks and
// keys, drawn at whole pixels per module, and every shown code reads back to
// its part of the record.

#include "ui/uScanView.h"

#include <QtCore/QFile>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "design/uTobiMoriQR.h"
#include "design/uTobiMoriQRPack.h"
#include "imaging/uFMXProcSheet.h"

#ifdef ZEMBRIK_HAVE_ZXING
#include "tests/qr_encode/zxing_read.h"
#endif

namespace {

// A file that fails to open or is short leaves the rest of the record zero, and the copy stops at
// MoriSize, so a longer file cannot overrun it.
TMori ProRecord()
{
    QFile f(QStringLiteral(ZEMBRIK_FIXTURES "/pro_shirt_short.bin"));
    TMori m{};
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray b = f.readAll();
        std::copy_n(b.constData(), std::min<qsizetype>(b.size(), MoriSize), m.begin());
    }
    return m;
}

// Sends only the press, at the widget's centre. sendEvent delivers it before returning, so a
// caller can check the new state at once without running the event loop.
void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void key(QWidget* w, int k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(ScanView, SheetSymbols)
{
    // One code: 16 pixels on the left and right of 202 make 234, and 32 above with 16 below make
    // 250.
    EXPECT_EQ(QRSheetSymbols({234, 250}, 0), std::vector<QRect>{QRect(16, 32, 202, 202)});
    // Four codes side by side: 16 + 4 * 194 + 16 = 808 wide and 32 + 194 + 16 = 242 high, with no
    // gap between neighbours.
    const std::vector<QRect> pro = QRSheetSymbols({808, 242}, 5);
    ASSERT_EQ(pro.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pro[std::size_t(i)], QRect(16 + 194 * i, 32, 194, 194));
    // A sheet too small to hold a code gives an empty list.
    EXPECT_TRUE(QRSheetSymbols({30, 40}, 1).empty());
}

TEST(ScanView, StepsRoundTheFourCodes)
{
    QImage sheet;
    MoriToProQR(ProRecord(), sheet);
    FrameQRSheet(sheet, QStringLiteral("test"), 5, QStringLiteral("TAWNEL STUDIO"));
    TScanView view;
    view.resize(640, 360);
    // The rectangles come from the sheet's size, so they are taken after FrameQRSheet has worked
    // on the image.
    view.SetSheet(sheet, QRSheetSymbols(sheet.size(), 5), MoriQRModule);
    ASSERT_EQ(view.Count(), 4);
    EXPECT_EQ(view.PlaceText(), QStringLiteral("1/4"));
    struct Step {
        void (*act)(QWidget*);
        int want;
    };
    // Each wanted index builds on the step before it, starting from 0, so the order matters. The
    // list crosses both ends: 3 to 0 by a click and 0 to 3 by the left key.
    const std::array<Step, 7> steps{{
        {[](QWidget* w) { click(w); }, 1},
        {[](QWidget* w) { key(w, Qt::Key_Right); }, 2},
        {[](QWidget* w) { key(w, Qt::Key_Down); }, 3},
        {[](QWidget* w) { click(w); }, 0},  // round to the first
        {[](QWidget* w) { key(w, Qt::Key_Left); }, 3},
        {[](QWidget* w) { click(w, Qt::RightButton); }, 2},
        {[](QWidget* w) { key(w, Qt::Key_Up); }, 1},
    }};
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        s.act(&view);
        EXPECT_EQ(view.Index(), s.want);
        EXPECT_EQ(view.PlaceText(), QStringLiteral("%1/4").arg(s.want + 1));
    }
}

TEST(ScanView, EachCodeLargeSharpAndReadable)
{
    const TMori record = ProRecord();
    QImage sheet;
    MoriToProQR(record, sheet);
    FrameQRSheet(sheet, QStringLiteral("test"), 5, QStringLiteral("TAWNEL STUDIO"));
    // 17 + 72 = 89 modules, plus 4 of quiet zone on either side, gives 97.
    constexpr int SymbolModules = 17 + 4 * 18 + 8;  // version 18 and its quiet zone
    struct Case {
        QSize view;
        int pixelsPerModule;
    };
    // The scale is the largest whole one that fits below the place band. At 360 high, 3 * 97 = 291
    // fits and 388 does not. At 680 high, 6 * 97 = 582 fits, while 679 would leave one row for the
    // band. At 120 high, not even 97 is expected to fit.
    const std::array<Case, 3> cases{{{{640, 360}, 3}, {{1280, 680}, 6}, {{200, 120}, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.width() << "x" << c.view.height());
        TScanView view;
        view.resize(c.view);
        view.SetSheet(sheet, QRSheetSymbols(sheet.size(), 5), MoriQRModule);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            view.SetIndex(i);
            const QRect r = view.CodeRect();
            EXPECT_TRUE(view.rect().contains(r));
            EXPECT_GE(r.top(), TScanView::PlaceBand);
            EXPECT_EQ(r.width(), r.height());
            if (c.pixelsPerModule == 0) {
                EXPECT_LT(r.width(), SymbolModules) << "not a pixel a module: as large as it goes";
                continue;
            }
            EXPECT_EQ(r.width(), c.pixelsPerModule * SymbolModules);
#ifdef ZEMBRIK_HAVE_ZXING
            const QImage shown = view.grab().toImage();
            const ZxRead read = ZxDecode(shown, r);
            ASSERT_TRUE(read.ok);
            EXPECT_EQ(read.sequenceIndex, i);
            EXPECT_EQ(read.sequenceSize, 4);
            // Code i carries 540 bytes of the record, so code 2 must give back bytes 1080 to 1619.
            EXPECT_EQ(read.bytes, std::vector<std::uint8_t>(record.begin() + 540 * i, record.begin() + 540 * (i + 1)));
#endif
        }
    }
}

}  // namespace
