/*
 * Builds the band with its address label and two tiles, Back and Close, and hands their clicks to
 * handlers of TMainFrm through Guard. The label shows the product's web address and opens it on a
 * click, or shows the maker's name when there is no address. HintsSet is not run by the
 * constructor; the frame calls it at start and after a language change.
 */
#include "app/uFooter.h"

#include "app/uMainFrm.h"
#include "settings/uReg.h"
#include "app/uWindowKit.h"
#include "ui/uAnchors.h"
#include "ui/uFlatButton2.h"

using namespace Look;

TFooter::TFooter(TMainFrm& frm, const QRect& geometry) : QWidget(&frm), FFrm(frm)
{
    setGeometry(geometry);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(FooterColor));
    setPalette(pal);
    setAutoFillBackground(true);
    SetAnchors(this, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    const QString url = ProductURL();
    auto* labelURL = MakeLabel(this, url.isEmpty() ? MakerName() : url, 17, {0, 30}, {FormW, 30});
    labelURL->setAlignment(Qt::AlignCenter);
    SetTextColor(labelURL, LinkColor);
    // Without a web address the maker's name stands alone, with nothing to open.
    if (!url.isEmpty())
        MakeClickable(labelURL, [this] { FFrm.Guard([this] { LabelURLClick(); }); });
    SetAnchors(labelURL, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    LabelURL = labelURL;
    // fn is copied into the click handler, which outlives this helper's call.
    const auto footerButton = [this](QPoint pos, const char* picture, Qt::Edges anchors, void (TMainFrm::*fn)()) {
        return MakeFlatButton(this, {pos, 0xFFECF0F1, picture, 0, anchors},
                              [this, fn](TFlatButton2*) { FFrm.Guard([this, fn] { (FFrm.*fn)(); }); });
    };
    FlatClose = footerButton({FormW - ButtonSize, 0}, "CLOSE", TopRight, &TMainFrm::FlatCloseExecute);
    FlatBack = footerButton({0, 0}, "BACK", Qt::LeftEdge | Qt::TopEdge, &TMainFrm::FlatBackExecute);
    // The footer's tiles are where the focus lands by chance: the window's
    // own keys (Space for scan mode) come first there.
    FlatBack->SetShortcutsFirst(true);
    FlatClose->SetShortcutsFirst(true);
}

void TFooter::HintsSet()
{
    FlatBack->setToolTip(tr("前の画面に戻ります (Esc)"));
    FlatClose->setToolTip(tr("ZEMBRIK を終了します"));
}

void TFooter::LabelURLClick()
{
    // The label's own text is the address that is opened, so it has to stay the bare URL.
    if (!OpenURL(LabelURL->text()))
        FFrm.ShowError(tr("ウェブページを開けませんでした。\n%1").arg(LabelURL->text()));
}
