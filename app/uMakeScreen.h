#pragma once
// The design screen: the picture with its crop frame, the design made of it
// (or a mural of designs) and, in the column on the right, the design's name,
// kind, mural grid, reduction type, dithering, the frame's and the real-size
// buttons and make. What it shows is the design model's; this screen only
// shows it and passes the player's choices on. Opening a picture happens
// here too, beside the window's thread.

#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <memory>

#include "app/uPictureLoading.h"
#include "app/uDesignModel.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class TCropView;
class TDesignArea;
class TFlatButton2;
class TImageViewer;
class TMainFrm;

class TMakeScreen : public QWidget
{
    Q_OBJECT
public:
    TMakeScreen(TMainFrm& frm, const QRect& geometry);
    ~TMakeScreen() override;

    [[nodiscard]] TDesignModel& Model() { return FModel; }
    void HintsSet();
    void TextsSet();

    // ---- What the screen shows
    void DsnXSet();
    void RdcXSet();
    // The mural grid control: shown with the plain kind on this screen.
    void MuralGridSet();
    // The crop frame's aspect and part outlines for the kind and the grid.
    void CropViewSet();
    void EditDsnNameChangeTracking();
    void FileNameSet();
    // Makes the design anew from the model and shows it.
    void ImageViewer1Set();
    void ImageViewer1Update();
    // The window was resized: a mural's places are drawn for the new size.
    void Resized();

    // ---- The player's choices
    void KindChosen(int kind);
    void TypeChosen(int type);
    void DitherToggled();
    void CropToggled();
    void RealSizeToggled();
    // Makes the design now shown into its checked sheet and shows that on
    // the result screen; the player is told when there is none.
    void Make();
    // Opens the design now shown in the editor (not a mural).
    void Edit();

    // ---- Opening a picture
    // Asks for a picture (the open dialog in startFolder) and opens it.
    void AskPicture(const QString& startFolder);
    // Starts loading path; once it has landed this screen shows it. A later
    // open supersedes this one, and so does leaving for another screen.
    void OpenPictureFile(const QString& path);
    [[nodiscard]] bool LoadPending() const { return FLoading->Pending(); }
    // Runs the event loop until the picture being opened has landed and
    // every loading thread has ended.
    void WaitForPictureLoad();
    void SetPictureDecoder(TPictureLoading::TDecoder decoder);
    // Abandons the load under way (the player went to another screen).
    void CancelLoad();
    // The screen a pending load was started on.
    [[nodiscard]] int LoadScreen() const { return FLoadScreen; }

    QWidget* Layout1T = nullptr;
    QLabel* LabelFile = nullptr;
    QLabel* LabelDsnName = nullptr;
    QLineEdit* EditDsnName = nullptr;
    QWidget* LayoutDsn = nullptr;
    QLabel* LabelDsn = nullptr;
    QLabel* LabelRdc = nullptr;
    QSpinBox* SpinMuralColumns = nullptr;
    QSpinBox* SpinMuralRows = nullptr;
    TDesignArea* DesignArea = nullptr;
    TImageViewer* ImageViewer1 = nullptr;
    TCropView* CropView = nullptr;
    std::array<TFlatButton2*, 7> FlatDsns{};
    TFlatButton2* FlatRdc0 = nullptr;
    TFlatButton2* FlatRdc1 = nullptr;
    TFlatButton2* FlatRdc2 = nullptr;
    TFlatButton2* FlatDither = nullptr;
    TFlatButton2* FlatMake = nullptr;
    TFlatButton2* FlatCrop = nullptr;
    TFlatButton2* FlatReal = nullptr;
    TFlatButton2* FlatEdit = nullptr;

private:
    void ColumnCreate();
    void ButtonsCreate();
    void CropViewChange();
    // The model's choices from the controls: name, grid, frame.
    void ModelSet();
    void MuralPreviewSet();
    void LoadBegin(const QString& path);
    void LoadEnd();
    void PictureLoaded(TLoadedPicture& loaded);
    // Tells why a load gave no picture (an unforeseen failure raised again);
    // false when it gave one.
    bool LoadFailed(const TLoadedPicture& loaded);
    // The picture decoded again at the scale a small frame or a large mural
    // needs has come.
    void DetailLoaded(TLoadedPicture& loaded);
    // The design of the choices now set, waiting for the picture at the
    // scale it needs when that is still being decoded; false when it
    // could not be had.
    bool SettleDesign();

    TMainFrm& FFrm;
    TDesignModel FModel;
    std::unique_ptr<TPictureLoading> FLoading;
    std::unique_ptr<TPictureLoading> FDetailLoading;
    int FDetailPending = 0;  // the scale FDetailLoading decodes at, while it does
    int FLoadScreen = 0;         // the screen a pending load was started on
    QString FLoadMessage;        // what the message line says while it runs
    double FMuralShownTile = 0;  // a tile's side on the screen when its preview was drawn
};
