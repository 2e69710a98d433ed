// JPEG decode of a 24-megapixel 4:2:0 quality-90 file with a restart marker
// every 8 MCUs, beside libjpeg-turbo's tjDecompress2 of the same file.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "gpurt/gpurt_control.h"
#include "jfif/jfif_parser.h"
#include "core/orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

// A photograph-like frame: shading, edges, texture and a little noise.
std::vector<uint8_t> makePixels() {
    std::vector<uint8_t> px(size_t(kW) * kH * 3);
    uint32_t r = 12345;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                r = r * 1664525u + 1013904223u;
                double v = 0.45 + 0.25 * std::sin(x / 37.0 + 1.7 * c) * std::cos(y / 23.0 * 0.7 + c) +
                           0.15 * ((x / 24 + y / 16 + c) % 2) + 0.04 * (((r >> 24) / 255.0) - 0.5) +
                           0.08 * std::sin(0.9 * x + 0.4 * y);
                v = v < 0 ? 0 : v > 1 ? 1 : v;
                px[(size_t(y) * kW + x) * 3 + c] = static_cast<uint8_t>(v * 255 + 0.5);
            }
    return px;
}

const std::vector<uint8_t>& testFile() {
    static std::vector<uint8_t> file = [] {
        const std::vector<uint8_t> px = makePixels();
        jpeg_compress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        unsigned char* buf = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buf, &size);
        cinfo.image_width = kW;
        cinfo.image_height = kH;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
        cinfo.restart_interval = 8;
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(px.data() + size_t(cinfo.next_scanline) * kW * 3);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        std::vector<uint8_t> out(buf, buf + size);
        jpeg_destroy_compress(&cinfo);
        free(buf);
        return out;
    }();
    return file;
}

void orvaDecode(benchmark::State& state, int threads) {
    const std::vector<uint8_t>& file = testFile();
    orvaJfifInfo_t info;
    if (jfif::parseFile(file.data(), file.size(), &info) != ORVA_OK) {
        state.SkipWithError("parse failed");
        return;
    }
    orvaJpegDecoderHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    if (orvaJpegDecoderCreate(&h, ORVA_RGB8, kW, kH, false, &dst) != ORVA_OK) {
        state.SkipWithError("create failed");
        return;
    }
    gpurt::control::setWorkerThreads(threads);
    // The first decode touches the decoder's memory for the first time.
    if (orvaJpegDecode(h, &info) != ORVA_OK) state.SkipWithError("decode failed");
    // JPEG_DECODE_BENCH_DUMP=path: the decoded image, rows packed, for
    // comparing the output of two builds.
    if (const char* path = std::getenv("JPEG_DECODE_BENCH_DUMP")) {
        std::vector<uint8_t> px(size_t(kW) * kH * 3);
        for (uint32_t y = 0; y < kH; ++y)
            gpurt::memcpy(px.data() + size_t(y) * kW * 3, dst->data() + uint64_t(y) * dst->pitch, size_t(kW) * 3,
                          gpurt::MemcpyDeviceToHost);
        if (FILE* f = std::fopen(path, "wb")) {
            std::fwrite(px.data(), 1, px.size(), f);
            std::fclose(f);
        }
    }
    for (auto _ : state) {
        if (orvaJpegDecode(h, &info) != ORVA_OK) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    gpurt::control::setWorkerThreads(0);
    orvaJpegDecoderDestroy(h);
    state.counters["MP/s"] = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file MB"] = double(file.size()) / 1e6;
}

void turboDecode(benchmark::State& state, int flags) {
    const std::vector<uint8_t>& file = testFile();
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    for (auto _ : state) {
        if (tjDecompress2(tj, file.data(), file.size(), out.data(), kW, 0, kH, TJPF_RGB, flags) != 0) {
            state.SkipWithError(tjGetErrorStr2(tj));
            break;
        }
    }
    tjDestroy(tj);
    state.counters["MP/s"] = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK_CAPTURE(orvaDecode, rgb8_420_q90_ri8_all_threads, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(orvaDecode, rgb8_420_q90_ri8_eight_threads, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(orvaDecode, rgb8_420_q90_ri8_one_thread, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(turboDecode, rgb8_420_q90_ri8_tjDecompress2_fastupsample, TJFLAG_FASTUPSAMPLE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(turboDecode, rgb8_420_q90_ri8_tjDecompress2, 0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
