// A 4000 x 3000 photo-sized picture made into a plain design and a PRO design
// (long-sleeved dress), next to Qt's smooth scaling of the same picture to
// 32 x 32 as the yardstick.
//
//   bench_reduce --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QtGui/QImage>

#include <cmath>
#include <array>
#include <memory>
#include <cstdint>
#include <span>
#include <random>

#include "design/uDesignPipeline.h"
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

// Choosing and mapping the colours of a long-sleeved dress (4096 design
// pixels), the work every click on a type or kind button repeats after the
// resampling: BM_ChooseAndMapDress/type/dither.
void BM_ChooseAndMapDress(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const bool dither = state.range(1) != 0;
  const TProLayout k = ProLayout(0);
  const TProSplit s = ProSplit(0, Photo().width(), Photo().height());
  auto part = [&](const TPicRect& r, int w, int h) {
    QImage out;
    ResampleToSize(Photo().copy(static_cast<int>(r.Left), static_cast<int>(r.Top),
                                static_cast<int>(r.Right - r.Left), static_cast<int>(r.Bottom - r.Top)),
                   out, w, h, rfLanczos3);
    return out;
  };
  const std::array<QImage, 4> parts{part(s.Front, 32, k.BodyH), part(s.Back, 32, k.BodyH),
                                    part(s.RightSleeve, k.SleeveW, k.SleeveH),
                                    part(s.LeftSleeve, k.SleeveW, k.SleeveH)};
  for (auto _ : state) {
    TAB3 pixels(4096);
    int at = 0;
    for (const QImage& p : parts) {
      AppendPixels(p, pixels, at);
      at += p.width() * p.height();
    }
    const TMoriColors codes = type == RdcPopular     ? SelectPopular(pixels)
                              : type == RdcMedianCut ? SelectMedianCut(pixels)
                                                     : SelectPerceptual(pixels);
    TMoriBody front{}, back{};
    TMoriSleeve right{}, left{};
    const std::array<std::span<std::int32_t>, 4> grids{front, back, right, left};
    for (int i = 0; i < 4; ++i) {
      QImage p = parts[i];
      const int rows = i < 2 ? MoriBodyRows : MoriSleeveRows;
      if (dither)
        DitherToPalette(codes, p, grids[i], rows);
      else if (type == RdcPerceptual)
        MapToPalettePerceptual(codes, p, grids[i], rows);
      else
        MapToPalette(codes, p, grids[i], rows);
    }
    benchmark::DoNotOptimize(front.data());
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

// The design screen's clicks on an open 12-megapixel picture (the window
// keeps it as a TDesignSource). A reduction type or dithering click is served
// by the kept shrink; a click on a kind not shown before shrinks the whole
// picture first. Both should stay within 100 ms.
void BM_ClickTypeOrDither12MP(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const TDesignSource source(Photo());
  (void)MakeDesign(source, kind, 0, QStringLiteral("bench"), TMoriIdentity{});
  int click = 0;
  for (auto _ : state) {
    TDesignOptions options;
    options.Dither = click % 2 == 1;
    const TDesign d = MakeDesign(source, kind, click % 3, QStringLiteral("bench"), TMoriIdentity{}, options);
    benchmark::DoNotOptimize(d.Record.data());
    ++click;
  }
}

void BM_ClickNewKind12MP(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto source = std::make_unique<TDesignSource>(Photo());
    state.ResumeTiming();
    const TDesign d = MakeDesign(*source, kind, 0, QStringLiteral("bench"), TMoriIdentity{});
    benchmark::DoNotOptimize(d.Record.data());
  }
}

}  // namespace

// Wall-clock time: the horizontal pass runs on worker threads.
BENCHMARK(BM_QtSmoothScale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtSmoothScalePremultiplied)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleLanczos32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClickTypeOrDither12MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClickNewKind12MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReduceDesign)->Arg(RdcPopular)->Arg(RdcMedianCut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChooseAndMapDress)
    ->ArgsProduct({{RdcPopular, RdcMedianCut, RdcPerceptual}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceProDesign)
    ->Args({0, RdcPopular})
    ->Args({0, RdcMedianCut})
    ->Args({0, RdcPerceptual})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
