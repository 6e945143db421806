// Murals in the window: the grid control under the plain kind, the preview of
// the assembled mural, the crop frame of its shape, the result sheet and the
// save of every page.

#include "app/uMainFrm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/uDesignViewScreen.h"
#include "settings/uReg.h"
#include "design/uReadDesign.h"
#include "design/uDesignPipeline.h"
#include "design/uMural.h"
#include "imaging/uDesignShape.h"
#include "imaging/uMoriBitmap.h"
#include "imaging/uPictureFile.h"
#include "scripted_dialogs.h"
#include "window_fixture.h"
#include "ui/uCropView.h"
#include "ui/uDesignArea.h"
#include "ui/uImageViewer.h"

namespace {

class MainFrmMural : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetSettingsFile(dir.filePath(QStringLiteral("Setup.ini")));
        ForgetSettings();
        SaveFixtureRegistration();
        frm = StartWindow(&dlg, false);
    }
    void TearDown() override
    {
        frm.reset();
        SetSettingsFile(QString());
        ForgetSettings();
    }
    // Gradients with a hard edge: every tile of a mural differs.
    QString Photo(const QString& name, QSize size = {300, 200})
    {
        QImage img(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, qRgb(255 * x / size.width(), 255 * y / size.height(), x > y ? 200 : 40));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    void Open(const QString& path)
    {
        OpenThroughDialog(*frm, *dlg, path);
        ASSERT_EQ(frm->MenuMode, 1);
    }
    void Grid(int columns, int rows)
    {
        frm->SpinMuralColumns->setValue(columns);
        frm->SpinMuralRows->setValue(rows);
    }
    static QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> frm;
    TScriptedDialogs* dlg = nullptr;
};

}  // namespace

TEST_F(MainFrmMural, TheGridControlIsThePlainKindsAndOneByOneIsTodaysDesign)
{
    TMainFrm& f = *frm;
    Open(Photo(QStringLiteral("photo.png")));
    EXPECT_TRUE(f.SpinMuralColumns->isVisible());
    EXPECT_TRUE(f.SpinMuralRows->isVisible());
    EXPECT_EQ(f.SpinMuralColumns->minimum(), 1);
    EXPECT_EQ(f.SpinMuralColumns->maximum(), 8);
    EXPECT_EQ(f.SpinMuralRows->maximum(), 8);
    const TMori plain = f.Mori;
    const QImage preview = f.ImageViewer1->Bitmap();
    // The picture opens on its largest square.
    TDesignOptions square;
    square.Crop = QRectF(f.CropView->Crop());
    EXPECT_EQ(plain, MakeDesign(f.MasterBitmap, 0, RdcPopular, f.EditDsnName->text(), RegIdentity(), square).Record);

    // A mural and back to 1 x 1: the design is today's again.
    Grid(2, 3);
    EXPECT_NE(f.Mori, plain);
    Grid(1, 1);
    EXPECT_EQ(f.Mori, plain);
    EXPECT_EQ(f.ImageViewer1->Bitmap(), preview);

    // PRO kinds and the template screen have no mural.
    Grid(3, 2);
    f.FlatDsnExecute(f.FlatDsn4);
    EXPECT_FALSE(f.SpinMuralColumns->isVisible());
    EXPECT_EQ(f.Mori[MoriKindOffset], 3);  // the shirt, not a tile
    f.FlatDsnExecute(f.FlatDsn0);
    EXPECT_TRUE(f.SpinMuralColumns->isVisible());
    f.FlatBackExecute();
    f.FlatTmTpExecute();
    EXPECT_FALSE(f.SpinMuralColumns->isVisible());
}

TEST_F(MainFrmMural, PreviewFrameResultAndSaveOfAThreeByTwoMural)
{
    TMainFrm& f = *frm;
    Open(Photo(QStringLiteral("photo.png")));
    f.EditDsnName->setText(QStringLiteral("さくら"));
    Grid(3, 2);

    // The crop frame takes the mural's shape and shows its tiles.
    EXPECT_EQ(f.CropView->Aspect(), (TShapeRatio{3, 2}));
    ASSERT_EQ(f.CropView->Parts().size(), 6u);
    EXPECT_EQ(f.CropView->Parts()[5].Label, QStringLiteral("2-3"));
    // The preview is the assembled mural with its grid, the places sized for
    // the screen; the record the first tile.
    TMuralOptions o;
    if (!f.CropView->IsWhole())
        o.Crop = QRectF(f.CropView->Crop());
    const TMural expected = MakeMural(f.MasterBitmap, {3, 2}, RdcPopular, QStringLiteral("さくら"), RegIdentity(), o);
    const QSize preview = expected.Assembled.size() * TDesignArea::PreviewCell;
    EXPECT_EQ(f.ImageViewer1->Bitmap(),
              MuralView(expected, TDesignArea::PreviewCell,
                        f.DesignArea->PreviewScale(preview) * 32 * TDesignArea::PreviewCell));
    EXPECT_EQ(f.Mori, expected.Tiles[0].Record);

    f.FlatMakeExecute();
    ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(f.MenuMode, 2);
    EXPECT_TRUE(f.LabelError->text().startsWith(QStringLiteral("壁画 3×2: QRコード 6 枚")));
    const std::vector<QImage> pages = MakeMuralSheets(expected, QStringLiteral("さくら"), QRSheetFooter());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(f.ImageViewer2->Bitmap(), pages[0]);

    // One page: saved under the name chosen, as a plain sheet is.
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("mural")));
    f.FlatSaveExecute();
    EXPECT_TRUE(dlg->errors.isEmpty());
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("mural.png"))).convertToFormat(QImage::Format_ARGB32),
              pages[0].convertToFormat(QImage::Format_ARGB32));

    // Back to the design screen, as it was.
    f.FlatBackExecute();
    EXPECT_EQ(f.MenuMode, 1);
    EXPECT_EQ(f.SpinMuralColumns->value(), 3);
}

TEST_F(MainFrmMural, EveryPageIsSavedBesideTheNameChosenAndNothingIsOverwrittenUnasked)
{
    TMainFrm& f = *frm;
    Open(Photo(QStringLiteral("big-3.png"), {400, 400}));
    f.EditDsnName->setText(QStringLiteral("big"));
    Grid(8, 8);
    f.FlatMakeExecute();
    ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(f.MenuMode, 2);
    // 8 x 8 designs need every pixel of the picture, decoded again at full
    // scale beside the window (the plain design's was at half).
    QImage full;
    ASSERT_TRUE(LoadPicture(dir.filePath(QStringLiteral("big-3.png")), full, 1).Ok());
    ASSERT_EQ(f.MasterBitmap.size(), QSize(200, 200));
    const TMural expected = MakeMural(full, {8, 8}, RdcPopular, QStringLiteral("big"), RegIdentity());
    const std::vector<QImage> pages = MakeMuralSheets(expected, QStringLiteral("big"), QRSheetFooter());
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(f.LabelError->text().contains(QStringLiteral("(4 ページ)")));
    // The result shows the pages one above the other.
    EXPECT_EQ(f.ImageViewer2->Bitmap().height(),
              pages[0].height() + pages[1].height() + pages[2].height() + pages[3].height());

    // big-3.png is the picture itself: refused, nothing written.
    const QByteArray picture = FileBytes(dir.filePath(QStringLiteral("big-3.png")));
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("big.png")));
    f.FlatSaveExecute();
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_TRUE(dlg->errors[0].contains(QStringLiteral("元になったファイル")));
    EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("big-3.png"))), picture);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("big-1.png"))));

    // A page already there is overwritten only when the user says so.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("big-3.png")), dir.filePath(QStringLiteral("m-2.png"))));
    const QByteArray old = FileBytes(dir.filePath(QStringLiteral("m-2.png")));
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("m.png")));
    f.FlatSaveExecute();
    ASSERT_EQ(dlg->questions.size(), 1);
    EXPECT_TRUE(dlg->questions[0].contains(QStringLiteral("m-2.png")));
    EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("m-2.png"))), old);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("m-1.png"))));

    dlg->confirmAnswer = true;
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("m.png")));
    f.FlatSaveExecute();
    EXPECT_EQ(dlg->errors.size(), 1);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const QString page = dir.filePath(QStringLiteral("m-%1.png").arg(n));
        EXPECT_EQ(QImage(page).convertToFormat(QImage::Format_ARGB32),
                  pages[std::size_t(n - 1)].convertToFormat(QImage::Format_ARGB32));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("m.png"))));
    EXPECT_TRUE(f.LabelError->text().contains(QStringLiteral("m-1.png")));
}

TEST_F(MainFrmMural, ACodeThatDoesNotReadBackStopsTheMake)
{
    TMainFrm& f = *frm;
    Open(Photo(QStringLiteral("photo.png")));
    Grid(2, 1);
    SetSheetSeam([](QImage& sheet) { sheet.fill(Qt::white); });
    f.FlatMakeExecute();
    SetSheetSeam(nullptr);
    EXPECT_EQ(f.MenuMode, 1);
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_TRUE(dlg->errors[0].startsWith(QStringLiteral("タイル 1-1: "))) << dlg->errors[0].toStdString();
}

// A mural's saved sheet read back through QRコードを読み込む (or dropped) shows
// the assembled mural and saves every tile's record, byte for byte the ones
// made; the sheet itself is never offered, nor taken, as a save.
TEST_F(MainFrmMural, ASavedSheetReadsBackToEveryTileRecord)
{
    TMainFrm& f = *frm;
    Open(Photo(QStringLiteral("photo.png")));
    f.EditDsnName->setText(QStringLiteral("astronaut"));
    Grid(3, 2);
    TMuralOptions o;
    if (!f.CropView->IsWhole())
        o.Crop = QRectF(f.CropView->Crop());
    const TMural made = MakeMural(f.MasterBitmap, {3, 2}, RdcPopular, QStringLiteral("astronaut"), RegIdentity(), o);
    f.FlatMakeExecute();
    ASSERT_EQ(f.MenuMode, 2);
    const QString sheet = dir.filePath(QStringLiteral("mural.png"));
    dlg->saveAnswers.push_back(sheet);
    f.FlatSaveExecute();
    ASSERT_TRUE(QFile::exists(sheet));
    f.FlatBackExecute();
    f.FlatBackExecute();

    const auto recordOf = [](const TMori& m) { return QByteArray(reinterpret_cast<const char*>(m.data()), MoriPlainSize); };
    const auto check = [&] {
        ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(f.MenuMode, 4);
        TDesignViewScreen* v = f.Layout4;
        ASSERT_EQ(v->Designs().size(), 6u);
        const TDesignGrid& g = v->Grid();
        EXPECT_TRUE(g.fromTitles);
        EXPECT_EQ(g.columns, 3);
        EXPECT_EQ(g.rows, 2);
        for (std::size_t i = 0; i < 6; ++i) {
            const auto [row, column] = g.cells[i];
            EXPECT_EQ(v->Designs()[i].record, made.Tile(row, column).Record) << row << "-" << column;
        }
        // The assembled mural, each tile where the game shows it.
        EXPECT_EQ(v->Picture(1), made.Assembled.convertToFormat(v->Picture(1).format()));
        EXPECT_EQ(v->LabelTitle->text(), QStringLiteral("壁画 3×2 (6 枚のデザイン)"));
        EXPECT_EQ(v->LabelKind->text(), QStringLiteral("種類 : マイデザイン ×6"));
        EXPECT_FALSE(v->FlatQR->isEnabled());
    };
    dlg->openAnswers.push_back(sheet);
    f.FlatReadExecute();
    check();

    // Every record beside the name chosen, by its place.
    dlg->saveAnswers.push_back(dir.filePath(QStringLiteral("tiles.acnl")));
    f.Layout4->SaveRecord();
    ASSERT_TRUE(dlg->errors.isEmpty()) << dlg->errors.join(QLatin1Char('\n')).toStdString();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("tiles-%1-%2.acnl").arg(r + 1).arg(c + 1))),
                      recordOf(made.Tile(r, c).Record))
                << r << "-" << c;
    EXPECT_TRUE(f.LabelError->text().contains(QStringLiteral("ほか 5 件")));

    // The picture's save offers another name than the sheet's, and refuses
    // the sheet when it is chosen all the same.
    const QByteArray sheetBytes = FileBytes(sheet);
    dlg->saveAnswers.push_back(sheet);
    f.Layout4->SavePicture(1);
    EXPECT_EQ(dlg->saves.back().fileName, QStringLiteral("mural_2.png"));
    ASSERT_EQ(dlg->errors.size(), 1);
    EXPECT_TRUE(dlg->errors[0].contains(QStringLiteral("元になったファイル")));
    EXPECT_EQ(FileBytes(sheet), sheetBytes);
    dlg->errors.clear();

    // Dropped, the sheet opens the same way.
    f.FlatBackExecute();
    ASSERT_EQ(f.MenuMode, 0);
    EXPECT_TRUE(DropOnWindow(f, sheet));
    check();
}
