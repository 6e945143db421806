#include "imaging/uJpegEighth.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

namespace {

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

class THuffTable {
public:
    // False for a table that is not a prefix code (libjpeg refuses those too).
    bool Build(const TJpegHuffman& spec)
    {
        FValues = spec.Values;
        FFast.fill(0);
        int code = 0;
        int k = 0;
        for (int len = 1; len <= 16; ++len) {
            const int count = spec.Bits[len];
            if (k + count > 256)
                return false;
            FOffset[len] = k - code;
            for (int i = 0; i < count; ++i, ++code, ++k) {
                if (len > FastBits)
                    continue;
                const int shift = FastBits - len;
                for (int f = code << shift; f < (code + 1) << shift; ++f)
                    FFast[f] = std::uint16_t(len << 8 | FValues[k]);
            }
            if (count > 0 && code >= (1 << len))
                return false;
            FMaxCode[len] = count > 0 ? code - 1 : -1;
            code <<= 1;
        }
        return true;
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
    std::array<std::uint16_t, 1 << FastBits> FFast{};  // length << 8 | symbol; 0 for a longer code
    std::array<int, 17> FMaxCode{};                    // the last code of each length, -1 for none
    std::array<int, 17> FOffset{};                     // index in FValues of a code of that length, less the code
    std::array<std::uint8_t, 256> FValues{};
};

// The zig-zag order (T.81 figure A.6) as natural indices; a run past the
// last coefficient lands on it, as libjpeg's table makes it.
constexpr std::array<std::uint8_t, 80> Natural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// T.81 F.2.2.1 EXTEND: the s bits v as a signed difference.
inline int extend(std::uint32_t v, int s) { return v < (1u << (s - 1)) ? int(v) - (1 << s) + 1 : int(v); }

// ---- Blocks ---------------------------------------------------------------------------

// What a chroma block decoded at 2 x 2 pixels needs besides its DC term,
// which is known only once the differences before it are summed: libjpeg's
// 2 x 2 reduced inverse DCT split into its part from the DC term and its
// part from the AC terms of rows and columns 1, 3, 5 and 7.
struct TChroma2 {
    std::array<int, 2> Col0{};             // column 0's odd part after the first pass, each output row
    std::array<std::int64_t, 2> RowOdd{};  // the second pass's odd part, each output row
};

// libjpeg's fixed-point constants for the reduced inverse DCT (13 fraction bits).
constexpr int C1 = 29692;  // sqrt(2) * (c1 + c3 + c5 + c7)
constexpr int C3 = 10426;  // sqrt(2) * (c1 - c3 + c5 + c7)
constexpr int C5 = 6967;   // sqrt(2) * (-c1 + c3 + c5 + c7)
constexpr int C7 = 5906;   // sqrt(2) * (c1 - c3 + c5 - c7)

TChroma2 chromaTerms(const std::array<std::int16_t, 64>& coef, const std::array<std::uint16_t, 64>& q)
{
    auto dq = [&](int row, int col) { return std::int64_t(coef[row * 8 + col] * int(q[row * 8 + col])); };
    auto colOdd = [&](int col) { return -C7 * dq(7, col) + C5 * dq(5, col) - C3 * dq(3, col) + C1 * dq(1, col); };
    constexpr std::int64_t Half1 = 1 << 12;  // the first pass descales by 13 bits
    std::array<std::array<int, 8>, 2> ws{};
    for (const int col : {1, 3, 5, 7}) {
        const std::int64_t even = dq(0, col) << 15;
        ws[0][col] = int((even + colOdd(col) + Half1) >> 13);
        ws[1][col] = int((even - colOdd(col) + Half1) >> 13);
    }
    TChroma2 t;
    t.Col0 = {int((colOdd(0) + Half1) >> 13), int((-colOdd(0) + Half1) >> 13)};
    for (int r = 0; r < 2; ++r)
        t.RowOdd[r] = -C7 * std::int64_t(ws[r][7]) + C5 * std::int64_t(ws[r][5]) - C3 * std::int64_t(ws[r][3]) +
                      C1 * std::int64_t(ws[r][1]);
    return t;
}

// libjpeg's range limit after an inverse DCT: a result x is looked up as
// x & 1023, so that values far out of range wrap as they wrap there.
constexpr std::uint8_t limit(int x)
{
    const int t = x & 1023;
    return std::uint8_t(t < 128 ? t + 128 : t < 512 ? 255 : t < 896 ? 0 : t - 896);
}

struct TTables {
    std::array<THuffTable, 3> Dc, Ac;
};

// Decodes one block: its DC difference into diff and, with keep, its AC
// terms into coef. False for a code its table does not have (one bit is then
// skipped), or a DC size over 15.
template <bool Keep>
[[gnu::always_inline]] inline bool decodeBlock(TBits& bits, const THuffTable& dc, const THuffTable& ac, int& diff,
                                               std::array<std::int16_t, 64>& coef)
{
    bits.Fill();
    int len = 0;
    const int s = dc.Decode(bits.Peek16(), len);
    if (s < 0 || s > 15) {
        bits.Skip(1);
        return false;
    }
    diff = s ? extend(bits.BitsAfter(len, s), s) : 0;
    bits.Skip(len + s);
    for (int k = 1; k < 64; ++k) {
        bits.Fill();
        const int rs = ac.Decode(bits.Peek16(), len);
        if (rs < 0) {
            bits.Skip(1);
            return false;
        }
        const int r = rs >> 4;
        const int size = rs & 15;
        if (size) {
            k += r;
            if constexpr (Keep)
                coef[Natural[k]] = std::int16_t(extend(bits.BitsAfter(len, size), size));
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

// ---- The scan's layout ---------------------------------------------------------------

struct TLayout {
    int Blocks = 1;                      // blocks in an MCU
    std::array<std::uint8_t, 6> Comp{};  // the component of each
    int McusX = 0, McusY = 0;
    std::int64_t Mcus = 0;
    bool Chroma2 = false;  // 4:2:0: chroma blocks decoded at 2 x 2 pixels
};

// Only the layouts libjpeg decodes at an eighth with the DC term (or a
// chroma block's 2 x 2 reduced IDCT) and plain replication.
bool makeLayout(const TJpegScan& scan, TLayout& l)
{
    if (scan.Width <= 0 || scan.Height <= 0)
        return false;
    if (scan.Components == 1) {
        l.McusX = JpegEighthSide(scan.Width);
        l.McusY = JpegEighthSide(scan.Height);
    } else if (scan.Components == 3) {
        const int h = scan.Comp[0].H;
        const int v = scan.Comp[0].V;
        if (h < 1 || h > 2 || v < 1 || v > 2)
            return false;
        for (int c = 1; c < 3; ++c)
            if (scan.Comp[c].H != 1 || scan.Comp[c].V != 1)
                return false;
        l.Blocks = h * v + 2;
        for (int b = 0; b < l.Blocks; ++b)
            l.Comp[b] = std::uint8_t(b < h * v ? 0 : b - h * v + 1);
        l.McusX = (scan.Width + 8 * h - 1) / (8 * h);
        l.McusY = (scan.Height + 8 * v - 1) / (8 * v);
        l.Chroma2 = h == 2 && v == 2;
    } else {
        return false;
    }
    l.Mcus = std::int64_t(l.McusX) * l.McusY;
    return true;
}

// ---- Decoding a part of the scan -------------------------------------------------------

// What one thread decoded, in decode order: each block's DC difference and
// each chroma block's 2 x 2 terms (4:2:0 only). A cache line of its own: the
// two threads' parts grow block by block side by side.
struct alignas(64) TPart {
    std::vector<std::int16_t> Dc;
    std::vector<TChroma2> Chroma;
    std::int64_t LastBad = -1;  // the last block whose data was not valid
};

// How the second thread's part joins the first's. The second thread sets
// where it starts (Ready) and its first blocks' start positions (Starts);
// the first thread, on reaching them, sets where the two met (Met) and so
// how far the second goes (Target), or gives the second up (Failed).
struct TJoin {
    std::atomic<int> Ready{0};            // 0 not yet, 1 ready, -1 no second part
    const std::uint8_t* Start = nullptr;  // its first byte
    std::uint64_t StartPos = 0;           // the data bits before it (no restart markers)
    std::int64_t StartMcu = -1;           // its first MCU (just after a restart marker)
    int NextRestart = 0;                  // the number of the restart marker it meets next
    // Grown by the second thread while the first reads the flags above.
    alignas(64) std::vector<std::uint64_t> Starts;
    std::atomic<std::int64_t> StartsKnown{-1};
    alignas(64) std::atomic<std::int64_t> Target{-1};  // blocks the second part has in all, from its own start
    std::int64_t MetSecond = -1;           // the second part's block where they met
    std::int64_t MetFirst = -1;            // the same block in the scan
    std::atomic<bool> Failed{false};

    void Give(int ready)
    {
        Ready.store(ready, std::memory_order_release);
        if (ready < 0)
            StartsKnown.store(0, std::memory_order_release);
    }
};

// A decoding started at an arbitrary byte is on the true symbol boundaries,
// and at the right block of its MCU, within a few MCUs on real data; its
// first blocks' starts are kept for the first thread to meet.
constexpr std::int64_t SyncBlocks = 16384;

enum class TStep { Ok, Bad, Met };

// The first thread, once past the second's start: it and the second thread
// are at the same place when a block of each starts at the same bit at the
// same place in its MCU; from there on they decode alike.
class TMeet {
public:
    TMeet(TJoin& j, int blocks) : FJ(j), FBlocks(blocks) {}
    bool operator()(std::uint64_t pos, std::int64_t block)
    {
        std::int64_t known = FJ.StartsKnown.load(std::memory_order_acquire);
        while (known < 0) {
            std::this_thread::yield();
            known = FJ.StartsKnown.load(std::memory_order_acquire);
        }
        while (FIdx < known && FJ.Starts[std::size_t(FIdx)] < pos)
            ++FIdx;
        if (FIdx < known && FJ.Starts[std::size_t(FIdx)] == pos && FIdx % FBlocks == block % FBlocks) {
            FJ.MetSecond = FIdx;
            FJ.MetFirst = block;
            return true;
        }
        if (FIdx >= known)
            FLost = true;
        return false;
    }
    [[nodiscard]] bool Lost() const { return FLost; }

private:
    TJoin& FJ;
    int FBlocks;
    std::int64_t FIdx = 0;
    bool FLost = false;
};

// The second thread's first blocks: their starts kept.
class TRecord {
public:
    explicit TRecord(TJoin& j) : FJ(j) {}
    bool operator()(std::uint64_t pos, std::int64_t block)
    {
        if (block < SyncBlocks)
            FJ.Starts.push_back(pos);
        return false;
    }

private:
    TJoin& FJ;
};

struct TNoWatch {
    bool operator()(std::uint64_t, std::int64_t) { return false; }
};

class TDecoder {
public:
    TDecoder(const TJpegScan& scan, const TLayout& l, const TTables& t) : FScan(scan), FL(l), FT(t) {}

    enum class TResult { Bad, Whole, Joined };
    // The scan from its start; with join, only up to where the second thread's part joins it.
    TResult First(TPart& part, TJoin* join);
    // The second thread: finds its start, decodes from it. True when its
    // part, from where the two met, is exactly right to the scan's end.
    bool Second(TPart& part, TJoin& join);

private:
    template <bool Chroma2, class Watch>
    TStep mcu(TBits& bits, TPart& part, bool exact, std::int64_t& block, Watch& watch);
    template <class Watch>
    TStep mcuOf(TBits& bits, TPart& part, bool exact, std::int64_t& block, Watch& watch)
    {
        return FL.Chroma2 ? mcu<true>(bits, part, exact, block, watch) : mcu<false>(bits, part, exact, block, watch);
    }
    const std::uint8_t* restart(TBits& bits, int& next) const;
    [[nodiscard]] bool atEnd(TBits& bits) const;
    void findStart(TJoin& join) const;
    bool secondFromRestart(TPart& part, TJoin& join);
    bool secondAnywhere(TPart& part, TJoin& join);

    const TJpegScan& FScan;
    const TLayout& FL;
    const TTables& FT;
};

// Decodes one MCU. Exact: Bad at the first invalid block. Otherwise invalid
// blocks are noted and gone past, as a decoding not yet on the true
// boundaries meets them. The watch sees each block's start; Met when it says
// so, before that block is decoded.
template <bool Chroma2, class Watch>
TStep TDecoder::mcu(TBits& in, TPart& part, bool exact, std::int64_t& block, Watch& watch)
{
    // A copy the compiler can hold in registers all through the MCU.
    TBits bits = in;
    std::array<std::int16_t, 64> coef{};
    TStep step = TStep::Ok;
    for (int b = 0; b < FL.Blocks; ++b, ++block) {
        if (watch(bits.Pos(), block)) {
            step = TStep::Met;
            break;
        }
        const int c = FL.Comp[b];
        int diff = 0;
        bool ok = true;
        if (Chroma2 && c > 0) {
            coef.fill(0);
            ok = decodeBlock<true>(bits, FT.Dc[c], FT.Ac[c], diff, coef);
            part.Chroma.push_back(chromaTerms(coef, FScan.Comp[c].Quant));
        } else {
            ok = decodeBlock<false>(bits, FT.Dc[c], FT.Ac[c], diff, coef);
        }
        part.Dc.push_back(std::int16_t(diff));
        if (!ok) {
            part.LastBad = block;
            if (exact) {
                step = TStep::Bad;
                break;
            }
        }
    }
    in = bits;
    return step;
}

// At the end of a restart interval: nothing but padding before the marker,
// which must be the restart marker next in turn (else libjpeg warns). The
// byte after the marker, or null.
const std::uint8_t* TDecoder::restart(TBits& bits, int& next) const
{
    if (!bits.OnlyPaddingLeft())
        return nullptr;
    const std::uint8_t* m = bits.Marker();
    if (!m || *m != 0xD0 + next)
        return nullptr;
    next = (next + 1) & 7;
    bits.Restart(m + 1);
    return m + 1;
}

// At the end of the scan: nothing but padding, then the end-of-image mark.
bool TDecoder::atEnd(TBits& bits) const
{
    if (!bits.OnlyPaddingLeft())
        return false;
    const std::uint8_t* m = bits.Marker();
    return m && *m == 0xD9;
}

TDecoder::TResult TDecoder::First(TPart& part, TJoin* join)
{
    const int ri = FScan.RestartInterval;
    TBits bits(FScan.Data, FScan.End, 0);
    TNoWatch none;
    std::optional<TMeet> meet;
    std::int64_t block = 0;
    int next = 0;
    for (std::int64_t m = 0; m < FL.Mcus; ++m) {
        if (join && join->Ready.load(std::memory_order_acquire) < 0)
            join = nullptr;
        if (ri > 0 && m > 0 && m % ri == 0) {
            const std::uint8_t* after = restart(bits, next);
            if (!after)
                return TResult::Bad;
            if (join && join->Ready.load(std::memory_order_acquire) > 0 && m >= join->StartMcu) {
                // The second part starts just after this very marker.
                if (m == join->StartMcu && after == join->Start)
                    return TResult::Joined;
                join->Failed.store(true);
                join = nullptr;
            }
        }
        TStep step = TStep::Ok;
        if (join && ri == 0 && !meet && join->Ready.load(std::memory_order_acquire) > 0 &&
            bits.Pos() >= join->StartPos)
            meet.emplace(*join, FL.Blocks);
        if (meet) {
            step = mcuOf(bits, part, true, block, *meet);
            if (meet->Lost()) {
                join->Failed.store(true);
                join = nullptr;
                meet.reset();
            }
        } else {
            step = mcuOf(bits, part, true, block, none);
        }
        if (step == TStep::Met) {
            join->Target.store(join->MetSecond + FL.Mcus * FL.Blocks - join->MetFirst, std::memory_order_release);
            return TResult::Joined;
        }
        if (step == TStep::Bad || bits.Overran())
            return TResult::Bad;
    }
    if (join)
        join->Failed.store(true);
    return atEnd(bits) ? TResult::Whole : TResult::Bad;
}

// Where the second thread starts: the first restart marker past the middle
// of the data, or (without them) the middle itself, wherever the symbols
// there happen to start. The data before it is walked for the stuffed bytes
// and restart markers it holds.
void TDecoder::findStart(TJoin& join) const
{
    const std::uint8_t* d = FScan.Data;
    const std::uint8_t* e = FScan.End;
    const int ri = FScan.RestartInterval;
    const std::uint8_t* mid = d + (e - d) / 2;
    std::int64_t stuffed = 0;
    std::int64_t restarts = 0;
    for (const std::uint8_t* p = d;;) {
        const auto* q = static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, std::size_t(e - p)));
        if (!q || e - q < 2)
            return join.Give(-1);
        if (ri == 0 && q >= mid)
            break;
        const std::uint8_t code = q[1];
        p = q + 2;
        if (code == 0x00) {
            ++stuffed;
        } else if (code == 0xFF) {
            p = q + 1;  // fill before a marker
        } else if (ri > 0 && code >= 0xD0 && code <= 0xD7) {
            ++restarts;
            if (q >= mid) {
                join.Start = q + 2;
                join.StartMcu = restarts * ri;
                join.NextRestart = int(restarts & 7);
                return join.Give(join.StartMcu < FL.Mcus ? 1 : -1);
            }
        } else if (ri == 0) {
            // The scan ends before the middle of the file: halve the scan instead.
            e = q;
            mid = d + (e - d) / 2;
            stuffed = 0;
            p = d;
        } else {
            return join.Give(-1);
        }
    }
    const std::uint8_t* start = mid;
    while (start > d && start[-1] == 0xFF)
        ++start;
    join.Start = start;
    join.StartPos = std::uint64_t((start - d) - stuffed) * 8;
    join.Give(1);
}

bool TDecoder::secondFromRestart(TPart& part, TJoin& join)
{
    TBits bits(join.Start, FScan.End, 0);
    TNoWatch none;
    std::int64_t block = 0;
    int next = join.NextRestart;
    const int ri = FScan.RestartInterval;
    for (std::int64_t m = join.StartMcu; m < FL.Mcus; ++m) {
        if (join.Failed.load(std::memory_order_relaxed))
            return false;
        if (m > join.StartMcu && m % ri == 0 && !restart(bits, next))
            return false;
        if (mcuOf(bits, part, true, block, none) != TStep::Ok || bits.Overran())
            return false;
    }
    return atEnd(bits);
}

bool TDecoder::secondAnywhere(TPart& part, TJoin& join)
{
    TBits bits(join.Start, FScan.End, join.StartPos);
    join.Starts.reserve(std::size_t(SyncBlocks));
    TRecord record(join);
    TNoWatch none;
    bool published = false;
    auto publish = [&] {
        if (!published)
            join.StartsKnown.store(std::int64_t(join.Starts.size()), std::memory_order_release);
        published = true;
    };
    std::int64_t block = 0;
    for (;;) {
        std::int64_t target = join.Target.load(std::memory_order_acquire);
        if (target >= 0 && block >= target)
            break;
        if (join.Failed.load(std::memory_order_relaxed)) {
            publish();
            return false;
        }
        if (target < 0 && bits.Ended() && bits.Pos() + 8 > bits.DataEnd()) {
            // At the data's end before the first thread has met this part.
            publish();
            while ((target = join.Target.load(std::memory_order_acquire)) < 0 &&
                   !join.Failed.load(std::memory_order_relaxed))
                std::this_thread::yield();
            if (target < 0 || block > target)
                return false;
            continue;
        }
        if (!published && block < SyncBlocks) {
            (void)mcuOf(bits, part, false, block, record);
        } else {
            publish();
            (void)mcuOf(bits, part, false, block, none);
        }
    }
    publish();
    return block == join.Target.load() && part.LastBad < join.MetSecond && !bits.Overran() && atEnd(bits);
}

bool TDecoder::Second(TPart& part, TJoin& join)
{
    findStart(join);
    if (join.Ready.load(std::memory_order_relaxed) < 0)
        return false;
    return FScan.RestartInterval > 0 ? secondFromRestart(part, join) : secondAnywhere(part, join);
}

// ---- The picture ----------------------------------------------------------------------

// Chroma blocks among the first n blocks of the scan (4:2:0: the last two of each MCU).
std::int64_t chromaBefore(const TLayout& l, std::int64_t n)
{
    return n / l.Blocks * 2 + std::max<std::int64_t>(0, n % l.Blocks - (l.Blocks - 2));
}

// The second part, from where the two met, after the first.
bool joinParts(const TJpegScan& scan, const TLayout& l, const TJoin& join, TPart& first, const TPart& second)
{
    const std::int64_t total = l.Mcus * l.Blocks;
    const std::int64_t a = scan.RestartInterval > 0 ? join.StartMcu * l.Blocks : join.MetFirst;
    const std::int64_t j = scan.RestartInterval > 0 ? 0 : join.MetSecond;
    if (std::int64_t(first.Dc.size()) != a || std::int64_t(second.Dc.size()) < j + total - a)
        return false;
    first.Dc.insert(first.Dc.end(), second.Dc.begin() + j, second.Dc.begin() + j + (total - a));
    if (l.Chroma2) {
        const std::int64_t cj = chromaBefore(l, j);
        const std::int64_t count = chromaBefore(l, total) - chromaBefore(l, a);
        if (std::int64_t(first.Chroma.size()) != chromaBefore(l, a) ||
            std::int64_t(second.Chroma.size()) < cj + count)
            return false;
        first.Chroma.insert(first.Chroma.end(), second.Chroma.begin() + cj, second.Chroma.begin() + cj + count);
    }
    return true;
}

// Each component's samples at the eighth: the DC differences summed (from
// zero again after each restart marker) and put through libjpeg's 1 x 1
// inverse DCT, or a chroma block's 2 x 2 one.
struct TPlanes {
    std::vector<std::uint8_t> Y, Cb, Cr;
    int YW = 0, CW = 0;
};

TPlanes makePlanes(const TJpegScan& scan, const TLayout& l, const TPart& part)
{
    TPlanes p;
    const int h = scan.Components == 3 ? scan.Comp[0].H : 1;
    const int v = scan.Components == 3 ? scan.Comp[0].V : 1;
    p.YW = l.McusX * h;
    p.Y.resize(std::size_t(p.YW) * std::size_t(l.McusY * v));
    const int cs = l.Chroma2 ? 2 : 1;
    if (scan.Components == 3) {
        p.CW = l.McusX * cs;
        p.Cb.resize(std::size_t(p.CW) * std::size_t(l.McusY * cs));
        p.Cr.resize(p.Cb.size());
    }
    std::array<int, 3> pred{};
    std::int64_t g = 0;
    std::size_t ci = 0;
    for (std::int64_t m = 0; m < l.Mcus; ++m) {
        if (scan.RestartInterval > 0 && m % scan.RestartInterval == 0)
            pred = {};
        const int mx = int(m % l.McusX);
        const int my = int(m / l.McusX);
        for (int b = 0; b < l.Blocks; ++b, ++g) {
            const int c = l.Comp[b];
            // libjpeg sums in an int and keeps the coefficient as a short.
            pred[c] = int(unsigned(pred[c]) + unsigned(int(part.Dc[std::size_t(g)])));
            const int dcq = int(std::int16_t(pred[c])) * int(scan.Comp[c].Quant[0]);
            if (c == 0) {
                p.Y[std::size_t(my * v + b / h) * std::size_t(p.YW) + std::size_t(mx * h + b % h)] = limit((dcq + 4) >> 3);
                continue;
            }
            std::vector<std::uint8_t>& plane = c == 1 ? p.Cb : p.Cr;
            if (!l.Chroma2) {
                plane[std::size_t(my) * std::size_t(p.CW) + std::size_t(mx)] = limit((dcq + 4) >> 3);
                continue;
            }
            const TChroma2& t = part.Chroma[ci++];
            for (int r = 0; r < 2; ++r) {
                const std::int64_t even = std::int64_t(dcq * 4 + t.Col0[r]) << 15;
                constexpr std::int64_t Half2 = std::int64_t(1) << 19;  // the second pass descales by 20 bits
                std::uint8_t* out = &plane[std::size_t(2 * my + r) * std::size_t(p.CW) + std::size_t(2 * mx)];
                out[0] = limit(int((even + t.RowOdd[r] + Half2) >> 20));
                out[1] = limit(int((even - t.RowOdd[r] + Half2) >> 20));
            }
        }
    }
    return p;
}

// libjpeg's YCbCr to RGB in 16-bit fixed point (T.871's equations).
struct TYcc {
    std::array<int, 256> CrR{}, CbB{}, CrG{}, CbG{};
    TYcc()
    {
        constexpr int Half = 1 << 15;
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            CrR[i] = (91881 * x + Half) >> 16;   // 1.40200
            CbB[i] = (116130 * x + Half) >> 16;  // 1.77200
            CrG[i] = -46802 * x;                 // 0.71414
            CbG[i] = -22554 * x + Half;          // 0.34414
        }
    }
};

inline std::uint32_t clamp8(int x) { return std::uint32_t(std::clamp(x, 0, 255)); }

void writePicture(const TJpegScan& scan, const TLayout& l, const TPlanes& p, std::uint32_t* argb, std::ptrdiff_t stride)
{
    static const TYcc ycc;
    const int w = JpegEighthSide(scan.Width);
    const int h = JpegEighthSide(scan.Height);
    const int sx = scan.Components == 3 && !l.Chroma2 ? scan.Comp[0].H : 1;
    const int sy = scan.Components == 3 && !l.Chroma2 ? scan.Comp[0].V : 1;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = argb + std::ptrdiff_t(y) * stride;
        const std::uint8_t* luma = &p.Y[std::size_t(y) * std::size_t(p.YW)];
        if (scan.Components == 1) {
            for (int x = 0; x < w; ++x)
                row[x] = 0xFF000000u | std::uint32_t(luma[x]) * 0x010101u;
            continue;
        }
        const std::size_t crow = std::size_t(y / sy) * std::size_t(p.CW);
        for (int x = 0; x < w; ++x) {
            const int yy = luma[x];
            const int cb = p.Cb[crow + std::size_t(x / sx)];
            const int cr = p.Cr[crow + std::size_t(x / sx)];
            row[x] = 0xFF000000u | clamp8(yy + ycc.CrR[cr]) << 16 | clamp8(yy + ((ycc.CbG[cb] + ycc.CrG[cr]) >> 16)) << 8 |
                     clamp8(yy + ycc.CbB[cb]);
        }
    }
}

// Decodes the scan, split between two threads when asked.
bool decodeAll(const TJpegScan& scan, const TLayout& l, const TTables& t, std::uint32_t* argb, std::ptrdiff_t stride,
               int threads, int& parts)
{
    TDecoder decoder(scan, l, t);
    TPart first;
    first.Dc.reserve(std::size_t(l.Mcus * l.Blocks));
    TDecoder::TResult result = TDecoder::TResult::Bad;
    if (threads >= 2) {
        TJoin join;
        TPart second;
        bool secondOk = false;
        std::thread helper;
        try {
            helper = std::thread([&] {
                try {
                    secondOk = decoder.Second(second, join);
                } catch (const std::bad_alloc&) {
                    std::int64_t none = -1;
                    join.StartsKnown.compare_exchange_strong(none, 0);
                }
            });
        } catch (const std::system_error&) {
            join.Give(-1);
        }
        // Whatever happens to the first part, the second thread is stopped and waited for.
        struct TStop {
            TJoin& J;
            std::thread& T;
            ~TStop()
            {
                if (T.joinable()) {
                    J.Failed.store(true);
                    T.join();
                }
            }
        } stop{join, helper};
        result = decoder.First(first, helper.joinable() ? &join : nullptr);
        if (result != TDecoder::TResult::Joined)
            join.Failed.store(true);
        if (helper.joinable())
            helper.join();
        if (result == TDecoder::TResult::Joined && !(secondOk && joinParts(scan, l, join, first, second)))
            return false;
    } else {
        result = decoder.First(first, nullptr);
    }
    if (result == TDecoder::TResult::Bad)
        return false;
    parts = result == TDecoder::TResult::Joined ? 2 : 1;
    writePicture(scan, l, makePlanes(scan, l, first), argb, stride);
    return true;
}

}  // namespace

bool DecodeJpegEighth(const TJpegScan& scan, std::uint32_t* argb, std::ptrdiff_t stride, int threads, int* parts)
{
    int made = 0;
    if (parts)
        *parts = 0;
    TLayout l;
    if (!makeLayout(scan, l) || !scan.Data || !scan.End || scan.End < scan.Data || scan.RestartInterval < 0)
        return false;
    TTables t;
    for (int c = 0; c < scan.Components; ++c) {
        const TJpegScan::TComponent& comp = scan.Comp[c];
        // 16-bit quantisation tables are held as shorts by libjpeg's reduced IDCT.
        if (*std::max_element(comp.Quant.begin(), comp.Quant.end()) > 255)
            return false;
        if (!t.Dc[c].Build(comp.Dc) || !t.Ac[c].Build(comp.Ac))
            return false;
    }
    try {
        const bool ok = decodeAll(scan, l, t, argb, stride, threads, made);
        if (parts)
            *parts = made;
        return ok;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool JpegScanFromHeader(const jpeg_decompress_struct& info, const std::uint8_t* data, const std::uint8_t* end,
                        TJpegScan& scan)
{
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    const bool ycc = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr;
    if (!(grey || ycc) || info.progressive_mode || info.arith_code || info.data_precision != 8 ||
        info.CCIR601_sampling || info.comps_in_scan != info.num_components || info.Ss != 0 || info.Se != 63 ||
        info.Ah != 0 || info.Al != 0)
        return false;
    scan = TJpegScan();
    scan.Width = int(info.image_width);
    scan.Height = int(info.image_height);
    scan.Components = info.num_components;
    scan.RestartInterval = int(info.restart_interval);
    scan.Data = data;
    scan.End = end;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        if (info.cur_comp_info[c] != &comp || !comp.quant_table || comp.dc_tbl_no < 0 || comp.dc_tbl_no >= NUM_HUFF_TBLS ||
            comp.ac_tbl_no < 0 || comp.ac_tbl_no >= NUM_HUFF_TBLS)
            return false;
        const JHUFF_TBL* dc = info.dc_huff_tbl_ptrs[comp.dc_tbl_no];
        const JHUFF_TBL* ac = info.ac_huff_tbl_ptrs[comp.ac_tbl_no];
        if (!dc || !ac)
            return false;
        TJpegScan::TComponent& out = scan.Comp[c];
        out.H = comp.h_samp_factor;
        out.V = comp.v_samp_factor;
        for (int k = 0; k < 64; ++k)
            out.Quant[k] = comp.quant_table->quantval[k];
        std::copy(std::begin(dc->bits), std::end(dc->bits), out.Dc.Bits.begin());
        std::copy(std::begin(dc->huffval), std::end(dc->huffval), out.Dc.Values.begin());
        std::copy(std::begin(ac->bits), std::end(ac->bits), out.Ac.Bits.begin());
        std::copy(std::begin(ac->huffval), std::end(ac->huffval), out.Ac.Values.begin());
    }
    return true;
}
