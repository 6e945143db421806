#include "imaging/uMoriBitmap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <set>
#include <tuple>

#include <QtGui/QImage>

#include "imaging/uColorSearch.h"
#include "imaging/uFMXProc.h"

using namespace ColorSearch;

namespace {

TMoriColors SelectColours(const TAB3& pixels, int rdcType, const TMoriColors& codes) {
  if (rdcType == RdcPopular) return SelectPopular(pixels);
  if (rdcType == RdcMedianCut) return SelectMedianCut(pixels);
  if (rdcType == RdcPerceptual) return SelectPerceptual(pixels);
  return codes;
}

// One part of a design onto the chosen colours, by the rule of its type.
void MapPart(const TMoriColors& codes, int rdcType, const TReduceOptions& options, QImage& part,
             std::span<std::int32_t> grid, int rowsPerColumn) {
  if (options.Dither)
    DitherToPalette(codes, part, grid, rowsPerColumn);
  else if (rdcType == RdcPerceptual)
    MapToPalettePerceptual(codes, part, grid, rowsPerColumn);
  else
    MapToPalette(codes, part, grid, rowsPerColumn);
}

// Columns (or rows) of the picture a part of `size` pixels samples when the
// stretch [from, to) is drawn over it with nearest sampling: the source pixel
// under each part pixel's centre.
std::vector<int> NearestMap(double from, double to, int size, int limit) {
  std::vector<int> map(size);
  const double step = (to - from) / size;
  for (int k = 0; k < size; ++k) {
    const double pos = std::floor(from + (k + 0.5) * step);
    map[k] = static_cast<int>(std::clamp(pos, 0.0, static_cast<double>(limit - 1)));
  }
  return map;
}

// The front and the back (and the two sleeves) are cuts of equal size shrunk
// to equal sizes, so they share their taps.
struct TPartTaps {
  int partW, partH;
  TCListList h, v;
};
TPartTaps PartTaps(int partW, int partH, int w, int h) {
  return {partW, partH, MakeContributors(partW, w, rfLanczos3), MakeContributors(partH, h, rfLanczos3)};
}

// Where each part of a PRO design is cut (with nearest sampling: the maps
// give the picture column and row under each pixel of the cut) and the taps
// that shrink the cut: front, back, then the sleeves when the kind has them.
// The cuts point at the taps they share, so the whole is kept in one place.
struct TPartCut {
  std::vector<int> cols, rows;
  const TPartTaps* taps;
};
struct TProCuts {
  TPartTaps body, sleeve;
  std::vector<TPartCut> parts;
};
std::unique_ptr<TProCuts> ProCuts(int proKind, int width, int height) {
  const TProLayout k = ProLayout(proKind);
  const TProSplit s = ProSplit(proKind, width, height);
  auto cuts = std::make_unique<TProCuts>();
  cuts->body = PartTaps(s.PartW, s.PartH, MoriBodyCols, k.BodyH);
  auto cut = [&](const TPicRect& rect, const TPartTaps& taps) {
    cuts->parts.push_back({NearestMap(rect.Left, rect.Right, taps.partW, width),
                           NearestMap(rect.Top, rect.Bottom, taps.partH, height), &taps});
  };
  cut(s.Front, cuts->body);
  cut(s.Back, cuts->body);
  if (k.SleeveH > 0) {
    cuts->sleeve = PartTaps(s.SleevePartW, s.SleevePartH, k.SleeveW, k.SleeveH);
    cut(s.RightSleeve, cuts->sleeve);
    cut(s.LeftSleeve, cuts->sleeve);
  }
  return cuts;
}

// Shrinks a cut of picture with its taps, without building the cut itself.
QImage CutAndShrink(const QImage& picture, const TPartCut& cut) {
  QImage out(static_cast<int>(cut.taps->h.size()), static_cast<int>(cut.taps->v.size()), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  out.fill(0);
  ResampleMapped(picture, cut.cols, cut.rows, out, cut.taps->h, cut.taps->v);
  return out;
}

// Source-over of a straight-alpha pixel onto the opaque colour bg, rounded.
Pixel Over(Pixel p, Pixel bg) {
  const int a = static_cast<int>(p >> 24);
  if (a == 255) return p;
  auto mix = [a](int c, int b) { return (c * a + b * (255 - a) + 127) / 255; };
  return 0xFF000000u | (static_cast<Pixel>(mix(Red(p), Red(bg))) << 16) |
         (static_cast<Pixel>(mix(Green(p), Green(bg))) << 8) | static_cast<Pixel>(mix(Blue(p), Blue(bg)));
}

void DrawOver(QImage& target, const QImage& part, int left, int top) {
  for (int y = 0; y < part.height(); ++y) {
    const Pixel* in = reinterpret_cast<const Pixel*>(part.constScanLine(y));
    Pixel* out = reinterpret_cast<Pixel*>(target.scanLine(top + y)) + left;
    for (int x = 0; x < part.width(); ++x) out[x] = Over(in[x], 0xFFFFFFu);
  }
}

}  // namespace

QImage OverBackground(const QImage& picture0, std::uint32_t background) {
  if (Empty(picture0)) return {};
  QImage picture = AsArgb32(picture0);
  if (!picture.hasAlphaChannel()) return picture;
  const Pixel bg = 0xFF000000u | (background & 0xFFFFFFu);
  // Photos carry an alpha channel that is opaque everywhere; finding that
  // out is a pass over the whole picture, so it is kept to one AND a pixel
  // (which the compiler vectorizes) and one test a row.
  const int width = picture.width(), height = picture.height();
  bool opaque = true;
  for (int y = 0; y < height && opaque; ++y) {
    const Pixel* row = reinterpret_cast<const Pixel*>(picture.constScanLine(y));
    Pixel all = 0xFFFFFFFFu;
    for (int x = 0; x < width; ++x) all &= row[x];
    opaque = (all >> 24) == 0xFFu;
  }
  if (opaque) return picture;
  QImage out(picture.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < height; ++y) {
    const Pixel* in = reinterpret_cast<const Pixel*>(picture.constScanLine(y));
    Pixel* row = reinterpret_cast<Pixel*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = Over(in[x], bg);
  }
  return out;
}

// ---- Designs -------------------------------------------------------------

namespace {

bool MuralGridValid(int columns, int rows) {
  return columns >= 1 && columns <= MuralMaxSide && rows >= 1 && rows <= MuralMaxSide;
}

// The picture laid over the background and squeezed into the mural's
// 32 C x 32 R design pixels; the aspect ratio is not kept. Null for an empty
// picture or a grid outside 1..MuralMaxSide.
QImage ShrinkMural(const QImage& picture0, int columns, int rows, std::uint32_t background) {
  if (Empty(picture0) || !MuralGridValid(columns, rows)) return {};
  const QImage picture = OverBackground(picture0, background);
  QImage small;
  ResampleToSize(picture, small, MoriBodyCols * columns, MoriBodyCols * rows, rfLanczos3);
  return small;
}

// ReduceMural from ShrinkMural's picture of the same grid (not changed).
bool ReduceShrunkMural(const QImage& shrunk, int columns, int rows, int rdcType, bool sharedPalette,
                       QImage& assembled, std::vector<TMoriColors>& codes, std::vector<TMoriBody>& tiles,
                       const TReduceOptions& options) {
  constexpr int Side = MoriBodyCols;
  if (!MuralGridValid(columns, rows) || shrunk.width() != Side * columns || shrunk.height() != Side * rows)
    return false;
  const int w = Side * columns, h = Side * rows;
  const std::size_t count = static_cast<std::size_t>(columns) * rows;
  QImage small = shrunk.copy();  // mapping draws the chosen colours into it
  if (small.isNull()) return false;
  const TMoriColors given = codes.empty() ? TMoriColors{} : codes.front();
  std::vector<TMoriColors> outCodes(count, given);
  std::vector<TMoriBody> outTiles(count);
  for (std::size_t i = 0; i < count && i < tiles.size(); ++i) outTiles[i] = tiles[i];

  // Copies the positions of a part (rowsPerColumn rows a column) whose
  // top-left corner is design pixel (x0, y0) of the mural into the tiles.
  auto spread = [&](const std::vector<std::int32_t>& grid, int x0, int y0, int pw, int ph) {
    for (int x = 0; x < pw; ++x)
      for (int y = 0; y < ph; ++y) {
        const int mx = x0 + x, my = y0 + y;
        TMoriBody& body = outTiles[static_cast<std::size_t>(my / Side * columns + mx / Side)];
        body[static_cast<std::size_t>(mx % Side) * MoriBodyRows + my % Side] =
            grid[static_cast<std::size_t>(x) * ph + y];
      }
  };

  if (sharedPalette || count == 1) {
    TAB3 pixels(static_cast<std::size_t>(w) * h);
    AppendPixels(small, pixels, 0);
    const TMoriColors chosen = SelectColours(pixels, rdcType, given);
    std::fill(outCodes.begin(), outCodes.end(), chosen);
    std::vector<std::int32_t> grid(static_cast<std::size_t>(w) * h);
    MapPart(chosen, rdcType, options, small, grid, h);
    spread(grid, 0, 0, w, h);
  } else {
    std::vector<std::int32_t> grid(static_cast<std::size_t>(Side) * Side);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        QImage part = small.copy(c * Side, r * Side, Side, Side);
        if (part.isNull()) return false;
        TAB3 pixels(static_cast<std::size_t>(Side) * Side);
        AppendPixels(part, pixels, 0);
        TMoriColors& chosen = outCodes[static_cast<std::size_t>(r * columns + c)];
        chosen = SelectColours(pixels, rdcType, given);
        MapPart(chosen, rdcType, options, part, grid, Side);
        spread(grid, c * Side, r * Side, Side, Side);
        for (int y = 0; y < Side; ++y)
          std::copy_n(reinterpret_cast<const Pixel*>(part.constScanLine(y)), Side,
                      reinterpret_cast<Pixel*>(small.scanLine(r * Side + y)) + c * Side);
      }
  }
  assembled = std::move(small);
  codes = std::move(outCodes);
  tiles = std::move(outTiles);
  return true;
}


}  // namespace

QImage ShrinkPlainDesign(const QImage& picture, std::uint32_t background) {
  return ShrinkMural(picture, 1, 1, background);
}

bool ReduceShrunkDesign(const QImage& shrunk, int rdcType, QImage& preview, TMoriColors& codes,
                        TMoriBody& indices, const TReduceOptions& options) {
  // A plain design is the mural of one tile.
  QImage small;
  std::vector<TMoriColors> tileCodes{codes};
  std::vector<TMoriBody> tiles{indices};
  if (!ReduceShrunkMural(shrunk, 1, 1, rdcType, true, small, tileCodes, tiles, options)) return false;
  codes = tileCodes.front();
  indices = tiles.front();
  ResizeBitmap(small, 10 * MoriBodyCols, 10 * MoriBodyCols, rfNearest);
  preview = std::move(small);
  return true;
}

bool ReduceDesign(const QImage& picture, int rdcType, QImage& preview, TMoriColors& codes,
                  TMoriBody& indices, const TReduceOptions& options) {
  const QImage small = ShrinkPlainDesign(picture, options.Background);
  return !small.isNull() && ReduceShrunkDesign(small, rdcType, preview, codes, indices, options);
}

bool ReduceMural(const QImage& picture, int columns, int rows, int rdcType, bool sharedPalette,
                 QImage& assembled, std::vector<TMoriColors>& codes, std::vector<TMoriBody>& tiles,
                 const TReduceOptions& options) {
  const QImage small = ShrinkMural(picture, columns, rows, options.Background);
  return !small.isNull() &&
         ReduceShrunkMural(small, columns, rows, rdcType, sharedPalette, assembled, codes, tiles, options);
}

bool ShrinkProDesign(const QImage& picture0, int proKind, std::uint32_t background, TProParts& parts) {
  if (Empty(picture0) || !ProKindValid(proKind)) return false;
  const QImage picture = OverBackground(picture0, background);
  const std::unique_ptr<TProCuts> cuts = ProCuts(proKind, picture.width(), picture.height());
  std::vector<QImage> shrunk;
  for (const TPartCut& cut : cuts->parts) {
    shrunk.push_back(CutAndShrink(picture, cut));
    if (shrunk.back().isNull()) return false;
  }
  TProParts out{shrunk[0], shrunk[1], {}, {}};
  if (shrunk.size() == 4) {
    out.RightSleeve = shrunk[2];
    out.LeftSleeve = shrunk[3];
  }
  parts = std::move(out);
  return true;
}

TDesignRowShrink::TDesignRowShrink(int kind, QSize size, QRect area) : FKind(kind) {
  if (!DesignKindValid(kind) || size.isEmpty() || area.isEmpty() || !QRect(QPoint(0, 0), size).contains(area))
    return;
  const TDesignKind& k = DesignKinds[static_cast<std::size_t>(kind)];
  if (!k.IsPro()) {
    // ShrinkMural's one tile: the whole area to 32 x 32.
    std::vector<int> cols(static_cast<std::size_t>(area.width())), rows(static_cast<std::size_t>(area.height()));
    std::iota(cols.begin(), cols.end(), area.left());
    std::iota(rows.begin(), rows.end(), area.top());
    FParts.emplace_back(size.width(), size.height(), cols, rows,
                        MakeContributors(area.width(), MoriBodyCols, rfLanczos3),
                        MakeContributors(area.height(), MoriBodyCols, rfLanczos3));
  } else {
    auto offset = [](std::vector<int> map, int by) {
      for (int& v : map) v += by;
      return map;
    };
    const std::unique_ptr<TProCuts> cuts = ProCuts(k.ProKind(), area.width(), area.height());
    for (const TPartCut& cut : cuts->parts)
      FParts.emplace_back(size.width(), size.height(), offset(cut.cols, area.left()),
                          offset(cut.rows, area.top()), cut.taps->h, cut.taps->v);
  }
  for (const TRowResampler& part : FParts) FEndRow = std::max(FEndRow, part.EndRow());
}

void TDesignRowShrink::AddRow(int y, const quint32* row) {
  for (TRowResampler& part : FParts) part.AddRow(y, row);
}

bool TDesignRowShrink::Result(QImage& plain, TProParts& pro) const {
  if (FParts.empty()) return false;
  if (FKind == 0) {
    plain = FParts[0].Result();
    return !plain.isNull();
  }
  TProParts out{FParts[0].Result(), FParts[1].Result(), {}, {}};
  if (FParts.size() == 4) {
    out.RightSleeve = FParts[2].Result();
    out.LeftSleeve = FParts[3].Result();
  }
  pro = std::move(out);
  return true;
}

bool ReduceShrunkProDesign(const TProParts& parts, int proKind, int rdcType, QImage& preview,
                           TMoriColors& codes, TMoriBody& front, TMoriBody& back,
                           TMoriSleeve& rightSleeve, TMoriSleeve& leftSleeve, const TReduceOptions& options) {
  if (!ProKindValid(proKind)) return false;
  const TProLayout k = ProLayout(proKind);
  const bool sleeves = k.SleeveH > 0;
  auto fits = [](const QImage& part, int w, int h) { return part.width() == w && part.height() == h; };
  if (!fits(parts.Front, MoriBodyCols, k.BodyH) || !fits(parts.Back, MoriBodyCols, k.BodyH) ||
      (sleeves && (!fits(parts.RightSleeve, k.SleeveW, k.SleeveH) || !fits(parts.LeftSleeve, k.SleeveW, k.SleeveH))))
    return false;
  const int bodyN = MoriBodyCols * k.BodyH, sleeveN = k.SleeveW * k.SleeveH;
  // Mapping draws the chosen colours into the parts: copies, so that the
  // shrunk parts serve the next reduction as well.
  QImage f = parts.Front.copy(), b = parts.Back.copy(), rs, ls;
  if (sleeves) {
    rs = parts.RightSleeve.copy();
    ls = parts.LeftSleeve.copy();
  }

  TAB3 pixels(2 * bodyN + 2 * sleeveN);
  AppendPixels(f, pixels, 0);
  AppendPixels(b, pixels, bodyN);
  if (sleeves) {
    AppendPixels(rs, pixels, 2 * bodyN);
    AppendPixels(ls, pixels, 2 * bodyN + sleeveN);
  }
  codes = SelectColours(pixels, rdcType, codes);
  pixels = TAB3();

  MapPart(codes, rdcType, options, f, front, MoriBodyRows);
  MapPart(codes, rdcType, options, b, back, MoriBodyRows);
  if (sleeves) {
    MapPart(codes, rdcType, options, rs, rightSleeve, MoriSleeveRows);
    MapPart(codes, rdcType, options, ls, leftSleeve, MoriSleeveRows);
  }

  // Right sleeve, front above back, left sleeve, on white. The parts are
  // opaque (laid over the background first), so this is a plain copy.
  QImage view(2 * k.SleeveW + MoriBodyCols, 2 * k.BodyH, QImage::Format_ARGB32);
  if (view.isNull()) return false;
  view.fill(0xFFFFFFFFu);
  DrawOver(view, f, k.SleeveW, 0);
  DrawOver(view, b, k.SleeveW, k.BodyH);
  if (sleeves) {
    DrawOver(view, rs, 0, 0);
    DrawOver(view, ls, k.SleeveW + MoriBodyCols, 0);
  }
  ResizeBitmap(view, 10 * (2 * k.SleeveW + MoriBodyCols), 20 * k.BodyH, rfNearest);
  preview = std::move(view);
  return true;
}

bool ReduceProDesign(const QImage& picture, int proKind, int rdcType, QImage& preview,
                     TMoriColors& codes, TMoriBody& front, TMoriBody& back,
                     TMoriSleeve& rightSleeve, TMoriSleeve& leftSleeve, const TReduceOptions& options) {
  TProParts parts;
  return ShrinkProDesign(picture, proKind, options.Background, parts) &&
         ReduceShrunkProDesign(parts, proKind, rdcType, preview, codes, front, back, rightSleeve, leftSleeve,
                               options);
}
