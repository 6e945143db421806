#include "app/uTemplateScreen.h"

#include <QtCore/QDir>

#include "app/uMainFrm.h"
#include "settings/uReg.h"
#include "app/uSaving.h"
#include "app/uWindowKit.h"
#include "design/uReadDesign.h"
#include "imaging/uDesignKind.h"
#include "imaging/uFMXProcSheet.h"
#include "ui/uAnchors.h"
#include "ui/uFlatButton2.h"
#include "ui/uImageViewer.h"

namespace {

using namespace Look;

constexpr double ViewerFill = 0.9;          // share of the viewer a template takes
constexpr int TemplateViewerRightGap = 80;  // keeps the save button clear

}  // namespace

TTemplateScreen::TTemplateScreen(TMainFrm& frm, const QRect& geometry) : QWidget(&frm), FFrm(frm)
{
    setGeometry(geometry);
    SetAnchors(this, AllEdges);
    RectTempType = MakeArea(this, {0, 0, FormW, HeaderH}, HeaderColor);
    SetAnchors(RectTempType, TopEdges);
    LabelTempType =
        MakeLabel(RectTempType, TText{QT_TRANSLATE_NOOP("TMainFrm", "保存する型紙の服の種類を選んでください")}, 25, {10, 12});
    // The template about to be saved, beside the kind buttons.
    ImageViewer3 = new TImageViewer(this);
    ImageViewer3->SetShowBackground(true);
    ImageViewer3->setGeometry(SettingsColumnW, HeaderH, FormW - SettingsColumnW - TemplateViewerRightGap,
                              ScreenH - HeaderH);
    SetAnchors(ImageViewer3, AllEdges);
    ImageViewer3->SetOnResize([this] { ImageViewer3Update(); });
    FlatTemp = MakeFlatButton(this, {{570, 350}, 0xFFE67E22, "TEMPLATE", 0, RightBottom},
                              [this](TFlatButton2*) { FFrm.Guard([this] { FFrm.FlatTempExecute(); }); });
}

TTemplateScreen::~TTemplateScreen()
{
    ImageViewer3->SetOnResize(nullptr);
}

void TTemplateScreen::HintsSet()
{
    FlatTemp->setToolTip(tr("型紙の画像を保存します (Ctrl+S)"));
}

void TTemplateScreen::ImageViewer3Set()
{
    if (DsnType < 1 || DsnType > 6)
        return;
    ImageViewer3->SetBitmap(TemplateSheet(DsnType - 1));
    ImageViewer3Update();
}

void TTemplateScreen::ImageViewer3Update()
{
    // The whole template in view: it is narrow for some kinds, wide for others.
    const QImage& bmp = ImageViewer3->Bitmap();
    if (bmp.width() > 0 && bmp.height() > 0)
        ImageViewer3->SetBitmapScale(qMin(double(ImageViewer3->height()) / bmp.height(),
                                          double(ImageViewer3->width()) / bmp.width()) *
                                     ViewerFill);
}

void TTemplateScreen::Save()
{
    if (DsnType < 1 || DsnType > 6)
        return;
    // The kind's name also names its template file.
    const QString kind = DesignKindName(DsnType);
    TSaving& saving = FFrm.Saving();
    // A name of its own: offering the last one saved (usually the QR sheet)
    // would overwrite it at a press of Enter.
    const QString path = saving.AskPngPath({tr("%1 の型紙を保存します").arg(kind), tr("%1 の型紙画像ファイル (*.png)").arg(kind),
                                            saving.Folder(),
                                            tr("%1_型紙.png").arg(FileNameOf(kind, QStringLiteral("template"))),
                                            QStringLiteral("png")});
    if (!path.isEmpty() && saving.SavePng(TemplateSheet(DsnType - 1), path))
        FFrm.ErrorSet(T(SavedText).arg(QDir::toNativeSeparators(path)), Black);
}
