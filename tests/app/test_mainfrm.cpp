// The main window on Qt's offscreen platform: its screens and controls, and
// every flow driven through the dialog seam with real files.

#include "app/uMainFrm.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QImageReader>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <vector>

#include "app/uDesignViewScreen.h"
#include "app/uMakeScreen.h"
#include "imaging/uPictureFile.h"
#include "app/uLanguage.h"
#include "app/uMessageLine.h"
#include "settings/uReg.h"
#include "design/uDesignPicture.h"
#include "design/uReadDesign.h"
#include "imaging/uOutputFile.h"
#include "imaging/uFMXProcSheet.h"
#include "scripted_dialogs.h"
#include "window_fixture.h"
#include "tests/app/held_decoder.h"
#include "tests/cli/cli_run.h"
#include "ui/uCropView.h"
#include "ui/uDesignArea.h"
#include "ui/uImageViewer.h"
#include "ui/uScanView.h"

#ifdef ZEMBRIK_HAVE_ZXING
#include "tests/qr_encode/zxing_read.h"
#include "design/uTobiMoriQRPack.h"
#endif

namespace {

// The path is fixed at compile time by the ZEMBRIK_FIXTURES macro and has no trailing slash to
// rely on, so tests append names with a leading one, as in Fixtures + "/HNI_0001.jpg".
const QString Fixtures = QStringLiteral(ZEMBRIK_FIXTURES);
// Colours are 0xAARRGGBB with full alpha, so they compare equal to Qt's opaque Qt::red and
// Qt::black once a label has taken them.
constexpr TAlphaColor Red = 0xFFFF0000, Black = 0xFF000000;

// Reads the colour from the widget's palette, so it sees a message colour only as long as the
// window sets it through WindowText.
QColor textColor(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

// Goes through the widget, so a test that clicks also checks that the control is enabled and
// connected to its flow. Tests that call an ...Execute() method directly skip both, which is how
// they reach a method behind a disabled button.
void click(QWidget* w)
{
    ClickMiddle(w);
}

// Gives each test its own temporary folder and settings file. No window exists until the test
// calls Start(), so a test can first write a settings file or a registration for the window to
// find. The registration, the design kind and the reduction type are globals outside the window,
// which is why they are forgotten both before and after a test.
class MainFrm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // folder of its own.
        ASSERT_TRUE(dir.isValid());
        SetSettingsFile(dir.filePath(QStringLiteral("Setup.ini")));
        ForgetSettings();
    }
    void TearDown() override
    {
        // The window goes first, while the settings path still points into the temporary folder.
        // Anything it does with the settings on its way out then stays inside that folder.
        frm.reset();
        SetSettingsFile(QString());
        ForgetSettings();
    }
    TMainFrm& Start()
    {
        // StartWindow also points dlg at the new window's scripted dialogs. Logs and queued
        // answers therefore belong to one window: queue answers after Start(), not before.
        // Assigning over a living window would build the new one before destroying the old, so
        // Restart() and the tests that start again empty frm first.
        frm = StartWindow(&dlg, false);
        return *frm;
    }
    // Closes the window (settings are written) and starts the program again.
    TMainFrm& Restart()
    {
        // The order matters: close() writes the settings, reset() destroys the window, and
        // ForgetSettings() drops the values in memory. Without the last step the new window could
        // show values left over in the globals, and the test would prove nothing about the file.
        frm->close();
        frm.reset();
        ForgetSettings();
        return Start();
    }
    // A colourful picture of the given size, in the format the name's
    // extension names.
    QString Picture(const QString& name, QSize size = {120, 90})
    {
        // Red grows with x, green with y, and blue is x XOR y. At 120 x 90, pixel (60, 45) gets
        // red 60 * 255 / 120 = 127, green 45 * 255 / 90 = 127 and blue 60 ^ 45 = 17. The result
        // has far more colours than a design can hold, so the reduction has real work to do.
        QImage img(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 0xFF));
        // The name may contain a subfolder, which must already exist. A name used before is
        // overwritten, which some tests use to change a picture behind the window's back. EXPECT
        // is used because ASSERT cannot return from a function with a value; the path comes back
        // even if saving failed.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Opens path through the open button's dialog and waits for it to land.
    void Open(const QString& path) { OpenThroughDialog(*frm, *dlg, path); }
    // Translates a widget's corner into window coordinates whatever its parent is, so buttons in
    // different layouts can be compared in one table.
    QPoint At(const QWidget* w) const { return w->mapTo(frm.get(), QPoint(0, 0)); }

    // Declared before frm, so it is destroyed after it: the folder still exists for as long as a
    // window does.
    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> frm;
    // Not owned here. It belongs to the window started last and dangles once that window is gone,
    // until the next Start() sets it again.
    TScriptedDialogs* dlg = nullptr;
};

// ---- Start-up and controls ----------------------------------------------------

TEST_F(MainFrm, FirstStartWithoutSettings)
{
    // No settings file exists at this point, so everything below is a built-in default: the
    // placeholder names, the plain design kind and the third reduction type.
    TMainFrm& f = Start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("ZEMBRIK"));
    EXPECT_EQ(f.size(), QSize(640, 480));
    EXPECT_EQ(f.LabelName->text(), QStringLiteral("ミシン利用者: だれか さん / どこかの 村"));
    EXPECT_EQ(f.LabelVersion->text(), VersionString());
    // Without a registration a picture cannot be opened for a design, so that entry is off, while
    // templates and registering itself stay available. RegistrationFromScreenshotThenRestart
    // checks that it comes on.
    EXPECT_FALSE(f.LabelCloth->isEnabled());
    EXPECT_FALSE(f.FlatCloth->isEnabled());
    EXPECT_TRUE(f.LabelTemp->isEnabled());
    EXPECT_TRUE(f.FlatTmTp->isEnabled());
    EXPECT_TRUE(f.FlatUser->isEnabled());
    EXPECT_FALSE(f.FlatBack->isVisible());
    EXPECT_TRUE(f.FlatClose->isVisible());
    EXPECT_TRUE(f.Layout0->isVisible());
    EXPECT_FALSE(f.Layout1->isVisible() || f.Layout2->isVisible() || f.Layout3->isVisible());
    EXPECT_FALSE(f.LabelError->isVisible());
    EXPECT_EQ(f.EditDsnName->maxLength(), 12);
    EXPECT_EQ(f.EditDsnName->text(), QStringLiteral("衣装"));
    EXPECT_TRUE(f.MasterBitmap.isNull());
    EXPECT_EQ(f.LabelDsn->text(), QStringLiteral("デザインの種類 : マイデザイン"));
    // A new player starts on the perceptual type.
    EXPECT_EQ(f.LabelRdc->text(), QStringLiteral("減色タイプ : タイプ3"));
    EXPECT_TRUE(dlg->errors.isEmpty());
    // Without a web address the footer shows the maker's name, with nothing to open.
    if (ProductURL().isEmpty()) {
        EXPECT_EQ(f.LabelURL->text(), QStringLiteral("TAWNEL STUDIO"));
        EXPECT_NE(f.LabelURL->cursor().shape(), Qt::PointingHandCursor);
    } else {
        EXPECT_EQ(f.LabelURL->text(), ProductURL());
    }

    // Nothing is written before shut-down, nor by a close without a change.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Setup.ini"))));
    // The close is the second half of the check: settings are written at shut-down only if
    // something changed, so merely looking at the program leaves no file behind.
    f.close();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Setup.ini"))));
}

// Pins the layout of the window's own buttons. The table uses pointers to members, so a row names
// a button and its expected parent without needing the window, and f.*c.field resolves them in the
// loop.
TEST_F(MainFrm, ButtonsInPlace)
{
    TMainFrm& f = Start();
    struct Case {
        TFlatButton2* TMainFrm::*field;
        QWidget* TMainFrm::*parent;
        // Relative to the parent in the same row, not to the window.
        QPoint pos;
        TAlphaColor color;
        const char* picture;
        int tag;
    };
    // The picture column is checked against the object name as well. The tag is the value a button
    // selects: FlatRdc2 is the third reduction button, but its tag is RdcTypePerceptual, which is
    // 3 and not 2, as KindAndReductionLabels shows.
    const std::array<Case, 24> cases{{
        {&TMainFrm::FlatUser, &TMainFrm::Layout0, {40, 104}, 0xFF1ABC9C, "USER", 0},
        {&TMainFrm::FlatCloth, &TMainFrm::Layout0, {40, 174}, 0xFF1ABC9C, "CLOTH", 0},
        {&TMainFrm::FlatDsn0, &TMainFrm::LayoutDsn, {10, 30}, 0xFF34495E, "CLOTH_MD", 0},
        {&TMainFrm::FlatDsn1, &TMainFrm::LayoutDsn, {80, 30}, 0xFFE74C3C, "CLOTH_WL", 1},
        {&TMainFrm::FlatDsn2, &TMainFrm::LayoutDsn, {150, 30}, 0xFFE74C3C, "CLOTH_WS", 2},
        {&TMainFrm::FlatDsn3, &TMainFrm::LayoutDsn, {220, 30}, 0xFFE74C3C, "CLOTH_WN", 3},
        {&TMainFrm::FlatDsn4, &TMainFrm::LayoutDsn, {80, 100}, 0xFF3498DB, "CLOTH_ML", 4},
        {&TMainFrm::FlatDsn5, &TMainFrm::LayoutDsn, {150, 100}, 0xFF3498DB, "CLOTH_MS", 5},
        {&TMainFrm::FlatDsn6, &TMainFrm::LayoutDsn, {220, 100}, 0xFF3498DB, "CLOTH_MN", 6},
        {&TMainFrm::FlatRdc0, &TMainFrm::Layout1T, {10, 264}, 0xFFF1C40F, "DC1", 0},
        {&TMainFrm::FlatRdc1, &TMainFrm::Layout1T, {80, 264}, 0xFFF1C40F, "DC2", 1},
        {&TMainFrm::FlatRdc2, &TMainFrm::Layout1T, {150, 264}, 0xFFF1C40F, "DC3", RdcTypePerceptual},
        {&TMainFrm::FlatDither, &TMainFrm::Layout1T, {220, 264}, 0xFF9B59B6, "DITHER", 0},
        {&TMainFrm::FlatMake, &TMainFrm::Layout1T, {220, 350}, 0xFF1ABC9C, "QRCODE", 0},
        {&TMainFrm::FlatSave, &TMainFrm::Layout2T, {580, 0}, 0xFF1ABC9C, "SAVE", 0},
        {&TMainFrm::FlatTmTp, &TMainFrm::Layout0, {40, 244}, 0xFFE67E22, "TEMPLATE", 0},
        {&TMainFrm::FlatTemp, &TMainFrm::Layout3, {570, 350}, 0xFFE67E22, "TEMPLATE", 0},
        {&TMainFrm::FlatClose, &TMainFrm::ToolRect, {580, 0}, 0xFFECF0F1, "CLOSE", 0},
        {&TMainFrm::FlatBack, &TMainFrm::ToolRect, {0, 0}, 0xFFECF0F1, "BACK", 0},
        {&TMainFrm::FlatRead, &TMainFrm::Layout0, {40, 316}, 0xFF3498DB, "QRCODE", 0},
        {&TMainFrm::FlatCrop, &TMainFrm::Layout1T, {10, 350}, 0xFF9B59B6, "CROP", 0},
        {&TMainFrm::FlatReal, &TMainFrm::Layout1T, {80, 350}, 0xFF9B59B6, "REALSIZE", 0},
        {&TMainFrm::FlatEdit, &TMainFrm::Layout1T, {150, 350}, 0xFF3498DB, "EDIT", 0},
        {&TMainFrm::FlatScan, &TMainFrm::Layout2T, {510, 0}, 0xFF1ABC9C, "SCAN", 0},
    }};
    // The window's twenty-four, the five of the design view screen and the
    // editor's two.
    const auto buttons = f.findChildren<TFlatButton2*>();
    // Counted over the whole window, so a button added anywhere fails here until its row, or this
    // sum of 24 + 5 + 2, is brought up to date.
    EXPECT_EQ(buttons.size(), 31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const TFlatButton2* b = f.*c.field;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parentWidget(), f.*c.parent);
        EXPECT_EQ(b->pos(), c.pos);
        EXPECT_EQ(b->size(), QSize(60, 60));
        EXPECT_EQ(b->Color(), c.color);
        EXPECT_EQ(b->Tag(), c.tag);
        EXPECT_EQ(b->objectName(), QString::fromLatin1(c.picture));
        EXPECT_EQ(b->Bitmap().size(), QSize(60, 60)) << "glyph";
        EXPECT_TRUE(b->Text().isEmpty()) << "the glyph alone says what a button does";
    }
}

// Uses six full-width W's for each name as the widest case, writes them straight into the window's
// fields and lets NameSet() build the label from them.
TEST_F(MainFrm, LongestNamesFitTheTitleArea)
{
    TMainFrm& f = Start();
    f.UserName = QStringLiteral("ＷＷＷＷＷＷ");
    f.VillageName = QStringLiteral("ＷＷＷＷＷＷ");
    f.NameSet();
    const QFontMetrics fm(f.LabelName->font());
    EXPECT_LE(fm.horizontalAdvance(f.LabelName->text()), f.LabelName->width());
    const QFontMetrics title(f.LabelTitle0->font());
    // The name is right-aligned, so its text starts at the label's right edge minus the text's
    // width. The title on the left has to end before that point, or the two would overlap in the
    // heading.
    EXPECT_LT(f.LabelTitle0->x() + title.horizontalAdvance(f.LabelTitle0->text()),
              f.LabelName->x() + f.LabelName->width() - fm.horizontalAdvance(f.LabelName->text()));
}

// Each row puts one number into both the kind and the reduction type, so a single table covers
// both. Numbers without a meaning are included on purpose: 7 as a kind, and 2 and 4 to 7 as a
// reduction, must show as unknown and leave no button pressed.
TEST_F(MainFrm, KindAndReductionLabels)
{
    TMainFrm& f = Start();
    struct Case {
        int value;
        const char* dsnText;
        const char* rdcText;
    };
    constexpr std::array<Case, 8> cases{{
        {0, "デザインの種類 : マイデザイン", "減色タイプ : タイプ1"},
        {1, "デザインの種類 : PRO ワンピース 長袖", "減色タイプ : タイプ2"},
        {2, "デザインの種類 : PRO ワンピース 半袖", "減色タイプ : 不明"},
        {3, "デザインの種類 : PRO ワンピース ノースリーブ", "減色タイプ : タイプ3"},
        {4, "デザインの種類 : PRO シャツ 長袖", "減色タイプ : 不明"},
        {5, "デザインの種類 : PRO シャツ 半袖", "減色タイプ : 不明"},
        {6, "デザインの種類 : PRO シャツ ノースリーブ", "減色タイプ : 不明"},
        {7, "デザインの種類 : 不明", "減色タイプ : 不明"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The globals are set directly, as a settings file would, and the two ...XSet() calls then
        // have to bring labels and buttons into line with them.
        DsnType = c.value;
        RdcType = c.value;
        f.DsnXSet();
        f.RdcXSet();
        EXPECT_EQ(f.LabelDsn->text(), QString::fromUtf8(c.dsnText));
        EXPECT_EQ(f.LabelRdc->text(), QString::fromUtf8(c.rdcText));
        const auto dsn = f.FlatDsns();
        // Exactly the button of the current kind is down. For value 7 no index matches, so all
        // seven must be up.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(dsn[i]->Down(), i == c.value) << "FlatDsn" << i;
        EXPECT_EQ(f.FlatRdc0->Down(), c.value == 0);
        EXPECT_EQ(f.FlatRdc1->Down(), c.value == 1);
        EXPECT_EQ(f.FlatRdc2->Down(), c.value == RdcTypePerceptual);
        // The longest label still fits its column.
        EXPECT_LE(f.LabelDsn->geometry().right(), f.LayoutDsn->width());
    }
}

// The template screen borrows the kind buttons from the making screen. This test follows them
// there and back, along with the change of kind that entering the screen can force.
TEST_F(MainFrm, TemplateScreenAndBack)
{
    TMainFrm& f = Start();
    click(f.LabelTemp);
    EXPECT_EQ(f.MenuMode, 3);
    EXPECT_TRUE(f.Layout3->isVisible());
    EXPECT_FALSE(f.Layout0->isVisible());
    EXPECT_TRUE(f.FlatBack->isVisible());
    // The plain kind has no template: the long-sleeved dress is chosen.
    EXPECT_EQ(DsnType, 1);
    EXPECT_TRUE(f.FlatDsn1->Down());
    EXPECT_EQ(f.LabelDsn->text(), QStringLiteral("デザインの種類 : PRO ワンピース 長袖"));
    // LayoutDsn is one widget shared by two screens and is moved between them by changing its
    // parent. Its position has to be set for the new parent as well, and it must return to
    // Layout1T on the way back, or the making screen would lose its kind buttons.
    EXPECT_EQ(f.LayoutDsn->parentWidget(), f.Layout3);
    EXPECT_EQ(f.LayoutDsn->pos(), QPoint(0, 70));
    // The plain kind stays visible so the group keeps its shape, but it is disabled because it has
    // no template to save.
    EXPECT_TRUE(f.FlatDsn0->isVisible());
    EXPECT_FALSE(f.FlatDsn0->isEnabled());
    EXPECT_TRUE(f.FlatDsn4->isVisible());

    click(f.FlatDsn4);
    EXPECT_EQ(DsnType, 4);
    EXPECT_EQ(f.MenuMode, 3);

    click(f.FlatBack);
    EXPECT_EQ(f.MenuMode, 0);
    EXPECT_TRUE(f.Layout0->isVisible());
    EXPECT_FALSE(f.FlatBack->isVisible());
    EXPECT_EQ(f.LayoutDsn->parentWidget(), f.Layout1T);
    // The kind chosen on the template screen is kept; going back does not restore the plain kind
    // that was set before.
    EXPECT_EQ(DsnType, 4);
}

TEST_F(MainFrm, MinimumSizeAndRightAnchors)
{
    TMainFrm& f = Start();
    // Asks for less than the start size in both directions and gets the minimum, 640 x 480.
    f.resize(500, 400);
    EXPECT_EQ(f.size(), QSize(640, 480));

    f.resize(900, 700);
    ASSERT_EQ(f.size(), QSize(900, 700));
    // The growth over the start size: 900 - 640 = 260 and 700 - 480 = 220.
    const int dw = 260, dh = 220;
    struct Case {
        const char* name;
        TFlatButton2* b;
        QPoint at;  // in window coordinates
    };
    // Each position is the one at the start size plus the growth on the sides the button is
    // anchored to. FlatMake starts at 350 + 220 = 570 across and 350 down, so it must end at (830,
    // 570). The buttons in the result header move only sideways, and FlatBack only down.
    const std::array<Case, 8> cases{{
        {"FlatMake", f.FlatMake, {350 + 220 + dw, 350 + dh}},
        {"FlatCrop", f.FlatCrop, {350 + 10 + dw, 350 + dh}},
        {"FlatReal", f.FlatReal, {350 + 80 + dw, 350 + dh}},
        {"FlatScan", f.FlatScan, {510 + dw, 0}},
        {"FlatSave", f.FlatSave, {580 + dw, 0}},
        {"FlatTemp", f.FlatTemp, {570 + dw, 350 + dh}},
        {"FlatClose", f.FlatClose, {580 + dw, 420 + dh}},
        {"FlatBack", f.FlatBack, {0, 420 + dh}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(At(c.b), c.at);
    }
    // The footer keeps its 60 pixels at the bottom, so it starts at 700 - 60 = 640. The right
    // column keeps its width of 290 and starts at 900 - 290 = 610, which leaves 610 for the design
    // area.
    EXPECT_EQ(f.ToolRect->geometry(), QRect(0, 640, 900, 60));
    EXPECT_EQ(f.LabelURL->geometry(), QRect(0, 30, 900, 30));
    EXPECT_EQ(f.Layout1T->geometry(), QRect(610, 0, 290, 640));
    EXPECT_EQ(f.DesignArea->geometry(), QRect(0, 0, 610, 640));
    EXPECT_EQ(f.ImageViewer2->geometry(), QRect(0, 60, 900, 580));
    EXPECT_EQ(f.ScanView->geometry(), QRect(0, 60, 900, 580));
    EXPECT_EQ(At(f.LabelName).x() + f.LabelName->width(), 629 + dw);
    // The menu's message line moves with the entries, in the middle.
    EXPECT_EQ(f.LabelError->width(), 577);
    EXPECT_EQ(f.LabelError->x(), 32 + dw / 2);

    // And back to the start size.
    f.resize(640, 480);
    // Shrinking again has to give the original positions exactly, so repeated resizing must not
    // let the controls drift.
    EXPECT_EQ(At(f.FlatClose), QPoint(580, 420));
    EXPECT_EQ(At(f.FlatMake), QPoint(570, 350));
}

// The message line appears when it is given a text, takes the colour passed with it, and goes away
// on a click or when the text is cleared.
TEST_F(MainFrm, MessageLine)
{
    TMainFrm& f = Start();
    f.ErrorSet(QStringLiteral("あなたがミシンで保存したQRコードの画像を指定して下さい。"), Red);
    EXPECT_TRUE(f.LabelError->isVisible());
    EXPECT_EQ(textColor(f.LabelError), QColor(Qt::red));
    // The whole message shows: a long one wraps rather than being cut off,
    // and stays above the footer.
    EXPECT_GE(f.LabelError->height(), f.LabelError->heightForWidth(f.LabelError->width()));
    EXPECT_LE(f.LabelError->geometry().bottom(), f.Layout0->height());
    click(f.LabelError);
    EXPECT_FALSE(f.LabelError->isVisible());

    f.ErrorSet(QStringLiteral("ok"), Black);
    EXPECT_EQ(textColor(f.LabelError), QColor(Qt::black));
    f.ErrorSet(QString(), Black);
    EXPECT_FALSE(f.LabelError->isVisible());
}

TEST_F(MainFrm, ViewerScales)
{
    // Both viewers show the whole picture at whole screen pixels per block
    // (10 for a design pixel of the preview, 2 for a module of the result)
    // as far as that fits; the result never above 4.
    TMainFrm& f = Start();
    struct Case {
        int side;
        bool wholeBlocks;
        double result;  // 0: fitted
    };
    // The sides are a picture small enough for the cap of 4, one that fits with whole blocks, and
    // one that cannot. For 8000, one screen pixel per 10-pixel block is already a scale of 0.1, or
    // 800 pixels, more than the 640 x 480 window holds, so fitting wins over whole blocks.
    const std::array<Case, 3> cases{{{10, true, 4.0}, {360, true, 0}, {8000, false, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        QImage img(c.side, c.side, QImage::Format_ARGB32);
        img.fill(Qt::white);
        // The preview's picture goes in through the design area around it, the result's straight
        // into its viewer. The two Update calls then work out the scales afresh for the new size.
        f.DesignArea->SetDesign(img);
        f.ImageViewer2->SetBitmap(img);
        f.ImageViewer1Update();
        f.ImageViewer2Update();
        const double s1 = f.ImageViewer1->BitmapScale(), s2 = f.ImageViewer2->BitmapScale();
        EXPECT_LE(c.side * s1, std::min(f.ImageViewer1->width(), f.ImageViewer1->height()));
        EXPECT_LE(c.side * s2, std::min(f.ImageViewer2->width(), f.ImageViewer2->height()));
        if (c.wholeBlocks) {
            // A scale times the block size is the number of screen pixels a block covers, and
            // rounding must not change it. A scale of 0.7, for example, gives a preview block 7
            // pixels.
            EXPECT_DOUBLE_EQ(s1 * 10, std::round(s1 * 10));
            EXPECT_DOUBLE_EQ(s2 * 2, std::round(s2 * 2));
            // One block more would not fit.
            EXPECT_GT(c.side * (s1 + 0.1), std::min(f.ImageViewer1->width(), f.ImageViewer1->height()));
        }
        if (c.result > 0) {
            EXPECT_DOUBLE_EQ(s2, c.result);
        }
    }
}

// Checks the three moments at which broken settings are noticed: on starting, on registering and
// on closing. The dialog log is not cleared in between, so the expected counts run from 1 to 3.
TEST_F(MainFrm, SettingsFailuresAreShown)
{
    // A settings "file" under a plain file: its folder cannot exist.
    const QString blocker = Picture(QStringLiteral("blocker.png"));
    // A plain file stands where the folder would have to be, so the settings can be neither read
    // nor created, whatever rights the user running the tests has.
    SetSettingsFile(blocker + QStringLiteral("/Setup.ini"));
    TMainFrm& f = Start();
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_EQ(f.LabelName->text(), QStringLiteral("ミシン利用者: だれか さん / どこかの 村"));
    const QString where = QStringLiteral("\n") + QDir::toNativeSeparators(blocker + QStringLiteral("/Setup.ini"));
    // Japanese sentences, then the file's path: no English reason mixed in.
    EXPECT_EQ(dlg->errors[0],
              QStringLiteral("設定ファイルを読み込めませんでした。利用者登録のないまま始めます。") + where);
    // A registration that cannot be kept is said at once, not only at the close.
    dlg->openAnswers.push_back(Fixtures + QStringLiteral("/HNI_0001.jpg"));
    // The registration itself succeeds and only storing it fails, so the second error must come
    // from this call and not wait for the close.
    f.FlatUserExecute();
    ASSERT_EQ(dlg->errors.size(), 2);
    const QString saveFail =
        QStringLiteral("設定ファイルに保存できませんでした。登録と選んだ設定は、次の起動では元に戻ります。") + where;
    EXPECT_EQ(dlg->errors[1], saveFail);
    f.close();
    ASSERT_EQ(dlg->errors.size(), 3);
    EXPECT_EQ(dlg->errors[2], saveFail);
}

// There is one message label for all screens. On the menu it sits in Layout0, elsewhere in the
// footer, so its parent and its geometry both change with the screen.
TEST_F(MainFrm, MessageLineFollowsTheScreen)
{
    TMainFrm& f = Start();
    f.ErrorSet(QStringLiteral("メニューの知らせ"), Black);
    EXPECT_EQ(f.LabelError->parentWidget(), f.Layout0);
    EXPECT_EQ(f.LabelError->geometry(), QRect(32, 378, 577, 42));
    // Another screen: the message stays with its screen, and the line moves
    // into the footer between the back and close buttons.
    f.FlatTmTpExecute();
    // The menu's message must not follow the user to another screen, where it would seem to be
    // about what is shown there.
    EXPECT_FALSE(f.LabelError->isVisible());
    f.ErrorSet(QStringLiteral("型紙の知らせ"), Black);
    EXPECT_TRUE(f.LabelError->isVisible());
    EXPECT_EQ(f.LabelError->parentWidget(), f.ToolRect);
    const QRect line = f.LabelError->geometry();
    EXPECT_GE(line.left(), f.FlatBack->geometry().right());
    EXPECT_LE(line.right(), f.FlatClose->geometry().left());
    EXPECT_FALSE(line.intersects(f.LabelURL->geometry()));
    f.resize(900, 600);
    // QRect::right() is the last pixel inside, so 9 less than the button's left edge leaves a gap
    // of 8 pixels. The line stretches with the window here, unlike on the menu.
    EXPECT_EQ(f.LabelError->geometry().right(), f.FlatClose->geometry().left() - 9);
    f.FlatBackExecute();
    EXPECT_FALSE(f.LabelError->isVisible());
    EXPECT_EQ(f.LabelError->parentWidget(), f.Layout0);
    EXPECT_EQ(f.LabelError->width(), 577);
    // The window is still 900 wide when the menu returns, so the line is centred for that width:
    // 32 + 130 = 162. Its place has to be worked out again on the way back and not taken from
    // before the resize.
    EXPECT_EQ(f.LabelError->x(), 32 + 260 / 2);
}

// ---- Registration --------------------------------------------------------------

TEST_F(MainFrm, RegistrationFromScreenshotThenRestart)
{
    // Follows a registration from the dialog to the global RegStr, the labels and the menu
    // entries, then through the settings file into a second window.
    TMainFrm& f = Start();
    dlg->openAnswers.push_back(Fixtures + QStringLiteral("/HNI_0001.jpg"));
    click(f.FlatUser);
    ASSERT_EQ(dlg->opens.size(), 1u);
    EXPECT_EQ(dlg->opens[0].title, QStringLiteral("3DSで保存したあなたのQRコードの画像"));
    EXPECT_TRUE(dlg->opens[0].filter.startsWith(QStringLiteral("3DS画像ファイル (")));
    EXPECT_TRUE(dlg->errors.isEmpty());

    EXPECT_EQ(f.LabelName->text(), QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村"));
    EXPECT_TRUE(f.LabelError->isVisible());
    EXPECT_EQ(f.LabelError->text(), QStringLiteral("あつこ さん / ひだまり 村 で登録しました。"));
    EXPECT_EQ(textColor(f.LabelError), QColor(Qt::black));
    EXPECT_TRUE(f.LabelCloth->isEnabled());
    EXPECT_TRUE(f.FlatCloth->isEnabled());
    EXPECT_EQ(RegStr.size(), RegStrLength);
    // A copy, because Restart() clears the global before the file fills it again.
    const QString registered = RegStr;
    click(f.LabelError);
    EXPECT_FALSE(f.LabelError->isVisible());

    // Restart() destroys the first window, so f dangles from here on and only g may be used.
    TMainFrm& g = Restart();
    EXPECT_EQ(RegStr, registered);
    EXPECT_EQ(g.LabelName->text(), QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村"));
    EXPECT_TRUE(g.FlatCloth->isEnabled());
    // The open dialog starts where the last one left off, also after a restart.
    g.FlatClothExecute();
    // The new window has a new dialog log, so this is its first request. Folders are compared as
    // QDir and not as text, so a different spelling of the same path does not matter.
    ASSERT_EQ(dlg->opens.size(), 1u);
    EXPECT_EQ(QDir(dlg->opens[0].folder), QDir(Fixtures));
}

TEST_F(MainFrm, RegistrationIsKeptWithoutAClose)
{
    TMainFrm& f = Start();
    dlg->openAnswers.push_back(Fixtures + QStringLiteral("/HNI_0001.jpg"));
    f.FlatUserExecute();
    ASSERT_EQ(RegStr.size(), RegStrLength);
    const QString registered = RegStr;
    // The process ends without the window closing (a crash, a kill).
    frm.reset();
    ForgetSettings();
    TMainFrm& g = Start();
    EXPECT_EQ(RegStr, registered);
    EXPECT_EQ(g.LabelName->text(), QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村"));
    EXPECT_TRUE(g.FlatCloth->isEnabled());
    EXPECT_TRUE(dlg->errors.isEmpty());
}

TEST_F(MainFrm, RegistrationFilterFindsEveryScreenshot)
{
    TMainFrm& f = Start();
    // No answer is queued, which the scripted dialog treats as a cancel. The request is still
    // logged, and the filter is all this test needs.
    f.FlatUserExecute();
    ASSERT_EQ(dlg->opens.size(), 1u);
    // Qt separates the filters of a file dialog with ";;". The first is for the console's own
    // screenshots, the second for any picture.
    const QStringList filters = dlg->opens[0].filter.split(QStringLiteral(";;"));
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("3DS画像ファイル (")));
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("すべての画像 (")));
    // Matched the way a file dialog that compares case would.
    auto matches = [](const QString& filter, const QString& name) {
        // Cuts the patterns out of a filter: all after the first "(" without the closing bracket,
        // so "Pictures (*.a *.b)" gives "*.a *.b", and the loop tries the two one by one.
        const QString inner = filter.section(QLatin1Char('('), 1).chopped(1);
        for (const QString& pattern : inner.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
                return true;
        return false;
    };
    struct Case {
        const char* name;
        bool screenshot, picture;
    };
    // The expression built from a wildcard compares case and must match the whole name.
    // "hni_0042.Jpg" is therefore found only if the patterns themselves allow for mixed case, and
    // "my_design_qr.jpg" must not pass as a screenshot just because of its extension.
    constexpr std::array<Case, 8> cases{{
        {"HNI_0001.jpg", true, true},
        {"HNI_0100.JPG", true, true},
        {"hni_0042.Jpg", true, true},
        {"HNI_12345.jpg", true, true},
        {"my_design_qr.jpg", false, true},
        {"photo.PNG", false, true},
        {"scan.jpeg", false, true},
        {"notes.txt", false, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matches(filters[0], QString::fromLatin1(c.name)), c.screenshot);
        EXPECT_EQ(matches(filters[1], QString::fromLatin1(c.name)), c.picture);
    }
}

TEST_F(MainFrm, FailedRegistrationKeepsTheEarlierOne)
{
    // Has to come before Start(), since the window takes the registration from the settings as it
    // starts.
    SaveFixtureRegistration();
    TMainFrm& f = Start();
    const QString registered = RegStr;
    ASSERT_EQ(registered.size(), RegStrLength);
    const QString name = f.LabelName->text();

    struct Case {
        const char* what;
        QString path;
    };
    // One picture without any code in it, and one holding a code that is only a quarter of a
    // design. Both can be read as pictures, so the refusal has to come from what they contain.
    const std::array<Case, 2> cases{{
        {"640 x 480 picture", Picture(QStringLiteral("big.jpg"), {640, 480})},
        {"one of a PRO design's four codes", Fixtures + QStringLiteral("/HNI_0002.jpg")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the line so that the message of the previous row cannot be mistaken for this one.
        f.ErrorSet(QString(), Red);
        dlg->openAnswers.push_back(c.path);
        f.FlatUserExecute();
        EXPECT_EQ(f.LabelError->text(), QStringLiteral("あなたがミシンで保存したQRコードの画像を指定して下さい。"));
        EXPECT_TRUE(f.LabelError->isVisible());
        EXPECT_EQ(textColor(f.LabelError), QColor(Qt::red));
        EXPECT_EQ(RegStr, registered);
        EXPECT_EQ(f.LabelName->text(), name);
        EXPECT_TRUE(f.FlatCloth->isEnabled());
    }
    // Cancelling changes nothing visible.
    f.ErrorSet(QString(), Red);
    // No answer is queued, so the dialog is cancelled. That is not a failure and must not bring up
    // the red message again.
    f.FlatUserExecute();
    EXPECT_FALSE(f.LabelError->isVisible());
    EXPECT_TRUE(dlg->errors.isEmpty());
}

// What a drop does depends on the file and on the registration, so the order of the steps is the
// test: the same photo is refused first and opened once the screenshot has registered a player.
TEST_F(MainFrm, DroppedFiles)
{
    TMainFrm& f = Start();
    auto drop = [&](const QString& path) { return DropOnWindow(f, path); };
    const QString photo = Picture(QStringLiteral("photo.png"));
    // Unregistered: an ordinary picture has nowhere to go.
    EXPECT_FALSE(drop(photo));
    EXPECT_EQ(f.MenuMode, 0);
    // The sewing machine's screenshot registers.
    EXPECT_TRUE(drop(Fixtures + QStringLiteral("/HNI_0001.jpg")));
    EXPECT_EQ(RegStr.size(), RegStrLength);
    EXPECT_EQ(f.LabelName->text(), QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村"));
    // Now a picture opens as the open button would.
    EXPECT_TRUE(drop(photo));
    EXPECT_EQ(f.MenuMode, 1);
    EXPECT_EQ(f.LabelFile->text(), QStringLiteral("ファイル名 : photo.png"));
    EXPECT_TRUE(dlg->errors.isEmpty());
}

// ---- Design making ---------------------------------------------------------------

class MainFrmRegistered : public MainFrm
{
protected:
    // The base sets the settings file first, the registration is saved into it, and Start() then
    // reads it. In another order the registration would miss the temporary file or come too late
    // for the window. Tests of this class find frm running and do not call Start() themselves.
    void SetUp() override
    {
        MainFrm::SetUp();
        SaveFixtureRegistration();
        Start();
    }
};

// Opens one picture, then walks through the controls that shape its design and checks which of
// them rebuild the preview. The image's cacheKey() tells whether it was replaced, even where the
// pixels might look the same.
TEST_F(MainFrmRegistered, OpenShowsPreviewOfEveryKind)
{
    TMainFrm& f = *frm;
    const QString photo = Picture(QStringLiteral("photo.jpeg"), {200, 300});
    Open(photo);
    ASSERT_EQ(dlg->opens.size(), 1u);
    EXPECT_EQ(dlg->opens[0].title, QStringLiteral("マイデザインの画像を選択"));
    EXPECT_TRUE(dlg->opens[0].filter.startsWith(QStringLiteral("マイデザイン画像ファイル (")));
    EXPECT_EQ(OpenFolder, dir.path());
    ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(f.MenuMode, 1);
    EXPECT_TRUE(f.Layout1->isVisible());
    EXPECT_TRUE(f.FlatBack->isVisible());
    EXPECT_TRUE(f.FlatDsn0->isEnabled());
    EXPECT_EQ(f.LabelFile->text(), QStringLiteral("ファイル名 : photo.jpeg"));
    EXPECT_EQ(f.EditDsnName->text(), QStringLiteral("photo"));
    EXPECT_EQ(f.MasterBitmap.size(), QSize(200, 300));

    struct Case {
        int kind;
        QSize preview;
    };
    // Ten preview pixels for each design pixel: 32 x 32 gives 320 x 320 for the plain kind, 64 x
    // 96 gives 640 x 960 for the long dress, and the sleeveless kinds are half as wide.
    constexpr std::array<Case, 7> cases{{
        {0, {320, 320}},
        {1, {640, 960}},
        {2, {640, 960}},
        {3, {320, 960}},
        {4, {640, 640}},
        {5, {640, 640}},
        {6, {320, 640}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const qint64 before = f.ImageViewer1->Bitmap().cacheKey();
        click(f.FlatDsns()[c.kind]);
        EXPECT_EQ(DsnType, c.kind);
        EXPECT_NE(f.ImageViewer1->Bitmap().cacheKey(), before) << "preview rebuilt at once";
        EXPECT_EQ(f.ImageViewer1->Bitmap().size(), c.preview);
        EXPECT_LE(c.preview.width() * f.ImageViewer1->BitmapScale(), f.ImageViewer1->width());
        EXPECT_LE(c.preview.height() * f.ImageViewer1->BitmapScale(), f.ImageViewer1->height());
        // Rebuilding the design writes the record anew, and this byte from the registered fixture
        // shows that the player's identity was put back into it after each change of kind.
        EXPECT_EQ(f.Mori[MoriIdHeadOffset + 2], FixtureRecord(QStringLiteral("HNI_0001.bin"))[MoriIdHeadOffset + 2])
            << "identity restored in the record";
    }

    // A reduction button always rebuilds; a name change alone does not.
    qint64 key = f.ImageViewer1->Bitmap().cacheKey();
    click(f.FlatRdc1);
    EXPECT_EQ(RdcType, 1);
    EXPECT_TRUE(f.FlatRdc1->Down());
    EXPECT_NE(f.ImageViewer1->Bitmap().cacheKey(), key);
    key = f.ImageViewer1->Bitmap().cacheKey();
    // The title is not part of the picture, so typing a name must not cost a new reduction.
    f.EditDsnName->setText(QStringLiteral("new"));
    EXPECT_EQ(f.ImageViewer1->Bitmap().cacheKey(), key);

    // The third type and dithering rebuild too; dithering is a toggle that
    // says so in the label and changes how pixels map, not which colours.
    click(f.FlatRdc2);
    EXPECT_EQ(RdcType, RdcTypePerceptual);
    EXPECT_TRUE(f.FlatRdc2->Down());
    EXPECT_FALSE(f.FlatRdc1->Down());
    EXPECT_EQ(f.LabelRdc->text(), QStringLiteral("減色タイプ : タイプ3"));
    EXPECT_NE(f.ImageViewer1->Bitmap().cacheKey(), key);
    // A copy of the record before dithering, to compare with twice: after switching it on, and
    // after switching it off again.
    const TMori plain = f.Mori;
    click(f.FlatDither);
    EXPECT_TRUE(RdcDither);
    EXPECT_TRUE(f.FlatDither->Down());
    EXPECT_TRUE(f.FlatRdc2->Down());
    EXPECT_EQ(f.LabelRdc->text(), QStringLiteral("減色タイプ : タイプ3 ディザ"));
    // The 15 palette bytes must be equal while the record as a whole differs, so the change lies
    // in which palette entry each pixel takes.
    EXPECT_TRUE(std::equal(plain.begin() + MoriPaletteOffset, plain.begin() + MoriPaletteOffset + 15,
                           f.Mori.begin() + MoriPaletteOffset));
    EXPECT_NE(plain, f.Mori);
    click(f.FlatDither);
    EXPECT_FALSE(RdcDither);
    EXPECT_FALSE(f.FlatDither->Down());
    // Switching dithering off gives the same bytes as before. The design is worked out from the
    // opened picture each time, not from the dithered result.
    EXPECT_EQ(f.Mori, plain);
    key = f.ImageViewer1->Bitmap().cacheKey();

    // On the template screen a kind button only changes the selection.
    click(f.FlatBack);
    // The kind buttons are the same widgets on both screens. Here they must set the kind without
    // spending time on a preview nobody sees, so the key stays the same although the kind changes.
    f.FlatTmTpExecute();
    click(f.FlatDsn2);
    EXPECT_EQ(DsnType, 2);
    EXPECT_EQ(f.ImageViewer1->Bitmap().cacheKey(), key);
}

// Each menu entry is a button with a label beside it, and both must start the same flow. A row
// starts on the menu, clicks one of them, compares the dialog that came up and returns to the
// menu.
TEST_F(MainFrmRegistered, MenuEntriesAndCloseRunTheirFlows)
{
    TMainFrm& f = *frm;
    const QString photo = Picture(QStringLiteral("photo.png"));
    struct Case {
        const char* name;
        QWidget* entry;
        const char* dialogTitle;  // "": no dialog
        int menuMode;             // the screen afterwards
    };
    const std::array<Case, 6> cases{{
        {"FlatUser", f.FlatUser, "3DSで保存したあなたのQRコードの画像", 0},
        {"LabelUser", f.LabelUser, "3DSで保存したあなたのQRコードの画像", 0},
        {"FlatCloth", f.FlatCloth, "マイデザインの画像を選択", 1},
        {"LabelCloth", f.LabelCloth, "マイデザインの画像を選択", 1},
        {"FlatTmTp", f.FlatTmTp, "", 3},
        {"LabelTemp", f.LabelTemp, "", 3},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(f.MenuMode, 0);
        // The log is emptied for each row, so the count of one dialog below belongs to this click.
        dlg->opens.clear();
        // The registration dialog is cancelled; the picture dialog answers.
        if (c.menuMode == 1)
            dlg->openAnswers.push_back(photo);
        click(c.entry);
        // Called for all rows, including those that load nothing, so that a picture has landed
        // before the screen is checked.
        f.WaitForPictureLoad();
        const QString title = QString::fromUtf8(c.dialogTitle);
        if (title.isEmpty()) {
            EXPECT_TRUE(dlg->opens.empty());
        } else {
            ASSERT_EQ(dlg->opens.size(), 1u);
            EXPECT_EQ(dlg->opens[0].title, title);
        }
        EXPECT_EQ(f.MenuMode, c.menuMode);
        if (f.MenuMode != 0)
            click(f.FlatBack);
    }
    EXPECT_TRUE(dlg->errors.isEmpty());

    // The close button ends the run, which writes the settings.
    const QString ini = dir.filePath(QStringLiteral("Setup.ini"));
    // The registration had already written the file. Removing it first proves that the close
    // button's click writes it again. There is something to write because the rows above changed
    // settings, such as the last folder.
    ASSERT_TRUE(QFile::remove(ini));
    click(f.FlatClose);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(QFile::exists(ini));
}

TEST_F(MainFrmRegistered, DesignNameRules)
{
    TMainFrm& f = *frm;
    // The suggested name is the file's name without its extension, cut to the 12 characters the
    // edit box allows: "abcdefghijklmnop" has 16 and loses "mnop".
    Open(Picture(QStringLiteral("abcdefghijklmnop.png")));
    EXPECT_EQ(f.EditDsnName->text(), QStringLiteral("abcdefghijkl"));
    EXPECT_TRUE(f.FlatMake->isEnabled());
    f.EditDsnName->clear();
    EXPECT_FALSE(f.FlatMake->isEnabled());
    // Calls the method past the disabled button. Keyboard paths reach it too, so the rule about
    // the name has to hold in the method and not only in the button's state.
    f.FlatMakeExecute();  // refused: nothing happens
    EXPECT_EQ(f.MenuMode, 1);
    QTest::keyClick(f.EditDsnName, Qt::Key_A);
    EXPECT_EQ(f.EditDsnName->text(), QStringLiteral("a"));
    EXPECT_TRUE(f.FlatMake->isEnabled());
    EXPECT_FALSE(DesignNameValid(QString()));
    // The rule asks only for some character, so a single space counts as a name.
    EXPECT_TRUE(DesignNameValid(QStringLiteral(" ")));
}

// A file that cannot be opened must leave the earlier work as it was: picture, file label, typed
// name and screen. Two kinds of broken file are tried, because each has its own message.
TEST_F(MainFrmRegistered, NotAPictureKeepsEverything)
{
    TMainFrm& f = *frm;
    Open(Picture(QStringLiteral("first.png")));
    const qint64 master = f.MasterBitmap.cacheKey();
    f.EditDsnName->setText(QStringLiteral("mine"));
    click(f.FlatBack);
    ASSERT_EQ(f.MenuMode, 0);

    const QString bogus = dir.filePath(QStringLiteral("notes.jpg"));
    QFile file(bogus);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture\n");
    file.close();
    Open(bogus);
    ASSERT_EQ(dlg->errors.size(), 1);
    // The loader's reason in the window's language, naming the file.
    EXPECT_EQ(dlg->errors.last(),
              QStringLiteral("画像を開けませんでした。\n「notes.jpg」は JPEG、PNG、BMP のどの画像でもありません。"));
    EXPECT_EQ(f.MenuMode, 0);
    EXPECT_EQ(f.MasterBitmap.cacheKey(), master);
    EXPECT_EQ(f.LabelFile->text(), QStringLiteral("ファイル名 : first.png"));
    EXPECT_EQ(f.EditDsnName->text(), QStringLiteral("mine"));

    // A picture cut short makes no design either.
    const QString cut = dir.filePath(QStringLiteral("cut.png"));
    {
        // Half of a real PNG: the signature is right, so the loader gets past recognising the
        // format and fails on the data. The block closes both files before the window opens the
        // shorter one, so its bytes are on disk by then.
        QFile whole(Picture(QStringLiteral("whole.png")));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile part(cut);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(bytes.left(bytes.size() / 2));
    }
    Open(cut);
    ASSERT_EQ(dlg->errors.size(), 2);
    EXPECT_EQ(dlg->errors.last(), QStringLiteral("画像を開けませんでした。\n「cut.png」は画像のデータが途中で切れています。"));
    EXPECT_EQ(f.MasterBitmap.cacheKey(), master);

    // A cancelled dialog: nothing at all.
    f.FlatClothExecute();
    // The count is still 2: cancelling adds no error.
    EXPECT_EQ(dlg->errors.size(), 2);
    EXPECT_EQ(f.MenuMode, 0);
}

// ---- Loading a picture beside the window --------------------------------------

TEST_F(MainFrmRegistered, LoadingSaysSoWhileTheWindowKeepsAnswering)
{
    TMainFrm& f = *frm;
    // Stands in for the picture decoder and blocks on chosen names until they are released, so the
    // time during which a picture loads can be held open and looked at. It is a local, gone before
    // TearDown destroys the window, so a test must release and wait for all it holds.
    THeldDecoder held;
    f.SetPictureDecoder(held.Decoder());
    struct Case {
        const char* name;
        const char* message;
    };
    // The second name is long enough that the line has to fall back to the message without it; the
    // ending is dropped whole and not cut in the middle.
    const std::array<Case, 2> cases{{
        {"photo.png", "画像を読み込んでいます…「photo.png」"},
        // A name the line has no room for is left out.
        {"a_very_long_name_for_a_photo_of_the_summer_festival_in_the_village.png", "画像を読み込んでいます…"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString path = Picture(name);
        // Holding comes before the click. The other way round, the worker could finish before it
        // was told to wait.
        held.Hold(name);
        dlg->openAnswers.push_back(path);
        click(f.FlatCloth);
        EXPECT_TRUE(f.PictureLoadPending());
        EXPECT_EQ(f.MenuMode, 0);
        EXPECT_TRUE(f.LabelError->isVisible());
        EXPECT_EQ(f.LabelError->text(), QString::fromUtf8(c.message));
        // The name of the open picture changes only when the new one lands, not when it is asked
        // for.
        EXPECT_NE(f.MasterFileName, path);
        // The event loop goes on while the decoder holds the picture.
        int ticks = 0;
        // A timer with an interval of 0 fires on each round of the event loop. Counting five ticks
        // proves that the window's thread keeps handling events and is not blocked by the load.
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        while (ticks < 5)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        timer.stop();
        EXPECT_TRUE(f.PictureLoadPending());
        held.Release(name);
        f.WaitForPictureLoad();
        // The held decoder gives up after waiting too long. Had the window blocked its own thread
        // until the worker was done, Release() would have come too late and this would be true.
        EXPECT_FALSE(held.GaveUp()) << "the window waited for its own worker";
        EXPECT_EQ(f.MenuMode, 1);
        EXPECT_EQ(f.MasterFileName, path);
        EXPECT_FALSE(f.LabelError->isVisible());
        EXPECT_FALSE(f.ImageViewer1->Bitmap().isNull());
        click(f.FlatBack);
    }
    EXPECT_TRUE(dlg->errors.isEmpty());
}

// Covers the two things a user can do while a second picture loads: press the design controls,
// which must have no effect, and press Back, which must drop the load.
TEST_F(MainFrmRegistered, DesignControlsWaitForTheNewPictureAndBackAbandonsIt)
{
    TMainFrm& f = *frm;
    Open(Picture(QStringLiteral("first.png")));
    THeldDecoder held;
    f.SetPictureDecoder(held.Decoder());
    // 90 x 120 instead of the usual 120 x 90, so the size alone tells which picture is open.
    const QString second = Picture(QStringLiteral("second.png"), {90, 120});
    held.Hold(QStringLiteral("second.png"));
    f.OpenPictureFile(second);  // as a picture dropped on the design screen
    ASSERT_TRUE(f.PictureLoadPending());
    EXPECT_EQ(f.MenuMode, 1);
    EXPECT_EQ(f.LabelError->text(), QStringLiteral("画像を読み込んでいます…「second.png」"));
    // Nothing makes a design of the picture on its way out.
    const TMori before = f.Mori;
    const int kind = DsnType, type = RdcType;
    EXPECT_FALSE(f.FlatMake->isEnabled());
    click(f.FlatDsn2);
    click(f.FlatRdc1);
    click(f.FlatMake);
    // Return in the name field is a second way to make the code, and it has to wait just as the
    // button does.
    QTest::keyClick(f.EditDsnName, Qt::Key_Return);
    EXPECT_EQ(DsnType, kind);
    EXPECT_EQ(RdcType, type);
    EXPECT_EQ(f.MenuMode, 1);
    EXPECT_EQ(f.Mori, before);
    EXPECT_TRUE(f.FlatBack->isEnabled());
    held.Release(QStringLiteral("second.png"));
    f.WaitForPictureLoad();
    EXPECT_EQ(f.MasterFileName, second);
    EXPECT_EQ(f.MasterBitmap.size(), QSize(90, 120));
    EXPECT_EQ(f.LabelFile->text(), QStringLiteral("ファイル名 : second.png"));
    EXPECT_TRUE(f.FlatMake->isEnabled());
    click(f.FlatDsn2);
    EXPECT_EQ(DsnType, 2);

    // Back while a picture loads abandons it: the menu stays, and so does
    // the picture already open.
    held.Hold(QStringLiteral("third.png"));
    f.OpenPictureFile(Picture(QStringLiteral("third.png")));
    click(f.FlatBack);
    EXPECT_EQ(f.MenuMode, 0);
    // The load stops counting as pending at once, although its worker is still held in the
    // decoder.
    EXPECT_FALSE(f.PictureLoadPending());
    held.Release(QStringLiteral("third.png"));
    // Released only after Back, so the abandoned result now arrives late. Waiting for it makes
    // sure the checks below come after the moment it could have done harm.
    f.WaitForPictureLoad();
    EXPECT_EQ(f.MenuMode, 0);
    EXPECT_EQ(f.MasterFileName, second);
    EXPECT_FALSE(f.LabelError->isVisible());
    EXPECT_TRUE(dlg->errors.isEmpty());
    EXPECT_FALSE(held.GaveUp());
}

// Two opens overlap and the earlier one finishes last. Whether it brings a picture or an error,
// nothing of it may reach the window.
TEST_F(MainFrmRegistered, TheLatestOpenWinsAndAnEarlierOneIsNeverShown)
{
    TMainFrm& f = *frm;
    THeldDecoder held;
    f.SetPictureDecoder(held.Decoder());
    const QString bogus = dir.filePath(QStringLiteral("notes.jpg"));
    {
        // The block closes the file, so its text is on disk before a row opens it.
        QFile file(bogus);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a picture\n");
    }
    struct Case {
        const char* name;
        QString first;  // held until the second one has landed
    };
    const std::array<Case, 2> cases{{
        {"a picture", Picture(QStringLiteral("earlier.png"), {200, 100})},
        {"a failure, whose message never comes", bogus},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString firstName = QFileInfo(c.first).fileName();
        const QString second = Picture(QStringLiteral("later.png"), {50, 70});
        held.Hold(firstName);
        dlg->openAnswers.push_back(c.first);
        f.FlatClothExecute();
        dlg->openAnswers.push_back(second);
        f.FlatClothExecute();
        // Turns the event loop until the newest open has landed, and no longer: the earlier decode
        // is still held at this point, and the release must come after the second picture is in
        // place.
        while (f.PictureLoadPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(f.MasterFileName, second);
        held.Release(firstName);
        // Lets the outdated result come in before the checks, which are the same for a picture and
        // for a failure: the second picture stays and no error is shown.
        f.WaitForPictureLoad();
        EXPECT_EQ(f.MenuMode, 1);
        EXPECT_EQ(f.MasterFileName, second);
        EXPECT_EQ(f.MasterBitmap.size(), QSize(50, 70));
        EXPECT_EQ(f.LabelFile->text(), QStringLiteral("ファイル名 : later.png"));
        EXPECT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
        click(f.FlatBack);
    }
    EXPECT_FALSE(held.GaveUp());
}

TEST_F(MainFrmRegistered, ClosingWhileAPictureLoadsIsClean)
{
    // Run under ASan: a worker must neither touch the window after it has
    // gone nor outlive it.
    {
        // The inner block keeps the decoder alive until the window is destroyed at its end. The
        // steps are in the order that could go wrong: close with a load running, let the decode
        // finish, then destroy.
        THeldDecoder held;
        frm->SetPictureDecoder(held.Decoder());
        held.Hold(QStringLiteral("held.png"));
        dlg->openAnswers.push_back(Picture(QStringLiteral("held.png")));
        frm->FlatClothExecute();
        frm->close();
        EXPECT_FALSE(frm->PictureLoadPending());
        held.Release(QStringLiteral("held.png"));
        frm->WaitForPictureLoad();
        EXPECT_EQ(frm->MenuMode, 0) << "a picture landing after the close is dropped";
        EXPECT_TRUE(frm->MasterBitmap.isNull());
        EXPECT_TRUE(dlg->errors.isEmpty());
        frm.reset();
    }
    // Destroyed outright while a big picture is still being decoded.
    Start();
    // 1600 x 1200 pixels keep the decoder busy long enough for the window to go while the load is
    // still pending.
    dlg->openAnswers.push_back(Picture(QStringLiteral("big.jpg"), {1600, 1200}));
    frm->FlatClothExecute();
    EXPECT_TRUE(frm->PictureLoadPending());
    frm.reset();
    // Delivers whatever the worker may have posted for the window that is gone, so that a late
    // access shows up in this test and not in a later one.
    QCoreApplication::processEvents();
}

// A decoder that throws does so away from the window's own code, and the exception still has to
// end as a message. Without that the program would end, or the loading message would stay for
// good.
TEST_F(MainFrmRegistered, ExceptionsWhileLoadingAreToldAsAnyOther)
{
    TMainFrm& f = *frm;
    struct Case {
        const char* name;
        TPictureLoading::TDecoder decoder;
        const char* message;
    };
    const std::array<Case, 2> cases{{
        {"no memory", [](const QString&, QImage&, const TScaleChoice&) -> TPictureLoad { throw std::bad_alloc(); },
         "メモリーが足りません。小さな画像で試して下さい。"},
        {"unforeseen", [](const QString&, QImage&, const TScaleChoice&) -> TPictureLoad { throw std::runtime_error("x"); },
         "予期しないエラーが発生しました。"},
    }};
    const QString photo = Picture(QStringLiteral("photo.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so the first entry is this row's message.
        dlg->errors.clear();
        f.SetPictureDecoder(c.decoder);
        Open(photo);
        ASSERT_EQ(dlg->errors.size(), 1);
        EXPECT_EQ(dlg->errors.front(), QString::fromUtf8(c.message));
        EXPECT_EQ(f.MenuMode, 0);
        EXPECT_TRUE(f.MasterBitmap.isNull());
        EXPECT_FALSE(f.LabelError->isVisible());
    }
}

#ifdef ZEMBRIK_HAVE_ZXING
// The record bytes that ZXing reads from the sheet's symbols, in sequence.
std::vector<std::uint8_t> ReadSheet(const QImage& sheet, int symbols)
{
    // The symbols sit at (16, 32), side by side, with 16 pixels of sheet
    // to the left and right and 48 above and below together.
    const int w = (sheet.width() - 32) / symbols, h = sheet.height() - 48;
    // Sorted by the sequence index found inside each symbol, so the record is put together in the
    // right order whatever the order on the sheet. It also means that two symbols with the same
    // index would leave the record short, and the comparison would fail.
    std::map<int, std::vector<std::uint8_t>> parts;
    for (int i = 0; i < symbols; ++i) {
        // With four symbols each gets a quarter of the width without the two 16-pixel margins. On
        // a sheet 832 wide that is (832 - 32) / 4 = 200, and symbol 2 starts at 16 + 400 = 416.
        const ZxRead r = ZxDecode(sheet, QRect(16 + i * w, 32, w, h));
        EXPECT_TRUE(r.ok) << "symbol " << i;
        // A symbol that stands alone is not part of a sequence, so its index is not used and 0
        // takes its place.
        parts[symbols == 1 ? 0 : r.sequenceIndex] = r.bytes;
    }
    std::vector<std::uint8_t> all;
    for (const auto& [index, bytes] : parts)
        all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
}
#endif

// Goes through making and back for a plain design in one symbol and for two PRO kinds in four, and
// reads the sheet with an independent decoder where ZXing is built in.
TEST_F(MainFrmRegistered, MakeShowsSheetThatReadsBack)
{
    TMainFrm& f = *frm;
    Open(Picture(QStringLiteral("sunset.png"), {160, 240}));
    struct Case {
        int kind;
        int symbols;
        int bytes;
    };
    constexpr std::array<Case, 3> cases{{{0, 1, MoriPlainSize}, {1, 4, MoriSize}, {5, 4, MoriSize}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        click(f.FlatDsns()[c.kind]);
        // The title contains the kind, so a record or an edit box left over from the previous row
        // does not pass.
        f.EditDsnName->setText(QStringLiteral("夕焼け%1").arg(c.kind));
        click(f.FlatMake);
        ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(f.MenuMode, 2);
        EXPECT_TRUE(f.Layout2->isVisible());
        const QImage& sheet = f.ImageViewer2->Bitmap();
        ASSERT_FALSE(sheet.isNull());
        EXPECT_LE(f.ImageViewer2->BitmapScale(), 4.0);
        EXPECT_EQ(QString::fromStdU16String(MoriGetText(f.Mori, MoriTitleOffset, MoriTitleUnits)),
                  QStringLiteral("夕焼け%1").arg(c.kind));
#ifdef ZEMBRIK_HAVE_ZXING
        const std::vector<std::uint8_t> got = ReadSheet(sheet, c.symbols);
        // Only the first c.bytes are compared, because a plain design fills just the start of the
        // record's array and only that part goes into its code.
        EXPECT_EQ(got, std::vector<std::uint8_t>(f.Mori.begin(), f.Mori.begin() + c.bytes));
#endif
        // Back shows the making screen as it was.
        const qint64 preview = f.ImageViewer1->Bitmap().cacheKey();
        click(f.FlatBack);
        EXPECT_EQ(f.MenuMode, 1);
        EXPECT_TRUE(f.Layout1->isVisible());
        EXPECT_EQ(f.ImageViewer1->Bitmap().cacheKey(), preview);
        EXPECT_EQ(f.EditDsnName->text(), QStringLiteral("夕焼け%1").arg(c.kind));
        EXPECT_EQ(f.LabelFile->text(), QStringLiteral("ファイル名 : sunset.png"));
        EXPECT_EQ(DsnType, c.kind);
    }
}

TEST_F(MainFrmRegistered, WindowAndCommandLineMakeTheSameDesign)
{
    // The name is one unit too long for the edit box, which keeps the first
    // half of the blossom; both must store the title without it.
    TMainFrm& f = *frm;
    // Eleven letters and a blossom that takes two UTF-16 units make 13, one over the limit of 12.
    // Cutting there leaves half a character, which must not end up in the stored title.
    const QString picture = Picture(QStringLiteral("abcdefghijk\U0001F338.png"), {90, 130});
    Open(picture);
    ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
    // Two reduction types with seven kinds, 14 designs in all, each made once in the window and
    // once by the command line with the same settings file.
    for (int rdc = 0; rdc <= 1; ++rdc) {
        for (int kind = 0; kind <= 6; ++kind) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " type " << rdc);
            click(rdc == 0 ? f.FlatRdc0 : f.FlatRdc1);
            click(f.FlatDsns()[kind]);
            click(f.FlatMake);
            ASSERT_EQ(f.MenuMode, 2);
            // Held as a separate QImage, so it still shows this row's sheet after the window has
            // gone back to the making screen.
            const QImage windowSheet = f.ImageViewer2->Bitmap();
            click(f.FlatBack);

            const QString sheet = dir.filePath(QStringLiteral("sheet.png"));
            const QString record = dir.filePath(QStringLiteral("record.bin"));
            // The window opens a picture on the largest frame of the kind,
            // which the command line makes with --fit aspect (its own
            // default is the whole picture).
            const CliResult r = RunCli({QStringLiteral("make"), picture, QStringLiteral("--settings"),
                                        SettingsFilePath(), QStringLiteral("--kind"), QString::number(kind),
                                        QStringLiteral("--reduction"), QString::number(rdc), QStringLiteral("-o"),
                                        sheet, QStringLiteral("--record"), record, QStringLiteral("--fit"),
                                        QStringLiteral("aspect")});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            QFile file(record);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // A plain design is stored as the shorter record, the PRO kinds as the full one.
            ASSERT_EQ(bytes.size(), kind == 0 ? MoriPlainSize : MoriSize);
            // The window's record is still in f.Mori after Back, and only as many bytes as the
            // file holds are compared.
            EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(f.Mori.data()), bytes.size()));
            EXPECT_EQ(QString::fromStdU16String(MoriGetText(f.Mori, MoriTitleOffset, MoriTitleUnits)),
                      QStringLiteral("abcdefghijk"));
            // Both sides are brought to one pixel format first. A PNG read from disk may come back
            // in another format than the sheet drawn in memory, which would make equal pictures
            // compare as different.
            EXPECT_EQ(QImage(sheet).convertToFormat(QImage::Format_ARGB32),
                      windowSheet.convertToFormat(QImage::Format_ARGB32));
        }
    }
}

// Pixel art of the design's size is taken as drawn, says so, and is the
// record the command line makes of it.
TEST_F(MainFrmRegistered, PixelArtIsTakenAsDrawn)
{
    TMainFrm& f = *frm;
    const QRgb colors[] = {0xFFFF0000, 0xFF0000AD, 0xFFFFEFFF, 0xFF633010, 0xFF9CEFBD};
    // Each picture has exactly the size of its kind's design, one picture pixel for one design
    // pixel: 32 x 32 for the plain kind and 64 x 96 for the long dress.
    for (const auto& [kind, size] : {std::pair{0, QSize(32, 32)}, std::pair{1, QSize(64, 96)}}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        QImage art(size, QImage::Format_RGB32);
        // A pattern of small blocks, 2 wide and 3 high, in five colours. Pixel (5, 7) gets 5 / 2 +
        // 7 / 3 = 4, the last colour. Any resampling would mix neighbours and show at the edges of
        // the blocks.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                art.setPixel(x, y, colors[(x / 2 + y / 3) % 5]);
        const QString picture = dir.filePath(QStringLiteral("art%1.png").arg(kind));
        ASSERT_TRUE(art.save(picture));
        Open(picture);
        click(f.FlatDsns()[kind]);
        EXPECT_TRUE(f.MessageLine().Text().contains(QStringLiteral("ドット絵"))) << f.MessageLine().Text().toStdString();
        // Drawn from the record at scale 1, so each pixel can be compared with the one in the
        // picture.
        const QImage drawn = DesignPicture(f.Mori, kind == 0 ? MoriPlainSize : MoriSize, 1);
        ASSERT_EQ(drawn.size(), size);
        // For the dress only the top 32 rows and, below them, columns 16 to 47 are compared. That
        // is 64 x 32 + 32 x 64 = 4096 of the 6144 pixels: (20, 40) is checked and (10, 40) is not.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (kind == 0 || (x >= 16 && x < 48) || y < 32)
                    ASSERT_EQ(drawn.pixel(x, y), art.pixel(x, y)) << x << "," << y;

        const QString record = dir.filePath(QStringLiteral("art.bin"));
        const CliResult r = RunCli({QStringLiteral("make"), picture, QStringLiteral("--settings"), SettingsFilePath(),
                                    QStringLiteral("--kind"), QString::number(kind), QStringLiteral("--exact"),
                                    QStringLiteral("-o"), dir.filePath(QStringLiteral("art-sheet.png")),
                                    QStringLiteral("--record"), record});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(f.Mori.data()), bytes.size()));
        click(f.FlatBack);
    }
}

// A frame set in the window and the same frame given to the command line
// make one record: both hand it to the design pipeline.
TEST_F(MainFrmRegistered, WindowFrameAndCommandLineCropMakeTheSameDesign)
{
    TMainFrm& f = *frm;
    const QString picture = Picture(QStringLiteral("framed.png"), {150, 110});
    Open(picture);
    ASSERT_EQ(f.MenuMode, 1);
    struct Case {
        int kind;
        QRect frame;  // empty: the largest centred frame of the kind's aspect
    };
    // The frames stay inside the 150 x 110 picture. The one for kind 4 is an extreme: a single
    // column at the right edge, 149 + 1 = 150, which has to be stretched over the full width of a
    // shirt.
    const std::array<Case, 4> cases{{
        {0, {10, 20, 60, 70}},
        {2, {}},
        {4, {149, 0, 1, 110}},
        {6, {30, 5, 100, 100}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        click(f.FlatDsns()[c.kind]);
        QStringList frameArgs;
        if (c.frame.isEmpty()) {
            f.CropView->SetKeepAspect(true);
            frameArgs << QStringLiteral("--fit") << QStringLiteral("aspect");
        } else {
            f.CropView->SetCrop(c.frame);
            frameArgs << QStringLiteral("--crop")
                      << QStringLiteral("%1,%2,%3,%4")
                             .arg(c.frame.x())
                             .arg(c.frame.y())
                             .arg(c.frame.width())
                             .arg(c.frame.height());
        }
        // Makes sure the frame took effect. With the whole picture in use the comparison could
        // succeed without testing any cropping.
        ASSERT_FALSE(f.CropView->IsWhole());
        const QString record = dir.filePath(QStringLiteral("framed.bin"));
        const CliResult r = RunCli(QStringList{QStringLiteral("make"), picture, QStringLiteral("--settings"),
                                               SettingsFilePath(), QStringLiteral("--kind"), QString::number(c.kind),
                                               QStringLiteral("-o"), dir.filePath(QStringLiteral("framed_qr.png")),
                                               QStringLiteral("--record"), record} +
                                   frameArgs);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.size(), c.kind == 0 ? MoriPlainSize : MoriSize);
        EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(f.Mori.data()), bytes.size()));
        // Turned off again, so that the next row's frame is taken as given and not fitted to the
        // kind's aspect.
        f.CropView->SetKeepAspect(false);
    }
}

// A photo far larger than a design needs is decoded smaller to work from,
// and a kind or frame that needs more is decoded again beside the window:
// the records are still those the command line makes of the same frame.
TEST_F(MainFrmRegistered, ABigPhotoIsWorkedFromAtTheScaleItsDesignNeeds)
{
    // Walks from the coarsest decode to the finest. The frame is kept in the pixels of the photo
    // on disk, so it means the same thing whichever scale is being worked from.
    TMainFrm& f = *frm;
    const QSize size(2400, 1800);
    const QString picture = Picture(QStringLiteral("big.jpg"), size);
    Open(picture);
    ASSERT_EQ(f.MenuMode, 1);
    // The frame is in the photo's own pixels; the picture worked from for
    // the plain design is an eighth of it each way.
    EXPECT_EQ(f.CropView->PictureSize(), size);
    // An eighth of 2400 x 1800 is 300 x 225. For the plain design's 32 rows that still leaves
    // about 7 picture pixels for each design pixel.
    EXPECT_EQ(f.MasterBitmap.size(), size / 8);
    struct Case {
        int kind;
        QRect frame;  // empty: the largest centred frame of the kind's aspect
        QSize worked; // the picture the design was made from
    };
    // What counts is how many picture pixels are left for a design pixel. For the dress, 1800 / 8
    // = 225 rows are only 2.3 for each of its 96, while a quarter gives 450, or 4.7. For the
    // 300-pixel frame a quarter leaves 75, or 2.3 for each of 32, so half is needed. The shirt's
    // 200 pixels are just 3.1 for each of 64 at full size, so nothing smaller will do.
    const std::array<Case, 4> cases{{
        {0, {}, size / 8},
        {1, {}, size / 4},                     // a dress's 96 rows from 1800: decoded at a quarter
        {0, {1000, 700, 300, 300}, size / 2},  // too small for a quarter: decoded at half
        {4, {100, 50, 200, 210}, size},        // a shirt of 64 x 64 from 200 pixels: at full size
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        click(f.FlatDsns()[c.kind]);
        QStringList frameArgs;
        if (c.frame.isEmpty()) {
            f.CropView->SetKeepAspect(true);
            frameArgs << QStringLiteral("--fit") << QStringLiteral("aspect");
        } else {
            f.CropView->SetCrop(c.frame);
            EXPECT_EQ(f.CropView->Crop(), c.frame);
            frameArgs << QStringLiteral("--crop")
                      << QStringLiteral("%1,%2,%3,%4")
                             .arg(c.frame.x())
                             .arg(c.frame.y())
                             .arg(c.frame.width())
                             .arg(c.frame.height());
        }
        // A change of kind or frame may start another decode in the background. Without waiting,
        // the record could still be the one made from the coarser picture.
        f.WaitForPictureLoad();
        // The scale is a divisor, so 8 stands for an eighth. The first check says which scale the
        // frame calls for, the second that the picture of that scale has arrived.
        EXPECT_EQ(ScaledPictureSize(size, f.Maker().Model().NeededScale()), c.worked);
        EXPECT_TRUE(f.Maker().Model().HasNeededScale());
        const QString record = dir.filePath(QStringLiteral("big.bin"));
        const CliResult r = RunCli(QStringList{QStringLiteral("make"), picture, QStringLiteral("--settings"),
                                               SettingsFilePath(), QStringLiteral("--kind"), QString::number(c.kind),
                                               QStringLiteral("-o"), dir.filePath(QStringLiteral("big_qr.png")),
                                               QStringLiteral("--record"), record} +
                                   frameArgs);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("decoded at"))) << r.err.toStdString();
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.size(), c.kind == 0 ? MoriPlainSize : MoriSize);
        EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(f.Mori.data()), bytes.size()));
        // Making the sheet takes the design of the frame as set.
        click(f.FlatMake);
        ASSERT_EQ(f.MenuMode, 2);
        click(f.FlatBack);
        // Gives the next row a free frame again, as SetCrop() is expected to keep it pixel for
        // pixel.
        f.CropView->SetKeepAspect(false);
    }
}

// A photo changed on disk after it was opened is not taken for the one open
// when another kind needs it decoded again: the window says it cannot open
// it and keeps the design it shows, and makes no sheet of the other picture.
TEST_F(MainFrmRegistered, APhotoChangedOnDiskIsNotTakenForTheOneOpen)
{
    // The photo is replaced between its first decode and the second, finer one that a change of
    // kind needs. If the two were mixed, the design would show one picture and the sheet another.
    TMainFrm& f = *frm;
    const QSize size(2400, 1800);
    // Another picture of the photo's size, written over the photo's own bytes.
    const auto rewrite = [&](const QString& path) {
        // A plain green picture is encoded in memory and written over the existing file in one go.
        // The size in pixels stays the same, so comparing dimensions is not enough to notice the
        // change.
        QImage other(size, QImage::Format_RGB32);
        other.fill(qRgb(30, 160, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && other.save(&buffer, "JPEG"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    for (const bool sameSize : {false, true}) {
        SCOPED_TRACE(sameSize ? "the same size" : "another size");
        // Back to the plain kind for each row, so the photo is opened at an eighth and the later
        // change of kind really needs a second decode.
        click(f.FlatDsns()[0]);
        const QString picture = Picture(QStringLiteral("big.jpg"), size);
        Open(picture);
        ASSERT_EQ(f.MenuMode, 1);
        ASSERT_EQ(f.Maker().Model().Scale(), 8);
        const auto before = f.Mori;
        // Errors add up over both rows, so each row counts from where it started.
        const qsizetype errors = dlg->errors.size();
        if (sameSize)
            rewrite(picture);
        else
            Picture(QStringLiteral("big.jpg"), QSize(2000, 1500));
        click(f.FlatDsns()[1]);  // a dress's 96 rows need the photo at a quarter
        f.WaitForPictureLoad();
        ASSERT_EQ(dlg->errors.size(), errors + 1);
        EXPECT_TRUE(dlg->errors.back().contains(QStringLiteral("big.jpg"))) << dlg->errors.back().toStdString();
        EXPECT_EQ(f.Mori, before);
        // The kind was switched but its finer picture never came, so the model must go on saying
        // that it lacks what it needs. That is what makes FlatMake refuse below.
        EXPECT_FALSE(f.Maker().Model().HasNeededScale());
        click(f.FlatMake);
        EXPECT_EQ(f.MenuMode, 1);
        // The refusal is told as well: one error for the failed decode and one for the attempt to
        // make the sheet.
        EXPECT_EQ(dlg->errors.size(), errors + 2);
    }
}

// Whatever extension is typed, the file is a PNG with a name to match, and its pixels are those of
// the sheet on the screen.
TEST_F(MainFrmRegistered, SaveWritesPng)
{
    TMainFrm& f = *frm;
    Open(Picture(QStringLiteral("photo.png")));
    f.FlatMakeExecute();
    ASSERT_EQ(f.MenuMode, 2);
    const QImage sheet = f.ImageViewer2->Bitmap();

    struct Case {
        const char* chosen;
        const char* written;
    };
    // A name without an extension gets .png, another extension is replaced, and a name already
    // ending in .png is kept.
    constexpr std::array<Case, 3> cases{{
        {"result", "result.png"},
        {"result.bmp", "result.png"},
        {"QR_CODE.png", "QR_CODE.png"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The first two rows write the same result.png. Without removing it the second would find
        // an existing file under a changed name and ask whether to overwrite it.
        QFile::remove(dir.filePath(QString::fromLatin1(c.written)));
        dlg->saveAnswers.push_back(dir.filePath(QString::fromLatin1(c.chosen)));
        click(f.FlatSave);
        const QString written = dir.filePath(QString::fromLatin1(c.written));
        EXPECT_EQ(QImageReader(written).format(), QByteArray("png"));
        EXPECT_EQ(QImage(written).convertToFormat(QImage::Format_ARGB32), sheet.convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("result.bmp"))));
    ASSERT_FALSE(dlg->saves.empty());
    EXPECT_EQ(dlg->saves[0].title, QStringLiteral("QRコードを保存します"));
    EXPECT_EQ(dlg->saves[0].filter, QStringLiteral("PNGファイル (*.png)"));
    EXPECT_TRUE(dlg->errors.isEmpty());
    EXPECT_TRUE(dlg->questions.isEmpty());
    // The message line says where the file went.
    EXPECT_TRUE(f.LabelError->isVisible());
    EXPECT_EQ(f.LabelError->text(),
              QStringLiteral("保存しました: ") + QDir::toNativeSeparators(dir.filePath(QStringLiteral("QR_CODE.png"))));
    EXPECT_EQ(textColor(f.LabelError), QColor(Qt::black));
}

// The save dialog's suggested name and folder depend on what is saved and on what was used last.
// The sheet and the template must not take over each other's name.
TEST_F(MainFrmRegistered, SaveDialogsOfferNamesOfTheirOwn)
{
    TMainFrm& f = *frm;
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    const QString sheets = dir.filePath(QStringLiteral("sheets"));
    ASSERT_TRUE(QDir().mkpath(pictures) && QDir().mkpath(sheets));
    Open(Picture(QStringLiteral("pictures/photo.png")));

    // The QR sheet: the design name and "_QR", in the folder the picture came from
    // until something is saved; characters a file name cannot hold become "_".
    struct Case {
        const char* title;
        const char* offered;
    };
    // In the second row "/", ":", "*" and "?" each become "_", and "_QR" follows, which explains
    // the double underscore. In the third the dot at the end is dropped, not replaced: of the four
    // underscores after the name, three stand for the quote, the bracket and the bar, and one
    // belongs to "_QR".
    constexpr std::array<Case, 3> cases{{
        {"夕焼けの村", "夕焼けの村_QR.png"},
        {"a/b:c*d?", "a_b_c_d__QR.png"},
        {"<\"そら\">|.", "__そら____QR.png"},
    }};
    // The folder the next dialog should open in. It is the picture's until the first save and the
    // sheets' from then on.
    QString folder = pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // On the first row this leads from the making screen to the menu, on later rows from the
        // result to the making screen. FlatMakeExecute() works from either, because the picture
        // stays open.
        click(f.FlatBack);
        f.EditDsnName->setText(QString::fromUtf8(c.title));
        f.FlatMakeExecute();
        ASSERT_EQ(f.MenuMode, 2);
        EXPECT_EQ(f.LabelError->text(), QStringLiteral("QRコード 1 枚のシートを作りました。"));
        dlg->saveAnswers.push_back(QDir(sheets).filePath(QStringLiteral("saved.png")));
        const size_t asked = dlg->saves.size();
        f.FlatSaveExecute();
        ASSERT_EQ(dlg->saves.size(), asked + 1);
        EXPECT_EQ(dlg->saves.back().fileName, QString::fromUtf8(c.offered));
        EXPECT_EQ(QDir(dlg->saves.back().folder), QDir(folder));
        folder = sheets;  // the last folder used from now on
    }
    click(f.FlatBack);
    click(f.FlatDsn5);
    f.FlatMakeExecute();
    EXPECT_EQ(f.LabelError->text(), QStringLiteral("QRコード 4 枚のシートを作りました。"));

    // The template: the kind's name, never the QR sheet's, even right after
    // a QR sheet was saved.
    f.FlatBackExecute();
    f.FlatBackExecute();
    f.FlatTmTpExecute();
    click(f.FlatDsn4);
    dlg->saveAnswers.push_back(QDir(sheets).filePath(QStringLiteral("PRO シャツ 長袖_型紙.png")));
    f.FlatTempExecute();
    EXPECT_EQ(dlg->saves.back().fileName, QStringLiteral("PRO シャツ 長袖_型紙.png"));
    EXPECT_EQ(QDir(dlg->saves.back().folder), QDir(sheets));
    EXPECT_TRUE(QFile::exists(QDir(sheets).filePath(QStringLiteral("PRO シャツ 長袖_型紙.png"))));
    click(f.FlatDsn3);
    // No answer is queued, so nothing is written, but the dialog was still asked and its
    // suggestion was logged.
    f.FlatTempExecute();  // cancelled
    EXPECT_EQ(dlg->saves.back().fileName, QStringLiteral("PRO ワンピース ノースリーブ_型紙.png"));
    EXPECT_TRUE(dlg->errors.isEmpty());
    // saved.png was overwritten twice without a question from the window. It asks only when the
    // written name differs from the chosen one, as in FailedOrRefusedSave; for the same name the
    // dialog itself is the place to ask.
    EXPECT_TRUE(dlg->questions.isEmpty());
}

TEST(FileNameOf, ReplacesWhatFileNamesCannotHold)
{
    struct Case {
        const char* name;
        const char* want;
    };
    // Each forbidden character and the tab give one "_". Dots and spaces at the end are cut off
    // instead, and if nothing is left, as with " . ", the fallback is used.
    constexpr std::array<Case, 7> cases{{
        {"衣装", "衣装"},
        {"PRO シャツ 長袖", "PRO シャツ 長袖"},
        {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there", "tab_here"},
        {"dots...", "dots"},
        {" . ", "fallback"},
        {"", "fallback"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileNameOf(QString::fromUtf8(c.name), QStringLiteral("fallback")), QString::fromUtf8(c.want));
    }
}

TEST_F(MainFrmRegistered, FailedOrRefusedSaveLosesNothing)
{
    TMainFrm& f = *frm;
    const QString photo = Picture(QStringLiteral("photo.png"));
    // The bytes on disk before anything is saved. An empty result would mean the file could not be
    // opened.
    const QByteArray original = [&] {
        QFile file(photo);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    Open(photo);
    f.FlatMakeExecute();
    ASSERT_EQ(f.MenuMode, 2);

    // "photo.jpg" is written as photo.png, which is the user's own picture:
    // the user is asked, and a no keeps the file.
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("photo.jpg")));
    f.FlatSaveExecute();
    ASSERT_EQ(dlg->questions.size(), 1);
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    file.close();

    // A folder that is not there: the failure is reported, the screen stays.
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("missing/result.png")));
    // The folder is not created on the way. The error must name the file, and the sheet must stay
    // on the screen so that the user can try another place.
    f.FlatSaveExecute();
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_TRUE(dlg->errors[0].contains(QStringLiteral("result.png")));
    EXPECT_EQ(f.MenuMode, 2);
    EXPECT_FALSE(f.ImageViewer2->Bitmap().isNull());

    // Saving again into a good place still works.
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("again.png")));
    f.FlatSaveExecute();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("again.png"))));
    // Still the one error from before, so the earlier failure left nothing behind that disturbs a
    // later save.
    EXPECT_EQ(dlg->errors.size(), 1);
}

// Saves the template of kind 4 under a .bmp name, which becomes .png by the same rule as for the
// sheet, and compares the file with what the screen shows.
TEST_F(MainFrmRegistered, TemplateSave)
{
    TMainFrm& f = *frm;
    f.FlatTmTpExecute();
    click(f.FlatDsn4);
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("shirt.bmp")));
    click(f.FlatTemp);
    ASSERT_EQ(dlg->saves.size(), 1u);
    EXPECT_EQ(dlg->saves[0].title, QStringLiteral("PRO シャツ 長袖 の型紙を保存します"));
    EXPECT_EQ(dlg->saves[0].filter, QStringLiteral("PRO シャツ 長袖 の型紙画像ファイル (*.png)"));
    const QString written = dir.filePath(QStringLiteral("shirt.png"));
    EXPECT_EQ(QImageReader(written).format(), QByteArray("png"));
    // What was saved is the template the screen shows.
    EXPECT_EQ(QImage(written).convertToFormat(QImage::Format_ARGB32),
              f.ImageViewer3->Bitmap().convertToFormat(QImage::Format_ARGB32));
    // Templates are counted from 0 and the plain kind has none, so kind 4 is template 3.
    EXPECT_EQ(f.ImageViewer3->Bitmap(), TemplateSheet(3));
    EXPECT_TRUE(dlg->errors.isEmpty());
    EXPECT_EQ(f.LabelError->text(), QStringLiteral("保存しました: ") + QDir::toNativeSeparators(written));

    // A folder that is not there: told in Japanese, with the path.
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("nowhere/x.png")));
    f.FlatTempExecute();
    ASSERT_EQ(dlg->errors.size(), 1);
    // The message has three parts on lines of their own: what failed, the path as the system
    // writes it, and the reason.
    EXPECT_EQ(dlg->errors[0], QStringLiteral("画像を保存できませんでした。\n") +
                                  QDir::toNativeSeparators(dir.filePath(QStringLiteral("nowhere/x.png"))) +
                                  QStringLiteral("\n保存先のフォルダーがありません。"));
}

TEST_F(MainFrmRegistered, TemplateScreenShowsTheTemplate)
{
    TMainFrm& f = *frm;
    f.FlatTmTpExecute();
    EXPECT_TRUE(f.ImageViewer3->isVisible());
    // Entering the screen with the plain kind selects kind 1, whose template has index 0.
    EXPECT_EQ(f.ImageViewer3->Bitmap(), TemplateSheet(0));
    for (int kind = 1; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        click(f.FlatDsns()[kind]);
        EXPECT_EQ(f.ImageViewer3->Bitmap(), TemplateSheet(kind - 1));
        // The whole template is in view.
        const QImage& t = f.ImageViewer3->Bitmap();
        EXPECT_LE(t.width() * f.ImageViewer3->BitmapScale(), f.ImageViewer3->width());
        EXPECT_LE(t.height() * f.ImageViewer3->BitmapScale(), f.ImageViewer3->height());
        // The checks above would also pass for a tiny picture. This one asks for at least half of
        // the viewer's height.
        EXPECT_GE(t.height() * f.ImageViewer3->BitmapScale(), f.ImageViewer3->height() * 0.5);
    }
    // The save button stays clear of the preview.
    EXPECT_FALSE(f.ImageViewer3->geometry().intersects(f.FlatTemp->geometry()));
}

TEST_F(MainFrmRegistered, KeyboardShortcuts)
{
    TMainFrm& f = *frm;
    // Key presses reach a window's shortcuts only while it is active, so the test stops here if
    // that does not happen.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    dlg->openAnswers.push_back(Picture(QStringLiteral("photo.png")));
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    f.WaitForPictureLoad();
    EXPECT_EQ(f.MenuMode, 1);
    f.FlatMakeExecute();
    ASSERT_EQ(f.MenuMode, 2);
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("keys.png")));
    // Ctrl+S belongs to the saving of the screen that is showing, here the QR sheet.
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("keys.png"))));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.MenuMode, 1);
    QTest::keyClick(&f, Qt::Key_Escape);
    // One press more than there are screens to leave. On the menu Escape must do nothing, and
    // above all not close the window.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.MenuMode, 0);
    EXPECT_TRUE(f.Layout0->isVisible());
}

// ---- Keyboard and hints ---------------------------------------------------------

// The widgets Tab visits, in order, starting from first, until it comes back.
std::vector<QWidget*> TabChain(QWidget* first)
{
    // Collects the chain by pressing Tab for real, so hidden and disabled widgets drop out just as
    // they do for a user. It ends when the focus is back at first, when nothing has the focus, or
    // after 40 widgets, which stops a chain that circles without coming back to first.
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> chain;
    for (QWidget* w = QApplication::focusWidget(); w && chain.size() < 40;) {
        chain.push_back(w);
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        if (w == first)
            break;
    }
    return chain;
}

// Compares the chain on each screen with the order in which the controls are read, then works the
// main flows with the keyboard alone.
TEST_F(MainFrmRegistered, TabFollowsEachScreenFromTheTopLeft)
{
    TMainFrm& f = *frm;
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    using Chain = std::vector<QWidget*>;
    // The names for a registration without a 3DS come right after its tile.
    EXPECT_EQ(TabChain(f.FlatUser), (Chain{f.FlatUser, f.EditRegPlayer, f.EditRegVillage, f.ButtonRegNames, f.FlatCloth,
                                           f.FlatTmTp, f.FlatRead, f.ButtonJapanese, f.ButtonEnglish, f.FlatClose}));

    Open(Picture(QStringLiteral("photo.png")));
    ASSERT_EQ(f.MenuMode, 1);
    // The mural's columns and rows under the plain kind come after the first
    // row of kinds.
    EXPECT_EQ(TabChain(f.CropView),
              (Chain{f.CropView, f.EditDsnName, f.FlatDsn0, f.FlatDsn1, f.FlatDsn2, f.FlatDsn3, f.SpinMuralColumns,
                     f.SpinMuralRows, f.FlatDsn4, f.FlatDsn5, f.FlatDsn6, f.FlatRdc0, f.FlatRdc1, f.FlatRdc2,
                     f.FlatDither, f.FlatCrop, f.FlatReal, f.FlatEdit, f.FlatMake, f.FlatBack, f.FlatClose}));

    // Space and Enter press the focused button.
    f.FlatDsn3->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.FlatDsn3, Qt::Key_Space);
    EXPECT_EQ(DsnType, 3);
    // A PRO kind makes no mural: its grid is not in the way.
    EXPECT_EQ(TabChain(f.FlatDsn3), (Chain{f.FlatDsn3, f.FlatDsn4, f.FlatDsn5, f.FlatDsn6, f.FlatRdc0, f.FlatRdc1,
                                           f.FlatRdc2, f.FlatDither, f.FlatCrop, f.FlatReal, f.FlatEdit, f.FlatMake, f.FlatBack,
                                           f.FlatClose, f.CropView, f.EditDsnName, f.FlatDsn0, f.FlatDsn1, f.FlatDsn2}));
    f.FlatRdc1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.FlatRdc1, Qt::Key_Return);
    EXPECT_EQ(RdcType, 1);

    // Enter in the name field makes the code, only with a name.
    f.EditDsnName->setFocus();
    f.EditDsnName->clear();
    // With the name cleared, Return must leave the screen as it is; after typing "sky" the same
    // key makes the sheet.
    QTest::keyClick(f.EditDsnName, Qt::Key_Return);
    EXPECT_EQ(f.MenuMode, 1);
    QTest::keyClicks(f.EditDsnName, QStringLiteral("sky"));
    QTest::keyClick(f.EditDsnName, Qt::Key_Return);
    EXPECT_EQ(f.MenuMode, 2);
    EXPECT_EQ(QString::fromStdU16String(MoriGetText(f.Mori, MoriTitleOffset, MoriTitleUnits)), QStringLiteral("sky"));
    EXPECT_EQ(TabChain(f.FlatScan), (Chain{f.FlatScan, f.FlatSave, f.FlatBack, f.FlatClose}));
    // In scan mode the code itself takes the arrow keys, after the header.
    f.FlatScanExecute();
    EXPECT_EQ(TabChain(f.FlatScan), (Chain{f.FlatScan, f.FlatSave, f.ScanView, f.FlatBack, f.FlatClose}));
    // Leaves scan mode first, so that the two Back steps below lead through the screens as usual.
    f.ScanSet(false);

    f.FlatBackExecute();
    f.FlatBackExecute();
    f.FlatTmTpExecute();
    // FlatDsn0 is missing from the chain because the template screen disables it.
    EXPECT_EQ(TabChain(f.FlatDsn1), (Chain{f.FlatDsn1, f.FlatDsn2, f.FlatDsn3, f.FlatDsn4, f.FlatDsn5, f.FlatDsn6,
                                           f.FlatTemp, f.FlatBack, f.FlatClose}));
    // Back to the menu by the keyboard alone.
    f.FlatBack->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.FlatBack, Qt::Key_Space);
    EXPECT_EQ(f.MenuMode, 0);
    EXPECT_TRUE(dlg->errors.isEmpty());
}

TEST_F(MainFrm, EveryButtonHasAJapaneseHint)
{
    TMainFrm& f = Start();
    // Matches one character from the hiragana and katakana blocks, U+3040 to U+30FF, or from the
    // common ideographs, U+4E00 to U+9FFF. A hint that was left in English has none of them.
    const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
    for (const TFlatButton2* b : f.findChildren<TFlatButton2*>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->toolTip().contains(japanese)) << b->toolTip().toStdString();
    }
    struct Case {
        TFlatButton2* b;
        const char* shortcut;
    };
    // The shortcuts belong in the hints because they are shown nowhere on the buttons. Two rows
    // share Ctrl+S, as saving a sheet and saving a template happen on different screens.
    const std::array<Case, 6> cases{{
        {f.FlatCloth, "(Ctrl+O)"},
        {f.FlatScan, "(スペース"},
        {f.FlatSave, "(Ctrl+S)"},
        {f.FlatTemp, "(Ctrl+S)"},
        {f.FlatBack, "(Esc)"},
        {f.FlatMake, "Enter"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut);
        EXPECT_TRUE(c.b->toolTip().contains(QString::fromUtf8(c.shortcut)));
    }
    // So do the mural's columns and rows.
    for (const QSpinBox* spin : {f.SpinMuralColumns, f.SpinMuralRows}) {
        EXPECT_TRUE(spin->toolTip().contains(japanese));
        EXPECT_TRUE(spin->toolTip().contains(QStringLiteral("1〜8")));
    }
    EXPECT_NE(f.SpinMuralColumns->toolTip(), f.SpinMuralRows->toolTip());
    // The reduction types say how they differ.
    EXPECT_TRUE(f.FlatRdc0->toolTip().startsWith(QStringLiteral("減色タイプ1: ")));
    EXPECT_TRUE(f.FlatRdc1->toolTip().startsWith(QStringLiteral("減色タイプ2: ")));
    // mid(7) skips the prefix up to and including its colon. The number in it differs anyway, so
    // comparing the whole hints would prove nothing about the explanations.
    EXPECT_NE(f.FlatRdc0->toolTip().mid(7), f.FlatRdc1->toolTip().mid(7));
}

// ---- Japanese everywhere ----------------------------------------------------------

TEST(JapaneseDialogs, MessageBoxesAndQtsOwnTexts)
{
    // The last argument chooses between a plain message with one button and a question with Yes
    // and No.
    const auto warning = MessageBoxCreate(nullptr, QStringLiteral("画像を保存できませんでした。"), false);
    ASSERT_EQ(warning->buttons().size(), 1);
    EXPECT_EQ(warning->buttons()[0]->text(), QStringLiteral("OK"));
    EXPECT_EQ(warning->text(), QStringLiteral("画像を保存できませんでした。"));
    const auto question = MessageBoxCreate(nullptr, QStringLiteral("上書きしますか?"), true);
    ASSERT_NE(question->button(QMessageBox::Yes), nullptr);
    EXPECT_EQ(question->button(QMessageBox::Yes)->text(), QStringLiteral("はい"));
    EXPECT_EQ(question->button(QMessageBox::No)->text(), QStringLiteral("いいえ"));
    // Pressing Enter without reading must not overwrite a file, so No is the default.
    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));

    // Qt's own texts (the file dialogs' buttons and overwrite question).
    const QString overwrite = QStringLiteral("%1 already exists.\nDo you want to replace it?");
    ASSERT_TRUE(LanguageInstall(LanguageJapanese)) << "Qt's Japanese translations (qt6-translations-l10n) are not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", qPrintable(overwrite)), overwrite);
    // English is Qt's own.
    ASSERT_TRUE(LanguageInstall(LanguageEnglish)) << "the window's English is not built into the program";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // The installed language is shared by the whole process, so Japanese is put back for the tests
    // that follow.
    LanguageInstall(LanguageJapanese);
}

// ---- Files the window writes ----------------------------------------------------

TEST_F(MainFrm, ASettingsFileWithABadLineIsKeptAtClose)
{
    // Uses the global only to turn a fixture record into the text form of a registration. Once
    // that is in the file's text, the settings are forgotten, so the window can know it only by
    // reading the file.
    RegStrSet(FixtureRecord(QStringLiteral("HNI_0001.bin")));
    const QByteArray ini = "[Setup]\nRegStr=" + RegStr.toLatin1() + "\nDsnType=3\n[broken\n";
    ForgetSettings();
    const QString file = dir.filePath(QStringLiteral("Setup.ini"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    TMainFrm& f = Start();
    // The good lines before the damaged one still count: the registered name and the kind are
    // taken over, and the damage is reported once.
    EXPECT_NE(f.LabelName->text(), QStringLiteral("ミシン利用者: だれか さん / どこかの 村"));
    EXPECT_EQ(DsnType, 3);
    EXPECT_EQ(dlg->errors.size(), 1);  // the user learns the file was damaged
    f.close();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Rewriting the file would throw away what could not be read, so the close must leave it as it
    // was, byte for byte, with no backup beside it.
    EXPECT_EQ(kept.readAll(), ini);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
}

// Takes the place of the system's write call and behaves like write() on a full disk: it returns
// -1 and sets errno to ENOSPC, from which the window gets its reason.
long diskFull(int, const void*, unsigned long)
{
    errno = ENOSPC;
    return -1;
}

TEST_F(MainFrmRegistered, SavesGoThroughLinksAndKeepEarlierFiles)
{
    TMainFrm& f = *frm;
    Open(Picture(QStringLiteral("photo.png")));
    f.FlatMakeExecute();
    ASSERT_EQ(f.MenuMode, 2);

    // A link stays a link; the picture lands in the file it names.
    ASSERT_TRUE(QFile::link(QStringLiteral("target.png"), dir.filePath(QStringLiteral("link.png"))));
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("link.png")));
    f.FlatSaveExecute();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("link.png"))).isSymLink());
    EXPECT_EQ(QImageReader(dir.filePath(QStringLiteral("target.png"))).format(), QByteArray("png"));

    // The disk fills up: the earlier file stays whole and the reason is shown.
    SetOutputWriteCall(diskFull);
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("target.png")));
    const QByteArray earlier = [&] {
        QFile t(dir.filePath(QStringLiteral("target.png")));
        return t.open(QIODevice::ReadOnly) ? t.readAll() : QByteArray();
    }();
    f.FlatSaveExecute();
    f.FlatTmTpExecute();
    click(f.FlatDsn4);
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("target.png")));
    f.FlatTempExecute();
    // Restored before the first ASSERT. A failing ASSERT leaves the test at once, and later tests
    // would then be unable to write.
    SetOutputWriteCall(nullptr);
    ASSERT_EQ(dlg->errors.size(), 2);
    for (const QString& e : dlg->errors)
        EXPECT_TRUE(e.contains(QStringLiteral("ディスクの空きが足りません。"))) << e.toStdString();
    QFile t(dir.filePath(QStringLiteral("target.png")));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // The old bytes can only survive if the new ones are not written straight into the file, so
    // this fails as soon as a save truncates its target first.
    EXPECT_EQ(t.readAll(), earlier);
    EXPECT_TRUE(dlg->questions.isEmpty());
}

}  // namespace

// ---- Designs read back -------------------------------------------------------------

namespace {

// Gives an empty array if the file cannot be opened, so a comparison with real bytes fails without
// a separate check.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Our framed sheet of a record, as the making step saves it.
QImage SheetOf(const TMori& m, int size, int dsnType)
{
    // The record's size decides between four linked codes and a single one, while dsnType goes
    // only to the frame around them. The two have to match, as nothing here checks it.
    QImage sheet;
    if (size == MoriSize)
        MoriToProQR(m, sheet);
    else
        MoriToQR(m, sheet);
    FrameQRSheet(sheet, QStringLiteral("t"), dsnType, QStringLiteral("ZEMBRIK"));
    return sheet;
}

// Turns one module of the code to the other colour, reading its present shade first so that it
// changes in any case. A version-19 symbol has 17 + 4 * 19 = 93 modules a side, so (92, 92) is its
// last corner. It only fits sheets of a single symbol of that version. A scanner's error
// correction would hide the damage, so whoever notices it must check more closely than a scanner.
void FlipFirstDataModule(QImage& sheet)
{
    // Module (92, 92) of a version-19 symbol at 2 pixels a module: the
    // first bit of the first codeword.
    const int x = QRSheetMargin + 8 + 2 * 92, y = QRSheetTitleBand + 8 + 2 * 92;
    const QRgb to = qGray(sheet.pixel(x, y)) < 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            sheet.setPixel(x + dx, y + dy, to);
}

}  // namespace

// Takes a design file of another player through the view screen: show it, make its QR sheet, step
// through the codes and save it in three forms. At each stage the bytes must stay those of the
// file, with the other player's names in them.
TEST_F(MainFrmRegistered, AcnlFileOpensAndItsSheetReadsBackWithItsOwnIdentity)
{
    TMainFrm& f = *frm;
    // A PRO design of someone else: the shirt fixture with its own names.
    const QString acnl = dir.filePath(QStringLiteral("shirt.acnl"));
    ASSERT_TRUE(QFile::copy(Fixtures + QStringLiteral("/pro_shirt_short.bin"), acnl));
    const QByteArray bytes = FileBytes(acnl);
    dlg->openAnswers.push_back(acnl);
    click(f.LabelRead);
    ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(f.MenuMode, 4);
    EXPECT_TRUE(f.Layout4->isVisible());
    EXPECT_TRUE(f.FlatBack->isVisible());
    EXPECT_EQ(dlg->opens.back().title, QStringLiteral("QRコードの画像またはデザインのファイルを選択"));
    const TMori m = FixtureRecord(QStringLiteral("pro_shirt_short.bin"));
    const auto [player, village] = MoriGetNames(m);
    EXPECT_EQ(f.Layout4->LabelAuthor->text(), QStringLiteral("作者 : ") + QString::fromStdU16String(player));
    EXPECT_EQ(f.Layout4->LabelVillage->text(), QStringLiteral("村 : ") + QString::fromStdU16String(village));
    EXPECT_EQ(f.Layout4->LabelKind->text(), QStringLiteral("種類 : PRO シャツ 半袖"));
    EXPECT_EQ(f.Layout4->Viewer->Bitmap().size(), QSize(640, 640));

    // Its QR sheet, made again, reads back to the same bytes.
    const QString registered = RegStr;
    click(f.Layout4->FlatQR);
    ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(f.MenuMode, 2);
    // Reads the sheet from the window's picture, without a file in between, and compares the full
    // record including its length.
    const TDesignRead back = ReadDesignPictures({{QStringLiteral("sheet"), f.ImageViewer2->Bitmap()}});
    ASSERT_TRUE(back.ok()) << back.detail.toStdString();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back.record.data()), back.size), bytes);
    // Showing and remaking someone else's design must not turn its owner into the registered
    // player.
    EXPECT_EQ(RegStr, registered);
    // Its codes one at a time, as on any result.
    click(f.FlatScan);
    EXPECT_TRUE(f.ScanView->isVisible());
    EXPECT_EQ(f.ScanView->Count(), 4);
    EXPECT_EQ(f.ScanView->PlaceText(), QStringLiteral("1/4"));
    click(f.FlatScan);
    EXPECT_FALSE(f.ScanView->isVisible());
    click(f.FlatBack);
    // Back leads to the design view and not to the making screen, because that is where this sheet
    // was made.
    EXPECT_EQ(f.MenuMode, 4);

    // Saved as pictures (real size and ten times) and as a record file.
    const QString small = dir.filePath(QStringLiteral("a.png"));
    const QString large = dir.filePath(QStringLiteral("b.png"));
    const QString record = dir.filePath(QStringLiteral("c.acnl"));
    // Three answers in the order of the three clicks below, each used up by one dialog.
    dlg->saveAnswers = {small, large, record};
    click(f.Layout4->FlatPicture);
    click(f.Layout4->FlatPicture10);
    click(f.Layout4->FlatRecord);
    EXPECT_TRUE(dlg->errors.isEmpty());
    // The shirt is 64 x 64 design pixels, saved once at one pixel each and once at ten.
    EXPECT_EQ(QImage(small).size(), QSize(64, 64));
    EXPECT_EQ(QImage(large).size(), QSize(640, 640));
    EXPECT_EQ(FileBytes(record), bytes);
    click(f.FlatBack);
    EXPECT_EQ(f.MenuMode, 0);
}

// Shows how a dropped picture is judged by its contents: a sheet with a design in it opens that
// design, with or without a registration.
TEST_F(MainFrm, DroppedSheetOpensTheDesignAndWrongFilesAreSaid)
{
    TMainFrm& f = Start();
    auto drop = [&](const QString& path) { return DropOnWindow(f, path); };
    // Unregistered: a sheet of a design opens that design.
    const QString sheet = dir.filePath(QStringLiteral("QR_CODE.png"));
    ASSERT_TRUE(SheetOf(FixtureRecord(QStringLiteral("HNI_0001.bin")), MoriPlainSize, 0).save(sheet));
    EXPECT_TRUE(drop(sheet));
    EXPECT_EQ(f.MenuMode, 4);
    EXPECT_EQ(f.Layout4->LabelAuthor->text(), QStringLiteral("作者 : あつこ"));
    // The sheet holds the same record as the screenshot that registers a player elsewhere. It is a
    // design to look at here, so nobody must be registered by it.
    EXPECT_TRUE(RegStr.isEmpty());
    // A record file of the wrong size is refused with a message.
    const QString odd = dir.filePath(QStringLiteral("odd.acnl"));
    {
        QFile out(odd);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(100, 'x'));
    }
    // The drop counts as accepted although the file is no design. A recognised extension is enough
    // for that, and the window then explains what is wrong, with the earlier design still on the
    // screen.
    EXPECT_TRUE(drop(odd));
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_EQ(dlg->errors[0], QStringLiteral("マイデザインのファイルではありません。"));
    EXPECT_EQ(f.MenuMode, 4);
}

// A dropped photo of many megapixels is not decoded while it is dragged:
// it opens as a picture to design from, even when it shows codes.
TEST_F(MainFrmRegistered, DroppedBigPictureOpensAsAPicture)
{
    TMainFrm& f = *frm;
    const QImage sheet = SheetOf(FixtureRecord(QStringLiteral("HNI_0001.bin")), MoriPlainSize, 0);
    // The smallest whole factor that brings the sheet to at least 16.5 million pixels. For a sheet
    // of 400 x 400 the root of 16.5e6 / 160000 is 10.2, so the factor is 11 and the picture has
    // 4400 x 4400 = 19.4 million. A whole factor keeps the modules square and even, so the codes
    // remain readable in principle.
    const int scale = int(std::ceil(std::sqrt(16.5e6 / (double(sheet.width()) * sheet.height()))));
    const QString big = dir.filePath(QStringLiteral("big sheet.jpg"));
    ASSERT_TRUE(sheet.scaled(sheet.size() * scale).save(big, "JPEG", 90));
    EXPECT_TRUE(DropOnWindow(f, big));
    EXPECT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.MenuMode, 1);
}

TEST_F(MainFrmRegistered, SheetThatDoesNotReadBackIsNeverShown)
{
    TMainFrm& f = *frm;
    Open(Picture(QStringLiteral("sunset.png"), {160, 240}));
    // The plain kind, because the damage is aimed at a module of the one large symbol on its
    // sheet.
    click(f.FlatDsns()[0]);
    // The seam changes the sheet after it is drawn and before it is checked. It is process-wide
    // and is taken out right after the click, ahead of the ASSERT that could leave the test early.
    SetSheetSeam(FlipFirstDataModule);
    click(f.FlatMake);
    SetSheetSeam(nullptr);
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_TRUE(dlg->errors[0].contains(QStringLiteral("保存していません"))) << dlg->errors[0].toStdString();
    EXPECT_EQ(f.MenuMode, 1);
    // The failed sheet must not reach the result viewer either, where it could be photographed or
    // saved later.
    EXPECT_TRUE(f.ImageViewer2->Bitmap().isNull());
    // Without the fault the same design goes through.
    click(f.FlatMake);
    EXPECT_EQ(f.MenuMode, 2);
}
