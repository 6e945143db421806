/*
 * Resamples a picture row by row: the vertical taps are listed by source row, so that each
 * arriving row can be used at once and then forgotten. The constructor chooses between filtering,
 * plain copying and one flat colour, and sorts the taps. AddRow moves a cursor through them; when
 * filtering, it runs the row through the horizontal plan and adds it, weighted, to every
 * destination row that uses it. Result divides those sums by the tap totals. The cursor only moves
 * forward, so rows must come in ascending order.
 */
#include "imaging/uRowResampler.h"

#include <algorithm>

#include "imaging/uResamplePass.h"

using namespace ResamplePass;

struct TRowResampler::TState {
    int dw = 0, dh = 0;
    // Stays false for an empty size, source or map; AddRow then ignores its rows and Result
    // returns out as the constructor left it.
    bool valid = false;
    // MappedShortcut's two cases: the cut's own size, and one pixel.
    enum { Filter, Copy, Flat } mode = Filter;
    std::vector<int> cols, rows;
    TPlan hplan;
    // Decides which of acc32 and acc64 is allocated and used; the other stays empty.
    bool vfast = true;
    std::vector<std::int32_t> vtotal;
    // The vertical taps by source row: which destination row adds which work
    // row with what weight. For Copy, weight is unused and out is the row.
    struct TTap {
        int srcRow, out;
        std::int32_t weight;
    };
    std::vector<TTap> taps;
    // The first tap not yet used; everything before it is done or was skipped.
    std::size_t next = 0;
    std::vector<std::int32_t> acc32;
    std::vector<std::int64_t> acc64;
    std::vector<Pixel> work;
    QImage out;
};

TRowResampler::TRowResampler(int srcWidth, int srcHeight, const std::vector<int>& colMap,
                             const std::vector<int>& rowMap, const TCListList& hlists, const TCListList& vlists)
        : d(std::make_unique<TState>())
{
    TState& s = *d;
    s.dw = static_cast<int>(hlists.size());
    s.dh = static_cast<int>(vlists.size());
    if (s.dw <= 0 || s.dh <= 0)
        return;
    s.out = QImage(s.dw, s.dh, QImage::Format_ARGB32);
    if (s.out.isNull())
        return;
    // Cleared before the source is checked, because this transparent picture is the result when
    // the source or a map is empty.
    s.out.fill(0);
    if (srcWidth <= 0 || srcHeight <= 0 || colMap.empty() || rowMap.empty())
        return;
    s.valid = true;
    s.cols = Clamped(colMap, srcWidth);
    s.rows = Clamped(rowMap, srcHeight);
    const int vw = static_cast<int>(s.cols.size()), vh = static_cast<int>(s.rows.size());
    if (vw == s.dw && vh == s.dh) {
        s.mode = TState::Copy;
        for (int j = 0; j < vh; ++j)
            s.taps.push_back({s.rows[j], j, 0});
    } else if (vw == 1 && vh == 1) {
        s.mode = TState::Flat;
        s.taps.push_back({s.rows[0], 0, 0});
    } else {
        s.hplan = BuildPlan(hlists, &s.cols);
        s.vfast = VerticalSumsFit32(vlists);
        s.vtotal = VerticalTotals(vlists);
        // A tap's pixel counts along the row map, not the source: with rows {5, 6, 7}, a tap on
        // pixel 4 is clamped to 2 and reads source row 7.
        for (int r = 0; r < s.dh; ++r)
            for (int k = 0; k < vlists[r].n; ++k)
                s.taps.push_back({s.rows[std::clamp(vlists[r].p[k].pixel, 0, vh - 1)], r, vlists[r].p[k].weight});
        const std::size_t values = static_cast<std::size_t>(s.dw) * s.dh * 4;
        if (s.vfast)
            s.acc32.assign(values, 0);
        else
            s.acc64.assign(values, 0);
        s.work.resize(s.dw);
    }
    // Brings all taps of one source row together, which lets AddRow serve them in one sweep and
    // FirstRow and EndRow look only at the ends.
    std::stable_sort(s.taps.begin(), s.taps.end(),
                     [](const TState::TTap& a, const TState::TTap& b) { return a.srcRow < b.srcRow; });
}

TRowResampler::~TRowResampler() = default;
TRowResampler::TRowResampler(TRowResampler&&) noexcept = default;
TRowResampler& TRowResampler::operator=(TRowResampler&&) noexcept = default;

int TRowResampler::FirstRow() const
{
    return d->taps.empty() ? 0 : d->taps.front().srcRow;
}

int TRowResampler::EndRow() const
{
    return d->taps.empty() ? 0 : d->taps.back().srcRow + 1;
}

void TRowResampler::AddRow(int y, const quint32* row)
{
    TState& s = *d;
    if (!s.valid)
        return;
    // Passes over the taps of rows that were left out; they add nothing to the sums.
    while (s.next < s.taps.size() && s.taps[s.next].srcRow < y)
        ++s.next;
    if (s.next == s.taps.size() || s.taps[s.next].srcRow != y)
        return;
    switch (s.mode) {
        case TState::Copy:
            for (; s.next < s.taps.size() && s.taps[s.next].srcRow == y; ++s.next) {
                Pixel* out = RowW(s.out, s.taps[s.next].out);
                for (int x = 0; x < s.dw; ++x)
                    out[x] = row[s.cols[x]];
            }
            return;
        case TState::Flat:
            s.out.fill(row[s.cols[0]]);
            ++s.next;
            return;
        case TState::Filter: break;
    }
    // Done once per source row, however many destination rows use it.
    HorizontalRow(s.hplan, row, s.work.data());
    const std::size_t stride = static_cast<std::size_t>(s.dw) * 4;
    for (; s.next < s.taps.size() && s.taps[s.next].srcRow == y; ++s.next) {
        const TState::TTap& t = s.taps[s.next];
        if (s.vfast)
            ScatterRow(s.work.data(), s.dw, t.weight, s.acc32.data() + t.out * stride);
        else
            ScatterRow(s.work.data(), s.dw, t.weight, s.acc64.data() + t.out * stride);
    }
}

QImage TRowResampler::Result() const
{
    const TState& s = *d;
    if (!s.valid || s.mode != TState::Filter)
        return s.out;
    // A deep copy keeps the stored state unchanged, so the call can be repeated.
    QImage out = s.out.copy();
    for (int r = 0; r < s.dh; ++r) {
        Pixel* line = RowW(out, r);
        for (int x = 0; x < s.dw; ++x) {
            const std::size_t at = (static_cast<std::size_t>(r) * s.dw + x) * 4;
            if (s.vfast) {
                const std::int32_t v[4] = {s.acc32[at], s.acc32[at + 1], s.acc32[at + 2], s.acc32[at + 3]};
                // Taps of 64 and 192 on values 100 and 200 sum to 44800; divided by their total of
                // 256, that gives 175.
                line[x] = Divide(v, s.vtotal[r]);
            } else {
                const std::int64_t v[4] = {s.acc64[at], s.acc64[at + 1], s.acc64[at + 2], s.acc64[at + 3]};
                line[x] = Divide(v, s.vtotal[r]);
            }
        }
    }
    return out;
}
