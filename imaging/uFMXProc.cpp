/*
 * Resizes pictures into a destination whose own size sets the scale; ResizeBitmap and
 * ResampleToSize first create that destination, while the other methods need it to exist already.
 * ResampleInto copies when the sizes match and otherwise hands over to ResizeNearest or
 * ResampleFiltered, which picks the fixed-point, the area or the contributor-list method. The
 * mapped variants read the source through lists of columns and rows, so a cut can be scaled
 * without being copied out first. Each method takes its source as ARGB32 before it prepares dst
 * for writing, and returns early, leaving dst's pixels alone, when a picture is empty.
 */
#include "imaging/uFMXProc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include "imaging/uResamplePass.h"

using namespace ResamplePass;

namespace {

// vw and vh are the lengths of the axes being scaled: the picture's own sides when the maps are
// null, otherwise the lengths of the maps. The contributor lists are built for those lengths, so a
// tap counts positions in the cut and not columns of src. If either set of lists comes back empty,
// dst keeps what it held.
void ResampleKernel(const QImage& src, const std::vector<int>* colMap, int vw,
                    const std::vector<int>* rowMap, int vh, QImage& dst, TResampleFilter filter) {
  const TCListList hlists = MakeContributors(vw, dst.width(), filter);
  const TCListList vlists = MakeContributors(vh, dst.height(), filter);
  if (hlists.empty() || vlists.empty()) return;
  RunPasses(src, colMap, rowMap, vh, hlists, vlists, dst);
}

}  // namespace

// ---- Entry points -------------------------------------------------------

void ResizeBitmap(QImage& bitmap, int width, int height, TResampleFilter filter) {
  if (Empty(bitmap) || (bitmap.width() == width && bitmap.height() == height)) return;
  QImage temp;
  // temp stays null when the size is refused or there is no memory, and bitmap then keeps its old
  // pixels.
  ResampleToSize(bitmap, temp, width, height, filter);
  if (!temp.isNull()) bitmap = std::move(temp);
}

void ResampleToSize(const QImage& src0, QImage& dst, int width, int height, TResampleFilter filter) {
  // A side of -1 is worked out from the other one, so two negative sides leave nothing to start
  // from.
  if (Empty(src0) || (width < 0 && height < 0)) return;
  // Holds the pixels even when src0 and dst are the same picture.
  const QImage src = src0;
  const std::int64_t sw = src.width(), sh = src.height();
  // Width -1 follows the height in proportion, 0 keeps the source side, and other values count by
  // magnitude. A 200 x 100 picture asked for (-1, 50) gets 200 * 50 / 100 = 100 columns. The
  // products are 64-bit because two int sides can overflow an int.
  std::int64_t w = width == -1 ? sw * height / sh : (width == 0 ? sw : std::abs(std::int64_t{width}));
  w = std::max<std::int64_t>(w, 1);
  // Uses the w just settled, so the width must come first: 200 x 100 asked for (50, -1) gives 100
  // * 50 / 200 = 25 rows.
  std::int64_t h = height == -1 ? sh * w / sw : (height == 0 ? sh : std::abs(std::int64_t{height}));
  h = std::max<std::int64_t>(h, 1);
  // A derived side can exceed int even though both arguments fit; this must be checked before the
  // casts below.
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
  // Comes before the empty test and the filter choice: at equal sizes every filter amounts to a
  // plain copy.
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
  // Source columns are the same for every row, so they are worked out once. Truncation takes the
  // pixel at or before the position: 4 to 2 columns reads 0 and 2, 2 to 4 reads 0, 0, 1, 1. The
  // min keeps a product rounded up to sw inside the row.
  for (int x = 0; x < dw; ++x) sx[x] = std::min(static_cast<int>(x * xr), sw - 1);
  for (int y = 0; y < dh; ++y) {
    const Pixel* in = Row(src, std::min(static_cast<int>(y * yr), sh - 1));
    Pixel* out = RowW(dst, y);
    for (int x = 0; x < dw; ++x) out[x] = in[sx[x]];
  }
}

void ResampleFiltered(const QImage& src0, QImage& dst, TResampleFilter filter) {
  // rfNearest has its own method, and values past rfAreaCubic are unknown here; both leave dst as
  // it is.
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
  // The entries index src directly, so both lists must already be clamped to its sides. True means
  // dst is finished and the caller must not filter it again.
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
}  // namespace

void ResampleMapped(const QImage& src0, const std::vector<int>& colMap, const std::vector<int>& rowMap,
                    QImage& dst, TResampleFilter filter) {
  if (Empty(src0) || Empty(dst) || colMap.empty() || rowMap.empty()) return;
  // This path ends in ResampleKernel, so only the filters in this range are taken; others return
  // before dst is touched.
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
  // The passes need one list per destination column and one per destination row, so lists made for
  // another size are refused.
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
      // n may claim more taps than p holds; the smaller count is used so that the loop stays
      // inside p.
      const int count = std::clamp<int>(lists[i].n, 0, static_cast<int>(lists[i].p.size()));
      // Only the position moves, the weight stays, so the sum of the weights is unchanged. With n
      // = 10, a tap at -2 reads pixel 0 and one at 12 reads pixel 9.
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

// frac runs from 0 (all a) to 1 << 17 (all b). The largest product, 255 * 131072, still fits an
// int. Halfway from 10 to 13 the step 1.5 becomes 1, and from 13 to 10 the step -1.5 becomes -2,
// so both give 11.
Pixel Blend(Pixel a, Pixel b, int frac) {
  int c[4];
  for (int k = 0; k < 4; ++k) {
    const int ca = Channel(a, k), cb = Channel(b, k);
    // Arithmetic shift: the quotient rounds toward minus infinity.
    c[k] = ca + (((cb - ca) * frac) >> FastLinearBits);
  }
  return Pack(c[0], c[1], c[2], c[3]);
}

// Averages the pixels first to last, both included, channel by channel. last must not be below
// first, or the count would be zero. The division drops the fraction: 10 and 11 give 10.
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
  // Destination over source, the inverse of the ratio in ResizeNearest: above 1 an axis grows and
  // is blended, otherwise it takes box means. Each axis decides for itself.
  const double sx = static_cast<double>(dw) / sw, sy = static_cast<double>(dh) / sh;
  if (sx == 1.0 && sy == 1.0) {
    CopyInto(src, dst);
    return;
  }
  std::vector<int> left(dw), frac(dw), last(dw);
  for (int i = 0; i < dw; ++i) {
    // Growing 2 columns to 4 gives positions 0, 0.5, 1, 1.5, thus left 0, 0, 1, 1 and frac 0,
    // 65536, 0, 65536.
    const double pos = i / sx;
    left[i] = std::clamp(static_cast<int>(pos), 0, sw - 1);
    frac[i] = static_cast<int>((pos - left[i]) * FastLinearOne);
    // The small term keeps an exact boundary from truncating one pixel short.
    last[i] = std::clamp(static_cast<int>(std::min(i + 1, dw - 1) / sx + 1e-10), left[i], sw - 1);
  }
  // The horizontal pass fills this picture of dw columns and sh rows, and the vertical pass then
  // reads only from it. The size is multiplied as size_t because the product can exceed an int.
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
      // The last source row has none below it and is blended with itself, which leaves it
      // unchanged.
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
    // The weights for the four samples add up to 1. At t = 0 they are 0, 1, 0, 0, so p0 comes back
    // unchanged; at t = 0.5 they are -0.125, 0.625, 0.625, -0.125.
    d = std::fabs(d);
    if (d <= 1.0) return d * d * d - 2.0 * d * d + 1.0;
    if (d <= 2.0) return -d * d * d + 5.0 * d * d - 8.0 * d + 4.0;
    return 0.0;
  };
  const double s = pm1 * w(t + 1.0) + p0 * w(t) + p1 * w(t - 1.0) + p2 * w(t - 2.0);
  // The negative outer weights can overshoot: 0, 255, 255, 0 at t = 0.5 gives 318.75, which ends
  // as 255.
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
  // Every step of the loop moves on either k or d, so n + m pieces are the most there can be.
  pieces.reserve(static_cast<std::size_t>(n) + m);
  int k = 0, d = 0;
  double pos = 0.0;
  while (d < m && k < n) {
    const double dEnd = (d + 1) * b;
    const double sEnd = k + 1.0;
    // For n = 3, m = 2, b = 1.5 the pieces have sizes 1, 0.5, 0.5, 1, and the second and fourth
    // close their destination pixels. When both boundaries coincide the destination closes first
    // and k stays, so the next piece has size about 0 and adds practically nothing.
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
  // Neighbours are interpolated only along an axis that grows; along a shrinking one each source
  // pixel counts as flat and its share of the area does the averaging.
  const bool ix = bx < 1.0, iy = by < 1.0;
  const std::vector<TPiece> xp = Pieces(sw, dw, bx), yp = Pieces(sh, dh, by);
  // A destination pixel covers bx * by source pixels, so this turns the area-weighted sum into a
  // mean: 4 x 4 to 2 x 2 sums an area of 4 and multiplies by 0.25.
  const double norm = 1.0 / (bx * by);
  auto cx = [sw](int x) { return std::clamp(x, 0, sw - 1); };
  auto cy = [sh](int y) { return std::clamp(y, 0, sh - 1); };
  // Holds one destination row, four channels per column. That is enough because the vertical
  // pieces come in order and finish one row before starting the next.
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
        // Row and column 1 are the piece's own source pixel, 0 the one before, 2 and 3 the ones
        // after.
        auto P = [&](int r, int col) { return Channel(rows[r][xs[col]], c); };
        double value;
        if (!cubic) {
          if (ix && iy)
            value = (1 - v) * ((1 - h) * P(1, 1) + h * P(1, 2)) + v * ((1 - h) * P(2, 1) + h * P(2, 2));
          else if (ix) value = (1 - h) * P(1, 1) + h * P(1, 2);
          else if (iy) value = (1 - v) * P(1, 1) + v * P(2, 1);
          else value = P(1, 1);
        } else {
          // Interpolates along x first; each result is already rounded and limited to a byte
          // before the four are combined down the column.
          auto rowAt = [&](int r) { return CubicInterpolate(P(r, 0), P(r, 1), P(r, 2), P(r, 3), h); };
          if (ix && iy) value = CubicInterpolate(rowAt(0), rowAt(1), rowAt(2), rowAt(3), v);
          else if (ix) value = rowAt(1);
          else if (iy) value = CubicInterpolate(P(0, 1), P(1, 1), P(2, 1), P(3, 1), v);
          else value = P(1, 1);
        }
        s[c] += area * value;
      }
    }
    // Only now have all source rows under this destination row been added, so it can be written.
    if (py.closes) {
      Pixel* out = RowW(dst, py.dst);
      for (int x = 0; x < dw; ++x) {
        int c[4];
        for (int k = 0; k < 4; ++k)
          c[k] = ClampByte(static_cast<int>(std::nearbyint(std::clamp(sums[4 * x + k] * norm, -1.0, 256.0))));
        out[x] = Pack(c[0], c[1], c[2], c[3]);
      }
      // Without the reset the next destination row would start with this one's sums.
      std::fill(sums.begin(), sums.end(), 0.0);
    }
  }
}

