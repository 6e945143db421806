#include "imaging/uColorSelect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "imaging/uColorSearch.h"
#include "imaging/uMoriPalette.h"

using namespace ColorSearch;

namespace {

int Value(const TB3& p, int channel) { return channel == 0 ? p.R : (channel == 1 ? p.G : p.B); }

bool Inside(const TColorBox& box, const TB3& p) {
  for (int c = 0; c < 3; ++c) {
    const int v = Value(p, c);
    if (v < box.Lo[c] || v >= box.Hi[c]) return false;
  }
  return true;
}

}  // namespace

void AppendPixels(const QImage& bitmap0, TAB3& pixels, int start) {
  if (Empty(bitmap0) || start < 0) return;
  const QImage bitmap = AsArgb32(bitmap0);
  std::size_t i = static_cast<std::size_t>(start);
  for (int y = 0; y < bitmap.height(); ++y) {
    const Pixel* row = reinterpret_cast<const Pixel*>(bitmap.constScanLine(y));
    for (int x = 0; x < bitmap.width() && i < pixels.size(); ++x, ++i) {
      pixels[i] = {static_cast<std::uint8_t>(Red(row[x])), static_cast<std::uint8_t>(Green(row[x])),
                   static_cast<std::uint8_t>(Blue(row[x]))};
    }
  }
}

TMoriColors SelectPopular(const TAB3& pixels) {
  std::array<int, MoriPaletteRows> count{};
  for (const TB3& p : pixels) ++count[NearestRow(p.R, p.G, p.B)];
  std::array<int, MoriPaletteRows> order{};
  std::iota(order.begin(), order.end(), 0);
  // Most hit first; equal counts keep table order, so the choice is the same
  // on every run.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });
  TMoriColors codes{};
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = MoriPalette[order[i]].Code;
  return codes;
}

void BoxUpdate(TColorBox& box, const TAB3& pixels) {
  std::int64_t n = 0;
  std::array<std::int64_t, 3> sum{};
  std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
  for (const TB3& p : pixels) {
    if (!Inside(box, p)) continue;
    ++n;
    for (int c = 0; c < 3; ++c) {
      const int v = Value(p, c);
      sum[c] += v;
      lo[c] = std::min(lo[c], v);
      hi[c] = std::max(hi[c], v);
    }
  }
  if (n == 0) {
    box.Mean = {0.0, 0.0, 0.0};
    box.Variance = {0.0, 0.0, 0.0};
    return;
  }
  std::array<double, 3> var{};
  for (int c = 0; c < 3; ++c) box.Mean[c] = static_cast<double>(sum[c]) / static_cast<double>(n);
  for (const TB3& p : pixels) {
    if (!Inside(box, p)) continue;
    for (int c = 0; c < 3; ++c) {
      const double d = box.Mean[c] - Value(p, c);
      var[c] += d * d;
    }
  }
  for (int c = 0; c < 3; ++c) {
    box.Variance[c] = var[c] / static_cast<double>(n);
    // Hi is exclusive: the largest value stays inside.
    box.Lo[c] = lo[c];
    box.Hi[c] = hi[c] + 1;
  }
}

int BoxMedian(const TColorBox& box, int channel, const TAB3& pixels) {
  channel = std::clamp(channel, 0, 2);
  std::vector<int> values;
  for (const TB3& p : pixels)
    if (Inside(box, p)) values.push_back(Value(p, channel));
  if (values.empty()) return box.Lo[channel];
  std::sort(values.begin(), values.end(), std::greater<int>());
  return values[values.size() / 2];
}

namespace {

// A box of the median cut. Each box keeps its own pixels: BoxUpdate over
// them is BoxUpdate over the whole list, since a box holds exactly the pixels
// inside its bounds, and splitting beyond 15 boxes stays cheap.
struct TCutBox {
  TColorBox Box;
  TAB3 Pixels;
  int Code = 0;
};

// The distinct colours in box order. PaletteCount ends the usable colours
// at the first repeat of codes[0], so a repeat anywhere else would hide
// every colour after it.
TMoriColors distinctCodes(const std::vector<TCutBox>& boxes) {
  constexpr int Slots = std::tuple_size_v<TMoriColors>;
  TMoriColors codes{};
  int n = 0;
  for (const TCutBox& b : boxes) {
    if (n == Slots) break;
    if (std::find(codes.begin(), codes.begin() + n, b.Code) == codes.begin() + n) codes[n++] = b.Code;
  }
  for (int k = n; k < Slots; ++k) codes[k] = codes[0];
  return codes;
}

}  // namespace

TMoriColors SelectMedianCut(const TAB3& pixels) {
  constexpr int Slots = std::tuple_size_v<TMoriColors>;
  using TBox = TCutBox;
  auto codeOf = [](TColorBox& box) {
    for (int c = 0; c < 3; ++c) box.Centre[c] = (box.Lo[c] + box.Hi[c]) / 2.0;
    return static_cast<int>(MoriPalette[NearestRow(box.Centre)].Code);
  };
  std::vector<TBox> boxes(1);
  boxes[0].Box.Lo = {0, 0, 0};
  boxes[0].Box.Hi = {256, 256, 256};
  boxes[0].Pixels = pixels;
  BoxUpdate(boxes[0].Box, boxes[0].Pixels);
  boxes[0].Code = codeOf(boxes[0].Box);

  auto distinct = [&] {
    std::set<int> seen;
    for (const TBox& b : boxes) seen.insert(b.Code);
    return static_cast<int>(seen.size());
  };
  int chosen = 0, channel = 0;
  // Largest variance over the boxes in order and red, green, blue; the first
  // of equal ones wins.
  auto choose = [&] {
    chosen = 0;
    channel = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b)
      for (int c = 0; c < 3; ++c)
        if (boxes[b].Box.Variance[c] > boxes[chosen].Box.Variance[channel]) {
          chosen = static_cast<int>(b);
          channel = c;
        }
  };
  choose();
  // Fifteen boxes as the written median cut makes them; then, only while
  // boxes share their nearest palette colour, more, until they name fifteen
  // colours. Every split leaves two non-empty boxes, so this ends by the
  // number of distinct pixel colours at the latest.
  while (boxes[chosen].Box.Variance[channel] > 0.0 &&
         (static_cast<int>(boxes.size()) < Slots || distinct() < Slots)) {
    TBox& old = boxes[chosen];
    int m = BoxMedian(old.Box, channel, old.Pixels);
    if (m <= old.Box.Lo[channel]) {
      // When half the values or more sit at the smallest one the median is
      // that value and a split there would leave the new box empty and this
      // one as it was (a two-colour picture would then get neither of its
      // colours). Splitting just above the smallest value parts them.
      m = old.Box.Lo[channel] + 1;
    }
    TBox low;
    low.Box = old.Box;
    low.Box.Hi[channel] = m;  // the new box takes the values < m
    old.Box.Lo[channel] = m;  // the chosen box keeps the values >= m
    TAB3 keep;
    for (const TB3& p : old.Pixels) (Value(p, channel) < m ? low.Pixels : keep).push_back(p);
    old.Pixels = std::move(keep);
    BoxUpdate(old.Box, old.Pixels);
    BoxUpdate(low.Box, low.Pixels);
    old.Code = codeOf(old.Box);
    low.Code = codeOf(low.Box);
    boxes.push_back(std::move(low));
    choose();
  }
  return distinctCodes(boxes);
}

namespace {

constexpr int Rows = MoriPaletteRows;
using TRowFlags = std::array<bool, Rows>;

// The colours the perceptual search works on, in CIELAB with chroma and the
// number of pixels each stands for, padded to whole groups of four with
// weightless black so that the loops over them run four at a time.
struct TSearchColours {
  std::vector<float> L, A, B, C, W;
  [[nodiscard]] std::size_t Size() const { return W.size(); }
};

// Colours that differ by less than 8 in every channel (a few CIEDE2000
// units) are one colour for the search, at their mean: a photograph's
// thousands of colours become a few hundred, and the palette rows are 20 or
// more units apart anyway.
TSearchColours mergeNearColours(const std::vector<TColourCount>& colours) {
  std::vector<std::pair<Pixel, TColourCount>> keyed(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Pixel c = colours[i].Rgb;
    keyed[i] = {((c >> 20) & 0xFu) << 8 | ((c >> 12) & 0xFu) << 4 | ((c >> 4) & 0xFu), colours[i]};
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  TSearchColours m;
  for (std::size_t i = 0; i < keyed.size();) {
    double sl = 0.0, sa = 0.0, sb = 0.0, sw = 0.0;
    std::size_t j = i;
    for (; j < keyed.size() && keyed[j].first == keyed[i].first; ++j) {
      const Pixel c = keyed[j].second.Rgb;
      const double n = keyed[j].second.Count;
      const TLab lab = RgbToLab(Red(c), Green(c), Blue(c));
      sl += n * lab.L;
      sa += n * lab.a;
      sb += n * lab.b;
      sw += n;
    }
    const TLabC mean = ToLabC({sl / sw, sa / sw, sb / sw});
    m.L.push_back(mean.L);
    m.A.push_back(mean.a);
    m.B.push_back(mean.b);
    m.C.push_back(mean.C);
    m.W.push_back(static_cast<float>(sw));
    i = j;
  }
  const std::size_t u = (m.W.size() + 3) / 4 * 4;
  for (std::vector<float>* v : {&m.L, &m.A, &m.B, &m.C, &m.W}) v->resize(u, 0.0f);
  return m;
}

// The rows that take part: those among the six nearest (in plain CIELAB
// distance) to some colour. A row farther from every colour than six others
// hardly ever serves best, and a photograph's colours keep a third of the
// palette or less. The result bars the others.
TRowFlags barredRows(const TSearchColours& m) {
  constexpr int Near = 6;
  std::array<TLabC, Rows> pal{};
  for (int r = 0; r < Rows; ++r) pal[r] = ToLabC(PaletteLab()[r]);
  TRowFlags near{};
  for (std::size_t i = 0; i < m.Size(); ++i) {
    if (m.W[i] == 0.0f) continue;
    // The Near smallest distances so far, ascending.
    std::array<std::pair<float, int>, Near> top;
    top.fill({std::numeric_limits<float>::infinity(), 0});
    for (int r = 0; r < Rows; ++r) {
      const float dl = m.L[i] - pal[r].L, da = m.A[i] - pal[r].a, db = m.B[i] - pal[r].b;
      const float e = dl * dl + da * da + db * db;
      if (e >= top[Near - 1].first) continue;
      int j = Near - 1;
      for (; j > 0 && top[j - 1].first > e; --j) top[j] = top[j - 1];
      top[j] = {e, r};
    }
    for (const auto& t : top) near[t.second] = true;
  }
  TRowFlags barred{};
  for (int r = 0; r < Rows; ++r) barred[r] = !near[r];
  return barred;
}

// The fast CIEDE2000 from every colour to every row that takes part, row by
// row so that the loops over colours run on contiguous memory.
class TDistanceTable {
public:
  TDistanceTable(const TSearchColours& m, const TRowFlags& barred) : FSize(m.Size()) {
    int kept = 0;
    for (int r = 0; r < Rows; ++r) FSlot[r] = barred[r] ? -1 : kept++;
    FD.resize(static_cast<std::size_t>(kept) * FSize);
    for (int r = 0; r < Rows; ++r) {
      if (barred[r]) continue;
      const TLabC p = ToLabC(PaletteLab()[r]);
      float* dr = &FD[static_cast<std::size_t>(FSlot[r]) * FSize];
#if defined(__SSE2__)
      for (std::size_t i = 0; i < FSize; i += 4) {
        TF4 cross(0.0f);
        const TF4 e2 = FastDeltaE2<TF4>(_mm_loadu_ps(&m.L[i]), _mm_loadu_ps(&m.A[i]), _mm_loadu_ps(&m.B[i]),
                                        _mm_loadu_ps(&m.C[i]), p.L, p.a, p.b, p.C, cross);
        _mm_storeu_ps(&dr[i], Sqrt(e2).V);
      }
#else
      for (std::size_t i = 0; i < FSize; ++i) {
        float cross;
        dr[i] = std::sqrt(FastDeltaE2<float>(m.L[i], m.A[i], m.B[i], m.C[i], p.L, p.a, p.b, p.C, cross));
      }
#endif
    }
  }
  // Distances of every colour to row r, which must take part.
  [[nodiscard]] const float* Row(int r) const { return &FD[static_cast<std::size_t>(FSlot[r]) * FSize]; }

private:
  std::size_t FSize;
  std::array<int, Rows> FSlot{};
  std::vector<float> FD;
};

// Greedy pick: each step adds the row that lowers the summed distance most
// (the first of equal ones), until fifteen rows or no row helps. Rows picked
// are marked in taken.
std::vector<int> greedyPick(const TDistanceTable& d, const std::vector<float>& w, TRowFlags& taken) {
  constexpr int Slots = std::tuple_size_v<TMoriColors>;
  const std::size_t u = w.size();
  std::vector<int> medoids;
  std::vector<float> best(u, std::numeric_limits<float>::infinity());
  for (int step = 0; step < Slots; ++step) {
    int pick = -1;
    double pickGain = 0.0;
    for (int r = 0; r < Rows; ++r) {
      if (taken[r]) continue;
      const float* dr = d.Row(r);
      double gain = 0.0;
      if (step == 0) {
        for (std::size_t i = 0; i < u; ++i) gain -= static_cast<double>(w[i] * dr[i]);
      } else {
        // Eight running sums: the compiler keeps them in vector lanes.
        std::array<float, 8> g{};
        for (std::size_t i = 0; i + 8 <= u; i += 8)
          for (int j = 0; j < 8; ++j) g[j] += w[i + j] * std::max(0.0f, best[i + j] - dr[i + j]);
        for (std::size_t i = u / 8 * 8; i < u; ++i) g[0] += w[i] * std::max(0.0f, best[i] - dr[i]);
        gain = std::accumulate(g.begin(), g.end(), 0.0);
      }
      if (pick < 0 || gain > pickGain) {
        pick = r;
        pickGain = gain;
      }
    }
    if (pick < 0 || (step > 0 && pickGain <= 0.0)) break;
    taken[pick] = true;
    medoids.push_back(pick);
    const float* dp = d.Row(pick);
    for (std::size_t i = 0; i < u; ++i) best[i] = std::min(best[i], dp[i]);
  }
  return medoids;
}

// Swaps: for every row not chosen, the chosen row whose exchange with it
// lowers the sum most; the exchange is made at once when it helps, and the
// passes go on until a whole pass finds none. Each colour keeps its nearest
// and second-nearest chosen row, so one candidate costs one pass over the
// colours. Barred rows are never swapped in.
void improveBySwaps(const TDistanceTable& d, const std::vector<float>& w, const TRowFlags& barred,
                    TRowFlags& taken, std::vector<int>& medoids) {
  const int k = static_cast<int>(medoids.size());
  if (k <= 1) return;
  const std::size_t u = w.size();
  std::vector<int> near1(u);
  std::vector<float> d1(u), d2(u);
  auto assign = [&] {
    for (std::size_t i = 0; i < u; ++i) {
      float a = std::numeric_limits<float>::infinity(), b = a;
      int ai = 0;
      for (int m = 0; m < k; ++m) {
        const float v = d.Row(medoids[m])[i];
        if (v < a) {
          b = a;
          a = v;
          ai = m;
        } else if (v < b) {
          b = v;
        }
      }
      near1[i] = ai;
      d1[i] = a;
      d2[i] = b;
    }
  };
  assign();
  std::vector<double> delta(k);
  // A relative threshold keeps float rounding from swapping back and forth.
  double total = 0.0;
  for (std::size_t i = 0; i < u; ++i) total += static_cast<double>(w[i]) * d1[i];
  const double eps = 1e-6 * total + 1e-9;
  // Candidates are tried round and round; the search ends after a whole
  // round without a swap (or, as a guard, after MaxRounds rounds).
  constexpr int MaxRounds = 10;
  int sinceSwap = 0;
  for (int it = 0, r = 0; sinceSwap < Rows && it < MaxRounds * Rows; ++it, r = (r + 1) % Rows) {
    ++sinceSwap;
    if (taken[r]) continue;
    const float* dr = d.Row(r);
    // Removing chosen row m costs its colours their second-nearest distance
    // unless r is nearer; every colour nearer to r gains.
    std::fill(delta.begin(), delta.end(), 0.0);
    double shared = 0.0;
    for (std::size_t i = 0; i < u; ++i) {
      const float v = dr[i];
      if (v < d1[i])
        shared += static_cast<double>(w[i]) * (v - d1[i]);
      else
        delta[near1[i]] += static_cast<double>(w[i]) * (std::min(v, d2[i]) - d1[i]);
    }
    int out = 0;
    for (int m = 1; m < k; ++m)
      if (delta[m] < delta[out]) out = m;
    if (shared + delta[out] < -eps) {
      taken[medoids[out]] = barred[medoids[out]];
      taken[r] = true;
      medoids[out] = r;
      assign();
      sinceSwap = 0;
    }
  }
}

// The codes of the chosen rows by how many pixels take each, most first, the
// lower row first among equal counts; rows no pixel takes are left out and
// the slots they leave repeat codes[0].
TMoriColors codesByUse(const TDistanceTable& d, const std::vector<float>& w, std::vector<int> medoids) {
  constexpr int Slots = std::tuple_size_v<TMoriColors>;
  std::sort(medoids.begin(), medoids.end());
  std::vector<double> use(medoids.size(), 0.0);
  for (std::size_t i = 0; i < w.size(); ++i) {
    std::size_t m = 0;
    for (std::size_t j = 1; j < medoids.size(); ++j)
      if (d.Row(medoids[j])[i] < d.Row(medoids[m])[i]) m = j;
    use[m] += w[i];
  }
  std::vector<int> order(medoids.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return use[x] > use[y]; });
  TMoriColors codes{};
  int n = 0;
  for (const int o : order)
    if (use[o] > 0.0) codes[n++] = MoriPalette[medoids[o]].Code;
  for (int i = n; i < Slots; ++i) codes[i] = codes[0];
  return codes;
}

}  // namespace

TMoriColors SelectPerceptual(const TAB3& pixels) {
  const std::vector<TColourCount> colours = DistinctColours(pixels);
  if (colours.empty()) {
    TMoriColors codes{};
    codes.fill(MoriPalette[0].Code);
    return codes;
  }
  const TSearchColours merged = mergeNearColours(colours);
  const TRowFlags barred = barredRows(merged);
  const TDistanceTable distance(merged, barred);
  // Barred rows count as taken: never picked, never swapped in.
  TRowFlags taken = barred;
  std::vector<int> medoids = greedyPick(distance, merged.W, taken);
  improveBySwaps(distance, merged.W, barred, taken, medoids);
  return codesByUse(distance, merged.W, std::move(medoids));
}
