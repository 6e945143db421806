// The design screen's answers on a 48-megapixel photo, as the window gives
// them: the photo chosen to its design shown (decoded and shrunk on the
// loading thread, the colours chosen on the window's), then a change of
// kind, of reduction type and of frame, each rebuilt from the picture worked
// from, and a frame so small that the photo is decoded again at a finer
// scale; and on a 12-megapixel photo a change of kind that needs the photo
// decoded again. The yardstick beside them is the same open and change with the
// photo decoded whole, as every picture was before.
//
//   QT_QPA_PLATFORM=offscreen [BENCH_PHOTO=photo.jpg] bench_design_model

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <memory>

#include "app/uDesignModel.h"
#include "app/uPictureLoading.h"
#include "design/uDesignPipeline.h"
#include "imaging/uPictureFile.h"
#include "settings/uReg.h"

namespace {

// A photo-like JPEG of w x h: smooth fields with grain.
QString MakePhoto(int w, int h, const QString& name)
{
    static QTemporaryDir dir;
    QImage photo(w, h, QImage::Format_RGB32);
    std::uint32_t seed = 7;
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = int((seed >> 16) & 31) - 16;
            row[x] = qRgb(std::clamp(x * 255 / w + grain, 0, 255), std::clamp(y * 255 / h + grain, 0, 255),
                          std::clamp(((x / 400 + y / 300) % 2 ? 200 : 60) + grain, 0, 255));
        }
    }
    const QString p = dir.filePath(name);
    photo.save(p, "JPEG", 90);
    return p;
}

// The 48-megapixel photo, or the one BENCH_PHOTO names (so that the
// process's peak memory is the design screen's, not the making of the
// photo's).
const QString& Photo()
{
    static const QString path = [] {
        if (const QString given = qEnvironmentVariable("BENCH_PHOTO"); !given.isEmpty())
            return given;
        return MakePhoto(8000, 6000, QStringLiteral("photo48.jpg"));
    }();
    return path;
}

// A 12-megapixel photo, whose plain design and dress need different scales.
const QString& Photo12()
{
    static const QString path = MakePhoto(4000, 3000, QStringLiteral("photo12.jpg"));
    return path;
}

// Opens path as the window does and waits for its first design; whole
// decodes the photo at full size as before.
void Open(TDesignModel& model, bool whole, const QString& photo = Photo())
{
    TLoadedPicture got;
    bool landed = false;
    {
        TPictureLoading loading([&](TLoadedPicture& loaded) {
            got = std::move(loaded);
            landed = true;
        });
        TPictureLoading::TPrepare prepare = model.LoadPrepare(nullptr);
        if (whole)
            prepare.ScaleOf = nullptr;
        loading.Start(photo, prepare);
        while (!landed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (whole) {
        QImage picture = got.Source->Picture();
        model.SetPicture(std::move(picture), got.Path, std::move(got.Source));
    } else {
        model.SetPicture(got);
    }
    model.SetCrop(model.LargestFrame(model.PictureSize()));
    model.Rebuild();
    benchmark::DoNotOptimize(model.Design().Record.data());
}

void BM_PhotoToDesign(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    Photo();
    for (auto _ : state) {
        TDesignModel model;
        model.SetKind(0);
        Open(model, whole);
    }
    state.SetLabel(whole ? "decoded whole (before)" : "working picture");
}
BENCHMARK(BM_PhotoToDesign)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One change rebuilt on the window's thread: 0 kind, 1 type, 2 frame moved.
void BM_Change(benchmark::State& state)
{
    const int change = int(state.range(0));
    const bool whole = state.range(1) != 0;
    TDesignModel model;
    model.SetKind(0);
    model.SetReductionType(3);
    Open(model, whole);
    const QRectF frame = model.LargestFrame(model.PictureSize());
    int step = 0;
    for (auto _ : state) {
        ++step;
        switch (change) {
        case 0: model.SetKind(step % 2 ? 1 : 0); break;
        case 1: model.SetReductionType(step % 2 ? 1 : 3); break;
        default: model.SetCrop(frame.translated(step % 2 ? -frame.x() / 2 : 0, 0)); break;
        }
        model.Rebuild();
        benchmark::DoNotOptimize(model.Design().Record.data());
    }
    static const char* const names[] = {"kind", "type", "frame"};
    state.SetLabel(std::string(names[change]) + (whole ? ", decoded whole (before)" : ", working picture"));
}
BENCHMARK(BM_Change)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

// The photo decoded again at the scale the model's choices need, as the
// loading thread decodes it, and the design made of it.
bool DecodedAgain(TDesignModel& model, const QString& photo)
{
    TLoadedPicture got;
    got.Path = photo;
    QImage picture;
    got.Load = LoadPicture(photo, picture, model.DetailPrepare().ScaleOf);
    got.Source = std::make_unique<TDesignSource>(std::move(picture));
    return model.SetDetail(got) && model.Rebuild();
}

// A frame too small for the picture worked from: the photo decoded again at
// the scale the frame needs (on the loading thread) and the design made.
void BM_SmallFrameDecodedAgain(benchmark::State& state)
{
    TDesignModel model;
    model.SetKind(0);
    model.SetReductionType(3);
    Open(model, false);
    model.SetCrop(QRectF(3000, 2000, 300, 300));
    for (auto _ : state) {
        if (!DecodedAgain(model, Photo()))
            state.SkipWithError("the design was not made");
        benchmark::DoNotOptimize(model.Design().Record.data());
    }
    state.SetLabel("scale 1/" + std::to_string(model.NeededScale()));
}
BENCHMARK(BM_SmallFrameDecodedAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A change of kind on the 12-megapixel photo, from the plain design (made
// from the photo decoded at an eighth) to a dress, whose 96 rows need a
// quarter: the photo decoded again at that scale (on the loading thread) and
// the dress made; then back to the plain design, made at once.
void BM_KindDecodedAgain(benchmark::State& state)
{
    TDesignModel model;
    model.SetKind(0);
    model.SetReductionType(3);
    Open(model, false, Photo12());
    const int plainScale = model.Scale();
    for (auto _ : state) {
        model.SetKind(1);
        model.SetCrop(model.LargestFrame(model.PictureSize()));
        if (!DecodedAgain(model, Photo12()))
            state.SkipWithError("the dress was not made");
        model.SetKind(0);
        model.SetCrop(model.LargestFrame(model.PictureSize()));
        if (!model.Rebuild())
            state.SkipWithError("the plain design was not made");
        benchmark::DoNotOptimize(model.Design().Record.data());
    }
    model.SetKind(1);
    state.SetLabel("plain at 1/" + std::to_string(plainScale) + ", dress at 1/" + std::to_string(model.NeededScale()));
}
BENCHMARK(BM_KindDecodedAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
