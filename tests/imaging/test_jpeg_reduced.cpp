// The decoding of a baseline JPEG at a quarter and an eighth, held to
// libjpeg-turbo's own decoding at scales 1/4 and 1/8: the same pixels for
// every layout it takes, on one thread and split between two (at restart
// markers, or anywhere); nothing for a file it does not take; and never a
// picture for a file whose data libjpeg finds fault with.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "imaging/uJpegReduced.h"

namespace {

// How a test picture is written.
struct TLayoutCase {
    const char* Name;
    int Components;  // 1 grey, 3 YCbCr, 4 CMYK
    int H, V;        // luma sampling (chroma 1 x 1)
    int Restart;     // MCUs between restart markers
    bool Optimize;   // Huffman tables made for the picture (longer codes)
    int Quality;
    bool Quarter;    // taken at 1/4 too (libjpeg upsamples 4:2:2 and 4:4:0 smoothly there)
};

struct TErrors {
    jpeg_error_mgr Mgr;
    std::jmp_buf Back;
    int Warnings;
};

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(reinterpret_cast<TErrors*>(info->err)->Back, 1); }
void message(j_common_ptr info, int level)
{
    if (level < 0)
        ++reinterpret_cast<TErrors*>(info->err)->Warnings;
}

// A photo-like picture: gradients, grain, hard edges and a saturated patch,
// at a size that is no multiple of a block.
std::vector<std::uint8_t> picture(int w, int h, int components, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> grain(0, 18);
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * std::size_t(components));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c) {
                double v = (c == 0 ? 255.0 * x / w : c == 1 ? 255.0 * y / h : 128 + 100 * std::sin(x * 0.05 + y * 0.03));
                if ((x / 37 + y / 23) % 5 == 0)
                    v = c == 0 ? 250 : 5;
                v += grain(rng);
                px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * std::size_t(components) + std::size_t(c)] =
                    std::uint8_t(std::clamp(v, 0.0, 255.0));
            }
    return px;
}

std::vector<std::uint8_t> encode(const TLayoutCase& c, int w, int h, unsigned seed, bool progressive = false,
                                 bool arithmetic = false, J_COLOR_SPACE space = JCS_UNKNOWN)
{
    const std::vector<std::uint8_t> px = picture(w, h, c.Components, seed);
    jpeg_compress_struct info{};
    TErrors errors{};
    info.err = jpeg_std_error(&errors.Mgr);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = c.Components;
    info.in_color_space = c.Components == 1 ? JCS_GRAYSCALE : c.Components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    if (space != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, space);
    jpeg_set_quality(&info, c.Quality, TRUE);
    info.comp_info[0].h_samp_factor = c.H;
    info.comp_info[0].v_samp_factor = c.V;
    info.restart_interval = unsigned(c.Restart);
    info.optimize_coding = c.Optimize ? TRUE : FALSE;
    info.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const int stride = w * c.Components;
    for (int y = 0; y < h; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(px.data() + std::ptrdiff_t(y) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> file(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return file;
}

// What libjpeg gives at 1/scale as ARGB32, and whether it warned (corrupt data).
struct TDecoded {
    bool Ok = false;
    int Warnings = 0;
    std::vector<std::uint32_t> Pixels;
};

// The file at 1/scale: by libjpeg (threads 0), or by ours on threads with
// libjpeg reading the headers as the loader does.
TDecoded decodeReduced(const std::vector<std::uint8_t>& file, int scale, int threads, int* parts = nullptr)
{
    TDecoded d;
    jpeg_decompress_struct info{};
    TErrors errors{};
    info.err = jpeg_std_error(&errors.Mgr);
    errors.Mgr.error_exit = fail;
    errors.Mgr.emit_message = message;
    jpeg_create_decompress(&info);
    if (setjmp(errors.Back)) {
        jpeg_destroy_decompress(&info);
        return TDecoded();
    }
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    const std::uint8_t* data = info.src->next_input_byte;
    info.out_color_space = JCS_EXT_BGRA;
    info.scale_num = 1;
    info.scale_denom = unsigned(scale);
    jpeg_start_decompress(&info);
    d.Pixels.resize(std::size_t(info.output_width) * info.output_height);
    if (threads > 0) {
        TJpegScan scan;
        d.Ok = JpegScanFromHeader(info, data, file.data() + file.size(), scan) &&
               DecodeJpegReduced(scan, scale, d.Pixels.data(), info.output_width, threads, parts);
    } else {
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(d.Pixels.data() + std::size_t(info.output_scanline) * info.output_width);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        d.Ok = true;
        d.Warnings = errors.Warnings;
    }
    jpeg_destroy_decompress(&info);
    return d;
}

TDecoded libjpegReduced(const std::vector<std::uint8_t>& file, int scale) { return decodeReduced(file, scale, 0); }

TDecoded oursReduced(const std::vector<std::uint8_t>& file, int scale, int threads, int* parts = nullptr)
{
    return decodeReduced(file, scale, threads, parts);
}

constexpr std::array<TLayoutCase, 9> Layouts = {{
    {"grey", 1, 1, 1, 0, false, 85, true},
    {"444", 3, 1, 1, 0, false, 90, true},
    {"422", 3, 2, 1, 0, true, 75, false},
    {"440", 3, 1, 2, 0, false, 95, false},
    {"420", 3, 2, 2, 0, false, 90, true},
    {"420 optimized q100", 3, 2, 2, 0, true, 100, true},
    {"420 restarts", 3, 2, 2, 7, false, 80, true},
    {"grey restarts", 1, 1, 1, 64, true, 60, true},
    {"444 restart each MCU", 3, 1, 1, 1, false, 50, true},
}};

TEST(JpegReduced, SameAsLibjpegForEveryLayoutOnOneThreadAndTwo)
{
    for (const TLayoutCase& c : Layouts)
        for (const int scale : {8, 4}) {
        SCOPED_TRACE(testing::Message() << c.Name << " at 1/" << scale);
        const std::vector<std::uint8_t> file = encode(c, 803, 611, 7);
        const TDecoded want = libjpegReduced(file, scale);
        ASSERT_TRUE(want.Ok);
        ASSERT_EQ(want.Warnings, 0);
        for (const int threads : {1, 2}) {
            SCOPED_TRACE(threads);
            int parts = 0;
            const TDecoded got = oursReduced(file, scale, threads, &parts);
            if (scale == 4 && !c.Quarter) {
                EXPECT_FALSE(got.Ok);
                continue;
            }
            ASSERT_TRUE(got.Ok);
            EXPECT_EQ(parts, threads);  // the second thread's part joined the first's
            ASSERT_EQ(got.Pixels.size(), want.Pixels.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < got.Pixels.size(); ++i)
                differ += got.Pixels[i] != want.Pixels[i];
            EXPECT_EQ(differ, 0u);
        }
        }
}

// Sizes down to a single block and a single MCU, odd and even.
TEST(JpegReduced, SmallAndOddSizes)
{
    for (const auto& [w, h] : std::array<std::pair<int, int>, 6>{{{1, 1}, {8, 8}, {9, 17}, {16, 16}, {33, 7}, {130, 67}}})
        for (const TLayoutCase& c : {Layouts[0], Layouts[1], Layouts[4], Layouts[6]})
            for (const int scale : {8, 4}) {
            SCOPED_TRACE(testing::Message() << c.Name << " " << w << "x" << h << " at 1/" << scale);
            const std::vector<std::uint8_t> file = encode(c, w, h, 3);
            const TDecoded want = libjpegReduced(file, scale);
            for (const int threads : {1, 2}) {
                const TDecoded got = oursReduced(file, scale, threads);
                ASSERT_TRUE(got.Ok);
                EXPECT_EQ(got.Pixels, want.Pixels);
            }
        }
}

TEST(JpegReduced, RefusesWhatItDoesNotTake)
{
    const TLayoutCase base{"420", 3, 2, 2, 0, false, 90, true};
    const TLayoutCase four11{"411", 3, 4, 1, 0, false, 90, false};
    const TLayoutCase cmyk{"cmyk", 4, 1, 1, 0, false, 90, false};
    const std::vector<std::vector<std::uint8_t>> files = {
        encode(base, 200, 120, 1, true),                       // progressive
        encode(base, 200, 120, 1, false, true),                // arithmetic coding
        encode(base, 200, 120, 1, false, false, JCS_RGB),      // stored as RGB
        encode(cmyk, 200, 120, 1),                              // four components
        encode(four11, 200, 120, 1),                            // 4:1:1
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        for (const int scale : {8, 4}) {
            EXPECT_FALSE(oursReduced(files[i], scale, 1).Ok);
            EXPECT_FALSE(oursReduced(files[i], scale, 2).Ok);
        }
    }
}

// Damaged data: whatever the damage, a picture comes only when libjpeg reads
// the file without a warning, and it is libjpeg's picture.
TEST(JpegReduced, DamagedDataGivesNothingOrLibjpegsPicture)
{
    std::mt19937 rng(11);
    int ours = 0;
    for (const TLayoutCase& c : {Layouts[4], Layouts[6], Layouts[1]}) {
        const std::vector<std::uint8_t> clean = encode(c, 320, 240, 5);
        // The scan's data starts after the last header segment; damage only that.
        std::size_t scan = 0;
        for (std::size_t i = 0; i + 1 < clean.size(); ++i)
            if (clean[i] == 0xFF && clean[i + 1] == 0xDA)
                scan = i + 2 + (std::size_t(clean[i + 2]) << 8 | clean[i + 3]);
        for (int round = 0; round < 120; ++round) {
            std::vector<std::uint8_t> file = clean;
            std::uniform_int_distribution<std::size_t> at(scan, file.size() - 3);
            switch (round % 4) {
            case 0:  // a flipped bit
                file[at(rng)] ^= std::uint8_t(1u << (rng() % 8));
                break;
            case 1:  // a stray byte, perhaps a marker
                file[at(rng)] = round % 8 == 1 ? 0xFF : std::uint8_t(rng());
                break;
            case 2:  // cut short
                file.resize(at(rng));
                break;
            default:  // a byte dropped
                file.erase(file.begin() + std::ptrdiff_t(at(rng)));
                break;
            }
            SCOPED_TRACE(testing::Message() << c.Name << " round " << round);
            const int scale = round % 3 == 0 ? 4 : 8;
            const TDecoded want = libjpegReduced(file, scale);
            for (const int threads : {1, 2}) {
                const TDecoded got = oursReduced(file, scale, threads);
                if (!got.Ok)
                    continue;
                ++ours;
                EXPECT_TRUE(want.Ok);
                EXPECT_EQ(want.Warnings, 0);
                EXPECT_EQ(got.Pixels, want.Pixels);
            }
        }
    }
    // Flipped bits in AC codes often leave a valid stream: some must decode.
    EXPECT_GT(ours, 0);
}

}  // namespace
