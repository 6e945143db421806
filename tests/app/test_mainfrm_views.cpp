// The window's picture views: the crop frame on the design screen and how it
// drives the design, the PRO part outlines, the previews and the result that
// fit their viewers, the real-size toggle and the result's scan mode.

#include "app/uMainFrm.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "settings/uReg.h"
#include "imaging/uDesignShape.h"
#include "scripted_dialogs.h"
#include "window_fixture.h"
#include "ui/uCropView.h"
#include "ui/uDesignArea.h"
#include "ui/uImageViewer.h"
#include "ui/uScanView.h"

#ifdef ZEMBRIK_HAVE_ZXING
#include "tests/qr_encode/zxing_read.h"
#include "design/uTobiMoriQRPack.h"
#endif

namespace {

void mouse(QWidget* w, QEvent::Type type, QPointF at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPointF from, QPointF to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

void click(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    mouse(w, QEvent::MouseButtonPress, at);
    mouse(w, QEvent::MouseButtonRelease, at);
}

// Through QTest, so that the window's shortcuts see the key as they would a
// typed one.
void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, k, mods);
}

// Colours the plain design's 32 x 32 pixels use (bytes 108..619, two pixels
// a byte).
std::set<int> PlainColours(const TMori& m)
{
    std::set<int> used;
    for (int i = 108; i < MoriPlainSize; ++i) {
        used.insert(m[std::size_t(i)] & 15);
        used.insert(m[std::size_t(i)] >> 4);
    }
    return used;
}

// Where the viewer shows its picture: centred at its scale.
QSizeF Shown(const TImageViewer* v)
{
    return QSizeF(v->Bitmap().size()) * v->BitmapScale();
}

class MainFrmViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetSettingsFile(dir.filePath(QStringLiteral("Setup.ini")));
        ForgetSettings();
        SaveFixtureRegistration();
        frm = StartWindow(&dlg, true);
    }
    void TearDown() override
    {
        frm.reset();
        SetSettingsFile(QString());
        ForgetSettings();
    }
    // A w x h picture: red on the left half, blue on the right.
    QString TwoColours(int w, int h)
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(0xFFFF0000);
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x)
                img.setPixel(x, y, 0xFF0000FF);
        const QString path = dir.filePath(QStringLiteral("two_%1x%2.png").arg(w).arg(h));
        EXPECT_TRUE(img.save(path));
        return path;
    }
    void Open(const QString& path)
    {
        OpenThroughDialog(*frm, *dlg, path);
        ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
    }
    // The point of the crop view showing picture point (x, y).
    QPointF At(double x, double y) const
    {
        const QRectF p = frm->CropView->PictureRect();
        const QImage& pic = frm->CropView->Picture();
        return {p.x() + x * p.width() / pic.width(), p.y() + y * p.height() / pic.height()};
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> frm;
    TScriptedDialogs* dlg = nullptr;
};

TEST_F(MainFrmViews, CropFrameDrivesTheDesign)
{
    TMainFrm& f = *frm;
    Open(TwoColours(200, 100));
    TCropView* v = f.CropView;
    EXPECT_EQ(v->Crop(), QRect(50, 0, 100, 100)) << "the design starts from the largest square in the middle";
    EXPECT_TRUE(v->KeepAspect());
    EXPECT_TRUE(f.FlatCrop->Down());
    EXPECT_EQ(PlainColours(f.Mori).size(), 2u);
    // The whole picture is a click away.
    click(f.FlatCrop);
    EXPECT_TRUE(v->IsWhole());
    EXPECT_FALSE(f.FlatCrop->Down());

    // The right edge's handle pulled to the middle: only red is left.
    qint64 key0 = f.ImageViewer1->Bitmap().cacheKey();
    drag(v, At(200, 100), At(100, 100));
    EXPECT_EQ(v->Crop(), QRect(0, 0, 100, 100));
    EXPECT_NE(f.ImageViewer1->Bitmap().cacheKey(), key0) << "the preview is rebuilt";
    EXPECT_EQ(PlainColours(f.Mori), std::set<int>{0}) << "a one-colour design";

    // Moved right over the border: both colours again.
    key0 = f.ImageViewer1->Bitmap().cacheKey();
    drag(v, At(50, 50), At(100, 50));
    EXPECT_EQ(v->Crop(), QRect(50, 0, 100, 100));
    EXPECT_NE(f.ImageViewer1->Bitmap().cacheKey(), key0);
    EXPECT_EQ(PlainColours(f.Mori).size(), 2u);

    // Nudged fully into the blue half, one and ten pixels a key.
    for (int i = 0; i < 5; ++i)
        key(v, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(v->Crop(), QRect(100, 0, 100, 100));
    EXPECT_EQ(PlainColours(f.Mori), std::set<int>{0});
    key(v, Qt::Key_Left);
    EXPECT_EQ(v->Crop(), QRect(99, 0, 100, 100));
    EXPECT_EQ(PlainColours(f.Mori).size(), 2u);

    // The switch: the whole picture, then the square centred in it.
    click(f.FlatCrop);
    EXPECT_TRUE(f.FlatCrop->Down());
    EXPECT_EQ(v->Crop(), QRect(50, 0, 100, 100));
    click(f.FlatCrop);
    EXPECT_FALSE(f.FlatCrop->Down());
    EXPECT_TRUE(v->IsWhole());
    mouse(v, QEvent::MouseButtonDblClick, At(100, 50));
    EXPECT_TRUE(f.FlatCrop->Down());
    EXPECT_EQ(v->Crop(), QRect(50, 0, 100, 100));

    // A PRO kind while the aspect is kept: its own aspect, and a rebuild.
    click(f.FlatDsns()[3]);  // dress without sleeves, 1:3
    EXPECT_EQ(v->Crop(), QRect(83, 0, 33, 100));
    EXPECT_EQ(f.Mori[MoriKindOffset], 2);

    // Another picture starts over on its largest frame of the kind, and
    // nothing of the frame is stored.
    Open(TwoColours(60, 90));
    EXPECT_EQ(v->Crop(), QRect(15, 0, 30, 90));
    EXPECT_TRUE(v->KeepAspect());
    EXPECT_TRUE(f.FlatCrop->Down());
    f.close();
    QFile ini(dir.filePath(QStringLiteral("Setup.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_FALSE(settings.contains("Crop")) << settings.constData();
}

TEST_F(MainFrmViews, PartOutlinesOfEachKind)
{
    TMainFrm& f = *frm;
    Open(TwoColours(120, 180));
    struct Case {
        int kind;
        QStringList labels;
    };
    const std::array<Case, 4> cases{{
        {0, {}},
        {1, {QStringLiteral("前"), QStringLiteral("後"), QStringLiteral("右"), QStringLiteral("左")}},
        {3, {QStringLiteral("前"), QStringLiteral("後")}},
        {5, {QStringLiteral("前"), QStringLiteral("後"), QStringLiteral("右"), QStringLiteral("左")}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        click(f.FlatDsns()[c.kind]);
        EXPECT_EQ(f.CropView->Aspect(), DesignShape(c.kind));
        QStringList labels;
        for (const TCropView::TPart& p : f.CropView->Parts()) {
            labels << p.Label;
            EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(p.Area));
        }
        EXPECT_EQ(labels, c.labels);
    }
    // Short sleeves: the top sixth of the frame at each side, as the split
    // takes them.
    const std::vector<TCropView::TPart>& parts = f.CropView->Parts();
    EXPECT_EQ(parts[2].Area, QRectF(0, 0, 0.25, 16.0 / 64));
    EXPECT_EQ(parts[3].Area, QRectF(0.75, 0, 0.25, 16.0 / 64));
    EXPECT_EQ(parts[0].Area, QRectF(0.25, 0, 0.5, 0.5));
}

// Every kind's preview, its original, and the result of a plain and a PRO
// design, at the smallest window and a large one.
TEST_F(MainFrmViews, PreviewsAndResultFit)
{
    TMainFrm& f = *frm;
    Open(TwoColours(400, 300));
    const auto fits = [](const TImageViewer* v) {
        const QSizeF s = Shown(v);
        return !v->Bitmap().isNull() && s.width() <= v->width() + 0.5 && s.height() <= v->height() + 0.5 &&
               !v->horizontalScrollBar()->isVisible() && !v->verticalScrollBar()->isVisible();
    };
    for (const QSize size : {QSize(640, 480), QSize(1280, 800)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        f.resize(size);
        QApplication::processEvents();
        for (int kind = 0; kind <= 6; ++kind) {
            SCOPED_TRACE(kind);
            click(f.FlatDsns()[kind]);
            EXPECT_TRUE(fits(f.ImageViewer1));
            EXPECT_TRUE(fits(f.DesignArea->Original));
            EXPECT_EQ(Shown(f.DesignArea->Original), Shown(f.ImageViewer1)) << "the same size side by side";
            // Whole screen pixels for each design pixel.
            const double perPixel = f.ImageViewer1->BitmapScale() * TDesignArea::PreviewCell;
            EXPECT_EQ(perPixel, std::round(perPixel));
            EXPECT_GE(perPixel, 1.0);
            EXPECT_TRUE(f.CropView->rect().contains(f.CropView->PictureRect().toAlignedRect()));
            for (QWidget* w : {static_cast<QWidget*>(f.DesignArea), static_cast<QWidget*>(f.FlatMake)})
                EXPECT_TRUE(f.rect().contains(QRect(w->mapTo(&f, QPoint(0, 0)), w->size())));
        }
        for (const int kind : {0, 1}) {
            SCOPED_TRACE(kind);
            click(f.FlatDsns()[kind]);
            click(f.FlatMake);
            ASSERT_EQ(f.MenuMode, 2);
            EXPECT_TRUE(fits(f.ImageViewer2));
            const double perModule = f.ImageViewer2->BitmapScale() * MoriQRModule;
            EXPECT_EQ(perModule, std::round(perModule));
            EXPECT_GE(perModule, 1.0);
            f.FlatBackExecute();
        }
    }
}

TEST_F(MainFrmViews, RealSizeBesideThePreview)
{
    TMainFrm& f = *frm;
    Open(TwoColours(400, 300));
    EXPECT_FALSE(f.DesignArea->RealSize->isVisible());
    click(f.FlatReal);
    EXPECT_TRUE(f.FlatReal->Down());
    for (const auto& [kind, size] : {std::pair{0, QSize(32, 32)}, std::pair{1, QSize(64, 96)}, std::pair{6, QSize(32, 64)}}) {
        SCOPED_TRACE(kind);
        click(f.FlatDsns()[kind]);
        // A dress needs the picture at full scale, decoded again beside the window.
        f.WaitForPictureLoad();
        TImageViewer* real = f.DesignArea->RealSize;
        EXPECT_TRUE(real->isVisible());
        EXPECT_EQ(real->Bitmap().size(), size);
        EXPECT_EQ(real->BitmapScale(), 1.0);
        EXPECT_GE(real->width(), size.width());
        EXPECT_GE(real->height(), size.height());
        EXPECT_FALSE(real->geometry().intersects(f.ImageViewer1->geometry()));
        EXPECT_LE(Shown(f.ImageViewer1).width(), f.ImageViewer1->width());
    }
    click(f.FlatReal);
    EXPECT_FALSE(f.FlatReal->Down());
    EXPECT_FALSE(f.DesignArea->RealSize->isVisible());
}

TEST_F(MainFrmViews, ScanModeStepsThroughTheCodes)
{
    TMainFrm& f = *frm;
    Open(TwoColours(400, 300));
    click(f.FlatDsns()[4]);
    click(f.FlatMake);
    ASSERT_EQ(f.MenuMode, 2);
    EXPECT_FALSE(f.FlatScan->Down()) << "all codes at once by default";
    EXPECT_TRUE(f.ImageViewer2->isVisible());
    EXPECT_FALSE(f.ScanView->isVisible());

    key(&f, Qt::Key_Space);  // as a player would press it
    EXPECT_TRUE(f.FlatScan->Down());
    EXPECT_TRUE(f.ScanView->isVisible());
    EXPECT_FALSE(f.ImageViewer2->isVisible());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.ScanView->PlaceText(), QStringLiteral("%1/4").arg(i + 1));
        const QRect r = f.ScanView->CodeRect();
        EXPECT_TRUE(f.ScanView->rect().contains(r));
        EXPECT_EQ(r.width() % (17 + 4 * 18 + 8), 0) << "whole pixels per module";
#ifdef ZEMBRIK_HAVE_ZXING
        const ZxRead read = ZxDecode(f.ScanView->grab().toImage(), r);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.sequenceIndex, i);
        EXPECT_EQ(read.bytes, std::vector<std::uint8_t>(f.Mori.begin() + 540 * i, f.Mori.begin() + 540 * (i + 1)));
#endif
        if (i % 2 == 0)
            key(f.ScanView, Qt::Key_Right);
        else
            click(f.ScanView);
    }
    EXPECT_EQ(f.ScanView->PlaceText(), QStringLiteral("1/4")) << "round to the first";

    // Escape leaves scan mode and stays on the result; a second one goes back.
    key(&f, Qt::Key_Escape);
    EXPECT_EQ(f.MenuMode, 2);
    EXPECT_FALSE(f.FlatScan->Down());
    EXPECT_TRUE(f.ImageViewer2->isVisible());
    click(f.FlatScan);
    EXPECT_TRUE(f.ScanView->isVisible());
    key(&f, Qt::Key_Escape);
    key(&f, Qt::Key_Escape);
    EXPECT_EQ(f.MenuMode, 1);
    // Space on the design screen is not the scan key.
    key(&f, Qt::Key_Space);
    EXPECT_EQ(f.MenuMode, 1);
    EXPECT_FALSE(f.FlatScan->Down());
    // A new result starts with all its codes at once.
    click(f.FlatMake);
    EXPECT_FALSE(f.FlatScan->Down());
    EXPECT_TRUE(f.ImageViewer2->isVisible());

    // Space on a focused button presses that button, not the scan key.
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("spaced.png")));
    f.FlatSave->setFocus(Qt::TabFocusReason);
    key(f.FlatSave, Qt::Key_Space);
    EXPECT_FALSE(f.FlatScan->Down());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("spaced.png"))));
    f.FlatScan->setFocus(Qt::TabFocusReason);
    key(f.FlatScan, Qt::Key_Space);
    EXPECT_TRUE(f.FlatScan->Down()) << "once, not twice";
}

}  // namespace
