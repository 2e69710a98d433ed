// JPEG encode of a 24-megapixel RGB8 frame at quality 90, 4:2:0 and 4:4:4:
// the Orvanta encoder (all worker threads, eight, and one) side by side with
// libjpeg-turbo's tjCompress2 on the same pixels.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"

namespace {

constexpr uint32_t kW = 6000, kH = 4000, kQuality = 90;

const std::vector<uint8_t>& frame() {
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

struct Source {
    MemSpace space;
    orvaDeviceSurfaceBuffer buf{kW, kH, ORVA_RGB8};
    Source() {
        buf.placeIn(space);
        space.allocate();
        gpurt::memcpy2D(buf.data(), buf.pitch, frame().data(), size_t(kW) * 3, size_t(kW) * 3, kH,
                        gpurt::MemcpyHostToDevice);
    }
    ~Source() { space.release(); }
};

void orvaEncode(benchmark::State& state, uint32_t jpegFmt, int threads) {
    gpurt::control::setWorkerThreads(threads);
    Source src;
    orvaJpegEncoderHandle_t enc = nullptr;
    if (orvaJpegEncoderCreate(&enc, kW, kH, &src.buf) != ORVA_OK) {
        state.SkipWithError("create failed");
        return;
    }
    std::vector<uint8_t> out(ORVA_JPEG_MAX_BYTESTREAM_SIZE(kW, kH));
    orvaJfifInfo_t info{};
    info.jpegFmt = jpegFmt;
    info.h_Bytestream = out.data();
    orvaJpegEncode(enc, kQuality, &info);  // first touch of the encoder's memory
    for (auto _ : state) {
        info.jpegMode = 0;
        info.jpegFmt = jpegFmt;
        info.h_Bytestream = out.data();
        if (orvaJpegEncode(enc, kQuality, &info) != ORVA_OK) {
            state.SkipWithError("encode failed");
            break;
        }
    }
    state.counters["MP/s"] = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = info.bytestreamSize;
    orvaJpegEncoderDestroy(enc);
    gpurt::control::setWorkerThreads(0);
}

void turboEncode(benchmark::State& state, int sub) {
    tjhandle tj = tjInitCompress();
    unsigned char* buf = tjAlloc(int(tjBufSize(kW, kH, sub)));
    unsigned long size = tjBufSize(kW, kH, sub);
    tjCompress2(tj, frame().data(), kW, 0, kH, TJPF_RGB, &buf, &size, sub, kQuality, TJFLAG_NOREALLOC);
    for (auto _ : state) {
        size = tjBufSize(kW, kH, sub);
        if (tjCompress2(tj, frame().data(), kW, 0, kH, TJPF_RGB, &buf, &size, sub, kQuality, TJFLAG_NOREALLOC) != 0) {
            state.SkipWithError(tjGetErrorStr2(tj));
            break;
        }
    }
    state.counters["MP/s"] = benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = double(size);
    tjFree(buf);
    tjDestroy(tj);
}

BENCHMARK_CAPTURE(orvaEncode, rgb8_420_q90_all_threads, ORVA_JPEG_420, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(orvaEncode, rgb8_420_q90_eight_threads, ORVA_JPEG_420, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(orvaEncode, rgb8_420_q90_one_thread, ORVA_JPEG_420, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(turboEncode, rgb8_420_q90_tjCompress2, TJSAMP_420)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(orvaEncode, rgb8_444_q90_all_threads, ORVA_JPEG_444, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(orvaEncode, rgb8_444_q90_eight_threads, ORVA_JPEG_444, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(orvaEncode, rgb8_444_q90_one_thread, ORVA_JPEG_444, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(turboEncode, rgb8_444_q90_tjCompress2, TJSAMP_444)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
