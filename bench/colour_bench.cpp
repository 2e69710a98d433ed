// Colour filters on 12-megapixel frames (4000 x 3000): the RGB 3D LUT
// (33 nodes a side) on a planar 16-bit frame beside a plain trilinear loop
// over the same three tables, and the HSV colour saturation filter on an
// RGB8 and a planar 16-bit frame beside OpenCV's RGB -> HSV -> RGB round
// trip (CV_8UC3, and CV_32FC3 for 16 bits with the conversions to and from
// float left out).  Each benchmark alternates the two sides round by round
// on the same number of worker threads and reports both medians, their
// ratio (peer time / Orvanta time: above 1 means Orvanta is faster) and the
// device memory the filter allocates (its one allocation; the 3D LUT's
// arrays beside it), with the machine's one-minute load average.
//
//   colour_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "load_average.h"
#include "orvanta_sdk.h"
#include "side_by_side.h"

namespace {

constexpr uint32_t kW = 4000, kH = 3000;
constexpr int kNodes = 33;

struct Source {
    MemSpace space;
    orvaDeviceSurfaceBuffer buf;
    explicit Source(uint32_t format) : buf(kW, kH, format) {
        buf.placeIn(space);
        space.allocate();
        std::vector<uint8_t> bytes(buf.imageBytes());
        std::mt19937 rng(5);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i / 97) * 13 + (rng() & 31));
        gpurt::memcpy(buf.data(), bytes.data(), bytes.size(), gpurt::MemcpyHostToDevice);
    }
    ~Source() { space.release(); }
};

bool transformed(orvaImageFiltersHandle_t h) {
    return orvaImageFiltersTransform(h, nullptr, kW, kH) == ORVA_OK && gpurt::deviceSynchronize() == gpurt::Success;
}

// A filter of type on the source with its Create record; the bytes of its
// device allocation, or false (the benchmark skipped) when Create fails.
bool makeFilter(benchmark::State& state, orvaImageFilterType_t type, void* record, Source& src,
                orvaImageFiltersHandle_t* h, unsigned* bytes) {
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    if (orvaImageFilterCreate(h, type, record, kW, kH, &src.buf, &dst) != ORVA_OK) {
        state.SkipWithError("create failed");
        return false;
    }
    orvaImageFiltersGetAllocatedGpuMemorySize(*h, bytes);
    return true;
}

// ------------------------------------------------------------ RGB 3D LUT

void rgbLut(benchmark::State& state) {
    const int threads = int(state.range(0));
    const size_t n3 = size_t(kNodes) * kNodes * kNodes;
    std::vector<float> t[3];
    for (int c = 0; c < 3; ++c) {
        t[c].resize(n3);
        for (size_t i = 0; i < n3; ++i) {
            const double r = double(i % kNodes) / (kNodes - 1), g = double(i / kNodes % kNodes) / (kNodes - 1),
                         b = double(i / kNodes / kNodes) / (kNodes - 1);
            t[c][i] = float(65535 * (0.5 + 0.4 * std::sin(3 * r + 2 * g * (c + 1) + b)));
        }
    }
    Source src(ORVA_RGB16_PLANAR);
    orvaRGBLut_3D_t rec{t[0].data(), t[1].data(), t[2].data(), kNodes};
    orvaImageFiltersHandle_t h = nullptr;
    unsigned bytes = 0;
    if (!makeFilter(state, ORVA_RGB_LUT_3D, &rec, src, &h, &bytes)) return;
    const double arraysMB = 3.0 * n3 * sizeof(float) / 1e6;
    state.counters["arrays_MB"] = arraysMB;

    // The peer: for each pixel the node cell and weights once, then the
    // three tables blended, rounded and saturated.
    const size_t plane = size_t(src.buf.maxPitch) * kH / 2;  // samples
    const auto* in = reinterpret_cast<const uint16_t*>(src.buf.data());
    std::vector<uint16_t> out(plane * 3);
    const float scale = float(kNodes - 1) / 65536.0f;
    const auto peer = [&] {
        tbb::parallel_for(tbb::blocked_range<uint32_t>(0, kH, 16), [&](const tbb::blocked_range<uint32_t>& rows) {
            for (uint32_t y = rows.begin(); y < rows.end(); ++y)
                for (uint32_t x = 0; x < kW; ++x) {
                    const size_t p = size_t(y) * (src.buf.pitch / 2) + x;
                    const float c[3] = {in[p] * scale, in[plane + p] * scale, in[2 * plane + p] * scale};
                    int i0[3];
                    float f[3];
                    for (int a = 0; a < 3; ++a) {
                        i0[a] = std::min(int(c[a]), kNodes - 2);
                        f[a] = c[a] - float(i0[a]);
                    }
                    const size_t base = (size_t(i0[2]) * kNodes + i0[1]) * kNodes + i0[0];
                    const size_t dx = 1, dy = kNodes, dz = size_t(kNodes) * kNodes;
                    for (int ch = 0; ch < 3; ++ch) {
                        const float* q = t[ch].data() + base;
                        const float v00 = q[0] + f[0] * (q[dx] - q[0]);
                        const float v01 = q[dy] + f[0] * (q[dy + dx] - q[dy]);
                        const float v10 = q[dz] + f[0] * (q[dz + dx] - q[dz]);
                        const float v11 = q[dz + dy] + f[0] * (q[dz + dy + dx] - q[dz + dy]);
                        const float v0 = v00 + f[1] * (v01 - v00), v1 = v10 + f[1] * (v11 - v10);
                        const float v = v0 + f[2] * (v1 - v0) + 0.5f;
                        out[ch * plane + p] = uint16_t(v <= 0 ? 0 : v >= 65535 ? 65535 : v);
                    }
                }
        });
        benchmark::DoNotOptimize(out.data());
    };
    benchside::alternate(state, threads, bytes / 1e6, [&] { return transformed(h); }, peer);
    state.counters["load_1min"] = benchload::oneMinute();
    orvaImageFiltersDestroy(h);
}

// ------------------------------------------------------------ colour saturation

orvaColorSaturation_t saturationRecord() {
    orvaColorSaturation_t r{};
    for (int j = 0; j < 1024; ++j) {
        r.Lut[0][j] = 0.0f;
        r.Lut[1][j] = 1.3f;
        r.Lut[2][j] = 1.0f;
    }
    r.operation[0] = ORVA_OP_ADD;
    r.operation[1] = ORVA_OP_MULTIPLY;
    r.operation[2] = ORVA_OP_MULTIPLY;
    r.channel[0] = 0;
    r.channel[1] = 1;
    r.channel[2] = 2;
    return r;
}

void saturation(benchmark::State& state, uint32_t format) {
    const int threads = int(state.range(0));
    Source src(format);
    orvaColorSaturation_t rec = saturationRecord();
    orvaImageFiltersHandle_t h = nullptr;
    unsigned bytes = 0;
    if (!makeFilter(state, ORVA_COLOR_SATURATION_HSV, &rec, src, &h, &bytes)) return;
    cv::Mat in, hsv, out;
    if (format == ORVA_RGB8) {
        in = cv::Mat(int(kH), int(kW), CV_8UC3);
        std::vector<uint8_t> bytesIn(src.buf.imageBytes());
        gpurt::memcpy(bytesIn.data(), src.buf.data(), bytesIn.size(), gpurt::MemcpyDeviceToHost);
        for (uint32_t y = 0; y < kH; ++y) std::memcpy(in.ptr(int(y)), bytesIn.data() + size_t(y) * src.buf.pitch, 3 * kW);
    } else {
        in = cv::Mat(int(kH), int(kW), CV_32FC3);  // the frame already in float: conversions left out
        cv::randu(in, 0.0f, 1.0f);
    }
    benchside::alternate(state, threads, bytes / 1e6, [&] { return transformed(h); },
              [&] {
                  cv::cvtColor(in, hsv, cv::COLOR_RGB2HSV);
                  cv::cvtColor(hsv, out, cv::COLOR_HSV2RGB);
                  benchmark::DoNotOptimize(out.data);
              });
    state.counters["load_1min"] = benchload::oneMinute();
    orvaImageFiltersDestroy(h);
}

void args(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
}

}  // namespace

BENCHMARK(rgbLut)->Apply(args)->ArgName("threads");
BENCHMARK_CAPTURE(saturation, hsv_rgb8, ORVA_RGB8)->Apply(args)->ArgName("threads");
BENCHMARK_CAPTURE(saturation, hsv_planar16, ORVA_RGB16_PLANAR)->Apply(args)->ArgName("threads");

BENCHMARK_MAIN();
