// The decoder on the registration's picture (the sewing machine's screenshot
// cut to its QR area) against ZXing-C++ reading the same picture, QR codes
// only. Both must give the 620 record bytes; ours works on a fresh copy each
// time because it binarizes the picture in place.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include <QtGui/QImage>

#include <ZXing/ReadBarcode.h>

#include "design/uTobiMoriQR.h"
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

}  // namespace

BENCHMARK_MAIN();
