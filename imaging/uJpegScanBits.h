#pragma once
// Reading a baseline JPEG scan's entropy-coded data (ITU-T T.81 Annex F):
// its bits, its Huffman codes, a block's coefficients. Inline throughout: the
// block decoder's loop keeps the bit buffer in registers only when all of
// this is compiled into it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "imaging/uJpegReduced.h"

namespace JpegScan {

// ---- The scan's bits ------------------------------------------------------------------------

// The entropy-coded data, most significant bit first, with the zero byte
// stuffed after each 0xFF data byte taken out (ITU-T T.81, F.1.2.3). At a
// marker, or the file's end, the data ends: zeros are read from there on, as
// libjpeg reads them, and DataEnd() is the position where the real bits
// stopped. Positions count data bits from where the reader was started.
class TBits {
public:
    TBits(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t pos) : FP(p), FEnd(end), FLoaded(pos) {}

    // At least 32 bits ready, enough for any one Huffman code with its extra bits.
    [[gnu::always_inline]] void Fill()
    {
        if (FN < 32)
            refill();
    }
    [[nodiscard]] std::uint32_t Peek16() const { return std::uint32_t(FBuf >> 48); }
    // The next bits as they stand, most significant first.
    [[nodiscard]] std::uint64_t Top() const { return FBuf; }
    // The s bits after the first skip bits (skip + s at most 31).
    [[nodiscard]] std::uint32_t BitsAfter(int skip, int s) const
    {
        return std::uint32_t(FBuf >> (64 - skip - s)) & ((1u << s) - 1);
    }
    void Skip(int n)
    {
        FBuf <<= n;
        FN -= n;
    }
    [[nodiscard]] std::uint64_t Pos() const { return FLoaded - std::uint64_t(FN); }
    // The next byte of the file to be read into the buffer.
    [[nodiscard]] const std::uint8_t* Raw() const { return FP; }
    [[nodiscard]] bool Ended() const { return FDataEnd != NoEnd; }
    [[nodiscard]] std::uint64_t DataEnd() const { return FDataEnd; }
    [[nodiscard]] bool Overran() const { return Ended() && Pos() > FDataEnd; }
    // True when nothing but the padding of the byte being read is left before
    // the next marker: libjpeg counts any whole byte more as extraneous data.
    [[nodiscard]] bool OnlyPaddingLeft()
    {
        if (!Ended())
            slowFill();
        return Ended() && Pos() <= FDataEnd && FDataEnd - Pos() < 8;
    }
    // The marker the data ended at (its code, fill bytes skipped), or null
    // at the end of the file.
    [[nodiscard]] const std::uint8_t* Marker() const
    {
        const std::uint8_t* p = FP;
        while (FEnd - p >= 2 && p[1] == 0xFF)
            ++p;
        return FEnd - p >= 2 ? p + 1 : nullptr;
    }
    // Goes on just after a restart marker: the bits left before it are gone.
    void Restart(const std::uint8_t* p)
    {
        FP = p;
        FBuf = 0;
        FLoaded = (FLoaded + 7) & ~std::uint64_t(7);
        FN = 0;
        FDataEnd = NoEnd;
    }

private:
    static constexpr std::uint64_t NoEnd = std::numeric_limits<std::uint64_t>::max();

    [[gnu::always_inline]] void refill()
    {
        if (FEnd - FP >= 8 && !Ended()) {
            std::uint64_t w = 0;
            for (int i = 0; i < 8; ++i)
                w = w << 8 | FP[i];
            // No 0xFF among the eight bytes: as many as fit go in at once.
            const std::uint64_t v = ~w;
            if (((v - 0x0101010101010101u) & ~v & 0x8080808080808080u) == 0) {
                const int k = (63 - FN) >> 3;
                FBuf |= (w >> (64 - 8 * k)) << (64 - 8 * k - FN);
                FP += k;
                FN += 8 * k;
                FLoaded += std::uint64_t(8 * k);
                return;
            }
        }
        slowFill();
    }
    [[gnu::always_inline]] void slowFill()
    {
        while (FN <= 56) {
            if (Ended() || FP >= FEnd)
                return pad();
            const std::uint8_t b = *FP;
            if (b == 0xFF) {
                if (FEnd - FP < 2 || FP[1] != 0)
                    return pad();
                FP += 2;
            } else {
                ++FP;
            }
            FBuf |= std::uint64_t(b) << (56 - FN);
            FN += 8;
            FLoaded += 8;
        }
    }
    [[gnu::always_inline]] void pad()
    {
        if (!Ended())
            FDataEnd = FLoaded;
        FLoaded += std::uint64_t(64 - FN);
        FN = 64;
    }

    const std::uint8_t* FP;
    const std::uint8_t* FEnd;
    std::uint64_t FBuf = 0;  // FN bits at the top, zeros below
    int FN = 0;
    std::uint64_t FLoaded;
    std::uint64_t FDataEnd = NoEnd;
};

// ---- Huffman tables ---------------------------------------------------------------------

// Codes of up to FastBits bits are looked up at once; longer ones (rare) are
// found by length, as T.81 F.2.2.3 decodes them.
constexpr int FastBits = 10;
// An AC symbol whose code and extra bits together take up to SkipBits bits
// is stepped over at once when its value is not wanted.
constexpr int SkipBits = 11;
// Two AC symbols stepped over at once when both, with their extra bits, fit
// in PairBits bits: the small values of a photo's higher frequencies.
constexpr int PairBits = 13;

class THuffTable {
public:
    // False for a table that is not a prefix code (libjpeg refuses those too).
    bool Build(const TJpegHuffman& table)
    {
        FValues = table.Values;
        FFast.fill(0);
        FSkip.fill(0);
        int code = 0;
        int k = 0;
        for (int len = 1; len <= 16; ++len) {
            const int count = table.Bits[len];
            if (k + count > 256)
                return false;
            FOffset[len] = k - code;
            for (int i = 0; i < count; ++i, ++code, ++k) {
                if (len > FastBits)
                    continue;
                const int shift = FastBits - len;
                for (int f = code << shift; f < (code + 1) << shift; ++f)
                    FFast[f] = std::uint16_t(len << 8 | FValues[k]);
                fillSkip(code, len, FValues[k]);
            }
            if (count > 0 && code >= (1 << len))
                return false;
            FMaxCode[len] = count > 0 ? code - 1 : -1;
            code <<= 1;
        }
        fillPairs();
        return true;
    }
    // An AC symbol at once: the bits it takes (code and extra bits), how far
    // it moves along the block (64 for the end of block) and the size of its
    // value, as Bits | Step << 5 | Size << 12; 0 when it takes more than
    // SkipBits bits.
    [[nodiscard, gnu::always_inline]] unsigned Skip(std::uint64_t top) const { return FSkip[top >> (64 - SkipBits)]; }
    // One or two AC symbols that are to be stepped over: the first's bits
    // and step as Skip gives them, the second's above them (Bits << 12 |
    // Step << 17, none when it does not fit); 0 when the first does not fit.
    [[nodiscard, gnu::always_inline]] std::uint32_t Pair(std::uint64_t top) const
    {
        return FPair[top >> (64 - PairBits)];
    }
    // The symbol the next code stands for, or -1 for a code the table does
    // not have; len is the code's length.
    [[nodiscard, gnu::always_inline]] int Decode(std::uint32_t peek16, int& len) const
    {
        if (const std::uint16_t e = FFast[peek16 >> (16 - FastBits)]) {
            len = e >> 8;
            return e & 0xFF;
        }
        for (len = FastBits + 1; len <= 16; ++len) {
            const int code = int(peek16 >> (16 - len));
            if (code <= FMaxCode[len])
                return FValues[(FOffset[len] + code) & 0xFF];
        }
        return -1;
    }

private:
    // How far an AC symbol moves along the block: past its run and its value; 16 for
    // fifteen zeros and no value; out of the block for its end.
    static int stepOf(int symbol)
    {
        const int run = symbol >> 4;
        return (symbol & 15) ? run + 1 : run == 15 ? 16 : 64;
    }
    void fillPairs()
    {
        for (std::uint32_t i = 0; i < (1u << PairBits); ++i) {
            int len = 0;
            const int first = Decode(std::uint32_t(i << (16 - PairBits)), len);
            const int taken = len + (first & 15);
            if (first < 0 || taken > PairBits) {
                FPair[i] = 0;
                continue;
            }
            std::uint32_t e = std::uint32_t(taken | stepOf(first) << 5);
            const std::uint32_t rest = (i << taken) & ((1u << PairBits) - 1);
            const int second = stepOf(first) < 64 ? Decode(std::uint32_t(rest << (16 - PairBits)), len) : -1;
            if (second >= 0 && taken + len + (second & 15) <= PairBits)
                e |= std::uint32_t((len + (second & 15)) << 12 | stepOf(second) << 17);
            FPair[i] = e;
        }
    }
    void fillSkip(int code, int len, int symbol)
    {
        const int run = symbol >> 4;
        const int size = symbol & 15;
        const int bits = len + size;
        if (bits > SkipBits)
            return;
        // A value moves past its run and itself; 15 zeros and no value, 16; the end of block, out of it.
        const int step = size ? run + 1 : run == 15 ? 16 : 64;
        const int shift = SkipBits - len;  // any extra bits: the entry depends on the code alone
        for (int f = code << shift; f < (code + 1) << shift; ++f)
            FSkip[f] = std::uint16_t(bits | step << 5 | size << 12);
    }

    std::array<std::uint16_t, 1 << SkipBits> FSkip{};
    std::array<std::uint32_t, 1 << PairBits> FPair{};
    std::array<std::uint16_t, 1 << FastBits> FFast{};  // length << 8 | symbol; 0 for a longer code
    std::array<int, 17> FMaxCode{};                    // the last code of each length, -1 for none
    std::array<int, 17> FOffset{};                     // index in FValues of a code of that length, less the code
    std::array<std::uint8_t, 256> FValues{};
};

// The zig-zag order (T.81 figure A.6) as natural indices; a run past the
// last coefficient lands on it, as libjpeg's table makes it. A value's place
// is at most 63 + 15 (a run of 15 from the last place), so it needs no
// bound of its own here.
constexpr std::array<std::uint8_t, 80> Natural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// T.81 F.2.2.1 EXTEND: the s bits v (s at least 1) as a signed difference,
// without a branch: the sign is the data's own, a coin toss to a predictor.
inline int Extend(std::uint32_t v, int s)
{
    const int negative = int(v >> (s - 1)) - 1;  // -1 when the top bit is clear, else 0
    return int(v) + (negative & (1 - (1 << s)));
}

// Decodes one block: its DC difference into diff and, with Keep, its AC
// coefficients into coef (in natural order, row by row; the places not
// written are left as they were), each place written marked in used (bit
// row * 8 + column). False for a code its table does not have (one bit is
// then skipped), or a DC size over 15.
template <bool Keep>
[[gnu::always_inline]] inline bool DecodeBlock(TBits& bits, const THuffTable& dc, const THuffTable& ac, int& diff,
                                               std::array<std::int16_t, 64>& coef, std::uint64_t& used)
{
    bits.Fill();
    int len = 0;
    const int s = dc.Decode(bits.Peek16(), len);
    if (s < 0 || s > 15) {
        bits.Skip(1);
        return false;
    }
    diff = s ? Extend(bits.BitsAfter(len, s), s) : 0;
    bits.Skip(len + s);
    if constexpr (!Keep) {
        // k is the next coefficient's place; the loop ends past the last.
        for (int k = 1; k < 64;) {
            bits.Fill();
            if (const std::uint32_t e = ac.Pair(bits.Top())) {
                k += int(e >> 5 & 127);
                // The second symbol only while the block goes on after the first.
                const int second = k < 64 ? int(e >> 12 & 31) : 0;
                bits.Skip(int(e & 31) + second);
                k += second ? int(e >> 17 & 127) : 0;
                continue;
            }
            const int rs = ac.Decode(bits.Peek16(), len);
            if (rs < 0) {
                bits.Skip(1);
                return false;
            }
            bits.Skip(len + (rs & 15));
            k += (rs & 15) ? (rs >> 4) + 1 : (rs >> 4) == 15 ? 16 : 64;
        }
        return true;
    }
    for (int k = 1; k < 64; ++k) {
        bits.Fill();
        if (const unsigned e = ac.Skip(bits.Top())) {
            const int taken = int(e & 31);
            k += int(e >> 5 & 127) - 1;
            if constexpr (Keep) {
                const int size = int(e >> 12);
                if (size) {
                    const std::size_t at = Natural[std::size_t(k)];
                    coef[at] = std::int16_t(Extend(bits.BitsAfter(taken - size, size), size));
                    used |= std::uint64_t(1) << at;
                }
            }
            bits.Skip(taken);
            continue;
        }
        const int rs = ac.Decode(bits.Peek16(), len);
        if (rs < 0) {
            bits.Skip(1);
            return false;
        }
        const int r = rs >> 4;
        const int size = rs & 15;
        if (size) {
            k += r;
            if constexpr (Keep) {
                const std::size_t at = Natural[std::size_t(k)];
                coef[at] = std::int16_t(Extend(bits.BitsAfter(len, size), size));
                used |= std::uint64_t(1) << at;
            }
            bits.Skip(len + size);
        } else {
            bits.Skip(len);
            if (r != 15)
                break;
            k += 15;
        }
    }
    return true;
}

}  // namespace JpegScan
