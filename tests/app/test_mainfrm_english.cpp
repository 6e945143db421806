// The window in English: with English chosen every screen, message and
// dialog shows no Japanese besides the player's own data, Qt's own texts
// follow, the choice is kept, and choosing Japanese again restores every text.

#include "app/uMainFrm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <memory>

#include "app/uDesignViewScreen.h"
#include "app/uLanguage.h"
#include "settings/uReg.h"
#include "scripted_dialogs.h"
#include "window_fixture.h"

namespace {

const QString Fixtures = QStringLiteral(ZEMBRIK_FIXTURES);
// The fixture player's names: the game's texts, shown as they are.
const QStringList UserData{QStringLiteral("あつこ"), QStringLiteral("ひだまり")};

bool hasJapanese(QString text)
{
    for (const QString& d : UserData)
        text.remove(d);
    // The language choice names Japanese in Japanese.
    text.remove(QStringLiteral("日本語"));
    static const QRegularExpression japanese(
        QStringLiteral("[\\x{3000}-\\x{30FF}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return text.contains(japanese);
}

// Every text the widgets under root show: labels, buttons, hints, field
// prefixes. With shownOnly, only those of widgets on the screen; else all but
// a hidden message line (whose last message stays in it).
QStringList textsOf(TMainFrm* root, bool shownOnly)
{
    QStringList out;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!w->isVisible() && (shownOnly || w == root->LabelError))
            continue;
        const QString name = w->metaObject()->className() + QStringLiteral(" ") + w->objectName() + QStringLiteral(": ");
        if (auto* l = qobject_cast<QLabel*>(w))
            out << name + l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << name + b->text();
        if (auto* s = qobject_cast<QSpinBox*>(w))
            out << name + s->prefix() + s->suffix();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            out << name + e->placeholderText();
        if (!w->toolTip().isEmpty())
            out << name + w->toolTip();
    }
    out << root->windowTitle();
    return out;
}

class MainFrmEnglish : public ::testing::Test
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
        LanguageInstall(LanguageJapanese);
    }
    void Start() { frm = StartWindow(&dlg, false); }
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
    // No Japanese on the screen now, nor on the message line.
    void ExpectEnglishScreen(const char* screen)
    {
        SCOPED_TRACE(screen);
        for (const QString& t : textsOf(frm.get(), true))
            EXPECT_FALSE(hasJapanese(t)) << t.toStdString();
    }
    void ExpectEnglishMessage()
    {
        if (frm->LabelError->isVisible()) {
            EXPECT_FALSE(hasJapanese(frm->LabelError->text())) << frm->LabelError->text().toStdString();
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> frm;
    TScriptedDialogs* dlg = nullptr;
};

TEST_F(MainFrmEnglish, EveryScreenAndMessageSpeaksEnglish)
{
    TMainFrm& f = *frm;
    // The tests' desktop is Japanese: so is the window, until English is chosen.
    ASSERT_EQ(f.LabelUser->text(), QStringLiteral("利用者登録"));
    QTest::mouseClick(f.ButtonEnglish, Qt::LeftButton);
    EXPECT_EQ(Language, LanguageEnglish);
    EXPECT_TRUE(f.ButtonEnglish->isChecked());
    EXPECT_FALSE(f.ButtonJapanese->isChecked());
    EXPECT_EQ(f.LabelUser->text(), QStringLiteral("Register player"));
    EXPECT_EQ(f.LabelCloth->text(), QStringLiteral("Make a design"));
    EXPECT_EQ(f.LabelTemp->text(), QStringLiteral("Save template"));
    EXPECT_EQ(f.LabelRead->text(), QStringLiteral("Read QR codes"));
    // The game's names stay as the game shows them.
    EXPECT_TRUE(f.LabelName->text().contains(QStringLiteral("あつこ"))) << f.LabelName->text().toStdString();
    ExpectEnglishScreen("menu");

    // Registration's messages: a picture that is no screenshot, names refused.
    const QString photo = Picture(QStringLiteral("photo.png"));
    dlg->openAnswers.push_back(photo);
    f.FlatUserExecute();
    EXPECT_EQ(f.LabelError->text(), QStringLiteral("Please choose the QR code picture you saved from the sewing machine."));
    for (const QString& name : {QString(), QStringLiteral("ABCDEFGHI"), QStringLiteral("A\U0001F600")}) {
        f.EditRegPlayer->setText(name);
        f.EditRegVillage->setText(QStringLiteral("Bay"));
        QTest::mouseClick(f.ButtonRegNames, Qt::LeftButton);
        ASSERT_TRUE(f.LabelError->isVisible());
        ExpectEnglishMessage();
    }
    // Another player asks first.
    f.EditRegPlayer->setText(QStringLiteral("Mia"));
    QTest::mouseClick(f.ButtonRegNames, Qt::LeftButton);
    ASSERT_EQ(dlg->questions.size(), 1);

    // Design, result and saves.
    dlg->openAnswers.push_back(photo);
    f.FlatClothExecute();
    f.WaitForPictureLoad();
    ASSERT_EQ(f.MenuMode, 1);
    EXPECT_EQ(f.LabelDsn->text(), QStringLiteral("Design type: Standard design"));
    f.FlatDsnExecute(f.FlatDsn4);
    EXPECT_EQ(f.LabelDsn->text(), QStringLiteral("Design type: Long-sleeved shirt"));
    ExpectEnglishScreen("design, PRO kind");
    f.FlatDsnExecute(f.FlatDsn0);
    ExpectEnglishScreen("design, plain kind");
    f.FlatMakeExecute();
    ASSERT_EQ(f.MenuMode, 2);
    EXPECT_EQ(f.LabelError->text(), QStringLiteral("Made a sheet with 1 QR code."));
    ExpectEnglishScreen("result");
    dlg->saveAnswers.push_back(photo);  // the picture the design came from
    f.FlatSaveExecute();
    const QString sheet = dir.filePath(QStringLiteral("sheet.png"));
    dlg->saveAnswers.push_back(sheet);
    f.FlatSaveExecute();
    ExpectEnglishMessage();
    f.FlatBackExecute();
    f.FlatBackExecute();

    // Template.
    f.FlatTmTpExecute();
    ASSERT_EQ(f.MenuMode, 3);
    ExpectEnglishScreen("template");
    f.FlatTempExecute();
    ASSERT_FALSE(dlg->saves.empty());
    EXPECT_EQ(dlg->saves.back().title, QStringLiteral("Save template: Long-sleeved dress"));
    f.FlatBackExecute();

    // A design read back, and files that are none.
    f.OpenDesignFiles({sheet});
    ASSERT_EQ(f.MenuMode, 4);
    ExpectEnglishScreen("design read back");
    f.FlatBackExecute();
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    f.OpenDesignFiles({text.fileName()});
    f.OpenDesignFiles({dir.filePath(QStringLiteral("missing.acnl"))});

    // Closing with work unsaved asks.
    f.Unsaved = true;
    f.close();
    EXPECT_TRUE(f.isVisible());

    // Every box and dialog the player saw.
    EXPECT_GE(dlg->errors.size(), 3);
    EXPECT_GE(dlg->questions.size(), 2);
    for (const QString& t : dlg->errors + dlg->questions)
        EXPECT_FALSE(hasJapanese(t)) << t.toStdString();
    for (const TFileAsk& ask : dlg->opens)
        EXPECT_FALSE(hasJapanese(ask.title + ask.filter)) << (ask.title + ask.filter).toStdString();
    for (const TFileAsk& ask : dlg->saves)
        EXPECT_FALSE(hasJapanese(ask.title + ask.filter + ask.fileName)) << (ask.title + ask.filter).toStdString();

    // The boxes' own buttons, and Qt's texts (file dialogs, their questions).
    const auto question = MessageBoxCreate(&f, QStringLiteral("?"), true);
    EXPECT_EQ(question->button(QMessageBox::Yes)->text(), QStringLiteral("Yes"));
    EXPECT_EQ(question->button(QMessageBox::No)->text(), QStringLiteral("No"));
    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // A Japanese desktop's own file dialog would speak Japanese: Qt's is used.
    const TFileAsk ask{QStringLiteral("Save QR codes"), QStringLiteral("PNG files (*.png)"), dir.path(),
                       QStringLiteral("a.png"), QStringLiteral("png")};
    EXPECT_TRUE(FileDialogCreate(&f, ask, QFileDialog::AcceptSave, QFileDialog::AnyFile, QLocale(QLocale::Japanese))
                    ->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(FileDialogCreate(&f, ask, QFileDialog::AcceptSave, QFileDialog::AnyFile, QLocale(QLocale::English))
                     ->testOption(QFileDialog::DontUseNativeDialog));
    f.Unsaved = false;
}

TEST_F(MainFrmEnglish, TheChoiceIsKeptAndJapaneseComesBackWhole)
{
    TMainFrm& f = *frm;
    const QString photo = Picture(QStringLiteral("photo.png"));
    dlg->openAnswers.push_back(photo);
    f.FlatClothExecute();
    f.WaitForPictureLoad();
    f.FlatDsnExecute(f.FlatDsn2);
    f.EditDsnName->setText(QStringLiteral("衣装のテスト"));
    const QStringList japanese = textsOf(&f, false);

    f.LanguageSet(LanguageEnglish);
    const QStringList english = textsOf(&f, false);
    ASSERT_EQ(english.size(), japanese.size());
    for (qsizetype i = 0; i < english.size(); ++i)
        EXPECT_FALSE(hasJapanese(english[i])) << english[i].toStdString();
    // The design's title is the player's, in any language.
    EXPECT_EQ(f.EditDsnName->text(), QStringLiteral("衣装のテスト"));
    f.LanguageSet(LanguageJapanese);
    const QStringList again = textsOf(&f, false);
    ASSERT_EQ(again.size(), japanese.size());
    for (qsizetype i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].toStdString(), japanese[i].toStdString());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));

    // English chosen is English at the next start, whatever the desktop.
    f.LanguageSet(LanguageEnglish);
    frm.reset();
    ForgetSettings();
    Start();
    EXPECT_EQ(Language, LanguageEnglish);
    EXPECT_EQ(frm->LabelUser->text(), QStringLiteral("Register player"));
    EXPECT_TRUE(frm->ButtonEnglish->isChecked());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace
