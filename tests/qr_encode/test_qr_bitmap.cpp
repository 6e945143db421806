// TQRCodeBitmap as an object: initial values, setter rules, repaints,
// geometry and drawing, raw data access, and hostile input.

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "qr/encode/uQREnCode.h"

namespace {

// Counts the repaints and clears that the setters trigger.
class TCountingBitmap : public TQRCodeBitmap {
public:
    // The count goes up before the base class decides whether to draw, so a call made while the
    // object is disabled is counted too. Tests that hold painting back have to allow for this.
    void PaintSymbols() override
    {
        ++paints;
        TQRCodeBitmap::PaintSymbols();
    }
    // Forwards to the base class, so the counted object still clears as a plain TQRCodeBitmap
    // does.
    void QRCodeClear() override
    {
        ++clears;
        TQRCodeBitmap::QRCodeClear();
    }
    int paints = 0;
    int clears = 0;
};

// The colours are 0xAARRGGBB with full alpha, the form QImage::pixel returns, so they compare
// directly.
constexpr QRgb Back = 0xFFFFFFFF;
constexpr QRgb Ink = 0xFF000000;

// True when every pixel of the rectangle has the colour.
bool Uniform(const QImage& img, const QRect& r, QRgb colour)
{
    // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
    // loops. An empty rectangle runs neither loop and counts as uniform.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (img.pixel(x, y) != colour)
                return false;
        }
    }
    return true;
}

}  // namespace

TEST(QrBitmap, InitialValues)
{
    const TQRCodeBitmap qr;
    EXPECT_EQ(qr.Code(), "");
    EXPECT_EQ(qr.Len(), 0);
    EXPECT_FALSE(qr.Binary());
    EXPECT_FALSE(qr.BinaryOperation());
    EXPECT_EQ(qr.Mode(), TQRMode::qrSingle);
    EXPECT_EQ(qr.Count(), 1);
    EXPECT_EQ(qr.Column(), 16);
    EXPECT_EQ(qr.Parity(), 0);
    // The OR of several integers is zero only when each of them is zero, negative values included,
    // so one comparison covers them all.
    EXPECT_EQ(qr.SymbolLeft() | qr.SymbolTop(), 0);
    EXPECT_EQ(qr.SymbolSpaceUp() | qr.SymbolSpaceDown() | qr.SymbolSpaceLeft() | qr.SymbolSpaceRight(), 0);
    EXPECT_EQ(qr.Version(), 1);
    EXPECT_EQ(qr.Emode(), -1);
    // Emode() and Masktype() hold the setting, where -1 leaves the choice to the encoder; the
    // getters ending in R hold what a paint used, and there has been none yet.
    EXPECT_EQ(qr.EmodeR(), -1);
    EXPECT_EQ(qr.Eclevel(), 0);
    EXPECT_EQ(qr.Masktype(), -1);
    EXPECT_EQ(qr.MasktypeR(), -1);
    EXPECT_EQ(qr.SymbolColor(), 0xFF000000u);
    EXPECT_EQ(qr.BackColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(qr.SymbolEnabled());
    EXPECT_FALSE(qr.SymbolDebug());
    EXPECT_FALSE(qr.SymbolDisped());
    EXPECT_FALSE(qr.ClearOption());
    EXPECT_EQ(qr.Scale(), 1);
    EXPECT_EQ(qr.CodePage(), 0);
    EXPECT_EQ(qr.GetOffset(0), 0);
    // Creating does not paint.
    EXPECT_TRUE(qr.Image().isNull());
    // With a size given, the constructor makes a picture of that size at once, without any symbol
    // being painted.
    EXPECT_EQ(TQRCodeBitmap(30, 20).Image().size(), QSize(30, 20));
}

TEST(QrBitmap, SettersIgnoreOutOfRangeValuesWithoutRepainting)
{
    struct Case {
        const char* name;
        std::function<void(TQRCodeBitmap&)> set;
        std::function<int(const TQRCodeBitmap&)> get;
        int expected;
    };
    // The refused values sit just outside the accepted ranges: 1 to 40 for the version, 1 to 1024
    // for count and column, -1 to 3 for Emode, 0 to 3 for Eclevel, -1 to 7 for Masktype.
    // SymbolDebug is the exception in the table: its new value is taken, but it too must not
    // repaint.
    const std::array<Case, 16> cases{{
        {"Version 0", [](auto& q) { q.SetVersion(0); }, [](auto& q) { return q.Version(); }, 1},
        {"Version 41", [](auto& q) { q.SetVersion(41); }, [](auto& q) { return q.Version(); }, 1},
        {"Count 0", [](auto& q) { q.SetCount(0); }, [](auto& q) { return q.Count(); }, 1},
        {"Count 1025", [](auto& q) { q.SetCount(1025); }, [](auto& q) { return q.Count(); }, 1},
        {"Column 0", [](auto& q) { q.SetColumn(0); }, [](auto& q) { return q.Column(); }, 16},
        {"Column 1025", [](auto& q) { q.SetColumn(1025); }, [](auto& q) { return q.Column(); }, 16},
        {"Emode -2", [](auto& q) { q.SetEmode(-2); }, [](auto& q) { return q.Emode(); }, -1},
        {"Emode 4", [](auto& q) { q.SetEmode(4); }, [](auto& q) { return q.EmodeR(); }, -1},
        {"Eclevel -1", [](auto& q) { q.SetEclevel(-1); }, [](auto& q) { return q.Eclevel(); }, 0},
        {"Eclevel 4", [](auto& q) { q.SetEclevel(4); }, [](auto& q) { return q.Eclevel(); }, 0},
        {"Masktype -2", [](auto& q) { q.SetMasktype(-2); }, [](auto& q) { return q.Masktype(); }, -1},
        {"Masktype 8", [](auto& q) { q.SetMasktype(8); }, [](auto& q) { return q.MasktypeR(); }, -1},
        {"Mode 3", [](auto& q) { q.SetMode(static_cast<TQRMode>(3)); }, [](auto& q) { return static_cast<int>(q.Mode()); }, 0},
        {"SymbolEnabled unchanged", [](auto& q) { q.SetSymbolEnabled(true); }, [](auto& q) { return int(q.SymbolEnabled()); }, 1},
        {"SymbolDebug", [](auto& q) { q.SetSymbolDebug(true); }, [](auto& q) { return int(q.SymbolDebug()); }, 1},
        {"ClearOption off", [](auto& q) { q.SetClearOption(false); }, [](auto& q) { return int(q.ClearOption()); }, 0},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCountingBitmap qr;
        c.set(qr);
        EXPECT_EQ(c.get(qr), c.expected);
        EXPECT_EQ(qr.paints, 0);
    }
    // Scale below 1 becomes 1, and repaints.
    TCountingBitmap qr;
    // Unlike the setters above, this one corrects the value instead of ignoring it, and it
    // repaints although the scale was already 1.
    qr.SetScale(-5);
    EXPECT_EQ(qr.Scale(), 1);
    EXPECT_EQ(qr.paints, 1);
}

TEST(QrBitmap, EverySettingRepaintsOnce)
{
    // Every value is inside its range, because a refused one would not paint. SetSymbolLeft(-3)
    // belongs here too: negative offsets are accepted.
    const std::array<std::function<void(TQRCodeBitmap&)>, 19> setters{{
        [](auto& q) { q.SetCode("x"); },
        [](auto& q) { q.SetBinaryOperation(true); },
        [](auto& q) { q.SetMode(TQRMode::qrConnect); },
        [](auto& q) { q.SetCount(3); },
        [](auto& q) { q.SetColumn(2); },
        [](auto& q) { q.SetSymbolLeft(-3); },
        [](auto& q) { q.SetSymbolTop(7); },
        [](auto& q) { q.SetSymbolSpaceUp(1); },
        [](auto& q) { q.SetSymbolSpaceDown(1); },
        [](auto& q) { q.SetSymbolSpaceLeft(1); },
        [](auto& q) { q.SetSymbolSpaceRight(1); },
        [](auto& q) { q.SetVersion(2); },
        [](auto& q) { q.SetEmode(2); },
        [](auto& q) { q.SetEclevel(3); },
        [](auto& q) { q.SetMasktype(4); },
        [](auto& q) { q.SetSymbolColor(0xFF0000FF); },
        [](auto& q) { q.SetBackColor(0xFF00FF00); },
        [](auto& q) { q.SetScale(3); },
        [](auto& q) { std::uint8_t b = 7; q.QRCodeLoadFromMemory(&b, 1); },
    }};
    for (std::size_t i = 0; i < setters.size(); ++i) {
        SCOPED_TRACE(i);
        // A new object for each setter starts the count at zero and keeps one setting from
        // affecting the next.
        TCountingBitmap qr;
        setters[i](qr);
        EXPECT_EQ(qr.paints, 1);
        // Setters such as SetVersion leave the code empty, and the paint still succeeds: an empty
        // code gives a symbol without data.
        EXPECT_TRUE(qr.SymbolDisped());
    }

    // Held back: no paint while disabled, one paint when enabled again.
    TCountingBitmap qr;
    // Disabling makes no paint call of its own, so the two counted below come from SetCode and
    // SetVersion.
    qr.SetSymbolEnabled(false);
    qr.SetCode("held back");
    qr.SetVersion(3);
    EXPECT_EQ(qr.paints, 2);  // the calls arrive, but draw nothing
    EXPECT_TRUE(qr.Image().isNull());
    EXPECT_FALSE(qr.SymbolDisped());
    qr.SetSymbolEnabled(true);
    EXPECT_EQ(qr.paints, 3);
    EXPECT_TRUE(qr.SymbolDisped());
    // The picture already has the size of version 3, 29 + 8 = 37 pixels, which shows that the
    // settings made while disabled were kept for this one paint.
    EXPECT_EQ(qr.Image().width(), qr.SymbolWidth());
    qr.SetSymbolEnabled(false);
    EXPECT_EQ(qr.paints, 3);
}

TEST(QrBitmap, ModeSetsTheCountRange)
{
    struct Case {
        int countBefore;
        TQRMode mode;
        int count;
    };
    // Single mode forces the count to 1, connect mode holds it within 2 to 16, and plus mode only
    // raises it to 2, so 1000 stays.
    const std::array<Case, 6> cases{{
        {5, TQRMode::qrSingle, 1},
        {1, TQRMode::qrConnect, 2},
        {40, TQRMode::qrConnect, 16},
        {9, TQRMode::qrConnect, 9},
        {1, TQRMode::qrPlus, 2},
        {1000, TQRMode::qrPlus, 1000},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countBefore);
        TQRCodeBitmap qr;
        // A paint limits the count to the length of the code, and the code is empty here.
        // Disabled, the object keeps counts such as 1000 for the test to see.
        qr.SetSymbolEnabled(false);
        // The count is set before the mode because SetCount can change the mode itself, as
        // LinkedSymbolsReplaceAFailedSingleOne shows.
        qr.SetCount(c.countBefore);
        qr.SetMode(c.mode);
        EXPECT_EQ(qr.Count(), c.count);
        EXPECT_EQ(qr.Mode(), c.mode);
    }
}

TEST(QrBitmap, GeometryAndDrawing)
{
    struct Case {
        const char* name;
        int version, scale, count, column, left, top, up, down, spaceLeft, spaceRight;
        QSize size;
    };
    // The sizes are worked out by hand. In the last case a version 3 symbol takes (29 + 8) * 2 =
    // 74 pixels, its cell 74 + 5 + 6 = 85 by 74 + 3 + 4 = 81, and three symbols in two columns
    // need two rows: 1 + 170 = 171 by 2 + 162 = 164.
    const std::array<Case, 6> cases{{
        {"version 1 at scale 1", 1, 1, 1, 16, 0, 0, 0, 0, 0, 0, {29, 29}},
        {"plain design", 19, 2, 1, 1, 0, 0, 0, 0, 0, 0, {202, 202}},
        {"PRO design", 18, 2, 4, 4, 0, 0, 0, 0, 0, 0, {776, 194}},
        {"five in rows of four", 2, 3, 5, 4, 0, 0, 0, 0, 0, 0, {4 * 99, 2 * 99}},
        {"offset grid", 1, 2, 1, 16, 10, 6, 0, 0, 0, 0, {68, 64}},
        {"spaced cells", 3, 2, 3, 2, 1, 2, 3, 4, 5, 6, {1 + 2 * (74 + 11), 2 + 2 * (74 + 7)}},
    }};
    // Neither colour is a default, so a pixel drawn with a default colour is noticed.
    const QRgb ink = 0xFF123456;
    const QRgb back = 0xFFFEDCBA;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQRCodeBitmap qr;
        // Painting is held back until all settings are in place, so the picture comes from a
        // single paint and no half-set state is drawn.
        qr.SetSymbolEnabled(false);
        qr.SetVersion(c.version);
        qr.SetScale(c.scale);
        qr.SetColumn(c.column);
        qr.SetSymbolLeft(c.left);
        qr.SetSymbolTop(c.top);
        qr.SetSymbolSpaceUp(c.up);
        qr.SetSymbolSpaceDown(c.down);
        qr.SetSymbolSpaceLeft(c.spaceLeft);
        qr.SetSymbolSpaceRight(c.spaceRight);
        qr.SetSymbolColor(ink);
        qr.SetBackColor(back);
        qr.SetEmode(2);
        // Ten bytes for each symbol keep the count from being cut to the code's length and still
        // fit version 1, the smallest one used.
        qr.SetCode(std::string(static_cast<std::size_t>(c.count * 10), 'q'));
        qr.SetCount(c.count);
        qr.SetSymbolEnabled(true);
        ASSERT_TRUE(qr.SymbolDisped());
        const int size = 4 * c.version + 17;
        EXPECT_EQ(qr.SymbolWidth(), (size + 8) * c.scale);
        EXPECT_EQ(qr.SymbolHeight(), qr.SymbolWidth());
        EXPECT_EQ(qr.QuietZone(), 4 * c.scale);
        EXPECT_EQ(qr.SymbolWidthS(), qr.SymbolWidth() + c.spaceLeft + c.spaceRight);
        EXPECT_EQ(qr.SymbolHeightS(), qr.SymbolHeight() + c.up + c.down);
        // A row is only as wide as the symbols in it: one symbol with the default column of 16
        // takes one cell, not sixteen. The offsets at the left and top are not part of this size.
        EXPECT_EQ(qr.SymbolWidthA(), std::min(c.count, c.column) * qr.SymbolWidthS());
        // The division rounds up, so five symbols in rows of four give (5 + 4 - 1) / 4 = 2 rows.
        // It must come before the multiplication.
        EXPECT_EQ(qr.SymbolHeightA(), (c.count + c.column - 1) / c.column * qr.SymbolHeightS());
        const QImage& img = qr.Image();
        ASSERT_EQ(img.size(), c.size);
        EXPECT_EQ(img.format(), QImage::Format_ARGB32);
        // Margins of the grid are background.
        if (c.left > 0) {
            EXPECT_TRUE(Uniform(img, QRect(0, 0, c.left, img.height()), back));
        }
        if (c.top > 0) {
            EXPECT_TRUE(Uniform(img, QRect(0, 0, img.width(), c.top), back));
        }
        // The last symbol's modules, pixel for pixel; the cells left empty are background.
        const int cells = ((c.count + c.column - 1) / c.column) * std::min(c.count, c.column);
        // Cells of an unfinished last row are visited too: five symbols in rows of four make eight
        // cells, and the last three must be plain background.
        for (int cell = 0; cell < cells; ++cell) {
            const int cx = c.left + (cell % c.column) * qr.SymbolWidthS();
            const int cy = c.top + (cell / c.column) * qr.SymbolHeightS();
            if (cell >= c.count) {
                EXPECT_TRUE(Uniform(img, QRect(cx, cy, qr.SymbolWidthS(), qr.SymbolHeightS()), back)) << cell;
                continue;
            }
            // The first module lies behind the offset, the cell's left space and the quiet zone.
            // In the spaced case that is 1 + 5 + 8 = 14 across and 2 + 3 + 8 = 13 down for the
            // first cell.
            const int x0 = cx + c.spaceLeft + qr.QuietZone();
            const int y0 = cy + c.up + qr.QuietZone();
            EXPECT_TRUE(Uniform(img, QRect(cx + c.spaceLeft, cy + c.up, qr.SymbolWidth(), qr.QuietZone()), back));
            EXPECT_TRUE(Uniform(img, QRect(cx + c.spaceLeft, cy + c.up, qr.QuietZone(), qr.SymbolHeight()), back));
            // Finder corner of every symbol, at (4, 4) modules into its cell.
            EXPECT_TRUE(Uniform(img, QRect(x0, y0, 7 * c.scale, c.scale), ink)) << cell;
            // Symbol() holds one module grid, after a paint that of the last symbol, so the
            // earlier ones have nothing to be compared with beyond their finder corner.
            if (cell != c.count - 1)
                continue;
            for (int r = 0; r < size; ++r) {
                for (int m = 0; m < size; ++m) {
                    const QRgb want = qr.Symbol().Dark(r, m) ? ink : back;
                    // Checking the whole scale by scale square finds a module drawn too small as
                    // well. The fatal ASSERT stops at the first wrong module; a version-19 symbol
                    // has 8649 of them.
                    ASSERT_TRUE(Uniform(img, QRect(x0 + m * c.scale, y0 + r * c.scale, c.scale, c.scale), want))
                        << "module " << r << "," << m;
                }
            }
        }
    }
}

TEST(QrBitmap, FirstModuleOfVersion1AtScale1)
{
    TQRCodeBitmap qr;
    qr.SetCode("1");
    EXPECT_EQ(qr.Image().pixel(4, 4), Ink);
    EXPECT_EQ(qr.Image().pixel(3, 4), Back);
    EXPECT_EQ(qr.Image().pixel(4, 3), Back);
    // The last pixel of the picture: 21 modules and two quiet zones of 4 make 29, so 25 to 28
    // belong to the quiet zone.
    EXPECT_EQ(qr.Image().pixel(28, 28), Back);
    EXPECT_EQ(qr.Image().size(), QSize(29, 29));
}

TEST(QrBitmap, LinkedSymbolsReplaceAFailedSingleOne)
{
    // 2160 bytes do not fit one symbol of version 18 at level M; four do.
    std::string code = "~";
    for (int i = 0; i < 2160; ++i)
        code += "A5";
    code += "~";
    TQRCodeBitmap qr;
    qr.SetBinaryOperation(true);
    qr.SetEclevel(1);
    qr.SetColumn(4);
    qr.SetVersion(18);
    qr.SetScale(2);
    qr.SetEmode(2);
    EXPECT_TRUE(qr.SymbolDisped());
    // The object is enabled all along, so a symbol without data has been drawn by now, 194 pixels
    // square.
    const QSize emptySymbol = qr.Image().size();
    qr.SetCode(code);
    // The code has 4322 characters, but between the tildes two hexadecimal digits stand for one
    // byte, and Len() counts the bytes.
    EXPECT_EQ(qr.Len(), 2160);
    EXPECT_FALSE(qr.SymbolDisped());
    EXPECT_EQ(qr.Image().size(), emptySymbol);  // nothing drawn for the failed symbol
    qr.SetCount(4);
    EXPECT_TRUE(qr.SymbolDisped());
    // SetCount moves the object from single to connect mode by itself; no call to SetMode is
    // needed.
    EXPECT_EQ(qr.Mode(), TQRMode::qrConnect);
    EXPECT_EQ(qr.Image().size(), QSize(776, 194));
    EXPECT_EQ(qr.Parity(), 0);  // an even number of equal bytes
    // There is one offset more than there are symbols. Part i runs from offset i up to offset i +
    // 1, so the last offset, 2160, equals Len().
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(qr.GetOffset(i), 540 * i);
}

TEST(QrBitmap, SymbolsBeforeAFailingOneStay)
{
    TCountingBitmap qr;
    qr.SetSymbolEnabled(false);
    qr.SetEmode(0);
    qr.SetColumn(2);
    qr.SetCode("12345a");  // parts "123" and "45a": numeric mode cannot carry "a"
    qr.SetCount(2);
    qr.SetSymbolEnabled(true);
    EXPECT_FALSE(qr.SymbolDisped());
    const QImage& img = qr.Image();
    // The picture is sized for both symbols, 2 * 29 by 29, although only the first could be drawn.
    ASSERT_EQ(img.size(), QSize(58, 29));
    EXPECT_EQ(img.pixel(4, 4), Ink);
    // The failing symbol leaves its cell in the background colour, with no partly drawn modules.
    EXPECT_TRUE(Uniform(img, QRect(29, 0, 29, 29), Back));
    EXPECT_EQ(qr.clears, 0);

    // With ClearOption the object clears after a failed paint, and at once
    // when the option is switched on after one; never in debug mode.
    qr.SetClearOption(true);
    // Nothing is repainted here: the failure of the last paint is remembered, and switching the
    // option on acts on it.
    EXPECT_EQ(qr.clears, 1);
    // A larger version does not help, as numeric mode still cannot carry the "a"; the new paint
    // fails and clears again.
    qr.SetVersion(2);
    EXPECT_EQ(qr.clears, 2);
    qr.SetSymbolDebug(true);
    // This paint fails as well, but debug mode leaves the picture alone, so the number of clears
    // stays at 2.
    qr.SetVersion(3);
    EXPECT_EQ(qr.clears, 2);
    qr.SetClearOption(true);  // already on
    EXPECT_EQ(qr.clears, 2);
}

TEST(QrBitmap, DebugModeComputesWithoutDrawing)
{
    TQRCodeBitmap qr;
    qr.SetCode("debug");
    // A copy, not a reference: QImage shares its pixels until one side writes, so this one keeps
    // the old picture whatever the object does later.
    const QImage before = qr.Image();
    qr.SetSymbolDebug(true);
    qr.SetMasktype(6);
    qr.SetVersion(9);
    EXPECT_TRUE(qr.SymbolDisped());
    EXPECT_EQ(qr.MasktypeR(), 6);
    // 4 * 9 + 17 = 53, so the modules were computed for the new version although the picture still
    // shows version 1.
    EXPECT_EQ(qr.Symbol().Size(), 53);
    EXPECT_EQ(qr.Image(), before);
    // Too long for version 9 at the default level, so debug mode still reports whether the data
    // fit.
    qr.SetCode(std::string(1000, 'x'));
    EXPECT_FALSE(qr.SymbolDisped());
}

TEST(QrBitmap, RawDataAccess)
{
    TQRCodeBitmap qr;
    const std::array<std::uint8_t, 5> bytes{'A', 'B', 'C', 'D', 'E'};
    qr.QRCodeLoadFromMemory(bytes.data(), 5);
    EXPECT_EQ(qr.Code(), "ABCDE");
    EXPECT_EQ(qr.GetQRData(4), 'E');
    // Writing a control byte into the data changes how Code() shows it, as a hexadecimal pair
    // between tildes, and turns BinaryOperation on so that this text is read back as one byte.
    qr.SetQRData(1, 0x01);
    EXPECT_EQ(qr.Code(), "A~01~CDE");
    EXPECT_TRUE(qr.BinaryOperation());
    EXPECT_TRUE(qr.SymbolDisped());

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // Data indexes end at Len() - 1, while offsets run to Count() inclusive, hence 0..1 for a
    // single symbol. With no data the upper end is -1, so even index 0 is refused.
    const std::array<Case, 6> cases{{
        {"GetQRData(-1)", [&] { (void)qr.GetQRData(-1); }, "-1 is not within the valid range of 0..4"},
        {"GetQRData(5)", [&] { (void)qr.GetQRData(5); }, "5 is not within the valid range of 0..4"},
        {"SetQRData(5)", [&] { qr.SetQRData(5, 0); }, "5 is not within the valid range of 0..4"},
        {"GetOffset(-1)", [&] { (void)qr.GetOffset(-1); }, "-1 is not within the valid range of 0..1"},
        {"GetOffset(2)", [&] { (void)qr.GetOffset(2); }, "2 is not within the valid range of 0..1"},
        {"GetQRData(0) of nothing", [] { (void)TQRCodeBitmap().GetQRData(0); }, "0 is not within the valid range of 0..-1"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only when the call did not throw. An exception of another type passes the
            // handler below and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(qr.GetOffset(1), 5);

    // Null or empty memory changes nothing.
    qr.QRCodeLoadFromMemory(nullptr, 5);
    qr.QRCodeLoadFromMemory(bytes.data(), 0);
    EXPECT_EQ(qr.Len(), 5);
}

TEST(QrBitmap, LoadAndSaveFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    std::vector<std::uint8_t> bytes(3000);
    // The product wraps at 256, so 20 * 13 = 260 is stored as 4. As 13 is odd, each run of 256
    // bytes holds every byte value once, zero and control bytes included.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);

    TQRCodeBitmap a;
    // Only the data matter for this object, so it never has to draw them.
    a.SetSymbolEnabled(false);
    a.QRCodeLoadFromMemory(bytes.data(), static_cast<int>(bytes.size()));
    a.QRCodeSaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    EXPECT_EQ(saved, QByteArray(reinterpret_cast<const char*>(bytes.data()), 3000));

    TCountingBitmap b;
    b.SetEmode(2);
    b.SetVersion(40);
    b.QRCodeLoadFromFile(path);
    EXPECT_FALSE(b.SymbolDisped());  // 3000 bytes need two symbols
    b.SetCount(2);
    // One paint each for SetEmode, SetVersion, the load and SetCount; the load that did not fit
    // counts like the others.
    EXPECT_EQ(b.paints, 4);
    EXPECT_EQ(b.Len(), 3000);
    EXPECT_TRUE(b.SymbolDisped());
    EXPECT_EQ(std::vector<std::uint8_t>(b.QRCodeMemory(), b.QRCodeMemory() + 3000), bytes);
    EXPECT_TRUE(b.BinaryOperation());  // control bytes among the data

    // A missing file is no error and changes nothing.
    b.QRCodeLoadFromFile(dir.filePath(QStringLiteral("missing.bin")));
    EXPECT_EQ(b.Len(), 3000);
    EXPECT_EQ(b.paints, 4);
    // Saving is stricter than loading: a file that cannot be created is reported by an exception,
    // since data would otherwise be lost unnoticed.
    EXPECT_THROW(b.QRCodeSaveToFile(dir.filePath(QStringLiteral("no/such/folder/x.bin"))), std::runtime_error);
}

// Any Code, any settings: no crash, no out-of-bounds access (the sanitizers
// watch), and data that do not fit only leave SymbolDisped false.
TEST(QrBitmap, HostileInput)
{
    // The fixed seed makes each run repeat the same 60 rounds, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(4242);
    const auto pick = [&](std::initializer_list<int> values) {
        return *(values.begin() + static_cast<std::ptrdiff_t>(rng() % values.size()));
    };
    // One object serves all rounds, so a refused value such as version 41 leaves the setting of an
    // earlier round in force and the combinations vary further.
    TQRCodeBitmap qr;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string code(rng() % 8001, '\0');
        // The flavours are arbitrary bytes, hexadecimal digits with stray tildes, bytes from the
        // edges of the Shift_JIS ranges, and plain digits. Each leads the parsing of the code down
        // another path.
        const int flavour = static_cast<int>(rng() % 4);
        for (auto& ch : code) {
            switch (flavour) {
            case 0: ch = static_cast<char>(rng() & 0xFF); break;
            case 1: ch = "0123456789ABCDEF~"[rng() % 17]; break;
            case 2: ch = static_cast<char>(pick({0x81, 0x9F, 0xE0, 0xEB, 0xFC, 0x40, 0x7F, 0xC0, '1', 'A'})); break;
            default: ch = static_cast<char>('0' + rng() % 10); break;
            }
        }
        // Painting is held back while the settings change, so each round paints its whole
        // combination once, when the object is enabled again.
        qr.SetSymbolEnabled(false);
        qr.SetCodePage(pick({0, 932}));
        qr.SetBinaryOperation(rng() % 2);
        qr.SetVersion(pick({-1, 1, 7, 20, 40, 41}));
        qr.SetEclevel(pick({-1, 0, 3, 4}));
        qr.SetEmode(pick({-2, -1, 0, 1, 2, 3}));
        qr.SetMasktype(pick({-1, 0, 7, 9}));
        qr.SetColumn(pick({0, 1, 3, 1024, 2000}));
        qr.SetScale(pick({INT_MIN, 0, 1, 2}));
        // The extreme offsets and spaces would overflow an int if they were simply added to the
        // symbol's size.
        qr.SetSymbolLeft(pick({INT_MIN, -50, 0, 7, INT_MAX}));
        qr.SetSymbolTop(pick({INT_MIN, 0, 3}));
        qr.SetSymbolSpaceLeft(pick({-100, 0, 5, INT_MAX}));
        qr.SetSymbolSpaceDown(pick({-7, 0, 9}));
        qr.SetSymbolDebug(rng() % 4 == 0);
        qr.SetCode(code);
        qr.SetMode(static_cast<TQRMode>(pick({0, 1, 2, 5})));
        qr.SetCount(pick({-3, 1, 2, 4, 16, 17, 1024, 5000}));
        ASSERT_NO_THROW(qr.SetSymbolEnabled(true));
        EXPECT_GE(qr.Count(), 1);
        // No symbol may be left without data, so there are at most as many symbols as bytes. An
        // empty code still has one symbol, hence the max with 1.
        EXPECT_LE(qr.Count(), std::max(1, qr.Len()));
        // Whatever the cuts, the end of the last part must be the end of the data, so no byte is
        // dropped.
        EXPECT_EQ(qr.GetOffset(qr.Count()), qr.Len());
        // A null picture is an accepted outcome here, for geometry that cannot be drawn. One that
        // exists must keep within 65535 pixels a side.
        if (!qr.Image().isNull()) {
            EXPECT_LE(qr.Image().width(), 65535);
            EXPECT_LE(qr.Image().height(), 65535);
        }
    }

    // Raw data of any size and content, as from a file.
    for (const int n : {1, 17, 2953, 2954, 7089, 7090, 8000}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(n));
        for (auto& b : raw)
            b = static_cast<std::uint8_t>(rng() & 0xFF);
        TQRCodeBitmap any;
        any.SetSymbolEnabled(false);
        any.SetVersion(40);
        any.SetEmode(2);
        any.QRCodeLoadFromMemory(raw.data(), n);
        any.SetSymbolEnabled(true);
        EXPECT_EQ(any.SymbolDisped(), n <= 2953);
        // Data too long for the symbol are kept in full, so a later SetCount can still spread them
        // over several.
        EXPECT_EQ(any.Len(), n);
    }

    // Absurd geometry gives no picture, not a crash.
    TQRCodeBitmap big;
    big.SetCode("x");
    big.SetScale(INT_MAX);
    EXPECT_FALSE(big.SymbolDisped());
    EXPECT_TRUE(big.Image().isNull());
    // The width of 29 * INT_MAX does not fit an int, so it is held at the largest value instead of
    // wrapping to a negative one.
    EXPECT_EQ(big.SymbolWidth(), INT_MAX);
    // A picture asked of the constructor keeps the same limits.
    for (const auto& [w, h] : std::array<std::pair<int, int>, 3>{{{65536, 1}, {1, 65536}, {65535, 1025}}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        EXPECT_TRUE(TQRCodeBitmap(w, h).Image().isNull());
    }
    TQRCodeBitmap off;
    off.SetCode("x");
    // The symbol is 29 pixels wide, so this offset moves all of it off the picture and nothing is
    // left to draw.
    off.SetSymbolLeft(-1000);
    EXPECT_TRUE(off.Image().isNull());
    off.SetSymbolLeft(-10);  // part of the symbol still shows
    // An offset of -10 cuts ten columns from the left: 29 - 10 = 19. Column 0 of the picture is
    // then column 10 of the symbol's cell, which is module 10 - 4 = 6.
    EXPECT_EQ(off.Image().width(), 19);
    EXPECT_EQ(off.Image().pixel(0, 4), Ink);  // the finder's ring, module (0, 6)
}
