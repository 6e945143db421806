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
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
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

    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> frm;
    TScriptedDialogs* dlg = nullptr;
};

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
        {"nothing but opening a picture", [&](TMainFrm& f) { Open(photo); }, false},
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

}  // namespace
