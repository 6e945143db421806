// Version table, GF(256), Reed-Solomon codewords, interleaving and the BCH
// words of format and version information, against the standard's values.

#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qr/encode/uQRSymbol.h"
#include "qr/uQRTables.h"

using namespace qr;

namespace {

// One kind of error-correction block: how many there are, and the total and data codewords in
// each. The difference is the block's error-correction length, so {1, 26, 19} leaves 7.
struct Block {
    int count, codewords, datawords;
};

// Level indexes 0 to 3 stand for L, M, Q and H, and capacity runs numeric, alphanumeric, byte,
// kanji. An empty kind2 has count 0, which marks a symbol whose blocks all have one length. For
// 5-Q the two kinds add up to 2 * 15 + 2 * 16 = 62 data codewords and 2 * 33 + 2 * 34 = 134 in
// total.
struct Row {
    int version, size, total, level, datacw;
    std::array<int, 4> capacity;
    Block kind1, kind2;
    std::vector<int> alignment;
};

// Rows printed in ISO/IEC 18004 (Tables 1, 7, 9 and E.1).
const std::array<Row, 9> StandardRows{{
    {1, 21, 26, 0, 19, {41, 25, 17, 10}, {1, 26, 19}, {}, {}},
    {1, 21, 26, 1, 16, {34, 20, 14, 8}, {1, 26, 16}, {}, {}},
    {1, 21, 26, 3, 9, {17, 10, 7, 4}, {1, 26, 9}, {}, {}},
    {5, 37, 134, 2, 62, {144, 87, 60, 37}, {2, 33, 15}, {2, 34, 16}, {6, 30}},
    {7, 45, 196, 3, 66, {154, 93, 64, 39}, {4, 39, 13}, {1, 40, 14}, {6, 22, 38}},
    {18, 89, 901, 1, 563, {1346, 816, 560, 345}, {9, 69, 43}, {4, 70, 44}, {6, 30, 56, 82}},
    {19, 93, 991, 1, 627, {1500, 909, 624, 384}, {3, 70, 44}, {11, 71, 45}, {6, 30, 58, 86}},
    {40, 177, 3706, 0, 2956, {7089, 4296, 2953, 1817}, {19, 148, 118}, {6, 149, 119}, {6, 30, 58, 86, 114, 142, 170}},
    {40, 177, 3706, 3, 1276, {3057, 1852, 1273, 784}, {20, 45, 15}, {61, 46, 16}, {6, 30, 58, 86, 114, 142, 170}},
}};

// Multiplication in GF(256) by shifts, independent of the log tables.
std::uint8_t GfMul(std::uint8_t a, std::uint8_t b)
{
    int r = 0;
    // x is an int so that the bit shifted out of the low byte survives until it is tested. For
    // 0x80 times 2, x becomes 0x100, is reduced to 0x1D and is then added for bit 1, giving 0x1D.
    int x = a;
    for (int i = 0; i < 8; ++i) {
        if (b & (1 << i))
            r ^= x;
        x <<= 1;
        // Reducing after each shift keeps x below 256, so the final cast loses nothing.
        if (x & 0x100)
            x ^= 0x11D;
    }
    return static_cast<std::uint8_t>(r);
}

}  // namespace

TEST(QrTables, RowsOfTheStandard)
{
    for (const Row& r : StandardRows) {
        SCOPED_TRACE("version " + std::to_string(r.version) + " level " + std::to_string(r.level));
        const TQRVersionInfo& vi = VersionTable[r.version];
        const TQRLevelInfo& li = vi.level[r.level];
        EXPECT_EQ(vi.version, r.version);
        EXPECT_EQ(vi.size, r.size);
        EXPECT_EQ(vi.totalcodewords, r.total);
        EXPECT_EQ(li.datacodewords, r.datacw);
        EXPECT_EQ(li.capacity, r.capacity);
        EXPECT_EQ(li.kinds, r.kind2.count ? 2 : 1);
        EXPECT_EQ(li.block[0].count, r.kind1.count);
        EXPECT_EQ(li.block[0].codewords, r.kind1.codewords);
        EXPECT_EQ(li.block[0].datawords, r.kind1.datawords);
        EXPECT_EQ(li.block[1].count, r.kind2.count);
        EXPECT_EQ(li.block[1].codewords, r.kind2.codewords);
        EXPECT_EQ(li.block[1].datawords, r.kind2.datawords);
        // Only the first vi.alignments entries count. Version 1 has none, so an empty vector is
        // compared with an empty vector.
        EXPECT_EQ(std::vector<int>(vi.alignment.begin(), vi.alignment.begin() + vi.alignments), r.alignment);
    }
}

// What must hold for every version and level, whatever the table says.
TEST(QrTables, EveryVersionIsConsistent)
{
    const std::array<int, 13> ecCounts{7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30};
    // Slot 0 is a placeholder that lets a version number index the table directly.
    EXPECT_EQ(VersionTable[0].size, 0);
    for (int v = 1; v <= 40; ++v) {
        SCOPED_TRACE("version " + std::to_string(v));
        const TQRVersionInfo& vi = VersionTable[v];
        EXPECT_EQ(vi.size, 4 * v + 17);
        // Widths of the character count indicator in mode order. They change between versions 9
        // and 10 and between 26 and 27.
        const std::array<int, 4> cci = v <= 9 ? std::array{10, 9, 8, 8}
                                        : v <= 26 ? std::array{12, 11, 16, 10}
                                                  : std::array{14, 13, 16, 12};
        EXPECT_EQ(vi.ccibits, cci);

        // Alignment centres: 6 first, the last at size - 7, equal even steps
        // between the others (26 at version 32, otherwise the smallest even
        // step that reaches), none for version 1.
        const int n = v == 1 ? 0 : v / 7 + 2;
        // The formula gives 2 centres for versions 2 to 6, 3 for 7 to 13 and 7 for 35 to 40. This
        // must be an ASSERT, because n - 1 is used as an index just below.
        ASSERT_EQ(vi.alignments, n);
        if (n > 0) {
            EXPECT_EQ(vi.alignment[0], 6);
            EXPECT_EQ(vi.alignment[n - 1], vi.size - 7);
            // The centres span size - 13 modules in n - 1 gaps; adding n - 2 rounds the division
            // up, and the next line makes the step even. Version 18 gives (76 + 2) / 3 = 26.
            int step = v == 32 ? 26 : (vi.size - 13 + n - 2) / (n - 1);
            step += step % 2;
            // The loop skips the first gap, which takes whatever the even steps leave over. In
            // version 18 the centres 6, 30, 56, 82 have gaps of 24, 26 and 26.
            for (int i = 1; i < n - 1; ++i)
                EXPECT_EQ(vi.alignment[i + 1] - vi.alignment[i], step) << i;
        }
        for (int i = n; i < 7; ++i)
            EXPECT_EQ(vi.alignment[i], 0);

        // Larger than any data count, so the first level passes the strict comparison below.
        int prevData = 1 << 30;
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE("level " + std::to_string(l));
            const TQRLevelInfo& li = vi.level[l];
            const TQRBlockKind& a = li.block[0];
            const TQRBlockKind& b = li.block[1];
            EXPECT_EQ(a.count * a.codewords + b.count * b.codewords, vi.totalcodewords);
            EXPECT_EQ(a.count * a.datawords + b.count * b.datawords, li.datacodewords);
            // Taking the length from the first kind is enough: the second kind is one longer in
            // both total and data, so the difference stays the same.
            const int e = a.codewords - a.datawords;
            EXPECT_NE(std::find(ecCounts.begin(), ecCounts.end(), e), ecCounts.end()) << e;
            if (li.kinds == 2) {
                EXPECT_EQ(b.codewords, a.codewords + 1);
                EXPECT_EQ(b.datawords, a.datawords + 1);
                EXPECT_LE(b.datawords, MaxBlockDataCodewords);
            } else {
                EXPECT_EQ(li.kinds, 1);
                EXPECT_EQ(b.count + b.codewords + b.datawords, 0);
                EXPECT_LE(a.datawords, MaxBlockDataCodewords);
            }
            // Stronger levels hold fewer data codewords.
            EXPECT_LT(li.datacodewords, prevData);
            prevData = li.datacodewords;
            // A segment of exactly the capacity fits, one character more does not.
            const int bits = 8 * li.datacodewords - 4;
            for (int m = 0; m < 4; ++m) {
                const int c = li.capacity[m];
                const auto dataBits = [m](int k) {
                    switch (m) {
                    // Three digits pack into 10 bits; a leftover single digit takes 4 bits and a
                    // leftover pair 7.
                    case 0: return 10 * (k / 3) + (k % 3 == 1 ? 4 : k % 3 == 2 ? 7 : 0);
                    case 1: return 11 * (k / 2) + 6 * (k % 2);
                    case 2: return 8 * k;
                    default: return 13 * k;
                    }
                };
                EXPECT_LE(cci[m] + dataBits(c), bits) << m;
                EXPECT_GT(cci[m] + dataBits(c + 1), bits) << m;
                EXPECT_LT(c, 1 << cci[m]) << m;  // the count indicator holds it
            }
        }
    }
    // The limit is actually reached here, so together with the checks in the loop it is exact and
    // not merely large enough.
    EXPECT_EQ(VersionTable[27].level[0].block[1].datawords, MaxBlockDataCodewords);
    EXPECT_EQ(VersionTable[40].level[3].block[0].count + VersionTable[40].level[3].block[1].count, 81);
}

TEST(QrTables, GaloisField)
{
    EXPECT_EQ(gfexp[0], 1);
    // The eighth power of alpha is 0x100, which reduces by 0x11D to 0x1D.
    EXPECT_EQ(gfexp[8], 0x1D);
    // The powers repeat after 255 steps, which is why the loop below stops at 254 and wraps its
    // last successor to index 0.
    EXPECT_EQ(gfexp[255], 1);
    // Zero has no logarithm. Its entry equals that of 1, so code that multiplies through the
    // tables must treat a zero factor separately.
    EXPECT_EQ(gflog[0], 0);
    std::array<bool, 256> seen{};
    for (int i = 0; i < 255; ++i) {
        EXPECT_FALSE(seen[gfexp[i]]) << i;  // alpha is primitive: every power differs
        seen[gfexp[i]] = true;
        EXPECT_EQ(gflog[gfexp[i]], i);
        EXPECT_EQ(gfexp[i + 1 < 255 ? i + 1 : 0], GfMul(gfexp[i], 2));
    }
}

TEST(QrTables, GeneratorPolynomials)
{
    // Entries are exponents of alpha, from the second-highest coefficient down; the leading 1 is
    // not stored. The last one is the sum of the root exponents: 0 + 1 + ... + 6 = 21, and 45 for
    // ten roots.
    const std::array<int, 7> g7{87, 229, 146, 149, 238, 102, 21};
    const std::array<int, 10> g10{251, 67, 46, 61, 118, 70, 64, 94, 32, 45};
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(rsgen[7][j], g7[j]);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(rsgen[10][j], g10[j]);
    // Every row vanishes at its roots alpha^0 .. alpha^(e-1), and only there.
    for (int e : {7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30}) {
        SCOPED_TRACE("e = " + std::to_string(e));
        // The range includes i = e on purpose: it is the first power that is not a root, where the
        // value must differ from zero. An all-zero evaluation would otherwise pass unnoticed.
        for (int i = 0; i <= e; ++i) {
            const std::uint8_t x = gfexp[i];
            std::uint8_t y = 1;  // leading coefficient, Horner's rule
            for (int j = 0; j < e; ++j)
                y = static_cast<std::uint8_t>(GfMul(y, x) ^ gfexp[rsgen[e][j]]);
            EXPECT_EQ(y == 0, i < e) << i;
        }
    }
}

TEST(QrTables, FormatAndVersionWords)
{
    // The level argument is the table index, not the standard's two-bit code, in which M is 00 and
    // L is 01. For M with mask 0 the data and its check bits are all zero, so only the fixed XOR
    // pattern 0x5412 remains.
    EXPECT_EQ(FormatBits(1, 0), 0x5412);
    EXPECT_EQ(FormatBits(0, 0), 0x77C4);
    EXPECT_EQ(FormatBits(0, 7), 0x6976);  // ISO/IEC 18004 Table C.1
    EXPECT_EQ(FormatBits(3, 7), 0x083B);
    // The top six of the 18 bits are the version itself: 0x07C94 >> 12 is 7 and 0x28C69 >> 12 is
    // 40. Symbols below version 7 carry no such word, so the loop further down starts at 7.
    EXPECT_EQ(VersionBits(7), 0x07C94);
    EXPECT_EQ(VersionBits(21), 0x15683);
    EXPECT_EQ(VersionBits(40), 0x28C69);
    // The codes let a reader correct three errors: any two words differ in
    // at least seven bits (format) or eight (version).
    for (int a = 0; a < 32; ++a) {
        // The index packs the level into the upper two bits and the mask into the lower three.
        // Counting the ones in the XOR of two words gives the number of positions in which they
        // differ.
        for (int b = a + 1; b < 32; ++b)
            EXPECT_GE(std::popcount(static_cast<unsigned>(FormatBits(a >> 3, a & 7) ^ FormatBits(b >> 3, b & 7))), 7);
    }
    for (int a = 7; a <= 40; ++a) {
        for (int b = a + 1; b <= 40; ++b)
            EXPECT_GE(std::popcount(static_cast<unsigned>(VersionBits(a) ^ VersionBits(b))), 8);
    }
}

// ---------------------------------------------------------------- error correction

TEST(QrErrorCorrection, WorkedExample1M)
{
    // "01234567" in numeric mode at 1-M, ISO/IEC 18004 Annex I.
    TQRSymbol sym;
    sym.Setup({.version = 1, .eclevel = 1});
    // Mode 0001, count 0000001000, then 012, 345 and 67 in 10, 10 and 7 bits, and the terminator
    // fill the first six bytes. The pad bytes 0xEC and 0x11 alternate up to the 16 data codewords
    // of 1-M.
    const std::array<std::uint8_t, 16> data{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                            0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    std::copy(data.begin(), data.end(), sym.DataWords());
    sym.CalcECWords();
    // Interleaving comes last because the final sequence contains the error-correction codewords
    // too.
    sym.Interleave();
    const std::array<std::uint8_t, 10> ec{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
    EXPECT_TRUE(std::equal(ec.begin(), ec.end(), sym.EcWords()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), sym.CodeWords()));
    // With a single block interleaving changes no order, so the 10 check codewords directly follow
    // the 16 data codewords.
    EXPECT_TRUE(std::equal(ec.begin(), ec.end(), sym.CodeWords() + 16));
}

TEST(QrErrorCorrection, ZeroBlocksGiveZeroCodewords)
{
    // A zero polynomial leaves a zero remainder. Looking up zero in the log table as if it were 1
    // would show here as nonzero check codewords.
    TQRSymbol sym;
    sym.Setup({.version = 27, .eclevel = 0});  // kind-2 blocks of 123 data codewords
    std::fill_n(sym.DataWords(), MaxDataCodewords, 0);
    sym.CalcECWords();
    const int ec = VersionTable[27].totalcodewords - VersionTable[27].level[0].datacodewords;
    EXPECT_TRUE(std::all_of(sym.EcWords(), sym.EcWords() + ec, [](std::uint8_t b) { return b == 0; }));
}

// Every block's codewords form a Reed-Solomon code word: the block
// polynomial (data then error correction) vanishes at the generator's roots.
TEST(QrErrorCorrection, EveryBlockIsACodeWord)
{
    TQRSymbol sym;
    for (int v : {1, 5, 19, 27, 40}) {
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(std::to_string(v) + "/" + std::to_string(l));
            sym.Setup({.version = v, .eclevel = l});
            const TQRLevelInfo& li = VersionTable[v].level[l];
            for (int i = 0; i < li.datacodewords; ++i)
                sym.DataWords()[i] = static_cast<std::uint8_t>(i * 37 + v * 11 + l);
            sym.CalcECWords();
            const int e = li.block[0].codewords - li.block[0].datawords;
            // Data lies block after block, all of the first kind before the second, and the check
            // codewords follow the same order with e per block. The two positions therefore
            // advance by different amounts.
            int dpos = 0;
            int epos = 0;
            for (int k = 0; k < li.kinds; ++k) {
                for (int b = 0; b < li.block[k].count; ++b) {
                    std::vector<std::uint8_t> word(sym.DataWords() + dpos, sym.DataWords() + dpos + li.block[k].datawords);
                    word.insert(word.end(), sym.EcWords() + epos, sym.EcWords() + epos + e);
                    for (int root = 0; root < e; ++root) {
                        // Horner's rule again, with the first data codeword as the highest
                        // coefficient.
                        std::uint8_t y = 0;
                        for (const std::uint8_t c : word)
                            y = static_cast<std::uint8_t>(GfMul(y, gfexp[root]) ^ c);
                        ASSERT_EQ(y, 0) << "block " << b << " root " << root;
                    }
                    dpos += li.block[k].datawords;
                    epos += e;
                }
            }
        }
    }
}

TEST(QrErrorCorrection, Interleave5Q)
{
    TQRSymbol sym;
    sym.Setup({.version = 5, .eclevel = 2});
    // Each data codeword holds its own index, so the output shows where it came from. The blocks
    // of 15, 15, 16 and 16 start at 0, 15, 30 and 46.
    for (int i = 0; i < 62; ++i)
        sym.DataWords()[i] = static_cast<std::uint8_t>(i);
    sym.CalcECWords();
    sym.Interleave();
    const std::uint8_t* cw = sym.CodeWords();
    const std::array<int, 8> head{0, 15, 30, 46, 1, 16, 31, 47};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cw[i], head[i]) << i;
    // Fifteen full passes over four blocks, then only the two longer ones.
    EXPECT_EQ(cw[59], 60);
    // Position 15 exists only in the third and fourth blocks: 30 + 15 = 45 and 46 + 15 = 61.
    EXPECT_EQ(cw[60], 45);
    EXPECT_EQ(cw[61], 61);
    // Then 18 error-correction codewords per block, by position.
    for (int j = 0; j < 18; ++j) {
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(cw[62 + 4 * j + b], sym.EcWords()[18 * b + j]) << j << "," << b;
    }
    EXPECT_EQ(VersionTable[5].totalcodewords, 62 + 4 * 18);
}
