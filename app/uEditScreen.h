#pragma once
// The editor: a design touched up pixel by pixel. It opens on the design the
// design screen shows, or on a design read back (which keeps its own
// identity); it draws with the current palette slot (left button) and picks
// the slot under the pointer (right button), changes a slot's colour to any
// of the game's 159, flips, turns and shifts, and undoes and redoes every
// step. Make takes the design to the result screen as a checked sheet; the
// record can be saved as a file. Leaving with edits no file holds asks first.

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <array>

#include "design/uDesignEdit.h"

class QLabel;
class QToolButton;
class TColorChooser;
class TEditCanvas;
class TFlatButton2;
class TMainFrm;
class TRealSizeView;
class TSlotBar;

enum class TEditTool { Pen, Line, Rectangle, Box, Fill, Picker };
inline constexpr int EditToolCount = 6;

class TEditScreen : public QWidget {
    Q_OBJECT
public:
    TEditScreen(TMainFrm& frm, const QRect& geometry);

    // Opens the record (size bytes) titled title; sources are the files it
    // was made or read from (no save lands on them); back is the screen the
    // back button returns to. False, and nothing opened, for a record the
    // editor cannot take (a PRO record of a kind that is no garment).
    bool Open(const TMori& record, int size, const QString& title, const QStringList& sources, int back);
    [[nodiscard]] const TDesignEdit& Edit() const { return FEdit; }
    [[nodiscard]] int Back() const { return FBack; }
    // True when leaving drops nothing unsaved, or the player agreed to drop it.
    bool MayLeave();
    // The design's checked sheet on the result screen.
    void Make();
    // Asks where the record goes and writes it.
    void SaveRecord();
    // The sheet made here was saved: it holds the edits.
    void SheetSaved();
    void HintsSet();

    void SetTool(TEditTool tool);
    [[nodiscard]] TEditTool Tool() const { return FTool; }
    void SetPen(TPenSize pen);
    [[nodiscard]] TPenSize Pen() const { return FPen; }
    void ChooseSlot(int slot);
    [[nodiscard]] int Slot() const;
    // Shows the game's colours for slot; a click there changes its colour.
    void AskSlotColor(int slot);
    void Undo();
    void Redo();
    // The controls in the order Tab visits them.
    [[nodiscard]] std::vector<QWidget*> TabChain() const;

    TEditCanvas* Canvas = nullptr;
    TSlotBar* Slots = nullptr;
    TColorChooser* Chooser = nullptr;
    TRealSizeView* RealSize = nullptr;
    QLabel* LabelTitle = nullptr;
    std::array<QToolButton*, EditToolCount> ToolButtons{};
    std::array<QToolButton*, 3> PenButtons{};
    QToolButton* ButtonGrid = nullptr;
    QToolButton* ButtonColor = nullptr;
    QToolButton* ButtonFlipH = nullptr;
    QToolButton* ButtonFlipV = nullptr;
    QToolButton* ButtonTurn = nullptr;
    std::array<QToolButton*, 4> ShiftButtons{};  // left, right, up, down
    QToolButton* ButtonUndo = nullptr;
    QToolButton* ButtonRedo = nullptr;
    TFlatButton2* FlatMake = nullptr;
    TFlatButton2* FlatSaveRecord = nullptr;

private:
    void ControlsCreate();
    // The rows of tool, pen, flip, undo and shift buttons in the column.
    void ToolsCreate(QWidget* column);
    void ShortcutsCreate();
    void Press(std::optional<TEditPoint> p, Qt::MouseButton button);
    void Move(std::optional<TEditPoint> p);
    void Release();
    // Runs an operation; shows and counts it when it changed the design.
    void Apply(bool changed);
    // Everything that shows the design, anew.
    void Changed();
    void Shift(int dx, int dy);

    TMainFrm& FFrm;
    TDesignEdit FEdit;
    QString FTitle;
    QStringList FSources;
    int FBack = 0;
    TEditTool FTool = TEditTool::Pen;
    TPenSize FPen = TPenSize::One;
    TGarmentPart FPart = TGarmentPart::Front;  // the part last drawn on: flips and shifts take it
    // A line or rectangle being dragged: its first corner, and whether the
    // design shows it already (as one step, replaced as the pointer moves).
    std::optional<TEditPoint> FAnchor;
    bool FShapeShown = false;
    int FChooserSlot = -1;
};
