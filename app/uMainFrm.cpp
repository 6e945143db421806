#include "app/uMainFrm.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QStandardPaths>
#include <QtGui/QCloseEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <exception>
#include <new>
#include <tuple>

#include "app/uDesignViewScreen.h"
#include "app/uDesignReading.h"
#include "app/uEditCanvas.h"
#include "app/uEditScreen.h"
#include "app/uFooter.h"
#include "app/uLanguage.h"
#include "app/uMakeScreen.h"
#include "app/uMenuScreen.h"
#include "app/uMessageLine.h"
#include "settings/uReg.h"
#include "app/uResultScreen.h"
#include "app/uTemplateScreen.h"
#include "app/uWindowKit.h"
#include "ui/uAnchors.h"
#include "ui/uCropView.h"
#include "ui/uImageViewer.h"
#include "ui/uScanView.h"

using namespace Look;

void TMainFrm::HandlerFailed(std::exception_ptr failure)
{
    // The program's own failures are told in their own words where they
    // happen; what arrives here is unforeseen, and its technical text would
    // mean nothing to a player.
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        ShowError(T(OutOfMemoryText));
    } catch (...) {
        ShowError(T(UnexpectedText));
    }
}

// ---- Start-up and shut-down ------------------------------------------------

TMainFrm::TMainFrm(std::unique_ptr<TDialogs> dialogs, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs ? std::move(dialogs) : MakeStandardDialogs())
{
    FSaving = std::make_unique<TSaving>(
        *FDialogs, this, [this](const QString& text) { ShowError(text); }, [this] { return StartFolder(); });
    FormCreate();
}

TMainFrm::~TMainFrm() = default;

void TMainFrm::FormCreate()
{
    // The window speaks the player's choice of language, or the desktop's:
    // Japanese on a Japanese desktop, English on any other. Qt's own texts
    // (file dialogs, the overwrite question, standard buttons) follow it.
    const QString loadError = SettingsLoad(Mori);
    LanguageInstall(WindowLanguage(Language));
    ControlsCreate();
    LabelVersion->setText(VersionString());
    if (!RegStr.isEmpty()) {
        const auto [user, village] = MoriGetNames(Mori);
        UserName = QString::fromStdU16String(user);
        VillageName = QString::fromStdU16String(village);
    } else {
        UserName.clear();
        VillageName.clear();
    }
    NameSet();
    HintsSet();
    FMenu->LanguageButtonsSet();
    ShortcutsCreate();
    MenuMode = MenuModeMenu;
    MenuSet();
    DsnXSet();
    RdcXSet();
    ErrorSet(QString(), Red);
    MasterBitmap = QImage();
    // Starting unregistered is safe, but the user must learn that the
    // registration or choices could not be read.
    if (!loadError.isEmpty())
        ShowError(T(RegStr.isEmpty() ? SettingsLoadFailText : SettingsLoadNoteText) + QLatin1Char('\n') +
                  QDir::toNativeSeparators(SettingsFilePath()));
}

void TMainFrm::FormDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    // A picture landing after the close would only bring a hidden window
    // back to the design screen.
    FMake->CancelLoad();
    MasterBitmap = QImage();
    FMake->Model().Clear();
    SettingsStore();
}

bool TMainFrm::SettingsStore()
{
    if (SettingsSave().isEmpty())
        return true;
    ShowError(T(SettingsSaveFailText) + QLatin1Char('\n') + QDir::toNativeSeparators(SettingsFilePath()));
    return false;
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    if (!FDestroyed && Unsaved && !FDialogs->Confirm(this, T(CloseUnsavedText))) {
        event->ignore();
        return;
    }
    FormDestroy();
    event->accept();
}

void TMainFrm::resizeEvent(QResizeEvent* event)
{
    // The minimum size keeps every control of the screens in view.
    QWidget::resizeEvent(event);
    if (width() < FormW || height() < FormH) {
        resize(qMax(width(), FormW), qMax(height(), FormH));
        return;
    }
    ApplyAnchors(this);
    FMenu->Centre();
    FMessageLine->FollowMenu(FMenu->Offset());
    FMake->Resized();
}

// ---- Controls --------------------------------------------------------------

void TMainFrm::ControlsCreate()
{
    setWindowTitle(QStringLiteral("ZEMBRIK"));
    setFont(UiFont(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(White));
    pal.setColor(QPalette::WindowText, ToQColor(Black));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xB0, 0xB0, 0xB0));
    setPalette(pal);
    setAutoFillBackground(true);
    setMinimumSize(FormW, FormH);
    resize(FormW, FormH);
    setAcceptDrops(true);

    FFooter = new TFooter(*this, {0, ScreenH, FormW, FooterH});
    std::tie(ToolRect, LabelURL, FlatBack, FlatClose) = std::tuple(FFooter, FFooter->LabelURL, FFooter->FlatBack, FFooter->FlatClose);
    const QRect screen(0, 0, FormW, ScreenH);
    FMenu = new TMenuScreen(*this, screen);
    FMessageLine = std::make_unique<TMessageLine>(FMenu, ToolRect);
    FMake = new TMakeScreen(*this, screen);
    FResult = new TResultScreen(*this, screen);
    FTemplate = new TTemplateScreen(*this, screen);
    FEditor = new TEditScreen(*this, screen);
    Layout4 = new TDesignViewScreen(*FDialogs, this, screen);
    SetAnchors(Layout4, AllEdges);
    Layout4->Viewer->setFocusPolicy(Qt::ClickFocus);
    FReading = std::make_unique<TDesignReading>(*this, *Layout4);
    Layout4->OnMakeSheet = [this] { Guard([this] { FReading->MakeSheet(); }); };
    Layout4->SaveFolder = [this] { return FSaving->Folder(); };
    Layout4->IsSource = [this](const QString& path) { return IsSourceOf(path, FReading->Paths()); };
    Layout4->OnWrite = [this](const std::vector<TOutputBytes>& files) { FReading->Write(files); };
    Layout4->OnEdit = [this] { Guard([this] { FReading->Edit(); }); };
    ControlsName();
    ToolRect->raise();
}

void TMainFrm::ControlsName()
{
    TMenuScreen& m = *FMenu;
    Layout0 = FMenu;
    std::tie(RectTitle, LabelTitle0, LabelVersion, LabelName, LabelComment0) =
        std::tuple(m.RectTitle, m.LabelTitle0, m.LabelVersion, m.LabelName, m.LabelComment0);
    std::tie(LabelUser, LabelUserSub, LabelCloth, LabelClothsub, LabelTemp, LabelTempSub, LabelRead, LabelReadSub) =
        std::tuple(m.LabelUser, m.LabelUserSub, m.LabelCloth, m.LabelClothsub, m.LabelTemp, m.LabelTempSub,
                   m.LabelRead, m.LabelReadSub);
    std::tie(LabelRegPlayer, EditRegPlayer, LabelRegVillage, EditRegVillage, ButtonRegNames) =
        std::tuple(m.LabelRegPlayer, m.EditRegPlayer, m.LabelRegVillage, m.EditRegVillage, m.ButtonRegNames);
    std::tie(ButtonJapanese, ButtonEnglish) = std::tuple(m.ButtonJapanese, m.ButtonEnglish);
    std::tie(FlatUser, FlatCloth, FlatTmTp, FlatRead) = std::tuple(m.FlatUser, m.FlatCloth, m.FlatTmTp, m.FlatRead);
    LabelError = FMessageLine->Label();
    TMakeScreen& d = *FMake;
    Layout1 = FMake;
    std::tie(Layout1T, LabelFile, LabelDsnName, EditDsnName, LayoutDsn, LabelDsn, LabelRdc) =
        std::tuple(d.Layout1T, d.LabelFile, d.LabelDsnName, d.EditDsnName, d.LayoutDsn, d.LabelDsn, d.LabelRdc);
    std::tie(SpinMuralColumns, SpinMuralRows, DesignArea, ImageViewer1, CropView) =
        std::tuple(d.SpinMuralColumns, d.SpinMuralRows, d.DesignArea, d.ImageViewer1, d.CropView);
    std::tie(FlatDsn0, FlatDsn1, FlatDsn2, FlatDsn3, FlatDsn4, FlatDsn5, FlatDsn6) = std::tuple(
        d.FlatDsns[0], d.FlatDsns[1], d.FlatDsns[2], d.FlatDsns[3], d.FlatDsns[4], d.FlatDsns[5], d.FlatDsns[6]);
    std::tie(FlatRdc0, FlatRdc1, FlatRdc2, FlatDither, FlatMake, FlatCrop, FlatReal, FlatEdit) =
        std::tuple(d.FlatRdc0, d.FlatRdc1, d.FlatRdc2, d.FlatDither, d.FlatMake, d.FlatCrop, d.FlatReal, d.FlatEdit);
    TResultScreen& r = *FResult;
    Layout2 = FResult;
    std::tie(Layout2T, Label3, ImageViewer2, ScanView, FlatSave, FlatScan) =
        std::tuple(r.Layout2T, r.Label3, r.ImageViewer2, r.ScanView, r.FlatSave, r.FlatScan);
    Layout3 = FTemplate;
    std::tie(RectTempType, LabelTempType, ImageViewer3, FlatTemp) =
        std::tuple(FTemplate->RectTempType, FTemplate->LabelTempType, FTemplate->ImageViewer3, FTemplate->FlatTemp);
}

void TMainFrm::HintsSet()
{
    FMenu->HintsSet();
    FMake->HintsSet();
    FResult->HintsSet();
    FTemplate->HintsSet();
    FEditor->HintsSet();
    FFooter->HintsSet();
}

void TMainFrm::TabOrderSet()
{
    // From the top left of each screen; the footer last. Hidden and disabled
    // controls are passed over by Tab, so one chain serves every screen.
    // The crop frame comes first on the design screen (it takes the arrow
    // keys); the scan view after the result's header buttons.
    // The mural's columns and rows sit under the plain kind, so they come
    // after the first row of kinds.
    std::vector<QWidget*> order{
        FlatUser, EditRegPlayer, EditRegVillage, ButtonRegNames, FlatCloth, FlatTmTp, FlatRead, ButtonJapanese,
        ButtonEnglish, CropView, EditDsnName, FlatDsn0, FlatDsn1, FlatDsn2, FlatDsn3, SpinMuralColumns, SpinMuralRows,
        FlatDsn4, FlatDsn5, FlatDsn6, FlatRdc0, FlatRdc1, FlatRdc2, FlatDither, FlatCrop, FlatReal, FlatEdit, FlatMake,
        FlatScan, FlatSave, ScanView, FlatTemp, Layout4->FlatPicture, Layout4->FlatPicture10, Layout4->FlatRecord,
        Layout4->FlatQR, Layout4->FlatEdit};
    const std::vector<QWidget*> editor = FEditor->TabChain();
    order.insert(order.end(), editor.begin(), editor.end());
    order.insert(order.end(), {FlatBack, FlatClose});
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TMainFrm::ShortcutsCreate()
{
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] { Guard([this] { FlatClothExecute(); }); });
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] {
        if (MenuMode == MenuModeResult)
            Guard([this] { FlatSaveExecute(); });
        else if (MenuMode == MenuModeTemplate)
            Guard([this] { FlatTempExecute(); });
        else if (MenuMode == MenuModeEdit)
            Guard([this] { FEditor->SaveRecord(); });
    });
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(back, &QShortcut::activated, this, [this] {
        if (MenuMode == MenuModeResult && FlatScan->Down())
            ScanSet(false);  // Escape leaves scan mode first
        else if (MenuMode != MenuModeMenu)
            Guard([this] { FlatBackExecute(); });
    });
    // Only on the result screen, so that Space stays free for the others.
    FScanKey = new QShortcut(QKeySequence(Qt::Key_Space), this);
    FScanKey->setEnabled(false);
    connect(FScanKey, &QShortcut::activated, this, [this] { Guard([this] { FlatScanExecute(); }); });
}

std::array<TFlatButton2*, 7> TMainFrm::FlatDsns() const { return FMake->FlatDsns; }

// ---- Screen switch, labels, message line -------------------------------------

void TMainFrm::MenuSet()
{
    // Going to another screen while a picture loads abandons it: landing
    // later would pull the player away from where they went.
    if (FMake->LoadPending() && MenuMode != FMake->LoadScreen())
        FMake->CancelLoad();
    FlatBack->setVisible(MenuMode != MenuModeMenu);
    Layout0->setVisible(MenuMode == MenuModeMenu);
    Layout1->setVisible(MenuMode == MenuModeMake);
    Layout2->setVisible(MenuMode == MenuModeResult);
    Layout3->setVisible(MenuMode == MenuModeTemplate);
    Layout4->setVisible(MenuMode == MenuModeRead);
    FEditor->setVisible(MenuMode == MenuModeEdit);
    // The kind buttons serve both the making and the template screen.
    QWidget* dsnParent = MenuMode == MenuModeTemplate ? Layout3 : Layout1T;
    if (LayoutDsn->parentWidget() != dsnParent)
        LayoutDsn->setParent(dsnParent);
    LayoutDsn->move(0, 70);
    LayoutDsn->show();
    FlatDsn0->setEnabled(MenuMode == MenuModeMake);
    FMake->MuralGridSet();
    FScanKey->setEnabled(MenuMode == MenuModeResult);
    FMenu->EntriesSet();
    FMessageLine->Place(MenuMode, FMenu->Offset());
    if (MenuMode == MenuModeTemplate)
        FTemplate->ImageViewer3Set();
    // Moving the kind buttons between screens may reorder the chain.
    TabOrderSet();
    FocusSet();
}

void TMainFrm::FocusSet()
{
    // Hiding the screen that held the focus passes it on along the chain,
    // most often to the footer's back or close tile, where Space or Enter
    // would go back or quit by surprise.
    QWidget* main = nullptr;
    switch (MenuMode) {
    case MenuModeMenu: main = FlatCloth->isEnabled() ? FlatCloth : FlatUser; break;
    case MenuModeMake: main = EditDsnName; break;
    case MenuModeResult: main = FlatScan->Down() ? static_cast<QWidget*>(ScanView) : ImageViewer2; break;
    case MenuModeTemplate: main = FlatTemp; break;
    case MenuModeRead: main = Layout4->Viewer; break;
    case MenuModeEdit: main = FEditor->Canvas; break;
    default: return;
    }
    main->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::NameSet() { FMenu->NameSet(); }

void TMainFrm::LanguageSet(const QString& language)
{
    Language = language;
    LanguageInstall(language);
    TextsSet();
    // Kept at once, as a registration is: the choice is made once.
    SettingsStore();
}

void TMainFrm::TextsSet()
{
    TextsRetranslate(this);
    FMenu->EntriesSet();
    FMake->TextsSet();
    Layout4->TextsSet();
    HintsSet();
    NameSet();
    FMenu->LanguageButtonsSet();
    // A message given in the other language is gone.
    ErrorSet(QString(), Red);
    if (MenuMode == MenuModeTemplate)
        FTemplate->ImageViewer3Set();
}

void TMainFrm::ErrorSet(const QString& s, TAlphaColor c) { FMessageLine->Set(s, c); }

void TMainFrm::ShowError(const QString& text)
{
    // The box says what went wrong now; an older failure on the line would
    // only contradict it.
    if (FMessageLine->Shown() && FMessageLine->IsError())
        ErrorSet(QString(), Red);
    FDialogs->ShowError(this, text);
}


void TMainFrm::DsnXSet() { FMake->DsnXSet(); }
void TMainFrm::RdcXSet() { FMake->RdcXSet(); }
void TMainFrm::EditDsnNameChangeTracking() { FMake->EditDsnNameChangeTracking(); }
void TMainFrm::FileNameSet() { FMake->FileNameSet(); }
void TMainFrm::ImageViewer1Set() { FMake->ImageViewer1Set(); }
void TMainFrm::ImageViewer1Update() { FMake->ImageViewer1Update(); }
void TMainFrm::ImageViewer2Update() { FResult->ImageViewer2Update(); }
void TMainFrm::ScanSet(bool on) { FResult->ScanSet(on); }

// ---- Handlers ----------------------------------------------------------------

void TMainFrm::FlatTmTpExecute()
{
    MenuMode = MenuModeTemplate;
    // The plain design has no template: the first PRO kind stands in.
    if (DsnType == 0) {
        DsnType = 1;
        DsnXSet();
    }
    EditDsnNameChangeTracking();
    MenuSet();
}

void TMainFrm::FlatBackExecute()
{
    if (MenuMode == MenuModeMenu || (MenuMode == MenuModeEdit && !FEditor->MayLeave()))
        return;
    if (MenuMode == MenuModeEdit)
        MenuMode = FEditor->Back();
    else if (MenuMode == MenuModeTemplate || MenuMode == MenuModeRead)
        MenuMode = MenuModeMenu;
    else
        MenuMode = MenuMode == MenuModeResult ? FResult->Back() : MenuMode - 1;
    MenuSet();
}

void TMainFrm::FlatCloseExecute() { close(); }

void TMainFrm::FlatUserExecute()
{
    MoriClear(Mori);
    FMenu->AskRegistration(StartFolder());
}

void TMainFrm::RegisterFromFile(const QString& path, bool askToReplace) { FMenu->RegisterFromFile(path, askToReplace); }

void TMainFrm::FlatClothExecute()
{
    if (RegStr.isEmpty())
        ErrorSet(T(ClothNeedsUserText), Red);
    else
        FMake->AskPicture(StartFolder());
}

void TMainFrm::OpenPictureFile(const QString& path) { FMake->OpenPictureFile(path); }
void TMainFrm::WaitForPictureLoad() { FMake->WaitForPictureLoad(); }
bool TMainFrm::PictureLoadPending() const { return FMake->LoadPending(); }
void TMainFrm::SetPictureDecoder(TPictureLoading::TDecoder decoder) { FMake->SetPictureDecoder(std::move(decoder)); }
void TMainFrm::FlatDsnExecute(TFlatButton2* sender)
{
    FMake->KindChosen(sender->Tag());
    if (MenuMode == MenuModeTemplate)
        FTemplate->ImageViewer3Set();
}
void TMainFrm::FlatRdcExecute(TFlatButton2* sender) { FMake->TypeChosen(sender->Tag()); }
void TMainFrm::FlatDitherExecute() { FMake->DitherToggled(); }
void TMainFrm::FlatCropExecute() { FMake->CropToggled(); }
void TMainFrm::FlatRealExecute() { FMake->RealSizeToggled(); }
void TMainFrm::FlatScanExecute()
{
    if (MenuMode == MenuModeResult)
        ScanSet(!FlatScan->Down());
}
void TMainFrm::FlatTempExecute() { FTemplate->Save(); }

void TMainFrm::FlatMakeExecute()
{
    if (DesignNameValid(EditDsnName->text()))
        FMake->Make();
}

void TMainFrm::FlatSaveExecute()
{
    if (!FResult->Save())
        return;
    Unsaved = false;
    if (FResult->Back() == MenuModeEdit)
        FEditor->SheetSaved();
}

void TMainFrm::ShowSheet(const TCheckedSheet& sheet, const QString& title, const QStringList& sources, int back)
{
    FResult->ShowSheet(sheet, title, sources, back);
}

void TMainFrm::OpenEditor(const TMori& record, int size, const QString& title, const QStringList& sources, int back)
{
    if (!FEditor->Open(record, size, title, sources, back)) {
        ShowError(tr("このデザインは編集できません。"));
        return;
    }
    MenuMode = MenuModeEdit;
    MenuSet();
}

void TMainFrm::FlatEditExecute() { FMake->Edit(); }

// ---- Designs read back, files dropped ------------------------------------------

void TMainFrm::FlatReadExecute() { FReading->Ask(StartFolder()); }
void TMainFrm::OpenDesignFiles(const QStringList& paths) { FReading->Open(paths); }

void TMainFrm::dragEnterEvent(QDragEnterEvent* event)
{
    FReading->DragStart();  // every drag looks at the file as it is now
    const QString path = TDesignReading::DroppedFile(event->mimeData());
    if (!path.isEmpty() && FReading->DropTarget(path) != TDesignReading::TDrop::None)
        event->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent* event)
{
    const QString path = TDesignReading::DroppedFile(event->mimeData());
    const TDesignReading::TDrop target = path.isEmpty() ? TDesignReading::TDrop::None : FReading->DropTarget(path);
    if (target == TDesignReading::TDrop::None)
        return;
    event->acceptProposedAction();
    FReading->Drop(path, target);
}

QString TMainFrm::StartFolder() const
{
    if (!OpenFolder.isEmpty() && QFileInfo(OpenFolder).isDir())
        return OpenFolder;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}
