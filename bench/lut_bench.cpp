// Look-up tables on 24-megapixel frames (6000 x 4000), each side by side
// with its peer on the same pixels and the same number of workers:
//   LUT 8->8 on RGB8 against cv::LUT (cv::setNumThreads = the workers);
//   LUT 16->16 (interpolated) on 16-bit gray against a plain
//   tbb::parallel_for loop over the rows with the same table.
// Every iteration times the filter and the peer once each, in alternating
// order; the counters give the medians, their ratio (filter / peer, below 1
// is faster), the device memory the filter allocated and the load average
// at the start.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <opencv2/core.hpp>
#include <random>
#include <vector>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "memspace.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"

namespace {

constexpr uint32_t kW = 6000, kH = 4000;

double loadAverage() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

double msOf(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A filter on a source surface filled with the given host rows.
struct Filter {
    MemSpace space;
    orvaDeviceSurfaceBuffer src;
    orvaImageFiltersHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    uint32_t deviceBytes = 0;
    bool ok = false;

    Filter(uint32_t type, uint32_t format, const void* rows, size_t rowBytes, void* record) : src(kW, kH, format) {
        src.placeIn(space);
        space.allocate();
        gpurt::memcpy2D(src.data(), src.pitch, rows, rowBytes, rowBytes, kH, gpurt::MemcpyHostToDevice);
        ok = orvaImageFilterCreate(&handle, orvaImageFilterType_t(type), record, kW, kH, &src, &dst) == ORVA_OK &&
             orvaImageFiltersGetAllocatedGpuMemorySize(handle, &deviceBytes) == ORVA_OK;
    }
    ~Filter() {
        if (handle) orvaImageFiltersDestroy(handle);
        space.release();
    }
    bool run() {
        return orvaImageFiltersTransform(handle, nullptr, kW, kH) == ORVA_OK &&
               gpurt::deviceSynchronize() == gpurt::Success;
    }
};

// One round per iteration: the filter and the peer once each, in
// alternating order; then the medians, their ratio, the filter's device
// memory and the load average seen at the start.
void compare(benchmark::State& state, Filter& f, const std::function<void()>& peerRun, double load) {
    std::vector<double> ours, peer;
    bool failed = false;
    unsigned round = 0;
    auto mine = [&] { failed |= !f.run(); };
    for (auto _ : state) {
        if (round++ % 2 == 0) {
            ours.push_back(msOf(mine));
            peer.push_back(msOf(peerRun));
        } else {
            peer.push_back(msOf(peerRun));
            ours.push_back(msOf(mine));
        }
    }
    if (failed) state.SkipWithError("transform failed");
    const double a = median(ours), b = median(peer);
    state.counters["filter_ms"] = a;
    state.counters["peer_ms"] = b;
    state.counters["ratio"] = b > 0 ? a / b : 0;
    state.counters["device_MiB"] = f.deviceBytes / 1048576.0;
    state.counters["load1"] = load;
    gpurt::control::setWorkerThreads(0);
}

void BM_Lut8_RGB8_vs_cvLUT(benchmark::State& state) {
    const int workers = int(state.range(0));
    const double load = loadAverage();
    std::vector<uint8_t> px(size_t(kW) * kH * 3);
    std::mt19937 rng(1);
    for (auto& p : px) p = uint8_t(rng());
    orvaLut_8_t lut;
    for (int i = 0; i < 256; ++i) lut.lut[i] = uint8_t(255 - (i * i) / 255);
    gpurt::control::setWorkerThreads(workers);
    cv::setNumThreads(workers);
    Filter f(ORVA_LUT_8_8, ORVA_RGB8, px.data(), size_t(kW) * 3, &lut);
    if (!f.ok) {
        state.SkipWithError("create failed");
        return;
    }
    const cv::Mat in(int(kH), int(kW), CV_8UC3, px.data());
    const cv::Mat table(1, 256, CV_8UC1, lut.lut);
    cv::Mat out(in.size(), in.type());
    compare(
        state, f, [&] { cv::LUT(in, table, out); }, load);
}

void BM_Lut16_Interpolated_vs_tbbLoop(benchmark::State& state) {
    const int workers = int(state.range(0));
    const double load = loadAverage();
    std::vector<uint16_t> px(size_t(kW) * kH), out(px.size());
    std::mt19937 rng(2);
    for (auto& p : px) p = uint16_t(rng());
    static orvaLut_16_t lut;
    for (uint32_t i = 0; i < 16384; ++i) lut.lut[i] = uint16_t(65535.0 * std::sqrt(i / 16383.0));
    std::vector<uint16_t> guarded(lut.lut, lut.lut + 16384);
    guarded.push_back(lut.lut[16383]);
    gpurt::control::setWorkerThreads(workers);
    tbb::task_arena arena(workers);
    Filter f(ORVA_LUT_16_16, ORVA_I16, px.data(), size_t(kW) * 2, &lut);
    if (!f.ok) {
        state.SkipWithError("create failed");
        return;
    }
    auto loop = [&] {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<uint32_t>(0, kH), [&](const tbb::blocked_range<uint32_t>& r) {
                const uint16_t* T = guarded.data();
                for (uint32_t y = r.begin(); y < r.end(); ++y) {
                    const uint16_t* s = px.data() + size_t(y) * kW;
                    uint16_t* d = out.data() + size_t(y) * kW;
                    for (uint32_t x = 0; x < kW; ++x) {
                        const uint32_t v = s[x], i = v >> 2, w = v & 3;
                        d[x] = uint16_t((T[i] * (4 - w) + T[i + 1] * w) >> 2);
                    }
                }
            });
        });
    };
    compare(state, f, loop, load);
    benchmark::DoNotOptimize(out.data());
}

BENCHMARK(BM_Lut8_RGB8_vs_cvLUT)->Arg(1)->Arg(8)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lut16_Interpolated_vs_tbbLoop)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
