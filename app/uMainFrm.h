#pragma once
// The program's one window: four screens (menu, design making, result,
// template) sharing one client area above a footer band with back, close and
// the maker's link.

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <array>
#include <memory>

#include "app/PictureLoading.h"
#include "app/uDialogs.h"
#include "design/ReadDesign.h"
#include "design/uMural.h"
#include "design/uTobiMoriQR.h"
#include "ui/uFlatButton2.h"

class TDesignSource;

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

// True exactly when the name can title a design: it is not empty.
[[nodiscard]] bool DesignNameValid(const QString& name);
// name as a file name: every character a file name cannot hold (on Windows
// too) becomes "_", and trailing dots and spaces go; fallback when nothing
// is left.
[[nodiscard]] QString FileNameOf(const QString& name, const QString& fallback);

// The form keeps its controls and state public, as the form's own record of
// what it shows; everything that changes them goes through the methods below.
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
    void LanguageButtonsSet();
    // Shows s on the message line in colour c; an empty s hides the line.
    void ErrorSet(const QString& s, TAlphaColor c);
    void DsnXSet();
    void RdcXSet();
    void EditDsnNameChangeTracking();
    void ImageViewer1Update();
    // The mural's preview, its places sized for the screen.
    void MuralPreviewSet();
    void ImageViewer2Update();
    // The template screen's preview of the template about to be saved.
    void ImageViewer3Set();
    void ImageViewer3Update();
    // The crop frame's aspect and part outlines for DsnType.
    void CropViewSet();
    // Result screen: one code at a time (on) or the whole sheet (off).
    void ScanSet(bool on);
    // The mural grid control: shown with the plain kind on the design screen.
    void MuralGridSet();
    // The grid the design is made as: the control's for the plain kind, else
    // 1 x 1 (one design).
    [[nodiscard]] TMuralGrid MuralGrid() const;

    // ---- Button handlers
    void FlatUserExecute();           // registration
    void FlatClothExecute();          // open a picture
    void FlatDsnExecute(TFlatButton2* sender);
    void FlatRdcExecute(TFlatButton2* sender);
    // Turns error diffusion on or off and rebuilds the preview.
    void FlatDitherExecute();
    void FlatMakeExecute();
    void FlatSaveExecute();
    // A mural's make and save steps: its sheet, and every page of it.
    void MuralMake();
    void MuralSave();
    void FlatTempExecute();
    void FlatTmTpExecute();
    void FlatBackExecute();
    void FlatCloseExecute();
    void FlatReadExecute();           // read a design back from QR pictures or a record file
    void FlatCropExecute();           // whole picture / the design's aspect
    void FlatRealExecute();           // the design at its real size beside the preview
    void FlatScanExecute();           // scan mode of the result

    // ---- Flows behind the dialogs (also reached by dropping a file)
    // Registers from the game's screenshot at path. With askToReplace, a
    // registration of another player is only replaced when the player says
    // so (a file dropped on the menu, where a slip of the mouse is easy).
    void RegisterFromFile(const QString& path, bool askToReplace = false);
    // Registration for a player without a design of their own: the typed
    // player and village names and a new identity (ButtonRegNames, Enter in
    // either field). Asks before replacing a registration under other names;
    // the registered names typed again keep the registration as it is.
    void RegisterByNames();
    // The one question before a registration is replaced; true for yes.
    bool ConfirmReplaceRegistration(const QString& user, const QString& village);
    // Shows and keeps a new registration of RegStr under these names.
    void Registered(const QString& user, const QString& village);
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
    void FileNameSet();
    void ImageViewer1Set();
    // Reads the design of QR pictures (one or several) or of one record
    // file and shows it on the design screen; a failure is said and changes
    // nothing.
    void OpenDesignFiles(const QStringList& paths);
    // Shows a design read from files (firstPath names it), or why it failed.
    void ShowReadDesign(const TDesignRead& read, const QString& firstPath);
    // Shows several designs read at once (a mural's sheet) together.
    void ShowReadDesigns(const std::vector<TDesignRead>& designs, const QString& firstPath);
    // The QR sheet of the design shown on the design screen, with the
    // design's own identity, on the result screen.
    void MakeReadDesignSheet();

    // ---- State
    int MenuMode = 0;
    QImage MasterBitmap;
    QString MasterFileName;  // path of the picture in MasterBitmap
    TMori Mori{};
    TMoriColors MColors{};
    QString UserName, VillageName;
    // A sheet made, or a design changed by the player, that no saved sheet
    // holds yet: closing asks first.
    bool Unsaved = false;

    // ---- Controls, built by ControlsCreate and FlatButtonsCreate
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
    TDesignViewScreen* Layout4 = nullptr;  // a design read back (MenuMode 4)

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

    // FlatDsn0 ... FlatDsn6 by design kind.
    [[nodiscard]] std::array<TFlatButton2*, 7> FlatDsns() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Clicks on the menu's disabled making entry, which Qt hands to the menu.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void ControlsCreate();
    void FlatButtonsCreate();
    void ShortcutsCreate();
    // Tooltips of the buttons, in Japanese, with their shortcuts.
    void HintsSet();
    void TabOrderSet();
    void LabelURLClick();
    void LabelErrorClick();
    // Puts the message line where the current screen shows it; a message
    // given on another screen is hidden.
    void MessageLinePlace();
    // The menu's entries in the middle of a window larger than the smallest:
    // how far they are moved from their places at 640 x 480.
    [[nodiscard]] QPoint MenuOffset() const;
    void MenuCentre();
    // Writes the settings; false after telling the user.
    bool SettingsStore();
    // Where the save dialogs open: the folder of the last save, else where
    // pictures were opened.
    [[nodiscard]] QString SaveFolder() const;
    void CropViewChange();
    // A picture load under way: the message line, the design controls and
    // the cursor say so until PictureLoadEnd.
    void PictureLoadBegin(const QString& path);
    void PictureLoadEnd();
    // The picture a worker loaded, on the window's thread.
    void PictureLoaded(TLoadedPicture& loaded);
    // Runs a handler; any exception escaping it is shown in a message box
    // and the window stays as the handler left it.
    template <typename F>
    void Guard(F&& handler);
    void ShowError(const QString& text);
    // Where a dropped file would go: 1 registration, 2 open, 3 the design
    // screen (a record file, or a picture holding a design's QR codes), 0
    // refused.
    [[nodiscard]] int DropTarget(const QString& path);
    [[nodiscard]] QString StartFolder() const;
    // Writes picture to the ".png" form of path; false after telling the user why.
    bool SavePng(const QImage& picture, const QString& path);
    // Writes bytes as the file at path through the program's writer; false
    // after telling the player why.
    bool SaveFile(const QByteArray& bytes, const QString& path);
    [[nodiscard]] QString AskSavePath(const TFileAsk& ask);
    // The name the sheet's save dialog offers: the design name and "_QR",
    // never one of the sheet's sources in folder.
    [[nodiscard]] QString SheetFileName(const QString& folder) const;
    // False, after telling the player, when one of paths is a file the
    // sheet was made from.
    bool SheetSourcesSpared(const QStringList& paths);
    // The same for the files sources names (a read design's pictures).
    bool SourcesSpared(const QStringList& paths, const QStringList& sources);
    // Whether path is one of sources: the same file, or the same place.
    [[nodiscard]] static bool IsSourceOf(const QString& path, const QStringList& sources);

    std::unique_ptr<TDialogs> FDialogs;
    // The open picture as the pipeline keeps it between clicks.
    std::unique_ptr<TDesignSource> FDesignSource;
    std::unique_ptr<TPictureLoading> FLoading;
    int FLoadScreen = 0;       // the screen a pending load was started on
    QString FLoadMessage;      // what the message line says while it runs
    int FSheetBack = 1;        // the screen the result screen goes back to
    QString FDropPath;         // the dragged file last looked at, and the
    TDesignsRead FDropRead;    // designs read from it; only read with FDropPath set
    QString FSaveFolder;       // folder of the last save
    QString FSheetTitle;       // design name of the sheet on the result screen
    QStringList FSheetSources; // the files the sheet's design was made or read from
    QStringList FReadPaths;    // the files of the design shown on the read-back screen
    TMural FMural;             // the mural the preview shows; invalid for one design
    double FMuralShownTile = 0; // a tile's side on the screen when its preview was drawn
    // The pages of a mural's sheet on the result screen (shown one above the
    // other); empty for any other sheet.
    std::vector<QImage> FSheetPages;
    int FMessageMode = -1;     // screen the message line was placed for
    std::vector<std::pair<QWidget*, QPoint>> FMenuPlaces;  // menu entries at 640 x 480
    bool FDestroyed = false;   // shut-down ran
    QShortcut* FScanKey = nullptr;  // Space on the result screen
};
