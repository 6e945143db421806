#include "qr/decode/uQRSymbolFinder.h"
#include "qr/decode/uQRBinary.h"
#include "qr/decode/uQRFinderPattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <QtGui/QImage>

#include "qr/decode/uQRDetector.h"
#include "qr/decode/uQRDeCode.h"

using namespace QRBinary;
using namespace QRFinder;

namespace {

// White modules drawn around a symbol handed to the decoder: it needs nothing
// dark above or to the left of the upper-left finder pattern.
constexpr int QuietModules = 2;

// The symbol's area of an ARGB32 picture copied onto white, scale pixels a
// module, with nearest sampling: for a symbol drawn at a whole number of
// pixels a module this is its own pixels, for any other size the nearest of
// them.
QImage symbolCrop(const QImage& argb, double left, double top, double module, int n, int scale)
{
    const int side = (n + 2 * QuietModules) * scale;
    QImage crop(side, side, QImage::Format_ARGB32);
    crop.fill(0xFFFFFFFFu);
    const int inner = n * scale;
    const int offset = QuietModules * scale;
    // Crop pixel k of a row or column is the picture's pixel under grid
    // point k + 0.5, the grid scale steps a module.
    const TGridMap grid{{left, top}, {module, 0}, {0, module}, 0, static_cast<double>(scale)};
    std::vector<int> cols(inner);
    for (int k = 0; k < inner; ++k)
        cols[k] = static_cast<int>(std::floor(grid.Map(k + 0.5, 0).x));
    for (int k = 0; k < inner; ++k) {
        const int sy = static_cast<int>(std::floor(grid.Map(0, k + 0.5).y));
        if (sy < 0 || sy >= argb.height())
            continue;
        const auto* in = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(sy));
        auto* out = reinterpret_cast<std::uint32_t*>(crop.scanLine(offset + k)) + offset;
        for (int c = 0; c < inner; ++c)
            if (cols[c] >= 0 && cols[c] < argb.width())
                out[c] = in[cols[c]];
    }
    return crop;
}

}  // namespace

std::vector<TFinderPattern> FindFinderPatterns(const std::vector<std::uint8_t>& dark, int width, int height)
{
    if (width <= 0 || height <= 0 || dark.size() < static_cast<std::size_t>(width) * height)
        return {};
    const TBinary map(dark, width, height);
    return ScanFinderRows(
        map,
        [&map](int y, const std::array<int, 5>& r, int centreStart,
               int centreLength) -> std::optional<TFinderSighting> {
            // Down the middle of the centre run, then across again through the
            // centre found down, which steadies both coordinates.
            const int total = RunTotal(r);
            const int limit = 2 * total;
            const int cx = centreStart + centreLength / 2;
            std::array<int, 5> v{};
            int vFrom = 0, vTo = 0;
            if (!map.Runs(cx, y, 0, 1, limit, v, vFrom, vTo) || !FinderRatio(v))
                return std::nullopt;
            const int vTotal = RunTotal(v);
            if (5 * std::abs(vTotal - total) >= 2 * total)
                return std::nullopt;
            // Runs gives the middle run's bounds as steps from where it started.
            vFrom += y;
            vTo += y;
            const int cy = (vFrom + vTo) / 2;
            std::array<int, 5> h{};
            int hFrom = 0, hTo = 0;
            if (!map.Runs(cx, cy, 1, 0, limit, h, hFrom, hTo) || !FinderRatio(h))
                return std::nullopt;
            hFrom += cx;
            hTo += cx;
            const int hTotal = RunTotal(h);
            if (5 * std::abs(vTotal - hTotal) >= 2 * hTotal)
                return std::nullopt;
            return TFinderSighting{(hFrom + hTo) / 2.0, (vFrom + vTo) / 2.0, (hTotal + vTotal) / 14.0};
        });
}

TQRSymbolRead ReadQRSymbol(QImage& picture)
{
    TQRSymbolRead read;
    if (picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_RGB32)
        picture.convertTo(QImage::Format_ARGB32);
    if (picture.isNull()) {
        read.error = QStringLiteral("No Symbol Error!");
        return read;
    }
    TQRDeCode dec;
    TQRDecoded d = dec.decode(picture);
    read.version = d.Version;
    read.corrected = d.Corrected;
    read.error = d.Error;
    if (!d.IsValid())
        return read;
    read.seqIndex = d.SeqIndex;
    read.seqCount = d.SeqCount;
    read.seqParity = d.SeqParity;
    read.text = std::move(d.Text);
    read.bytes = std::move(d.Bytes);
    read.bytesOnly = d.BytesOnly;
    return read;
}

namespace {

// Three finder patterns taken as the corners of one upright symbol: a the
// upper-left, b the upper-right, c the lower-left; leg the mean of the legs
// a-b and a-c.
struct TTriple {
    int a, b, c;
    double leg;
};

// Upright symbols: a pattern with one to its right on the same row and one
// below it in the same column, the two legs equally long and all three
// modules alike. Each pattern's row and column are looked up in the patterns
// sorted by y and by x, and matched by leg length from the shortest up, so
// that a grid of patterns costs its rows and columns, not every pair and
// triple of the picture. The shortest legs come first: in a row of symbols, a
// pattern's own partners are nearer than those of the next symbol.
std::vector<TTriple> uprightTriples(const std::vector<TFinderPattern>& finders, const TQRFindBudget& budget,
                                    TQRFindResult& result)
{
    const int count = static_cast<int>(finders.size());
    std::vector<TTriple> triples;
    std::vector<int> byY(count), byX(count);
    for (int i = 0; i < count; ++i)
        byY[i] = byX[i] = i;
    std::sort(byY.begin(), byY.end(), [&](int p, int q) { return finders[p].y < finders[q].y; });
    std::sort(byX.begin(), byX.end(), [&](int p, int q) { return finders[p].x < finders[q].x; });
    std::vector<std::pair<double, int>> row, column;
    for (int a = 0; a < count && !result.exhausted; ++a) {
        const TFinderPattern& A = finders[a];
        const double tol = std::max(1.5, 0.5 * A.module);
        row.clear();
        column.clear();
        auto fromY =
            std::lower_bound(byY.begin(), byY.end(), A.y - tol, [&](int p, double v) { return finders[p].y < v; });
        for (; fromY != byY.end() && finders[*fromY].y <= A.y + tol; ++fromY)
            if (finders[*fromY].x > A.x)
                row.emplace_back(finders[*fromY].x - A.x, *fromY);
        auto fromX =
            std::lower_bound(byX.begin(), byX.end(), A.x - tol, [&](int p, double v) { return finders[p].x < v; });
        for (; fromX != byX.end() && finders[*fromX].x <= A.x + tol; ++fromX)
            if (finders[*fromX].y > A.y)
                column.emplace_back(finders[*fromX].y - A.y, *fromX);
        std::sort(row.begin(), row.end());
        std::sort(column.begin(), column.end());
        result.work += static_cast<std::int64_t>(row.size() + column.size());
        const double legTol = std::max(2.0, A.module);
        int taken = 0;
        std::size_t first = 0;  // the first column pattern not too short for the current row one
        for (const auto& [dB, b] : row) {
            if (taken >= budget.triplesPerCorner)
                break;
            while (first < column.size() && column[first].first < dB - legTol)
                ++first;
            for (std::size_t k = first; k < column.size() && column[k].first <= dB + legTol; ++k) {
                ++result.work;
                const auto& [dC, c] = column[k];
                const TFinderPattern &B = finders[b], &C = finders[c];
                const double mMax = std::max({A.module, B.module, C.module});
                const double mMin = std::min({A.module, B.module, C.module});
                if (mMax > 1.5 * mMin)
                    continue;
                triples.push_back({a, b, c, (dB + dC) / 2});
                if (++taken >= budget.triplesPerCorner)
                    break;
            }
        }
        if (result.work > budget.work)
            result.exhausted = true;
    }
    std::stable_sort(triples.begin(), triples.end(), [](const TTriple& p, const TTriple& q) { return p.leg < q.leg; });
    return triples;
}

// Reads the symbol whose corners t names out of argb, at the version whose
// size is nearest the legs first, then its neighbours: the module size
// measured on three patterns is not exact enough to tell large versions
// apart. False when no version fits the legs; else best is the symbol read,
// or the first failed read when none could be.
bool readTriple(const QImage& argb, const std::vector<TFinderPattern>& finders, const TTriple& t,
                const TQRFindBudget& budget, TQRFindResult& result, TQRSymbolRead& best)
{
    const TFinderPattern &A = finders[t.a], &B = finders[t.b], &C = finders[t.c];
    const double m0 = (A.module + B.module + C.module) / 3;
    const double nEst = t.leg / m0 + 7;
    std::array<int, 3> versions{};
    const int v0 = static_cast<int>(std::lround((nEst - 17) / 4));
    versions = {v0, nEst > 4 * v0 + 17 ? v0 + 1 : v0 - 1, nEst > 4 * v0 + 17 ? v0 - 1 : v0 + 1};
    bool tried = false;
    for (const int v : versions) {
        const int n = 4 * v + 17;
        if (v < 1 || v > 40 || std::abs(nEst - n) > std::max(3.5, 0.05 * n))
            continue;
        if (result.work > budget.work) {
            result.exhausted = true;
            break;
        }
        tried = true;
        const double m = t.leg / (n - 7);
        const double left = (A.x + C.x) / 2 - 3.5 * m;
        const double top = (A.y + B.y) / 2 - 3.5 * m;
        const int scale = std::max(1, static_cast<int>(std::lround(m)));
        const std::int64_t side = static_cast<std::int64_t>(n + 2 * QuietModules) * scale;
        result.work += side * side;
        ++result.decodeAttempts;
        QImage crop = symbolCrop(argb, left, top, m, n, scale);
        TQRSymbolRead read = ReadQRSymbol(crop);
        read.area = QRectF(left, top, n * m, n * m);
        read.moduleSize = m;
        if (read.ok()) {
            best = std::move(read);
            break;
        }
        if (best.area.isEmpty())
            best = std::move(read);
    }
    return tried;
}

// The symbols read and, of the failed candidates, those no read symbol
// covers (the others were false patterns inside a symbol), overlapping
// unreadable ones as one, in reading order: rows from the top, each from the
// left.
void settleUprightReads(TQRFindResult& result, std::vector<TQRSymbolRead>& failed)
{
    for (TQRSymbolRead& f : failed) {
        const bool inside = std::any_of(result.symbols.begin(), result.symbols.end(),
                                        [&f](const TQRSymbolRead& s) { return s.area.intersects(f.area); });
        if (!inside)
            result.symbols.push_back(std::move(f));
    }
    std::vector<TQRSymbolRead> kept;
    for (TQRSymbolRead& s : result.symbols) {
        const bool dup = !s.ok() && std::any_of(kept.begin(), kept.end(),
                                                [&s](const TQRSymbolRead& k) { return k.area.intersects(s.area); });
        if (!dup)
            kept.push_back(std::move(s));
    }
    result.symbols = std::move(kept);
    std::stable_sort(result.symbols.begin(), result.symbols.end(), [](const TQRSymbolRead& p, const TQRSymbolRead& q) {
        const double rowTol = std::min(p.area.height(), q.area.height()) / 2;
        if (std::abs(p.area.top() - q.area.top()) > rowTol)
            return p.area.top() < q.area.top();
        return p.area.left() < q.area.left();
    });
}

// Upright symbols drawn on the pixel grid (sheets, screenshots, 1:1 scans),
// found by the fixed threshold and read at their own pixels.
TQRFindResult findUpright(const QImage& picture, const TQRFindBudget& budget)
{
    TQRFindResult result;
    // Converted once: every candidate symbol is copied out of it.
    const QImage argb = AsArgb(picture);
    const int width = argb.width(), height = argb.height();
    const std::vector<std::uint8_t> dark = FixedThresholdDark(argb);
    std::vector<TFinderPattern> finders = FindFinderPatterns(dark, width, height);
    if (KeepConfirmedFinders(finders, budget.maxFinders))
        result.exhausted = true;
    const int count = static_cast<int>(finders.size());
    const std::vector<TTriple> triples = uprightTriples(finders, budget, result);

    std::vector<bool> used(count, false);
    std::vector<TQRSymbolRead> failed;
    std::vector<bool> triedAsCorner(count, false);
    for (const TTriple& t : triples) {
        if (result.work > budget.work) {
            result.exhausted = true;
            break;
        }
        if (used[t.a] || used[t.b] || used[t.c])
            continue;
        TQRSymbolRead best;
        if (!readTriple(argb, finders, t, budget, result, best))
            continue;
        if (best.ok()) {
            used[t.a] = used[t.b] = used[t.c] = true;
            result.symbols.push_back(std::move(best));
        } else if (!triedAsCorner[t.a]) {
            triedAsCorner[t.a] = true;
            failed.push_back(std::move(best));
        }
    }
    settleUprightReads(result, failed);

    for (int f = 0; f < count; ++f) {
        if (used[f])
            continue;
        const bool covered = std::any_of(result.symbols.begin(), result.symbols.end(), [&](const TQRSymbolRead& s) {
            return s.area.contains(finders[f].x, finders[f].y);
        });
        if (!covered)
            ++result.strayFinders;
    }
    return result;
}

void sortForReading(std::vector<TQRSymbolRead>& symbols)
{
    std::stable_sort(symbols.begin(), symbols.end(), [](const TQRSymbolRead& p, const TQRSymbolRead& q) {
        const double rowTol = std::min(p.area.height(), q.area.height()) / 2;
        if (std::abs(p.area.top() - q.area.top()) > rowTol)
            return p.area.top() < q.area.top();
        return p.area.left() < q.area.left();
    });
}

}  // namespace

TQRFindResult FindQRSymbols(const QImage& picture, const TQRFindBudget& budget)
{
    // Sheets and screenshots as they were saved read exactly and fast on
    // their own pixels; whatever that leaves (a symbol enlarged smoothly,
    // turned, photographed, lit unevenly, a pattern no symbol took) goes to
    // the detector, which leaves the symbols read alone.
    TQRFindResult result = findUpright(picture, budget);
    // A set with parts not found (a part lit too dimly for the fixed
    // threshold leaves no pattern behind) is not done either.
    const auto isRead = [](const TQRSymbolRead& s) { return s.ok(); };
    std::map<std::pair<int, int>, std::set<int>> sets;  // count, parity: indexes read
    for (const TQRSymbolRead& s : result.symbols)
        if (s.ok() && s.seqIndex >= 0)
            sets[{s.seqCount, s.seqParity}].insert(s.seqIndex);
    const bool whole = std::all_of(sets.begin(), sets.end(), [](const auto& set) {
        return static_cast<int>(set.second.size()) >= set.first.first;
    });
    const bool clean = !result.symbols.empty() && result.strayFinders == 0 && whole &&
                       std::all_of(result.symbols.begin(), result.symbols.end(), isRead);
    if (clean)
        return result;
    std::vector<QRectF> known;
    for (const TQRSymbolRead& s : result.symbols)
        if (s.ok())
            known.push_back(s.area);
    TQRFindResult more = DetectQRSymbols(picture, budget, known);

    // The detector looked at every pattern the upright search left and
    // reports the unreadable symbols among them itself; the upright
    // search's failures were often patterns of turned symbols put together
    // wrongly.
    std::vector<TQRSymbolRead> symbols, unread;
    for (TQRSymbolRead& s : result.symbols)
        if (s.ok())
            symbols.push_back(std::move(s));
    for (TQRSymbolRead& s : more.symbols)
        (s.ok() ? symbols : unread).push_back(std::move(s));
    // An unreadable candidate is reported once, and not at all where a
    // symbol was read.
    for (TQRSymbolRead& u : unread) {
        const QPointF middle = u.area.center();
        const bool taken = std::any_of(symbols.begin(), symbols.end(), [&](const TQRSymbolRead& s) {
            return s.area.contains(middle) || u.area.contains(s.area.center());
        });
        if (!taken)
            symbols.push_back(std::move(u));
    }
    sortForReading(symbols);
    result.symbols = std::move(symbols);
    result.strayFinders = more.strayFinders;
    result.work += more.work;
    result.decodeAttempts += more.decodeAttempts;
    result.exhausted = result.exhausted || more.exhausted;
    return result;
}
