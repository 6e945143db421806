// A JPEG photo decoded at a quarter and an eighth: by our reduced decoder on
// one thread and on two, against libjpeg-turbo's own DCT scaling (what djpeg
// -scale 1/8 and Pillow's draft mode run), in one run. The file is read into
// memory first; each run decodes it from there.
//
//   bench_jpeg_reduced photo.jpg [benchmark options]

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/uJpegReduced.h"

namespace {

std::vector<std::uint8_t> file;

struct TErrors {
    jpeg_error_mgr Mgr;
    std::jmp_buf Back;
};

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(reinterpret_cast<TErrors*>(info->err)->Back, 1); }

// Decodes file with libjpeg at 1/scale, or with ours (threads > 0) after libjpeg has read the headers.
bool decode(int scale, int threads, std::vector<std::uint32_t>& out, int& parts)
{
    jpeg_decompress_struct info{};
    TErrors errors{};
    info.err = jpeg_std_error(&errors.Mgr);
    errors.Mgr.error_exit = fail;
    jpeg_create_decompress(&info);
    if (setjmp(errors.Back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    const std::uint8_t* data = info.src->next_input_byte;
    info.out_color_space = JCS_EXT_BGRA;
    info.scale_denom = unsigned(scale);
    jpeg_start_decompress(&info);
    out.resize(std::size_t(info.output_width) * info.output_height);
    bool ok = true;
    if (threads > 0) {
        TJpegScan scan;
        ok = JpegScanFromHeader(info, data, file.data() + file.size(), scan) &&
             DecodeJpegReduced(scan, scale, out.data(), info.output_width, threads, &parts);
    } else {
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(out.data() + std::size_t(info.output_scanline) * info.output_width);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

void BM_Reduced(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const int threads = int(state.range(1));
    std::vector<std::uint32_t> out;
    int parts = 0;
    for (auto _ : state)
        if (!decode(scale, threads, out, parts))
            state.SkipWithError("not decoded");
    state.counters["parts"] = parts;
    state.SetLabel(std::string(threads == 0 ? "libjpeg" : threads == 1 ? "ours, one thread" : "ours, two threads") +
                   " 1/" + std::to_string(scale));
}
BENCHMARK(BM_Reduced)->ArgsProduct({{8, 4}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_jpeg_reduced photo.jpg [benchmark options]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
    benchmark::RunSpecifiedBenchmarks();
}
