// JPEG encode of a 24-megapixel RGB8 frame at quality 90, 4:2:0 and 4:4:4,
// photographic (from a real photograph) and synthetic, on 1 and 8 workers.
// Every repetition encodes the frame with the Orvanta encoder, with
// libjpeg-turbo's single-thread tjCompress2 and (8 workers) with tjCompress2
// on 8 threads, each compressing one of 8 horizontal strips of the frame, one
// after the other, so that all see the same load; the counters are medians,
// the ratios peer time / Orvanta time (above 1: Orvanta faster), the load the
// one-minute load average, and the encoder's device memory.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/jpeg_frames.h"
#include "bench/load_average.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"

namespace {

using benchjpeg::kH;
using benchjpeg::kW;
constexpr int kQuality = 90;

const std::vector<uint8_t>& syntheticFrame() {
    static std::vector<uint8_t> px = [] {
        std::vector<uint8_t> v(size_t(kW) * kH * 3);
        uint32_t r = 12345;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                for (uint32_t c = 0; c < 3; ++c) {
                    r = r * 1664525u + 1013904223u;
                    const double s = 0.5 + 0.3 * std::sin(x / 97.0 + c) * std::cos(y / 61.0 - c) +
                                     0.1 * std::sin((x + 2 * y) / 5.0) + 0.03 * ((r >> 24) / 255.0 - 0.5);
                    v[(size_t(y) * kW + x) * 3 + c] = uint8_t(std::lround(std::min(1.0, std::max(0.0, s)) * 255));
                }
        return v;
    }();
    return px;
}

enum Frame { kPhoto, kSynthetic };

const std::vector<uint8_t>& frameOf(Frame f) { return f == kPhoto ? benchjpeg::photoFrame() : syntheticFrame(); }

struct Source {
    MemSpace space;
    orvaDeviceSurfaceBuffer buf{kW, kH, ORVA_RGB8};
    explicit Source(const std::vector<uint8_t>& px) {
        buf.placeIn(space);
        space.allocate();
        gpurt::memcpy2D(buf.data(), buf.pitch, px.data(), size_t(kW) * 3, size_t(kW) * 3, kH,
                        gpurt::MemcpyHostToDevice);
    }
    ~Source() { space.release(); }
};

// tjCompress2 of rows [y0, y0 + rows) of the frame.
struct TurboStrip {
    tjhandle tj = tjInitCompress();
    std::vector<unsigned char> buf;
    TurboStrip(uint32_t rows, int sub) : buf(tjBufSize(kW, int(rows), sub)) {}
    ~TurboStrip() { tjDestroy(tj); }
    bool run(const std::vector<uint8_t>& px, uint32_t y0, uint32_t rows, int sub) {
        unsigned char* out = buf.data();
        unsigned long size = buf.size();
        return tjCompress2(tj, px.data() + size_t(y0) * kW * 3, kW, 0, int(rows), TJPF_RGB, &out, &size, sub,
                           kQuality, TJFLAG_NOREALLOC) == 0;
    }
};

void encodeSideBySide(benchmark::State& state, Frame frame, uint32_t jpegFmt, int workers) {
    const std::vector<uint8_t>& px = frameOf(frame);
    const int sub = jpegFmt == ORVA_JPEG_420 ? TJSAMP_420 : TJSAMP_444;
    gpurt::control::setWorkerThreads(workers);
    Source src(px);
    orvaJpegEncoderHandle_t enc = nullptr;
    if (orvaJpegEncoderCreate(&enc, kW, kH, &src.buf) != ORVA_OK) {
        state.SkipWithError("create failed");
        return;
    }
    std::vector<uint8_t> out(ORVA_JPEG_MAX_BYTESTREAM_SIZE(kW, kH));
    orvaJfifInfo_t info{};
    auto encode = [&] {
        info.jpegMode = 0;
        info.jpegFmt = jpegFmt;
        info.h_Bytestream = out.data();
        return orvaJpegEncode(enc, kQuality, &info) == ORVA_OK;
    };
    encode();  // first touch of the encoder's memory
    const int strips = workers == 1 ? 0 : 8;
    const uint32_t stripRows = kH / 8;
    TurboStrip whole(kH, sub);
    std::vector<std::unique_ptr<TurboStrip>> parts;
    for (int k = 0; k < strips; ++k) parts.emplace_back(new TurboStrip(stripRows, sub));
    whole.run(px, 0, kH, sub);
    for (int k = 0; k < strips; ++k) parts[size_t(k)]->run(px, uint32_t(k) * stripRows, stripRows, sub);
    std::vector<double> ours, one, many;
    for (auto _ : state) {
        ours.push_back(benchside::millis([&] {
            if (!encode()) state.SkipWithError("encode failed");
        }));
        one.push_back(benchside::millis([&] {
            if (!whole.run(px, 0, kH, sub)) state.SkipWithError("tjCompress2 failed");
        }));
        if (strips)
            many.push_back(benchjpeg::timedOnThreads(strips, [&](int k) {
                parts[size_t(k)]->run(px, uint32_t(k) * stripRows, stripRows, sub);
            }));
    }
    uint32_t deviceBytes = 0;
    orvaJpegEncoderGetAllocatedGpuMemorySize(enc, &deviceBytes);
    orvaJpegEncoderDestroy(enc);
    gpurt::control::setWorkerThreads(0);
    const double o = benchside::median(ours), t1 = benchside::median(one);
    state.counters["orva ms"] = o;
    state.counters["tj1 ms"] = t1;
    state.counters["vs tj1"] = t1 / o;
    if (strips) {
        const double t8 = benchside::median(many);
        state.counters["tj 8 strips ms"] = t8;
        state.counters["vs tj 8 strips"] = t8 / o;
    }
    state.counters["bytes"] = info.bytestreamSize;
    state.counters["device MB"] = deviceBytes / 1e6;
    state.counters["load"] = benchload::oneMinute();
}

}  // namespace

#define ORVA_ENCODE_BENCH(name, frame, fmt, workers)                                                  \
    BENCHMARK_CAPTURE(encodeSideBySide, name, frame, fmt, workers)                                    \
        ->Iterations(9)                                                                               \
        ->Unit(benchmark::kMillisecond)                                                               \
        ->UseRealTime()

ORVA_ENCODE_BENCH(photo_420_q90_1_worker, kPhoto, ORVA_JPEG_420, 1);
ORVA_ENCODE_BENCH(photo_420_q90_8_workers, kPhoto, ORVA_JPEG_420, 8);
ORVA_ENCODE_BENCH(photo_444_q90_1_worker, kPhoto, ORVA_JPEG_444, 1);
ORVA_ENCODE_BENCH(photo_444_q90_8_workers, kPhoto, ORVA_JPEG_444, 8);
ORVA_ENCODE_BENCH(synthetic_420_q90_1_worker, kSynthetic, ORVA_JPEG_420, 1);
ORVA_ENCODE_BENCH(synthetic_420_q90_8_workers, kSynthetic, ORVA_JPEG_420, 8);

BENCHMARK_MAIN();
