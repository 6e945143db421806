#include "app/uResultScreen.h"

#include <QtCore/QDir>

#include "app/uMainFrm.h"
#include "app/uSaving.h"
#include "app/uWindowKit.h"
#include "design/uTobiMoriQRPack.h"
#include "ui/uAnchors.h"
#include "ui/uFlatButton2.h"
#include "ui/uImageViewer.h"
#include "ui/uScanView.h"
#include "ui/uViewFit.h"

namespace {

using namespace Look;

constexpr double ResultMaxScale = 4.0;

}  // namespace

TResultScreen::TResultScreen(TMainFrm& frm, const QRect& geometry) : QWidget(&frm), FFrm(frm)
{
    setGeometry(geometry);
    SetAnchors(this, AllEdges);
    Layout2T = MakeArea(this, {0, 0, FormW, HeaderH});
    SetAnchors(Layout2T, TopEdges);
    Label3 = MakeLabel(Layout2T, TText{QT_TRANSLATE_NOOP("TMainFrm", "ZEMBRIK(ゼンブリク)")}, 40, {10, 3});
    ImageViewer2 = new TImageViewer(this);
    ImageViewer2->SetShowBackground(true);
    ImageViewer2->setGeometry(0, HeaderH, FormW, ScreenH - HeaderH);
    SetAnchors(ImageViewer2, AllEdges);
    ImageViewer2->SetOnResize([this] { ImageViewer2Update(); });
    // The sheet takes the focus on its screen, so that no key meant for the
    // window lands on a footer tile; Tab passes it over.
    ImageViewer2->setFocusPolicy(Qt::ClickFocus);
    ScanView = new TScanView(this);
    ScanView->setGeometry(ImageViewer2->geometry());
    SetAnchors(ScanView, AllEdges);
    ScanView->hide();
    const int right = FormW - ButtonSize;  // at the right edge; anchors keep it there
    FlatSave = MakeFlatButton(Layout2T, {{right, 0}, 0xFF1ABC9C, "SAVE", 0, TopRight},
                              [this](TFlatButton2*) { FFrm.Guard([this] { FFrm.FlatSaveExecute(); }); });
    FlatScan = MakeFlatButton(Layout2T, {{right - ButtonSize - 10, 0}, 0xFF1ABC9C, "SCAN", 0, TopRight},
                              [this](TFlatButton2*) { FFrm.Guard([this] { FFrm.FlatScanExecute(); }); });
}

TResultScreen::~TResultScreen()
{
    // The viewer outlives this part of the window while QWidget deletes its
    // children; it must not call back into it.
    ImageViewer2->SetOnResize(nullptr);
}

void TResultScreen::HintsSet()
{
    FlatScan->setToolTip(tr("QRコードを1枚ずつ大きく表示します。矢印キーかクリックで次へ (スペース、Esc で戻る)"));
    FlatSave->setToolTip(tr("QRコードの画像を保存します (Ctrl+S)"));
}

void TResultScreen::ShowSheet(const TCheckedSheet& sheet, const QString& title, const QStringList& sources, int back)
{
    std::vector<QRect> symbols;
    const QImage shown = sheet.Stacked(&symbols);
    if (shown.isNull()) {
        FFrm.ShowError(T(MakeFailText));
        return;
    }
    FFrm.MenuMode = 2;
    FBack = back;
    FTitle = title;
    FSources = sources;
    FPages = sheet.Pages;
    ImageViewer2->SetBitmap(shown);
    FFrm.MenuSet();
    ImageViewer2Update();
    ScanView->SetSheet(ImageViewer2->Bitmap(), std::move(symbols), MoriQRModule);
    ScanSet(false);
}

bool TResultScreen::Save()
{
    if (FPages.empty())
        return false;
    const QStringList files = FFrm.Saving().SaveSheet(FPages, FTitle, FSources);
    if (files.isEmpty())
        return false;
    const QString first = QDir::toNativeSeparators(files.front());
    FFrm.ErrorSet(files.size() > 1 ? tr("保存しました: %1 ほか %2 ページ").arg(first).arg(files.size() - 1)
                                   : T(SavedText).arg(first),
                  Black);
    return true;
}

void TResultScreen::ScanSet(bool on)
{
    FlatScan->SetDown(on);
    ImageViewer2->setVisible(!on);
    ScanView->setVisible(on);
    if (on) {
        ScanView->SetIndex(0);
        ScanView->setFocus();
    } else if (FFrm.MenuMode == 2) {
        // Not on to a footer tile, where the next Space would go back.
        ImageViewer2->setFocus();
    }
}

void TResultScreen::ImageViewer2Update()
{
    // Whole screen pixels per module: the camera reads sharp codes.
    const double s = FitScale(ImageViewer2->Bitmap().size(), ImageViewer2->size(), MoriQRModule);
    if (s > 0)
        ImageViewer2->SetBitmapScale(qMin(s, ResultMaxScale));
}
