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
#include <memory>

#include "app/DesignViewScreen.h"
#include "app/uReg.h"
#include "design/uDesignPipeline.h"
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
        auto d = std::make_unique<TScriptedDialogs>();
        dlg = d.get();
        frm = std::make_unique<TMainFrm>(std::move(d));
        frm->show();
        frm->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        return *frm;
    }
    QString Picture(const QString& name)
    {
        QImage img(120, 90, QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x * 2, y * 2, (x ^ y) & 0xFF));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    void Open(const QString& path)
    {
        dlg->openAnswers.push_back(path);
        frm->FlatClothExecute();
        frm->WaitForPictureLoad();
    }
    bool Drop(const QString& path)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frm.get(), &enter);
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frm.get(), &drop);
        frm->WaitForPictureLoad();
        return enter.isAccepted();
    }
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
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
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

}  // namespace
