#pragma once
// Touching a design up: the pixels and palette of a design record changed
// through a small set of drawing operations, each one step that can be undone
// and redone. The record itself is the model: only the pixels of the kind's
// parts and the 15 palette bytes ever change, so title, identity, kind byte
// and the 0xCC blanking of areas a PRO kind leaves unused stay as they were
// and the record stays one the game takes. No widgets: the editor screen
// draws DesignPicture(Record(), ...) and maps its view through At and ViewOf.

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include <QtCore/QPoint>

#include "design/uTobiMoriQR.h"

// The parts of a design; a plain design has only Front, a PRO design front
// and back and, when its kind has them, the sleeves.
enum class TGarmentPart { Front, Back, RightSleeve, LeftSleeve };

// A pixel of a part: X the column, Y the row, both from the part's top left
// as the game shows the part (a sleeve upright, not as it is stored).
struct TEditPoint {
    TGarmentPart Part = TGarmentPart::Front;
    int X = 0, Y = 0;

    friend bool operator==(const TEditPoint&, const TEditPoint&) = default;
};

// The game's pens: 1 x 1, 2 x 2 with the point at its top left, 3 x 3 centred
// on the point. A pen's pixels outside the part are left out.
enum class TPenSize { One = 1, Two = 2, Three = 3 };

class TDesignEdit {
public:
    TDesignEdit() = default;  // invalid: every operation refuses
    // A record of size bytes: 620 a plain design (whatever its kind byte),
    // 2160 a PRO design whose kind byte is 0..5. Any other size or kind byte
    // gives an invalid editor. The record's history starts empty and unmodified.
    TDesignEdit(const TMori& record, int size);

    [[nodiscard]] bool IsValid() const { return FSize != 0; }
    [[nodiscard]] int Kind() const { return FKind; }               // DsnType 0..6 (0 plain)
    [[nodiscard]] int RecordSize() const { return FSize; }         // 620 or 2160, 0 when invalid
    [[nodiscard]] const TMori& Record() const { return FRecord; }  // bytes past RecordSize() as given

    // Plain: Front. PRO: Front, Back, then RightSleeve, LeftSleeve if the kind has sleeves.
    [[nodiscard]] std::vector<TGarmentPart> Parts() const;
    [[nodiscard]] bool HasPart(TGarmentPart part) const;
    // A body is 32 x BodyH (a plain design 32 x 32), a sleeve SleeveW x SleeveH;
    // 0 for a part the design lacks.
    [[nodiscard]] int PartWidth(TGarmentPart part) const;
    [[nodiscard]] int PartHeight(TGarmentPart part) const;
    [[nodiscard]] bool Contains(TEditPoint p) const;
    // Palette slot 0..15 of a pixel (15 only in records made elsewhere, drawn
    // transparent); -1 outside the part.
    [[nodiscard]] int Pixel(TEditPoint p) const;
    // Game colour code of slot 0..14 (record byte 88 + slot); -1 for any other slot.
    [[nodiscard]] int SlotCode(int slot) const;

    // The layout the editor shows, the one DesignPicture draws at scale 1:
    // a plain design 32 x 32; a PRO design with the right sleeve at the top
    // left, the front above the back, the left sleeve at the top right, and
    // nothing (white in the picture) below the sleeves.
    [[nodiscard]] int ViewWidth() const;
    [[nodiscard]] int ViewHeight() const;
    // The part pixel under a view pixel; nullopt outside every part.
    [[nodiscard]] std::optional<TEditPoint> At(int viewX, int viewY) const;
    // The view pixel of a part pixel; (-1, -1) for a point outside its part.
    [[nodiscard]] QPoint ViewOf(TEditPoint p) const;

    // Operations. Each one that changes the record is one undo step and
    // returns true; one that changes nothing (the same pixels, a refused
    // slot, code or point) returns false and adds no step. Slots are 0..14.

    // A stroke, pen down to pen up, is one step: BeginStroke takes the slot
    // and pen, StrokeTo draws the pen at a point, joined by a line to the
    // stroke's previous point when that lies in the same part (points outside
    // their part are skipped), EndStroke makes the step if anything changed.
    // The record shows the stroke while it is drawn. Any other operation, and
    // undo or redo, ends a stroke in progress first. A stroke with a refused
    // slot draws nothing.
    void BeginStroke(int slot, TPenSize pen);
    void StrokeTo(TEditPoint p);
    void EndStroke();
    [[nodiscard]] bool InStroke() const { return FStroking; }

    // A straight line from a to b with the pen; b is clamped into a's part.
    bool Line(TEditPoint a, TEditPoint b, int slot, TPenSize pen);
    // The rectangle with corners a and b (clamped into a's part), its
    // one-pixel outline or filled.
    bool Rectangle(TEditPoint a, TEditPoint b, int slot, bool filled);
    // Flood fill of the 4-connected pixels of p's slot; never leaves p's part.
    bool Fill(TEditPoint p, int slot);
    // Every pixel of slot from, in every part, becomes slot to.
    bool ReplaceSlot(int from, int to);
    // Slot's colour becomes code, one of the game's 159 colour codes (false
    // for any other code); its pixels keep the slot and so change colour, as
    // in the game.
    bool SetSlotColor(int slot, int code);
    // Mirrors a part left to right (PRO: that part, if the kind has it;
    // plain: the design, part Front).
    bool FlipHorizontal(TGarmentPart part);
    // Plain designs only (false for PRO): upside down, and a quarter turn clockwise.
    bool FlipVertical();
    bool Turn();
    // Moves a part's pixels dx columns right and dy rows down (each -1..1),
    // what leaves at one edge coming back at the other, as for seamless tiles.
    bool Shift(TGarmentPart part, int dx, int dy);

    [[nodiscard]] bool CanUndo() const;
    [[nodiscard]] bool CanRedo() const;
    bool Undo();
    bool Redo();
    // Steps that can be undone and redone now.
    [[nodiscard]] int UndoSteps() const;
    [[nodiscard]] int RedoSteps() const;
    // The record as it is now is the saved one; undo steps are kept.
    void MarkSaved();
    // Whether the record differs from the one last marked saved (or from the
    // one the editor was opened with).
    [[nodiscard]] bool IsModified() const;

    // The history keeps every step up to this many bytes of snapshots and
    // drops the oldest steps beyond it.
    static constexpr std::size_t HistoryBudget = std::size_t{64} << 20;
    // Tests shrink the budget to see the oldest steps go; at least one step is kept.
    void SetHistoryBudget(std::size_t bytes);

private:
    TMori FRecord{};
    TMori FSaved{};
    int FSize = 0;
    int FKind = 0;
    // Records before each undoable step, oldest first, and the records the
    // undone steps led to, the next redo last.
    std::deque<TMori> FUndo;
    std::vector<TMori> FRedo;
    std::size_t FBudget = HistoryBudget;
    // The stroke in progress: the record before it, its slot and pen and its
    // last drawn point.
    bool FStroking = false;
    TMori FStrokeStart{};
    int FStrokeSlot = -1;
    TPenSize FStrokePen = TPenSize::One;
    std::optional<TEditPoint> FStrokeLast;

    // Record byte offset and high-nibble flag of a pixel (the point must be inside its part).
    [[nodiscard]] std::pair<int, bool> place(TEditPoint p) const;
    void put(TEditPoint p, int slot);
    void penAt(TEditPoint p, int slot, TPenSize pen);
    void lineTo(TEditPoint a, TEditPoint b, int slot, TPenSize pen);
    [[nodiscard]] TEditPoint clampTo(TGarmentPart part, TEditPoint p) const;
    // Rewrites a part with, at each pixel (x, y), the pixel source(x, y) of
    // the part as it was.
    template <class TSource>
    void remap(TGarmentPart part, TSource source);
    // Ends a stroke in progress, then, when before differs from the record,
    // makes it an undo step; returns whether it did.
    bool commit(const TMori& before);
    void pushUndo(const TMori& before);
};
