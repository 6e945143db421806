// The data mask of a symbol (declared in uQRSymbol.h): the masks applied to
// the matrix, the penalty a masked matrix scores, and the choice of the mask
// that scores least.
#include "qr/encode/uQRSymbol.h"

#include <array>
#include <bit>
#include <cstdlib>

namespace qr {

// ISO/IEC 18004, Data mask patterns (Table 10); i the row, j the column.
template <int Mask>
void TQRSymbol::applyMask()
{
    const int s = Size();
    for (int i = 0; i < s; ++i) {
        std::uint8_t* row = symbol[i].data();
        for (int j = 0; j < s; ++j) {
            const std::uint8_t c = row[j];
            if (c & ModFunction)
                continue;
            const bool flip = MaskInverts(Mask, i, j);
            const int dark = (c & ModData) ^ (flip ? 1 : 0);
            row[j] = static_cast<std::uint8_t>((c & ~ModDark) | (dark << 1));
        }
    }
}

void TQRSymbol::ApplyMask(int mask)
{
    switch (mask) {
        case 0: applyMask<0>(); break;
        case 1: applyMask<1>(); break;
        case 2: applyMask<2>(); break;
        case 3: applyMask<3>(); break;
        case 4: applyMask<4>(); break;
        case 5: applyMask<5>(); break;
        case 6: applyMask<6>(); break;
        default: applyMask<7>(); break;
    }
}

int TQRSymbol::MaskPenalty() const
{
    return qr::MaskPenalty(&symbol[0][0], MaxSize, Size());
}
// ---------------------------------------------------------------- penalty

namespace {

// One row or column of at most 177 modules as bits; bit j is module j.
struct TBitLine {
    std::array<std::uint64_t, 3> w{};
};

inline TBitLine operator&(const TBitLine& a, const TBitLine& b)
{
    return {{a.w[0] & b.w[0], a.w[1] & b.w[1], a.w[2] & b.w[2]}};
}

inline TBitLine operator~(const TBitLine& a)
{
    return {{~a.w[0], ~a.w[1], ~a.w[2]}};
}

inline TBitLine operator|(const TBitLine& a, const TBitLine& b)
{
    return {{a.w[0] | b.w[0], a.w[1] | b.w[1], a.w[2] | b.w[2]}};
}

inline TBitLine operator^(const TBitLine& a, const TBitLine& b)
{
    return {{a.w[0] ^ b.w[0], a.w[1] ^ b.w[1], a.w[2] ^ b.w[2]}};
}

// Bit j of the result is bit j + k of x (1 <= k <= 63); zeros come in at the top.
inline TBitLine Ahead(const TBitLine& x, int k)
{
    return {{(x.w[0] >> k) | (x.w[1] << (64 - k)), (x.w[1] >> k) | (x.w[2] << (64 - k)), x.w[2] >> k}};
}

// Bit j of the result is bit j - 1 of x; bit 0 becomes fill.
inline TBitLine Behind(const TBitLine& x, std::uint64_t fill)
{
    return {{(x.w[0] << 1) | fill, (x.w[1] << 1) | (x.w[0] >> 63), (x.w[2] << 1) | (x.w[1] >> 63)}};
}

// Set bits of a word. Written out rather than std::popcount, which without a
// CPU-specific build becomes a library call per word.
inline int Bits(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

inline int Count(const TBitLine& x)
{
    return Bits(x.w[0]) + Bits(x.w[1]) + Bits(x.w[2]);
}

// Runs of five or more set bits: each adds 3 + (length - 5). A run of length
// L leaves L - 4 bits in `five`, and one of them starts it.
inline int RunScore(const TBitLine& x)
{
    const TBitLine five = x & Ahead(x, 1) & Ahead(x, 2) & Ahead(x, 3) & Ahead(x, 4);
    return Count(five) + 2 * Count(five & ~Behind(five, 0));
}

// Dark 1:1:3:1:1 with one light module, or the edge, on each side; modules
// outside the line count as light, so `light` has every bit beyond it set.
inline int FinderScore(const TBitLine& dark, const TBitLine& light)
{
    const TBitLine f = dark & Ahead(light, 1) & Ahead(dark, 2) & Ahead(dark, 3) & Ahead(dark, 4) & Ahead(light, 5) &
                       Ahead(dark, 6) & Ahead(light, 7) & Behind(light, 1);
    return 40 * Count(f);
}

// Bits 0 .. s-1 set.
TBitLine Inside(int s)
{
    TBitLine inside;
    for (int j = 0; j < s; ++j)
        inside.w[j >> 6] |= std::uint64_t{1} << (j & 63);
    return inside;
}

// ISO/IEC 18004, Evaluation of data masking results, with this encoder's own
// weights and finder test: N1 = 3 per run of five plus one per extra module,
// N2 = 3 per 2 x 2 block (overlaps counted), N3 = 40 per 1:1:3:1:1 pattern
// bordered by one light module or the edge, N4 = 10 per 5 % off balance.
// Rows and columns are scored as bit lines, 64 modules per operation; bits
// beyond the symbol are clear.
int LinesPenalty(const TBitLine* rows, const TBitLine* cols, int s, const TBitLine& inside)
{
    int score = 0;
    int dark = 0;
    for (int i = 0; i < s; ++i) {
        for (const TBitLine* line : {&rows[i], &cols[i]}) {
            const TBitLine light = ~*line;
            score += RunScore(*line) + RunScore(light & inside) + FinderScore(*line, light);
        }
        dark += Count(rows[i]);
        if (i + 1 < s) {
            const TBitLine both = rows[i] & rows[i + 1];
            const TBitLine none = ~rows[i] & ~rows[i + 1] & inside;
            score += 3 * (Count(both & Ahead(both, 1)) + Count(none & Ahead(none, 1)));
        }
    }

    const int k = std::abs((100 * dark) / (s * s) - 50);
    score += 10 * (k / 5);
    return score;
}

// Each row of a mask is one of MaskPeriod bit lines, and so is each column.
struct TMaskLines {
    std::array<std::array<std::array<std::uint64_t, 3>, MaskPeriod>, 8> rows{};  // [mask][i % 12], bit j
    std::array<std::array<std::array<std::uint64_t, 3>, MaskPeriod>, 8> cols{};  // [mask][j % 12], bit i
};

constexpr TMaskLines MakeMaskLines()
{
    TMaskLines t;
    for (int m = 0; m < 8; ++m)
        for (int r = 0; r < MaskPeriod; ++r)
            for (int k = 0; k < 3 * 64; ++k) {
                if (MaskInverts(m, r, k))
                    t.rows[m][r][k >> 6] |= std::uint64_t{1} << (k & 63);
                if (MaskInverts(m, k, r))
                    t.cols[m][r][k >> 6] |= std::uint64_t{1} << (k & 63);
            }
    return t;
}

constexpr TMaskLines MaskLines = MakeMaskLines();

inline TBitLine Line(const std::array<std::uint64_t, 3>& w)
{
    return {{w[0], w[1], w[2]}};
}

}  // namespace

int MaskPenalty(const std::uint8_t* cells, int stride, int s)
{
    if (s <= 0 || s > MaxSize)
        return 0;
    std::array<TBitLine, MaxSize> rows{};
    std::array<TBitLine, MaxSize> cols{};
    for (int i = 0; i < s; ++i) {
        const std::uint8_t* src = cells + static_cast<std::ptrdiff_t>(i) * stride;
        const int iw = i >> 6;
        const std::uint64_t ib = std::uint64_t{1} << (i & 63);
        TBitLine& row = rows[i];
        for (int j = 0; j < s; ++j) {
            const std::uint64_t d = (src[j] >> 1) & 1;  // the dark flag
            row.w[j >> 6] |= d << (j & 63);
            cols[j].w[iw] |= ib & (0 - d);
        }
    }
    return LinesPenalty(rows.data(), cols.data(), s, Inside(s));
}

void TQRSymbol::ChooseMask()
{
    if (FMasktype >= 0) {
        ApplyMask(FMasktype);
        FMasktypeR = FMasktype;
        return;
    }
    // The matrix is taken apart once into bit lines of its rows and columns:
    // which modules are function modules, which of those are dark, and the
    // data bits. A mask then only turns data bits, so each candidate's rows
    // and columns are a few word operations, and the byte matrix is masked
    // once, with the mask chosen.
    const int s = Size();
    std::array<TBitLine, MaxSize> funcRows{}, funcCols{}, fixedRows{}, fixedCols{}, dataRows{}, dataCols{};
    for (int i = 0; i < s; ++i) {
        const std::uint8_t* row = symbol[i].data();
        const int iw = i >> 6;
        const std::uint64_t ib = std::uint64_t{1} << (i & 63);
        for (int j = 0; j < s; ++j) {
            const std::uint8_t c = row[j];
            const int jw = j >> 6;
            const std::uint64_t jb = std::uint64_t{1} << (j & 63);
            if (c & ModFunction) {
                funcRows[i].w[jw] |= jb;
                funcCols[j].w[iw] |= ib;
                if (c & ModDark) {
                    fixedRows[i].w[jw] |= jb;
                    fixedCols[j].w[iw] |= ib;
                }
            } else if (c & ModData) {
                dataRows[i].w[jw] |= jb;
                dataCols[j].w[iw] |= ib;
            }
        }
    }
    const TBitLine inside = Inside(s);
    std::array<TBitLine, MaxSize> rows{}, cols{};
    int best = 0;
    int bestScore = 0;
    for (int m = 0; m < 8; ++m) {
        for (int i = 0; i < s; ++i) {
            rows[i] = fixedRows[i] | (~funcRows[i] & (dataRows[i] ^ Line(MaskLines.rows[m][i % MaskPeriod])) & inside);
            cols[i] = fixedCols[i] | (~funcCols[i] & (dataCols[i] ^ Line(MaskLines.cols[m][i % MaskPeriod])) & inside);
        }
        const int score = LinesPenalty(rows.data(), cols.data(), s, inside);
        if (m == 0 || score < bestScore) {
            best = m;
            bestScore = score;
        }
    }
    FMasktypeR = best;
    ApplyMask(best);
}

}  // namespace qr
