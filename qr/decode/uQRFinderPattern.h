#pragma once
// The finder pattern's run test, the scan of a picture's rows for it and the
// merging of its sightings, shared by the upright finder and the detector.
// For qr/decode's own units.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qr/decode/uQRBinary.h"
#include "qr/decode/uQRSymbolFinder.h"

namespace QRFinder {

// Drops the patterns met in one row only (a pattern crosses at least the
// three rows of its centre run) and, over maxFinders, keeps those confirmed
// in most rows: a symbol's own are large and clean, a busy picture's chance
// ones are not. True when patterns had to be left out.
inline bool KeepConfirmedFinders(std::vector<TFinderPattern>& finders, int maxFinders)
{
    finders.erase(std::remove_if(finders.begin(), finders.end(), [](const TFinderPattern& f) { return f.hits < 2; }),
                  finders.end());
    if (static_cast<int>(finders.size()) <= maxFinders)
        return false;
    std::stable_sort(finders.begin(), finders.end(),
                     [](const TFinderPattern& p, const TFinderPattern& q) { return p.hits > q.hits; });
    finders.resize(static_cast<std::size_t>(std::max(0, maxFinders)));
    return true;
}

inline int RunTotal(const std::array<int, 5>& r)
{
    return r[0] + r[1] + r[2] + r[3] + r[4];
}

// A finder pattern is 7 modules across: dark 1, light 1, dark 3, light 1,
// dark 1. Each run may be off by less than half a module (the middle one by
// one and a half), as ISO/IEC 18004's reference decode allows; slack widens
// that for a diagonal, where pixels are coarse. floor, in pixels, is the
// least a run may be off.
inline bool FinderRatio(const std::array<int, 5>& r, double slack = 1.0, double floor = 0)
{
    const int t = RunTotal(r);
    if (t < 7)
        return false;
    const double u = t / 7.0;
    const double v = std::max(slack * u / 2.0, floor);
    return std::abs(u - r[0]) < v && std::abs(u - r[1]) < v && std::abs(3 * u - r[2]) < 3 * v &&
           std::abs(u - r[3]) < v && std::abs(u - r[4]) < v;
}

// Adds a confirmed centre to the pattern it belongs to, or as a new one.
// Only patterns confirmed in recent rows (open: pattern index, last row) can
// take it: a pattern's rows follow one another, so a busy picture's many
// chance matches cost little.
inline void MergeFinder(std::vector<TFinderPattern>& found, std::vector<std::pair<int, int>>& open, int row, double x,
                        double y, double module)
{
    for (auto& [index, lastRow] : open) {
        TFinderPattern& f = found[index];
        const double reach = std::max(f.module, module) * 1.5;
        const double ratio = f.module > module ? f.module / module : module / f.module;
        if (std::abs(f.x - x) <= reach && std::abs(f.y - y) <= reach && ratio < 1.5) {
            const double n = f.hits;
            f.x = (f.x * n + x) / (n + 1);
            f.y = (f.y * n + y) / (n + 1);
            f.module = (f.module * n + module) / (n + 1);
            ++f.hits;
            lastRow = row;
            return;
        }
    }
    open.emplace_back(static_cast<int>(found.size()), row);
    found.push_back({x, y, module, 1});
}

// A finder pattern confirmed at one row: its centre and module size.
struct TFinderSighting {
    double x = 0, y = 0;
    double module = 0;
};

// Scans every row of map for runs of the finder pattern's ratio. For each,
// confirm(y, runs, start, length of the middle run) looks along the other
// directions and gives the pattern's centre and module size, or nothing;
// the sightings of one pattern in following rows are merged.
template <class TConfirm>
std::vector<TFinderPattern> ScanFinderRows(const QRBinary::TBinary& map, TConfirm confirm)
{
    std::vector<TFinderPattern> found;
    struct TRun {
        int start, length;
        bool dark;
    };
    std::vector<TRun> runs;
    std::vector<std::pair<int, int>> open;  // pattern index, last row it was confirmed in
    const int width = map.Width();
    for (int y = 0; y < map.Height(); ++y) {
        runs.clear();
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](const std::pair<int, int>& o) {
                                      return y - o.second > std::max(3.0, 2 * found[o.first].module);
                                  }),
                   open.end());
        const std::uint8_t* row = map.Row(y);
        for (int x = 0; x < width;) {
            const int start = x;
            const std::uint8_t v = row[x];
            while (x < width && row[x] == v)
                ++x;
            runs.push_back({start, x - start, v != 0});
        }
        for (std::size_t i = 4; i < runs.size(); ++i) {
            if (!runs[i].dark)
                continue;
            const std::array<int, 5> r{runs[i - 4].length, runs[i - 3].length, runs[i - 2].length, runs[i - 1].length,
                                       runs[i].length};
            if (!FinderRatio(r))
                continue;
            if (const std::optional<TFinderSighting> s = confirm(y, r, runs[i - 2].start, runs[i - 2].length))
                MergeFinder(found, open, y, s->x, s->y, s->module);
        }
    }
    return found;
}

}  // namespace QRFinder
