// The window never loses a player's work: the focus lands on each screen's
// main control, the window's keys come before a footer tile that happens to
// hold the focus, closing asks while work is unsaved, a sheet is never saved
// over its own picture, and a dropped screenshot asks before replacing
// another player's registration.

#include "app/uMainFrm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/uDesignViewScreen.h"
#include "settings/uReg.h"
#include "design/uDesignPipeline.h"
#include "ui/uCropView.h"
#include "scripted_dialogs.h"
#include "ui/uImageViewer.h"
#include "ui/uScanView.h"
#include "window_fixture.h"

namespace {

const QString Fixtures = QStringLiteral(ZEMBRIK_FIXTURES);

class MainFrmWork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetSettingsFile(dir.filePath(QStringLiteral("Setup.ini")));
        ForgetSettings();
        if (registered)
            SaveFixtureRegistration();
        Start();
    }
    void TearDown() override
    {
        frm.reset();
        SetSettingsFile(QString());
        ForgetSettings();
    }
    TMainFrm& Start()
    {
        frm = StartWindow(&dlg, true);
        return *frm;
    }
    QString Picture(const QString& name, QSize size = {120, 90})
    {
        QImage img(size, QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x * 2, y * 2, (x ^ y) & 0xFF));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    void Open(const QString& path) { OpenThroughDialog(*frm, *dlg, path); }
    bool Drop(const QString& path) { return DropOnWindow(*frm, path); }
    // Presses key where the focus is, as the keyboard would.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : frm.get(), key, mods);
    }

    bool registered = true;
    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> frm;
    TScriptedDialogs* dlg = nullptr;
};

// A first start: nobody registered, no settings file.
class MainFrmFirstStart : public MainFrmWork
{
protected:
    MainFrmFirstStart() { registered = false; }
};

void click(QWidget* w)
{
    ClickMiddle(w);
}

QColor textColor(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

// A message with the file names taken out holds no English words.
bool Japanese(QString text, const QStringList& names)
{
    for (const QString& n : names)
        text.remove(n);
    return !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")));
}

TEST_F(MainFrmWork, EveryScreenChangePutsTheFocusOnTheScreensMainControl)
{
    TMainFrm& f = *frm;
    EXPECT_EQ(QApplication::focusWidget(), f.FlatCloth);
    // Each step as the player takes it, and where the focus must be after it.
    struct Step {
        const char* what;
        std::function<void()> run;
        int screen;
        QWidget* focus;
    };
    QFile::copy(Fixtures + QStringLiteral("/pro_shirt_short.bin"), dir.filePath(QStringLiteral("shirt.acnl")));
    const std::array<Step, 9> steps{{
        {"open", [&] { Open(Picture(QStringLiteral("photo.png"))); }, 1, f.EditDsnName},
        {"make", [&] { f.FlatMakeExecute(); }, 2, f.ImageViewer2},
        {"scan mode and out", [&] { f.FlatScanExecute(); Key(Qt::Key_Escape); }, 2, f.ImageViewer2},
        {"back to the design", [&] { Key(Qt::Key_Escape); }, 1, f.EditDsnName},
        {"back to the menu", [&] { f.FlatBackExecute(); }, 0, f.FlatCloth},
        {"template", [&] { f.FlatTmTpExecute(); }, 3, f.FlatTemp},
        {"back from the template", [&] { Key(Qt::Key_Escape); }, 0, f.FlatCloth},
        {"read a design back", [&] { f.OpenDesignFiles({dir.filePath(QStringLiteral("shirt.acnl"))}); }, 4,
         f.Layout4->Viewer},
        {"back from it", [&] { f.FlatBackExecute(); }, 0, f.FlatCloth},
    }};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Wherever the focus was before, a footer tile included.
        f.FlatClose->setFocus(Qt::TabFocusReason);
        s.run();
        ASSERT_EQ(f.MenuMode, s.screen);
        EXPECT_EQ(QApplication::focusWidget(), s.focus);
    }
    EXPECT_TRUE(dlg->errors.isEmpty());
}

TEST_F(MainFrmWork, TheWindowsKeysComeBeforeAFocusedFooterTile)
{
    TMainFrm& f = *frm;
    Open(Picture(QStringLiteral("photo.png")));
    f.FlatMakeExecute();
    ASSERT_EQ(f.MenuMode, 2);
    // Space on the result is scan mode, even from the back tile.
    f.FlatBack->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Space);
    EXPECT_EQ(f.MenuMode, 2);
    EXPECT_TRUE(f.FlatScan->Down());
    EXPECT_TRUE(f.ScanView->isVisible());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(f.FlatScan->Down());
    EXPECT_EQ(f.MenuMode, 2);
    // Ctrl+S saves from the close tile.
    f.FlatClose->setFocus(Qt::TabFocusReason);
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("keys.png")));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("keys.png"))));
    EXPECT_TRUE(f.isVisible());
    // Esc from the close tile goes back; Ctrl+O from it opens.
    f.FlatClose->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Escape);
    EXPECT_EQ(f.MenuMode, 1);
    f.FlatClose->setFocus(Qt::TabFocusReason);
    dlg->openAnswers.push_back(Picture(QStringLiteral("other.png")));
    Key(Qt::Key_O, Qt::ControlModifier);
    f.WaitForPictureLoad();
    EXPECT_EQ(f.LabelFile->text(), QStringLiteral("ファイル名 : other.png"));
    EXPECT_TRUE(f.isVisible());
    // Where no shortcut takes Space, the focused tile still answers it.
    f.FlatBack->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Space);
    EXPECT_EQ(f.MenuMode, 0);
    EXPECT_TRUE(dlg->errors.isEmpty());
}

TEST_F(MainFrmWork, ClosingAsksWhileASheetOrAnEditedDesignIsNotSaved)
{
    const QString photo = Picture(QStringLiteral("photo.png"));
    // What the player did before pressing ✕, and whether closing asks.
    struct Case {
        const char* what;
        std::function<void(TMainFrm&)> run;
        bool asks;
    };
    const std::array<Case, 6> cases{{
        {"nothing but opening a picture", [&](TMainFrm&) { Open(photo); }, false},
        {"another kind chosen", [&](TMainFrm& f) { Open(photo); f.FlatDsnExecute(f.FlatDsn4); }, true},
        {"the name typed", [&](TMainFrm& f) { Open(photo); QTest::keyClicks(f.EditDsnName, QStringLiteral("x")); }, true},
        {"a sheet made", [&](TMainFrm& f) { Open(photo); f.FlatMakeExecute(); }, true},
        {"a sheet made and saved",
         [&](TMainFrm& f) {
             Open(photo);
             f.FlatMakeExecute();
             dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("saved.png")));
             f.FlatSaveExecute();
         },
         false},
        {"saved, then changed again",
         [&](TMainFrm& f) {
             Open(photo);
             f.FlatMakeExecute();
             dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("saved.png")));
             f.FlatSaveExecute();
             f.FlatBackExecute();
             f.FlatRdcExecute(f.FlatRdc1);
         },
         true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMainFrm& f = Start();
        c.run(f);
        dlg->questions.clear();
        // Enter on the close tile, as a slip of the keyboard would press it.
        f.FlatClose->setFocus(Qt::TabFocusReason);
        Key(Qt::Key_Return);
        if (c.asks) {
            ASSERT_EQ(dlg->questions.size(), 1);
            EXPECT_EQ(dlg->questions[0], QStringLiteral("保存していないQRコードまたはデザインがあります。保存しないで終了しますか?"));
            // "いいえ" (the default) keeps the window and the work.
            EXPECT_TRUE(frm->isVisible());
            dlg->confirmAnswer = true;
            frm->FlatCloseExecute();
            EXPECT_EQ(dlg->questions.size(), 2);
        } else {
            EXPECT_TRUE(dlg->questions.isEmpty());
        }
        EXPECT_FALSE(frm->isVisible());
        EXPECT_TRUE(dlg->errors.isEmpty());
    }
}

TEST_F(MainFrmWork, ASheetIsNeverSavedOverThePictureItWasMadeFrom)
{
    TMainFrm& f = *frm;
    struct Case {
        const char* picture;
        const char* title;  // the design name, as opened or typed
        const char* offered;
    };
    // The offered name is the design name and "_QR", and never the picture's.
    constexpr std::array<Case, 2> cases{{
        {"chelsea.png", "chelsea", "chelsea_QR.png"},
        {"sky_QR.png", "sky", "sky_QR_2.png"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const QString photo = Picture(QString::fromLatin1(c.picture));
        QFile in(photo);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray before = in.readAll();
        in.close();
        Open(photo);
        f.EditDsnName->setText(QString::fromLatin1(c.title));
        f.FlatMakeExecute();
        ASSERT_EQ(f.MenuMode, 2);
        dlg->errors.clear();
        // The picture's own name typed over the offer.
        const size_t asked = dlg->saves.size();
        dlg->saveAnswers.push_back(photo);
        f.FlatSaveExecute();
        ASSERT_EQ(dlg->saves.size(), asked + 1);
        EXPECT_EQ(QDir(dlg->saves.back().folder), QDir(dir.path()));
        EXPECT_EQ(dlg->saves.back().fileName, QString::fromLatin1(c.offered));
        ASSERT_EQ(dlg->errors.size(), 1);
        EXPECT_TRUE(dlg->errors[0].startsWith(QStringLiteral("デザインの元になったファイルには保存できません。")));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), before);
        in.close();
        EXPECT_TRUE(f.Unsaved);
        f.FlatBackExecute();
    }
}

TEST_F(MainFrmWork, ADroppedScreenshotAsksBeforeReplacingAnotherPlayer)
{
    TMainFrm& f = *frm;
    ASSERT_EQ(f.LabelName->text(), QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村"));
    const QString registered = RegStr;
    // Another player's sheet, saved under the sewing machine's kind of name.
    TMori other = FixtureRecord(QStringLiteral("HNI_0001.bin"));
    MoriPutText(other, u"ゆうた", MoriPlayerOffset, MoriNameUnits);
    MoriPutText(other, u"みなと", MoriVillageOffset, MoriNameUnits);
    const QString otherShot = dir.filePath(QStringLiteral("HNI_0100.jpg"));
    ASSERT_TRUE(MakeDesignSheet(other, QStringLiteral("みなと"), 0, QString()).save(otherShot, "JPG", 95));

    // The same player again: nothing to ask.
    EXPECT_TRUE(Drop(Fixtures + QStringLiteral("/HNI_0001.jpg")));
    EXPECT_TRUE(dlg->questions.isEmpty());
    EXPECT_EQ(RegStr, registered);
    // Another: asked with both names; "いいえ" keeps the registration.
    EXPECT_TRUE(Drop(otherShot));
    ASSERT_EQ(dlg->questions.size(), 1);
    EXPECT_TRUE(dlg->questions[0].contains(QStringLiteral("あつこ さん / ひだまり 村")));
    EXPECT_TRUE(dlg->questions[0].contains(QStringLiteral("ゆうた さん / みなと 村")));
    EXPECT_EQ(RegStr, registered);
    EXPECT_EQ(f.LabelName->text(), QStringLiteral("ミシン利用者: あつこ さん / ひだまり 村"));
    // "はい" replaces it.
    dlg->confirmAnswer = true;
    EXPECT_TRUE(Drop(otherShot));
    EXPECT_EQ(dlg->questions.size(), 2);
    EXPECT_NE(RegStr, registered);
    EXPECT_EQ(f.LabelName->text(), QStringLiteral("ミシン利用者: ゆうた さん / みなと 村"));
    EXPECT_TRUE(dlg->errors.isEmpty());
}

// ---- Always clear --------------------------------------------------------------

TEST_F(MainFrmFirstStart, TheMenuSaysWhyMakingWaitsForARegistration)
{
    TMainFrm& f = *frm;
    ASSERT_FALSE(f.FlatCloth->isEnabled());
    EXPECT_EQ(f.LabelClothsub->text(), QStringLiteral("まず利用者登録をして下さい (QRコードの画像か名前で)"));
    const QString why =
        QStringLiteral("マイデザインを作るには、先に利用者登録をして下さい。ミシンで保存したQRコードの画像を選ぶか、"
                       "名前と村の名前を入力します。");
    // A click on the greyed entry, its label or Ctrl+O: the message line says
    // why, and no dialog opens.
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const std::array<Case, 3> cases{{
        {"the tile", [&] { click(f.FlatCloth); }},
        {"the label", [&] { click(f.LabelCloth); }},
        {"Ctrl+O", [&] { Key(Qt::Key_O, Qt::ControlModifier); }},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.ErrorSet(QString(), 0xFFFF0000);
        c.run();
        EXPECT_TRUE(f.LabelError->isVisible());
        EXPECT_EQ(f.LabelError->text(), why);
        EXPECT_EQ(textColor(f.LabelError), QColor(Qt::red));
        EXPECT_TRUE(dlg->opens.empty());
        EXPECT_EQ(f.MenuMode, 0);
    }
    // Registering says so in the past tense, with the names, in black, and
    // the entry reads as before.
    dlg->openAnswers.push_back(Fixtures + QStringLiteral("/HNI_0001.jpg"));
    f.FlatUserExecute();
    EXPECT_EQ(f.LabelError->text(), QStringLiteral("あつこ さん / ひだまり 村 で登録しました。"));
    EXPECT_EQ(textColor(f.LabelError), QColor(Qt::black));
    EXPECT_EQ(f.LabelClothsub->text(), QStringLiteral("一枚の画像からマイデザインを作成します"));
    EXPECT_TRUE(f.FlatCloth->isEnabled());
}

TEST_F(MainFrmFirstStart, ARedMessageGoesWhenADialogOrASuccessFollows)
{
    TMainFrm& f = *frm;
    const QString photo = Picture(QStringLiteral("photo.png"));
    // A picture that is not the sewing machine's: red.
    dlg->openAnswers.push_back(photo);
    f.FlatUserExecute();
    ASSERT_TRUE(f.LabelError->isVisible());
    ASSERT_EQ(textColor(f.LabelError), QColor(Qt::red));
    // A box that tells of another failure replaces it.
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    f.OpenDesignFiles({text.fileName()});
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_FALSE(f.LabelError->isVisible());
    // Red again, then a registration that works: its own words, in black.
    dlg->openAnswers.push_back(photo);
    f.FlatUserExecute();
    ASSERT_EQ(textColor(f.LabelError), QColor(Qt::red));
    dlg->openAnswers.push_back(Fixtures + QStringLiteral("/HNI_0001.jpg"));
    f.FlatUserExecute();
    EXPECT_EQ(textColor(f.LabelError), QColor(Qt::black));
}

// A player who chose Japanese: every message is Japanese, Qt's own texts
// included, and on a desktop of another language the file dialogs are Qt's.
TEST_F(MainFrmWork, EveryTextIsJapaneseWhenJapaneseIsChosen)
{
    TMainFrm& f = *frm;
    f.LanguageSet(QStringLiteral("ja"));
    // What the player can read back by mistake, and saves that fail.
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    const QString jpeg = dir.filePath(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(QImage(Picture(QStringLiteral("whole.png"))).save(jpeg, "JPG"));
    QFile cut(jpeg);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    cut.close();
    QFile record(dir.filePath(QStringLiteral("short.acnl")));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write("short");
    record.close();
    const QStringList names{QDir::toNativeSeparators(dir.path()), QStringLiteral("notes.png"),
                            QStringLiteral("cut.jpg"), QStringLiteral("short.acnl"), QStringLiteral("missing/sheet.png"), QStringLiteral("PNG"),
                            QStringLiteral("JPEG"), QStringLiteral("BMP")};
    for (const QString& path : {text.fileName(), jpeg, record.fileName()})
        f.OpenDesignFiles({path});
    Open(Picture(QStringLiteral("photo.png")));
    f.FlatMakeExecute();
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("missing/sheet.png")));
    f.FlatSaveExecute();
    ASSERT_EQ(dlg->errors.size(), 4);
    for (const QString& e : dlg->errors)
        EXPECT_TRUE(Japanese(e, names)) << e.toStdString();
    EXPECT_EQ(dlg->saves.back().title, QStringLiteral("QRコードを保存します"));

    // Qt's own texts: the file dialog's buttons and its overwrite question.
    const QString overwrite = QStringLiteral("%1 already exists.\nDo you want to replace it?");
    EXPECT_NE(QCoreApplication::translate("QFileDialog", qPrintable(overwrite)), overwrite);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    // The desktop's own dialog would speak English: Qt's is used.
    const TFileAsk ask{QStringLiteral("QRコードを保存します"), QStringLiteral("PNGファイル (*.png)"), dir.path(),
                       QStringLiteral("a.png"), QStringLiteral("png")};
    const auto english =
        FileDialogCreate(&f, ask, QFileDialog::AcceptSave, QFileDialog::AnyFile, QLocale(QLocale::English));
    EXPECT_TRUE(english->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(english->windowTitle(), ask.title);
    const auto japanese =
        FileDialogCreate(&f, ask, QFileDialog::AcceptSave, QFileDialog::AnyFile, QLocale(QLocale::Japanese));
    EXPECT_FALSE(japanese->testOption(QFileDialog::DontUseNativeDialog));
}

TEST_F(MainFrmWork, KindLineAndTemplateTitleNameTheKind)
{
    TMainFrm& f = *frm;
    Open(Picture(QStringLiteral("photo.png")));
    f.FlatDsnExecute(f.FlatDsn4);
    // The name field says "デザイン名"; the line under it names the kind.
    EXPECT_EQ(f.LabelDsn->text(), QStringLiteral("デザインの種類 : PRO シャツ 長袖"));
    f.FlatBackExecute();
    f.FlatTmTpExecute();
    f.FlatTempExecute();
    ASSERT_FALSE(dlg->saves.empty());
    EXPECT_EQ(dlg->saves.back().title, QStringLiteral("PRO シャツ 長袖 の型紙を保存します"));
}

TEST_F(MainFrmWork, TheMenuStaysInTheMiddleOfALargeWindow)
{
    TMainFrm& f = *frm;
    const QPoint user = f.FlatUser->pos(), label = f.LabelUser->pos();
    f.ErrorSet(QStringLiteral("テスト"), 0xFF000000);
    const QPoint line = f.LabelError->pos();
    f.resize(1280, 960);
    QCoreApplication::processEvents();
    const QPoint d((f.Layout0->width() - 640) / 2, (f.Layout0->height() - 420) / 2);
    ASSERT_GT(d.x(), 0);
    ASSERT_GT(d.y(), 0);
    EXPECT_EQ(f.FlatUser->pos(), user + d);
    EXPECT_EQ(f.LabelUser->pos(), label + d);
    EXPECT_EQ(f.LabelError->pos(), line + d);
    EXPECT_TRUE(f.LabelError->isVisible());
    // The title band still spans the window.
    EXPECT_EQ(f.RectTitle->width(), f.width());
    f.resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.FlatUser->pos(), user);
}

// ---- Better designs from the first click -------------------------------------------

TEST_F(MainFrmFirstStart, APlayerWhoNeverChoseATypeStartsOnTypeThree)
{
    EXPECT_EQ(RdcType, RdcTypePerceptual);
    EXPECT_TRUE(frm->FlatRdc2->Down());
    EXPECT_EQ(frm->LabelRdc->text(), QStringLiteral("減色タイプ : タイプ3"));
    // A choice once stored is kept.
    RdcType = 0;
    frm->close();
    ForgetSettings();
    RdcType = 1;  // whatever was in memory, the file decides
    Start();
    EXPECT_EQ(RdcType, 0);
    EXPECT_TRUE(frm->FlatRdc0->Down());
}

// ---- The frame and the views -------------------------------------------------------

TEST_F(MainFrmWork, ANewPictureOpensOnTheLargestFrameAndAKindKeepsItsCentre)
{
    TMainFrm& f = *frm;
    f.FlatDsnExecute(f.FlatDsn0);
    Open(Picture(QStringLiteral("wide.png"), {300, 200}));
    // The largest square, in the middle; the whole picture one click away.
    EXPECT_EQ(f.CropView->Crop(), QRect(50, 0, 200, 200));
    EXPECT_TRUE(f.CropView->KeepAspect());
    EXPECT_TRUE(f.FlatCrop->Down());
    EXPECT_FALSE(f.Unsaved);
    // The design is that of the frame: the same as a square cut of the picture.
    const TMori framed = f.Mori;
    f.FlatCropExecute();
    EXPECT_TRUE(f.CropView->IsWhole());
    EXPECT_NE(f.Mori, framed);
    f.FlatCropExecute();
    EXPECT_EQ(f.Mori, framed);
    // Moved right, then another kind: the same centre, the largest of its shape.
    f.CropView->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f.CropView, Qt::Key_Right, Qt::ShiftModifier);
    const QPointF centre = QRectF(f.CropView->Crop()).center();
    f.FlatDsnExecute(f.FlatDsn6);
    const QRect shirt = f.CropView->Crop();
    EXPECT_NEAR(QRectF(shirt).center().x(), centre.x(), 1.0);
    EXPECT_TRUE(shirt.width() == 300 || shirt.height() == 200) << "the largest frame of the shirt's shape";
    EXPECT_TRUE(dlg->errors.isEmpty());
}

TEST_F(MainFrmWork, TheReadBackScreenFitsAndSavesWhereTheOthersDo)
{
    TMainFrm& f = *frm;
    const QString sheets = dir.filePath(QStringLiteral("sheets"));
    ASSERT_TRUE(QDir().mkpath(sheets));
    // A sheet saved first sets the folder of saves.
    Open(Picture(QStringLiteral("photo.png")));
    f.FlatMakeExecute();
    dlg->saveAnswers.push_back(QDir(sheets).filePath(QStringLiteral("first.png")));
    f.FlatSaveExecute();
    ASSERT_TRUE(QFile::exists(QDir(sheets).filePath(QStringLiteral("first.png"))));
    f.FlatBackExecute();
    f.FlatBackExecute();
    for (const QString& design : {QStringLiteral("/HNI_0001.bin"), QStringLiteral("/pro_shirt_short.bin")}) {
        SCOPED_TRACE(design.toStdString());
        const QString file = dir.filePath(QFileInfo(design).completeBaseName() + QStringLiteral(".acnl"));
        QFile::copy(Fixtures + design, file);
        f.OpenDesignFiles({file});
        ASSERT_EQ(f.MenuMode, 4);
        TDesignViewScreen* v = f.Layout4;
        // The whole design in view at the smallest window.
        const QImage& shown = v->Viewer->Bitmap();
        const double s = v->Viewer->BitmapScale();
        EXPECT_LE(shown.width() * s, v->Viewer->width());
        EXPECT_LE(shown.height() * s, v->Viewer->height());
        // Its tiles apart from each other and inside the screen.
        const std::array<QWidget*, 4> tiles{v->FlatPicture, v->FlatPicture10, v->FlatRecord, v->FlatQR};
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const QRect g(tiles[i]->mapTo(v, QPoint(0, 0)), tiles[i]->size());
            EXPECT_LE(g.bottom(), v->height() - 1);
            if (i > 0) {
                const QRect above(tiles[i - 1]->mapTo(v, QPoint(0, 0)), tiles[i - 1]->size());
                EXPECT_GT(g.top(), above.bottom() + 1);
            }
        }
        // Saves open where the sheet went.
        v->SaveRecord();
        EXPECT_EQ(QDir(dlg->saves.back().folder), QDir(sheets));
        f.FlatBackExecute();
    }
    EXPECT_TRUE(dlg->errors.isEmpty());
}

// ---- Record files ------------------------------------------------------------------

// A record file that is a FIFO is refused at once: the window never waits on
// it (a watcher sees whether anyone opened it for reading, and lets such a
// reader go), nor on a device; a good record still opens.
TEST_F(MainFrmWork, ARecordFileThatIsAFifoOrADeviceIsRefusedWithoutWaiting)
{
    TMainFrm& f = *frm;
    const QString fifo = dir.filePath(QStringLiteral("pipe.acnl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::atomic<bool> done{false}, waitedOn{false};
    std::thread watcher([&] {
        while (!done) {
            // Opening for writing without blocking works only while a
            // reader has the FIFO open; closing it ends that reader's wait.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                waitedOn = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    f.OpenDesignFiles({fifo});
    done = true;
    watcher.join();
    EXPECT_FALSE(waitedOn) << "the window opened the FIFO and waited for a writer";
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_EQ(dlg->errors[0], QStringLiteral("マイデザインのファイルではありません。"));
    EXPECT_EQ(f.MenuMode, 0);

    const QString zero = dir.filePath(QStringLiteral("zero.bin"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    EXPECT_TRUE(DropOnWindow(f, zero));
    ASSERT_EQ(dlg->errors.size(), 2);
    EXPECT_EQ(dlg->errors[1], QStringLiteral("マイデザインのファイルではありません。"));
    EXPECT_EQ(f.MenuMode, 0);

    // A good record still opens.
    const QString good = dir.filePath(QStringLiteral("good.acnl"));
    ASSERT_TRUE(QFile::copy(Fixtures + QStringLiteral("/HNI_0001.bin"), good));
    f.OpenDesignFiles({good});
    EXPECT_EQ(f.MenuMode, 4);
    EXPECT_EQ(dlg->errors.size(), 2);
}

}  // namespace
