// Wavelet denoising of a 3840 x 2160 planar 16-bit RGB frame (5 levels,
// CDF 9/7, soft thresholds), on 1 and 8 workers:
//  - each level pair (forward and inverse kernel of one plane) beside a
//    parallel copy, on the same workers, of the float planes that level
//    pair reads and writes (goal: within 8x of the copy);
//  - the whole transform call, for the figures beside PyWavelets
//    (bench/denoise_pywt.py runs pywt.dwt2 / idwt2 and numpy thresholding
//    of the same frame on one thread).
// The two sides of a ratio run interleaved, round by round; the counters
// are medians, beside the machine's one-minute load average (load1).  Run
// with --benchmark_repetitions=1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dwt.h"
#include "load_average.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "memspace.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_denoise.h"
#include "streamglobal.h"

namespace {

constexpr int kW = 3840, kH = 2160, kLevels = 5, kRounds = 7;

using Clock = std::chrono::steady_clock;

template <class F>
double millis(F&& f) {
    const auto t0 = Clock::now();
    f();
    gpurt::deviceSynchronize();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of the calling thread: with one worker every block runs on it,
// so this is the per-core figure, unaffected by other processes.
double threadCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}
template <class F>
double cpuMillis(F&& f) {
    const double t0 = threadCpuMillis();
    f();
    gpurt::deviceSynchronize();
    return threadCpuMillis() - t0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct DeviceFloats {
    float* p = nullptr;
    explicit DeviceFloats(size_t n) {
        gpurt::malloc(reinterpret_cast<void**>(&p), n * sizeof(float));
        std::memset(p, 0, n * sizeof(float));
    }
    ~DeviceFloats() { gpurt::free(p); }
};

// The reference: n floats copied from src to dst by blocks of 64 KiB on
// the same workers as the transform's kernels.
void parallelCopy(float* dst, const float* src, size_t n) {
    constexpr size_t kChunk = 16384;
    const unsigned blocks = unsigned((n + kChunk - 1) / kChunk);
    gpurt::launchPerBlock(gpurt::LaunchConfig{{blocks, 1, 1}, {256, 1, 1}, 0, gpurt::streamPerThread, "copy"},
                          [=](const gpurt::BlockIdx& b) {
                              const size_t i0 = size_t(b.blockIdx.x) * kChunk;
                              std::memcpy(dst + i0, src + i0, sizeof(float) * std::min(kChunk, n - i0));
                          });
}

void BM_LevelPairVsCopy(benchmark::State& state) {
    gpurt::control::setWorkerThreads(int(state.range(0)));
    const int level = int(state.range(1));
    int w = kW, h = kH;
    for (int l = 1; l < level; ++l) w = (w + 1) / 2, h = (h + 1) / 2;
    const size_t n = size_t(w) * h;
    DeviceFloats plane(n), coefficients(n), a(n), b(n);
    std::mt19937 rng(1);
    for (size_t i = 0; i < n; ++i) plane.p[i] = float(rng() % 65536) - 32768.0f;
    const auto pair = [&] {
        launchForwardDwtCdf97(plane.p, coefficients.p, w, h, 1);
        launchInverseDwtCdf97(coefficients.p, plane.p, w, h, 1);
    };
    // Forward reads the plane and writes the coefficients; inverse the other way.
    const auto reference = [&] {
        parallelCopy(a.p, plane.p, n);
        parallelCopy(b.p, a.p, n);
    };
    const bool oneWorker = state.range(0) == 1;
    std::vector<double> ours, copy;
    for (auto _ : state) {
        ours.push_back(oneWorker ? cpuMillis(pair) : millis(pair));
        copy.push_back(oneWorker ? cpuMillis(reference) : millis(reference));
    }
    // One worker: thread CPU time; eight: wall time.
    state.counters["ours_ms"] = median(ours);
    state.counters["copy_ms"] = median(copy);
    state.counters["ratio"] = median(ours) / median(copy);
    state.counters["load1"] = benchload::oneMinute();
    gpurt::control::setWorkerThreads(0);
}

struct Frame {
    MemSpace space;
    std::unique_ptr<orvaDeviceSurfaceBuffer> src;
    orvaDenoiseHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    uint32_t allocated = 0;
    bool ok = false;
    Frame() {
        src.reset(new orvaDeviceSurfaceBuffer(kW, kH, ORVA_RGB16_PLANAR));
        src->placeIn(space);
        space.allocate();
        auto* p = reinterpret_cast<uint16_t*>(src->data());
        std::mt19937 rng(2);
        for (uint64_t i = 0; i < src->imageBytes() / 2; ++i)
            p[i] = uint16_t(20000 + (i % kW) * 8 + rng() % 2000);  // a ramp with noise
        denoise_static_parameters_t sp{ORVA_THRESHOLD_FUNCTION_SOFT, ORVA_WAVELET_CDF97};
        ok = orvaDenoiseCreate(&handle, ORVA_RGB16_PLANAR, &sp, kW, kH, src.get(), &dst) == ORVA_OK &&
             orvaDenoiseGetAllocatedGpuMemorySize(handle, &allocated) == ORVA_OK;
    }
    ~Frame() {
        if (handle) orvaDenoiseDestroy(handle);
        space.release();
    }
};

void BM_DenoiseFrame(benchmark::State& state) {
    gpurt::control::setWorkerThreads(int(state.range(0)));
    Frame f;
    if (!f.ok) {
        state.SkipWithError("create failed");
        return;
    }
    denoise_parameters_t p{};
    p.levels = kLevels;
    for (int k = 0; k < 3; ++k) {
        p.gain[k] = 1.0f;
        p.threshold[k] = 600.0f;
    }
    for (auto& row : p.thresholdsPerLevel)
        for (float& v : row) v = 1.0f;
    const auto frame = [&] {
        if (orvaDenoiseTransform(f.handle, &p, kW, kH) != ORVA_OK) state.SkipWithError("transform failed");
    };
    std::vector<double> times;
    for (auto _ : state) times.push_back(state.range(0) == 1 ? cpuMillis(frame) : millis(frame));
    state.counters["frame_ms"] = median(times);  // one worker: thread CPU time
    state.counters["device_MiB"] = double(f.allocated) / (1024.0 * 1024.0);
    state.counters["load1"] = benchload::oneMinute();
    gpurt::control::setWorkerThreads(0);
}

}  // namespace

BENCHMARK(BM_LevelPairVsCopy)
    ->ArgsProduct({{1, 8}, {1, 2, 3, 4, 5}})
    ->ArgNames({"workers", "level"})
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenoiseFrame)->Arg(1)->Arg(8)->ArgName("workers")->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
