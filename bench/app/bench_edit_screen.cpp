// The editor's answer to a click on the largest design (a PRO dress with
// long sleeves): the edit, and the canvas, palette and real-size view
// painted anew as the screen paints them, at the editor's size in the
// smallest window. An edit and its repaint must stay well under a 16 ms
// frame; the repaint alone is the yardstick.
//
//   QT_QPA_PLATFORM=offscreen bench_edit_screen --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "app/uEditCanvas.h"
#include "bench/design/bench_dress.h"
#include "design/uDesignEdit.h"

namespace {

// The editor's views at their size in a 640 x 480 window.
struct TViews {
    explicit TViews(const TDesignEdit& edit) : Canvas(nullptr), Slots(nullptr), Real(nullptr)
    {
        Canvas.resize(390, 420);
        Real.resize(230, 96);
        for (QWidget* w : {static_cast<QWidget*>(&Canvas), static_cast<QWidget*>(&Slots), static_cast<QWidget*>(&Real)})
            w->setAttribute(Qt::WA_DontShowOnScreen);
        Canvas.SetEdit(&edit);
        Slots.SetEdit(&edit);
        Real.SetEdit(&edit);
    }
    // Paints every view into its own picture, as a repaint does.
    void Paint()
    {
        for (QWidget* w :
             {static_cast<QWidget*>(&Canvas), static_cast<QWidget*>(&Slots), static_cast<QWidget*>(&Real)}) {
            QImage target(w->size(), QImage::Format_ARGB32_Premultiplied);
            QPainter p(&target);
            w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
            benchmark::DoNotOptimize(target.bits());
        }
    }
    TEditCanvas Canvas;
    TSlotBar Slots;
    TRealSizeView Real;
};

void BM_Repaint(benchmark::State& state)
{
    TDesignEdit edit(BenchDress(), MoriSize);
    TViews views(edit);
    for (auto _ : state)
        views.Paint();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_StrokeAndRepaint(benchmark::State& state)
{
    TDesignEdit edit(BenchDress(), MoriSize);
    TViews views(edit);
    int i = 0;
    for (auto _ : state) {
        edit.BeginStroke(i % 15, TPenSize::Three);
        edit.StrokeTo({TGarmentPart::Front, i % 32, 0});
        edit.StrokeTo({TGarmentPart::Front, 31 - i % 32, 47});
        edit.EndStroke();
        views.Paint();
        ++i;
    }
}
BENCHMARK(BM_StrokeAndRepaint)->Unit(benchmark::kMillisecond);

void BM_FillAndRepaint(benchmark::State& state)
{
    TDesignEdit edit(BenchDress(), MoriSize);
    edit.Rectangle({TGarmentPart::Front, 0, 0}, {TGarmentPart::Front, 31, 47}, 0, true);
    TViews views(edit);
    int i = 0;
    for (auto _ : state) {
        edit.Fill({TGarmentPart::Front, 5, 5}, 1 + i % 14);
        views.Paint();
        ++i;
    }
}
BENCHMARK(BM_FillAndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
