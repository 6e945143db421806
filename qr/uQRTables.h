#pragma once
// Constant knowledge about QR Code symbols (ISO/IEC 18004, Model 2): the
// version table, GF(256) arithmetic, Reed-Solomon generator polynomials and
// the BCH codes of format and version information. Standard library only, so
// the encoder and the decoder can both read it.
//
// Indices used throughout: level 0 = L, 1 = M, 2 = Q, 3 = H; mode 0 =
// numeric, 1 = alphanumeric, 2 = 8-bit byte, 3 = Kanji; version 1..40, and
// every per-version table keeps slot 0 unused so the version is the index.

#include <array>
#include <cstdint>

namespace qr {

inline constexpr int MinVersion = 1;
inline constexpr int MaxVersion = 40;
inline constexpr int MaxSize = 4 * MaxVersion + 17;   // 177 modules
inline constexpr int MaxTotalCodewords = 3706;        // version 40
inline constexpr int MaxDataCodewords = 2956;         // version 40-L
inline constexpr int MaxEcCodewords = 2430;           // version 40-H: 81 blocks of 30
inline constexpr int MaxBlockDataCodewords = 123;     // versions 27, 37, 38 at L, kind 2
inline constexpr int MaxSourceBytes = 7089;           // numeric capacity of 40-L

// ISO/IEC 18004, Table 9 (error correction characteristics): error-correction
// codewords per block and the number of blocks, by level and version. Data
// codewords and the block split follow from these and the codeword capacity.
//                                                   version: 1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20  21  22  23  24  25  26  27  28  29  30  31  32  33  34  35  36  37  38  39  40
inline constexpr std::array<std::array<std::int8_t, 41>, 4> EcCodewordsPerBlock{{
    {-1,  7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28, 28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // L
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26, 26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},  // M
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30, 28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // Q
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28, 30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // H
}};
//                                                   version: 1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20  21  22  23  24  25  26  27  28  29  30  31  32  33  34  35  36  37  38  39  40
inline constexpr std::array<std::array<std::int8_t, 41>, 4> NumBlocks{{
    {-1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,  8,  9,  9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},  // L
    {-1,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9, 10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},  // M
    {-1,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8, 10, 12, 16, 12, 17, 16, 18, 21, 20, 23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},  // Q
    {-1,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25, 25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},  // H
}};

// ISO/IEC 18004, Annex E, Table E.1: row/column coordinates of the
// alignment pattern centres, ascending, unused places zero.
inline constexpr std::array<std::array<std::uint8_t, 7>, 41> AlignmentCoordinates{{
    {},                                   // 0 (unused)
    {},                                   // 1
    {6, 18}, {6, 22}, {6, 26}, {6, 30}, {6, 34},                                    // 2-6
    {6, 22, 38}, {6, 24, 42}, {6, 26, 46}, {6, 28, 50}, {6, 30, 54}, {6, 32, 58},
    {6, 34, 62},                                                                    // 7-13
    {6, 26, 46, 66}, {6, 26, 48, 70}, {6, 26, 50, 74}, {6, 30, 54, 78},
    {6, 30, 56, 82}, {6, 30, 58, 86}, {6, 34, 62, 90},                             // 14-20
    {6, 28, 50, 72, 94}, {6, 26, 50, 74, 98}, {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106}, {6, 32, 58, 84, 110}, {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},                                                           // 21-27
    {6, 26, 50, 74, 98, 122}, {6, 30, 54, 78, 102, 126}, {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134}, {6, 34, 60, 86, 112, 138}, {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},                                                      // 28-34
    {6, 30, 54, 78, 102, 126, 150}, {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158}, {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166}, {6, 30, 58, 86, 114, 142, 170},                 // 35-40
}};

struct TQRBlockKind {
    std::int32_t count = 0;      // blocks of this kind
    std::int32_t codewords = 0;  // codewords per block
    std::int32_t datawords = 0;  // data codewords per block
};

struct TQRLevelInfo {
    std::int32_t datacodewords = 0;
    std::array<std::int32_t, 4> capacity{};  // characters per mode (Kanji: two-byte characters)
    std::int32_t kinds = 0;                  // 1 or 2
    std::array<TQRBlockKind, 2> block{};     // the second kind is one codeword longer
};

struct TQRVersionInfo {
    std::int32_t version = 0;
    std::int32_t size = 0;                 // modules per side
    std::int32_t totalcodewords = 0;
    std::array<std::int32_t, 4> ccibits{};  // character count indicator width per mode
    std::array<TQRLevelInfo, 4> level{};
    std::int32_t alignments = 0;           // number of alignment coordinates
    std::array<std::int32_t, 7> alignment{};
};

// Character count indicator widths, ISO/IEC 18004 Table 3.
[[nodiscard]] constexpr std::array<std::int32_t, 4> CountIndicatorBits(int version)
{
    if (version <= 9)
        return {10, 9, 8, 8};
    if (version <= 26)
        return {12, 11, 16, 10};
    return {14, 13, 16, 12};
}

// Codeword capacity (ISO/IEC 18004 Table 1): the modules left after finder
// patterns with separators, timing, alignment, format and version areas,
// divided into 8-bit codewords (the remainder bits are dropped).
[[nodiscard]] constexpr int TotalCodewords(int version)
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int n = version / 7 + 2;
        modules -= (25 * n - 10) * n - 55;
        if (version >= 7)
            modules -= 36;
    }
    return modules / 8;
}

// Largest character count whose segment (4-bit mode, count indicator, data)
// fits in the given number of bits; these are the values of ISO/IEC 18004
// Table 7.
[[nodiscard]] constexpr int CapacityOf(int mode, int bits)
{
    switch (mode) {
    case 0: return 3 * (bits / 10) + (bits % 10 >= 7 ? 2 : bits % 10 >= 4 ? 1 : 0);
    case 1: return 2 * (bits / 11) + (bits % 11 >= 6 ? 1 : 0);
    case 2: return bits / 8;
    default: return bits / 13;
    }
}

[[nodiscard]] constexpr std::array<TQRVersionInfo, 41> MakeVersionTable()
{
    std::array<TQRVersionInfo, 41> t{};
    for (int v = MinVersion; v <= MaxVersion; ++v) {
        TQRVersionInfo& vi = t[v];
        vi.version = v;
        vi.size = 4 * v + 17;
        vi.totalcodewords = TotalCodewords(v);
        vi.ccibits = CountIndicatorBits(v);
        for (int l = 0; l < 4; ++l) {
            TQRLevelInfo& li = vi.level[l];
            const int blocks = NumBlocks[l][v];
            const int ec = EcCodewordsPerBlock[l][v];
            li.datacodewords = vi.totalcodewords - blocks * ec;
            const int longBlocks = vi.totalcodewords % blocks;
            const int shortLen = vi.totalcodewords / blocks;
            li.block[0] = {blocks - longBlocks, shortLen, shortLen - ec};
            if (longBlocks > 0) {
                li.kinds = 2;
                li.block[1] = {longBlocks, shortLen + 1, shortLen + 1 - ec};
            } else {
                li.kinds = 1;
            }
            for (int m = 0; m < 4; ++m)
                li.capacity[m] = CapacityOf(m, 8 * li.datacodewords - 4 - vi.ccibits[m]);
        }
        for (const auto c : AlignmentCoordinates[v]) {
            if (c != 0)
                vi.alignment[vi.alignments++] = c;
        }
    }
    return t;
}

inline constexpr std::array<TQRVersionInfo, 41> VersionTable = MakeVersionTable();

// --- GF(256) on the primitive polynomial x^8 + x^4 + x^3 + x^2 + 1, alpha = 2.
struct TGaloisTables {
    std::array<std::uint8_t, 256> exp{};  // exp[i] = alpha^i; exp[255] = 1
    std::array<std::uint8_t, 256> log{};  // log[exp[i]] = i; log[0] unused (0)
};

[[nodiscard]] constexpr TGaloisTables MakeGaloisTables()
{
    TGaloisTables g{};
    int x = 1;
    for (int i = 0; i < 255; ++i) {
        g.exp[i] = static_cast<std::uint8_t>(x);
        g.log[x] = static_cast<std::uint8_t>(i);
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    g.exp[255] = 1;
    return g;
}

inline constexpr TGaloisTables Galois = MakeGaloisTables();
inline constexpr const std::array<std::uint8_t, 256>& gfexp = Galois.exp;
inline constexpr const std::array<std::uint8_t, 256>& gflog = Galois.log;

// Generator polynomials g(x) = (x - a^0)(x - a^1)...(x - a^(e-1)) for every
// error-correction codeword count e up to 30 (ISO/IEC 18004 Annex A lists
// those in use). Row e holds the e coefficients below the leading term,
// highest degree first, each as its exponent.
[[nodiscard]] constexpr std::array<std::array<std::uint8_t, 30>, 31> MakeGenerators()
{
    std::array<std::array<std::uint8_t, 30>, 31> rows{};
    for (int e = 1; e <= 30; ++e) {
        // coef[0] is the leading term; multiply by (x - a^i) for each root.
        std::array<std::uint8_t, 31> coef{};
        coef[0] = 1;
        for (int i = 0; i < e; ++i) {
            const std::uint8_t root = Galois.exp[i];
            for (int j = i + 1; j >= 1; --j) {
                std::uint8_t prod = 0;
                if (coef[j - 1] != 0 && root != 0)
                    prod = Galois.exp[(Galois.log[coef[j - 1]] + Galois.log[root]) % 255];
                coef[j] = static_cast<std::uint8_t>(coef[j] ^ prod);
            }
        }
        for (int j = 0; j < e; ++j)
            rows[e][j] = Galois.log[coef[j + 1]];
    }
    return rows;
}

inline constexpr std::array<std::array<std::uint8_t, 30>, 31> rsgen = MakeGenerators();

// --- Format and version information, ISO/IEC 18004 clauses 7.9 and 7.10.

// Level code of the format information: L 01, M 00, Q 11, H 10.
[[nodiscard]] constexpr int LevelCode(int eclevel) { return eclevel ^ 1; }

// 15-bit format word: two level bits, three mask bits, ten BCH check bits
// (generator 0x537), XOR 0x5412 so that no word is all zero.
[[nodiscard]] constexpr int FormatBits(int eclevel, int mask)
{
    const int data = (LevelCode(eclevel) << 3) | mask;
    int rem = data << 10;
    for (int i = 14; i >= 10; --i) {
        if (rem & (1 << i))
            rem ^= 0x537 << (i - 10);
    }
    return ((data << 10) | rem) ^ 0x5412;
}

// 18-bit version word for versions 7..40: six version bits and twelve BCH
// check bits (generator 0x1F25).
[[nodiscard]] constexpr int VersionBits(int version)
{
    int rem = version << 12;
    for (int i = 17; i >= 12; --i) {
        if (rem & (1 << i))
            rem ^= 0x1F25 << (i - 12);
    }
    return (version << 12) | rem;
}

// Spot checks against rows that the standard prints.
static_assert(VersionTable[1].level[1].datacodewords == 16);
static_assert(VersionTable[5].level[2].block[0].count == 2 && VersionTable[5].level[2].block[0].datawords == 15);
static_assert(VersionTable[18].level[1].datacodewords == 563);
static_assert(VersionTable[19].level[1].capacity[2] == 624);
static_assert(VersionTable[40].level[0].capacity[0] == 7089);
static_assert(VersionTable[40].totalcodewords == MaxTotalCodewords);
static_assert(rsgen[7][0] == 87 && rsgen[7][6] == 21);
static_assert(FormatBits(1, 0) == 0x5412 && FormatBits(0, 0) == 0x77C4);
static_assert(VersionBits(7) == 0x07C94);

// Data mask patterns (Table 10): whether mask 0..7 turns the module at row i,
// column j. Every mask repeats after 12 rows and after 12 columns.
constexpr bool MaskInverts(int mask, int i, int j)
{
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}
inline constexpr int MaskPeriod = 12;

}  // namespace qr
