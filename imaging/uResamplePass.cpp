#include "imaging/uResamplePass.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && !defined(ZEMBRIK_NO_AVX2)
// Processors with AVX2 take a wider inner loop, chosen at run time.
#define ZEMBRIK_AVX2_DISPATCH 1
#include <immintrin.h>
#endif

namespace ResamplePass {

namespace {
// Gaps of up to this many pixels inside a list are bridged with weight 0.
constexpr int RunGap = 8;
}  // namespace

TPlan BuildPlan(const TCListList& lists, const std::vector<int>* map)
{
    TPlan plan;
    plan.outs.reserve(lists.size());
    std::vector<std::pair<int, std::int64_t>> taps;
    for (const TCList& list : lists) {
        taps.clear();
        std::int64_t total = 0;
        for (int t = 0; t < list.n; ++t) {
            const TContributor& c = list.p[t];
            taps.emplace_back(map ? (*map)[std::clamp(c.pixel, 0, static_cast<int>(map->size()) - 1)] : c.pixel,
                              c.weight);
            total += c.weight;
        }
        std::sort(taps.begin(), taps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        TOutTaps out{static_cast<int>(plan.runs.size()), 0,
                     total == 0 ? ResampleWeightOne : static_cast<std::int32_t>(total)};
        std::int64_t absSum = 0;
        std::size_t t = 0;
        while (t < taps.size()) {
            TRun run{taps[t].first, 0, static_cast<int>(plan.w32.size())};
            int next = run.first;  // source index the run's next weight is for
            while (t < taps.size() && taps[t].first - next <= RunGap) {
                for (; next < taps[t].first; ++next)
                    plan.w32.push_back(0);
                std::int64_t w = 0;
                for (; t < taps.size() && taps[t].first == next; ++t)
                    w += taps[t].second;
                plan.w32.push_back(static_cast<std::int32_t>(w));
                absSum += w < 0 ? -w : w;
                if (w < std::numeric_limits<std::int16_t>::min() || w > std::numeric_limits<std::int16_t>::max())
                    plan.fast = false;
                ++next;
            }
            run.count = next - run.first;
            plan.runs.push_back(run);
        }
        if (absSum * 255 > std::numeric_limits<std::int32_t>::max())
            plan.fast = false;
        out.runEnd = static_cast<int>(plan.runs.size());
        plan.outs.push_back(out);
    }
    if (plan.fast)
        plan.w16.assign(plan.w32.begin(), plan.w32.end());
    if (!plan.runs.empty()) {
        plan.spanFirst = std::numeric_limits<int>::max();
        for (const TRun& r : plan.runs) {
            plan.spanFirst = std::min(plan.spanFirst, r.first);
            plan.spanEnd = std::max(plan.spanEnd, r.first + r.count);
        }
    }
    return plan;
}
namespace {

// ---- Horizontal pass ----------------------------------------------------

#if defined(__SSE2__)
// Adds weight * channel over a run of pixels to acc (int32 lanes B, G, R, A).
// Two pixels' channels are interleaved so that one multiply-add handles a
// pair of taps.
inline __m128i AccumulateRun(const Pixel* px, const std::int16_t* w, int count, __m128i acc)
{
    const __m128i zero = _mm_setzero_si128();
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k));
        const __m128i a = _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 1, 2, 0));  // p0 p2 p1 p3
        const __m128i il = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(a, a));
        const __m128i wv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi8(il, zero), _mm_shuffle_epi32(wv, 0x00)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpackhi_epi8(il, zero), _mm_shuffle_epi32(wv, 0x55)));
    }
    for (; k < count; ++k) {
        const __m128i p = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px[k])), zero), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(p, _mm_set1_epi32(static_cast<std::uint16_t>(w[k]))));
    }
    return acc;
}
#endif

#if defined(ZEMBRIK_AVX2_DISPATCH)
// HorizontalRow's fast sums eight taps at a time: each 128-bit half does what
// AccumulateRun does for four pixels, with its own pair of weights.
__attribute__((target("avx2"))) void HorizontalRowAvx2(const TPlan& plan, const Pixel* src, Pixel* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pairLo = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i pairHi = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    for (std::size_t i = 0; i < plan.outs.size(); ++i) {
        const TOutTaps& o = plan.outs[i];
        __m256i acc8 = _mm256_setzero_si256();
        __m128i acc4 = _mm_setzero_si128();
        for (int r = o.runBegin; r < o.runEnd; ++r) {
            const TRun& run = plan.runs[r];
            const Pixel* px = src + run.first;
            const std::int16_t* w = plan.w16.data() + run.woff;
            int k = 0;
            for (; k + 8 <= run.count; k += 8) {
                const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + k));
                const __m256i a = _mm256_shuffle_epi32(p, _MM_SHUFFLE(3, 1, 2, 0));
                const __m256i il = _mm256_unpacklo_epi8(a, _mm256_unpackhi_epi64(a, a));
                const __m256i wv = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k)));
                acc8 = _mm256_add_epi32(
                    acc8, _mm256_madd_epi16(_mm256_unpacklo_epi8(il, zero), _mm256_permutevar8x32_epi32(wv, pairLo)));
                acc8 = _mm256_add_epi32(
                    acc8, _mm256_madd_epi16(_mm256_unpackhi_epi8(il, zero), _mm256_permutevar8x32_epi32(wv, pairHi)));
            }
            acc4 = AccumulateRun(px + k, w + k, run.count - k, acc4);
        }
        acc4 = _mm_add_epi32(acc4, _mm_add_epi32(_mm256_castsi256_si128(acc8), _mm256_extracti128_si256(acc8, 1)));
        std::int32_t s[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s), acc4);
        out[i] = Divide(s, o.total);
    }
}

const bool HasAvx2 = [] {
    // This may run before the run-time library's own start-up code.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

// One source row through the horizontal plan into one work row.
void HorizontalRow(const TPlan& plan, const Pixel* src, Pixel* out)
{
    const std::size_t outs = plan.outs.size();
#if defined(ZEMBRIK_AVX2_DISPATCH)
    if (plan.fast && HasAvx2) {
        HorizontalRowAvx2(plan, src, out);
        return;
    }
#endif
    if (plan.fast) {
        for (std::size_t i = 0; i < outs; ++i) {
            const TOutTaps& o = plan.outs[i];
            std::int32_t s[4];
#if defined(__SSE2__)
            __m128i acc = _mm_setzero_si128();
            for (int r = o.runBegin; r < o.runEnd; ++r) {
                const TRun& run = plan.runs[r];
                acc = AccumulateRun(src + run.first, plan.w16.data() + run.woff, run.count, acc);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(s), acc);
#else
            s[0] = s[1] = s[2] = s[3] = 0;
            for (int r = o.runBegin; r < o.runEnd; ++r) {
                const TRun& run = plan.runs[r];
                const std::int16_t* w = plan.w16.data() + run.woff;
                for (int k = 0; k < run.count; ++k) {
                    const Pixel p = src[run.first + k];
                    for (int c = 0; c < 4; ++c)
                        s[c] += w[k] * Channel(p, c);
                }
            }
#endif
            out[i] = Divide(s, o.total);
        }
        return;
    }
    for (std::size_t i = 0; i < outs; ++i) {
        const TOutTaps& o = plan.outs[i];
        std::int64_t s[4] = {0, 0, 0, 0};
        for (int r = o.runBegin; r < o.runEnd; ++r) {
            const TRun& run = plan.runs[r];
            const std::int32_t* w = plan.w32.data() + run.woff;
            for (int k = 0; k < run.count; ++k) {
                const Pixel p = src[run.first + k];
                for (int c = 0; c < 4; ++c)
                    s[c] += static_cast<std::int64_t>(w[k]) * Channel(p, c);
            }
        }
        out[i] = Divide(s, o.total);
    }
}
namespace {

// ---- Worker threads of the horizontal pass ------------------------------

// What every worker of one horizontal pass reads: the plan, the source, the
// source row of each work row, and the work rows it writes.
struct TResampleHorizSharedFields {
    int ThreadsCount = 1;
    int DstWidth = 0;
    const TPlan* contrib = nullptr;
    const QImage* Src = nullptr;
    const int* SrcRows = nullptr;  // source row of work row k
    Pixel* Work = nullptr;         // DstWidth pixels per work row
};

// One band of work rows. Created idle; TIEThreadPool::Add starts it and Join
// waits for it.
class TResampleHorizThread {
public:
    TResampleHorizThread(int startY_, int rowCount_, const TResampleHorizSharedFields& sharedFields_, int threadIndex_)
            : sharedFields(sharedFields_), startY(startY_), rowCount(rowCount_), threadIndex(threadIndex_)
    {
    }
    TResampleHorizThread(const TResampleHorizThread&) = delete;
    TResampleHorizThread& operator=(const TResampleHorizThread&) = delete;
    ~TResampleHorizThread() { Wait(); }

    // Runs Execute on a new thread, or here when no thread can be had.
    void Start()
    {
        try {
            FThread = std::thread([this] { Execute(); });
        } catch (const std::system_error&) {
            Execute();
        }
    }
    void Wait()
    {
        if (FThread.joinable())
            FThread.join();
    }
    void Execute() const
    {
        const TResampleHorizSharedFields& f = sharedFields;
        const TPlan& plan = *f.contrib;
        // A cut reads a stretch of each row; the hardware does not guess the jump
        // to the next row's stretch, so it is asked for ahead of time. Whole rows
        // follow each other in memory and need no help.
        const bool prefetch = plan.spanFirst > 0 || plan.spanEnd < f.Src->width();
        for (int k = startY; k < startY + rowCount; ++k) {
#if defined(__SSE2__)
            if (prefetch && k + 1 < startY + rowCount) {
                const char* next = reinterpret_cast<const char*>(Row(*f.Src, f.SrcRows[k + 1]) + plan.spanFirst);
                const char* end = reinterpret_cast<const char*>(Row(*f.Src, f.SrcRows[k + 1]) + plan.spanEnd);
                for (; next < end; next += 64)
                    _mm_prefetch(next, _MM_HINT_T0);
            }
#endif
            HorizontalRow(plan, Row(*f.Src, f.SrcRows[k]), f.Work + static_cast<std::ptrdiff_t>(k) * f.DstWidth);
        }
    }
    int ThreadIndex() const
    {
        return threadIndex;
    }

private:
    TResampleHorizSharedFields sharedFields;
    int startY, rowCount, threadIndex;
    std::thread FThread;
};

// The workers of one pass: Add starts a worker, Join waits for all of them
// in order and frees them; the destructor joins what is left.
class TIEThreadPool {
public:
    TIEThreadPool() = default;
    TIEThreadPool(const TIEThreadPool&) = delete;
    TIEThreadPool& operator=(const TIEThreadPool&) = delete;
    ~TIEThreadPool() { Join(); }

    void Add(std::unique_ptr<TResampleHorizThread> thread)
    {
        fThreads.push_back(std::move(thread));
        fThreads.back()->Start();
    }
    void Join()
    {
        for (auto& t : fThreads)
            t->Wait();
        fThreads.clear();
    }

private:
    std::vector<std::unique_ptr<TResampleHorizThread>> fThreads;
};

// Below this many tap reads a pass runs on the calling thread: starting a
// thread costs more than it saves.
constexpr std::int64_t ThreadedPassMinTaps = 1 << 17;
constexpr int MaxHorizThreads = 8;

void HorizontalPass(const TPlan& plan, const QImage& src, const int* srcRows, int rows, Pixel* work)
{
    std::int64_t taps = 0;
    for (const TRun& r : plan.runs)
        taps += r.count;
    TResampleHorizSharedFields f;
    f.DstWidth = static_cast<int>(plan.outs.size());
    f.contrib = &plan;
    f.Src = &src;
    f.SrcRows = srcRows;
    f.Work = work;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    f.ThreadsCount = taps * rows < ThreadedPassMinTaps ? 1 : std::clamp(cores, 1, MaxHorizThreads);
    f.ThreadsCount = std::min(f.ThreadsCount, rows);
    if (f.ThreadsCount <= 1) {
        TResampleHorizThread(0, rows, f, 0).Execute();
        return;
    }
    // Rows are independent, so the split cannot change the result; the last
    // band takes the remainder.
    TIEThreadPool pool;
    const int band = rows / f.ThreadsCount;
    for (int k = 0; k < f.ThreadsCount; ++k) {
        const int count = k == f.ThreadsCount - 1 ? rows - k * band : band;
        pool.Add(std::make_unique<TResampleHorizThread>(k * band, count, f, k));
    }
    pool.Join();
}

// ---- Vertical pass ------------------------------------------------------

struct TVTap {
    int row;  // work row (virtual source row)
    int out;  // destination row
    std::int32_t weight;
};
}  // namespace

// True when the vertical sums fit 32 bits (and the weights 16, for the
// vectorised scatter).
bool VerticalSumsFit32(const TCListList& vlists)
{
    for (const TCList& l : vlists) {
        std::int64_t absSum = 0;
        for (int k = 0; k < l.n; ++k) {
            const std::int64_t w = l.p[k].weight;
            absSum += w < 0 ? -w : w;
            if (w < std::numeric_limits<std::int16_t>::min() || w > std::numeric_limits<std::int16_t>::max())
                return false;
        }
        if (absSum * 255 > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    return true;
}

// Sum of each destination row's taps, 0 counted as one.
std::vector<std::int32_t> VerticalTotals(const TCListList& vlists)
{
    std::vector<std::int32_t> vtotal(vlists.size());
    for (std::size_t r = 0; r < vlists.size(); ++r) {
        std::int64_t t = 0;
        for (int k = 0; k < vlists[r].n; ++k)
            t += vlists[r].p[k].weight;
        vtotal[r] = t == 0 ? ResampleWeightOne : static_cast<std::int32_t>(t);
    }
    return vtotal;
}

namespace {

// Bounds of the buffers one call keeps: the channel sums of a group of
// destination rows and the work rows of one band.
constexpr std::int64_t MaxAccValues = std::int64_t{1} << 22;
constexpr std::int64_t MaxWorkPixels = std::int64_t{1} << 22;

// The two passes over a source of vh rows seen through rowMap (identity
// without one); a column map is already folded into hplan.
//
// The vertical sums are integers, so they may be gathered in any order: the
// work rows are made band by band (workers in parallel) and each band is
// added into the sums of the destination rows that use it. Memory stays
// bounded whatever the sizes, and work rows no destination row reads are
// never made.
template <typename Sum>
void TwoPass(const QImage& src, const std::vector<int>* rowMap, int vh, QImage& dst, const TPlan& hplan,
             const TCListList& vlists)
{
    const int dw = dst.width(), dh = dst.height();
    const std::vector<std::int32_t> vtotal = VerticalTotals(vlists);
    const int groupRows = static_cast<int>(std::clamp<std::int64_t>(MaxAccValues / (4LL * dw), 1, dh));
    const int bandRows = static_cast<int>(std::clamp<std::int64_t>(MaxWorkPixels / dw, 1, vh));
    std::vector<Sum> acc;
    std::vector<TVTap> taps;
    std::vector<int> need, srcRows;
    std::vector<Pixel> work;
    for (int r0 = 0; r0 < dh; r0 += groupRows) {
        const int r1 = std::min(dh, r0 + groupRows);
        taps.clear();
        for (int r = r0; r < r1; ++r)
            for (int k = 0; k < vlists[r].n; ++k)
                taps.push_back({std::clamp(vlists[r].p[k].pixel, 0, vh - 1), r - r0, vlists[r].p[k].weight});
        std::sort(taps.begin(), taps.end(),
                  [](const TVTap& a, const TVTap& b) { return a.row != b.row ? a.row < b.row : a.out < b.out; });
        need.clear();
        for (const TVTap& t : taps)
            if (need.empty() || need.back() != t.row)
                need.push_back(t.row);
        acc.assign(static_cast<std::size_t>(r1 - r0) * dw * 4, 0);
        std::size_t ti = 0;
        for (std::size_t b0 = 0; b0 < need.size(); b0 += bandRows) {
            const int rows = static_cast<int>(std::min<std::size_t>(bandRows, need.size() - b0));
            srcRows.resize(rows);
            for (int k = 0; k < rows; ++k) {
                const int y = need[b0 + k];
                srcRows[k] = rowMap ? (*rowMap)[y] : y;
            }
            work.resize(static_cast<std::size_t>(rows) * dw);
            HorizontalPass(hplan, src, srcRows.data(), rows, work.data());
            for (int k = 0; k < rows; ++k) {
                const int y = need[b0 + k];
                const Pixel* wrow = work.data() + static_cast<std::size_t>(k) * dw;
                for (; ti < taps.size() && taps[ti].row == y; ++ti)
                    ScatterRow(wrow, dw, taps[ti].weight, acc.data() + static_cast<std::size_t>(taps[ti].out) * dw * 4);
            }
        }
        for (int r = r0; r < r1; ++r) {
            Pixel* out = RowW(dst, r);
            const Sum* a = acc.data() + static_cast<std::size_t>(r - r0) * dw * 4;
            for (int x = 0; x < dw; ++x) {
                const Sum s[4] = {a[4 * x], a[4 * x + 1], a[4 * x + 2], a[4 * x + 3]};
                out[x] = Divide(s, vtotal[r]);
            }
        }
    }
}

}  // namespace

void RunPasses(const QImage& src, const std::vector<int>* colMap, const std::vector<int>* rowMap, int vh,
               const TCListList& hlists, const TCListList& vlists, QImage& dst)
{
    const TPlan hplan = BuildPlan(hlists, colMap);
    const bool vfast = VerticalSumsFit32(vlists);
    dst.detach();
    if (vfast)
        TwoPass<std::int32_t>(src, rowMap, vh, dst, hplan, vlists);
    else
        TwoPass<std::int64_t>(src, rowMap, vh, dst, hplan, vlists);
}
std::vector<int> Clamped(const std::vector<int>& map, int n)
{
    std::vector<int> out(map);
    for (int& v : out)
        v = std::clamp(v, 0, n - 1);
    return out;
}

}  // namespace ResamplePass
