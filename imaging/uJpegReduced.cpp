#include "imaging/uJpegReduced.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

#include "imaging/uJpegReducedIdct.h"
#include "imaging/uJpegReducedPicture.h"
#include "imaging/uLargeMemory.h"
#include "imaging/uJpegScanBits.h"

namespace {

using namespace JpegScan;

struct TTables {
    std::array<THuffTable, 3> Dc, Ac;
};

// ---- Decoding ---------------------------------------------------------------------------

// The MCUs the second thread decodes before it knows the DC predictions at
// its start: kept until the first thread has met it.
struct alignas(64) TDeferred {
    std::vector<std::int16_t, TLargeAllocator<std::int16_t>> Dc;     // each block's DC difference
    std::vector<std::int16_t, TLargeAllocator<std::int16_t>> Terms;  // the AC terms of each block decoded larger than 1 x 1
    std::int64_t LastBad = -1;        // the last MCU with invalid data
};

// How the second thread's part joins the first's. The second thread sets
// where it starts (Ready) and, when it starts at an arbitrary byte, the
// start positions of its first MCUs (Starts). The first thread, on meeting
// one of those, gives the second its place in the scan and the predictions
// there (Target last), or gives it up (Failed).
struct TJoin {
    std::atomic<int> Ready{0};            // 0 not yet, 1 ready, -1 no second part
    const std::uint8_t* Start = nullptr;  // its first byte
    std::uint64_t StartPos = 0;           // the data bits before it (no restart markers)
    std::int64_t StartMcu = -1;           // its first MCU (just after a restart marker)
    int NextRestart = 0;                  // the number of the restart marker it meets next
    std::int64_t MetSecond = -1;          // the second part's MCU where they met
    std::int64_t MetFirst = -1;           // the same MCU in the scan
    TPredictions MetPred{};               // the predictions there
    // Grown by the second thread while the first reads the flags.
    alignas(64) std::vector<std::uint64_t> Starts;
    alignas(64) std::atomic<std::int64_t> StartsKnown{-1};
    std::atomic<std::int64_t> Target{-1};  // MCUs the second part has in all, from its own start
    std::atomic<bool> Failed{false};
    // Once they have met the first thread has nothing left to do, and the
    // second has its kept MCUs to put into the picture: it offers the first
    // half of them, [HelpFrom, HelpTo) of *Kept from the predictions
    // HelpPred, and keeps them until the first is Done.
    enum THelp : int { NoOffer, Offered, Taken, Done, Declined };
    alignas(64) std::atomic<int> Help{NoOffer};
    const TDeferred* Kept = nullptr;
    std::int64_t HelpFrom = 0, HelpTo = 0;
    TPredictions HelpPred{};

    void Give(int ready)
    {
        Ready.store(ready, std::memory_order_release);
        if (ready < 0)
            StartsKnown.store(0, std::memory_order_release);
    }
};

// A decoding started at an arbitrary byte is on the true symbol boundaries,
// and at the right block of its MCU, within a few MCUs on real data; the
// starts of its first MCUs are kept for the first thread to meet.
constexpr std::int64_t SyncMcus = 4096;

class TDecoder {
public:
    TDecoder(const TJpegScan& scan, const TLayout& l, const TTables& t, const TPicture& picture)
        : FScan(scan), FL(l), FT(t), FPicture(picture)
    {
    }

    enum class TResult { Bad, Whole, Joined };
    // The scan from its start; with join, only up to where the second thread's part joins it.
    TResult First(TJoin* join);
    // The second thread: finds its start, decodes from it. True when its
    // part, from where the two met, is exactly right to the scan's end.
    bool Second(TJoin& join);
    // The first thread once First has joined: puts the part of the second's
    // kept MCUs the second offers into the picture (none when it declines).
    void Help(TJoin& join) const;

private:
    bool decodeMcu(TBits& in, TMcu& mcu) const;
    bool direct(TBits& bits, std::int64_t m, TPredictions& pred) const;
    void defer(TBits& bits, TDeferred& d, std::int64_t lm) const;
    void resolve(const TDeferred& d, std::int64_t from, std::int64_t to, const TJoin& join, TPredictions& pred) const;
    bool resolveShared(const TDeferred& d, std::int64_t to, TJoin& join, TPredictions& pred) const;
    bool meet(TJoin& join, std::size_t& idx, std::uint64_t pos, bool& lost) const;
    const std::uint8_t* restart(TBits& bits, int& next) const;
    [[nodiscard]] bool atEnd(TBits& bits) const;
    void findStart(TJoin& join) const;
    bool secondFromRestart(TJoin& join) const;
    bool secondAnywhere(TJoin& join) const;

    const TJpegScan& FScan;
    const TLayout& FL;
    const TTables& FT;
    const TPicture& FPicture;
};

bool TDecoder::decodeMcu(TBits& in, TMcu& mcu) const
{
    // A copy the compiler can hold in registers all through the MCU.
    TBits bits = in;
    // Cleared before each block that keeps its coefficients (the others never touch it).
    alignas(16) TCoef coef;
    bool ok = true;
    for (int b = 0; b < FL.Blocks && ok; ++b) {
        const std::size_t c = FL.Comp[std::size_t(b)];
        int& diff = mcu.Diff[std::size_t(b)];
        const int px = FL.Px[c];
        std::uint64_t used = 0;
        if (px == 1) {
            ok = DecodeBlock<false>(bits, FT.Dc[c], FT.Ac[c], diff, coef, used);
            continue;
        }
        clear(coef);
        ok = DecodeBlock<true>(bits, FT.Dc[c], FT.Ac[c], diff, coef, used);
        if (px == 2)
            idct2Terms(coef, FScan.Comp[c].Quant, used, mcu.Terms[std::size_t(b)]);
        else
            idct4Terms(coef, FScan.Comp[c].Quant, used, mcu.Terms[std::size_t(b)]);
    }
    in = bits;
    return ok;
}

// Decodes MCU m, its predictions known, straight into the picture.
bool TDecoder::direct(TBits& bits, std::int64_t m, TPredictions& pred) const
{
    TMcu mcu;
    if (!decodeMcu(bits, mcu))
        return false;
    TSamples s;
    samplesOf(FScan, FL, mcu, pred, s);
    FPicture.Put(m, s);
    return true;
}

// Decodes the second part's MCU lm and keeps it; invalid data (or AC terms
// too large to keep, which no real picture has) is noted.
void TDecoder::defer(TBits& bits, TDeferred& d, std::int64_t lm) const
{
    TMcu mcu;
    bool ok = decodeMcu(bits, mcu);
    if (!ok)
        mcu = TMcu{};  // never put into the picture, but kept as zeros rather than whatever was there
    for (int b = 0; b < FL.Blocks; ++b) {
        d.Dc.push_back(std::int16_t(mcu.Diff[std::size_t(b)]));
        const int px = FL.Px[FL.Comp[std::size_t(b)]];
        if (px == 1)
            continue;
        for (int k = 0; k < px * px; ++k) {
            const int t = mcu.Terms[std::size_t(b)][std::size_t(k)];
            ok = ok && t >= INT16_MIN && t <= INT16_MAX;
            d.Terms.push_back(std::int16_t(t));
        }
    }
    if (!ok)
        d.LastBad = lm;
}

// The kept MCUs [from, to) of the second part into the picture, from the
// predictions at from on.
void TDecoder::resolve(const TDeferred& d, std::int64_t from, std::int64_t to, const TJoin& join,
                       TPredictions& pred) const
{
    for (std::int64_t lm = from; lm < to; ++lm) {
        TMcu mcu;
        const std::int16_t* terms = d.Terms.data() + lm * FL.Terms;
        for (int b = 0; b < FL.Blocks; ++b) {
            mcu.Diff[std::size_t(b)] = d.Dc[std::size_t(lm * FL.Blocks + b)];
            const int px = FL.Px[FL.Comp[std::size_t(b)]];
            if (px == 1)
                continue;
            std::copy(terms, terms + px * px, mcu.Terms[std::size_t(b)].begin());
            terms += px * px;
        }
        TSamples s;
        samplesOf(FScan, FL, mcu, pred, s);
        FPicture.Put(join.MetFirst + (lm - join.MetSecond), s);
    }
}

// The kept MCUs [MetSecond, to) into the picture, from the predictions
// where the two met (pred, carried on to): the first half by the first
// thread where there are enough to be worth it. False when the first thread
// has failed instead (the picture is then given up).
bool TDecoder::resolveShared(const TDeferred& d, std::int64_t to, TJoin& join, TPredictions& pred) const
{
    constexpr std::int64_t SharedMcus = 512;
    const std::int64_t from = join.MetSecond;
    std::int64_t mid = from;
    if (to - from >= SharedMcus) {
        mid = from + (to - from) / 2;
        join.Kept = &d;
        join.HelpFrom = from;
        join.HelpTo = mid;
        join.HelpPred = pred;
        join.Help.store(TJoin::Offered, std::memory_order_release);
        // The predictions at mid: the DC differences before it carried on.
        for (std::int64_t lm = from; lm < mid; ++lm)
            for (int b = 0; b < FL.Blocks; ++b)
                addDifference(pred, FL.Comp[std::size_t(b)], d.Dc[std::size_t(lm * FL.Blocks + b)]);
    }
    resolve(d, mid, to, join, pred);
    if (mid == from)
        return true;
    // d is the first thread's to read until it is done with its half.
    for (;;) {
        int state = join.Help.load(std::memory_order_acquire);
        if (state == TJoin::Done)
            return true;
        if (state == TJoin::Offered && join.Failed.load(std::memory_order_relaxed) &&
            join.Help.compare_exchange_strong(state, TJoin::Declined))
            return false;
        std::this_thread::yield();
    }
}

void TDecoder::Help(TJoin& join) const
{
    int state = join.Help.load(std::memory_order_acquire);
    while (state == TJoin::NoOffer) {
        std::this_thread::yield();
        state = join.Help.load(std::memory_order_acquire);
    }
    if (state != TJoin::Offered || !join.Help.compare_exchange_strong(state, TJoin::Taken, std::memory_order_acq_rel))
        return;
    TPredictions pred = join.HelpPred;
    resolve(*join.Kept, join.HelpFrom, join.HelpTo, join, pred);
    join.Help.store(TJoin::Done, std::memory_order_release);
}

// The first thread at an MCU start past the second's start: the two are at
// the same place when an MCU of each starts at the same bit (the second one
// then also at the true first block of an MCU); from there on they decode
// alike. lost once the second's kept starts are all behind.
bool TDecoder::meet(TJoin& join, std::size_t& idx, std::uint64_t pos, bool& lost) const
{
    std::int64_t known = join.StartsKnown.load(std::memory_order_acquire);
    while (known < 0) {
        std::this_thread::yield();
        known = join.StartsKnown.load(std::memory_order_acquire);
    }
    while (std::int64_t(idx) < known && join.Starts[idx] < pos)
        ++idx;
    lost = std::int64_t(idx) >= known;
    return !lost && join.Starts[idx] == pos;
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

TDecoder::TResult TDecoder::First(TJoin* join)
{
    const int ri = FScan.RestartInterval;
    TBits bits(FScan.Data, FScan.End, 0);
    TPredictions pred{};
    int next = 0;
    bool meeting = false;
    std::size_t idx = 0;
    // Past a quarter of the data the second thread has long found its start;
    // should it not have, it is waited for rather than overtaken.
    const std::uint8_t* wait = FScan.Data + (FScan.End - FScan.Data) / 4;
    for (std::int64_t m = 0; m < FL.Mcus; ++m) {
        if (join && bits.Raw() >= wait)
            while (join->Ready.load(std::memory_order_acquire) == 0)
                std::this_thread::yield();
        if (join && join->Ready.load(std::memory_order_acquire) < 0)
            join = nullptr;
        if (ri > 0 && m > 0 && m % ri == 0) {
            const std::uint8_t* after = restart(bits, next);
            if (!after)
                return TResult::Bad;
            pred = {};
            if (join && join->Ready.load(std::memory_order_acquire) > 0 && m >= join->StartMcu) {
                // The second part starts just after this very marker.
                if (m == join->StartMcu && after == join->Start)
                    return TResult::Joined;
                join->Failed.store(true);
                join = nullptr;
            }
        }
        if (join && ri == 0) {
            meeting = meeting || (join->Ready.load(std::memory_order_acquire) > 0 && bits.Pos() >= join->StartPos);
            bool lost = false;
            if (meeting && meet(*join, idx, bits.Pos(), lost)) {
                join->MetFirst = m;
                join->MetSecond = std::int64_t(idx);
                join->MetPred = pred;
                join->Target.store(join->MetSecond + (FL.Mcus - m), std::memory_order_release);
                return TResult::Joined;
            }
            if (lost) {
                join->Failed.store(true);
                join = nullptr;
            }
        }
        if (!direct(bits, m, pred) || bits.Overran())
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

// From a restart marker the second part is exact at once: the predictions
// start again from zero there.
bool TDecoder::secondFromRestart(TJoin& join) const
{
    TBits bits(join.Start, FScan.End, 0);
    TPredictions pred{};
    int next = join.NextRestart;
    const int ri = FScan.RestartInterval;
    for (std::int64_t m = join.StartMcu; m < FL.Mcus; ++m) {
        if (join.Failed.load(std::memory_order_relaxed))
            return false;
        if (m > join.StartMcu && m % ri == 0) {
            if (!restart(bits, next))
                return false;
            pred = {};
        }
        if (!direct(bits, m, pred) || bits.Overran())
            return false;
    }
    return atEnd(bits);
}

// From an arbitrary byte: MCUs are kept until the first thread has met this
// part and said where it is, then put into the picture, and the rest is
// decoded straight into it.
bool TDecoder::secondAnywhere(TJoin& join) const
{
    TBits bits(join.Start, FScan.End, join.StartPos);
    TDeferred d;
    d.Dc.reserve(std::size_t(FL.Mcus * FL.Blocks / 2));
    d.Terms.reserve(std::size_t(FL.Mcus * FL.Terms / 2));
    join.Starts.reserve(std::size_t(SyncMcus));
    bool published = false;
    auto publish = [&] {
        if (!published)
            join.StartsKnown.store(std::int64_t(join.Starts.size()), std::memory_order_release);
        published = true;
    };
    TPredictions pred{};
    std::int64_t directFrom = -1;  // the MCU from which this part is decoded straight into the picture
    std::int64_t lm = 0;
    for (;; ++lm) {
        std::int64_t target = join.Target.load(std::memory_order_acquire);
        if (target >= 0 && directFrom < 0) {
            if (d.LastBad >= join.MetSecond || lm > target)
                return false;
            pred = join.MetPred;
            if (!resolveShared(d, lm, join, pred))
                return false;
            directFrom = lm;
        }
        if (target >= 0 && lm == target)
            break;
        if (join.Failed.load(std::memory_order_relaxed)) {
            publish();
            return false;
        }
        if (target < 0 && bits.Ended() && bits.Pos() + 8 > bits.DataEnd()) {
            // At the data's end before the first thread has met this part.
            publish();
            while (join.Target.load(std::memory_order_acquire) < 0 && !join.Failed.load(std::memory_order_relaxed))
                std::this_thread::yield();
            --lm;  // this MCU again, now knowing the target
            continue;
        }
        if (directFrom >= 0) {
            if (!direct(bits, join.MetFirst + (lm - join.MetSecond), pred) || bits.Overran())
                return false;
            continue;
        }
        if (!published && lm < SyncMcus)
            join.Starts.push_back(bits.Pos());
        else
            publish();
        defer(bits, d, lm);
    }
    publish();
    return atEnd(bits);
}

bool TDecoder::Second(TJoin& join)
{
    findStart(join);
    if (join.Ready.load(std::memory_order_relaxed) < 0)
        return false;
    return FScan.RestartInterval > 0 ? secondFromRestart(join) : secondAnywhere(join);
}

// Decodes the scan into picture, split between two threads when asked.
bool decodeAll(TDecoder& decoder, int threads, int& parts)
{
    TDecoder::TResult result = TDecoder::TResult::Bad;
    if (threads < 2) {
        result = decoder.First(nullptr);
    } else {
        TJoin join;
        bool secondOk = false;
        std::thread helper;
        try {
            helper = std::thread([&] {
                try {
                    secondOk = decoder.Second(join);
                } catch (const std::bad_alloc&) {
                    std::int64_t none = -1;
                    join.StartsKnown.compare_exchange_strong(none, 0);
                }
                int offer = TJoin::NoOffer;
                join.Help.compare_exchange_strong(offer, TJoin::Declined);
            });
        } catch (const std::system_error&) {
            join.Give(-1);
        }
        // Whatever becomes of the first part, the second thread is stopped and waited for.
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
        result = decoder.First(helper.joinable() ? &join : nullptr);
        if (result != TDecoder::TResult::Joined)
            join.Failed.store(true);
        else
            decoder.Help(join);
        if (helper.joinable())
            helper.join();
        if (result == TDecoder::TResult::Joined && !secondOk)
            return false;
    }
    parts = result == TDecoder::TResult::Joined ? 2 : 1;
    return result != TDecoder::TResult::Bad;
}

}  // namespace

bool DecodeJpegReduced(const TJpegScan& scan, int scale, std::uint32_t* argb, std::ptrdiff_t stride, int threads,
                       int* parts)
{
    if (parts)
        *parts = 0;
    TLayout l;
    if (!makeLayout(scan, scale, l) || !scan.Data || !scan.End || scan.End < scan.Data || scan.RestartInterval < 0)
        return false;
    int made = 0;
    try {
        // Some 120 KB of look-up tables: not on a thread's stack.
        const auto tables = std::make_unique<TTables>();
        for (int c = 0; c < scan.Components; ++c) {
            const TJpegScan::TComponent& comp = scan.Comp[std::size_t(c)];
            // 16-bit quantisation tables are held as shorts by libjpeg's reduced IDCT.
            if (*std::max_element(comp.Quant.begin(), comp.Quant.end()) > 255)
                return false;
            if (!tables->Dc[std::size_t(c)].Build(comp.Dc) || !tables->Ac[std::size_t(c)].Build(comp.Ac))
                return false;
        }
        const TPicture picture(scan, scale, l, argb, stride);
        TDecoder decoder(scan, l, *tables, picture);
        if (!decodeAll(decoder, threads, made))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (parts)
        *parts = made;
    return true;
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
