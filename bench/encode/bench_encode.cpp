// Encoding the game's designs: one version-19 symbol of 620 bytes at level M
// (plain) and four linked version-18 symbols of 540 bytes each (PRO), ours
// against libqrencode with the same version, level and mode.

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "design/uTobiMoriQR.h"
#include "design/uTobiMoriQRPack.h"
#include "qr/encode/uQRSymbol.h"
#include "qr/encode/uQREnCode.h"

namespace {

// Built once, on the first call, and shared by every benchmark below. The fixed seed gives each
// run the same bytes, so both encoders work on identical input and timings compare from run to
// run.
const TMori& Record()
{
    static const TMori record = [] {
        TMori m{};
        std::mt19937 rng(2160);
        for (auto& b : m)
            b = static_cast<std::uint8_t>(rng() & 0xFF);
        return m;
    }();
    return record;
}

// --- one symbol: 620 bytes, 19-M, byte mode, automatic mask

void BM_Ours_Plain_MatrixOnly(benchmark::State& state)
{
    qr::TQRSymbol sym;
    // Level 1 here is M and mode 2 is bytes, the counterparts of QR_ECLEVEL_M and 8-bit data in
    // the libqrencode runs. Version 19 at M holds 624 bytes in byte mode, so the 620 fit.
    const qr::TSymbolSettings s{.version = 19, .eclevel = 1, .emode = 2};
    for (auto _ : state) {
        const bool ok = sym.Make(s, Record().data(), MoriPlainSize);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(sym.Matrix()[0][0]);
    }
}
BENCHMARK(BM_Ours_Plain_MatrixOnly);

void BM_Ours_Plain_WithRendering(benchmark::State& state)
{
    TQRCodeBitmap qr;
    // Settings and data go in once, with the symbol disabled until they are complete, so the loop
    // times the repaint alone and not the loading.
    qr.SetSymbolEnabled(false);
    qr.SetEclevel(1);
    qr.SetVersion(19);
    qr.SetScale(2);
    qr.SetEmode(2);
    qr.QRCodeLoadFromMemory(Record().data(), MoriPlainSize);
    qr.SetSymbolEnabled(true);
    for (auto _ : state) {
        qr.QRCodeRepaintSymbol();
        benchmark::DoNotOptimize(qr.Image().constBits());
    }
}
BENCHMARK(BM_Ours_Plain_WithRendering);

void BM_Ours_MoriToQR(benchmark::State& state)
{
    QImage target;
    for (auto _ : state) {
        MoriToQR(Record(), target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Ours_MoriToQR);

void BM_Libqrencode_Plain(benchmark::State& state)
{
    for (auto _ : state) {
        // Takes a length, so zero bytes in the record don't end the data. Each call allocates its
        // result, which puts the allocation and the free into the measured time.
        QRcode* code = QRcode_encodeData(MoriPlainSize, Record().data(), 19, QR_ECLEVEL_M);
        benchmark::DoNotOptimize(code->data);
        QRcode_free(code);
    }
}
BENCHMARK(BM_Libqrencode_Plain);

// --- four linked symbols: 4 x 540 bytes, 18-M

void BM_Ours_Pro_MatricesOnly(benchmark::State& state)
{
    qr::TQRSymbol sym;
    int parity = 0;
    // Linked symbols all carry the XOR of the whole message, not of their own part, so it is taken
    // over the full record before the split.
    for (auto b : Record())
        parity ^= b;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            // icount is one-based while the offset is zero-based: i = 2 makes symbol 3 of 4 from
            // bytes 1080 to 1619.
            const bool ok = sym.Make({.version = 18, .eclevel = 1, .emode = 2, .connect = true, .icount = i + 1,
                                      .count = 4, .parity = parity},
                                     Record().data() + 540 * i, 540);
            benchmark::DoNotOptimize(ok);
        }
    }
}
BENCHMARK(BM_Ours_Pro_MatricesOnly);

void BM_Ours_MoriToProQR(benchmark::State& state)
{
    QImage target;
    for (auto _ : state) {
        MoriToProQR(Record(), target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Ours_MoriToProQR);

void BM_Libqrencode_Pro_Structured(benchmark::State& state)
{
    for (auto _ : state) {
        QRinput_Struct* s = QRinput_Struct_new();
        for (int i = 0; i < 4; ++i) {
            QRinput* in = QRinput_new2(18, QR_ECLEVEL_M);
            QRinput_append(in, QR_MODE_8, 540, Record().data() + 540 * i);
            // The struct owns the input from here on; QRinput_Struct_free releases all four.
            QRinput_Struct_appendInput(s, in);
        }
        // Needs all four inputs in place, since each header holds the symbol count and the common
        // parity.
        QRinput_Struct_insertStructuredAppendHeaders(s);
        QRcode_List* list = QRcode_encodeInputStructured(s);
        benchmark::DoNotOptimize(list);
        QRcode_List_free(list);
        QRinput_Struct_free(s);
    }
}
BENCHMARK(BM_Libqrencode_Pro_Structured);

}  // namespace

int main(int argc, char** argv)
{
    // Has to precede the QGuiApplication, which picks its platform plugin when constructed. A
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Qt and the benchmark library have each removed their own options from argv by now, so
    // whatever is left is a mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
