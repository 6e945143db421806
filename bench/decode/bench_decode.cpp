// The decoder on the registration's picture (the sewing machine's screenshot
// cut to its QR area) against ZXing-C++ reading the same picture, QR codes
// only. Both must give the 620 record bytes; ours works on a fresh copy each
// time because it binarizes the picture in place.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <ZXing/ReadBarcode.h>

#include "design/uReadDesign.h"
#include "design/uDesignPipeline.h"
#include "design/uTobiMoriQR.h"
#include "design/uTobiMoriQRPack.h"
#include "design/uTobiMoriQRRead.h"
#include "imaging/uFMXProcSheet.h"
#include "imaging/uMoriBitmap.h"
#include "qr/decode/uQRSymbolFinder.h"
#include "qr/decode/uQRDeCode.h"

namespace {

// The cut screenshot as ARGB32, loaded once.
const QImage& Crop()
{
    static const QImage crop = [] {
        QImage shot(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.jpg"));
        if (!ScreenshotCrop(shot))
            std::abort();
        return shot.convertToFormat(QImage::Format_ARGB32);
    }();
    return crop;
}

void BM_getContsnts(benchmark::State& state)
{
    const QImage& crop = Crop();
    const std::size_t bytes = static_cast<std::size_t>(crop.sizeInBytes());
    std::vector<std::uint32_t> work(bytes / 4);
    TBitmapData map{work.data(), crop.width(), crop.height(), static_cast<int>(crop.bytesPerLine())};
    for (auto _ : state) {
        std::memcpy(work.data(), crop.constBits(), bytes);
        TQRDeCode decoder;
        const QString text = decoder.getContsnts(map);
        if (text.size() != 1860)
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_getContsnts);

void BM_ZXingReadBarcode(benchmark::State& state)
{
    const QImage& crop = Crop();
    // ARGB32 lies in memory as B, G, R, A on a little-endian machine.
    const ZXing::ImageView view(crop.constBits(), crop.width(), crop.height(), ZXing::ImageFormat::BGRX,
                                static_cast<int>(crop.bytesPerLine()));
    const ZXing::DecodeHints hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode);
    for (auto _ : state) {
        const ZXing::Result r = ZXing::ReadBarcode(view, hints);
        if (!r.isValid() || r.bytes().size() != 620)
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ZXingReadBarcode);

// ---- Finding symbols in a whole picture, and the check of every sheet ----

const QImage& Screenshot()
{
    static const QImage shot =
        QImage(QStringLiteral(ZEMBRIK_FIXTURES "/HNI_0001.jpg")).convertToFormat(QImage::Format_ARGB32);
    return shot;
}

void BM_FindQRSymbols_Screenshot(benchmark::State& state)
{
    for (auto _ : state) {
        const TQRFindResult r = FindQRSymbols(Screenshot());
        if (r.symbols.size() != 1 || r.symbols[0].bytes.size() != 620)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FindQRSymbols_Screenshot);

void BM_ZXingReadBarcode_Screenshot(benchmark::State& state)
{
    const QImage& shot = Screenshot();
    const ZXing::ImageView view(shot.constBits(), shot.width(), shot.height(), ZXing::ImageFormat::BGRX,
                                static_cast<int>(shot.bytesPerLine()));
    const ZXing::DecodeHints hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode);
    for (auto _ : state) {
        const ZXing::Result r = ZXing::ReadBarcode(view, hints);
        if (!r.isValid() || r.bytes().size() != 620)
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ZXingReadBarcode_Screenshot);

// A 12-megapixel photo-like picture (4000 x 3000) in memory.
const QImage& Photo()
{
    static const QImage photo = [] {
        QImage p(4000, 3000, QImage::Format_ARGB32);
        for (int y = 0; y < p.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(p.scanLine(y));
            for (int x = 0; x < p.width(); ++x)
                row[x] = 0xFF000000u | (static_cast<std::uint32_t>(x * 255 / 4000) << 16) |
                         (static_cast<std::uint32_t>(y * 255 / 3000) << 8) | static_cast<std::uint32_t>((x ^ y) & 0xFF);
        }
        return p;
    }();
    return photo;
}

// The make step after loading: reduction, record, QR codes and the frame of
// the sheet, for a plain (0) or a PRO dress (1) design. What the check adds
// is measured against this; with loading and PNG writing the whole make
// costs more still, so the share comes out on the high side.
void BM_MakeSheet12MP(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const TDesign design = MakeDesign(Photo(), kind, 0, QStringLiteral("bench"), TMoriIdentity{});
        QImage sheet = MakeDesignSheet(design.Record, QStringLiteral("bench"), kind, QString());
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_MakeSheet12MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reading a finished sheet back and comparing it with its record.
void BM_SheetCheck(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    TMori mori{};
    for (std::size_t i = 0; i < mori.size(); ++i)
        mori[i] = static_cast<std::uint8_t>(i * 7 + 3);
    mori[MoriKindOffset] = 0;
    QImage sheet;
    if (kind == 0)
        MoriToQR(mori, sheet);
    else
        MoriToProQR(mori, sheet);
    FrameQRSheet(sheet, QStringLiteral("bench"), kind, QString());
    const int size = kind == 0 ? MoriPlainSize : MoriSize;
    for (auto _ : state) {
        const TDesignRead r = CheckSheetReadsBack(sheet, mori, size);
        if (!r.ok())
            state.SkipWithError("sheet does not read back");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SheetCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- Whole sheets: the four codes of a PRO sheet, and a photo of one ----

// The framed sheet of a PRO design, as the program saves it.
const QImage& ProSheet()
{
    static const QImage sheet = [] {
        TMori mori{};
        for (std::size_t i = 0; i < mori.size(); ++i)
            mori[i] = static_cast<std::uint8_t>(i * 7 + 3);
        mori[MoriKindOffset] = 0;
        QImage s;
        MoriToProQR(mori, s);
        FrameQRSheet(s, QStringLiteral("bench"), 1, QString());
        return s.convertToFormat(QImage::Format_ARGB32);
    }();
    return sheet;
}

// A 12-megapixel photo of that sheet: enlarged smoothly to about a third of
// the frame, turned 3 degrees, on paper lit from one side, with sensor
// noise. Both readers must find all four codes in it.
const QImage& SheetPhoto()
{
    static const QImage photo = [] {
        QImage p(4000, 3000, QImage::Format_ARGB32);
        for (int y = 0; y < p.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(p.scanLine(y));
            for (int x = 0; x < p.width(); ++x) {
                const std::uint32_t v = 150 + static_cast<std::uint32_t>(x * 60 / 4000);
                row[x] = 0xFF000000u | v << 16 | v << 8 | v;
            }
        }
        QPainter painter(&p);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(2000, 1500);
        painter.rotate(3);
        const QImage& sheet = ProSheet();
        const double scale = 1800.0 / sheet.width();
        painter.scale(scale, scale);
        painter.drawImage(QPointF(-sheet.width() / 2.0, -sheet.height() / 2.0), sheet);
        painter.end();
        std::uint32_t seed = 12345;
        for (int y = 0; y < p.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(p.scanLine(y));
            for (int x = 0; x < p.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int n = static_cast<int>(seed >> 28) - 8;  // -8 .. 7
                std::uint32_t px = row[x];
                std::uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int c = std::clamp(static_cast<int>((px >> shift) & 0xFF) * 7 / 8 + n, 0, 255);
                    out |= static_cast<std::uint32_t>(c) << shift;
                }
                row[x] = out;
            }
        }
        return p;
    }();
    return photo;
}

void findFour(benchmark::State& state, const QImage& picture)
{
    for (auto _ : state) {
        const TQRFindResult r = FindQRSymbols(picture);
        const auto read = std::count_if(r.symbols.begin(), r.symbols.end(), [](const TQRSymbolRead& s) { return s.ok(); });
        if (read != 4)
            state.SkipWithError("not all four codes read");
        benchmark::DoNotOptimize(r);
    }
}

void zxingFour(benchmark::State& state, const QImage& picture)
{
    const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(), ZXing::ImageFormat::BGRX,
                                static_cast<int>(picture.bytesPerLine()));
    const ZXing::DecodeHints hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode);
    for (auto _ : state) {
        const ZXing::Results r = ZXing::ReadBarcodes(view, hints);
        const auto read = std::count_if(r.begin(), r.end(), [](const ZXing::Result& x) { return x.isValid(); });
        if (read != 4)
            state.SkipWithError("not all four codes read");
        benchmark::DoNotOptimize(r);
    }
}

void BM_FindQRSymbols_ProSheet(benchmark::State& state) { findFour(state, ProSheet()); }
BENCHMARK(BM_FindQRSymbols_ProSheet)->Unit(benchmark::kMillisecond);
void BM_ZXingReadBarcodes_ProSheet(benchmark::State& state) { zxingFour(state, ProSheet()); }
BENCHMARK(BM_ZXingReadBarcodes_ProSheet)->Unit(benchmark::kMillisecond);
void BM_FindQRSymbols_SheetPhoto12MP(benchmark::State& state) { findFour(state, SheetPhoto()); }
BENCHMARK(BM_FindQRSymbols_SheetPhoto12MP)->Unit(benchmark::kMillisecond);
void BM_ZXingReadBarcodes_SheetPhoto12MP(benchmark::State& state) { zxingFour(state, SheetPhoto()); }
BENCHMARK(BM_ZXingReadBarcodes_SheetPhoto12MP)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Drawing the sheet's texts needs a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
