#include "qr/decode/uQRDetector.h"
#include "qr/decode/uQRBinary.h"
#include "qr/decode/uQRFinderPattern.h"
#include "qr/decode/uQRGridRead.h"
#include "qr/decode/uQRPatternSearch.h"
#include "qr/decode/uQRHomography.h"
#include "qr/decode/uQRLevels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <QtGui/QImage>

#include "qr/uQRTables.h"

using namespace QRBinary;
using namespace QRFinder;
using namespace QRLevels;
using namespace QRGrid;
using namespace QRPatterns;

namespace {

// Neighbours of a finder pattern considered as the other two corners of its
// symbol: in a sheet or a mural each symbol's own corners are among the
// nearest patterns.
constexpr int Partners = 16;

struct TCandidateRead {
    TQRSymbolRead read;
    bool tried = false;
    bool symbol = false;  // the grid held format information: a symbol, read or not
};

class TDetector {
public:
    TDetector(const TBinary& map, const TLevels& levels, const TQRFindBudget& budget, TQRFindResult& result)
            : FMap(map), FLevels(levels), FBudget(budget), FResult(result)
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
        // Upper-right is B when turning from A->B to A->C is clockwise on
        // the screen (y downwards).
        {
            const TPoint ab = TPoint{fb->x - fa.x, fb->y - fa.y}, ac = TPoint{fc->x - fa.x, fc->y - fa.y};
            if (ab.x * ac.y - ab.y * ac.x < 0)
                std::swap(fb, fc);
        }
        const TPoint a = centreOf(fa), b = centreOf(*fb), c = centreOf(*fc);
        const double fallback = (fa.module + fb->module + fc->module) / 3;
        const double mAB = ModuleAlong(FMap, a, fa.module, b, fb->module, fallback);
        const double mAC = ModuleAlong(FMap, a, fa.module, c, fc->module, fallback);
        const double nEst = (length(b - a) / mAB + length(c - a) / mAC) / 2 + 7;

        TCandidateRead out;
        std::vector<int> queue = versionsNear(nEst);
        std::array<bool, 41> tried{};
        for (std::size_t k = 0; k < queue.size(); ++k) {
            const int v = queue[k];
            if (tried[v])
                continue;
            if (OverBudget())
                break;
            tried[v] = true;
            int told = 0;
            TQRSymbolRead r = readAt(a, b, c, (mAB + mAC) / 2, v, told, out.symbol);
            out.tried = true;
            if (r.ok()) {
                out.read = std::move(r);
                return out;
            }
            // The read at the size the symbol names is the one to report.
            if (out.read.area.isEmpty() || told == v)
                out.read = std::move(r);
            if (told == v)
                break;  // the size is right; the symbol itself cannot be read
            // The symbol's own version information names its size, when it
            // names one near the estimate: a grid sampled at a wrong size
            // holds noise there, which may lie within three bits of some
            // version's word.
            if (told != 0 && !tried[told] && std::abs(4 * told + 17 - nEst) <= std::max(8.0, 0.2 * nEst))
                queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(k) + 1, told);
        }
        return out;
    }

private:
    // A finder pattern's centre to a fraction of a pixel: the runs put it
    // within half a pixel, which at two pixels a module is a quarter module
    // off, enough to sample a turned symbol wrongly far from its corners.
    TPoint centreOf(const TFinderPattern& f) const
    {
        return RefineCentre(FLevels, {f.x, f.y}, 2 * f.module, 0.75 * f.module);
    }

    // The versions whose size lies near the estimate, nearest first: the
    // module size measured across the finder patterns is off by some
    // percent, as much as large versions differ.
    static std::vector<int> versionsNear(double nEst)
    {
        std::vector<int> versions;
        for (int v = 1; v <= 40; ++v)
            if (std::abs(4 * v + 17 - nEst) <= std::max(4.5, 0.06 * nEst))
                versions.push_back(v);
        std::stable_sort(versions.begin(), versions.end(),
                         [nEst](int p, int q) { return std::abs(4 * p + 17 - nEst) < std::abs(4 * q + 17 - nEst); });
        return versions;
    }

    // The grid of version v through the three centres and a fourth point,
    // read normal and mirrored. From version 7 up the grid is fitted to
    // every alignment pattern found (alignedFit); below, or when none off
    // the edges is found, the fourth point is the lower-right alignment
    // pattern found near where the three centres put it. The grid of the
    // three centres alone is tried too, unless it is nearly that one: a
    // chance pattern of the data may look like an alignment pattern. Each
    // grid is judged pixel by pixel dark or light and, when that fails
    // though the grid shows the symbol's format (and version) information,
    // module by module against the levels around it. told: the version the
    // first grid's version information names, 0 when none.
    TQRSymbolRead readAt(TPoint a, TPoint b, TPoint c, double module, int v, int& told, bool& symbol)
    {
        const int n = 4 * v + 17;
        const double span = n - 7;
        const TGridMap affine{a, b - a, c - a, 3.5, span};
        const std::array<TPoint, 4> corners{TPoint{3.5, 3.5}, TPoint{n - 3.5, 3.5}, TPoint{3.5, n - 3.5},
                                            TPoint{n - 3.5, n - 3.5}};
        // The grids tried, best first.
        std::vector<THomography> grids;
        if (v >= 7)
            if (const auto h = alignedFit(a, b, c, v, module))
                grids.push_back(*h);
        const TPoint inferred = affine.Map(n - 3.5, n - 3.5);
        bool nearInferred = false;
        if (v >= 2 && grids.empty()) {
            const int last = qr::VersionTable[v].alignment[qr::VersionTable[v].alignments - 1];
            const double at = last + 0.5;
            const TPoint guess = affine.Map(at, at);
            for (const double reach : {4.0, 8.0, 14.0}) {
                const double radius = reach * module;
                FResult.work += static_cast<std::int64_t>(4 * radius * radius);
                if (const auto found = FindAlignment(FMap, guess, module, radius)) {
                    std::array<TPoint, 4> grid = corners;
                    grid[3] = {at, at};
                    const TPoint centre = RefineCentre(FLevels, *found, module, 0.75 * module);
                    nearInferred = length(centre - guess) <= module;
                    if (const auto h = THomography::Through(grid, {a, b, c, centre}))
                        grids.push_back(*h);
                    break;
                }
            }
        }
        if (grids.empty() || !nearInferred)
            if (const auto h = THomography::Through(corners, {a, b, c, inferred}))
                grids.push_back(*h);
        told = 0;
        TQRSymbolRead read;
        read.error = QStringLiteral("No Symbol Error!");
        QRectF area;
        bool decoded = false;
        for (const THomography& h : grids) {
            if (area.isEmpty())
                area = gridArea(h, n);
            const std::vector<std::uint8_t> modules = sampleGrid(h, n, module);
            const int named = v >= 7 ? VersionFromGrid(modules, n) : 0;
            if (told == 0)
                told = named;
            if (named != 0 && named != v) {
                if (!decoded)
                    read.error = QStringLiteral("Version Error!");
                continue;
            }
            if (decodeGrid(modules, n, read, decoded, symbol))
                break;
            // A grid that shows this symbol's format information (and from
            // version 7 its version) but does not decode is judged again by
            // its levels; a grid that shows neither is no symbol, and costs
            // no more.
            const bool likely =
                (v < 7 || named == v) && (FormatSeen(modules, n, false) || FormatSeen(modules, n, true));
            if (likely && decodeGrid(sampleLevels(h, n), n, read, decoded, symbol))
                break;
            if (read.ok())
                break;
        }
        read.area = area;
        read.moduleSize = (length(b - a) + length(c - a)) / (2 * span);
        return read;
    }

    // From version 7 up a symbol has alignment patterns all over. Each is
    // looked for near where the grid fitted so far puts it, those nearest
    // the upper-left corner first, and the grid is fitted again to every
    // centre found, so that it follows perspective across the symbol where
    // three finder patterns and one more point leave it a module or more
    // off. Nothing unless a pattern off the symbol's edges was found.
    std::optional<THomography> alignedFit(TPoint a, TPoint b, TPoint c, int v, double module)
    {
        const int n = 4 * v + 17;
        std::vector<TPoint> from{{3.5, 3.5}, {n - 3.5, 3.5}, {3.5, n - 3.5}}, to{a, b, c};
        const TGridMap affine{a, b - a, c - a, 3.5, n - 7.0};
        std::optional<THomography> h = THomography::Through({from[0], from[1], from[2], TPoint{n - 3.5, n - 3.5}},
                                                            {a, b, c, affine.Map(n - 3.5, n - 3.5)});
        if (!h)
            return std::nullopt;
        const qr::TQRVersionInfo& info = qr::VersionTable[v];
        const int k = info.alignments;
        std::vector<TPoint> centres;
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j)
                if (!((i == 0 && j == 0) || (i == 0 && j == k - 1) || (i == k - 1 && j == 0)))
                    centres.push_back({info.alignment[j] + 0.5, info.alignment[i] + 0.5});
        std::stable_sort(centres.begin(), centres.end(), [](TPoint p, TPoint q) { return p.x + p.y < q.x + q.y; });
        bool inner = false;
        const double radius = 2.5 * module;
        for (const TPoint& g : centres) {
            const TPoint guess = h->Map(g.x, g.y);
            FResult.work += static_cast<std::int64_t>(4 * radius * radius);
            const auto found = FindAlignment(FMap, guess, module, radius);
            if (!found)
                continue;
            from.push_back(g);
            to.push_back(RefineCentre(FLevels, *found, module, 0.75 * module));
            inner = inner || (g.x > 10 && g.y > 10);
            if (inner)
                if (const auto fitted = THomography::Fit(from, to))
                    h = fitted;
        }
        return inner ? h : std::nullopt;
    }

    // Hands the grid to the decoder, normal and mirrored, when it holds
    // format information; read takes the first failure or the success.
    bool decodeGrid(const std::vector<std::uint8_t>& modules, int n, TQRSymbolRead& read, bool& decoded, bool& symbol)
    {
        for (const bool mirrored : {false, true}) {
            if (!FormatSeen(modules, n, mirrored)) {
                if (!decoded)
                    read.error = QStringLiteral("Format Info Error!");
                continue;
            }
            symbol = true;
            QImage picture = GridPicture(modules, n, mirrored);
            FResult.work += static_cast<std::int64_t>(picture.width()) * picture.height();
            ++FResult.decodeAttempts;
            TQRSymbolRead r = ReadQRSymbol(picture);
            if (r.ok() || !decoded)
                read = std::move(r);
            decoded = true;
            if (read.ok())
                return true;
        }
        return false;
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
                    for (const auto& [du, dw] : QuarterPoints) {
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

    // The same modules judged by their levels: each module's level at its
    // centre (a blurred module is only darker or lighter than its
    // neighbours at its very centre) against the darkest and lightest
    // modules within four modules of it.
    std::vector<std::uint8_t> sampleLevels(const THomography& h, int n)
    {
        std::vector<int> level(static_cast<std::size_t>(n) * n);
        for (int r = 0; r < n; ++r)
            for (int col = 0; col < n; ++col) {
                const TPoint p = h.Map(col + 0.5, r + 0.5);
                level[static_cast<std::size_t>(r) * n + col] = static_cast<int>(std::lround(FLevels.Smooth(p.x, p.y)));
            }
        FResult.work += static_cast<std::int64_t>(n) * n * 5;
        return ModulesByLevel(level, n, 4);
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

    // Around a module's centre, a quarter module each way.
    static constexpr std::array<std::pair<double, double>, 4> QuarterPoints{
        {{-0.25, -0.25}, {0.25, -0.25}, {-0.25, 0.25}, {0.25, 0.25}}};

    const TBinary& FMap;
    const TLevels& FLevels;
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

// Two finder patterns that no symbol took, as two corners of a symbol whose
// third pattern the scan missed: it is looked for, loosely, where the pair
// puts it (the pair as the diagonal, or as a leg from either end, on either
// side), and the three read as a candidate. Only the patterns confirmed in
// most rows are paired.
void completePairs(const TBinary& map, const std::vector<TFinderPattern>& finders, std::vector<bool>& used,
                   TDetector& detector, TQRFindResult& result)
{
    constexpr std::size_t MaxLoose = 12;
    std::vector<int> loose;
    for (int f = 0; f < static_cast<int>(finders.size()); ++f) {
        const bool covered = std::any_of(result.symbols.begin(), result.symbols.end(), [&](const TQRSymbolRead& s) {
            return s.area.contains(finders[f].x, finders[f].y);
        });
        if (!used[f] && !covered)
            loose.push_back(f);
    }
    std::stable_sort(loose.begin(), loose.end(), [&](int p, int q) { return finders[p].hits > finders[q].hits; });
    loose.resize(std::min(loose.size(), MaxLoose));
    for (std::size_t i = 0; i < loose.size(); ++i)
        for (std::size_t j = i + 1; j < loose.size(); ++j) {
            const int pi = loose[i], qi = loose[j];
            const TFinderPattern &P = finders[pi], &Q = finders[qi];
            const double m = (P.module + Q.module) / 2;
            const TPoint p{P.x, P.y}, q{Q.x, Q.y};
            const double d = length(q - p);
            if (used[pi] || used[qi] || std::max(P.module, Q.module) > 1.4 * std::min(P.module, Q.module) ||
                d < 14 * m || d > 250 * m)
                continue;
            const TPoint side{-(q - p).y, (q - p).x};  // p to q turned a right angle
            // The missing pattern's place and which corner it is: 0 the
            // right angle (p, q the diagonal), 1 beside p, 2 beside q.
            const std::array<std::pair<TPoint, int>, 6> guesses{{{0.5 * (p + q) + 0.5 * side, 0},
                                                                 {0.5 * (p + q) - 0.5 * side, 0},
                                                                 {p + side, 1},
                                                                 {p - side, 1},
                                                                 {q + side, 2},
                                                                 {q - side, 2}}};
            for (const auto& [guess, corner] : guesses) {
                if (detector.OverBudget())
                    return;
                const double radius = 4 * m;
                result.work += static_cast<std::int64_t>(4 * radius * radius);
                const std::optional<TFinderPattern> f = FindFinderNear(map, guess, m, radius);
                if (!f || std::any_of(finders.begin(), finders.end(), [&](const TFinderPattern& g) {
                        return std::hypot(g.x - f->x, g.y - f->y) < 2 * m;
                    }))
                    continue;  // none, or one the scan found, whose triples were tried
                const TCandidateRead r = corner == 0   ? detector.Read(*f, P, Q)
                                         : corner == 1 ? detector.Read(P, Q, *f)
                                                       : detector.Read(Q, P, *f);
                if (r.tried && r.read.ok()) {
                    used[pi] = used[qi] = true;
                    result.symbols.push_back(r.read);
                    break;
                }
            }
        }
}

// One pass of the detector over a black-and-white picture, adding to result.
void detectIn(const TBinary& map, const TLevels& levels, const TQRFindBudget& budget, const std::vector<QRectF>& known,
              TQRFindResult& result)
{
    std::vector<TFinderPattern> finders = FindFinders(map);
    if (KeepConfirmedFinders(finders, budget.maxFinders))
        result.exhausted = true;
    const int count = static_cast<int>(finders.size());
    const std::vector<TTriple> triples = cornerTriples(finders, budget, result);

    TDetector detector(map, levels, budget, result);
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
    completePairs(map, finders, used, detector, result);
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
    const TLevels levels(picture);
    for (const bool middle : {true, false}) {
        TQRFindResult pass;
        pass.work = result.work;
        pass.decodeAttempts = result.decodeAttempts;
        const std::vector<std::uint8_t> dark = LocalThreshold(levels.Data(), levels.Width(), levels.Height(), middle);
        detectIn(TBinary(dark, picture.width(), picture.height()), levels, budget, done, pass);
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
