#pragma once
// The program's one window: six screens (menu, design making, result,
// template, a design read back, the editor), each a room of its own, sharing one client
// area above a footer band with back, close, the message line and the
// maker's link. The window starts and ends the program, switches between the
// screens and holds what they share: the dialogs, the saving, the message
// line, the registration and the design being made.

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <array>
#include <exception>
#include <memory>

#include "app/uPictureLoading.h"
#include "app/uDialogs.h"
#include "app/uSaving.h"
#include "design/uReadDesign.h"
#include "design/uMural.h"
#include "design/uTobiMoriQR.h"
#include "ui/uFlatButton2.h"

class TCheckedSheet;
class TDesignReading;
class TEditScreen;
class TFooter;
class TMakeScreen;
class TMenuScreen;
class TMessageLine;
class TResultScreen;
class TTemplateScreen;

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDesignViewScreen;
class QShortcut;
class TCropView;
class TDesignArea;
class TImageViewer;
class TScanView;

// The screens by MenuMode.
enum TMenuModes : int {
    MenuModeMenu = 0,
    MenuModeMake = 1,
    MenuModeResult = 2,
    MenuModeTemplate = 3,
    MenuModeRead = 4,
    MenuModeEdit = 5,
};

// The form keeps its controls and state public, as the form's own record of
// what it shows; everything that changes them goes through the methods below.
// The controls are the screens' own; these fields name them in one place.
class TMainFrm : public QWidget
{
    Q_OBJECT
public:
    // dialogs: the seam for file dialogs and message boxes; null means the
    // desktop's own. Start-up runs here.
    explicit TMainFrm(std::unique_ptr<TDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // ---- Screen switch, labels and message line
    void MenuSet();
    // Gives the keyboard focus to the current screen's main control: the
    // first menu entry that can be used, the design name, the sheet, the
    // template's save button, the design read back.
    void FocusSet();
    void NameSet();
    // Every text of the window anew, in the language now installed.
    void TextsSet();
    // The player's choice of language ("ja" or "en"), kept in the settings.
    void LanguageSet(const QString& language);
    // Shows s on the message line in colour c; an empty s hides the line.
    void ErrorSet(const QString& s, TAlphaColor c);
    // A failure in a message box (the line's older failure goes).
    void ShowError(const QString& text);
    void DsnXSet();
    void RdcXSet();
    void EditDsnNameChangeTracking();
    void FileNameSet();
    // Makes the design anew from the picture and the choices, and shows it.
    void ImageViewer1Set();
    void ImageViewer1Update();
    void ImageViewer2Update();
    // Result screen: one code at a time (on) or the whole sheet (off).
    void ScanSet(bool on);

    // ---- Button handlers
    void FlatUserExecute();           // registration
    void FlatClothExecute();          // open a picture
    void FlatDsnExecute(TFlatButton2* sender);
    void FlatRdcExecute(TFlatButton2* sender);
    // Turns error diffusion on or off and rebuilds the preview.
    void FlatDitherExecute();
    void FlatMakeExecute();
    void FlatSaveExecute();
    void FlatTempExecute();
    void FlatTmTpExecute();
    void FlatBackExecute();
    void FlatCloseExecute();
    void FlatReadExecute();           // read a design back from QR pictures or a record file
    void FlatCropExecute();           // whole picture / the design's aspect
    void FlatRealExecute();           // the design at its real size beside the preview
    void FlatScanExecute();           // scan mode of the result
    void FlatEditExecute();           // the design shown, in the editor

    // ---- Flows behind the dialogs (also reached by dropping a file)
    // Registers from the game's screenshot at path (see TMenuScreen).
    void RegisterFromFile(const QString& path, bool askToReplace = false);
    // Starts loading path as the master picture; once it has landed the
    // design-making screen shows it. Decoding and the first shrink run on a
    // worker thread while the message line says so; the controls that make a
    // design wait for the new picture. A later open supersedes this one, and
    // so does leaving for another screen. A file that is not a picture keeps
    // everything as it was and says so.
    void OpenPictureFile(const QString& path);
    // Runs the event loop until the picture being opened has landed and
    // every loading thread has ended (for tests and scripted runs).
    void WaitForPictureLoad();
    [[nodiscard]] bool PictureLoadPending() const;
    // The decoder the loading threads use in place of LoadPicture (tests
    // slow it down or hold it).
    void SetPictureDecoder(TPictureLoading::TDecoder decoder);
    // Reads the design of QR pictures (one or several) or of one record
    // file and shows it on the design screen; a failure is said and changes
    // nothing.
    void OpenDesignFiles(const QStringList& paths);
    // Shows sheet on the result screen: made of the design titled title from
    // the files sources (never overwritten by its save); back is the screen
    // the back button returns to.
    void ShowSheet(const TCheckedSheet& sheet, const QString& title, const QStringList& sources, int back);
    // Opens the editor on a record of size bytes titled title, made or read
    // from sources; back is the screen its back button returns to.
    void OpenEditor(const TMori& record, int size, const QString& title, const QStringList& sources, int back);
    [[nodiscard]] TEditScreen& Editor() { return *FEditor; }
    [[nodiscard]] TMakeScreen& Maker() { return *FMake; }

    // ---- What the screens share
    // Runs a handler; any exception escaping it is shown in a message box
    // and the window stays as the handler left it.
    template <typename F>
    void Guard(F&& handler)
    {
        try {
            handler();
        } catch (...) {
            HandlerFailed(std::current_exception());
        }
    }
    [[nodiscard]] TDialogs& Dialogs() { return *FDialogs; }
    [[nodiscard]] TSaving& Saving() { return *FSaving; }
    [[nodiscard]] TMessageLine& MessageLine() { return *FMessageLine; }
    // Writes the settings; false after telling the user.
    bool SettingsStore();

    // ---- State
    int MenuMode = MenuModeMenu;
    QImage MasterBitmap;
    QString MasterFileName;  // path of the picture in MasterBitmap
    TMori Mori{};
    TMoriColors MColors{};
    QString UserName, VillageName;
    // A sheet made, or a design changed by the player, that no saved sheet
    // holds yet: closing asks first.
    bool Unsaved = false;

    // ---- Controls: the footer's, and the screens' (built by each screen)
    QWidget* ToolRect = nullptr;
    QLabel* LabelURL = nullptr;
    QWidget* Layout0 = nullptr;
    QWidget* RectTitle = nullptr;
    QLabel* LabelTitle0 = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelName = nullptr;
    QLabel* LabelComment0 = nullptr;
    QLabel* LabelUser = nullptr;
    QLabel* LabelUserSub = nullptr;
    // The second way to register: names typed by a player without a 3DS.
    QLabel* LabelRegPlayer = nullptr;
    QLineEdit* EditRegPlayer = nullptr;
    QLabel* LabelRegVillage = nullptr;
    QLineEdit* EditRegVillage = nullptr;
    QPushButton* ButtonRegNames = nullptr;
    // The window's language: 日本語 / English, on the menu.
    QPushButton* ButtonJapanese = nullptr;
    QPushButton* ButtonEnglish = nullptr;
    QLabel* LabelCloth = nullptr;
    QLabel* LabelClothsub = nullptr;
    QLabel* LabelTemp = nullptr;
    QLabel* LabelTempSub = nullptr;
    QLabel* LabelRead = nullptr;
    QLabel* LabelReadSub = nullptr;
    QLabel* LabelError = nullptr;
    QWidget* Layout1 = nullptr;
    QWidget* Layout1T = nullptr;
    QLabel* LabelFile = nullptr;
    QLabel* LabelDsnName = nullptr;
    QLineEdit* EditDsnName = nullptr;
    QWidget* LayoutDsn = nullptr;
    QLabel* LabelDsn = nullptr;
    QLabel* LabelRdc = nullptr;
    // Columns and rows of a mural of plain designs, under the plain kind.
    QSpinBox* SpinMuralColumns = nullptr;
    QSpinBox* SpinMuralRows = nullptr;
    TImageViewer* ImageViewer1 = nullptr;  // the design preview, inside DesignArea
    TDesignArea* DesignArea = nullptr;      // picture with crop frame, original, preview
    TCropView* CropView = nullptr;
    QWidget* Layout2 = nullptr;
    QWidget* Layout2T = nullptr;
    QLabel* Label3 = nullptr;
    TImageViewer* ImageViewer2 = nullptr;
    TImageViewer* ImageViewer3 = nullptr;
    TScanView* ScanView = nullptr;          // in ImageViewer2's place in scan mode
    QWidget* Layout3 = nullptr;
    QWidget* RectTempType = nullptr;
    QLabel* LabelTempType = nullptr;
    TDesignViewScreen* Layout4 = nullptr;  // a design read back (MenuModeRead)

    TFlatButton2* FlatUser = nullptr;
    TFlatButton2* FlatCloth = nullptr;
    TFlatButton2* FlatTmTp = nullptr;
    TFlatButton2* FlatDsn0 = nullptr;
    TFlatButton2* FlatDsn1 = nullptr;
    TFlatButton2* FlatDsn2 = nullptr;
    TFlatButton2* FlatDsn3 = nullptr;
    TFlatButton2* FlatDsn4 = nullptr;
    TFlatButton2* FlatDsn5 = nullptr;
    TFlatButton2* FlatDsn6 = nullptr;
    TFlatButton2* FlatRdc0 = nullptr;
    TFlatButton2* FlatRdc1 = nullptr;
    TFlatButton2* FlatRdc2 = nullptr;    // "タイプ3"
    TFlatButton2* FlatDither = nullptr;  // error diffusion, a toggle
    TFlatButton2* FlatMake = nullptr;
    TFlatButton2* FlatSave = nullptr;
    TFlatButton2* FlatTemp = nullptr;
    TFlatButton2* FlatClose = nullptr;
    TFlatButton2* FlatBack = nullptr;
    TFlatButton2* FlatRead = nullptr;
    TFlatButton2* FlatCrop = nullptr;
    TFlatButton2* FlatReal = nullptr;
    TFlatButton2* FlatScan = nullptr;
    TFlatButton2* FlatEdit = nullptr;  // the design screen's way into the editor

    // FlatDsn0 ... FlatDsn6 by design kind.
    [[nodiscard]] std::array<TFlatButton2*, 7> FlatDsns() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void ControlsCreate();
    // The screens' controls under the names the window knows them by.
    void ControlsName();
    void ShortcutsCreate();
    // Tooltips of the buttons, in the window's language, with their shortcuts.
    void HintsSet();
    void TabOrderSet();
    void HandlerFailed(std::exception_ptr failure);
    [[nodiscard]] QString StartFolder() const;

    std::unique_ptr<TDialogs> FDialogs;
    std::unique_ptr<TSaving> FSaving;
    std::unique_ptr<TMessageLine> FMessageLine;
    TFooter* FFooter = nullptr;
    TMenuScreen* FMenu = nullptr;
    TMakeScreen* FMake = nullptr;
    TResultScreen* FResult = nullptr;
    TTemplateScreen* FTemplate = nullptr;
    TEditScreen* FEditor = nullptr;
    std::unique_ptr<TDesignReading> FReading;
    bool FDestroyed = false;   // shut-down ran
    QShortcut* FScanKey = nullptr;  // Space on the result screen
};
