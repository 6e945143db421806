/*
 * Edits the packed pixels and palette bytes of a design record in place and keeps whole-record
 * snapshots for undo and redo. Points are checked with Contains, then place finds the byte and
 * nibble that Pixel reads and put writes. A finished operation follows one pattern: end a stroke
 * in progress, refuse bad arguments, copy the record, change it, and let commit compare the two
 * and store the copy if they differ. A stroke spreads the same pattern over BeginStroke, StrokeTo
 * and EndStroke. At and ViewOf translate between the shown layout and the parts.
 */
#include "design/uDesignEdit.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/uMoriPalette.h"

namespace {

constexpr int SlotCount = 15;

bool slotValid(int slot)
{
    return slot >= 0 && slot < SlotCount;
}

// An enum can be cast from any number, and penAt would draw an unknown value as the 2 x 2 pen.
bool penValid(TPenSize pen)
{
    return pen == TPenSize::One || pen == TPenSize::Two || pen == TPenSize::Three;
}

bool paletteCode(int code)
{
    return std::any_of(MoriPalette.begin(), MoriPalette.end(),
                       [code](const TMoriPaletteRow& row) { return row.Code == code; });
}

// Offset of body row y (0..47): rows 32..47 of a dress are stored in the tail.
int bodyRowOffset(int top, int tail, int y)
{
    // With 32 top rows, row 31 is the last one at top, row 32 the first at tail and row 40 lies 8
    // rows into the tail.
    return y < MoriBodyTopRows ? top + MoriRowBytes * y : tail + MoriRowBytes * (y - MoriBodyTopRows);
}

}  // namespace

TDesignEdit::TDesignEdit(const TMori& record, int size)
{
    // The kind byte counts PRO kinds from 0 and FKind from 1, as 0 means plain there: byte 5
    // becomes kind 6. A refused record returns before FSize is set, and that is what keeps IsValid
    // false.
    if (size == MoriSize) {
        if (!ProKindValid(record[MoriKindOffset]))
            return;
        FKind = record[MoriKindOffset] + 1;
    } else if (size != MoriPlainSize) {
        return;
    }
    FSize = size;
    FRecord = record;
    FSaved = record;
}

std::vector<TGarmentPart> TDesignEdit::Parts() const
{
    std::vector<TGarmentPart> parts;
    for (const TGarmentPart part :
         {TGarmentPart::Front, TGarmentPart::Back, TGarmentPart::RightSleeve, TGarmentPart::LeftSleeve})
        if (HasPart(part))
            parts.push_back(part);
    return parts;
}

bool TDesignEdit::HasPart(TGarmentPart part) const
{
    // An invalid editor has FKind 0 like a plain design, so without this test it would seem to
    // have a front.
    if (!IsValid())
        return false;
    switch (part) {
        case TGarmentPart::Front: return true;
        case TGarmentPart::Back: return FKind > 0;
        case TGarmentPart::RightSleeve:
        case TGarmentPart::LeftSleeve: return DesignKindOf(FKind).HasSleeves();
    }
    return false;
}

int TDesignEdit::PartWidth(TGarmentPart part) const
{
    if (!HasPart(part))
        return 0;
    const bool body = part == TGarmentPart::Front || part == TGarmentPart::Back;
    return body ? MoriBodyCols : DesignKindOf(FKind).SleeveW;
}

int TDesignEdit::PartHeight(TGarmentPart part) const
{
    if (!HasPart(part))
        return 0;
    const TDesignKind& kind = DesignKindOf(FKind);
    const bool body = part == TGarmentPart::Front || part == TGarmentPart::Back;
    return body ? kind.BodyH : kind.SleeveH;
}

bool TDesignEdit::Contains(TEditPoint p) const
{
    // A part the design lacks has width and height 0, so no point lies in it and callers need no
    // separate HasPart test.
    return p.X >= 0 && p.Y >= 0 && p.X < PartWidth(p.Part) && p.Y < PartHeight(p.Part);
}

// Two pixels share a byte, the even one in the low nibble: X = 5 is byte 2 of its row, high
// nibble.
std::pair<int, bool> TDesignEdit::place(TEditPoint p) const
{
    switch (p.Part) {
        case TGarmentPart::Front:
            return {bodyRowOffset(MoriFrontOffset, MoriFrontTailOffset, p.Y) + p.X / 2, (p.X & 1) != 0};
        case TGarmentPart::Back:
            return {bodyRowOffset(MoriBackOffset, MoriBackTailOffset, p.Y) + p.X / 2, (p.X & 1) != 0};
        case TGarmentPart::RightSleeve:
        case TGarmentPart::LeftSleeve: {
            // A sleeve lies a quarter turn counter-clockwise: its column x is
            // stored row 15 - x, its row y that row's pixel y.
            const int area = p.Part == TGarmentPart::RightSleeve ? MoriRightSleeveOffset : MoriLeftSleeveOffset;
            // Sleeve pixel X = 3, Y = 6 is in stored row 12, byte 3, low nibble.
            return {area + MoriRowBytes * (MoriSleeveCols - 1 - p.X) + p.Y / 2, (p.Y & 1) != 0};
        }
    }
    return {0, false};
}

int TDesignEdit::Pixel(TEditPoint p) const
{
    if (!Contains(p))
        return -1;
    const auto [offset, high] = place(p);
    const std::uint8_t b = FRecord[static_cast<std::size_t>(offset)];
    return high ? b >> 4 : b & 15;
}

int TDesignEdit::SlotCode(int slot) const
{
    return IsValid() && slotValid(slot) ? FRecord[static_cast<std::size_t>(MoriPaletteOffset + slot)] : -1;
}

void TDesignEdit::put(TEditPoint p, int slot)
{
    const auto [offset, high] = place(p);
    std::uint8_t& b = FRecord[static_cast<std::size_t>(offset)];
    // Keeps the neighbour's nibble: slot 5 put into 0x3A gives 0x5A as the high pixel and 0x35 as
    // the low one. The slot must fit in four bits, which the callers make sure of, or it would
    // spill into that neighbour.
    b = static_cast<std::uint8_t>(high ? (b & 0x0F) | (slot << 4) : (b & 0xF0) | slot);
}

int TDesignEdit::ViewWidth() const
{
    if (!IsValid())
        return 0;
    return 2 * DesignKindOf(FKind).SleeveW + MoriBodyCols;
}

int TDesignEdit::ViewHeight() const
{
    if (!IsValid())
        return 0;
    return FKind == 0 ? MoriBodyCols : 2 * DesignKindOf(FKind).BodyH;
}

std::optional<TEditPoint> TDesignEdit::At(int viewX, int viewY) const
{
    if (!IsValid())
        return std::nullopt;
    // The column picks a sleeve or the body, the row then picks front or back, and Contains at the
    // end rejects what belongs to no part: negative points, the space below a sleeve, or the back
    // of a plain design. With sleeves 16 wide, view column 50 is column 50 - 16 - 32 = 2 of the
    // left sleeve.
    const int sleeveW = DesignKindOf(FKind).SleeveW;
    const int bodyH = PartHeight(TGarmentPart::Front);
    std::optional<TEditPoint> p;
    if (viewX < sleeveW)
        p = TEditPoint{TGarmentPart::RightSleeve, viewX, viewY};
    else if (viewX >= sleeveW + MoriBodyCols)
        p = TEditPoint{TGarmentPart::LeftSleeve, viewX - sleeveW - MoriBodyCols, viewY};
    else if (viewY < bodyH)
        p = TEditPoint{TGarmentPart::Front, viewX - sleeveW, viewY};
    else
        p = TEditPoint{TGarmentPart::Back, viewX - sleeveW, viewY - bodyH};
    return Contains(*p) ? p : std::nullopt;
}

// The inverse of At: a point inside its part goes to the view pixel that At maps back to it.
QPoint TDesignEdit::ViewOf(TEditPoint p) const
{
    if (!Contains(p))
        return {-1, -1};
    const int sleeveW = DesignKindOf(FKind).SleeveW;
    switch (p.Part) {
        case TGarmentPart::Front: return {sleeveW + p.X, p.Y};
        case TGarmentPart::Back: return {sleeveW + p.X, PartHeight(TGarmentPart::Front) + p.Y};
        case TGarmentPart::RightSleeve: return {p.X, p.Y};
        case TGarmentPart::LeftSleeve: return {sleeveW + MoriBodyCols + p.X, p.Y};
    }
    return {-1, -1};
}

void TDesignEdit::penAt(TEditPoint p, int slot, TPenSize pen)
{
    // The 2 x 2 pen covers the point and the pixels right of and below it;
    // the 3 x 3 pen is centred on the point.
    const int from = pen == TPenSize::Three ? -1 : 0;
    // The offsets run 0..0 for One, 0..1 for Two and -1..1 for Three. They stay in the point's own
    // part, so a wide pen at the edge of the front never marks the back below it.
    const int to = pen == TPenSize::One ? 0 : 1;
    for (int dy = from; dy <= to; ++dy)
        for (int dx = from; dx <= to; ++dx) {
            const TEditPoint q{p.Part, p.X + dx, p.Y + dy};
            if (Contains(q))
                put(q, slot);
        }
}

void TDesignEdit::lineTo(TEditPoint a, TEditPoint b, int slot, TPenSize pen)
{
    // Bresenham's line: every step moves one pixel along the longer axis,
    // so the line has no gaps and no doubled corners.
    const int dx = std::abs(b.X - a.X), sx = a.X < b.X ? 1 : -1;
    // dy is kept negative so that err can hold the balance of both axes in one sum. From (0, 0) to
    // (3, 1), err starts at 2 and the points drawn are (0, 0), (1, 0), (2, 1) and (3, 1).
    const int dy = -std::abs(b.Y - a.Y), sy = a.Y < b.Y ? 1 : -1;
    int err = dx + dy;
    TEditPoint p = a;
    for (;;) {
        penAt(p, slot, pen);
        if (p.X == b.X && p.Y == b.Y)
            break;
        // Taken once, before err changes, because both tests must judge the same value; a diagonal
        // step passes both.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.X += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.Y += sy;
        }
    }
}

TEditPoint TDesignEdit::clampTo(TGarmentPart part, TEditPoint p) const
{
    // The part must exist: a width of 0 would give std::clamp an upper bound below its lower one,
    // which is undefined. Callers have checked that a lies in the part. The part p itself names is
    // ignored.
    return {part, std::clamp(p.X, 0, PartWidth(part) - 1), std::clamp(p.Y, 0, PartHeight(part) - 1)};
}

template <class TSource>
void TDesignEdit::remap(TGarmentPart part, TSource source)
{
    const int w = PartWidth(part), h = PartHeight(part);
    // Reads from a copy, since the source of a later pixel may already be overwritten. source must
    // return a point inside the part.
    std::vector<int> old(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            old[static_cast<std::size_t>(y * w + x)] = Pixel({part, x, y});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [sx, sy] = source(x, y);
            put({part, x, y}, old[static_cast<std::size_t>(sy * w + sx)]);
        }
}

void TDesignEdit::BeginStroke(int slot, TPenSize pen)
{
    EndStroke();
    if (!IsValid())
        return;
    FStroking = true;
    FStrokeStart = FRecord;
    // A refused slot or pen still opens a stroke, but the -1 makes StrokeTo draw nothing, and
    // EndStroke then finds no change to store.
    FStrokeSlot = slotValid(slot) && penValid(pen) ? slot : -1;
    FStrokePen = pen;
    FStrokeLast.reset();
}

void TDesignEdit::StrokeTo(TEditPoint p)
{
    // A skipped point leaves FStrokeLast alone, so a pen that leaves the part and comes back is
    // joined to its last point inside.
    if (!FStroking || FStrokeSlot < 0 || !Contains(p))
        return;
    if (FStrokeLast && FStrokeLast->Part == p.Part)
        lineTo(*FStrokeLast, p, FStrokeSlot, FStrokePen);
    else
        penAt(p, FStrokeSlot, FStrokePen);
    FStrokeLast = p;
}

void TDesignEdit::EndStroke()
{
    if (!FStroking)
        return;
    FStroking = false;
    // A stroke that left the record as it was adds no step and so keeps the redo steps too.
    if (FRecord != FStrokeStart)
        pushUndo(FStrokeStart);
}

// before must have been copied after EndStroke, as each caller does; otherwise one step would
// swallow the stroke drawn before it.
bool TDesignEdit::commit(const TMori& before)
{
    if (FRecord == before)
        return false;
    pushUndo(before);
    return true;
}

bool TDesignEdit::Line(TEditPoint a, TEditPoint b, int slot, TPenSize pen)
{
    // Comes before the checks, so even a refused line closes the stroke in progress.
    EndStroke();
    if (!Contains(a) || !slotValid(slot) || !penValid(pen))
        return false;
    const TMori before = FRecord;
    lineTo(a, clampTo(a.Part, b), slot, pen);
    return commit(before);
}

bool TDesignEdit::Rectangle(TEditPoint a, TEditPoint b, int slot, bool filled)
{
    EndStroke();
    if (!Contains(a) || !slotValid(slot))
        return false;
    b = clampTo(a.Part, b);
    // Sorted, so the corners may come in any order; equal corners give a single pixel.
    const int x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X);
    const int y0 = std::min(a.Y, b.Y), y1 = std::max(a.Y, b.Y);
    const TMori before = FRecord;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (filled || y == y0 || y == y1 || x == x0 || x == x1)
                put({a.Part, x, y}, slot);
    return commit(before);
}

bool TDesignEdit::Fill(TEditPoint p, int slot)
{
    EndStroke();
    if (!Contains(p) || !slotValid(slot))
        return false;
    const int target = Pixel(p);
    // Besides saving work, this keeps the loop finite: with equal slots a filled pixel would go on
    // matching the target and be pushed again and again.
    if (target == slot)
        return false;
    const TMori before = FRecord;
    // A pixel is put as it is found, so a filled pixel no longer matches the
    // target and is never visited twice.
    std::vector<TEditPoint> todo{p};
    put(p, slot);
    while (!todo.empty()) {
        const TEditPoint q = todo.back();
        todo.pop_back();
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const TEditPoint n{q.Part, q.X + dx, q.Y + dy};
            if (Contains(n) && Pixel(n) == target) {
                put(n, slot);
                todo.push_back(n);
            }
        }
    }
    return commit(before);
}

bool TDesignEdit::ReplaceSlot(int from, int to)
{
    EndStroke();
    if (!IsValid() || !slotValid(from) || !slotValid(to))
        return false;
    // Equal slots pass the checks and end in commit, which finds no difference and returns false.
    const TMori before = FRecord;
    for (const TGarmentPart part : Parts())
        for (int y = 0; y < PartHeight(part); ++y)
            for (int x = 0; x < PartWidth(part); ++x)
                if (Pixel({part, x, y}) == from)
                    put({part, x, y}, to);
    return commit(before);
}

bool TDesignEdit::SetSlotColor(int slot, int code)
{
    EndStroke();
    // The code is looked up before it is narrowed to a byte, so 256 is refused rather than stored
    // as 0.
    if (!IsValid() || !slotValid(slot) || !paletteCode(code))
        return false;
    const TMori before = FRecord;
    FRecord[static_cast<std::size_t>(MoriPaletteOffset + slot)] = static_cast<std::uint8_t>(code);
    return commit(before);
}

bool TDesignEdit::FlipHorizontal(TGarmentPart part)
{
    EndStroke();
    if (!HasPart(part))
        return false;
    const int w = PartWidth(part);
    const TMori before = FRecord;
    // The lambda names where each pixel comes from: at width 32, column 0 takes column 31.
    remap(part, [w](int x, int y) { return std::pair{w - 1 - x, y}; });
    return commit(before);
}

bool TDesignEdit::FlipVertical()
{
    EndStroke();
    if (!IsValid() || FKind != 0)
        return false;
    const TMori before = FRecord;
    // Only plain designs get here and their front is square, so the column count serves as the
    // height.
    remap(TGarmentPart::Front, [](int x, int y) { return std::pair{x, MoriBodyCols - 1 - y}; });
    return commit(before);
}

// remap wants the source of each target pixel, so the lambda is the turn run backwards: target
// (31, 0) takes (0, 0), the top left corner moving to the top right. This works because the part
// is square.
bool TDesignEdit::Turn()
{
    EndStroke();
    if (!IsValid() || FKind != 0)
        return false;
    const TMori before = FRecord;
    // Clockwise: the pixel at (x, y) goes to (31 - y, x).
    remap(TGarmentPart::Front, [](int x, int y) { return std::pair{y, MoriBodyCols - 1 - x}; });
    return commit(before);
}

bool TDesignEdit::Shift(TGarmentPart part, int dx, int dy)
{
    EndStroke();
    if (!HasPart(part) || dx < -1 || dx > 1 || dy < -1 || dy > 1)
        return false;
    const int w = PartWidth(part), h = PartHeight(part);
    const TMori before = FRecord;
    // Adding the size first keeps the remainder from going negative: at width 32 with dx = 1,
    // column 0 takes (0 - 1 + 32) % 32 = 31.
    remap(part, [=](int x, int y) { return std::pair{(x - dx + w) % w, (y - dy + h) % h}; });
    return commit(before);
}

bool TDesignEdit::CanUndo() const
{
    // A stroke that has already changed something counts, because Undo ends it first and so turns
    // it into a step.
    return !FUndo.empty() || (FStroking && FRecord != FStrokeStart);
}

bool TDesignEdit::CanRedo() const
{
    // A stroke that has changed the record will clear the redo steps when it ends, so they no
    // longer count.
    return !FRedo.empty() && !(FStroking && FRecord != FStrokeStart);
}

bool TDesignEdit::Undo()
{
    EndStroke();
    if (FUndo.empty())
        return false;
    // One snapshot enters FRedo as one leaves FUndo, so the total stays the same and the budget
    // needs no new check.
    FRedo.push_back(FRecord);
    FRecord = FUndo.back();
    FUndo.pop_back();
    return true;
}

bool TDesignEdit::Redo()
{
    EndStroke();
    if (FRedo.empty())
        return false;
    // Pushed directly, since pushUndo would clear the redo steps that are still to come.
    FUndo.push_back(FRecord);
    FRecord = FRedo.back();
    FRedo.pop_back();
    return true;
}

int TDesignEdit::UndoSteps() const
{
    return static_cast<int>(FUndo.size());
}

int TDesignEdit::RedoSteps() const
{
    return static_cast<int>(FRedo.size());
}

void TDesignEdit::MarkSaved()
{
    FSaved = FRecord;
}

bool TDesignEdit::IsModified() const
{
    // Compares contents, not steps, so undoing back to the saved record makes it unmodified again.
    return FRecord != FSaved;
}

void TDesignEdit::SetHistoryBudget(std::size_t bytes)
{
    FBudget = bytes;
    // Redo snapshots count towards the budget, but only the oldest undo steps are dropped. With
    // room for 3 snapshots, 3 undo and 1 redo, one undo step goes.
    while ((FUndo.size() + FRedo.size()) * sizeof(TMori) > FBudget && FUndo.size() > 1)
        FUndo.pop_front();
}

void TDesignEdit::pushUndo(const TMori& before)
{
    // A new step after undo starts a new branch: the undone steps are gone.
    FRedo.clear();
    FUndo.push_back(before);
    // Applies the current budget again, now that the history has grown.
    SetHistoryBudget(FBudget);
}
