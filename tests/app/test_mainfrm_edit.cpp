// The editor as a player uses it: opened from the design screen and from a
// design read back, drawn on with the mouse, its palette changed, undone and
// redone by keys, made into a sheet and saved as a record, and asking before
// edits are dropped.

#include "app/uMainFrm.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "app/uDesignViewScreen.h"
#include "app/uEditCanvas.h"
#include "app/uEditScreen.h"
#include "design/uDesignPicture.h"
#include "imaging/uMoriPalette.h"
#include "settings/uReg.h"
#include "window_fixture.h"

namespace {

const QString Fixtures = QStringLiteral(ZEMBRIK_FIXTURES);

class MainFrmEdit : public ::testing::Test {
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
    // A picture of broad colour bands, opened on the design screen.
    void OpenPicture()
    {
        QImage img(96, 96, QImage::Format_RGB32);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                img.setPixel(x, y, x < 48 ? qRgb(200, 30, 30) : qRgb(30, 30, 200 - y));
        const QString path = dir.filePath(QStringLiteral("bands.png"));
        ASSERT_TRUE(img.save(path));
        OpenThroughDialog(*frm, *dlg, path);
    }
    TEditScreen& Editor() { return frm->Editor(); }
    const TDesignEdit& Edit() { return frm->Editor().Edit(); }
    // Mouse on the canvas at part pixel p.
    void Press(TEditPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(Editor().Canvas, b, Qt::NoModifier, Editor().Canvas->PositionOf(p));
    }
    void MoveTo(TEditPoint p)
    {
        // QTest::mouseMove sends no button state; the event is built by hand.
        const QPointF at = Editor().Canvas->PositionOf(p);
        QMouseEvent move(QEvent::MouseMove, at, Editor().Canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(Editor().Canvas, &move);
    }
    void Release(TEditPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(Editor().Canvas, b, Qt::NoModifier, Editor().Canvas->PositionOf(p));
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : frm.get(), Qt::Key(key), mods);
    }
    QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> frm;
    TScriptedDialogs* dlg = nullptr;
};

// The whole round of a plain design: draw, pick, fill, recolour, undo and
// redo, make, back, save, and the question on leaving.
TEST_F(MainFrmEdit, PlainDesignFromTheDesignScreen)
{
    TMainFrm& f = *frm;
    OpenPicture();
    ASSERT_EQ(f.MenuMode, MenuModeMake);
    const TMori made = f.Mori;
    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(f.MenuMode, MenuModeEdit);
    EXPECT_EQ(QApplication::focusWidget(), Editor().Canvas);
    EXPECT_EQ(Edit().Record(), made);
    EXPECT_EQ(Editor().Canvas->Zoom(), std::min(Editor().Canvas->width(), Editor().Canvas->height()) / 32);

    // Eyedropper (right button) on the blue half, then a stroke across the red half.
    const TEditPoint red{TGarmentPart::Front, 2, 2}, blue{TGarmentPart::Front, 30, 20};
    Press(blue, Qt::RightButton);
    Release(blue, Qt::RightButton);
    const int blueSlot = Edit().Pixel(blue);
    EXPECT_EQ(Editor().Slot(), blueSlot);
    Press(red);
    MoveTo({TGarmentPart::Front, 10, 2});
    Release({TGarmentPart::Front, 10, 2});
    for (int x = 2; x <= 10; ++x)
        EXPECT_EQ(Edit().Pixel({TGarmentPart::Front, x, 2}), blueSlot) << x;
    EXPECT_EQ(Edit().UndoSteps(), 1) << "a stroke is one step";

    // Fill by its letter, then change the slot's colour from the chooser.
    Key(Qt::Key_F);
    EXPECT_EQ(Editor().Tool(), TEditTool::Fill);
    Press({TGarmentPart::Front, 0, 31});
    Release({TGarmentPart::Front, 0, 31});
    EXPECT_EQ(Edit().Pixel({TGarmentPart::Front, 0, 31}), blueSlot);
    EXPECT_EQ(Edit().Pixel({TGarmentPart::Front, 12, 31}), blueSlot);
    Key(Qt::Key_C);
    ASSERT_TRUE(Editor().Chooser->isVisible());
    const int row = 100;
    QTest::mouseClick(Editor().Chooser, Qt::LeftButton, Qt::NoModifier, Editor().Chooser->CellOf(row).center());
    EXPECT_FALSE(Editor().Chooser->isVisible());
    EXPECT_EQ(Edit().SlotCode(blueSlot), MoriPalette[row].Code);
    const TMori edited = Edit().Record();

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Edit().SlotCode(blueSlot), MoriPalette[row].Code);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Edit().Record(), edited);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Edit().Record(), edited);

    // Make: the result screen shows the edited design's sheet, back returns here.
    ClickMiddle(Editor().FlatMake);
    ASSERT_EQ(f.MenuMode, MenuModeResult);
    EXPECT_TRUE(f.Unsaved);
    f.FlatBackExecute();
    ASSERT_EQ(f.MenuMode, MenuModeEdit);
    EXPECT_EQ(Edit().Record(), edited);

    // Leaving with unsaved edits asks; no keeps the editor.
    dlg->confirmAnswer = false;
    Key(Qt::Key_Escape);
    EXPECT_EQ(f.MenuMode, MenuModeEdit);
    EXPECT_EQ(dlg->questions.size(), 1);

    // Saved as a record, the edits leave without a question.
    const QString record = dir.filePath(QStringLiteral("edited.acnl"));
    dlg->saveAnswers.push_back(record);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(FileBytes(record), QByteArray(reinterpret_cast<const char*>(edited.data()), MoriPlainSize));
    EXPECT_EQ(Edit().UndoSteps(), 3) << "saving keeps the steps";
    Key(Qt::Key_Escape);
    EXPECT_EQ(f.MenuMode, MenuModeMake);
    EXPECT_EQ(dlg->questions.size(), 1);
    EXPECT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
}

// A PRO design read back from its record: laid out as the garment, its
// identity kept, a rectangle dragged on a sleeve, the sheet made of it.
TEST_F(MainFrmEdit, ProDesignReadBack)
{
    TMainFrm& f = *frm;
    const QString file = dir.filePath(QStringLiteral("shirt.acnl"));
    ASSERT_TRUE(QFile::copy(Fixtures + QStringLiteral("/pro_shirt_short.bin"), file));
    f.OpenDesignFiles({file});
    ASSERT_EQ(f.MenuMode, MenuModeRead);
    const TMori read = f.Layout4->Design().record;
    ClickMiddle(f.Layout4->FlatEdit);
    ASSERT_EQ(f.MenuMode, MenuModeEdit);
    EXPECT_EQ(Edit().Kind(), 5);
    EXPECT_EQ(Editor().Back(), MenuModeRead);
    EXPECT_TRUE(Editor().LabelTitle->text().contains(QStringLiteral("PRO シャツ 半袖")));
    EXPECT_FALSE(Editor().ButtonTurn->isEnabled());

    // A filled rectangle on the left sleeve, dragged past its edge: it stays on the sleeve.
    Key(Qt::Key_B);
    Key(Qt::Key_3);
    Editor().ChooseSlot(4);
    const TEditPoint corner{TGarmentPart::LeftSleeve, 10, 8};
    Press(corner);
    MoveTo({TGarmentPart::Front, 30, 30});
    MoveTo({TGarmentPart::LeftSleeve, 15, 15});
    Release({TGarmentPart::LeftSleeve, 15, 15});
    EXPECT_EQ(Edit().UndoSteps(), 1) << "a dragged shape is one step";
    for (int y = 8; y < 16; ++y)
        for (int x = 10; x < 16; ++x)
            ASSERT_EQ(Edit().Pixel({TGarmentPart::LeftSleeve, x, y}), 4) << x << "," << y;
    const TMori edited = Edit().Record();
    EXPECT_EQ(MoriGetIdentity(edited), MoriGetIdentity(read));
    EXPECT_EQ(edited[MoriKindOffset], read[MoriKindOffset]);

    ClickMiddle(Editor().FlatMake);
    ASSERT_EQ(f.MenuMode, MenuModeResult);
    // Saving the sheet keeps the edits: leaving then asks nothing.
    const QString sheet = dir.filePath(QStringLiteral("sheet.png"));
    dlg->saveAnswers.push_back(sheet);
    f.FlatSaveExecute();
    EXPECT_TRUE(QFile::exists(sheet));
    f.FlatBackExecute();
    ASSERT_EQ(f.MenuMode, MenuModeEdit);
    f.FlatBackExecute();
    EXPECT_EQ(f.MenuMode, MenuModeRead);
    EXPECT_TRUE(dlg->questions.isEmpty());
    EXPECT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
}

// A PRO record whose kind is no garment (a hat's) is refused with a word,
// and the window stays where it was.
TEST_F(MainFrmEdit, ARecordItCannotTakeIsRefused)
{
    TMainFrm& f = *frm;
    TMori hat = FixtureRecord(QStringLiteral("pro_shirt_short.bin"));
    hat[MoriKindOffset] = 7;
    f.OpenEditor(hat, MoriSize, QStringLiteral("hat"), {}, MenuModeMenu);
    EXPECT_EQ(f.MenuMode, MenuModeMenu);
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_TRUE(dlg->errors.front().contains(QStringLiteral("編集できません")));
}

}  // namespace
