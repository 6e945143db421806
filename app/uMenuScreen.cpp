/*
 * Builds the menu screen and registers the player. An entry's big title and its coloured button
 * run the same TMainFrm method, and each click goes through FFrm.Guard. There are two ways to
 * register, reading a QR picture or typing two names; both fill RegStr and FFrm.Mori first and
 * then meet in Registered, which sets the names, shows them and stores the settings. RegStr is the
 * shared state: while it is empty, the design entry is greyed out and a click on it gives the
 * reason instead.
 */
#include "app/uMenuScreen.h"

#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "app/uLanguage.h"
#include "app/uMainFrm.h"
#include "app/uPictureText.h"
#include "settings/uReg.h"
#include "app/uWindowKit.h"
#include "design/uNewIdentity.h"
#include "design/uRegistration.h"
#include "design/uTobiMoriQR.h"
#include "ui/uAnchors.h"
#include "ui/uFlatButton2.h"

namespace {

using namespace Look;

// Registration by names, at the right of the registration entry.
constexpr int RegNamesX = 392, RegNamesLabelW = 44, RegNamesEditW = 104, RegNamesButtonW = 90;
constexpr int LanguageButtonW = 64;

// The first pair of places takes the registration being given up, the second the one replacing it;
// a translation may reorder them but must keep the numbers.
constexpr TText ReplaceRegistrationText{
    QT_TRANSLATE_NOOP("TMainFrm", "登録を\n%1 さん / %2 村\nから\n%3 さん / %4 村\nに変えますか?")};
constexpr TText RegisteredText{QT_TRANSLATE_NOOP("TMainFrm", "%1 さん / %2 村 で登録しました。")};

}  // namespace

// ButtonsCreate has to come last: it records the places of the children that exist by then, so a
// widget made after it would stay put when Centre moves the others.
TMenuScreen::TMenuScreen(TMainFrm& frm, const QRect& geometry) : QWidget(&frm), FFrm(frm)
{
    setGeometry(geometry);
    SetAnchors(this, AllEdges);
    LabelsCreate();
    RegNamesCreate();
    ButtonsCreate();
}

void TMenuScreen::LabelsCreate()
{
    RectTitle = MakeArea(this, {0, 0, FormW, HeaderH}, HeaderColor);
    SetAnchors(RectTitle, TopEdges);
    LabelTitle0 = MakeLabel(RectTitle, QStringLiteral("ZEMBRIK"), 40, {10, 0}, {279, 60});
    LabelVersion = MakeLabel(RectTitle, QStringLiteral("1.0.0.0"), 12, {348, 12}, {281, 19});
    LabelVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetAnchors(LabelVersion, TopRight);
    // Right-aligned at the title's right edge; it reaches further left than
    // the version above it so that two six-character names fit whole.
    LabelName = MakeLabel(RectTitle, QString(), 12, {190, 32}, {439, 20});
    LabelName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetAnchors(LabelName, TopRight);
    LabelComment0 = MakeLabel(this, TText{QT_TRANSLATE_NOOP("TMainFrm", "とびだせ動物の森マイデザインを画像から作成します")}, 12, {12, 68});
    // The language of the window, each named in its own language.
    const auto makeLanguageButton = [this](const QString& name, const QString& language, int x) {
        auto* b = new QPushButton(name, this);
        b->setGeometry(x, 64, LanguageButtonW, 24);
        b->setCheckable(true);
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this,
                [this, language] { FFrm.Guard([this, language] { FFrm.LanguageSet(language); }); });
        return b;
    };
    ButtonJapanese = makeLanguageButton(QStringLiteral("日本語"), LanguageJapanese, FormW - 2 * LanguageButtonW - 10);
    ButtonEnglish = makeLanguageButton(QStringLiteral("English"), LanguageEnglish, FormW - LanguageButtonW - 10);
    // Each entry: its title, which a click runs as its button does, and a line under it.
    const auto entry = [this](TText title, int y, void (TMainFrm::*run)()) {
        TLabel* label = MakeLabel(this, title, 30, {116, y});
        MakeClickable(label, [this, run] { FFrm.Guard([this, run] { (FFrm.*run)(); }); });
        return label;
    };
    LabelUser = entry(TText{QT_TRANSLATE_NOOP("TMainFrm", "利用者登録")}, 100, &TMainFrm::FlatUserExecute);
    LabelUserSub = MakeLabel(this, TText{QT_TRANSLATE_NOOP("TMainFrm", "ミシンのQRコードから作成者名を登録します")}, 12, {116, 140});
    LabelCloth = entry(TText{QT_TRANSLATE_NOOP("TMainFrm", "マイデザインの作成")}, 172, &TMainFrm::FlatClothExecute);
    // Its line says what it needs when nobody is registered (EntriesSet).
    LabelClothsub = MakeLabel(this, T(ClothSubText), 12, {116, 212});
    LabelTemp = entry(TText{QT_TRANSLATE_NOOP("TMainFrm", "型紙を保存")}, 244, &TMainFrm::FlatTmTpExecute);
    LabelTempSub = MakeLabel(this, TText{QT_TRANSLATE_NOOP("TMainFrm", "マイデザインの配置がわかる画像を保存します")}, 12, {116, 284});
    LabelRead = entry(TText{QT_TRANSLATE_NOOP("TMainFrm", "QRコードを読み込む")}, 312, &TMainFrm::FlatReadExecute);
    LabelReadSub = MakeLabel(this, TText{QT_TRANSLATE_NOOP("TMainFrm", "QRコードの画像やデザインのファイルを開きます")}, 12, {116, 352});
}

void TMenuScreen::RegNamesCreate()
{
    // Beside the registration entry, for players without a 3DS: the names, typed.
    LabelRegPlayer = MakeLabel(this, TText{QT_TRANSLATE_NOOP("TMainFrm", "名前")}, 12, {RegNamesX, 104}, {RegNamesLabelW, 24});
    LabelRegVillage = MakeLabel(this, TText{QT_TRANSLATE_NOOP("TMainFrm", "村")}, 12, {RegNamesX, 134}, {RegNamesLabelW, 24});
    // Enter in either field registers just as the button does, so RegisterByNames must cope with
    // the other field still being empty.
    const auto makeNameEdit = [this](QLabel* label, int y) {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(RegNamesX + RegNamesLabelW, y, RegNamesEditW, 24);
        // The game's fields take 8 characters; a few more may be typed so
        // that a name too long is refused with a word, not cut unseen.
        edit->setMaxLength(RegNameMaxUnits + 4);
        label->setBuddy(edit);
        connect(edit, &QLineEdit::returnPressed, this, [this] { FFrm.Guard([this] { RegisterByNames(); }); });
        return edit;
    };
    EditRegPlayer = makeNameEdit(LabelRegPlayer, 104);
    EditRegVillage = makeNameEdit(LabelRegVillage, 134);
    ButtonRegNames = MakeButton(this, TText{QT_TRANSLATE_NOOP("TMainFrm", "名前で登録")});
    // Starts 6 to the right of the fields, at 392 + 44 + 104 + 6 = 546, and ends at 636. The
    // height of 54 spans both fields, from 104 down to 134 + 24 = 158.
    ButtonRegNames->setGeometry(RegNamesX + RegNamesLabelW + RegNamesEditW + 6, 104, RegNamesButtonW, 54);
    connect(ButtonRegNames, &QPushButton::clicked, this, [this] { FFrm.Guard([this] { RegisterByNames(); }); });
}

void TMenuScreen::ButtonsCreate()
{
    const auto call = [this](void (TMainFrm::*fn)()) {
        return [this, fn](TFlatButton2*) { FFrm.Guard([this, fn] { (FFrm.*fn)(); }); };
    };
    FlatUser = MakeFlatButton(this, {{40, 104}, 0xFF1ABC9C, "USER"}, call(&TMainFrm::FlatUserExecute));
    FlatCloth = MakeFlatButton(this, {{40, 174}, 0xFF1ABC9C, "CLOTH"}, call(&TMainFrm::FlatClothExecute));
    FlatTmTp = MakeFlatButton(this, {{40, 244}, 0xFFE67E22, "TEMPLATE"}, call(&TMainFrm::FlatTmTpExecute));
    FlatRead = MakeFlatButton(this, {{40, 316}, 0xFF3498DB, "QRCODE"}, call(&TMainFrm::FlatReadExecute));
    // Remembers where each direct child stands in the uncentred layout. The title bar is left out
    // because its anchors keep it along the top edge; its own labels are not direct children and
    // move with it.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != RectTitle)
            FPlaces.emplace_back(w, w->pos());
    // The screen filters its own events, so that it sees the clicks Qt passes up from a disabled
    // child.
    installEventFilter(this);
}

void TMenuScreen::HintsSet()
{
    FlatUser->setToolTip(tr("利用者登録: ミシンで保存したQRコードの画像から、作成者の名前と村を登録します"));
    FlatCloth->setToolTip(tr("マイデザインの作成: 元にする画像を開きます (Ctrl+O)"));
    FlatTmTp->setToolTip(tr("型紙を保存: 服の種類を選んで型紙の画像を保存します"));
    FlatRead->setToolTip(tr("QRコードを読み込む: QRコードの画像やデザインのファイル (*.acnl, *.bin) を開きます"));
    for (QLineEdit* edit : {EditRegPlayer, EditRegVillage})
        edit->setToolTip(tr("3DSがなくても: あなたの名前と村の名前 (それぞれ%1文字まで) で登録します").arg(RegNameMaxUnits));
    ButtonRegNames->setToolTip(EditRegPlayer->toolTip());
}

void TMenuScreen::NameSet()
{
    // Nobody registered: "someone from somewhere", as the game says it.
    LabelName->setText(RegStr.isEmpty() ? tr("ミシン利用者: だれか さん / どこかの 村")
                                        : tr("ミシン利用者: %1 さん / %2 村").arg(FFrm.UserName, FFrm.VillageName));
}

// Follows RegStr alone, so it has to run again whenever a registration is made or dropped.
void TMenuScreen::EntriesSet()
{
    const bool registered = !RegStr.isEmpty();
    LabelCloth->setEnabled(registered);
    FlatCloth->setEnabled(registered);
    // Greyed out alone, the entry would not say why.
    LabelClothsub->setText(T(registered ? ClothSubText : ClothNeedsUserSubText));
    // The label is in no layout and keeps its old size when the text changes; without this a
    // longer line would be cut off.
    LabelClothsub->adjustSize();
}

// A click toggles a checkable button by itself, even the one for the language already in use.
// Setting both from the installed language puts the marks right again.
void TMenuScreen::LanguageButtonsSet()
{
    ButtonJapanese->setChecked(LanguageInstalled() == LanguageJapanese);
    ButtonEnglish->setChecked(LanguageInstalled() == LanguageEnglish);
}

// Half of the spare room on each axis: a screen 100 wider than FormW gives 50. A smaller one gives
// 0 rather than a negative shift, so the left and top stay visible.
QPoint TMenuScreen::Offset() const
{
    return {qMax(0, (width() - FormW) / 2), qMax(0, (height() - ScreenH) / 2)};
}

// Adds the offset to the recorded places, not to the current ones, so repeated calls do not push
// the widgets further each time.
void TMenuScreen::Centre()
{
    const QPoint d = Offset();
    for (const auto& [w, at] : FPlaces)
        w->move(at + d);
}

// Tells a player who clicks the greyed-out design entry why it does not open. A disabled widget
// handles no mouse events, so Qt hands them to this parent; the position is then in this screen's
// coordinates, the same ones geometry() uses.
bool TMenuScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::MouseButtonRelease && !FlatCloth->isEnabled()) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (LabelCloth->geometry().contains(at) || FlatCloth->geometry().contains(at) ||
            LabelClothsub->geometry().contains(at)) {
            FFrm.ErrorSet(T(ClothNeedsUserText), Red);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMenuScreen::AskRegistration(const QString& startFolder)
{
    const QString path = FFrm.Dialogs().OpenFileName(
        &FFrm, {tr("3DSで保存したあなたのQRコードの画像"), ScreenshotFilter(), startFolder, QStringLiteral("HNI_00*.jpg"),
                QStringLiteral("jpg")});
    // An empty path means the dialog was cancelled; the registration and OpenFolder stay as they
    // were.
    if (path.isEmpty())
        return;
    OpenFolder = QFileInfo(path).absolutePath();
    RegisterFromFile(path, false);
}

// Reads the registration from a picture. Nothing is changed until the picture has loaded and its
// record is valid, so a failure leaves the present registration alone. With askToReplace false, an
// existing one is replaced without a question.
void TMenuScreen::RegisterFromFile(const QString& path, bool askToReplace)
{
    const TRegistration read = RegistrationFromPicture(path);
    if (read.Fault == TRegistrationFault::PictureUnloaded) {
        FFrm.ShowError(T(OpenPictureFailText).arg(PictureFaultWindowText(read.Load)));
        return;
    }
    if (!read.IsValid()) {
        FFrm.ErrorSet(T(RegisterFailText), Red);
        return;
    }
    // The new record is put into RegStr before asking, because only then can the two be compared
    // as strings: reading the same registration again raises no question. A refusal puts the old
    // string back, and FFrm.Mori and the names have not been touched yet.
    const QString before = RegStr;
    RegStrSet(read.Record);
    if (askToReplace && !before.isEmpty() && RegStr != before && !ConfirmReplaceRegistration(read.Player, read.Village)) {
        RegStr = before;
        return;
    }
    FFrm.Mori = read.Record;
    Registered(read.Player, read.Village);
}

bool TMenuScreen::ConfirmReplaceRegistration(const QString& user, const QString& village)
{
    // FFrm still holds the old names here, so this must be asked before Registered runs. The four
    // texts are filled in by one arg call, so a name that itself contains "%1" is not substituted
    // into.
    return FFrm.Dialogs().Confirm(&FFrm, T(ReplaceRegistrationText).arg(FFrm.UserName, FFrm.VillageName, user, village));
}

// The common end of both ways to register. RegStr and FFrm.Mori must already hold the new
// registration, and the names are set before NameSet, which reads them from FFrm.
void TMenuScreen::Registered(const QString& user, const QString& village)
{
    FFrm.UserName = user;
    FFrm.VillageName = village;
    NameSet();
    FFrm.ErrorSet(T(RegisteredText).arg(user, village), Black);
    FFrm.MenuSet();
    // Kept at once: a crash or a power cut before the window closes must not
    // cost the player the registration.
    FFrm.SettingsStore();
}

namespace {

// Whole sentences for each name, so that each language can word them.
QString nameFault(TRegNameFault f, bool village)
{
    // A free function has no tr() of its own; the context given here must match the one in the
    // QT_TRANSLATE_NOOP marks, or the translation is not found.
    const auto tx = [](const char* s) { return QCoreApplication::translate("TMainFrm", s); };
    switch (f) {
    case TRegNameFault::None: return {};
    case TRegNameFault::Empty:
        return village ? tx(QT_TRANSLATE_NOOP("TMainFrm", "村の名前を入力して下さい。"))
                       : tx(QT_TRANSLATE_NOOP("TMainFrm", "名前を入力して下さい。"));
    case TRegNameFault::TooLong:
        return (village ? tx(QT_TRANSLATE_NOOP("TMainFrm", "村の名前は%1文字までです。"))
                        : tx(QT_TRANSLATE_NOOP("TMainFrm", "名前は%1文字までです。")))
            .arg(RegNameMaxUnits);
    case TRegNameFault::OutsideBasicPlane:
        return village ? tx(QT_TRANSLATE_NOOP("TMainFrm", "村の名前に、ゲームで表示できない文字 (絵文字など) が入っています。"))
                       : tx(QT_TRANSLATE_NOOP("TMainFrm", "名前に、ゲームで表示できない文字 (絵文字など) が入っています。"));
    case TRegNameFault::NotShowable:
        return village ? tx(QT_TRANSLATE_NOOP("TMainFrm", "村の名前に、ゲームで表示できない文字が入っています。"))
                       : tx(QT_TRANSLATE_NOOP("TMainFrm", "名前に、ゲームで表示できない文字が入っています。"));
    }
    return {};
}

}  // namespace

// Registers under the typed names. Spaces around them are dropped first, so a name of spaces alone
// counts as empty.
void TMenuScreen::RegisterByNames()
{
    const QString user = EditRegPlayer->text().trimmed(), village = EditRegVillage->text().trimmed();
    const std::u16string user16 = user.toStdU16String(), village16 = village.toStdU16String();
    // The player's name comes before the village: with both at fault, only the first is reported
    // and its field gets the focus. The typed text stays for correcting.
    for (const auto& [text, edit] : {std::pair{nameFault(RegNameCheck(user16), false), EditRegPlayer},
                                     std::pair{nameFault(RegNameCheck(village16), true), EditRegVillage}})
        if (!text.isEmpty()) {
            FFrm.ErrorSet(text, Red);
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
    if (!RegStr.isEmpty()) {
        // The same names again: the registration stays, IDs included, so the
        // player's designs stay theirs in the game.
        if (MoriIdentityHasNames(RegIdentity(), user16, village16)) {
            FFrm.ErrorSet(tr("%1 さん / %2 村 で登録しています。").arg(FFrm.UserName, FFrm.VillageName), Black);
            return;
        }
        if (!ConfirmReplaceRegistration(user, village))
            return;
    }
    TMori identity{};
    // New names get a new identity drawn from random values, which is why unchanged names have to
    // return before this point.
    MoriPutIdentity(identity, MoriNewIdentity(user16, village16, IdentityRandom()));
    // RegStr comes first: RegStrToMori is handed only the record to fill, and takes the
    // registration from there.
    RegStrSet(identity);
    RegStrToMori(FFrm.Mori);
    // Emptied only on success; user and village are copies, so Registered still has the names.
    EditRegPlayer->clear();
    EditRegVillage->clear();
    Registered(user, village);
}
