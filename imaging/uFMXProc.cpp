#include "imaging/uFMXProc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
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

// Resampling. The kernel-table resampler (ids 1..8) works in two passes,
// horizontal then vertical, with integer taps in 1/256 units; each pixel is
// divided by the total of its own taps, so a flat colour stays flat whatever
// the rounding of the taps.

namespace {

using Pixel = quint32;

// ---- Pictures ----------------------------------------------------------

// ARGB32 as it is; RGB32 has the same layout with alpha always 0xFF, so it is
// read directly; anything else (grey, indexed, 16-bit, premultiplied) is
// converted once.
QImage AsArgb32(const QImage& img) {
  if (img.format() == QImage::Format_ARGB32 || img.format() == QImage::Format_RGB32) return img;
  return img.convertToFormat(QImage::Format_ARGB32);
}

// Makes dst an ARGB32 picture of its current size (content undefined unless
// it already was one).
void EnsureArgb32(QImage& dst) {
  if (!dst.isNull() && dst.format() != QImage::Format_ARGB32) {
    dst = QImage(dst.size(), QImage::Format_ARGB32);
  }
}

bool Empty(const QImage& img) { return img.isNull() || img.width() <= 0 || img.height() <= 0; }

const Pixel* Row(const QImage& img, int y) {
  return reinterpret_cast<const Pixel*>(img.constScanLine(y));
}
Pixel* RowW(QImage& img, int y) { return reinterpret_cast<Pixel*>(img.scanLine(y)); }

constexpr int Channel(Pixel p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFFu); }
constexpr Pixel Pack(int b, int g, int r, int a) {
  return static_cast<Pixel>(b) | (static_cast<Pixel>(g) << 8) | (static_cast<Pixel>(r) << 16) |
         (static_cast<Pixel>(a) << 24);
}

// Copies src into dst as ARGB32 (dst takes src's size).
void CopyInto(const QImage& src, QImage& dst) {
  dst = src.convertToFormat(QImage::Format_ARGB32);
}

// ---- Kernels (ids 1..8) -------------------------------------------------

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}
double Hermite(double x) {
  x = std::fabs(x);
  return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}
double Bell(double x) {
  x = std::fabs(x);
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) {
    const double t = x - 1.5;
    return 0.5 * t * t;
  }
  return 0.0;
}
double BSpline(double x) {
  x = std::fabs(x);
  if (x < 1.0) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
  if (x < 2.0) {
    const double t = 2.0 - x;
    return t * t * t / 6.0;
  }
  return 0.0;
}
double Sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}
double Lanczos3(double x) { return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0; }
double Mitchell(double x) {
  x = std::fabs(x);
  const double x2 = x * x, x3 = x2 * x;
  if (x < 1.0) return (7.0 * x3 - 12.0 * x2 + 16.0 / 3.0) / 6.0;
  if (x < 2.0) return (-(7.0 / 3.0) * x3 + 12.0 * x2 - 20.0 * x + 32.0 / 3.0) / 6.0;
  return 0.0;
}
double Box(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }
double Linear(double x) {
  if (x >= -1.0 && x < 0.0) return 1.0 + x;
  if (x >= 0.0 && x < 1.0) return 1.0 - x;
  return 0.0;
}

struct TKernel {
  double (*f)(double);
  double support;
};
// Indexed by filter id; slot 0 (nearest) has no kernel.
constexpr std::array<TKernel, 9> Kernels{{
    {nullptr, 0.0},
    {Triangle, 1.0},
    {Hermite, 1.0},
    {Bell, 1.5},
    {BSpline, 2.0},
    {Lanczos3, 3.0},
    {Mitchell, 2.0},
    {Box, 1.0},
    {Linear, 1.0},
}};

// When shrinking by more than this factor every 1/256 tap of a kernel whose
// peak is at most 1 rounds to 0: |f| * 256 / fscale < 0.5.
constexpr double VanishingShrink = 2.0 * ResampleWeightOne;
// Such lists are built as if the factor were this one instead (taps of at
// most 2/256): coarse, but every source pixel under the kernel's main lobe
// still counts, where the plain rule would leave the pixel without any tap.
constexpr double FallbackShrink = ResampleWeightOne / 2.0;

std::int64_t MirrorIndex(std::int64_t j, std::int64_t n) {
  std::int64_t k = j;
  if (j < 0) k = -j;
  else if (j >= n) k = 2 * n - 1 - j;
  return std::clamp<std::int64_t>(k, 0, n - 1);
}

// ---- Pass plans ---------------------------------------------------------
//
// A contributor list is turned into runs of consecutive source pixels with
// one weight per pixel: taps that land on the same pixel (mirrored edges, a
// stretched cut) are merged, which leaves every integer sum unchanged, and the
// inner loop walks contiguous memory.

// Gaps of up to this many pixels inside a list are bridged with weight 0.
constexpr int RunGap = 8;

struct TRun {
  int first;  // source index of the run's first pixel
  int count;
  int woff;   // offset of its weights
};
struct TOutTaps {
  int runBegin, runEnd;
  std::int32_t total;  // sum of the taps, 0 counted as 256
};
struct TPlan {
  std::vector<TOutTaps> outs;
  std::vector<TRun> runs;
  std::vector<std::int32_t> w32;
  std::vector<std::int16_t> w16;
  // Weights fit 16 bits and every weighted sum of 8-bit values fits 32 bits.
  bool fast = true;
  // Source pixels the plan reads: spanFirst .. spanEnd - 1.
  int spanFirst = 0, spanEnd = 0;
};

TPlan BuildPlan(const TCListList& lists, const std::vector<int>* map) {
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
    std::sort(taps.begin(), taps.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    TOutTaps out{static_cast<int>(plan.runs.size()), 0,
                 total == 0 ? ResampleWeightOne : static_cast<std::int32_t>(total)};
    std::int64_t absSum = 0;
    std::size_t t = 0;
    while (t < taps.size()) {
      TRun run{taps[t].first, 0, static_cast<int>(plan.w32.size())};
      int next = run.first;  // source index the run's next weight is for
      while (t < taps.size() && taps[t].first - next <= RunGap) {
        for (; next < taps[t].first; ++next) plan.w32.push_back(0);
        std::int64_t w = 0;
        for (; t < taps.size() && taps[t].first == next; ++t) w += taps[t].second;
        plan.w32.push_back(static_cast<std::int32_t>(w));
        absSum += w < 0 ? -w : w;
        if (w < std::numeric_limits<std::int16_t>::min() ||
            w > std::numeric_limits<std::int16_t>::max())
          plan.fast = false;
        ++next;
      }
      run.count = next - run.first;
      plan.runs.push_back(run);
    }
    if (absSum * 255 > std::numeric_limits<std::int32_t>::max()) plan.fast = false;
    out.runEnd = static_cast<int>(plan.runs.size());
    plan.outs.push_back(out);
  }
  if (plan.fast) plan.w16.assign(plan.w32.begin(), plan.w32.end());
  if (!plan.runs.empty()) {
    plan.spanFirst = std::numeric_limits<int>::max();
    for (const TRun& r : plan.runs) {
      plan.spanFirst = std::min(plan.spanFirst, r.first);
      plan.spanEnd = std::max(plan.spanEnd, r.first + r.count);
    }
  }
  return plan;
}

// ---- Horizontal pass ----------------------------------------------------

#if defined(__SSE2__)
// Adds weight * channel over a run of pixels to acc (int32 lanes B, G, R, A).
// Two pixels' channels are interleaved so that one multiply-add handles a
// pair of taps.
inline __m128i AccumulateRun(const Pixel* px, const std::int16_t* w, int count, __m128i acc) {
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
    const __m128i p = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px[k])), zero), zero);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(p, _mm_set1_epi32(static_cast<std::uint16_t>(w[k]))));
  }
  return acc;
}
#endif

template <typename Sum>
Pixel Divide(const Sum (&s)[4], std::int32_t total) {
  int c[4];
  for (int i = 0; i < 4; ++i) {
    // Integer division truncates toward zero; the clamp comes after.
    const Sum q = s[i] / total;
    c[i] = q < 0 ? 0 : (q > 255 ? 255 : static_cast<int>(q));
  }
  return Pack(c[0], c[1], c[2], c[3]);
}

#if defined(ZEMBRIK_AVX2_DISPATCH)
// HorizontalRow's fast sums eight taps at a time: each 128-bit half does what
// AccumulateRun does for four pixels, with its own pair of weights.
__attribute__((target("avx2"))) void HorizontalRowAvx2(const TPlan& plan, const Pixel* src, Pixel* out) {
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

// One source row through the horizontal plan into one work row.
void HorizontalRow(const TPlan& plan, const Pixel* src, Pixel* out) {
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
          for (int c = 0; c < 4; ++c) s[c] += w[k] * Channel(p, c);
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
        for (int c = 0; c < 4; ++c) s[c] += static_cast<std::int64_t>(w[k]) * Channel(p, c);
      }
    }
    out[i] = Divide(s, o.total);
  }
}

}  // namespace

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
  TResampleHorizThread(int startY_, int rowCount_, const TResampleHorizSharedFields& sharedFields_,
                       int threadIndex_)
      : sharedFields(sharedFields_), startY(startY_), rowCount(rowCount_), threadIndex(threadIndex_) {}
  TResampleHorizThread(const TResampleHorizThread&) = delete;
  TResampleHorizThread& operator=(const TResampleHorizThread&) = delete;
  ~TResampleHorizThread() { Wait(); }

  // Runs Execute on a new thread, or here when no thread can be had.
  void Start() {
    try {
      FThread = std::thread([this] { Execute(); });
    } catch (const std::system_error&) {
      Execute();
    }
  }
  void Wait() {
    if (FThread.joinable()) FThread.join();
  }
  void Execute() const {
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
        for (; next < end; next += 64) _mm_prefetch(next, _MM_HINT_T0);
      }
#endif
      HorizontalRow(plan, Row(*f.Src, f.SrcRows[k]), f.Work + static_cast<std::ptrdiff_t>(k) * f.DstWidth);
    }
  }
  int ThreadIndex() const { return threadIndex; }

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

  void Add(std::unique_ptr<TResampleHorizThread> thread) {
    fThreads.push_back(std::move(thread));
    fThreads.back()->Start();
  }
  void Join() {
    for (auto& t : fThreads) t->Wait();
    fThreads.clear();
  }

 private:
  std::vector<std::unique_ptr<TResampleHorizThread>> fThreads;
};

namespace {

// Below this many tap reads a pass runs on the calling thread: starting a
// thread costs more than it saves.
constexpr std::int64_t ThreadedPassMinTaps = 1 << 17;
constexpr int MaxHorizThreads = 8;

void HorizontalPass(const TPlan& plan, const QImage& src, const int* srcRows, int rows,
                    Pixel* work) {
  std::int64_t taps = 0;
  for (const TRun& r : plan.runs) taps += r.count;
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
  int row;     // work row (virtual source row)
  int out;     // destination row
  std::int32_t weight;
};

#if defined(__SSE2__)
// acc[4x + c] += weight * channel c of row[x], for x < n.
inline void ScatterRow(const Pixel* row, int n, std::int32_t weight, std::int32_t* acc) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wv = _mm_set1_epi32(static_cast<std::uint16_t>(weight));
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
    const __m128i q[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                          _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
    for (int k = 0; k < 4; ++k) {
      __m128i* a = reinterpret_cast<__m128i*>(acc + 4 * (x + k));
      _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), _mm_madd_epi16(q[k], wv)));
    }
  }
  for (; x < n; ++x) {
    for (int c = 0; c < 4; ++c) acc[4 * x + c] += weight * Channel(row[x], c);
  }
}
#else
inline void ScatterRow(const Pixel* row, int n, std::int32_t weight, std::int32_t* acc) {
  for (int x = 0; x < n; ++x)
    for (int c = 0; c < 4; ++c) acc[4 * x + c] += weight * Channel(row[x], c);
}
#endif
inline void ScatterRow(const Pixel* row, int n, std::int32_t weight, std::int64_t* acc) {
  for (int x = 0; x < n; ++x)
    for (int c = 0; c < 4; ++c) acc[4 * x + c] += static_cast<std::int64_t>(weight) * Channel(row[x], c);
}

// True when the vertical sums fit 32 bits (and the weights 16, for the
// vectorised scatter).
bool VerticalSumsFit32(const TCListList& vlists) {
  for (const TCList& l : vlists) {
    std::int64_t absSum = 0;
    for (int k = 0; k < l.n; ++k) {
      const std::int64_t w = l.p[k].weight;
      absSum += w < 0 ? -w : w;
      if (w < std::numeric_limits<std::int16_t>::min() || w > std::numeric_limits<std::int16_t>::max())
        return false;
    }
    if (absSum * 255 > std::numeric_limits<std::int32_t>::max()) return false;
  }
  return true;
}

// Sum of each destination row's taps, 0 counted as one.
std::vector<std::int32_t> VerticalTotals(const TCListList& vlists) {
  std::vector<std::int32_t> vtotal(vlists.size());
  for (std::size_t r = 0; r < vlists.size(); ++r) {
    std::int64_t t = 0;
    for (int k = 0; k < vlists[r].n; ++k) t += vlists[r].p[k].weight;
    vtotal[r] = t == 0 ? ResampleWeightOne : static_cast<std::int32_t>(t);
  }
  return vtotal;
}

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
void TwoPass(const QImage& src, const std::vector<int>* rowMap, int vh, QImage& dst,
             const TPlan& hplan, const TCListList& vlists) {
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
    std::sort(taps.begin(), taps.end(), [](const TVTap& a, const TVTap& b) {
      return a.row != b.row ? a.row < b.row : a.out < b.out;
    });
    need.clear();
    for (const TVTap& t : taps)
      if (need.empty() || need.back() != t.row) need.push_back(t.row);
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

void RunPasses(const QImage& src, const std::vector<int>* colMap, const std::vector<int>* rowMap,
               int vh, const TCListList& hlists, const TCListList& vlists, QImage& dst) {
  const TPlan hplan = BuildPlan(hlists, colMap);
  const bool vfast = VerticalSumsFit32(vlists);
  dst.detach();
  if (vfast) TwoPass<std::int32_t>(src, rowMap, vh, dst, hplan, vlists);
  else TwoPass<std::int64_t>(src, rowMap, vh, dst, hplan, vlists);
}

void ResampleKernel(const QImage& src, const std::vector<int>* colMap, int vw,
                    const std::vector<int>* rowMap, int vh, QImage& dst, TResampleFilter filter) {
  const TCListList hlists = MakeContributors(vw, dst.width(), filter);
  const TCListList vlists = MakeContributors(vh, dst.height(), filter);
  if (hlists.empty() || vlists.empty()) return;
  RunPasses(src, colMap, rowMap, vh, hlists, vlists, dst);
}

}  // namespace

// ---- Contributor lists --------------------------------------------------

TCListList MakeContributors(int n, int m, TResampleFilter filter) {
  if (filter < rfTriangle || filter > rfLinear || n < 1 || m < 1) return {};
  const TKernel& k = Kernels[filter];
  // The first and the last destination pixels sit exactly on the first and
  // the last source pixels.
  const double scale = (n == 1 || m == 1) ? static_cast<double>(m) / n
                                          : static_cast<double>(m - 1) / (n - 1);
  TCListList lists(m);
  for (int i = 0; i < m; ++i) {
    TCList& list = lists[i];
    const double center = i / scale;
    auto build = [&](double radius, auto weightOf) {
      const std::int64_t left = static_cast<std::int64_t>(std::floor(center - radius));
      const std::int64_t right = static_cast<std::int64_t>(std::ceil(center + radius));
      for (std::int64_t j = left; j <= right; ++j) {
        // Rounded to nearest, halves to even (the default rounding mode).
        const double w = std::nearbyint(weightOf(static_cast<double>(j)));
        if (w == 0.0) continue;
        list.p.push_back({static_cast<std::int32_t>(MirrorIndex(j, n)), static_cast<std::int32_t>(w)});
      }
    };
    if (scale >= 1.0) {
      build(k.support, [&](double j) { return k.f(center - j) * ResampleWeightOne; });
    } else {
      const double fscale = 1.0 / scale;
      const double radius = k.support / scale;
      if (fscale <= VanishingShrink) {
        build(radius, [&](double j) { return k.f((center - j) / fscale) * ResampleWeightOne / fscale; });
      }
      if (list.p.empty()) {
        build(radius, [&](double j) { return k.f((center - j) / fscale) * ResampleWeightOne / FallbackShrink; });
      }
    }
    if (list.p.empty()) {
      list.p.push_back({static_cast<std::int32_t>(MirrorIndex(std::llround(center), n)), ResampleWeightOne});
    }
    list.n = static_cast<std::int32_t>(list.p.size());
  }
  return lists;
}

// ---- Entry points -------------------------------------------------------

void ResizeBitmap(QImage& bitmap, int width, int height, TResampleFilter filter) {
  if (Empty(bitmap) || (bitmap.width() == width && bitmap.height() == height)) return;
  QImage temp;
  ResampleToSize(bitmap, temp, width, height, filter);
  if (!temp.isNull()) bitmap = std::move(temp);
}

void ResampleToSize(const QImage& src0, QImage& dst, int width, int height, TResampleFilter filter) {
  if (Empty(src0) || (width < 0 && height < 0)) return;
  // Holds the pixels even when src0 and dst are the same picture.
  const QImage src = src0;
  const std::int64_t sw = src.width(), sh = src.height();
  std::int64_t w = width == -1 ? sw * height / sh : (width == 0 ? sw : std::abs(std::int64_t{width}));
  w = std::max<std::int64_t>(w, 1);
  std::int64_t h = height == -1 ? sh * w / sw : (height == 0 ? sh : std::abs(std::int64_t{height}));
  h = std::max<std::int64_t>(h, 1);
  if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max()) return;
  QImage sized(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
  if (sized.isNull()) return;  // no memory for it
  // A new picture starts transparent, so a method that writes nothing leaves
  // a defined result.
  sized.fill(0);
  dst = std::move(sized);
  ResampleInto(src, dst, filter);
}

void ResampleInto(const QImage& src, QImage& dst, TResampleFilter filter) {
  if (src.size() == dst.size()) {
    if (!src.isNull()) CopyInto(src, dst);
    return;
  }
  if (Empty(src) || Empty(dst)) return;
  if (filter == rfNearest) ResizeNearest(src, dst);
  else ResampleFiltered(src, dst, filter);
}

void ResizeNearest(const QImage& src0, QImage& dst) {
  if (Empty(src0) || Empty(dst)) return;
  const QImage src = AsArgb32(src0);
  EnsureArgb32(dst);
  const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
  const double xr = static_cast<double>(sw) / dw, yr = static_cast<double>(sh) / dh;
  std::vector<int> sx(dw);
  for (int x = 0; x < dw; ++x) sx[x] = std::min(static_cast<int>(x * xr), sw - 1);
  for (int y = 0; y < dh; ++y) {
    const Pixel* in = Row(src, std::min(static_cast<int>(y * yr), sh - 1));
    Pixel* out = RowW(dst, y);
    for (int x = 0; x < dw; ++x) out[x] = in[sx[x]];
  }
}

void ResampleFiltered(const QImage& src0, QImage& dst, TResampleFilter filter) {
  if (Empty(src0) || Empty(dst) || filter == rfNearest || filter > rfAreaCubic) return;
  // The local picture shares src0's pixels; writing dst detaches it, so dst
  // may even be src0 itself.
  const QImage src = AsArgb32(src0);
  EnsureArgb32(dst);
  if (src.width() == 1 && src.height() == 1) {
    // Every filter keeps a flat colour, and one pixel is one.
    dst.fill(Row(src, 0)[0]);
    return;
  }
  switch (filter) {
    case rfFastLinear: ResampleFastLinear(src, dst); return;
    case rfAreaLinear: ResampleArea(src, dst, false); return;
    case rfAreaCubic: ResampleArea(src, dst, true); return;
    default: ResampleKernel(src, nullptr, src.width(), nullptr, src.height(), dst, filter); return;
  }
}

namespace {
// The cut's own size needs no filtering and a one-pixel cut is flat; both
// give what the filter would, as for an uncut picture.
bool MappedShortcut(const QImage& src, const std::vector<int>& cols, const std::vector<int>& rows,
                    QImage& dst) {
  const int vw = static_cast<int>(cols.size()), vh = static_cast<int>(rows.size());
  if (vw == dst.width() && vh == dst.height()) {
    for (int y = 0; y < vh; ++y) {
      const Pixel* in = Row(src, rows[y]);
      Pixel* out = RowW(dst, y);
      for (int x = 0; x < vw; ++x) out[x] = in[cols[x]];
    }
    return true;
  }
  if (vw == 1 && vh == 1) {
    dst.fill(Row(src, rows[0])[cols[0]]);
    return true;
  }
  return false;
}

std::vector<int> Clamped(const std::vector<int>& map, int n) {
  std::vector<int> out(map);
  for (int& v : out) v = std::clamp(v, 0, n - 1);
  return out;
}
}  // namespace

void ResampleMapped(const QImage& src0, const std::vector<int>& colMap, const std::vector<int>& rowMap,
                    QImage& dst, TResampleFilter filter) {
  if (Empty(src0) || Empty(dst) || colMap.empty() || rowMap.empty()) return;
  if (filter < rfTriangle || filter > rfLinear) return;
  const QImage src = AsArgb32(src0);
  EnsureArgb32(dst);
  const std::vector<int> cols = Clamped(colMap, src.width()), rows = Clamped(rowMap, src.height());
  if (MappedShortcut(src, cols, rows, dst)) return;
  ResampleKernel(src, &cols, static_cast<int>(cols.size()), &rows, static_cast<int>(rows.size()), dst, filter);
}

void ResampleMapped(const QImage& src0, const std::vector<int>& colMap, const std::vector<int>& rowMap,
                    QImage& dst, const TCListList& hlists, const TCListList& vlists) {
  if (Empty(src0) || Empty(dst) || colMap.empty() || rowMap.empty()) return;
  if (hlists.size() != static_cast<std::size_t>(dst.width()) ||
      vlists.size() != static_cast<std::size_t>(dst.height()))
    return;
  const QImage src = AsArgb32(src0);
  EnsureArgb32(dst);
  const std::vector<int> cols = Clamped(colMap, src.width()), rows = Clamped(rowMap, src.height());
  if (MappedShortcut(src, cols, rows, dst)) return;
  RunPasses(src, &cols, &rows, static_cast<int>(rows.size()), hlists, vlists, dst);
}

void ResampleContributors(const QImage& src0, const TCListList& hlists, const TCListList& vlists,
                          QImage& dst) {
  if (Empty(src0) || Empty(dst)) return;
  if (hlists.size() != static_cast<std::size_t>(dst.width()) ||
      vlists.size() != static_cast<std::size_t>(dst.height()))
    return;
  const QImage src = AsArgb32(src0);
  EnsureArgb32(dst);
  // Taps outside the picture are brought to its edge, as the lists'
  // own mirroring would.
  auto fit = [](const TCListList& lists, int n) {
    TCListList out(lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const int count = std::clamp<int>(lists[i].n, 0, static_cast<int>(lists[i].p.size()));
      for (int k = 0; k < count; ++k)
        out[i].p.push_back({std::clamp(lists[i].p[k].pixel, 0, n - 1), lists[i].p[k].weight});
      out[i].n = count;
    }
    return out;
  };
  RunPasses(src, nullptr, nullptr, src.height(), fit(hlists, src.width()), fit(vlists, src.height()), dst);
}

// ---- Id 9: fixed-point linear blend / box mean --------------------------

namespace {
// Fraction bits of the blend weights.
constexpr int FastLinearBits = 17;
constexpr double FastLinearOne = 1 << FastLinearBits;

Pixel Blend(Pixel a, Pixel b, int frac) {
  int c[4];
  for (int k = 0; k < 4; ++k) {
    const int ca = Channel(a, k), cb = Channel(b, k);
    // Arithmetic shift: the quotient rounds toward minus infinity.
    c[k] = ca + (((cb - ca) * frac) >> FastLinearBits);
  }
  return Pack(c[0], c[1], c[2], c[3]);
}

template <typename At>
Pixel Mean(int first, int last, At at) {
  std::int64_t s[4] = {0, 0, 0, 0};
  for (int k = first; k <= last; ++k) {
    const Pixel p = at(k);
    for (int c = 0; c < 4; ++c) s[c] += Channel(p, c);
  }
  const std::int64_t n = last - first + 1;
  return Pack(static_cast<int>(s[0] / n), static_cast<int>(s[1] / n), static_cast<int>(s[2] / n),
              static_cast<int>(s[3] / n));
}
}  // namespace

void ResampleFastLinear(const QImage& src0, QImage& dst) {
  if (Empty(src0) || Empty(dst)) return;
  const QImage src = AsArgb32(src0);
  EnsureArgb32(dst);
  const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
  const double sx = static_cast<double>(dw) / sw, sy = static_cast<double>(dh) / sh;
  if (sx == 1.0 && sy == 1.0) {
    CopyInto(src, dst);
    return;
  }
  std::vector<int> left(dw), frac(dw), last(dw);
  for (int i = 0; i < dw; ++i) {
    const double pos = i / sx;
    left[i] = std::clamp(static_cast<int>(pos), 0, sw - 1);
    frac[i] = static_cast<int>((pos - left[i]) * FastLinearOne);
    // The small term keeps an exact boundary from truncating one pixel short.
    last[i] = std::clamp(static_cast<int>(std::min(i + 1, dw - 1) / sx + 1e-10), left[i], sw - 1);
  }
  std::vector<Pixel> work(static_cast<std::size_t>(dw) * sh);
  for (int y = 0; y < sh; ++y) {
    const Pixel* in = Row(src, y);
    Pixel* out = work.data() + static_cast<std::size_t>(y) * dw;
    for (int i = 0; i < dw; ++i) {
      out[i] = sx > 1.0 ? Blend(in[left[i]], in[std::min(left[i] + 1, sw - 1)], frac[i])
                        : Mean(left[i], last[i], [in](int k) { return in[k]; });
    }
  }
  for (int j = 0; j < dh; ++j) {
    Pixel* out = RowW(dst, j);
    if (sy > 1.0) {
      const double pos = j / sy;
      const int top = std::clamp(static_cast<int>(pos), 0, sh - 1);
      const int f = static_cast<int>((pos - top) * FastLinearOne);
      const int bottom = top + 1 < sh ? top + 1 : top;
      const Pixel* a = work.data() + static_cast<std::size_t>(top) * dw;
      const Pixel* b = work.data() + static_cast<std::size_t>(bottom) * dw;
      for (int x = 0; x < dw; ++x) out[x] = Blend(a[x], b[x], f);
    } else {
      const int first = std::clamp(static_cast<int>(j / sy), 0, sh - 1);
      const int lastRow = std::clamp(static_cast<int>(std::min(j + 1, dh - 1) / sy), first, sh - 1);
      for (int x = 0; x < dw; ++x) {
        out[x] = Mean(first, lastRow,
                      [&](int k) { return work[static_cast<std::size_t>(k) * dw + x]; });
      }
    }
  }
}

// ---- Ids 10 and 11: area-weighted means ---------------------------------

int CubicInterpolate(int pm1, int p0, int p1, int p2, double t) {
  // Cubic convolution with a = -1.
  auto w = [](double d) {
    d = std::fabs(d);
    if (d <= 1.0) return d * d * d - 2.0 * d * d + 1.0;
    if (d <= 2.0) return -d * d * d + 5.0 * d * d - 8.0 * d + 4.0;
    return 0.0;
  };
  const double s = pm1 * w(t + 1.0) + p0 * w(t) + p1 * w(t - 1.0) + p2 * w(t - 2.0);
  return ClampByte(static_cast<int>(std::nearbyint(std::clamp(s, -1024.0, 1024.0))));
}

namespace {
// One piece of an axis: a stretch that lies in one source pixel and one
// destination pixel.
struct TPiece {
  double size;  // width or height
  double frac;  // where the piece ends inside its source pixel (1 = its end)
  int src;      // source pixel
  int dst;      // destination pixel
  bool closes;  // the piece ends its destination pixel
};

// Destination boundaries (multiples of b) merged with the source ones; a
// destination boundary closer than 1e-4 before a source boundary wins.
std::vector<TPiece> Pieces(int n, int m, double b) {
  std::vector<TPiece> pieces;
  pieces.reserve(static_cast<std::size_t>(n) + m);
  int k = 0, d = 0;
  double pos = 0.0;
  while (d < m && k < n) {
    const double dEnd = (d + 1) * b;
    const double sEnd = k + 1.0;
    if (sEnd + 0.0001 >= dEnd) {
      pieces.push_back({dEnd - pos, dEnd - k, k, d, true});
      pos = dEnd;
      ++d;
    } else {
      pieces.push_back({sEnd - pos, 1.0, k, d, false});
      pos = sEnd;
      ++k;
    }
  }
  // Rounding may use up the source a hair before the last destination
  // boundary; the last piece then closes its pixel all the same.
  if (!pieces.empty()) pieces.back().closes = true;
  return pieces;
}
}  // namespace

void ResampleArea(const QImage& src0, QImage& dst, bool cubic) {
  if (Empty(src0) || Empty(dst)) return;
  const QImage src = AsArgb32(src0);
  EnsureArgb32(dst);
  const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
  const double bx = static_cast<double>(sw) / dw, by = static_cast<double>(sh) / dh;
  const bool ix = bx < 1.0, iy = by < 1.0;
  const std::vector<TPiece> xp = Pieces(sw, dw, bx), yp = Pieces(sh, dh, by);
  const double norm = 1.0 / (bx * by);
  auto cx = [sw](int x) { return std::clamp(x, 0, sw - 1); };
  auto cy = [sh](int y) { return std::clamp(y, 0, sh - 1); };
  std::vector<double> sums(static_cast<std::size_t>(dw) * 4, 0.0);
  for (const TPiece& py : yp) {
    const int y = py.src;
    // The source rows y - 1 .. y + 2, edges repeated.
    const Pixel* rows[4] = {Row(src, cy(y - 1)), Row(src, y), Row(src, cy(y + 1)), Row(src, cy(y + 2))};
    const double v = py.frac;
    for (const TPiece& px : xp) {
      const int x = px.src;
      const int xs[4] = {cx(x - 1), x, cx(x + 1), cx(x + 2)};
      const double h = px.frac;
      const double area = px.size * py.size;
      double* s = sums.data() + static_cast<std::size_t>(px.dst) * 4;
      for (int c = 0; c < 4; ++c) {
        auto P = [&](int r, int col) { return Channel(rows[r][xs[col]], c); };
        double value;
        if (!cubic) {
          if (ix && iy)
            value = (1 - v) * ((1 - h) * P(1, 1) + h * P(1, 2)) + v * ((1 - h) * P(2, 1) + h * P(2, 2));
          else if (ix) value = (1 - h) * P(1, 1) + h * P(1, 2);
          else if (iy) value = (1 - v) * P(1, 1) + v * P(2, 1);
          else value = P(1, 1);
        } else {
          auto rowAt = [&](int r) { return CubicInterpolate(P(r, 0), P(r, 1), P(r, 2), P(r, 3), h); };
          if (ix && iy) value = CubicInterpolate(rowAt(0), rowAt(1), rowAt(2), rowAt(3), v);
          else if (ix) value = rowAt(1);
          else if (iy) value = CubicInterpolate(P(0, 1), P(1, 1), P(2, 1), P(3, 1), v);
          else value = P(1, 1);
        }
        s[c] += area * value;
      }
    }
    if (py.closes) {
      Pixel* out = RowW(dst, py.dst);
      for (int x = 0; x < dw; ++x) {
        int c[4];
        for (int k = 0; k < 4; ++k)
          c[k] = ClampByte(static_cast<int>(std::nearbyint(std::clamp(sums[4 * x + k] * norm, -1.0, 256.0))));
        out[x] = Pack(c[0], c[1], c[2], c[3]);
      }
      std::fill(sums.begin(), sums.end(), 0.0);
    }
  }
}

// ---- Row by row ---------------------------------------------------------

struct TRowResampler::TState {
  int dw = 0, dh = 0;
  bool valid = false;
  // MappedShortcut's two cases: the cut's own size, and one pixel.
  enum { Filter, Copy, Flat } mode = Filter;
  std::vector<int> cols, rows;
  TPlan hplan;
  bool vfast = true;
  std::vector<std::int32_t> vtotal;
  // The vertical taps by source row: which destination row adds which work
  // row with what weight. For Copy, weight is unused and out is the row.
  struct TTap {
    int srcRow, out;
    std::int32_t weight;
  };
  std::vector<TTap> taps;
  std::size_t next = 0;
  std::vector<std::int32_t> acc32;
  std::vector<std::int64_t> acc64;
  std::vector<Pixel> work;
  QImage out;
};

TRowResampler::TRowResampler(int srcWidth, int srcHeight, const std::vector<int>& colMap,
                             const std::vector<int>& rowMap, const TCListList& hlists,
                             const TCListList& vlists)
    : d(std::make_unique<TState>()) {
  TState& s = *d;
  s.dw = static_cast<int>(hlists.size());
  s.dh = static_cast<int>(vlists.size());
  if (s.dw <= 0 || s.dh <= 0) return;
  s.out = QImage(s.dw, s.dh, QImage::Format_ARGB32);
  if (s.out.isNull()) return;
  s.out.fill(0);
  if (srcWidth <= 0 || srcHeight <= 0 || colMap.empty() || rowMap.empty()) return;
  s.valid = true;
  s.cols = Clamped(colMap, srcWidth);
  s.rows = Clamped(rowMap, srcHeight);
  const int vw = static_cast<int>(s.cols.size()), vh = static_cast<int>(s.rows.size());
  if (vw == s.dw && vh == s.dh) {
    s.mode = TState::Copy;
    for (int j = 0; j < vh; ++j) s.taps.push_back({s.rows[j], j, 0});
  } else if (vw == 1 && vh == 1) {
    s.mode = TState::Flat;
    s.taps.push_back({s.rows[0], 0, 0});
  } else {
    s.hplan = BuildPlan(hlists, &s.cols);
    s.vfast = VerticalSumsFit32(vlists);
    s.vtotal = VerticalTotals(vlists);
    for (int r = 0; r < s.dh; ++r)
      for (int k = 0; k < vlists[r].n; ++k)
        s.taps.push_back({s.rows[std::clamp(vlists[r].p[k].pixel, 0, vh - 1)], r, vlists[r].p[k].weight});
    const std::size_t values = static_cast<std::size_t>(s.dw) * s.dh * 4;
    if (s.vfast) s.acc32.assign(values, 0);
    else s.acc64.assign(values, 0);
    s.work.resize(s.dw);
  }
  std::stable_sort(s.taps.begin(), s.taps.end(),
                   [](const TState::TTap& a, const TState::TTap& b) { return a.srcRow < b.srcRow; });
}

TRowResampler::~TRowResampler() = default;
TRowResampler::TRowResampler(TRowResampler&&) noexcept = default;
TRowResampler& TRowResampler::operator=(TRowResampler&&) noexcept = default;

int TRowResampler::FirstRow() const {
  return d->taps.empty() ? 0 : d->taps.front().srcRow;
}

int TRowResampler::EndRow() const {
  return d->taps.empty() ? 0 : d->taps.back().srcRow + 1;
}

void TRowResampler::AddRow(int y, const quint32* row) {
  TState& s = *d;
  if (!s.valid) return;
  while (s.next < s.taps.size() && s.taps[s.next].srcRow < y) ++s.next;
  if (s.next == s.taps.size() || s.taps[s.next].srcRow != y) return;
  switch (s.mode) {
    case TState::Copy:
      for (; s.next < s.taps.size() && s.taps[s.next].srcRow == y; ++s.next) {
        Pixel* out = RowW(s.out, s.taps[s.next].out);
        for (int x = 0; x < s.dw; ++x) out[x] = row[s.cols[x]];
      }
      return;
    case TState::Flat:
      s.out.fill(row[s.cols[0]]);
      ++s.next;
      return;
    case TState::Filter:
      break;
  }
  HorizontalRow(s.hplan, row, s.work.data());
  const std::size_t stride = static_cast<std::size_t>(s.dw) * 4;
  for (; s.next < s.taps.size() && s.taps[s.next].srcRow == y; ++s.next) {
    const TState::TTap& t = s.taps[s.next];
    if (s.vfast) ScatterRow(s.work.data(), s.dw, t.weight, s.acc32.data() + t.out * stride);
    else ScatterRow(s.work.data(), s.dw, t.weight, s.acc64.data() + t.out * stride);
  }
}

QImage TRowResampler::Result() const {
  const TState& s = *d;
  if (!s.valid || s.mode != TState::Filter) return s.out;
  QImage out = s.out.copy();
  for (int r = 0; r < s.dh; ++r) {
    Pixel* line = RowW(out, r);
    for (int x = 0; x < s.dw; ++x) {
      const std::size_t at = (static_cast<std::size_t>(r) * s.dw + x) * 4;
      if (s.vfast) {
        const std::int32_t v[4] = {s.acc32[at], s.acc32[at + 1], s.acc32[at + 2], s.acc32[at + 3]};
        line[x] = Divide(v, s.vtotal[r]);
      } else {
        const std::int64_t v[4] = {s.acc64[at], s.acc64[at + 1], s.acc64[at + 2], s.acc64[at + 3]};
        line[x] = Divide(v, s.vtotal[r]);
      }
    }
  }
  return out;
}
