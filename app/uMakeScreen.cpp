/*
 * Runs the design-making screen: builds the settings column and the preview area, hands the
 * controls' choices to FModel and shows the design it makes from them. Most choices store their
 * value in FModel, refresh the buttons and end in ImageViewer1Set, which rebuilds the design. A
 * newly opened picture arrives through FLoading and PictureLoaded; when a choice needs the same
 * file at another scale, FDetailLoading decodes it again and DetailLoaded finishes the rebuild.
 * Make and Edit call SettleDesign first, so they work on a design that matches the choices.
 * FFrm.MenuMode and FFrm.Unsaved are shared with the window.
 */
#include "app/uMakeScreen.h"

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <cmath>

#include "app/uMainFrm.h"
#include "app/uMessageLine.h"
#include "app/uPictureText.h"
#include "settings/uReg.h"
#include "app/uWindowKit.h"
#include "design/uReadDesign.h"
#include "imaging/uProLayout.h"
#include "ui/uAnchors.h"
#include "ui/uCropView.h"
#include "ui/uDesignArea.h"
#include "ui/uFlatButton2.h"
#include "ui/uImageViewer.h"

namespace {

using namespace Look;

// QLineEdit applies this limit to setText as well as to typing, so a long picture title put in by
// FileNameSet is cut to its first 12 characters.
constexpr int DsnNameMaxLength = 12;

constexpr TText DsnText{QT_TRANSLATE_NOOP("TMainFrm", "デザインの種類 : %1")};
// Indexed by the reduction type, so the order must stay that of types 0 and 1. The perceptual type
// has its own constant below because RdcXSet compares its number by name instead of indexing with
// it.
constexpr std::array<TText, 2> RdcTexts = {{{QT_TRANSLATE_NOOP("TMainFrm", "減色タイプ : タイプ1")},
                                            {QT_TRANSLATE_NOOP("TMainFrm", "減色タイプ : タイプ2")}}};
constexpr TText RdcPerceptualText{QT_TRANSLATE_NOOP("TMainFrm", "減色タイプ : タイプ3")};
constexpr TText RdcUnknownText{QT_TRANSLATE_NOOP("TMainFrm", "減色タイプ : 不明")};
constexpr TText RdcDitherSuffix{QT_TRANSLATE_NOOP("TMainFrm", " ディザ")};

}  // namespace

// Both loaders deliver through Guard, so an exception rethrown by LoadFailed ends in a message
// box. ColumnCreate must run before ButtonsCreate, which puts its buttons into Layout1T and
// LayoutDsn, and the crop callback can only be set once DesignArea exists.
TMakeScreen::TMakeScreen(TMainFrm& frm, const QRect& geometry)
    : QWidget(&frm), FFrm(frm),
      FLoading(std::make_unique<TPictureLoading>(
          [this](TLoadedPicture& loaded) { FFrm.Guard([this, &loaded] { PictureLoaded(loaded); }); })),
      FDetailLoading(std::make_unique<TPictureLoading>(
          [this](TLoadedPicture& loaded) { FFrm.Guard([this, &loaded] { DetailLoaded(loaded); }); }))
{
    setGeometry(geometry);
    SetAnchors(this, AllEdges);
    ColumnCreate();
    ButtonsCreate();
    DesignArea = new TDesignArea(this);
    DesignArea->setGeometry(0, 0, FormW - SettingsColumnW, ScreenH);
    SetAnchors(DesignArea, AllEdges);
    ImageViewer1 = DesignArea->Preview;
    CropView = DesignArea->CropView;
    CropView->SetOnChange([this] { FFrm.Guard([this] { CropViewChange(); }); });
    EditDsnName->setMaxLength(DsnNameMaxLength);
}

TMakeScreen::~TMakeScreen()
{
    // No loading thread may deliver into, or outlive, what follows.
    FLoading.reset();
    FDetailLoading.reset();
    // The child widgets are destroyed later, by the QWidget base, when this class's own fields are
    // already gone. A change reported then must not reach this object.
    CropView->SetOnChange(nullptr);
}

void TMakeScreen::ColumnCreate()
{
    Layout1T = MakeArea(this, {FormW - SettingsColumnW, 0, SettingsColumnW, ScreenH});
    SetAnchors(Layout1T, Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    auto* labelFile = MakeLabel(Layout1T, TText{QT_TRANSLATE_NOOP("TMainFrm", "ファイル名")}, 12, {8, 10}, {273, 17});
    labelFile->Elide = true;
    LabelFile = labelFile;
    LabelDsnName = MakeLabel(Layout1T, TText{QT_TRANSLATE_NOOP("TMainFrm", "デザイン名：")}, 12, {8, 37});
    LabelDsnName->resize(LabelDsnName->width(), 22);
    EditDsnName = new QLineEdit(QStringLiteral("衣装"), Layout1T);
    EditDsnName->setGeometry(76, 36, 205, 22);
    connect(EditDsnName, &QLineEdit::textChanged, this, [this] { EditDsnNameChangeTracking(); });
    // textEdited comes only from the player's typing, while textChanged above also follows
    // setText. The title filled in by FileNameSet therefore updates the make button without
    // counting as unsaved work.
    connect(EditDsnName, &QLineEdit::textEdited, this, [this] { FFrm.Unsaved = true; });
    // Enter in the name makes the code, as the make button would.
    connect(EditDsnName, &QLineEdit::returnPressed, this, [this] {
        // Enter does not pass through the button, so the button's enabled state is asked here; a
        // name that DesignNameValid refuses makes nothing.
        if (FFrm.MenuMode == 1 && FlatMake->isEnabled())
            FFrm.Guard([this] { FFrm.FlatMakeExecute(); });
    });
    LayoutDsn = MakeArea(Layout1T, {0, 70, SettingsColumnW, 170});
    LabelDsn = MakeLabel(LayoutDsn, QString(), 12, {8, 0});
    // A mural's columns and rows, in the free place under the plain kind's
    // button: the plain kind is what a mural is made of.
    const auto makeSpin = [this](const QString& prefix, int y) {
        auto* spin = new QSpinBox(LayoutDsn);
        // A new spin box holds 0, so this moves its value to 1. It has to happen before the signal
        // is connected, as CropView is not there yet. The tooltips in HintsSet spell the range out
        // as 1 to 8 and must follow a change of the limit.
        spin->setRange(1, MuralMaxSide);
        spin->setPrefix(prefix);
        spin->setGeometry(10, y, ButtonSize, 27);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // CropViewSet comes first so that the frame has the new grid's shape before
        // ImageViewer1Set reads the crop from it. On another screen only the frame follows, and
        // nothing is rebuilt or marked unsaved.
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            FFrm.Guard([this] {
                CropViewSet();
                if (FFrm.MenuMode == 1) {
                    FFrm.Unsaved = true;
                    ImageViewer1Set();
                }
            });
        });
        return spin;
    };
    SpinMuralColumns = makeSpin(tr("横 "), 100);
    SpinMuralRows = makeSpin(tr("縦 "), 133);
    LabelRdc = MakeLabel(Layout1T, QString(), 12, {8, 238});
}

void TMakeScreen::ButtonsCreate()
{
    // The returned handler holds its own copies of this and fn, so it stays valid after
    // ButtonsCreate has returned.
    const auto run = [this](void (TMainFrm::*fn)()) {
        return [this, fn](TFlatButton2*) { FFrm.Guard([this, fn] { (FFrm.*fn)(); }); };
    };
    // Like run, but passes the pressed button on, so that one window method can serve a whole
    // group of buttons.
    const auto withSender = [this](void (TMainFrm::*fn)(TFlatButton2*)) {
        return [this, fn](TFlatButton2* b) { FFrm.Guard([this, fn, b] { (FFrm.*fn)(b); }); };
    };
    // The kinds in two rows: the plain design alone over the mural grid,
    // then the dresses (red) over the shirts (blue).
    const std::array<TFlatButtonDef, 7> kinds{{
        {{10, 30}, 0xFF34495E, "CLOTH_MD", 0},
        {{80, 30}, 0xFFE74C3C, "CLOTH_WL", 1},
        {{150, 30}, 0xFFE74C3C, "CLOTH_WS", 2},
        {{220, 30}, 0xFFE74C3C, "CLOTH_WN", 3},
        {{80, 100}, 0xFF3498DB, "CLOTH_ML", 4},
        {{150, 100}, 0xFF3498DB, "CLOTH_MS", 5},
        {{220, 100}, 0xFF3498DB, "CLOTH_MN", 6},
    }};
    // The position in FlatDsns is the design kind: DsnXSet presses the button whose index equals
    // FModel.Kind(), and HintsSet hands out its tooltips in the same order.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        FlatDsns[i] = MakeFlatButton(LayoutDsn, kinds[i], withSender(&TMainFrm::FlatDsnExecute));
    FlatRdc0 = MakeFlatButton(Layout1T, {{10, 264}, 0xFFF1C40F, "DC1", 0}, withSender(&TMainFrm::FlatRdcExecute));
    FlatRdc1 = MakeFlatButton(Layout1T, {{80, 264}, 0xFFF1C40F, "DC2", 1}, withSender(&TMainFrm::FlatRdcExecute));
    FlatRdc2 = MakeFlatButton(Layout1T, {{150, 264}, 0xFFF1C40F, "DC3", RdcTypePerceptual},
                              withSender(&TMainFrm::FlatRdcExecute));
    FlatDither = MakeFlatButton(Layout1T, {{220, 264}, 0xFF9B59B6, "DITHER"}, run(&TMainFrm::FlatDitherExecute));
    FlatMake = MakeFlatButton(Layout1T, {{220, 350}, 0xFF1ABC9C, "QRCODE", 0, RightBottom},
                              run(&TMainFrm::FlatMakeExecute));
    FlatCrop = MakeFlatButton(Layout1T, {{10, 350}, 0xFF9B59B6, "CROP", 0, LeftBottom}, run(&TMainFrm::FlatCropExecute));
    FlatEdit = MakeFlatButton(Layout1T, {{150, 350}, 0xFF3498DB, "EDIT", 0, LeftBottom},
                              run(&TMainFrm::FlatEditExecute));
    auto* editKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    // The key works only while the focus is on this screen or a control in it. It does not look at
    // FlatEdit's enabled state; Edit makes its own checks.
    editKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(editKey, &QShortcut::activated, this, [this] { FFrm.Guard([this] { FFrm.FlatEditExecute(); }); });
    FlatReal = MakeFlatButton(Layout1T, {{80, 350}, 0xFF9B59B6, "REALSIZE", 0, LeftBottom},
                              run(&TMainFrm::FlatRealExecute));
}

void TMakeScreen::HintsSet()
{
    const std::array<const char*, 7> kinds{{
        QT_TRANSLATE_NOOP("TMainFrm", "マイデザイン: 32×32 の一枚のデザインにします"),
        QT_TRANSLATE_NOOP("TMainFrm", "PRO ワンピース 長袖: 前・後ろ・両袖のデザインにします"),
        QT_TRANSLATE_NOOP("TMainFrm", "PRO ワンピース 半袖: 前・後ろ・両袖のデザインにします"),
        QT_TRANSLATE_NOOP("TMainFrm", "PRO ワンピース ノースリーブ: 前と後ろのデザインにします"),
        QT_TRANSLATE_NOOP("TMainFrm", "PRO シャツ 長袖: 前・後ろ・両袖のデザインにします"),
        QT_TRANSLATE_NOOP("TMainFrm", "PRO シャツ 半袖: 前・後ろ・両袖のデザインにします"),
        QT_TRANSLATE_NOOP("TMainFrm", "PRO シャツ ノースリーブ: 前と後ろのデザインにします"),
    }};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        FlatDsns[i]->setToolTip(T(TText{kinds[i]}));
    FlatRdc0->setToolTip(tr("減色タイプ1: 画像に多く使われている色を選びます。広い面の色がそのまま残ります"));
    FlatRdc1->setToolTip(tr("減色タイプ2: 色の範囲を分けて選びます。少ない色や細かい部分も残ります"));
    FlatRdc2->setToolTip(tr("減色タイプ3: 見た目の色の違いが最も小さくなる15色を選びます"));
    FlatDither->setToolTip(tr("ディザ: 色の誤差を周りに散らして、なめらかな色の変化に見せます (オン/オフ)"));
    FlatCrop->setToolTip(tr("切り抜き枠: 画像全体 / デザインの縦横比の枠を切り替えます (枠のダブルクリックでも)。枠はドラッグか矢印キー (Shift で10倍) で動かし、角か Alt+矢印キーで大きさを変えます"));
    FlatReal->setToolTip(tr("デザインを実際の大きさでも表示します (オン/オフ)"));
    FlatMake->setToolTip(tr("QRコードを作成します (デザイン名の欄で Enter)"));
    FlatEdit->setToolTip(tr("デザインを1ドットずつ編集します (Ctrl+E)"));
    SpinMuralColumns->setToolTip(tr("壁画: 横に並べるマイデザインの枚数 (1〜8)。1×1 はいつもの一枚のデザインです"));
    SpinMuralRows->setToolTip(tr("壁画: 縦に並べるマイデザインの枚数 (1〜8)。1×1 はいつもの一枚のデザインです"));
}

// Labels, prefixes and tooltips hold finished strings, so a change of language has to build them
// again from FModel's state. CropViewSet is part of this because the names of the parts on the
// frame are translated too.
void TMakeScreen::TextsSet()
{
    SpinMuralColumns->setPrefix(tr("横 "));
    SpinMuralRows->setPrefix(tr("縦 "));
    // Before the first picture there is no path, and the label keeps the plain text it was made
    // with.
    if (!FModel.Path().isEmpty())
        LabelFile->setText(tr("ファイル名 : %1").arg(QFileInfo(FModel.Path()).fileName()));
    HintsSet();
    DsnXSet();
    RdcXSet();
    CropViewSet();
}

// Brings buttons, label, mural boxes and frame in line with the kind held in FModel. It does not
// rebuild the design; KindChosen does that afterwards.
void TMakeScreen::DsnXSet()
{
    const int kind = FModel.Kind();
    for (int i = 0; i < int(FlatDsns.size()); ++i)
        FlatDsns[std::size_t(i)]->SetDown(i == kind);
    LabelDsn->setText(T(DsnText).arg(DesignKindName(kind)));
    LabelDsn->adjustSize();
    MuralGridSet();
    CropViewSet();
}

void TMakeScreen::RdcXSet()
{
    const int type = FModel.ReductionType();
    FlatRdc0->SetDown(type == 0);
    FlatRdc1->SetDown(type == 1);
    FlatRdc2->SetDown(type == RdcTypePerceptual);
    FlatDither->SetDown(FModel.Dither());
    // The range is checked before indexing. Type 0 reads as タイプ1 and type 1 as タイプ2; a number that
    // is neither of these nor the perceptual type gets the unknown text.
    QString text = T(type >= 0 && type < int(RdcTexts.size()) ? RdcTexts[std::size_t(type)]
                     : type == RdcTypePerceptual               ? RdcPerceptualText
                                                               : RdcUnknownText);
    if (FModel.Dither())
        text += T(RdcDitherSuffix);
    LabelRdc->setText(text);
    LabelRdc->adjustSize();
}

void TMakeScreen::MuralGridSet()
{
    // The boxes depend on the window's current screen as well as on the kind, so this has to run
    // again when either changes. Hidden boxes keep their values, and ModelSet still passes them
    // on.
    const bool shown = FFrm.MenuMode == 1 && FModel.Kind() == 0;
    SpinMuralColumns->setVisible(shown);
    SpinMuralRows->setVisible(shown);
}

// Collects what the controls hold, just before a rebuild. Kind, reduction type and dither are not
// read here, as their handlers have already stored them in FModel.
void TMakeScreen::ModelSet()
{
    FModel.SetMuralGrid({SpinMuralColumns->value(), SpinMuralRows->value()});
    FModel.SetName(EditDsnName->text());
    FModel.SetIdentity(RegIdentity());
    // The whole picture is passed as an empty rectangle, not as a frame with the picture's
    // measurements.
    FModel.SetCrop(CropView->IsWhole() ? QRectF() : QRectF(CropView->Crop()));
}

void TMakeScreen::CropViewSet()
{
    const int kind = FModel.Kind();
    if (!DesignKindValid(kind))
        return;
    // The grid must be in the model before FrameShape and MakesMural are asked, or the frame would
    // follow the previous grid.
    FModel.SetMuralGrid({SpinMuralColumns->value(), SpinMuralRows->value()});
    std::vector<TCropView::TPart> parts;
    CropView->SetAspect(FModel.FrameShape());
    if (FModel.MakesMural()) {
        // The tiles show on the frame with their places.
        const TMuralGrid grid = FModel.MuralGrid();
        // Each tile is given as a share of the frame, from 0 to 1. With 3 columns and 2 rows, the
        // tile at r = 1, c = 2 starts at 0.667 across and 0.5 down and is 0.333 wide and 0.5 high.
        // The casts to double keep c / Columns from being cut to 0.
        for (int r = 0; r < grid.Rows; ++r)
            for (int c = 0; c < grid.Columns; ++c)
                parts.push_back({QRectF(double(c) / grid.Columns, double(r) / grid.Rows, 1.0 / grid.Columns,
                                        1.0 / grid.Rows),
                                 MuralTilePlace(r, c), QColor(255, 220, 0)});
    }
    if (kind != 0) {
        // The split of a 1 x 1 picture: each part as a share of the frame.
        // Colours and marks as on the template sheet.
        const TProSplit s = ProSplit(kind - 1, 1, 1);
        // The two points are opposite corners: Right and Bottom are edges, not a width and a
        // height.
        const auto area = [](const TPicRect& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); };
        parts.push_back({area(s.Front), tr("前"), QColor(255, 45, 45)});
        parts.push_back({area(s.Back), tr("後"), QColor(255, 140, 45)});
        // Without sleeves the sleeve width is 0, and only front and back are marked.
        if (s.SleevePartW > 0) {
            parts.push_back({area(s.RightSleeve), tr("右"), QColor(45, 255, 255)});
            parts.push_back({area(s.LeftSleeve), tr("左"), QColor(45, 255, 45)});
        }
    }
    CropView->SetParts(std::move(parts));
}

// The crop view's callback for a moved, resized or switched frame. The button is set from the
// view's state, so it stays right however the change came about.
void TMakeScreen::CropViewChange()
{
    FlatCrop->SetDown(CropView->KeepAspect());
    if (FFrm.MenuMode == 1) {
        FFrm.Unsaved = true;
        ImageViewer1Set();
    }
}

void TMakeScreen::EditDsnNameChangeTracking()
{
    FlatMake->setEnabled(DesignNameValid(EditDsnName->text()));
}

void TMakeScreen::FileNameSet()
{
    LabelFile->setText(tr("ファイル名 : %1").arg(QFileInfo(FModel.Path()).fileName()));
    LabelFile->setToolTip(QDir::toNativeSeparators(FModel.Path()));
    EditDsnName->setText(FModel.PictureTitle());
}

// Every change that affects the design ends here. Either the model can rebuild at once and the
// result is shown, or a new decode is started and the method returns early; DetailLoaded then
// calls it again.
void TMakeScreen::ImageViewer1Set()
{
    TBusyCursor busy;
    ModelSet();
    if (!FModel.Rebuild()) {
        // A kind, frame or mural that needs the picture at another scale
        // than it was decoded at to work from (a dress's taller parts, a
        // small frame, a large mural): it is decoded again at the scale the
        // design needs beside the window, which shows the design made last
        // until then.
        const int scale = FModel.NeededScale();
        // More clicks that need the same scale leave the running decode alone; only another scale
        // starts a new one. FDetailPending can still hold an old scale after a Cancel, so Pending
        // has to be asked as well.
        if (!FDetailLoading->Pending() || FDetailPending != scale) {
            FDetailLoading->Start(FModel.Path(), FModel.DetailPrepare());
            FDetailPending = scale;
        }
        return;
    }
    // The rebuild succeeded with the picture at hand, so a decode still running belongs to an
    // earlier choice.
    FDetailLoading->Cancel();
    // IsMural tells what the model has made, MakesMural what the choices ask for. If a mural is
    // asked for but none was made, neither branch runs and the last preview stays.
    if (FModel.IsMural()) {
        FFrm.Mori = FModel.Design().Record;
        FFrm.MColors = FModel.Design().Codes;
        // Zero makes MuralPreviewSet draw in any case. Otherwise a new mural with tiles of about
        // the same size on screen would be skipped.
        FMuralShownTile = 0;
        MuralPreviewSet();
    } else if (!FModel.MakesMural()) {
        const TDesign& design = FModel.Design();
        FFrm.Mori = design.Record;
        // A design that is not valid leaves the colours and the preview as they were.
        if (design.IsValid()) {
            FFrm.MColors = design.Codes;
            DesignArea->SetDesign(design.Preview);
        }
        // Pixel art is taken as drawn, which a player should know: the
        // reduction buttons change nothing for it.
        const QString exact = tr("ドット絵なので、1ドットずつそのまま取り込みました (減色タイプとディザは使いません)");
        // The line is cleared only while it still shows this very notice, so that a message from
        // elsewhere is not wiped by a rebuild.
        TMessageLine& line = FFrm.MessageLine();
        if (design.Exact)
            FFrm.ErrorSet(exact, Black);
        else if (line.Shown() && line.Text() == exact)
            FFrm.ErrorSet(QString(), Black);
    }
    // The editor takes a single record, so murals are left out, both one already made and one only
    // asked for. Edit repeats these conditions.
    FlatEdit->setEnabled(!FModel.IsMural() && !FModel.MakesMural() && FModel.Design().IsValid());
    ImageViewer1Update();
}

void TMakeScreen::ImageViewer1Update()
{
    DesignArea->FitViews();
}

void TMakeScreen::MuralPreviewSet()
{
    // The tiles' places are drawn to be read at the size the screen shows a
    // tile, or left out; a window made much larger or smaller draws them
    // again.
    const TMural& mural = FModel.Mural();
    const QSize preview = mural.Assembled.size() * TDesignArea::PreviewCell;
    // The width of one tile in screen pixels: its columns times the pixels per dot, times the
    // scale of the view. At 32 columns, 10 pixels a dot and a scale of 0.5 that would be 160.
    const double shownTile = DesignArea->PreviewScale(preview) * MoriBodyCols * TDesignArea::PreviewCell;
    // Differences under a tenth are left to the view's scaling. A mural drawn for tiles of 100
    // pixels is kept at 95 or 109 and drawn again at 90 or 110.
    if (FMuralShownTile > 0 && std::abs(shownTile - FMuralShownTile) < FMuralShownTile * 0.1)
        return;
    FMuralShownTile = shownTile;
    DesignArea->SetDesign(MuralView(mural, TDesignArea::PreviewCell, shownTile));
}

void TMakeScreen::Resized()
{
    // Only a mural's picture depends on the size it is shown at, through the places written on its
    // tiles.
    if (FFrm.MenuMode == 1 && FModel.IsMural()) {
        MuralPreviewSet();
        ImageViewer1Update();
    }
}

// DsnXSet reads the kind back from FModel, so the kind is stored first; the frame then has its new
// shape before the rebuild reads the crop.
void TMakeScreen::KindChosen(int kind)
{
    FModel.SetKind(kind);
    DsnXSet();
    if (FFrm.MenuMode == 1) {
        FFrm.Unsaved = true;
        ImageViewer1Set();
    }
}

void TMakeScreen::TypeChosen(int type)
{
    FModel.SetReductionType(type);
    RdcXSet();
    // A choice counts as unsaved work only on this screen, and a flag that is already set is kept.
    FFrm.Unsaved = FFrm.Unsaved || FFrm.MenuMode == 1;
    ImageViewer1Set();
}

void TMakeScreen::DitherToggled()
{
    FModel.SetDither(!FModel.Dither());
    RdcXSet();
    FFrm.Unsaved = FFrm.Unsaved || FFrm.MenuMode == 1;
    ImageViewer1Set();
}

// Neither the button nor the design is touched here; both are updated in CropViewChange, the
// callback given to the crop view.
void TMakeScreen::CropToggled()
{
    CropView->ToggleFit();
}

void TMakeScreen::RealSizeToggled()
{
    DesignArea->SetShowRealSize(!DesignArea->ShowRealSize());
    FlatReal->SetDown(DesignArea->ShowRealSize());
    // Showing or hiding the real-size view changes the room left for the preview, and with it the
    // size of a mural's tiles.
    if (FModel.IsMural()) {
        MuralPreviewSet();
        ImageViewer1Update();
    }
}

// Brings the design up to date with the controls and waits for a decode if one is needed.
// DetailLoaded runs inside the waiting loop and does the rebuild. The result is false when the
// picture is still not at the needed scale, for instance after a failed decode, which has then
// already been reported.
bool TMakeScreen::SettleDesign()
{
    ImageViewer1Set();
    if (FDetailLoading->Pending()) {
        TBusyCursor busy;
        // WaitForMoreEvents lets the thread sleep between events instead of spinning. Other events
        // are handled meanwhile too, so the choices may have changed by the time the loop ends.
        while (FDetailLoading->Pending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return FModel.HasNeededScale();
}

// True means the load failed and the user has been told. An exception caught on the worker is
// thrown again here, on the window's thread, for the Guard around the loader's callback to show.
bool TMakeScreen::LoadFailed(const TLoadedPicture& loaded)
{
    if (loaded.Failure)
        std::rethrow_exception(loaded.Failure);
    if (loaded.Load.Ok() && loaded.Source)
        return false;
    // When decoding reported no fault but left no source, there is no fault text to give, and the
    // message names the path instead.
    FFrm.ShowError(T(OpenPictureFailText)
                       .arg(loaded.Load.Ok() ? QDir::toNativeSeparators(loaded.Path)
                                             : PictureFaultWindowText(loaded.Load)));
    return true;
}

void TMakeScreen::DetailLoaded(TLoadedPicture& loaded)
{
    // Cleared before the checks, so that each way out leaves the next request for this scale free
    // to start.
    FDetailPending = 0;
    if (LoadFailed(loaded))
        return;
    if (!FModel.SetDetail(loaded)) {
        // The file holds another picture now: the design made last stays.
        FFrm.ShowError(T(OpenPictureFailText).arg(QDir::toNativeSeparators(loaded.Path)));
        return;
    }
    // Only when it is the picture the choices need, else the next click
    // asks again.
    if (FModel.HasPicture() && FModel.HasNeededScale() && FFrm.MenuMode == 1)
        ImageViewer1Set();
}

void TMakeScreen::Make()
{
    if (!SettleDesign())
        return;
    TCheckedSheet sheet;
    {
        // The inner block ends the busy cursor before a message box can open below.
        TBusyCursor busy;
        sheet = FModel.MakeSheet(QRSheetFooter());
    }
    switch (sheet.Fault) {
    case TSheetFault::None: break;
    case TSheetFault::DoesNotFit: FFrm.ShowError(T(MakeFailText)); return;
    case TSheetFault::ReadsBackWrong:
        // A mural's fault names its tile, and only then is the text led by the word for tile.
        FFrm.ShowError(sheet.Tile.isEmpty() ? sheet.FaultDetail(true) : tr("タイル %1").arg(sheet.FaultDetail(true)));
        return;
    }
    FFrm.ShowSheet(sheet, EditDsnName->text(), {FModel.Path()}, MenuModeMake);
    // Only a sheet that really reached the result screen counts as unsaved work and is announced.
    if (FFrm.MenuMode != MenuModeResult)
        return;
    FFrm.Unsaved = true;
    if (!FModel.IsMural()) {
        // A plain design takes one code and a PRO design four. The number also goes to tr as its
        // count, which picks the singular or plural form in translations that have them.
        const int codes = FModel.Kind() == 0 ? 1 : 4;
        FFrm.ErrorSet(tr("QRコード %n 枚のシートを作りました。", nullptr, codes), Black);
        return;
    }
    // A mural has one code per tile, so 3 columns by 2 rows are reported as 6 codes.
    const TMuralGrid g = FModel.Mural().Grid;
    QString text = tr("壁画 %1×%2: QRコード %3 枚のシートを作りました。").arg(g.Columns).arg(g.Rows).arg(g.Columns * g.Rows);
    if (sheet.Pages.size() > 1)
        text += tr(" (%1 ページ)").arg(sheet.Pages.size());
    FFrm.ErrorSet(text, Black);
}

void TMakeScreen::Edit()
{
    // The name is checked first, so a refused name does not start a decode or a wait.
    if (!DesignNameValid(EditDsnName->text()) || !SettleDesign())
        return;
    const TDesign& design = FModel.Design();
    // Asked after SettleDesign, because the rebuild and the events handled while waiting can
    // change what the model holds.
    if (FModel.IsMural() || FModel.MakesMural() || !design.IsValid())
        return;
    FFrm.OpenEditor(design.Record, design.RecordSize(), EditDsnName->text(), {FModel.Path()}, MenuModeMake);
}

void TMakeScreen::AskPicture(const QString& startFolder)
{
    const QString path = FFrm.Dialogs().OpenFileName(
        &FFrm, {tr("マイデザインの画像を選択"), PictureFilter(), startFolder, QStringLiteral("*.jpg;*.png;*.bmp"),
                QStringLiteral("jpg")});
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as a file is chosen, even if that file then turns out not
    // to load.
    OpenFolder = QFileInfo(path).absolutePath();
    OpenPictureFile(path);
}

void TMakeScreen::OpenPictureFile(const QString& path)
{
    // The first preview needs the picture shrunk for the current kind, over
    // white, in the largest frame of the kind's shape (every new picture
    // starts so); the worker makes that too, so the window only chooses
    // colours. The picture's smaller copy for the screen comes from there
    // too: scaling a photo is no quicker than shrinking it.
    FModel.SetMuralGrid({SpinMuralColumns->value(), SpinMuralRows->value()});
    // A second decode of the picture being replaced must not land while the new one loads.
    FDetailLoading->Cancel();
    FLoading->Start(path, FModel.LoadPrepare(&TDesignArea::Thumb));
    LoadBegin(path);
}

// Locks the screen for the length of a load; LoadEnd is its counterpart and must follow on
// success, failure and cancel alike, or the column and preview stay disabled.
void TMakeScreen::LoadBegin(const QString& path)
{
    FLoadScreen = FFrm.MenuMode;
    TMessageLine& line = FFrm.MessageLine();
    // The file's name when the line has room for it on one line.
    const QString text = tr("画像を読み込んでいます…");
    const QString named = tr("画像を読み込んでいます…「%1」").arg(QFileInfo(path).fileName());
    const QLabel* label = line.Label();
    const bool fits = label->fontMetrics().horizontalAdvance(named) <= label->contentsRect().width();
    FFrm.ErrorSet(fits ? named : text, Black);
    // Kept so that LoadEnd can recognise its own message and leave one that replaced it alone.
    FLoadMessage = line.Text();
    // Kinds, types, the frame and make would act on the picture being
    // replaced; they wait for the new one.
    Layout1T->setEnabled(false);
    DesignArea->setEnabled(false);
    FFrm.setCursor(Qt::BusyCursor);
}

// Also runs when no load was under way, from CancelLoad: FLoadMessage is then empty and the
// message line stays untouched.
void TMakeScreen::LoadEnd()
{
    TMessageLine& line = FFrm.MessageLine();
    if (!FLoadMessage.isEmpty() && line.Shown() && line.Text() == FLoadMessage)
        FFrm.ErrorSet(QString(), Red);
    FLoadMessage.clear();
    Layout1T->setEnabled(true);
    DesignArea->setEnabled(true);
    FFrm.unsetCursor();
}

void TMakeScreen::CancelLoad()
{
    FLoading->Cancel();
    FDetailLoading->Cancel();
    LoadEnd();
}

// LoadEnd comes first, so a failure also unlocks the screen while the previous picture and design
// stay. Unsaved is cleared last because steps in between, such as CropViewChange, can set it.
void TMakeScreen::PictureLoaded(TLoadedPicture& loaded)
{
    LoadEnd();
    if (LoadFailed(loaded))
        return;
    FModel.SetPicture(loaded);
    FFrm.MasterBitmap = FModel.Picture();
    FFrm.MasterFileName = FModel.Path();
    // Every picture starts with the largest undistorted frame, in its middle;
    // the whole picture is a click away.
    DesignArea->SetPicture(FModel.Picture(), loaded.Thumb, true, FModel.PictureSize());
    FlatCrop->SetDown(CropView->KeepAspect());
    // Set before the calls below, which depend on the current screen: MuralGridSet, for one, shows
    // the mural boxes only in this mode.
    FFrm.MenuMode = 1;
    EditDsnNameChangeTracking();
    FFrm.MenuSet();
    // Must come before the rebuild, since ModelSet takes the design's name from the edit field.
    FileNameSet();
    ImageViewer1Set();
    // The new picture's design as it opens is no work of the player's yet.
    FFrm.Unsaved = false;
}

void TMakeScreen::WaitForPictureLoad()
{
    // Workers are counted besides Pending because the thread of a cancelled or superseded load can
    // still be running after its result is no longer awaited.
    while (FLoading->Pending() || FLoading->Workers() > 0 || FDetailLoading->Pending() ||
           FDetailLoading->Workers() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TMakeScreen::SetPictureDecoder(TPictureLoading::TDecoder decoder)
{
    // The first loader gets a copy and the second takes the original; in the other order the copy
    // would be made from a decoder already moved away.
    FDetailLoading->SetDecoder(decoder);
    FLoading->SetDecoder(std::move(decoder));
}
