// White balance of a 24-megapixel 16-bit RGGB frame (6000 x 4000) beside a
// plain tbb::parallel_for loop doing the same arithmetic on the same frame,
// and a device-to-device copy of the frame (the bandwidth bound).  Each
// iteration runs the three in turn on the same number of worker threads;
// the counters are the medians and the ratios filter / loop and filter /
// copy (below 1: the filter is faster), with the device memory the filter
// allocates.
//
//   whitebalance_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_sdk.h"

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_WhiteBalance(benchmark::State& state) {
    const int threads = int(state.range(0));
    MemSpace space;
    orvaDeviceSurfaceBuffer src(kW, kH, ORVA_I16), copy(kW, kH, ORVA_I16);
    src.placeIn(space);
    copy.placeIn(space);
    space.allocate();
    std::vector<uint16_t> host(size_t(kW) * kH);
    for (size_t i = 0; i < host.size(); ++i) host[i] = uint16_t((i * 2654435761u) >> 16);
    gpurt::memcpy(src.data(), host.data(), host.size() * 2, gpurt::MemcpyHostToDevice);

    const orvaWhiteBalance_t gains{1.9f, 1.0f, 1.02f, 1.6f, ORVA_BAYER_RGGB};
    orvaImageFiltersHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    if (orvaImageFilterCreate(&h, ORVA_WHITE_BALANCE, const_cast<orvaWhiteBalance_t*>(&gains), kW, kH, &src,
                              &dst) != ORVA_OK) {
        state.SkipWithError("create failed");
        space.release();
        return;
    }
    unsigned bytes = 0;
    orvaImageFiltersGetAllocatedGpuMemorySize(h, &bytes);

    // The loop: the same rounding (v * g + 0.5 truncated, saturated) on the
    // same rows of two samples a word.
    std::vector<uint16_t> out(host.size());
    const auto* in = reinterpret_cast<const uint16_t*>(src.data());
    const auto loop = [&] {
        tbb::parallel_for(tbb::blocked_range<uint32_t>(0, kH, 8), [&](const tbb::blocked_range<uint32_t>& rows) {
            for (uint32_t y = rows.begin(); y < rows.end(); ++y) {
                const float ge = (y & 1) ? gains.G2 : gains.R, go = (y & 1) ? gains.B : gains.G1;
                const uint16_t* s = in + size_t(y) * kW;
                uint16_t* d = out.data() + size_t(y) * kW;
                for (uint32_t x = 0; x < kW; x += 2) {
                    const float a = float(s[x]) * ge + 0.5f, b = float(s[x + 1]) * go + 0.5f;
                    d[x] = uint16_t(a <= 0 ? 0 : a >= 65535 ? 65535 : a);
                    d[x + 1] = uint16_t(b <= 0 ? 0 : b >= 65535 ? 65535 : b);
                }
            }
        });
        benchmark::DoNotOptimize(out.data());
    };
    const auto filter = [&] {
        return orvaImageFiltersTransform(h, nullptr, kW, kH) == ORVA_OK && gpurt::deviceSynchronize() == gpurt::Success;
    };
    const auto copyFrame = [&] {
        return gpurt::memcpyAsync(copy.data(), src.data(), src.imageBytes(), gpurt::MemcpyDeviceToDevice,
                                  gpurt::streamPerThread) == gpurt::Success &&
               gpurt::streamSynchronize(gpurt::streamPerThread) == gpurt::Success;
    };

    gpurt::control::setWorkerThreads(threads);
    tbb::task_arena arena(threads);
    std::vector<double> tf, tl, tc;
    if (!filter() || !copyFrame()) state.SkipWithError("warm-up failed");
    arena.execute(loop);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!filter()) {
            state.SkipWithError("transform failed");
            break;
        }
        const double f = msSince(t0);
        t0 = std::chrono::steady_clock::now();
        arena.execute(loop);
        tl.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        if (!copyFrame()) {
            state.SkipWithError("copy failed");
            break;
        }
        tc.push_back(msSince(t0));
        tf.push_back(f);
        state.SetIterationTime(f / 1000);
    }
    state.counters["filter_ms"] = median(tf);
    state.counters["loop_ms"] = median(tl);
    state.counters["copy_ms"] = median(tc);
    state.counters["filter_per_loop"] = median(tf) / std::max(median(tl), 1e-9);
    state.counters["filter_per_copy"] = median(tf) / std::max(median(tc), 1e-9);
    state.counters["device_MB"] = bytes / 1e6;
    gpurt::control::setWorkerThreads(0);
    orvaImageFiltersDestroy(h);
    space.release();
}

BENCHMARK(BM_WhiteBalance)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
