#include "qr/decode/uQRPatternSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "qr/decode/uQRFinderPattern.h"

using namespace QRBinary;
using namespace QRFinder;

namespace QRPatterns {

namespace {

// The least a run of a finder pattern looked for near its place may be off,
// in pixels.
constexpr double LooseRun = 1.5;

// 1:1:1:1:1 through an alignment pattern's centre: ring, light, centre,
// light, ring; the outer runs may run on along the ring.
bool alignmentRatio(const std::array<int, 5>& r, double module)
{
    auto near = [module](int n) { return n > 0.4 * module && n < 1.7 * module; };
    return r[0] > 0.3 * module && near(r[1]) && near(r[2]) && near(r[3]) && r[4] > 0.3 * module;
}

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
            return t - 0.25;  // the edge lies between this step and the last
    }
    return -1;
}

// The part of map within radius of guess, as [x0, x1) x [y0, y1).
std::array<int, 4> windowAround(const TBinary& map, TPoint guess, double radius)
{
    return {std::max(0, static_cast<int>(guess.x - radius)),
            std::min(map.Width(), static_cast<int>(guess.x + radius) + 1),
            std::max(0, static_cast<int>(guess.y - radius)),
            std::min(map.Height(), static_cast<int>(guess.y + radius) + 1)};
}

// The runs of row y of map from x0 to x1: where each starts and its length,
// signed by its colour (dark +, light -).
void rowRuns(const TBinary& map, int y, int x0, int x1, std::vector<std::pair<int, int>>& runs)
{
    runs.clear();
    const std::uint8_t* row = map.Row(y);
    for (int x = x0; x < x1;) {
        const int start = x;
        const std::uint8_t v = row[x];
        while (x < x1 && row[x] == v)
            ++x;
        runs.emplace_back(start, (x - start) * (v ? 1 : -1));
    }
}

}  // namespace

std::vector<TFinderPattern> FindFinders(const TBinary& map)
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

std::optional<TFinderPattern> FindFinderNear(const TBinary& map, TPoint guess, double module, double radius)
{
    const auto [x0, x1, y0, y1] = windowAround(map, guess, radius);
    if (x1 - x0 < 7 || y1 - y0 < 7)
        return std::nullopt;
    std::optional<TFinderPattern> best;
    double bestDistance = radius;
    std::vector<std::pair<int, int>> runs;  // start, length
    const int limit = static_cast<int>(14 * module) + 2;
    for (int y = y0; y < y1; ++y) {
        rowRuns(map, y, x0, x1, runs);
        for (std::size_t i = 4; i < runs.size(); ++i) {
            if (runs[i].second < 0)
                continue;
            const std::array<int, 5> r{runs[i - 4].second, -runs[i - 3].second, runs[i - 2].second, -runs[i - 1].second,
                                       runs[i].second};
            if (!FinderRatio(r, 1.0, LooseRun) || std::abs(RunTotal(r) / 7.0 - module) > 0.4 * module)
                continue;
            const int cx = runs[i - 2].first + runs[i - 2].second / 2;
            std::array<int, 5> v{}, d{};
            int from = 0, to = 0;
            if (!map.Runs(cx, y, 0, 1, limit, v, from, to) || !FinderRatio(v, 1.0, LooseRun))
                continue;
            const int cy = y + (from + to - 1) / 2;
            if (!map.Runs(cx, cy, 1, 1, limit, d, from, to) || !FinderRatio(d, 1.8, LooseRun))
                continue;
            const TPoint c{cx + 0.5, cy + 0.5};
            const double dist = length(c - guess);
            if (dist < bestDistance) {
                bestDistance = dist;
                best = TFinderPattern{c.x, c.y, (RunTotal(r) + RunTotal(v)) / 14.0, 2};
            }
        }
    }
    return best;
}

double ModuleAlong(const TBinary& map, TPoint a, double ma, TPoint b, double mb, double fallback)
{
    const double d = length(b - a);
    if (d <= 0)
        return fallback;
    const TPoint u = (1.0 / d) * (b - a);
    const TPoint back{-u.x, -u.y};
    double sum = 0;
    for (const auto& [c, m] : {std::pair{a, ma}, std::pair{b, mb}}) {
        const double limit = 8 * m;
        const double f = edgeDistance(map, c, u, limit), g = edgeDistance(map, c, back, limit);
        if (f < 0 || g < 0)
            return fallback;
        sum += f + g;
    }
    return sum / 14.0;
}

std::optional<TPoint> FindAlignment(const TBinary& map, TPoint guess, double module, double radius)
{
    const auto [x0, x1, y0, y1] = windowAround(map, guess, radius);
    if (x1 - x0 < 5 || y1 - y0 < 5)
        return std::nullopt;
    std::optional<TPoint> best;
    double bestDistance = radius;
    std::vector<std::pair<int, int>> runs;  // start, length; alternating from the row's first colour
    const int limit = static_cast<int>(4 * module) + 2;
    for (int y = y0; y < y1; ++y) {
        rowRuns(map, y, x0, x1, runs);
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

}  // namespace QRPatterns
