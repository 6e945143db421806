// Module placement: function patterns, the codeword walk, masks, the mask
// penalty and its choice, format and version information.

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qr/encode/uQRSymbol.h"

using namespace qr;

namespace {

// 'X' dark function module, '.' light function module, ' ' free for data.
void ExpectFunctionArt(const TQRSymbol& sym, const std::vector<std::string>& art)
{
    // The fatal check leaves only this helper, before art is indexed by row; the calling test goes
    // on after it.
    ASSERT_EQ(static_cast<int>(art.size()), sym.Size());
    for (int r = 0; r < sym.Size(); ++r) {
        std::string row;
        for (int c = 0; c < sym.Size(); ++c) {
            const std::uint8_t cell = sym.Cell(r, c);
            row += !(cell & ModFunction) ? ' ' : (cell & ModDark) ? 'X' : '.';
        }
        EXPECT_EQ(row, art[static_cast<std::size_t>(r)]) << "row " << r;
    }
}

// Square matrix of dark flags from rows of 'X' and '.'.
std::vector<std::uint8_t> Matrix(const std::vector<std::string>& rows)
{
    // Rows are joined in order, so module (r, c) of a square of side s ends up at r * s + c.
    std::vector<std::uint8_t> m;
    for (const auto& r : rows) {
        for (const char c : r)
            m.push_back(c == 'X' ? ModDark : 0);
    }
    return m;
}

std::vector<std::string> Checkerboard(int s)
{
    std::vector<std::string> rows(static_cast<std::size_t>(s), std::string(static_cast<std::size_t>(s), '.'));
    for (int i = 0; i < s; ++i) {
        for (int j = 0; j < s; ++j) {
            // No two neighbours are equal, so the board has no runs and no 2 x 2 blocks; of 81
            // modules at side 9, 41 are dark.
            if ((i + j) % 2 == 0)
                rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 'X';
        }
    }
    return rows;
}

std::vector<std::string> WithRow(std::vector<std::string> rows, int r, const std::string& row)
{
    rows[static_cast<std::size_t>(r)] = row;
    return rows;
}

// Prepares the unmasked matrix of some data, as ChooseMask finds it.
void Unmasked(TQRSymbol& sym, const TSymbolSettings& s, const std::vector<std::uint8_t>& data)
{
    sym.Setup(s);
    sym.SetSource(data.data(), static_cast<int>(data.size()));
    sym.StartStream();
    ASSERT_EQ(s.emode == -1 ? sym.EncodeAuto() : sym.EncodeFixed(), 0);
    sym.CalcECWords();
    sym.Interleave();
    // Function patterns have to be marked before the walk, which puts data bits only on modules
    // without ModFunction.
    sym.MakeFunctionPatterns();
    sym.PlaceCodewords();
}

}  // namespace

TEST(QrMatrix, FunctionPatternsOfVersion1)
{
    TQRSymbol sym;
    sym.Setup({.version = 1});
    sym.MakeFunctionPatterns();
    ExpectFunctionArt(sym, {
        "XXXXXXX..    .XXXXXXX",
        "X.....X..    .X.....X",
        "X.XXX.X..    .X.XXX.X",
        "X.XXX.X..    .X.XXX.X",
        "X.XXX.X..    .X.XXX.X",
        "X.....X..    .X.....X",
        "XXXXXXX.X.X.X.XXXXXXX",
        ".........    ........",
        "......X..    ........",
        "      .              ",
        "      X              ",
        "      .              ",
        "      X              ",
        ".........            ",
        "XXXXXXX..            ",
        "X.....X..            ",
        "X.XXX.X..            ",
        "X.XXX.X..            ",
        "X.XXX.X..            ",
        "X.....X..            ",
        "XXXXXXX..            ",
    });
    // Format information then fills the reserved areas, and the dark module.
    const std::vector<std::uint8_t> none;
    // Size is 21 here, so the dark module at (s - 8, 8) is (13, 8), which the drawing above still
    // shows as light. The source may be a null pointer, as the length is 0.
    ASSERT_TRUE(sym.Make({.version = 1, .eclevel = 1, .masktype = 0}, none.data(), 0));
    EXPECT_TRUE(sym.Dark(13, 8));
}

TEST(QrMatrix, AlignmentAndVersionAreas)
{
    TQRSymbol sym;
    const std::vector<std::uint8_t> data{'x'};
    struct Case {
        int version;
        int alignmentPatterns;
    };
    // Version 7 has three alignment coordinates, so 3 x 3 positions less the three under finders
    // give 6; version 40 has seven, so 49 - 3 = 46.
    const std::array<Case, 5> cases{{{1, 0}, {2, 1}, {6, 1}, {7, 6}, {40, 46}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        ASSERT_TRUE(sym.Make({.version = c.version, .masktype = 2}, data.data(), 1));
        const int s = sym.Size();
        // Count the centres: a dark function module whose eight neighbours
        // are light function modules and that is not inside a finder.
        int found = 0;
        for (int r = 1; r + 1 < s; ++r) {
            for (int col = 1; col + 1 < s; ++col) {
                if (!(sym.Cell(r, col) & ModFunction) || !sym.Dark(r, col))
                    continue;
                bool ring = true;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        if ((dr || dc) && (sym.Dark(r + dr, col + dc) || !(sym.Cell(r + dr, col + dc) & ModFunction)))
                            ring = false;
                const bool inFinder = (r < 8 && col < 8) || (r < 8 && col >= s - 8) || (r >= s - 8 && col < 8);
                // A single dark version bit with light bits around it could pass as a centre. The
                // limit of 6 keeps row 6 and column 6 in the count, where alignment patterns of
                // larger versions lie.
                const bool inVersion = (r < 6 && col >= s - 11) || (col < 6 && r >= s - 11);
                found += ring && !inFinder && !inVersion;
            }
        }
        EXPECT_EQ(found, c.alignmentPatterns);

        // Version information from version 7, in both 6 x 3 areas.
        for (int i = 0; i < 18; ++i) {
            // Bit i lies at row i / 3, column s - 11 + i % 3, and mirrored in the other area. At
            // version 7, with s = 45, bit 0 is at (0, 34) and bit 17 at (5, 36).
            EXPECT_EQ((sym.Cell(i / 3, s - 11 + i % 3) & ModFunction) != 0, c.version >= 7) << i;
            EXPECT_EQ((sym.Cell(s - 11 + i % 3, i / 3) & ModFunction) != 0, c.version >= 7) << i;
            if (c.version < 7)
                continue;
            const bool bit = (VersionBits(c.version) >> i) & 1;
            EXPECT_EQ(sym.Dark(s - 11 + i % 3, i / 3), bit) << i;
            EXPECT_EQ(sym.Dark(i / 3, s - 11 + i % 3), bit) << i;
        }
    }
    ASSERT_TRUE(sym.Make({.version = 7, .masktype = 2}, data.data(), 1));
    // Coordinates 6, 22 and 38 give nine pairs; (6, 6), (6, 38) and (38, 6) belong to the finders.
    // Each pattern is sampled at its dark centre, the light ring above it and two modules of the
    // dark outer ring.
    for (const auto& [r, c] : std::array<std::pair<int, int>, 6>{{{6, 22}, {22, 6}, {22, 22}, {22, 38}, {38, 22}, {38, 38}}}) {
        EXPECT_TRUE(sym.Dark(r, c) && sym.Dark(r - 2, c - 2) && !sym.Dark(r - 1, c) && sym.Dark(r + 2, c + 1))
            << r << "," << c;
    }
}

// The walk visits every free module exactly once; what is left after the
// last codeword (the remainder bits) keeps data bit 0.
TEST(QrMatrix, PlacementCoversEveryFreeModuleOnce)
{
    TQRSymbol sym;
    for (int v = 1; v <= 40; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        sym.Setup({.version = v});
        sym.MakeFunctionPatterns();
        // With all bits set, each placed bit shows up as ModData, so counting these modules counts
        // the bits the walk placed.
        std::fill_n(sym.CodeWords(), sym.TotalCodewords(), 0xFF);
        sym.PlaceCodewords();
        int free = 0;
        int set = 0;
        for (int r = 0; r < sym.Size(); ++r) {
            for (int c = 0; c < sym.Size(); ++c) {
                free += !(sym.Cell(r, c) & ModFunction);
                set += (sym.Cell(r, c) & ModData) != 0;
                EXPECT_FALSE((sym.Cell(r, c) & ModFunction) && (sym.Cell(r, c) & ModData));
            }
        }
        // Free modules less whole codewords: version 2 has 359 free modules and 44 codewords, so
        // 359 - 352 = 7 remain.
        const int remainder = v == 1 ? 0 : v <= 6 ? 7 : v <= 13 ? 0 : v <= 20 ? 3 : v <= 27 ? 4 : v <= 34 ? 3 : 0;
        EXPECT_EQ(set, 8 * sym.TotalCodewords());
        EXPECT_EQ(free - set, remainder);
    }
    // The first codeword fills the bottom-right 2 x 4 block upward, bit 7 first.
    sym.Setup({.version = 1});
    sym.MakeFunctionPatterns();
    std::fill_n(sym.CodeWords(), sym.TotalCodewords(), 0);
    // Bit 7 goes to (20, 20), bit 6 to its left at (20, 19), and so on in pairs up to bit 0 at
    // (17, 19). Only the two end bits are set, so a swapped column or a wrong direction fails.
    sym.CodeWords()[0] = 0b10000001;
    sym.PlaceCodewords();
    EXPECT_TRUE(sym.Cell(20, 20) & ModData);
    EXPECT_TRUE(sym.Cell(17, 19) & ModData);
    EXPECT_FALSE(sym.Cell(20, 19) & ModData);
}

TEST(QrMatrix, MasksStartFromTheDataBits)
{
    TQRSymbol a;
    TQRSymbol b;
    const std::vector<std::uint8_t> data{'m', 'a', 's', 'k'};
    Unmasked(a, {.version = 3}, data);
    Unmasked(b, {.version = 3}, data);
    // The second call must start again from the data bits; flipping the result of mask 3 would
    // leave both masks in the matrix.
    a.ApplyMask(3);
    a.ApplyMask(5);
    b.ApplyMask(5);
    EXPECT_TRUE(a.Matrix() == b.Matrix());
    // Mask 1 flips every even row; function modules stay as they are.
    TQRSymbol c;
    Unmasked(c, {.version = 3}, data);
    const TModuleMatrix before = c.Matrix();
    c.ApplyMask(1);
    for (int r = 0; r < c.Size(); ++r) {
        for (int col = 0; col < c.Size(); ++col) {
            const std::uint8_t was = before[r][col];
            // Function modules are compared with all their flags. For the others the two bools are
            // combined as exclusive or: a set data bit in row 0 becomes light, in row 1 it stays
            // dark.
            if (was & ModFunction)
                EXPECT_EQ(c.Cell(r, col), was);
            else
                EXPECT_EQ(c.Dark(r, col), ((was & ModData) != 0) != (r % 2 == 0)) << r << "," << col;
        }
    }
}

TEST(QrMatrix, PenaltyRules)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int score;
    };
    // Each run of nine costs 3 + 4 = 7. A finder-like pattern costs 40: five make 200, a dark
    // module before the one in the row leaves the four columns at 160, and at the edge the row
    // counts again, with column 3 as the only other, for 80.
    const std::array<Case, 6> cases{{
        {"checkerboard", Checkerboard(10), 0},
        // Rows and columns of nine: 9 x 2 x 7, 64 blocks x 3, 50 % off balance: 100.
        {"all dark", std::vector<std::string>(9, std::string(9, 'X')), 418},
        {"all light", std::vector<std::string>(9, std::string(9, '.')), 418},
        // .X.XXX.X. in a row, and the same in four columns it crosses.
        {"finder-like pattern between light modules", WithRow(Checkerboard(9), 4, ".X.XXX.X."), 200},
        {"finder-like pattern preceded by a dark module", WithRow(Checkerboard(9), 4, "XX.XXX.X."), 160},
        {"finder-like pattern at the edge", WithRow(Checkerboard(9), 4, "X.XXX.X.."), 80},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = Matrix(c.rows);
        const int s = static_cast<int>(c.rows.size());
        EXPECT_EQ(MaskPenalty(m.data(), s, s), c.score);
    }
    // A run of five adds 3, each further module 1 more.
    auto rows = Checkerboard(10);
    rows[0] = "XXXXXX.X.X";  // run of six instead of X.X.X.
    // The run costs 3 + 1. With 53 of 100 modules dark the balance is less than 5 % off and adds
    // nothing.
    const auto m = Matrix(rows);
    EXPECT_EQ(MaskPenalty(m.data(), 10, 10), 4 + 3 * 0);
}

TEST(QrMatrix, AutomaticMaskIsTheFirstLowestPenalty)
{
    std::mt19937 rng(8);
    TQRSymbol sym;
    for (int round = 0; round < 12; ++round) {
        const int v = 1 + static_cast<int>(rng() % 12);
        // At most ten characters, all alphanumeric: 4 + 9 + 55 = 68 bits fit the 72 data bits of
        // version 1 at level 3, so the smallest symbol can still hold them.
        std::vector<std::uint8_t> data(1 + rng() % 10);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng() % 3 ? 'A' + rng() % 3 : '0');
        const TSymbolSettings settings{.version = v, .eclevel = static_cast<int>(rng() % 4)};
        Unmasked(sym, settings, data);
        std::array<int, 8> scores{};
        for (int m = 0; m < 8; ++m) {
            sym.ApplyMask(m);
            scores[m] = sym.MaskPenalty();
        }
        const int best = static_cast<int>(std::min_element(scores.begin(), scores.end()) - scores.begin());
        // The matrix still carries mask 7 from the loop, so the choice must not depend on the mask
        // applied before. The fresh symbol below has seen only the best mask and must match in
        // every module.
        sym.ChooseMask();
        EXPECT_EQ(sym.MasktypeR(), best) << "round " << round;
        TQRSymbol again;
        Unmasked(again, settings, data);
        again.ApplyMask(best);
        EXPECT_TRUE(sym.Matrix() == again.Matrix());
    }
    // Find a symbol whose lowest score is shared by two masks: the lower
    // number must win.
    bool tie = false;
    for (int n = 0; n < 3000 && !tie; ++n) {
        const std::vector<std::uint8_t> data{static_cast<std::uint8_t>('0' + n % 10), static_cast<std::uint8_t>(n / 10 % 256)};
        Unmasked(sym, {.version = 1, .eclevel = n % 4}, data);
        std::array<int, 8> scores{};
        for (int m = 0; m < 8; ++m) {
            sym.ApplyMask(m);
            scores[m] = sym.MaskPenalty();
        }
        const int low = *std::min_element(scores.begin(), scores.end());
        if (std::count(scores.begin(), scores.end(), low) < 2)
            continue;
        tie = true;
        sym.ChooseMask();
        EXPECT_EQ(sym.MasktypeR(), std::find(scores.begin(), scores.end(), low) - scores.begin());
    }
    // Without a tie among the tried symbols the rule above would go unchecked, so that counts as a
    // failure.
    EXPECT_TRUE(tie);

    // A fixed mask is applied as it is.
    Unmasked(sym, {.version = 2, .masktype = 5}, {'5'});
    sym.ChooseMask();
    EXPECT_EQ(sym.MasktypeR(), 5);
}

TEST(QrMatrix, FormatInformationInBothCopies)
{
    struct Case {
        int eclevel, mask, word;
    };
    // Level 1 with mask 0 has five zero data bits, so its word is just the constant 0x5412 that is
    // combined with every format word.
    const std::array<Case, 3> cases{{{1, 0, 0x5412}, {0, 0, 0x77C4}, {3, 7, 0x083B}}};
    TQRSymbol sym;
    const std::vector<std::uint8_t> data{'f'};
    for (const Case& c : cases) {
        for (int v : {1, 7}) {
            SCOPED_TRACE(std::to_string(c.word) + " at version " + std::to_string(v));
            ASSERT_TRUE(sym.Make({.version = v, .eclevel = c.eclevel, .masktype = c.mask}, data.data(), 1));
            const int s = sym.Size();
            int one = 0;
            int two = 0;
            // Row 6 is skipped, as the horizontal timing pattern crosses column 8 there.
            const std::array<int, 8> colOne{0, 1, 2, 3, 4, 5, 7, 8};  // rows of bits 0-7 in column 8
            for (int i = 0; i < 8; ++i) {
                one |= sym.Dark(colOne[i], 8) << i;
                two |= sym.Dark(8, s - 1 - i) << i;
            }
            const std::array<int, 7> rowTwo{7, 5, 4, 3, 2, 1, 0};  // columns of bits 8-14 in row 8
            for (int i = 8; i <= 14; ++i) {
                // Bits 8 to 14 run from row s - 7 to s - 1; row s - 8 above them is the dark
                // module, which is checked on its own below.
                one |= sym.Dark(s - 15 + i, 8) << i;
                two |= sym.Dark(8, rowTwo[i - 8]) << i;
            }
            EXPECT_EQ(one, c.word);
            EXPECT_EQ(two, c.word);
            EXPECT_TRUE(sym.Dark(s - 8, 8));
        }
    }
}
