// Editing a PRO dress with long sleeves (the largest design): a stroke
// segment across the front, a fill of the whole front, an undo, each alone
// and each followed by the repaint the editor makes after it (the design
// drawn at ten times, as DesignPicture draws it). The repaint alone is the
// yardstick; an edit and its repaint should stay well under a 16 ms frame.
//
//   bench_design_edit --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QtGui/QImage>

#include "bench/design/bench_dress.h"
#include "design/uDesignEdit.h"
#include "design/uDesignPicture.h"

namespace {

constexpr int RepaintScale = 10;

void repaintIf(bool repaint, const TDesignEdit& e)
{
    if (repaint) {
        const QImage view = DesignPicture(e.Record(), e.RecordSize(), RepaintScale);
        benchmark::DoNotOptimize(view.constBits());
    }
}

// A pen-down-to-up stroke of a 3 x 3 pen from corner to corner of the front,
// in a slot that differs from the last one so every stroke changes pixels.
void BM_StrokeSegment(benchmark::State& state)
{
    const bool repaint = state.range(0) != 0;
    TDesignEdit e(BenchDress(), MoriSize);
    int slot = 0;
    for (auto _ : state) {
        e.BeginStroke(slot, TPenSize::Three);
        e.StrokeTo({TGarmentPart::Front, 0, 0});
        e.StrokeTo({TGarmentPart::Front, 31, 47});
        e.EndStroke();
        slot = (slot + 1) % 15;
        repaintIf(repaint, e);
    }
}

// The front made one slot, then filled whole from a corner, slot after slot.
void BM_FillWholePart(benchmark::State& state)
{
    const bool repaint = state.range(0) != 0;
    TDesignEdit e(BenchDress(), MoriSize);
    e.Rectangle({TGarmentPart::Front, 0, 0}, {TGarmentPart::Front, 31, 47}, 0, true);
    int slot = 1;
    for (auto _ : state) {
        e.Fill({TGarmentPart::Front, 0, 0}, slot);
        slot = (slot + 1) % 15;
        repaintIf(repaint, e);
    }
}

// Undo of one step out of a long history; when the history runs out it is
// redone whole outside the timing.
void BM_Undo(benchmark::State& state)
{
    const bool repaint = state.range(0) != 0;
    TDesignEdit e(BenchDress(), MoriSize);
    for (int i = 0; i < 10000; ++i) {
        const TEditPoint p{TGarmentPart::Back, i % 32, (i / 32) % 48};
        e.Line(p, p, (e.Pixel(p) + 1) % 15, TPenSize::One);
    }
    for (auto _ : state) {
        if (!e.Undo()) {
            state.PauseTiming();
            while (e.Redo()) {}
            state.ResumeTiming();
            e.Undo();
        }
        repaintIf(repaint, e);
    }
}

void BM_RepaintOnly(benchmark::State& state)
{
    const TDesignEdit e(BenchDress(), MoriSize);
    for (auto _ : state)
        repaintIf(true, e);
}

}  // namespace

BENCHMARK(BM_StrokeSegment)->ArgName("repaint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillWholePart)->ArgName("repaint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Undo)->ArgName("repaint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
