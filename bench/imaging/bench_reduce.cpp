// A 4000 x 3000 photo-sized picture made into a plain design and a PRO design
// (long-sleeved dress), next to Qt's smooth scaling of the same picture to
// 32 x 32 as the yardstick.
//
//   bench_reduce --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QtGui/QImage>

#include <cmath>
#include <cstdint>
#include <random>

#include "imaging/uFMXProc.h"
#include "imaging/uMoriBitmap.h"

namespace {

// Smooth colour fields with some grain, like a photo: the resampler's cost
// does not depend on the content, the colour choice's a little.
const QImage& Photo() {
  static const QImage img = [] {
    QImage p(4000, 3000, QImage::Format_ARGB32);
    std::mt19937 rng(7);
    for (int y = 0; y < p.height(); ++y) {
      auto* row = reinterpret_cast<quint32*>(p.scanLine(y));
      for (int x = 0; x < p.width(); ++x) {
        const int grain = static_cast<int>(rng() % 24);
        const int r = (x * 255 / 4000 + grain) & 0xFF;
        const int g = static_cast<int>(127 + 120 * std::sin(y / 300.0)) & 0xFF;
        const int b = ((x + y) * 255 / 7000 + grain) & 0xFF;
        row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
    return p;
  }();
  return img;
}

void BM_QtSmoothScale(benchmark::State& state) {
  const QImage& pic = Photo();
  for (auto _ : state) {
    QImage out = pic.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
}

// For reference: Qt scales premultiplied pictures on a much faster path.
void BM_QtSmoothScalePremultiplied(benchmark::State& state) {
  const QImage pic = Photo().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QImage out = pic.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
}

void BM_ReduceDesign(benchmark::State& state) {
  const QImage& pic = Photo();
  for (auto _ : state) {
    QImage preview;
    TMoriColors codes{};
    TMoriBody body{};
    benchmark::DoNotOptimize(ReduceDesign(pic, static_cast<int>(state.range(0)), preview, codes, body));
  }
}

void BM_ReduceProDesign(benchmark::State& state) {
  const QImage& pic = Photo();
  for (auto _ : state) {
    QImage preview;
    TMoriColors codes{};
    TMoriBody front{}, back{};
    TMoriSleeve right{}, left{};
    benchmark::DoNotOptimize(ReduceProDesign(pic, static_cast<int>(state.range(0)),
                                             static_cast<int>(state.range(1)), preview, codes, front,
                                             back, right, left));
  }
}

void BM_ResampleLanczos32(benchmark::State& state) {
  const QImage& pic = Photo();
  for (auto _ : state) {
    QImage out;
    ResampleToSize(pic, out, 32, 32, rfLanczos3);
    benchmark::DoNotOptimize(out.constBits());
  }
}

}  // namespace

// Wall-clock time: the horizontal pass runs on worker threads.
BENCHMARK(BM_QtSmoothScale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtSmoothScalePremultiplied)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleLanczos32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReduceDesign)->Arg(RdcPopular)->Arg(RdcMedianCut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReduceProDesign)
    ->Args({0, RdcPopular})
    ->Args({0, RdcMedianCut})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
