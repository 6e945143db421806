/*
 * Lays out the pixel editor and turns mouse, button and key input into operations on one
 * TDesignEdit, FEdit, which the canvas, slot bar and real-size view are given by pointer. Open has
 * to load a record before the tools have a design to work on. An edit's result goes through Apply,
 * which can raise the window's Unsaved flag, and on to Changed, which repaints the views. A mouse
 * drag runs Press, Move, Release and is either an open stroke in FEdit or a shape held by FAnchor.
 * Make and SaveRecord take the record out again, to a sheet or a file.
 */
#include "app/uEditScreen.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "app/uEditCanvas.h"
#include "app/uMainFrm.h"
#include "app/uSaving.h"
#include "app/uWindowKit.h"
#include "design/uCheckedSheet.h"
#include "design/uReadDesign.h"
#include "settings/uReg.h"
#include "ui/uAnchors.h"
#include "ui/uFlatButton2.h"

namespace {

using namespace Look;

constexpr int ColumnW = 250;
// Six tools at this step fill the column: the last starts at 10 + 5 * 39 = 205 and ends at 243,
// inside the 250 of ColumnW.
constexpr int ToolW = 38, ToolH = 28, ToolStep = 39;

QToolButton* toolButton(QWidget* parent, QRect geometry, bool checkable, std::function<void()> run)
{
    auto* b = new QToolButton(parent);
    b->setGeometry(geometry);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::TabFocus);
    // clicked comes from a user's click or from click(), not from setChecked, so SetTool and
    // SetPen can set the marks without running this again.
    QObject::connect(b, &QToolButton::clicked, b, [run = std::move(run)] { run(); });
    return b;
}

// A button's text in the window's language, shown anew when it changes.
void texted(QToolButton* b, TText text)
{
    Texted(b, text);
    b->setText(T(text));
}

}  // namespace

TEditScreen::TEditScreen(TMainFrm& frm, const QRect& geometry) : QWidget(&frm), FFrm(frm)
{
    setGeometry(geometry);
    SetAnchors(this, AllEdges);
    ControlsCreate();
    ShortcutsCreate();
    HintsSet();
}

void TEditScreen::ControlsCreate()
{
    const int w = width(), h = height();
    Canvas = new TEditCanvas(this);
    Canvas->setGeometry(0, 0, w - ColumnW, h);
    SetAnchors(Canvas, AllEdges);
    // FEdit is a member that Open assigns into, so this address stays good when another design is
    // opened.
    Canvas->SetEdit(&FEdit);
    Canvas->OnPress = [this](std::optional<TEditPoint> p, Qt::MouseButton b) { FFrm.Guard([&] { Press(p, b); }); };
    Canvas->OnMove = [this](std::optional<TEditPoint> p, Qt::MouseButton) { FFrm.Guard([&] { Move(p); }); };
    Canvas->OnRelease = [this](std::optional<TEditPoint>, Qt::MouseButton) { FFrm.Guard([&] { Release(); }); };

    auto* column = MakeArea(this, {w - ColumnW, 0, ColumnW, h});
    SetAnchors(column, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    LabelTitle = MakeLabel(column, QString(), 14, {10, 6}, {ColumnW - 20, 22});

    Slots = new TSlotBar(column);
    Slots->move(10, 32);
    Slots->SetEdit(&FEdit);
    Slots->OnChoose = [this](int slot) { ChooseSlot(slot); };
    Slots->OnChange = [this](int slot) { AskSlotColor(slot); };
    ButtonColor = toolButton(column, {150, 32, 90, ToolH}, false, [this] { AskSlotColor(Slot()); });
    texted(ButtonColor, TText{QT_TRANSLATE_NOOP("TMainFrm", "色を変更")});
    ToolsCreate(column);

    RealSize = new TRealSizeView(column);
    RealSize->setGeometry(10, 250, ColumnW - 20, 96);
    RealSize->SetEdit(&FEdit);

    FlatSaveRecord = MakeFlatButton(column, {{110, 350}, 0xFFE67E22, "SAVE", 0, RightBottom},
                                    [this](TFlatButton2*) { FFrm.Guard([this] { SaveRecord(); }); });
    FlatMake = MakeFlatButton(column, {{180, 350}, 0xFF1ABC9C, "QRCODE", 0, RightBottom},
                              [this](TFlatButton2*) { FFrm.Guard([this] { Make(); }); });

    // Over the canvas while a slot's colour is chosen.
    Chooser = new TColorChooser(this);
    Chooser->move(10, 10);
    Chooser->hide();
    Chooser->OnChoose = [this](int code) {
        Chooser->hide();
        if (FChooserSlot >= 0)
            Apply(FEdit.SetSlotColor(FChooserSlot, code));
    };
}

void TEditScreen::ToolsCreate(QWidget* column)
{
    static constexpr std::array<TText, EditToolCount> toolNames{{
        {QT_TRANSLATE_NOOP("TMainFrm", "ペン")},
        {QT_TRANSLATE_NOOP("TMainFrm", "直線")},
        {QT_TRANSLATE_NOOP("TMainFrm", "四角")},
        {QT_TRANSLATE_NOOP("TMainFrm", "塗四角")},
        {QT_TRANSLATE_NOOP("TMainFrm", "塗る")},
        {QT_TRANSLATE_NOOP("TMainFrm", "スポイト")},
    }};
    // The index is the TEditTool value, so toolNames here, the keys in ShortcutsCreate and the
    // hints in HintsSet must all keep the enum's order.
    for (int i = 0; i < EditToolCount; ++i) {
        ToolButtons[std::size_t(i)] =
            toolButton(column, {10 + i * ToolStep, 118, ToolW, ToolH}, true, [this, i] { SetTool(TEditTool(i)); });
        texted(ToolButtons[std::size_t(i)], toolNames[std::size_t(i)]);
    }
    for (int i = 0; i < 3; ++i) {
        PenButtons[std::size_t(i)] =
            toolButton(column, {10 + i * ToolStep, 150, ToolW, ToolH}, true, [this, i] { SetPen(TPenSize(i + 1)); });
        PenButtons[std::size_t(i)]->setText(QString::number(i + 1));
    }
    ButtonGrid = toolButton(column, {10 + 3 * ToolStep, 150, 2 * ToolW + 1, ToolH}, true,
                            [this] { Canvas->SetGrid(ButtonGrid->isChecked()); });
    ButtonGrid->setChecked(true);
    texted(ButtonGrid, TText{QT_TRANSLATE_NOOP("TMainFrm", "グリッド")});

    const int wide = 46;
    // FPart is read at the click, so the flip takes the part drawn on last, while FlipVertical and
    // Turn take no part and Open enables their buttons for kind 0 alone.
    ButtonFlipH = toolButton(column, {10, 182, wide, ToolH}, false, [this] { Apply(FEdit.FlipHorizontal(FPart)); });
    ButtonFlipV = toolButton(column, {10 + 47, 182, wide, ToolH}, false, [this] { Apply(FEdit.FlipVertical()); });
    ButtonTurn = toolButton(column, {10 + 2 * 47, 182, wide, ToolH}, false, [this] { Apply(FEdit.Turn()); });
    ButtonUndo = toolButton(column, {10 + 3 * 47, 182, wide, ToolH}, false, [this] { Undo(); });
    ButtonRedo = toolButton(column, {10 + 4 * 47, 182, wide, ToolH}, false, [this] { Redo(); });
    texted(ButtonFlipH, TText{QT_TRANSLATE_NOOP("TMainFrm", "左右")});
    texted(ButtonFlipV, TText{QT_TRANSLATE_NOOP("TMainFrm", "上下")});
    texted(ButtonTurn, TText{QT_TRANSLATE_NOOP("TMainFrm", "回転")});
    texted(ButtonUndo, TText{QT_TRANSLATE_NOOP("TMainFrm", "戻す")});
    texted(ButtonRedo, TText{QT_TRANSLATE_NOOP("TMainFrm", "やり直し")});
    const std::array<QPoint, 4> shifts{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
    const std::array<const char*, 4> arrows{"←", "→", "↑", "↓"};
    for (std::size_t i = 0; i < 4; ++i) {
        ShiftButtons[i] = toolButton(column, {10 + int(i) * ToolStep, 214, ToolW, ToolH}, false,
                                     [this, d = shifts[i]] { Shift(d.x(), d.y()); });
        ShiftButtons[i]->setText(QString::fromUtf8(arrows[i]));
    }
}

// Each key runs through the frame's Guard and works only while the focus is in this screen or a
// child of it, so that bare letters such as P stay free for typing on the other screens.
void TEditScreen::ShortcutsCreate()
{
    auto key = [this](const QKeySequence& k, std::function<void()> run) {
        auto* s = new QShortcut(k, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, run = std::move(run)] { FFrm.Guard(run); });
    };
    key(QKeySequence::Undo, [this] { Undo(); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { Redo(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { Redo(); });
    const std::array<Qt::Key, EditToolCount> tools{Qt::Key_P, Qt::Key_L, Qt::Key_R, Qt::Key_B, Qt::Key_F, Qt::Key_I};
    for (int i = 0; i < EditToolCount; ++i)
        key(QKeySequence(tools[std::size_t(i)]), [this, i] { SetTool(TEditTool(i)); });
    for (int i = 0; i < 3; ++i)
        key(QKeySequence(Qt::Key_1 + i), [this, i] { SetPen(TPenSize(i + 1)); });
    // click() toggles the check mark as a mouse click would and does nothing on a disabled button,
    // so V and T have no effect on a design of another kind than 0.
    key(QKeySequence(Qt::Key_G), [this] { ButtonGrid->click(); });
    key(QKeySequence(Qt::Key_H), [this] { ButtonFlipH->click(); });
    key(QKeySequence(Qt::Key_V), [this] { ButtonFlipV->click(); });
    key(QKeySequence(Qt::Key_T), [this] { ButtonTurn->click(); });
    key(QKeySequence(Qt::Key_C), [this] { AskSlotColor(Slot()); });
    const std::array<Qt::Key, 4> arrows{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    for (std::size_t i = 0; i < 4; ++i)
        key(QKeySequence(Qt::ALT | arrows[i]), [this, i] { ShiftButtons[i]->click(); });
}

// Runs again from the frame after a language change: the literals are only marked for translation,
// and tr looks them up on each call.
void TEditScreen::HintsSet()
{
    static constexpr std::array<const char*, EditToolCount> tools{
        QT_TR_NOOP("ペン: 左ボタンで描きます (P)"),
        QT_TR_NOOP("直線: ドラッグした2点を結びます (L)"),
        QT_TR_NOOP("四角: ドラッグした枠の線を描きます (R)"),
        QT_TR_NOOP("塗りつぶした四角: ドラッグした枠を塗ります (B)"),
        QT_TR_NOOP("塗りつぶし: つながった同じ色を塗ります。パーツの外には出ません (F)"),
        QT_TR_NOOP("スポイト: クリックした所の色を選びます。右ボタンはいつでもスポイトです (I)"),
    };
    for (int i = 0; i < EditToolCount; ++i)
        ToolButtons[std::size_t(i)]->setToolTip(tr(tools[std::size_t(i)]));
    for (int i = 0; i < 3; ++i)
        PenButtons[std::size_t(i)]->setToolTip(tr("ペンの太さ %1 (%1)").arg(i + 1));
    ButtonGrid->setToolTip(tr("グリッドを表示します (オン/オフ) (G)"));
    ButtonColor->setToolTip(
        tr("選んだパレットの色を、ゲームの159色から変えます。その色のドットも変わります (C, ダブルクリック)"));
    ButtonFlipH->setToolTip(tr("左右を反転します。PROデザインは最後に描いたパーツだけです (H)"));
    ButtonFlipV->setToolTip(tr("上下を反転します (マイデザインのみ) (V)"));
    ButtonTurn->setToolTip(tr("右に90度回転します (マイデザインのみ) (T)"));
    ButtonUndo->setToolTip(tr("元に戻します (Ctrl+Z)"));
    ButtonRedo->setToolTip(tr("やり直します (Ctrl+Shift+Z, Ctrl+Y)"));
    for (QToolButton* b : ShiftButtons)
        b->setToolTip(tr("1ドットずらします。はみ出た所は反対側に出ます (Alt+矢印キー)"));
    Slots->setToolTip(tr("パレット: クリックで選び、ダブルクリックで色を変えます。右クリックでデザインから選べます"));
    FlatSaveRecord->setToolTip(tr("デザインのファイル (*.acnl) を保存します (Ctrl+S)"));
    FlatMake->setToolTip(tr("このデザインのQRコードを作成します"));
}

std::vector<QWidget*> TEditScreen::TabChain() const
{
    std::vector<QWidget*> chain{Canvas, ButtonColor};
    chain.insert(chain.end(), ToolButtons.begin(), ToolButtons.end());
    chain.insert(chain.end(), PenButtons.begin(), PenButtons.end());
    chain.insert(chain.end(), {ButtonGrid, ButtonFlipH, ButtonFlipV, ButtonTurn, ButtonUndo, ButtonRedo});
    chain.insert(chain.end(), ShiftButtons.begin(), ShiftButtons.end());
    chain.insert(chain.end(), {FlatSaveRecord, FlatMake});
    return chain;
}

// ---- Opening and leaving ----------------------------------------------------------

bool TEditScreen::Open(const TMori& record, int size, const QString& title, const QStringList& sources, int back)
{
    // Built aside, so that a refused record leaves the design already open, with its undo steps,
    // as it was.
    TDesignEdit edit(record, size);
    if (!edit.IsValid())
        return false;
    FEdit = std::move(edit);
    FTitle = title;
    FSources = sources;
    FBack = back;
    FPart = TGarmentPart::Front;
    // A drag left over from the design before must not go on: Move would undo a step in the new
    // one.
    FAnchor.reset();
    FShapeShown = false;
    Chooser->hide();
    Slots->SetCurrent(0);
    SetTool(TEditTool::Pen);
    SetPen(TPenSize::One);
    const bool plain = FEdit.Kind() == 0;
    ButtonFlipV->setEnabled(plain);
    ButtonTurn->setEnabled(plain);
    LabelTitle->setText(QStringLiteral("%1  (%2)").arg(title, DesignKindName(FEdit.Kind())));
    // Changed rather than Apply, as opening is no edit and must not raise Unsaved.
    Changed();
    return true;
}

// The first Back with the colour chooser open only closes it and keeps the editor; the next one
// reaches the question, which is asked only when there are unsaved changes.
bool TEditScreen::MayLeave()
{
    if (Chooser->isVisible()) {
        Chooser->hide();
        return false;
    }
    return !FEdit.IsModified() ||
           FFrm.Dialogs().Confirm(&FFrm, tr("保存していない編集があります。編集を捨てて戻りますか?"));
}

void TEditScreen::Make()
{
    TCheckedSheet sheet;
    {
        TBusyCursor busy;
        sheet = MakeCheckedSheet(FEdit.Record(), FEdit.Kind(), FTitle, QRSheetFooter());
    }
    if (!sheet.IsValid()) {
        FFrm.ShowError(sheet.Fault == TSheetFault::ReadsBackWrong ? sheet.FaultDetail(true) : T(MakeFailText));
        return;
    }
    FFrm.ShowSheet(sheet, FTitle, FSources, MenuModeEdit);
    // ShowSheet returns nothing, so the screen mode tells whether the result came up; without it
    // no sheet is announced or counted as unsaved.
    if (FFrm.MenuMode != MenuModeResult)
        return;
    FFrm.Unsaved = true;
    FFrm.ErrorSet(tr("QRコード %n 枚のシートを作りました。", nullptr, FEdit.Kind() == 0 ? 1 : 4), Black);
}

void TEditScreen::SaveRecord()
{
    TSaving& saving = FFrm.Saving();
    const QString folder = saving.Folder();
    const QString offered =
        NameBesideSources(folder, FileNameOf(FTitle, QStringLiteral("design")), QStringLiteral("acnl"),
                          [this](const QString& path) { return IsSourceOf(path, FSources); });
    const QString path =
        FFrm.Dialogs().SaveFileName(&FFrm, {tr("デザインのファイルを保存します"), tr("デザインファイル (*.acnl)"),
                                            folder, offered, QStringLiteral("acnl")});
    // An empty path is a cancelled dialog. The sources are checked again here, since the offered
    // name can be changed in the dialog.
    if (path.isEmpty() || !saving.SourcesSpared({path}, FSources))
        return;
    const QByteArray bytes(reinterpret_cast<const char*>(FEdit.Record().data()), FEdit.RecordSize());
    if (!saving.SaveFile(bytes, path))
        return;
    saving.SetFolder(QFileInfo(path).absolutePath());
    FEdit.MarkSaved();
    FFrm.ErrorSet(T(SavedText).arg(QDir::toNativeSeparators(path)), Black);
}

void TEditScreen::SheetSaved()
{
    FEdit.MarkSaved();
}

// ---- Tools and slots -----------------------------------------------------------

void TEditScreen::SetTool(TEditTool tool)
{
    FTool = tool;
    // A click on a checkable button flips its mark, so a click on the tool in use would clear it;
    // setting all the marks here leaves exactly one on.
    for (int i = 0; i < EditToolCount; ++i)
        ToolButtons[std::size_t(i)]->setChecked(i == int(tool));
}

void TEditScreen::SetPen(TPenSize pen)
{
    FPen = pen;
    for (int i = 0; i < 3; ++i)
        PenButtons[std::size_t(i)]->setChecked(i + 1 == int(pen));
}

// Slots run from 0 to 14 and other values are ignored. With the chooser open, a click on the slot
// bar turns it to the new slot; a pick on the canvas does not, since Press hides the chooser
// first.
void TEditScreen::ChooseSlot(int slot)
{
    if (slot < 0 || slot > 14)
        return;
    Slots->SetCurrent(slot);
    if (Chooser->isVisible())
        AskSlotColor(slot);
}

int TEditScreen::Slot() const
{
    return Slots->Current();
}

void TEditScreen::AskSlotColor(int slot)
{
    if (!FEdit.IsValid() || slot < 0 || slot > 14)
        return;
    Slots->SetCurrent(slot);
    FChooserSlot = slot;
    Chooser->SetMarked(FEdit.SlotCode(slot));
    Chooser->show();
    Chooser->raise();
}

// Release first ends a drag in progress, so that Undo takes the whole stroke or shape back. Were
// the anchor left, the next Move would undo one more step for a shape no longer there.
void TEditScreen::Undo()
{
    Release();
    if (FEdit.Undo())
        Changed();
}

void TEditScreen::Redo()
{
    Release();
    if (FEdit.Redo())
        Changed();
}

void TEditScreen::Shift(int dx, int dy)
{
    Apply(FEdit.Shift(FPart, dx, dy));
}

// ---- Drawing --------------------------------------------------------------------

void TEditScreen::Press(std::optional<TEditPoint> p, Qt::MouseButton button)
{
    Chooser->hide();
    if (!p)
        return;
    if (button == Qt::RightButton || FTool == TEditTool::Picker) {
        ChooseSlot(FEdit.Pixel(*p));
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // Set after the picker has returned, so picking a colour does not change which part flips and
    // shifts act on.
    FPart = p->Part;
    switch (FTool) {
        case TEditTool::Pen:
            FEdit.BeginStroke(Slot(), FPen);
            FEdit.StrokeTo(*p);
            Changed();
            break;
        case TEditTool::Fill: Apply(FEdit.Fill(*p, Slot())); break;
        default:
            FAnchor = p;
            FShapeShown = false;
            Move(p);
            break;
    }
}

// A stroke gets each new point; a shape is undone and drawn afresh, so the drag leaves one step
// however often this runs. With the pointer off the design, the stroke stays open and the shape
// stays as last drawn.
void TEditScreen::Move(std::optional<TEditPoint> p)
{
    if (FEdit.InStroke()) {
        if (p) {
            FEdit.StrokeTo(*p);
            Changed();
        }
        return;
    }
    if (!FAnchor || !p)
        return;
    // The shape as it would be with the pointer here, in place of the last.
    if (FShapeShown)
        FEdit.Undo();
    // Past the part's edge the shape stops at it: the pointer is taken
    // relative to the anchor's part, and the edit clamps it there.
    const QPoint d = FEdit.ViewOf(*p) - FEdit.ViewOf({FAnchor->Part, 0, 0});
    const TEditPoint to{FAnchor->Part, d.x(), d.y()};
    // The result is kept because it decides the next Move: after false there is no step of this
    // drag to undo, and undoing would take back an earlier edit.
    switch (FTool) {
        case TEditTool::Line: FShapeShown = FEdit.Line(*FAnchor, to, Slot(), FPen); break;
        case TEditTool::Rectangle: FShapeShown = FEdit.Rectangle(*FAnchor, to, Slot(), false); break;
        case TEditTool::Box: FShapeShown = FEdit.Rectangle(*FAnchor, to, Slot(), true); break;
        default: break;
    }
    Changed();
}

void TEditScreen::Release()
{
    if (FEdit.InStroke()) {
        FEdit.EndStroke();
        Apply(true);
        return;
    }
    if (FAnchor) {
        FAnchor.reset();
        Apply(FShapeShown);
        FShapeShown = false;
    }
}

// The operation has already run as the argument, and its result arrives here. Unsaved is only ever
// raised: once true it stays so, and a change that leaves the design unmodified does not set it.
void TEditScreen::Apply(bool changed)
{
    if (changed)
        FFrm.Unsaved = FFrm.Unsaved || FEdit.IsModified();
    Changed();
}

// update() only queues a repaint, so the calls for several points of a stroke can merge into one
// painting when the event loop runs.
void TEditScreen::Changed()
{
    Canvas->update();
    Slots->update();
    RealSize->update();
    ButtonUndo->setEnabled(FEdit.CanUndo());
    ButtonRedo->setEnabled(FEdit.CanRedo());
}
