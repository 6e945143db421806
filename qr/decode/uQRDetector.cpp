#include "qr/decode/uQRDetector.h"
#include "qr/decode/uQRBinary.h"
#include "qr/decode/uQRFinderPattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <QtGui/QImage>

#include "qr/uQRTables.h"

using namespace QRBinary;
using namespace QRFinder;

namespace {

// Neighbours of a finder pattern considered as the other two corners of its
// symbol: in a sheet or a mural each symbol's own corners are among the
// nearest patterns.
constexpr int Partners = 16;

// 1:1:1:1:1 through an alignment pattern's centre: ring, light, centre,
// light, ring; the outer runs may run on along the ring.
bool alignmentRatio(const std::array<int, 5>& r, double module)
{
    auto near = [module](int n) { return n > 0.4 * module && n < 1.7 * module; };
    return r[0] > 0.3 * module && near(r[1]) && near(r[2]) && near(r[3]) && r[4] > 0.3 * module;
}

// ---- Finder patterns -------------------------------------------------------

std::vector<TFinderPattern> findFinders(const TBinary& map)
{
    return ScanFinderRows(map,
                          [&map](int y, const std::array<int, 5>& r, int centreStart,
                                 int centreLength) -> std::optional<TFinderSighting> {
                              const int across = RunTotal(r);
                              const int limit = 2 * across;
                              const int cx = centreStart + centreLength / 2;
                              std::array<int, 5> v{};
                              int vFrom = 0, vTo = 0;
                              if (!map.Runs(cx, y, 0, 1, limit, v, vFrom, vTo) || !FinderRatio(v))
                                  return std::nullopt;
                              const int down = RunTotal(v);
                              if (2 * std::abs(down - across) >= across)
                                  return std::nullopt;
                              const double cy = y + (vFrom + vTo - 1) / 2.0;
                              // Across again through the centre found down, which steadies x; in a
                              // turned pattern that row may be uneven, and the row that matched
                              // stands.
                              std::array<int, 5> h{};
                              int hFrom = 0, hTo = 0;
                              const int icy = static_cast<int>(cy);
                              double fx = centreStart + (centreLength - 1) / 2.0;
                              int hTotal = across;
                              if (map.Runs(cx, icy, 1, 0, limit, h, hFrom, hTo) && FinderRatio(h, 1.3)) {
                                  fx = cx + (hFrom + hTo - 1) / 2.0;
                                  hTotal = RunTotal(h);
                              }
                              // One diagonal too: a square of text or a stripe passes the row and
                              // the column, rarely the diagonal. Near the corners of the rings
                              // pixels are coarse, so the ratio is taken loosely.
                              std::array<int, 5> dg{};
                              int dFrom = 0, dTo = 0;
                              if (!map.Runs(static_cast<int>(fx), icy, 1, 1, limit, dg, dFrom, dTo) ||
                                  !FinderRatio(dg, 1.8))
                                  return std::nullopt;
                              return TFinderSighting{fx + 0.5, cy + 0.5, (hTotal + down) / 14.0};
                          });
}

// ---- Geometry ----------------------------------------------------------------

// The plane projective map of grid coordinates (u, w) onto the picture.
struct THomography {
    std::array<double, 9> h{};

    [[nodiscard]] TPoint Map(double u, double w) const
    {
        const double z = h[6] * u + h[7] * w + h[8];
        return {(h[0] * u + h[1] * w + h[2]) / z, (h[3] * u + h[4] * w + h[5]) / z};
    }

    // Through four pairs of points, none three of them on a line.
    static std::optional<THomography> Through(const std::array<TPoint, 4>& from, const std::array<TPoint, 4>& to)
    {
        std::array<std::array<double, 9>, 8> a{};
        for (int i = 0; i < 4; ++i) {
            const double u = from[i].x, w = from[i].y, x = to[i].x, y = to[i].y;
            a[2 * i] = {u, w, 1, 0, 0, 0, -u * x, -w * x, x};
            a[2 * i + 1] = {0, 0, 0, u, w, 1, -u * y, -w * y, y};
        }
        for (int c = 0; c < 8; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 8; ++r)
                if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                    pivot = r;
            if (std::abs(a[pivot][c]) < 1e-12)
                return std::nullopt;
            std::swap(a[c], a[pivot]);
            for (int r = 0; r < 8; ++r) {
                if (r == c)
                    continue;
                const double f = a[r][c] / a[c][c];
                for (int k = c; k < 9; ++k)
                    a[r][k] -= f * a[c][k];
            }
        }
        THomography t;
        for (int i = 0; i < 8; ++i)
            t.h[i] = a[i][8] / a[i][i];
        t.h[8] = 1;
        return t;
    }
};

// How far from a finder pattern's centre its outer edge lies along dir
// (a unit vector): through the dark centre, the light ring and the dark
// ring. -1 when the runs do not end within limit.
double edgeDistance(const TBinary& map, TPoint c, TPoint dir, double limit)
{
    int state = 0;
    for (double t = 0; t <= limit; t += 0.5) {
        const bool dark = map.DarkAt(c.x + t * dir.x, c.y + t * dir.y);
        if (state == 0 && !dark)
            state = 1;
        else if (state == 1 && dark)
            state = 2;
        else if (state == 2 && !dark)
            return t;
    }
    return -1;
}

// The module size along the line through two finder patterns, from their
// widths measured on it; fallback when either cannot be measured.
double moduleAlong(const TBinary& map, const TFinderPattern& p, const TFinderPattern& q, double fallback)
{
    const TPoint a{p.x, p.y}, b{q.x, q.y};
    const double d = length(b - a);
    if (d <= 0)
        return fallback;
    const TPoint u = (1.0 / d) * (b - a);
    const TPoint back{-u.x, -u.y};
    double sum = 0;
    for (const auto& [c, m] : {std::pair{a, p.module}, std::pair{b, q.module}}) {
        const double limit = 8 * m;
        const double f = edgeDistance(map, c, u, limit), g = edgeDistance(map, c, back, limit);
        if (f < 0 || g < 0)
            return fallback;
        sum += f + g;
    }
    return sum / 14.0;
}

// The alignment pattern nearest to guess within radius: its centre.
std::optional<TPoint> findAlignment(const TBinary& map, TPoint guess, double module, double radius)
{
    const int x0 = std::max(0, static_cast<int>(guess.x - radius));
    const int x1 = std::min(map.Width(), static_cast<int>(guess.x + radius) + 1);
    const int y0 = std::max(0, static_cast<int>(guess.y - radius));
    const int y1 = std::min(map.Height(), static_cast<int>(guess.y + radius) + 1);
    if (x1 - x0 < 5 || y1 - y0 < 5)
        return std::nullopt;
    std::optional<TPoint> best;
    double bestDistance = radius;
    std::vector<std::pair<int, int>> runs;  // start, length; alternating from the row's first colour
    const int limit = static_cast<int>(4 * module) + 2;
    for (int y = y0; y < y1; ++y) {
        runs.clear();
        const std::uint8_t* row = map.Row(y);
        for (int x = x0; x < x1;) {
            const int start = x;
            const std::uint8_t v = row[x];
            while (x < x1 && row[x] == v)
                ++x;
            runs.emplace_back(start, (x - start) * (v ? 1 : -1));  // sign: dark +, light -
        }
        for (std::size_t i = 4; i < runs.size(); ++i) {
            if (runs[i].second < 0 || runs[i - 2].second < 0)
                continue;
            const std::array<int, 5> r{runs[i - 4].second, -runs[i - 3].second, runs[i - 2].second, -runs[i - 1].second,
                                       runs[i].second};
            if (!alignmentRatio(r, module))
                continue;
            const int cx = runs[i - 2].first + runs[i - 2].second / 2;
            std::array<int, 5> v{};
            int from = 0, to = 0;
            if (!map.Runs(cx, y, 0, 1, limit, v, from, to) || !alignmentRatio(v, module))
                continue;
            const double cy = y + (from + to - 1) / 2.0 + 0.5;
            std::array<int, 5> h{};
            if (!map.Runs(cx, static_cast<int>(cy), 1, 0, limit, h, from, to) || !alignmentRatio(h, module))
                continue;
            const TPoint c{cx + (from + to - 1) / 2.0 + 0.5, cy};
            const double dist = length(c - guess);
            if (dist < bestDistance) {
                bestDistance = dist;
                best = c;
            }
        }
    }
    return best;
}

// ---- Reading one candidate ---------------------------------------------------

// The nearest version to the 18 version bits of a grid, from version 7 up;
// 0 when neither copy is within three bits of a version's word.
int versionFromGrid(const std::vector<std::uint8_t>& grid, int n)
{
    int a = 0, b = 0;
    for (int i = 0; i < 18; ++i) {
        a |= (grid[static_cast<std::size_t>(i / 3) * n + (n - 11 + i % 3)] ? 1 : 0) << i;
        b |= (grid[static_cast<std::size_t>(n - 11 + i % 3) * n + i / 3] ? 1 : 0) << i;
    }
    int best = 0, bestBits = 4;
    for (int v = 7; v <= 40; ++v) {
        const int w = qr::VersionBits(v);
        const int d =
            std::min(std::popcount(static_cast<unsigned>(a ^ w)), std::popcount(static_cast<unsigned>(b ^ w)));
        if (d < bestBits) {
            bestBits = d;
            best = v;
        }
    }
    return best;
}

// Whether either copy of the 15 format bits of a grid (read transposed for
// a mirrored symbol) lies within three bits of a valid format word: a grid
// without one is no symbol, and the decoder is spared it.
bool formatSeen(const std::vector<std::uint8_t>& grid, int n, bool transposed)
{
    auto at = [&](int r, int c) {
        return grid[transposed ? static_cast<std::size_t>(c) * n + r : static_cast<std::size_t>(r) * n + c] != 0;
    };
    int a = 0, b = 0;
    for (const int c : {0, 1, 2, 3, 4, 5, 7, 8})
        a = (a << 1) | (at(8, c) ? 1 : 0);
    for (const int r : {7, 5, 4, 3, 2, 1, 0})
        a = (a << 1) | (at(r, 8) ? 1 : 0);
    for (int r = n - 1; r >= n - 7; --r)
        b = (b << 1) | (at(r, 8) ? 1 : 0);
    for (int c = n - 8; c <= n - 1; ++c)
        b = (b << 1) | (at(8, c) ? 1 : 0);
    for (int ecl = 0; ecl < 4; ++ecl)
        for (int mask = 0; mask < 8; ++mask) {
            const int w = qr::FormatBits(ecl, mask);
            if (std::popcount(static_cast<unsigned>(a ^ w)) <= 3 || std::popcount(static_cast<unsigned>(b ^ w)) <= 3)
                return true;
        }
    return false;
}

// The grid as a picture the decoder reads: one pixel a module on white,
// the three finder patterns and separators drawn as they must be (they
// carry no data, and a module misjudged there would stop the decoder
// before error correction could help). transposed mirrors the symbol.
QImage gridPicture(const std::vector<std::uint8_t>& grid, int n, bool transposed)
{
    constexpr int Quiet = 4;
    QImage picture(n + 2 * Quiet, n + 2 * Quiet, QImage::Format_ARGB32);
    picture.fill(0xFFFFFFFFu);
    auto finderDark = [n](int r, int c, bool& inFinder) {
        for (const auto& [r0, c0] : {std::pair{0, 0}, std::pair{0, n - 7}, std::pair{n - 7, 0}}) {
            const int dr = r - r0, dc = c - c0;
            if (dr >= -1 && dr <= 7 && dc >= -1 && dc <= 7) {
                inFinder = true;
                if (dr < 0 || dr > 6 || dc < 0 || dc > 6)
                    return false;  // separator
                const int ring = std::max(std::abs(dr - 3), std::abs(dc - 3));
                return ring != 2;
            }
        }
        inFinder = false;
        return false;
    };
    for (int r = 0; r < n; ++r) {
        auto* out = reinterpret_cast<std::uint32_t*>(picture.scanLine(r + Quiet)) + Quiet;
        for (int c = 0; c < n; ++c) {
            bool inFinder = false;
            const bool fixed = finderDark(r, c, inFinder);
            const bool dark =
                inFinder
                    ? fixed
                    : grid[transposed ? static_cast<std::size_t>(c) * n + r : static_cast<std::size_t>(r) * n + c] != 0;
            if (dark)
                out[c] = 0xFF000000u;
        }
    }
    return picture;
}

struct TCandidateRead {
    TQRSymbolRead read;
    bool tried = false;
    bool symbol = false;  // the grid held format information: a symbol, read or not
};

class TDetector {
public:
    TDetector(const TBinary& map, const TQRFindBudget& budget, TQRFindResult& result)
            : FMap(map), FBudget(budget), FResult(result)
    {
    }

    bool OverBudget()
    {
        if (FResult.work > FBudget.work)
            FResult.exhausted = true;
        return FResult.exhausted && FResult.work > FBudget.work;
    }

    // A, B, C: the corner finder patterns, A at the right angle.
    TCandidateRead Read(const TFinderPattern& fa, const TFinderPattern& fb0, const TFinderPattern& fc0)
    {
        const TFinderPattern* fb = &fb0;
        const TFinderPattern* fc = &fc0;
        const TPoint a{fa.x, fa.y};
        // Upper-right is B when turning from A->B to A->C is clockwise on
        // the screen (y downwards).
        {
            const TPoint ab = TPoint{fb->x, fb->y} - a, ac = TPoint{fc->x, fc->y} - a;
            if (ab.x * ac.y - ab.y * ac.x < 0)
                std::swap(fb, fc);
        }
        const TPoint b{fb->x, fb->y}, c{fc->x, fc->y};
        const double fallback = (fa.module + fb->module + fc->module) / 3;
        const double mAB = moduleAlong(FMap, fa, *fb, fallback);
        const double mAC = moduleAlong(FMap, fa, *fc, fallback);
        const double nEst = (length(b - a) / mAB + length(c - a) / mAC) / 2 + 7;
        const int v0 = std::clamp(static_cast<int>(std::lround((nEst - 17) / 4)), 1, 40);
        std::vector<int> versions{v0};
        const int side = nEst > 4 * v0 + 17 ? 1 : -1;
        for (const int v : {v0 + side, v0 - side})
            if (v >= 1 && v <= 40 && std::abs(4 * v + 17 - nEst) <= std::max(4.5, 0.12 * nEst))
                versions.push_back(v);

        TCandidateRead out;
        bool versionRead = false;
        for (std::size_t k = 0; k < versions.size(); ++k) {
            if (OverBudget())
                break;
            const int v = versions[k];
            int told = 0;
            TQRSymbolRead r = readAt(a, b, c, (mAB + mAC) / 2, v, told, out.symbol);
            out.tried = true;
            if (r.ok()) {
                out.read = std::move(r);
                return out;
            }
            if (out.read.area.isEmpty())
                out.read = std::move(r);
            // The symbol's own version information names its size: read it
            // at that size once, whatever the estimate said.
            if (told != 0 && told != v && !versionRead) {
                versionRead = true;
                int again = 0;
                if (OverBudget())
                    break;
                // Read or not, this is the symbol's own answer.
                out.read = readAt(a, b, c, (mAB + mAC) / 2, told, again, out.symbol);
                break;
            }
            if (told == v)
                break;  // the size is right; the symbol itself cannot be read
        }
        return out;
    }

private:
    // The grid of version v through the three centres (and the alignment
    // pattern when found), read normal and mirrored. told: the version the
    // grid's version information names, 0 when none.
    TQRSymbolRead readAt(TPoint a, TPoint b, TPoint c, double module, int v, int& told, bool& symbol)
    {
        const int n = 4 * v + 17;
        const double span = n - 7;
        const TGridMap affine{a, b - a, c - a, 3.5, span};
        TPoint corner = affine.Map(n - 3.5, n - 3.5);
        std::array<TPoint, 4> grid{TPoint{3.5, 3.5}, TPoint{n - 3.5, 3.5}, TPoint{3.5, n - 3.5},
                                   TPoint{n - 3.5, n - 3.5}};
        if (v >= 2) {
            const int last = qr::VersionTable[v].alignment[qr::VersionTable[v].alignments - 1];
            const double at = last + 0.5;
            const TPoint guess = affine.Map(at, at);
            for (const double reach : {4.0, 8.0, 14.0}) {
                const double radius = reach * module;
                FResult.work += static_cast<std::int64_t>(4 * radius * radius);
                if (const auto found = findAlignment(FMap, guess, module, radius)) {
                    grid[3] = {at, at};
                    corner = *found;
                    break;
                }
            }
        }
        const auto h = THomography::Through(grid, {a, b, c, corner});
        TQRSymbolRead read;
        if (!h) {
            read.error = QStringLiteral("No Symbol Error!");
            return read;
        }
        const std::vector<std::uint8_t> modules = sampleGrid(*h, n, module);
        told = v >= 7 ? versionFromGrid(modules, n) : 0;
        const QRectF area = gridArea(*h, n);
        if (told != 0 && told != v) {
            read.error = QStringLiteral("Version Error!");
            read.area = area;
            return read;
        }
        read.error = QStringLiteral("Format Info Error!");
        bool decoded = false;
        for (const bool mirrored : {false, true}) {
            if (!formatSeen(modules, n, mirrored))
                continue;
            symbol = true;
            QImage picture = gridPicture(modules, n, mirrored);
            FResult.work += static_cast<std::int64_t>(picture.width()) * picture.height();
            ++FResult.decodeAttempts;
            TQRSymbolRead r = ReadQRSymbol(picture);
            if (r.ok() || !decoded)
                read = std::move(r);
            decoded = true;
            if (read.ok())
                break;
        }
        read.area = area;
        read.moduleSize = (length(b - a) + length(c - a)) / (2 * span);
        return read;
    }

    // The n x n modules seen through h, 1 for dark: a large module (3 pixels
    // or more) by a vote of its centre and four points around it, weighed
    // twice, a small one by its centre alone.
    std::vector<std::uint8_t> sampleGrid(const THomography& h, int n, double module)
    {
        std::vector<std::uint8_t> modules(static_cast<std::size_t>(n) * n);
        const bool large = module >= 3;
        for (int r = 0; r < n; ++r)
            for (int col = 0; col < n; ++col) {
                const double u = col + 0.5, w = r + 0.5;
                int votes = 0;
                const TPoint p = h.Map(u, w);
                votes += FMap.DarkAt(p.x, p.y);
                if (large) {
                    for (const auto& [du, dw] : {std::pair{-0.25, -0.25}, std::pair{0.25, -0.25},
                                                 std::pair{-0.25, 0.25}, std::pair{0.25, 0.25}}) {
                        const TPoint q = h.Map(u + du, w + dw);
                        votes += 2 * FMap.DarkAt(q.x, q.y);
                    }
                    modules[static_cast<std::size_t>(r) * n + col] = votes * 2 > 9;
                } else {
                    modules[static_cast<std::size_t>(r) * n + col] = votes;
                }
            }
        FResult.work += static_cast<std::int64_t>(n) * n * (large ? 5 : 1);
        return modules;
    }

    // The picture's upright rectangle around the n x n grid seen through h.
    static QRectF gridArea(const THomography& h, int n)
    {
        std::array<TPoint, 4> box{h.Map(0, 0), h.Map(n, 0), h.Map(0, n), h.Map(n, n)};
        double left = box[0].x, right = box[0].x, top = box[0].y, bottom = box[0].y;
        for (const TPoint& p : box) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        return QRectF(left, top, right - left, bottom - top);
    }

    const TBinary& FMap;
    const TQRFindBudget& FBudget;
    TQRFindResult& FResult;
};

}  // namespace

namespace {

// Three finder patterns taken as the corners of one symbol, a the one at
// the right angle; the lower the score, the more regular the triangle.
struct TTriple {
    int a, b, c;
    double score;
};

// Candidate symbols: A at a right angle between its two nearest fitting
// partners, legs of about equal length; the most regular first.
std::vector<TTriple> cornerTriples(const std::vector<TFinderPattern>& finders, const TQRFindBudget& budget,
                                   TQRFindResult& result)
{
    const int count = static_cast<int>(finders.size());
    std::vector<TTriple> triples;
    std::vector<std::pair<double, int>> near;
    std::vector<TTriple> own;
    for (int a = 0; a < count; ++a) {
        const TFinderPattern& A = finders[a];
        near.clear();
        for (int k = 0; k < count; ++k) {
            if (k == a)
                continue;
            const TFinderPattern& K = finders[k];
            const double ratio = std::max(A.module, K.module) / std::min(A.module, K.module);
            const double d = std::hypot(K.x - A.x, K.y - A.y);
            if (ratio < 1.6 && d >= 7 * A.module && d <= 250 * A.module)
                near.emplace_back(d, k);
        }
        result.work += count;
        if (near.size() > static_cast<std::size_t>(Partners)) {
            std::nth_element(near.begin(), near.begin() + Partners, near.end());
            near.resize(Partners);
        }
        own.clear();
        for (std::size_t i = 0; i < near.size(); ++i)
            for (std::size_t j = i + 1; j < near.size(); ++j) {
                ++result.work;
                const TFinderPattern &B = finders[near[i].second], &C = finders[near[j].second];
                const TPoint ab{B.x - A.x, B.y - A.y}, ac{C.x - A.x, C.y - A.y};
                const double lb = near[i].first, lc = near[j].first;
                const double cosine = (ab.x * ac.x + ab.y * ac.y) / (lb * lc);
                const double legs = std::max(lb, lc) / std::min(lb, lc);
                const double mean = (A.module + B.module + C.module) / 3;
                const double spread =
                    std::max({A.module, B.module, C.module}) / std::min({A.module, B.module, C.module});
                if (std::abs(cosine) > 0.35 || legs > 1.45 || spread > 1.6 || (lb + lc) / 2 < 9 * mean)
                    continue;
                own.push_back({a, near[i].second, near[j].second, std::abs(cosine) + (legs - 1) + (spread - 1)});
            }
        const std::size_t keep = static_cast<std::size_t>(std::max(0, budget.triplesPerCorner));
        if (own.size() > keep) {
            std::partial_sort(own.begin(), own.begin() + keep, own.end(),
                              [](const TTriple& p, const TTriple& q) { return p.score < q.score; });
            own.resize(keep);
        }
        triples.insert(triples.end(), own.begin(), own.end());
        if (result.work > budget.work) {
            result.exhausted = true;
            break;
        }
    }
    std::stable_sort(triples.begin(), triples.end(),
                     [](const TTriple& p, const TTriple& q) { return p.score < q.score; });
    return triples;
}

// One pass of the detector over a black-and-white picture, adding to result.
void detectIn(const TBinary& map, const TQRFindBudget& budget, const std::vector<QRectF>& known, TQRFindResult& result)
{
    std::vector<TFinderPattern> finders = findFinders(map);
    if (KeepConfirmedFinders(finders, budget.maxFinders))
        result.exhausted = true;
    const int count = static_cast<int>(finders.size());
    const std::vector<TTriple> triples = cornerTriples(finders, budget, result);

    TDetector detector(map, budget, result);
    std::vector<bool> used(count, false);
    for (int f = 0; f < count; ++f)
        used[f] = std::any_of(known.begin(), known.end(),
                              [&](const QRectF& k) { return k.contains(finders[f].x, finders[f].y); });
    std::vector<std::pair<TTriple, TQRSymbolRead>> failed;
    for (const TTriple& t : triples) {
        if (used[t.a] || used[t.b] || used[t.c])
            continue;
        if (detector.OverBudget())
            break;
        TCandidateRead r = detector.Read(finders[t.a], finders[t.b], finders[t.c]);
        if (!r.tried)
            continue;
        if (r.read.ok()) {
            used[t.a] = used[t.b] = used[t.c] = true;
            result.symbols.push_back(std::move(r.read));
        } else if (r.symbol && t.score < 0.3) {
            failed.emplace_back(t, std::move(r.read));
        }
    }
    // A failed candidate with a corner in a read symbol was made of patterns
    // of neighbouring symbols (the upper-left corners of a 2 x 2 sheet make a
    // right angle too); only one of patterns no symbol took is reported.
    for (auto& [t, f] : failed) {
        if (used[t.a] || used[t.b] || used[t.c])
            continue;
        // A failed candidate whose middle lies in a read symbol was made of
        // patterns inside it or beside it.
        const QPointF middle = f.area.center();
        const bool covered =
            std::any_of(result.symbols.begin(), result.symbols.end(),
                        [&](const TQRSymbolRead& s) { return s.area.contains(middle); }) ||
            std::any_of(known.begin(), known.end(), [&](const QRectF& k) { return k.contains(middle); });
        const bool again = std::any_of(result.symbols.begin(), result.symbols.end(), [&](const TQRSymbolRead& s) {
            return !s.ok() && (s.area.contains(middle) || f.area.contains(s.area.center()));
        });
        if (!covered && !again)
            result.symbols.push_back(std::move(f));
    }
    for (int f = 0; f < count; ++f) {
        if (used[f])
            continue;
        const bool covered = std::any_of(result.symbols.begin(), result.symbols.end(), [&](const TQRSymbolRead& s) {
            return s.area.contains(finders[f].x, finders[f].y);
        });
        if (!covered)
            ++result.strayFinders;
    }
}

}  // namespace

std::vector<std::uint8_t> LocalThresholdDark(const QImage& picture)
{
    return LocalThreshold(picture, true);
}

TQRFindResult DetectQRSymbols(const QImage& source, const TQRFindBudget& budget, const std::vector<QRectF>& known)
{
    TQRFindResult result;
    const QImage picture = AsArgb(source);
    if (picture.isNull())
        return result;
    // The middle threshold first; where it leaves a candidate unread or
    // patterns over, the mean one, which judges thin light gaps between
    // blurred dark modules differently, gets a pass over what is left.
    std::vector<QRectF> done = known;
    for (const bool middle : {true, false}) {
        TQRFindResult pass;
        pass.work = result.work;
        pass.decodeAttempts = result.decodeAttempts;
        const std::vector<std::uint8_t> dark = LocalThreshold(picture, middle);
        detectIn(TBinary(dark, picture.width(), picture.height()), budget, done, pass);
        result.work = pass.work;
        result.decodeAttempts = pass.decodeAttempts;
        result.exhausted = result.exhausted || pass.exhausted;
        const bool clean = pass.strayFinders == 0 && std::all_of(pass.symbols.begin(), pass.symbols.end(),
                                                                 [](const TQRSymbolRead& s) { return s.ok(); });
        std::vector<TQRSymbolRead> unread;
        for (TQRSymbolRead& s : pass.symbols) {
            if (s.ok()) {
                done.push_back(s.area);
                result.symbols.push_back(std::move(s));
            } else {
                unread.push_back(std::move(s));
            }
        }
        if (middle && (clean || result.work > budget.work)) {
            result.strayFinders = pass.strayFinders;
            for (TQRSymbolRead& s : unread)
                result.symbols.push_back(std::move(s));
            break;
        }
        if (!middle) {
            // What the second pass could not read either stands.
            result.strayFinders = pass.strayFinders;
            for (TQRSymbolRead& s : unread)
                result.symbols.push_back(std::move(s));
        }
    }
    return result;
}
