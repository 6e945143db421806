// The design editing model: every operation lands on the pixels the game
// shows where the editor shows them, never touches a byte outside the kind's
// parts and palette, and undoes and redoes step by step.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <QtGui/QImage>

#include "design/uDesignEdit.h"
#include "design/uDesignPicture.h"
#include "imaging/uMoriPalette.h"

namespace {

// The tests walk this list for kinds that lack some of the parts too, so that a missing back or
// sleeve is checked to have no size and no bytes instead of being passed over.
constexpr std::array AllParts{TGarmentPart::Front, TGarmentPart::Back, TGarmentPart::RightSleeve, TGarmentPart::LeftSleeve};

// Design type 0 is the plain design, and the other types are PRO kinds with the full record size.
// The editor is opened with this size, and together with the kind byte it decides which parts
// exist.
int recordSize(int dsnType)
{
    return dsnType == 0 ? MoriPlainSize : MoriSize;
}

// 15 palette codes of distinct colours, none of them white (the picture's
// white marks view pixels outside every part).
TMoriColors testCodes()
{
    // The codes run 4, 20, 36 up to 228, so the low hex digit is 4 in each. A test that needs a
    // colour not yet in the palette can therefore take a code with another low digit, such as
    // 0x5F.
    TMoriColors c{};
    for (int i = 0; i < 15; ++i)
        c[i] = 16 * i + 4;
    return c;
}

// A record of a kind with every byte that is not the design's random (so a
// stray write anywhere shows), a random title and identity, and pixels from
// pixel(x, y) (body) and sleevePixel(x, y) (sleeve grid as the game shows it).
TMori makeRecord(int dsnType, std::mt19937& rng, const std::function<int(int, int)>& pixel,
                 const std::function<int(int, int)>& sleevePixel)
{
    // The noise has to come first and the design setters last, since they write the title, palette
    // and pixels over it. What they leave alone stays random, so a later write to such a byte will
    // nearly always change its value and show up in strayBytes.
    TMori m{};
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : m)
        b = static_cast<std::uint8_t>(byte(rng));
    TMoriBody front{}, back{};
    TMoriSleeve right{}, left{};
    for (int x = 0; x < MoriBodyCols; ++x)
        for (int y = 0; y < MoriBodyRows; ++y) {
            // The pixel grids are filled column by column: pixel (2, 5) of the front goes to index
            // 2 * MoriBodyRows + 5. The back takes the picture mirrored left to right, so its
            // column 0 comes from x = 31.
            front[x * MoriBodyRows + y] = pixel(x, y);
            back[x * MoriBodyRows + y] = pixel(31 - x, y);
        }
    for (int x = 0; x < MoriSleeveCols; ++x)
        for (int y = 0; y < MoriSleeveRows; ++y) {
            // The right sleeve takes the picture as given, while the left one takes it turned by
            // half a turn: its pixel (0, 0) comes from sleevePixel(15, 31). A sleeve picture that
            // is not constant therefore gives two different sleeves.
            right[x * MoriSleeveRows + y] = sleevePixel(x, y);
            left[x * MoriSleeveRows + y] = sleevePixel(15 - x, 31 - y);
        }
    if (dsnType == 0) {
        MoriSetDesign(m, u"edit", testCodes(), front);
    } else {
        MoriSetProDesign(m, u"edit", testCodes(), front, back, right, left);
        // The kind byte counts PRO kinds from 0 while the design type counts them from 1, so type
        // 1 is stored as 0 and type 6 as 5.
        MoriSetProKind(m, dsnType - 1);
    }
    return m;
}

// A record whose pixels are drawn one by one from slots 0 to 14, ignoring the coordinates, so
// front, back and sleeves are unrelated. Slot 15 does not occur, because the palette has 15
// entries and 15 would have no colour to compare.
TMori randomRecord(int dsnType, std::mt19937& rng)
{
    std::uniform_int_distribution<int> slot(0, 14);
    auto random = [&](int, int) { return slot(rng); };
    return makeRecord(dsnType, rng, random, random);
}

// Blank means that all pixels use slot 0; the bytes outside the design are still noise. The fixed
// seed makes two calls for the same kind return the same record, so a test can call it again and
// get an equal start.
TMori blankRecord(int dsnType)
{
    std::mt19937 rng(7);
    auto zero = [](int, int) { return 0; };
    return makeRecord(dsnType, rng, zero, zero);
}

// The check is an EXPECT because gtest's ASSERT macros return without a value and cannot be used
// in a function that returns an editor. After a failure the caller goes on with an invalid editor,
// whose operations are refused.
TDesignEdit editorOf(const TMori& m, int dsnType)
{
    TDesignEdit e(m, recordSize(dsnType));
    EXPECT_TRUE(e.IsValid());
    return e;
}

// The record bytes that hold a part's pixels, written down from the record
// layout independently of the editor: bodies 32 rows at their offset and a
// dress's rows 32..47 in the tails, a sleeve SleeveH / 2 bytes of each of its
// 16 stored rows.
std::set<int> partBytes(int dsnType, TGarmentPart part)
{
    const TDesignKind& k = DesignKindOf(dsnType);
    std::set<int> bytes;
    // The range is half open, from included and to left out, so an offset plus a byte count can be
    // passed directly.
    auto range = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            bytes.insert(i);
    };
    // Among the kinds only a dress has bodies of 48 rows; the others stop at row 31 and have no
    // pixels in the tails. Bytes in the tails of such a kind therefore count as stray when they
    // change.
    const bool dress = k.BodyH == MoriBodyRows;
    switch (part) {
        case TGarmentPart::Front:
            // Two pixels share a byte, so 32 rows of 32 pixels take 512 bytes, and the 16 further
            // rows of a dress take 256 in the tail.
            range(MoriFrontOffset, MoriFrontOffset + 512);
            if (dress)
                range(MoriFrontTailOffset, MoriFrontTailOffset + 256);
            break;
        case TGarmentPart::Back:
            // A plain design has no back, so the set stays empty and any change in that area is
            // reported as stray.
            if (k.IsPro())
                range(MoriBackOffset, MoriBackOffset + 512);
            if (dress)
                range(MoriBackTailOffset, MoriBackTailOffset + 256);
            break;
        case TGarmentPart::RightSleeve:
        case TGarmentPart::LeftSleeve: {
            const int area = part == TGarmentPart::RightSleeve ? MoriRightSleeveOffset : MoriLeftSleeveOffset;
            // The sleeve test sits in the loop condition, so a kind without sleeves gives an empty
            // set. A long sleeve of height 32 uses all 16 bytes of a stored row; a short one of
            // height 16 uses the first 8 and the other 8 must not change.
            for (int r = 0; k.HasSleeves() && r < 16; ++r)
                range(area + 16 * r, area + 16 * r + k.SleeveH / 2);
            break;
        }
    }
    return bytes;
}

// Every byte an edit may change: the kind's pixel bytes and the 15 palette bytes.
std::set<int> editableBytes(int dsnType)
{
    std::set<int> bytes;
    // Parts that the kind lacks add nothing here, so the full list can be used. merge takes the
    // elements out of the temporary set that partBytes returns.
    for (const TGarmentPart part : AllParts)
        bytes.merge(partBytes(dsnType, part));
    // The range stops after 15 bytes because the palette has one byte a slot for slots 0 to 14;
    // the byte that follows is not editable.
    for (int i = MoriPaletteOffset; i < MoriPaletteOffset + 15; ++i)
        bytes.insert(i);
    return bytes;
}

// Offsets of bytes that differ between two records and lie outside allowed.
std::vector<int> strayBytes(const TMori& a, const TMori& b, const std::set<int>& allowed)
{
    // The comparison runs over the full PRO size even for a plain design, so a write past the
    // plain record's end is found as well. An empty result means that nothing outside the allowed
    // set has changed.
    std::vector<int> stray;
    for (int i = 0; i < MoriSize; ++i)
        if (a[i] != b[i] && !allowed.count(i))
            stray.push_back(i);
    return stray;
}

// The part pixels whose slot differs between the editor now and a record.
std::vector<TEditPoint> changedPixels(const TDesignEdit& e, const TMori& before)
{
    // The old record is read through a second editor, so this finds changed slots, not changed
    // colours: a new palette code alone gives an empty list. Points come part by part, then row by
    // row from the left, and callers that compare whole lists must build theirs in the same order.
    const TDesignEdit old(before, e.RecordSize());
    std::vector<TEditPoint> changed;
    for (const TGarmentPart part : e.Parts())
        for (int y = 0; y < e.PartHeight(part); ++y)
            for (int x = 0; x < e.PartWidth(part); ++x)
                if (e.Pixel({part, x, y}) != old.Pixel({part, x, y}))
                    changed.push_back({part, x, y});
    return changed;
}

QRgb codeColor(int code)
{
    // A code that is not in the table gives 0, which is fully transparent. qRgb sets full opacity,
    // so 0 cannot be mistaken for the colour of a real code.
    for (const TMoriPaletteRow& row : MoriPalette)
        if (row.Code == code)
            return qRgb(row.R, row.G, row.B);
    return 0;
}

std::string partName(TGarmentPart part)
{
    // The names are picked by the enum's numeric value, so their order has to follow the order of
    // TGarmentPart.
    constexpr std::array names{"front", "back", "right sleeve", "left sleeve"};
    return names[static_cast<std::size_t>(part)];
}

}  // namespace

// ---- Opening a record -------------------------------------------------------

TEST(DesignEditOpen, TakesPlainAndProRecordsAndRefusesOthers)
{
    struct Case {
        int size;
        int kindByte;
        bool valid;
        int kind;
        std::vector<TGarmentPart> parts;
    };
    using P = TGarmentPart;
    // Size is judged together with the kind byte. At the plain size the kind byte does not matter,
    // while at the PRO size only 0 to 5 are taken and become kinds 1 to 6. A size that is neither
    // of the two is refused even with a good kind byte.
    const std::vector<Case> cases{
        {MoriPlainSize, MoriPlainKind, true, 0, {P::Front}},
        {MoriPlainSize, 7, true, 0, {P::Front}},  // a hat's 620 bytes are edited as a plain design
        {MoriSize, 0, true, 1, {P::Front, P::Back, P::RightSleeve, P::LeftSleeve}},
        {MoriSize, 1, true, 2, {P::Front, P::Back, P::RightSleeve, P::LeftSleeve}},
        {MoriSize, 2, true, 3, {P::Front, P::Back}},
        {MoriSize, 3, true, 4, {P::Front, P::Back, P::RightSleeve, P::LeftSleeve}},
        {MoriSize, 4, true, 5, {P::Front, P::Back, P::RightSleeve, P::LeftSleeve}},
        {MoriSize, 5, true, 6, {P::Front, P::Back}},
        {MoriSize, 6, false, 0, {}},
        {MoriSize, MoriPlainKind, false, 0, {}},
        {1000, 0, false, 0, {}},
        {0, 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, kind byte " + std::to_string(c.kindByte));
        TMori m{};
        m[MoriKindOffset] = static_cast<std::uint8_t>(c.kindByte);
        TDesignEdit e(m, c.size);
        EXPECT_EQ(e.IsValid(), c.valid);
        EXPECT_EQ(e.Parts(), c.parts);
        // A refused record leaves an editor that can still be called: it has no size and no view,
        // finds no point, and its operations return false. The remaining checks need a real kind,
        // so the loop goes on to the next case.
        if (!c.valid) {
            EXPECT_EQ(e.RecordSize(), 0);
            EXPECT_EQ(e.ViewWidth(), 0);
            EXPECT_FALSE(e.At(0, 0));
            EXPECT_FALSE(e.Fill({}, 1));
            EXPECT_FALSE(e.SetSlotColor(0, 0x00));
            continue;
        }
        EXPECT_EQ(e.Kind(), c.kind);
        EXPECT_EQ(e.RecordSize(), c.size);
        EXPECT_FALSE(e.IsModified());
        EXPECT_FALSE(e.CanUndo());
        const TDesignKind& k = DesignKindOf(c.kind);
        // Parts the kind does not have must report 0 by 0. Bodies are 32 wide in each kind that
        // has them, while body height and both sleeve measures come from the kind's table entry.
        for (const TGarmentPart part : AllParts) {
            SCOPED_TRACE(partName(part));
            const bool has = std::count(c.parts.begin(), c.parts.end(), part) > 0;
            const bool body = part == P::Front || part == P::Back;
            EXPECT_EQ(e.PartWidth(part), has ? (body ? 32 : k.SleeveW) : 0);
            EXPECT_EQ(e.PartHeight(part), has ? (body ? k.BodyH : k.SleeveH) : 0);
        }
    }
}

TEST(DesignEditOpen, ReadsSlotsAndCodesAsStored)
{
    std::mt19937 rng(1);
    TMori m = randomRecord(0, rng);
    // The low half of a byte holds the left pixel and the high half the right one, so 0xF3 reads
    // as 3 and then 15.
    m[MoriFrontOffset] = 0xF3;  // pixel (0, 0) slot 3, pixel (1, 0) slot 15 (a foreign record)
    const TDesignEdit e(m, MoriPlainSize);
    // Reading is looser than drawing: a stored slot 15 is returned as it is, although the drawing
    // operations refuse 15. Only a point outside the part, or in a part the kind lacks, gives -1.
    EXPECT_EQ(e.Pixel({TGarmentPart::Front, 0, 0}), 3);
    EXPECT_EQ(e.Pixel({TGarmentPart::Front, 1, 0}), 15);
    EXPECT_EQ(e.Pixel({TGarmentPart::Front, 32, 0}), -1);
    EXPECT_EQ(e.Pixel({TGarmentPart::Back, 0, 0}), -1);
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_EQ(e.SlotCode(slot), testCodes()[slot]);
    EXPECT_EQ(e.SlotCode(-1), -1);
    EXPECT_EQ(e.SlotCode(15), -1);
}

// ---- The view layout ----------------------------------------------------------

TEST(DesignEditView, EveryViewPixelShowsItsPartPixelAsDesignPictureDrawsIt)
{
    std::mt19937 rng(2);
    for (int kind = 0; kind < DesignKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const TMori m = randomRecord(kind, rng);
        const TDesignEdit e = editorOf(m, kind);
        const QImage picture = DesignPicture(m, recordSize(kind), 1);
        ASSERT_EQ(e.ViewWidth(), picture.width());
        ASSERT_EQ(e.ViewHeight(), picture.height());
        int inParts = 0;
        // The loops start at -1 and run one past the size, so the view is checked with a frame of
        // one pixel around it, where At has to find nothing.
        for (int y = -1; y <= e.ViewHeight(); ++y)
            for (int x = -1; x <= e.ViewWidth(); ++x) {
                const std::optional<TEditPoint> p = e.At(x, y);
                const bool inside = x >= 0 && y >= 0 && x < e.ViewWidth() && y < e.ViewHeight();
                // Inside the view a place without a part has to be white in the picture. This
                // tells something only because none of the test colours is white; a white palette
                // entry would hide a part pixel that At missed.
                if (!p) {
                    if (inside) {
                        ASSERT_EQ(picture.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
                    }
                    continue;
                }
                ASSERT_TRUE(inside) << x << "," << y;
                ++inParts;
                // ViewOf has to lead back to the place At was asked about, and the picture must
                // show the colour reached from pixel to slot to palette code. Both steps are
                // needed, since a layout that agrees with itself could still differ from the drawn
                // picture.
                ASSERT_EQ(e.ViewOf(*p), QPoint(x, y));
                ASSERT_EQ(picture.pixel(x, y), codeColor(e.SlotCode(e.Pixel(*p)))) << x << "," << y;
            }
        // The same mapping is now walked from the part side. With both round trips holding and
        // both counts equal, each part pixel has exactly one place in the view, and no two share
        // one.
        int partPixels = 0;
        for (const TGarmentPart part : e.Parts())
            for (int y = 0; y < e.PartHeight(part); ++y)
                for (int x = 0; x < e.PartWidth(part); ++x) {
                    ++partPixels;
                    const QPoint v = e.ViewOf({part, x, y});
                    ASSERT_EQ(e.At(v.x(), v.y()), (TEditPoint{part, x, y}));
                }
        EXPECT_EQ(inParts, partPixels);
        // A point outside its part is answered with (-1, -1), which cannot be a place in the view.
        EXPECT_EQ(e.ViewOf({TGarmentPart::Front, -1, 0}), QPoint(-1, -1));
    }
}

// For each kind this draws single pixels at the four corners of each part and near its middle,
// then compares the whole picture before and after. Corners are where a wrong offset would spill
// into a neighbouring part.
TEST(DesignEditView, AnEditAtAViewPixelChangesExactlyThatPixelOfThePicture)
{
    std::mt19937 rng(3);
    for (int kind = 0; kind < DesignKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const TMori m = randomRecord(kind, rng);
        TDesignEdit e = editorOf(m, kind);
        const QImage before = DesignPicture(m, recordSize(kind), 1);
        for (const TGarmentPart part : e.Parts()) {
            const int w = e.PartWidth(part), h = e.PartHeight(part);
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1},
                                       std::pair{w - 1, h - 1}, std::pair{w / 2, h / 2 + 1}}) {
                SCOPED_TRACE(partName(part) + " " + std::to_string(x) + "," + std::to_string(y));
                const TEditPoint p{part, x, y};
                // Adding 1 modulo 15 gives a valid slot that differs from the present one; slot 14
                // goes to 0. As the palette colours are distinct, the change is also visible in
                // the picture.
                ASSERT_TRUE(e.Line(p, p, (e.Pixel(p) + 1) % 15, TPenSize::One));
                const QImage after = DesignPicture(e.Record(), e.RecordSize(), 1);
                std::vector<QPoint> differ;
                for (int vy = 0; vy < after.height(); ++vy)
                    for (int vx = 0; vx < after.width(); ++vx)
                        if (after.pixel(vx, vy) != before.pixel(vx, vy))
                            differ.push_back({vx, vy});
                EXPECT_EQ(differ, std::vector<QPoint>{e.ViewOf(p)});
                // The undo puts the record back, so that the picture taken before the loop is
                // still the right one to compare the next point with.
                ASSERT_TRUE(e.Undo());
            }
        }
        EXPECT_EQ(e.Record(), m);
    }
}

// ---- Drawing ------------------------------------------------------------------

TEST(DesignEditDraw, PensCoverTheGamesShapesClippedToThePart)
{
    using P = TGarmentPart;
    struct Case {
        int kind;
        TEditPoint at;
        TPenSize pen;
        int left, top, right, bottom;  // the pixels expected, inclusive
    };
    // Pen two covers its point and the pixels to the right and below, so (5, 5) reaches (6, 6).
    // Pen three covers one pixel on each side, from (4, 4) to (6, 6). Whatever falls outside the
    // part is cut off and does not wrap round or enter the next part.
    const std::vector<Case> cases{
        {0, {P::Front, 5, 5}, TPenSize::One, 5, 5, 5, 5},
        {0, {P::Front, 5, 5}, TPenSize::Two, 5, 5, 6, 6},
        {0, {P::Front, 5, 5}, TPenSize::Three, 4, 4, 6, 6},
        {0, {P::Front, 31, 31}, TPenSize::Two, 31, 31, 31, 31},
        {0, {P::Front, 0, 0}, TPenSize::Three, 0, 0, 1, 1},
        {1, {P::Front, 31, 47}, TPenSize::Three, 30, 46, 31, 47},  // a dress's last rows, in the tail
        {1, {P::Back, 0, 0}, TPenSize::Three, 0, 0, 1, 1},         // not into the front above
        {1, {P::RightSleeve, 15, 31}, TPenSize::Three, 14, 30, 15, 31},
        {2, {P::LeftSleeve, 0, 15}, TPenSize::Two, 0, 15, 1, 15},  // a short sleeve ends at row 15
        {4, {P::Front, 10, 31}, TPenSize::Three, 9, 30, 11, 31},   // a shirt ends at row 31
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " " + partName(c.at.Part) + " " + std::to_string(c.at.X) + "," +
                     std::to_string(c.at.Y) + " pen " + std::to_string(static_cast<int>(c.pen)));
        const TMori m = blankRecord(c.kind);
        TDesignEdit e = editorOf(m, c.kind);
        // The record starts with slot 0 throughout, so drawing with slot 9 makes each covered
        // pixel show as changed and nothing is hidden by an equal slot.
        ASSERT_TRUE(e.Line(c.at, c.at, 9, c.pen));
        // The points are listed row by row from the left, the order changedPixels uses, since the
        // two vectors are compared element by element.
        std::vector<TEditPoint> expected;
        for (int y = c.top; y <= c.bottom; ++y)
            for (int x = c.left; x <= c.right; ++x)
                expected.push_back({c.at.Part, x, y});
        EXPECT_EQ(changedPixels(e, m), expected);
        EXPECT_TRUE(strayBytes(m, e.Record(), partBytes(c.kind, c.at.Part)).empty());
    }
}

// Each case draws on a blank record and lists the pixels that must change. The first point decides
// the part; the second may lie outside it or name another part, and is then moved to the nearest
// pixel within the first one.
TEST(DesignEditDraw, LinesAndRectanglesStayInTheFirstPointsPart)
{
    using P = TGarmentPart;
    struct Case {
        std::string name;
        int kind;
        std::function<bool(TDesignEdit&)> op;
        std::set<std::pair<int, int>> pixels;  // (x, y) of part
        TGarmentPart part;
    };
    // The lambda expects the upper left corner first. With one column or one row, each pixel is on
    // the border, so filled and outline give the same set.
    auto rect = [](int x0, int y0, int x1, int y1, bool filled) {
        std::set<std::pair<int, int>> s;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (filled || x == x0 || x == x1 || y == y0 || y == y1)
                    s.insert({x, y});
        return s;
    };
    std::set<std::pair<int, int>> diagonal, shallow;
    for (int i = 0; i < 32; ++i)
        diagonal.insert({i, i});
    // From (0, 0) to (6, 2): one pixel a column, each on the row nearest the
    // ideal line (no ties, so either direction draws the same pixels).
    for (const auto& xy : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}})
        shallow.insert(xy);
    const std::vector<Case> cases{
        {"row clamped to the design", 0,
         [](TDesignEdit& e) {
             // The end at x = 99 is brought to x = 31 and the row stays 3, so the line covers the
             // full row of 32 pixels.
             return e.Line({P::Front, 0, 3}, {P::Front, 99, 3}, 1, TPenSize::One);
         },
         rect(0, 3, 31, 3, true), P::Front},
        {"diagonal", 0,
         [](TDesignEdit& e) {
             return e.Line({P::Front, 0, 0}, {P::Front, 31, 31}, 1, TPenSize::One);
         },
         diagonal, P::Front},
        {"shallow", 0,
         [](TDesignEdit& e) {
             // The line rises one row in three columns. At x = 2 the exact height is 0.67 and row
             // 1 is nearest; at x = 5 it is 1.67 and row 2 is nearest.
             return e.Line({P::Front, 0, 0}, {P::Front, 6, 2}, 1, TPenSize::One);
         },
         shallow, P::Front},
        {"shallow backwards", 0,
         [](TDesignEdit& e) {
             return e.Line({P::Front, 6, 2}, {P::Front, 0, 0}, 1, TPenSize::One);
         },
         shallow, P::Front},
        {"backwards is the same line", 0,
         [](TDesignEdit& e) {
             return e.Line({P::Front, 31, 31}, {P::Front, 0, 0}, 1, TPenSize::One);
         },
         diagonal, P::Front},
        {"dress front column clamped at row 47, never into the back", 1,
         [](TDesignEdit& e) {
             return e.Line({P::Front, 0, 0}, {P::Front, 0, 100}, 1, TPenSize::One);
         },
         rect(0, 0, 0, 47, true), P::Front},
        {"b in another part is clamped into a's", 1,
         [](TDesignEdit& e) {
             // The second point's part is ignored and only its coordinates count: (3, 40) becomes
             // (3, 31), the last row of the long sleeve.
             return e.Line({P::RightSleeve, 3, 0}, {P::Back, 3, 40}, 1, TPenSize::One);
         },
         rect(3, 0, 3, 31, true), P::RightSleeve},
        {"outline", 0,
         [](TDesignEdit& e) {
             // The corners may come in any order; here the lower right one is given first.
             return e.Rectangle({P::Front, 5, 6}, {P::Front, 2, 2}, 1, false);
         },
         rect(2, 2, 5, 6, false), P::Front},
        {"filled", 0,
         [](TDesignEdit& e) {
             return e.Rectangle({P::Front, 2, 2}, {P::Front, 5, 6}, 1, true);
         },
         rect(2, 2, 5, 6, true), P::Front},
        {"filled, clamped", 6,
         [](TDesignEdit& e) {
             // The far corner (50, 50) is brought to (31, 31), which leaves a block of 4 by 4
             // pixels.
             return e.Rectangle({P::Back, 28, 28}, {P::Back, 50, 50}, 1, true);
         },
         rect(28, 28, 31, 31, true), P::Back},
        {"outline of one column", 3,
         [](TDesignEdit& e) {
             return e.Rectangle({P::Back, 7, 40}, {P::Back, 7, 47}, 1, false);
         },
         rect(7, 40, 7, 47, true), P::Back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMori m = blankRecord(c.kind);
        TDesignEdit e = editorOf(m, c.kind);
        ASSERT_TRUE(c.op(e));
        std::set<std::pair<int, int>> got;
        for (const TEditPoint& p : changedPixels(e, m)) {
            EXPECT_EQ(p.Part, c.part);
            got.insert({p.X, p.Y});
        }
        EXPECT_EQ(got, c.pixels);
        EXPECT_EQ(e.UndoSteps(), 1);
        // The second run finds its pixels in the wanted slot already. The return value tells
        // whether the record changed, and only a change adds an undo step.
        EXPECT_FALSE(c.op(e)) << "drawing the same again changes nothing and adds no step";
        EXPECT_EQ(e.UndoSteps(), 1);
    }
}

// A stroke writes to the record while it is drawn but counts as one undo step when it ends.
// Successive points are joined by lines only if they lie in the same part.
TEST(DesignEditDraw, AStrokeIsOneStepJoinedOnlyWithinAPart)
{
    using P = TGarmentPart;
    const TMori m = blankRecord(1);
    TDesignEdit e = editorOf(m, 1);
    e.BeginStroke(4, TPenSize::One);
    EXPECT_TRUE(e.InStroke());
    // From (0, 0) to (6, 3) the line has one pixel in each of 7 columns. The next point lies
    // outside the part and is left out, not clamped as the end of a Line would be.
    e.StrokeTo({P::Front, 0, 0});
    e.StrokeTo({P::Front, 6, 3});
    e.StrokeTo({P::Front, 40, 3});  // outside the part: skipped
    EXPECT_EQ(changedPixels(e, m).size(), 7u) << "the record shows the stroke while it is drawn";
    // Changing part starts afresh at (10, 10), and the line to (10, 12) adds 3 pixels there. With
    // the 7 on the front this makes the 10 that are counted below.
    e.StrokeTo({P::Back, 10, 10});  // another part: not joined
    e.StrokeTo({P::Back, 10, 12});
    e.EndStroke();
    EXPECT_FALSE(e.InStroke());
    const std::vector<TEditPoint> changed = changedPixels(e, m);
    EXPECT_EQ(changed.size(), 10u);
    EXPECT_EQ(std::count_if(changed.begin(), changed.end(), [](const TEditPoint& p) { return p.Part == P::Back; }), 3);
    EXPECT_EQ(e.UndoSteps(), 1);
    const TMori drawn = e.Record();
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(e.Record(), m);
    ASSERT_TRUE(e.Redo());
    EXPECT_EQ(e.Record(), drawn);

    // A stroke that changes nothing, or has a refused slot, adds no step.
    e.BeginStroke(4, TPenSize::One);
    // This pixel is in slot 4 from the first stroke, so the stroke leaves the record equal. The
    // following stroke uses slot 15, which is refused, so its point draws nothing.
    e.StrokeTo({P::Front, 0, 0});
    e.EndStroke();
    e.BeginStroke(15, TPenSize::Three);
    e.StrokeTo({P::Front, 20, 20});
    e.EndStroke();
    EXPECT_EQ(e.Record(), drawn);
    EXPECT_EQ(e.UndoSteps(), 1);

    // Undo during a stroke ends it first and then undoes it whole.
    e.BeginStroke(7, TPenSize::Two);
    e.StrokeTo({P::LeftSleeve, 3, 3});
    EXPECT_TRUE(e.CanUndo());
    // The open stroke is closed as a step of its own before it is taken back, so the earlier
    // stroke stays in the record and the undone one can be redone.
    ASSERT_TRUE(e.Undo());
    EXPECT_FALSE(e.InStroke());
    EXPECT_EQ(e.Record(), drawn);
    EXPECT_TRUE(e.CanRedo());
}

// Two fills on either side of a diagonal wall show that the fill goes only through shared edges,
// not through corners, and that it stops at other slots.
TEST(DesignEditFill, FillsFourConnectedPixelsOfOneSlot)
{
    using P = TGarmentPart;
    const TMori m = blankRecord(0);
    TDesignEdit e = editorOf(m, 0);
    // A diagonal wall x + y = 4: a 4-connected fill from (0, 0) stays in the
    // triangle before it, an 8-connected one would leak through.
    ASSERT_TRUE(e.Line({P::Front, 0, 4}, {P::Front, 4, 0}, 1, TPenSize::One));
    ASSERT_TRUE(e.Fill({P::Front, 0, 0}, 2));
    int filled = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int slot = e.Pixel({P::Front, x, y});
            // The expected slot is 2 before the wall, 1 on its five pixels and 0 beyond. The
            // triangle before the wall has rows of 4, 3, 2 and 1 pixels, which gives the 10
            // counted below.
            EXPECT_EQ(slot, x + y < 4 ? 2 : x + y == 4 && x <= 4 ? 1 : 0) << x << "," << y;
            filled += slot == 2;
        }
    EXPECT_EQ(filled, 10);
    // Filling the rest reaches every pixel of slot 0 around the wall.
    ASSERT_TRUE(e.Fill({P::Front, 31, 31}, 3));
    // All 1024 pixels now differ from slot 0: 10 in the triangle, 5 on the wall and 1009 from the
    // second fill. The wall and the two fills are the three undo steps checked at the end.
    EXPECT_EQ(changedPixels(e, m).size(), 32u * 32u);
    EXPECT_FALSE(e.Fill({P::Front, 31, 31}, 3)) << "the same slot again changes nothing";
    EXPECT_EQ(e.UndoSteps(), 3);
}

TEST(DesignEditFill, AFillAtAPartsEdgeNeverLeavesThePart)
{
    // Every part of every kind starts as one slot, so a fill at any corner
    // covers its part whole: the next part, the other half of a short sleeve's
    // rows and the 0xCC areas must stay as they were.
    for (int kind = 0; kind < DesignKindCount; ++kind) {
        const TMori m = blankRecord(kind);
        for (const TGarmentPart part : AllParts) {
            TDesignEdit e = editorOf(m, kind);
            // A width of 0 is how the editor says that the kind has no such part.
            if (e.PartWidth(part) == 0)
                continue;
            const int w = e.PartWidth(part), h = e.PartHeight(part);
            for (const auto& [x, y] :
                 {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}}) {
                SCOPED_TRACE("kind " + std::to_string(kind) + " " + partName(part) + " " + std::to_string(x) + "," +
                             std::to_string(y));
                ASSERT_TRUE(e.Fill({part, x, y}, 5));
                const std::vector<TEditPoint> changed = changedPixels(e, m);
                EXPECT_EQ(static_cast<int>(changed.size()), w * h);
                for (const TEditPoint& p : changed)
                    EXPECT_EQ(p.Part, part);
                EXPECT_EQ(strayBytes(m, e.Record(), partBytes(kind, part)), std::vector<int>{});
                // Going back to the blank record lets the next corner start with one uniform slot
                // again; otherwise the fill with slot 5 would find nothing to change and return
                // false.
                ASSERT_TRUE(e.Undo());
            }
        }
    }
}

// ---- Slots and palette --------------------------------------------------------

TEST(DesignEditPalette, ReplaceSlotMovesEveryPixelOfASlotInEveryPart)
{
    std::mt19937 rng(4);
    // The three kinds stand for one part, four parts with long sleeves, and front and back only,
    // so the replacement is seen to reach all parts a kind has.
    for (const int kind : {0, 1, 6}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const TMori m = randomRecord(kind, rng);
        TDesignEdit e = editorOf(m, kind);
        ASSERT_TRUE(e.ReplaceSlot(3, 7));
        // The start record is opened a second time because the expected slot depends on the old
        // one: 3 becomes 7, and pixels that were 7 before stay 7. The two groups can no longer be
        // told apart except by undo.
        const TDesignEdit old(m, e.RecordSize());
        for (const TGarmentPart part : e.Parts())
            for (int y = 0; y < e.PartHeight(part); ++y)
                for (int x = 0; x < e.PartWidth(part); ++x) {
                    const int was = old.Pixel({part, x, y});
                    ASSERT_EQ(e.Pixel({part, x, y}), was == 3 ? 7 : was);
                }
        EXPECT_EQ(strayBytes(m, e.Record(), editableBytes(kind)), std::vector<int>{});
        for (int slot = 0; slot < 15; ++slot)
            EXPECT_EQ(e.SlotCode(slot), old.SlotCode(slot)) << "the palette stays";
        EXPECT_FALSE(e.ReplaceSlot(3, 5)) << "no pixel of slot 3 is left";
        EXPECT_FALSE(e.ReplaceSlot(7, 7));
        EXPECT_EQ(e.UndoSteps(), 1);
    }
}

// Pixels hold slot numbers, so recolouring a slot writes a single palette byte and still changes
// the look of all its pixels.
TEST(DesignEditPalette, ASlotsPixelsChangeColourWithItAndUndoBringsItBack)
{
    std::mt19937 rng(5);
    for (const int kind : {0, 2}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const TMori m = randomRecord(kind, rng);
        TDesignEdit e = editorOf(m, kind);
        // The slot is taken from the pixel at the front's corner, so that a place in the picture
        // is known where the new colour has to appear.
        const int slot = e.Pixel({TGarmentPart::Front, 0, 0});
        const QPoint at = e.ViewOf({TGarmentPart::Front, 0, 0});
        const int grey = 0x5F;  // one of the greys
        ASSERT_TRUE(e.SetSlotColor(slot, grey));
        EXPECT_EQ(e.SlotCode(slot), grey);
        EXPECT_TRUE(changedPixels(e, m).empty()) << "the pixels keep their slot";
        EXPECT_EQ(strayBytes(m, e.Record(), {MoriPaletteOffset + slot}), std::vector<int>{});
        EXPECT_EQ(DesignPicture(e.Record(), e.RecordSize(), 1).pixel(at), codeColor(grey));
        EXPECT_FALSE(e.SetSlotColor(slot, grey));
        ASSERT_TRUE(e.Undo());
        EXPECT_EQ(e.Record(), m);
        EXPECT_EQ(DesignPicture(e.Record(), e.RecordSize(), 1).pixel(at), codeColor(testCodes()[slot]));
        ASSERT_TRUE(e.Redo());
        EXPECT_EQ(e.SlotCode(slot), grey);
    }
    // Every one of the game's 159 codes is taken, and only those.
    TDesignEdit e = editorOf(blankRecord(0), 0);
    std::set<int> codes;
    for (const TMoriPaletteRow& row : MoriPalette)
        codes.insert(row.Code);
    for (int code = 0; code < 256; ++code) {
        // SetSlotColor returns false both for an unknown code and for one the slot already has.
        // Reading the slot afterwards tells the two apart.
        const bool taken = e.SetSlotColor(14, code) || e.SlotCode(14) == code;
        EXPECT_EQ(taken, codes.count(code) > 0) << code;
    }
}

// ---- Flips, turn, shift ---------------------------------------------------------

TEST(DesignEditMove, FlipsTurnAndShiftMovePixelsWithinTheirPart)
{
    using P = TGarmentPart;
    struct Case {
        std::string name;
        int kind;
        TGarmentPart part;
        std::function<bool(TDesignEdit&)> op;
        // The pixel that lands at (x, y) of a w x h part.
        std::function<std::pair<int, int>(int x, int y, int w, int h)> from;
        int repeatToOriginal;  // applications that bring the part back
    };
    auto flipH = [](int x, int y, int w, int) { return std::pair{w - 1 - x, y}; };
    auto shift = [](int dx, int dy) {
        // Pixels pushed out on one side come in on the other. The size is added before the
        // remainder because x - dx can be -1: for a shift right by 1 in a width of 32, x = 0 gives
        // 31 and not a negative number.
        return [=](int x, int y, int w, int h) { return std::pair{(x - dx + w) % w, (y - dy + h) % h}; };
    };
    const std::vector<Case> cases{
        {"plain flip horizontal", 0, P::Front, [](TDesignEdit& e) { return e.FlipHorizontal(P::Front); }, flipH, 2},
        {"plain flip vertical", 0, P::Front, [](TDesignEdit& e) { return e.FlipVertical(); },
         [](int x, int y, int, int h) {
             return std::pair{x, h - 1 - y};
         },
         2},
        // Clockwise: the left column becomes the top row, read bottom up.
        {"plain turn", 0, P::Front, [](TDesignEdit& e) { return e.Turn(); },
         [](int x, int y, int w, int) {
             // For the top row, y = 0, the source is (0, w - 1 - x): x = 0 reads the lowest pixel
             // of the left column and x = 31 its top one. Only the width appears because a plain
             // design is square.
             return std::pair{y, w - 1 - x};
         },
         4},
        {"plain shift right", 0, P::Front, [](TDesignEdit& e) { return e.Shift(P::Front, 1, 0); }, shift(1, 0), 32},
        {"plain shift up left", 0, P::Front, [](TDesignEdit& e) { return e.Shift(P::Front, -1, -1); }, shift(-1, -1),
         32},
        {"dress front flip", 1, P::Front, [](TDesignEdit& e) { return e.FlipHorizontal(P::Front); }, flipH, 2},
        {"dress back shift down", 1, P::Back, [](TDesignEdit& e) { return e.Shift(P::Back, 0, 1); }, shift(0, 1), 48},
        {"long sleeve flip", 1, P::RightSleeve, [](TDesignEdit& e) { return e.FlipHorizontal(P::RightSleeve); }, flipH,
         2},
        {"short sleeve shift", 5, P::LeftSleeve, [](TDesignEdit& e) { return e.Shift(P::LeftSleeve, 1, -1); },
         shift(1, -1), 16},
        {"sleeveless shirt back flip", 6, P::Back, [](TDesignEdit& e) { return e.FlipHorizontal(P::Back); }, flipH, 2},
        {"sleeveless shirt front shift", 6, P::Front, [](TDesignEdit& e) { return e.Shift(P::Front, -1, 1); },
         shift(-1, 1), 32},
    };
    std::mt19937 rng(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMori m = randomRecord(c.kind, rng);
        TDesignEdit e = editorOf(m, c.kind);
        const TDesignEdit old(m, e.RecordSize());
        ASSERT_TRUE(c.op(e));
        const int w = e.PartWidth(c.part), h = e.PartHeight(c.part);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto [fx, fy] = c.from(x, y, w, h);
                ASSERT_EQ(e.Pixel({c.part, x, y}), old.Pixel({c.part, fx, fy})) << x << "," << y;
            }
        EXPECT_EQ(strayBytes(m, e.Record(), partBytes(c.kind, c.part)), std::vector<int>{});
        // The count starts at 1 because the operation has run once already. A flip comes back
        // after 2 runs, a turn after 4 and a shift after as many as the side is long. Each run
        // stays a step of its own, even though the record ends where it began.
        for (int i = 1; i < c.repeatToOriginal; ++i)
            ASSERT_TRUE(c.op(e));
        EXPECT_EQ(e.Record(), m);
        EXPECT_EQ(e.UndoSteps(), c.repeatToOriginal);
    }
}

TEST(DesignEditMove, ASymmetricPartFlippedChangesNothing)
{
    std::mt19937 rng(8);
    // Columns x and 31 - x get the same slot, for example 5 for x = 5 and x = 26. The remainder of
    // 14 gives at most 13 and the odd rows add 1, so the slot stays within 0 to 14.
    auto mirrored = [&](int x, int y) { return (x < 16 ? x : 31 - x) % 14 + y % 2; };
    const TMori m = makeRecord(4, rng, mirrored, [](int, int) { return 2; });
    TDesignEdit e = editorOf(m, 4);
    EXPECT_FALSE(e.FlipHorizontal(TGarmentPart::Front));
    EXPECT_FALSE(e.FlipHorizontal(TGarmentPart::RightSleeve));
    EXPECT_FALSE(e.CanUndo());
}

// ---- Refusals -----------------------------------------------------------------

TEST(DesignEditRefuse, RefusedOperationsChangeNothingAndAddNoStep)
{
    using P = TGarmentPart;
    struct Case {
        std::string name;
        int kind;
        std::function<bool(TDesignEdit&)> op;
    };
    // This point is valid in each kind, so a case that uses it is refused for its other argument
    // and not for the place.
    const TEditPoint in{P::Front, 3, 3};
    // The cases also mark the limits of whole operations: vertical flip and turn are for plain
    // designs only, and a shift moves by at most one pixel and not by nothing.
    const std::vector<Case> cases{
        {"line slot -1", 0, [&](TDesignEdit& e) { return e.Line(in, in, -1, TPenSize::One); }},
        {"line slot 15", 1, [&](TDesignEdit& e) { return e.Line(in, in, 15, TPenSize::One); }},
        {"line pen 4", 0, [&](TDesignEdit& e) { return e.Line(in, in, 1, static_cast<TPenSize>(4)); }},
        {"line from outside", 0,
         [&](TDesignEdit& e) {
             // Only the first point is held to lie inside its part. The second is clamped, so an
             // outside point there would still draw.
             return e.Line({P::Front, 32, 0}, in, 1, TPenSize::One);
         }},
        {"line on a plain design's back", 0,
         [&](TDesignEdit& e) {
             return e.Line({P::Back, 0, 0}, in, 1, TPenSize::One);
         }},
        {"line on a missing sleeve", 3,
         [&](TDesignEdit& e) {
             return e.Line({P::RightSleeve, 0, 0}, in, 1, TPenSize::One);
         }},
        {"rectangle slot 16", 0, [&](TDesignEdit& e) { return e.Rectangle(in, in, 16, true); }},
        {"rectangle from below a shirt", 4,
         [&](TDesignEdit& e) {
             return e.Rectangle({P::Front, 0, 32}, in, 1, true);
         }},
        {"rectangle below a short sleeve", 2,
         [&](TDesignEdit& e) {
             // Row 16 exists in the stored sleeve area but not in a short sleeve, so the kind's
             // height decides and not the room in the record.
             return e.Rectangle({P::LeftSleeve, 0, 16}, in, 1, true);
         }},
        {"fill slot 15", 0, [&](TDesignEdit& e) { return e.Fill(in, 15); }},
        {"fill outside", 1,
         [&](TDesignEdit& e) {
             return e.Fill({P::Front, -1, 0}, 1);
         }},
        {"fill a missing sleeve", 6,
         [&](TDesignEdit& e) {
             return e.Fill({P::LeftSleeve, 0, 0}, 1);
         }},
        {"replace from 15", 0, [](TDesignEdit& e) { return e.ReplaceSlot(15, 1); }},
        {"replace to -1", 1, [](TDesignEdit& e) { return e.ReplaceSlot(0, -1); }},
        {"colour of slot 15", 0, [](TDesignEdit& e) { return e.SetSlotColor(15, 0x00); }},
        {"colour code 9 (no such colour)", 0, [](TDesignEdit& e) { return e.SetSlotColor(0, 0x09); }},
        {"colour code 0xFF", 1, [](TDesignEdit& e) { return e.SetSlotColor(0, 0xFF); }},
        {"colour code 256", 1, [](TDesignEdit& e) { return e.SetSlotColor(0, 0x100); }},
        {"colour code -1", 0, [](TDesignEdit& e) { return e.SetSlotColor(0, -1); }},
        {"flip vertical PRO", 1, [](TDesignEdit& e) { return e.FlipVertical(); }},
        {"turn PRO", 4, [](TDesignEdit& e) { return e.Turn(); }},
        {"flip a plain design's back", 0, [](TDesignEdit& e) { return e.FlipHorizontal(P::Back); }},
        {"flip a missing sleeve", 3, [](TDesignEdit& e) { return e.FlipHorizontal(P::LeftSleeve); }},
        {"shift by 2", 0, [](TDesignEdit& e) { return e.Shift(P::Front, 2, 0); }},
        {"shift by -2", 1, [](TDesignEdit& e) { return e.Shift(P::Back, 0, -2); }},
        {"shift by nothing", 0, [](TDesignEdit& e) { return e.Shift(P::Front, 0, 0); }},
        {"shift a missing sleeve", 6, [](TDesignEdit& e) { return e.Shift(P::RightSleeve, 1, 0); }},
    };
    std::mt19937 rng(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMori m = randomRecord(c.kind, rng);
        TDesignEdit e = editorOf(m, c.kind);
        EXPECT_FALSE(c.op(e));
        EXPECT_EQ(e.Record(), m);
        EXPECT_FALSE(e.CanUndo());
        EXPECT_FALSE(e.IsModified());
    }
}

// ---- Undo, redo, saved ----------------------------------------------------------

TEST(DesignEditHistory, UndoAndRedoWalkEveryStepAndANewStepDropsTheRedoSteps)
{
    TDesignEdit e = editorOf(blankRecord(1), 1);
    // states[k] is the record after k steps, with the opened record at index 0, so 200 edits give
    // 201 entries.
    std::vector<TMori> states{e.Record()};
    for (int i = 0; i < 200; ++i) {
        // Each i has a pixel of its own, 32 to a row and alternating between front and back, and
        // the slot is between 1 and 14. Since the record is all slot 0, each line really changes
        // something and adds its step.
        const TEditPoint p{i % 2 ? TGarmentPart::Back : TGarmentPart::Front, i % 32, i / 32};
        ASSERT_TRUE(e.Line(p, p, 1 + i % 14, TPenSize::One));
        states.push_back(e.Record());
    }
    for (int i = 199; i >= 0; --i) {
        ASSERT_TRUE(e.Undo());
        ASSERT_EQ(e.Record(), states[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.Undo());
    EXPECT_EQ(e.RedoSteps(), 200);
    for (int i = 1; i <= 200; ++i) {
        ASSERT_TRUE(e.Redo());
        ASSERT_EQ(e.Record(), states[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_FALSE(e.Redo());

    // Three undos leave 197 steps and 3 to redo. The fill then becomes step 198 and discards those
    // three, so one more undo ends at states[197].
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(e.Undo());
    EXPECT_TRUE(e.CanRedo());
    ASSERT_TRUE(e.Fill({TGarmentPart::LeftSleeve, 0, 0}, 6));
    EXPECT_FALSE(e.CanRedo());
    EXPECT_EQ(e.RedoSteps(), 0);
    EXPECT_EQ(e.UndoSteps(), 198);
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(e.Record(), states[197]);
}

// The history is limited by memory, and each step is counted as one record's size. When the limit
// is passed the oldest steps are lost, so undo can no longer reach the opened record.
TEST(DesignEditHistory, KeepsStepsUpToItsBudgetAndDropsTheOldest)
{
    // The default budget keeps tens of thousands of steps.
    const int deep = static_cast<int>(TDesignEdit::HistoryBudget / sizeof(TMori));
    EXPECT_GE(deep, 10000);
    TDesignEdit e = editorOf(blankRecord(0), 0);
    // The two codes alternate, so each call changes the slot and adds a step. Five more edits than
    // fit are made, and the count must stay at the limit.
    for (int i = 0; i < deep + 5; ++i)
        ASSERT_TRUE(e.SetSlotColor(0, i % 2 ? 0x00 : 0x01));
    EXPECT_EQ(e.UndoSteps(), deep);

    // A small budget: the oldest steps go, the newest stay in order.
    TDesignEdit small = editorOf(blankRecord(0), 0);
    small.SetHistoryBudget(10 * sizeof(TMori));
    std::vector<TMori> states{small.Record()};
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(small.Line({TGarmentPart::Front, i, 0}, {TGarmentPart::Front, i, 0}, 1, TPenSize::One));
        states.push_back(small.Record());
    }
    EXPECT_EQ(small.UndoSteps(), 10);
    while (small.Undo()) {}
    // Of 20 steps the first 10 were dropped, so undoing all that is left ends at the record after
    // step 10, not at the opened one.
    EXPECT_EQ(small.Record(), states[10]);
    EXPECT_EQ(small.RedoSteps(), 10);
}

// The flag compares contents, not the number of steps, so undo and redo can clear it as well as
// set it. MarkSaved moves the record it is compared with and leaves the history alone.
TEST(DesignEditHistory, ModifiedMeansDifferentFromTheLastSavedRecord)
{
    using P = TGarmentPart;
    TDesignEdit e = editorOf(blankRecord(0), 0);
    const TEditPoint p{P::Front, 1, 1};
    EXPECT_FALSE(e.IsModified());
    ASSERT_TRUE(e.Line(p, p, 3, TPenSize::One));
    EXPECT_TRUE(e.IsModified());
    ASSERT_TRUE(e.Undo());
    EXPECT_FALSE(e.IsModified()) << "back at the record it was opened with";
    ASSERT_TRUE(e.Redo());
    e.MarkSaved();
    EXPECT_FALSE(e.IsModified());
    EXPECT_EQ(e.UndoSteps(), 1) << "saving drops no step";
    // The saved record is the one with the pixel drawn, so going back to the opened record now
    // counts as a change.
    ASSERT_TRUE(e.Undo());
    EXPECT_TRUE(e.IsModified());
    ASSERT_TRUE(e.Redo());
    EXPECT_FALSE(e.IsModified());
    e.BeginStroke(4, TPenSize::One);
    e.StrokeTo(p);
    EXPECT_TRUE(e.IsModified()) << "a stroke in progress is an edit";
    e.EndStroke();
    ASSERT_TRUE(e.SetSlotColor(0, 0x11));
    ASSERT_TRUE(e.SetSlotColor(0, testCodes()[0]));
    // Three steps follow the saved record: the stroke and two colour changes, the second of which
    // puts the old code back. All three have to be undone to return to it.
    ASSERT_TRUE(e.Undo());
    ASSERT_TRUE(e.Undo());
    ASSERT_TRUE(e.Undo());
    EXPECT_FALSE(e.IsModified());
}

// ---- Whatever is done, only pixels and palette change ------------------------------

TEST(DesignEditRecord, ALongRandomEditLeavesEveryOtherByteAsItWas)
{
    std::mt19937 rng(10);
    for (int kind = 0; kind < DesignKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const TMori m = randomRecord(kind, rng);
        const std::set<int> allowed = editableBytes(kind);
        TDesignEdit e = editorOf(m, kind);
        const std::vector<TGarmentPart> parts = e.Parts();
        auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Points a little beyond the part too, to try the clamping and the refusals.
        auto point = [&] {
            const TGarmentPart part = parts[static_cast<std::size_t>(any(0, static_cast<int>(parts.size()) - 1))];
            // Coordinates run from 2 before the part to 2 past its last pixel: for a width of 32,
            // from -2 to 33.
            return TEditPoint{part, any(-2, e.PartWidth(part) + 1), any(-2, e.PartHeight(part) + 1)};
        };
        // Both ends, -1 and 15, are slots the editor refuses, so some of the operations do
        // nothing. The pens below are all valid.
        auto slot = [&] { return any(-1, 15); };
        auto pen = [&] { return static_cast<TPenSize>(any(1, 3)); };
        for (int i = 0; i < 1500; ++i) {
            switch (any(0, 12)) {
                case 0: {
                    e.BeginStroke(slot(), pen());
                    for (int n = any(1, 6); n > 0; --n)
                        e.StrokeTo(point());
                    e.EndStroke();
                    break;
                }
                // C++ leaves the order in which arguments are evaluated open, and each of these
                // draws from the same generator. A seed can therefore give another run of
                // operations on another compiler, so the checks must not depend on a particular
                // one.
                case 1: e.Line(point(), point(), slot(), pen()); break;
                case 2: e.Rectangle(point(), point(), slot(), any(0, 1) != 0); break;
                case 3: e.Fill(point(), slot()); break;
                case 4: e.ReplaceSlot(slot(), slot()); break;
                case 5: e.SetSlotColor(slot(), any(-1, 256)); break;
                // All four parts are tried here, so for some kinds the flip meets a part that does
                // not exist and has to be refused.
                case 6: e.FlipHorizontal(static_cast<TGarmentPart>(any(0, 3))); break;
                case 7: e.FlipVertical(); break;
                case 8: e.Turn(); break;
                case 9: e.Shift(static_cast<TGarmentPart>(any(0, 3)), any(-1, 1), any(-1, 1)); break;
                case 10: e.Undo(); break;
                case 11: e.Redo(); break;
                case 12: e.MarkSaved(); break;
            }
            // The comparison is with the record at the start, not with the one before this
            // operation, so a stray byte stays visible until it is put back. The operation number
            // tells where it first appeared.
            ASSERT_EQ(strayBytes(m, e.Record(), allowed), std::vector<int>{}) << "after operation " << i;
        }
        // Codes from -1 to 256 were tried, and only those in the game's table may have ended up in
        // the palette.
        for (int s = 0; s < 15; ++s) {
            const int code = e.SlotCode(s);
            EXPECT_TRUE(std::any_of(MoriPalette.begin(), MoriPalette.end(),
                                    [code](const TMoriPaletteRow& row) { return row.Code == code; }));
        }
        // This reaches the start only because no step was dropped: 1500 operations add at most one
        // step each, well below the default budget of 10000 or more. A much longer loop would need
        // a larger budget.
        while (e.Undo()) {}
        EXPECT_EQ(e.Record(), m) << "undoing every step gives the record back";
    }
}
