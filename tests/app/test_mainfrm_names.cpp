// Registration by typed names, for players without a 3DS: refused names say
// why, a registration is replaced only after one question, and the typed
// names are what the window and every later design carry.

#include "app/uMainFrm.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "settings/uReg.h"
#include "design/uNewIdentity.h"
#include "scripted_dialogs.h"
#include "window_fixture.h"

namespace {

class MainFrmNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetSettingsFile(dir.filePath(QStringLiteral("Setup.ini")));
        ForgetSettings();
        Start();
    }
    void TearDown() override
    {
        frm.reset();
        SetSettingsFile(QString());
        ForgetSettings();
    }
    void Start()
    {
        auto d = std::make_unique<TScriptedDialogs>();
        dlg = d.get();
        frm = std::make_unique<TMainFrm>(std::move(d));
        frm->show();
    }
    // Types the names and presses the button, as the player would.
    void Register(const QString& player, const QString& village)
    {
        frm->EditRegPlayer->setText(player);
        frm->EditRegVillage->setText(village);
        QTest::mouseClick(frm->ButtonRegNames, Qt::LeftButton);
    }
    QString Message() const { return frm->LabelError->isVisible() ? frm->LabelError->text() : QString(); }

    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> frm;
    TScriptedDialogs* dlg = nullptr;
};

TEST_F(MainFrmNames, RefusedNamesSayWhyAndRegisterNothing)
{
    struct Case {
        const char* what;
        QString player, village, message;
    };
    const std::array<Case, 5> cases = {{
        {"no player", QString(), QStringLiteral("Mia"), QStringLiteral("名前を入力して下さい。")},
        {"spaces only", QStringLiteral("  "), QStringLiteral("Mia"), QStringLiteral("名前を入力して下さい。")},
        {"no village", QStringLiteral("Mia"), QString(), QStringLiteral("村の名前を入力して下さい。")},
        {"9 letters", QStringLiteral("Mia"), QStringLiteral("あいうえおかきくけ"),
         QStringLiteral("村の名前は8文字までです。")},
        {"an emoji", QStringLiteral("Mia\U0001F600"), QStringLiteral("Mia"),
         QStringLiteral("名前に、ゲームで表示できない文字 (絵文字など) が入っています。")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Register(c.player, c.village);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(frm->LabelError->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_TRUE(RegStr.isEmpty());
        EXPECT_FALSE(frm->FlatCloth->isEnabled());
    }
    EXPECT_TRUE(dlg->questions.isEmpty());
}

TEST_F(MainFrmNames, NamesRegisterAndReplaceOnlyAfterOneQuestion)
{
    TMainFrm& f = *frm;
    // Unregistered: nothing to ask; Enter in the village field registers.
    f.EditRegPlayer->setText(QStringLiteral(" Bartholo "));
    f.EditRegVillage->setText(QStringLiteral("あおぞら"));
    QTest::keyClick(f.EditRegVillage, Qt::Key_Return);
    EXPECT_TRUE(dlg->questions.isEmpty());
    EXPECT_EQ(f.LabelName->text(), QStringLiteral("ミシン利用者: Bartholo さん / あおぞら 村"));
    EXPECT_EQ(Message(), QStringLiteral("Bartholo さん / あおぞら 村 で登録しました。"));
    EXPECT_TRUE(f.FlatCloth->isEnabled());
    EXPECT_TRUE(f.EditRegPlayer->text().isEmpty());
    ASSERT_EQ(RegStr.size(), RegStrLength);
    const QString first = RegStr;
    // The identity a new game gives: a plain design's bytes after the palette.
    const TMoriIdentity id = RegIdentity();
    EXPECT_EQ(id[MoriIdHeadSize + 1], 0x0A);
    EXPECT_EQ(id[MoriIdHeadSize + 2], MoriPlainKind);
    EXPECT_TRUE(MoriIdentityHasNames(id, u"Bartholo", u"あおぞら"));

    // Kept at once, and read back by the next start.
    frm.reset();
    ForgetSettings();
    Start();
    EXPECT_EQ(RegStr, first);
    EXPECT_EQ(frm->LabelName->text(), QStringLiteral("ミシン利用者: Bartholo さん / あおぞら 村"));

    // The same names again keep the registration, IDs included, unasked.
    Register(QStringLiteral("Bartholo"), QStringLiteral("あおぞら"));
    EXPECT_TRUE(dlg->questions.isEmpty());
    EXPECT_EQ(RegStr, first);

    // Other names: one question with both, "いいえ" keeps everything.
    Register(QStringLiteral("ゆうた"), QStringLiteral("みなと"));
    ASSERT_EQ(dlg->questions.size(), 1);
    EXPECT_TRUE(dlg->questions[0].contains(QStringLiteral("Bartholo さん / あおぞら 村")));
    EXPECT_TRUE(dlg->questions[0].contains(QStringLiteral("ゆうた さん / みなと 村")));
    EXPECT_EQ(RegStr, first);
    EXPECT_EQ(frm->LabelName->text(), QStringLiteral("ミシン利用者: Bartholo さん / あおぞら 村"));
    // "はい" replaces it.
    dlg->confirmAnswer = true;
    Register(QStringLiteral("ゆうた"), QStringLiteral("みなと"));
    EXPECT_EQ(dlg->questions.size(), 2);
    EXPECT_NE(RegStr, first);
    EXPECT_EQ(frm->LabelName->text(), QStringLiteral("ミシン利用者: ゆうた さん / みなと 村"));
    EXPECT_TRUE(MoriIdentityHasNames(RegIdentity(), u"ゆうた", u"みなと"));
    EXPECT_TRUE(dlg->errors.isEmpty());
}

}  // namespace
