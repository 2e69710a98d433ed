// JPEG decode of 24-megapixel 4:2:0 quality-90 files, photographic (from a
// real photograph) and synthetic, with a restart marker every 8 MCUs and
// without restart markers, on 1 and 8 workers.  Every repetition decodes
// the same file with the Orvanta decoder, with libjpeg-turbo's single-thread
// tjDecompress2 and (8 workers) with tjDecompress2 on 8 threads decoding 8
// files at once, one after the other, so that all see the same load; the
// counters are medians, the ratios peer time / Orvanta time (above 1:
// Orvanta faster; the 8-file peer per file), the load the one-minute load
// average, and the decoder's device memory.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <jpeglib.h>

#include "bench/jpeg_frames.h"
#include "bench/load_average.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt_control.h"
#include "jfif/jfif_parser.h"
#include "orvanta_sdk.h"

namespace {

using benchjpeg::kH;
using benchjpeg::kW;

// The synthetic pattern: shading, edges, texture and a little noise.
std::vector<uint8_t> syntheticPixels() {
    std::vector<uint8_t> px(size_t(kW) * kH * 3);
    // The fixed seed and 32-bit wraparound give the same noise on each run, so file sizes and
    // times stay comparable. Only the top byte is used below, as the low bits of such a generator
    // repeat after short periods.
    uint32_t r = 12345;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                r = r * 1664525u + 1013904223u;
                // The terms add up to between 0.10 and 0.95 (at most 0.45 + 0.25 + 0.15 + 0.02 +
                // 0.08), so the clamp below acts only if an amplitude is raised. The integer
                // divisions make a checkerboard of 24 x 16 pixel tiles whose phase flips from one
                // channel to the next.
                double v = 0.45 + 0.25 * std::sin(x / 37.0 + 1.7 * c) * std::cos(y / 23.0 * 0.7 + c) +
                           0.15 * ((x / 24 + y / 16 + c) % 2) + 0.04 * (((r >> 24) / 255.0) - 0.5) +
                           0.08 * std::sin(0.9 * x + 0.4 * y);
                v = v < 0 ? 0 : v > 1 ? 1 : v;
                px[(size_t(y) * kW + x) * 3 + c] = static_cast<uint8_t>(v * 255 + 0.5);
            }
    return px;
}

// Starting from a null buffer, libjpeg allocates and grows the output itself and leaves the caller
// to free it. buf and size are final only after jpeg_finish_compress, so the copy is taken between
// that call and the free.
std::vector<uint8_t> encodeFile(const std::vector<uint8_t>& px, unsigned restart) {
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
    // Reads in_color_space and resets quality and sampling, so it has to stand between those
    // assignments.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
    // Counted in MCUs, 0 for no markers. A 4:2:0 MCU covers 16 x 16 pixels, so the frame has 375 x
    // 250 = 93750 of them and an interval of 8 cuts the scan into 11719 pieces, the last one of 6
    // MCUs.
    cinfo.restart_interval = restart;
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
}

enum Frame { kPhoto, kSynthetic };

// Encodes a file on its first use and keeps it for later cases. Adding entries to a std::map
// leaves existing references valid, so callers can hold on to the result.
const std::vector<uint8_t>& testFile(Frame frame, unsigned restart) {
    static std::map<std::pair<int, unsigned>, std::vector<uint8_t>> files;
    std::vector<uint8_t>& f = files[{frame, restart}];
    if (f.empty()) {
        if (frame == kPhoto)
            f = encodeFile(benchjpeg::photoFrame(), restart);
        else
            f = encodeFile(syntheticPixels(), restart);
    }
    return f;
}

// Pitch 0 stands for packed rows, so out must already hold kW * kH * 3 bytes.
bool turboDecode(tjhandle tj, const std::vector<uint8_t>& file, std::vector<uint8_t>& out) {
    return tjDecompress2(tj, file.data(), file.size(), out.data(), kW, 0, kH, TJPF_RGB, 0) == 0;
}

void decodeSideBySide(benchmark::State& state, Frame frame, unsigned restart, int workers) {
    const std::vector<uint8_t>& file = testFile(frame, restart);
    orvaJfifInfo_t info;
    // The headers are parsed once, outside the timed runs, whereas tjDecompress2 gets the whole
    // file and reads its headers on each call.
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
    gpurt::control::setWorkerThreads(workers);
    const uint32_t fileBytes = info.bytestreamSize;
    // The first decode touches the decoder's memory for the first time.
    if (orvaJpegDecode(h, &info) != ORVA_OK) state.SkipWithError("decode failed");
    // JPEG_DECODE_BENCH_DUMP=path: the decoded image, rows packed, for
    // comparing the output of two builds.
    if (const char* path = std::getenv("JPEG_DECODE_BENCH_DUMP")) {
        std::vector<uint8_t> px(size_t(kW) * kH * 3);
        for (uint32_t y = 0; y < kH; ++y)
            gpurt::memcpy(px.data() + size_t(y) * kW * 3, dst->data() + uint64_t(y) * dst->pitch, size_t(kW) * 3,
                          gpurt::MemcpyDeviceToHost);
        // Each case that runs truncates and rewrites the same path, so the dump holds the last
        // case; select one with --benchmark_filter.
        if (FILE* f = std::fopen(path, "wb")) {
            std::fwrite(px.data(), 1, px.size(), f);
            std::fclose(f);
        }
    }
    const int peers = workers == 1 ? 0 : 8;
    // Slot 0 serves the single-thread run and slots 1 to 8 the threads. A TurboJPEG handle carries
    // the state of one operation, so concurrent decodes need a handle and an output each.
    std::vector<tjhandle> tj(size_t(peers) + 1);
    std::vector<std::vector<uint8_t>> out(size_t(peers) + 1, std::vector<uint8_t>(size_t(kW) * kH * 3));
    for (tjhandle& t : tj) t = tjInitDecompress();
    for (int k = 0; k <= peers; ++k) turboDecode(tj[size_t(k)], file, out[size_t(k)]);  // first touch
    std::vector<double> ours, one, many;
    for (auto _ : state) {
        // info goes to the decoder through a non-const pointer, so the size is set back to the
        // parsed one to give each repetition the same input.
        info.bytestreamSize = fileBytes;
        ours.push_back(benchside::millis([&] {
            if (orvaJpegDecode(h, &info) != ORVA_OK) state.SkipWithError("decode failed");
        }));
        one.push_back(benchside::millis([&] {
            if (!turboDecode(tj[0], file, out[0])) state.SkipWithError("tjDecompress2 failed");
        }));
        if (peers)
            many.push_back(benchjpeg::timedOnThreads(peers, [&](int k) {
                turboDecode(tj[size_t(k) + 1], file, out[size_t(k) + 1]);
            }));
    }
    unsigned int deviceBytes = 0;
    orvaJpegDecoderGetAllocatedGpuMemorySize(h, &deviceBytes);
    for (tjhandle t : tj) tjDestroy(t);
    // The worker count is not tied to the decoder handle, so it is set back before the next case.
    gpurt::control::setWorkerThreads(0);
    orvaJpegDecoderDestroy(h);
    const double o = benchside::median(ours), t1 = benchside::median(one);
    state.counters["orva ms"] = o;
    state.counters["tj1 ms"] = t1;
    state.counters["vs tj1"] = t1 / o;
    if (peers) {
        // The samples are wall times for eight files together: 400 ms means 50 ms per file.
        const double t8 = benchside::median(many) / peers;
        state.counters["tj 8 files ms/file"] = t8;
        state.counters["vs tj 8 files"] = t8 / o;
    }
    state.counters["file MB"] = file.size() / 1e6;
    state.counters["device MB"] = deviceBytes / 1e6;
    // Read after the loop, so it includes the load this benchmark itself caused.
    state.counters["load"] = benchload::oneMinute();
}

}  // namespace

// Real time is needed because much of the work runs on other threads. The time reported by the
// library spans a whole round, peers included; the separate figures are in the counters.
#define ORVA_DECODE_BENCH(name, frame, restart, workers)                                              \
    BENCHMARK_CAPTURE(decodeSideBySide, name, frame, restart, workers)                                \
        ->Iterations(9)                                                                               \
        ->Unit(benchmark::kMillisecond)                                                               \
        ->UseRealTime()

ORVA_DECODE_BENCH(photo_420_q90_ri8_1_worker, kPhoto, 8, 1);
ORVA_DECODE_BENCH(photo_420_q90_ri8_8_workers, kPhoto, 8, 8);
ORVA_DECODE_BENCH(photo_420_q90_no_restart_1_worker, kPhoto, 0, 1);
ORVA_DECODE_BENCH(photo_420_q90_no_restart_8_workers, kPhoto, 0, 8);
ORVA_DECODE_BENCH(synthetic_420_q90_ri8_1_worker, kSynthetic, 8, 1);
ORVA_DECODE_BENCH(synthetic_420_q90_ri8_8_workers, kSynthetic, 8, 8);
ORVA_DECODE_BENCH(synthetic_420_q90_no_restart_1_worker, kSynthetic, 0, 1);
ORVA_DECODE_BENCH(synthetic_420_q90_no_restart_8_workers, kSynthetic, 0, 8);

BENCHMARK_MAIN();
