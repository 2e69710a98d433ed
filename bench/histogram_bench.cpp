// Histograms of 24-megapixel frames (6000 x 4000) beside cv::calcHist on the
// same number of threads:
//   RGB8 common, 256 bins    vs cv::calcHist of each of the three channels;
//   16-bit Bayer, 4096 bins  vs cv::calcHist of the frame as one channel,
//                               4096 bins over [0, 65536).
// Each iteration runs ours and then the peer, so both see the same load;
// the counters are the medians over the iterations, the speed-up
// (peer time / our time) and the device memory the component allocates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_sdk.h"

namespace {

constexpr int kW = 6000, kH = 4000;

// Texture and edges with noise rather than flat noise.
cv::Mat makeFrame(bool rgb) {
    cv::Mat m(kH, kW, rgb ? CV_8UC3 : CV_16UC1);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> n(0, 63);
    const int L = rgb ? 255 : 65535;
    const int channels = rgb ? 3 : 1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < channels; ++c) {
                const int base = ((x / 97 + y / 61 + c) % 4) * (L / 5) + (x * (L / 5)) / kW;
                const int v = std::min(L, base + n(rng) * (L / 255));
                if (rgb) m.ptr<uint8_t>(y)[x * 3 + c] = uint8_t(v);
                else m.ptr<uint16_t>(y)[x] = uint16_t(v);
            }
    return m;
}

const cv::Mat& frame(bool rgb) {
    static const cv::Mat f8 = makeFrame(true), f16 = makeFrame(false);
    return rgb ? f8 : f16;
}

struct Component {
    MemSpace space;
    std::unique_ptr<orvaDeviceSurfaceBuffer> src;
    orvaHistogramHandle_t handle = nullptr;
    bool ok = false;
    Component(bool rgb, unsigned bins) {
        const cv::Mat& f = frame(rgb);
        src.reset(new orvaDeviceSurfaceBuffer(kW, kH, rgb ? ORVA_RGB8 : ORVA_I16));
        src->placeIn(space);
        space.allocate();
        gpurt::memcpy2D(src->data(), src->pitch, f.data, f.step, size_t(kW) * f.elemSize(), kH,
                        gpurt::MemcpyHostToDevice);
        orvaHistogramBayer_t bayer{ORVA_BAYER_RGGB};
        ok = orvaHistogramCreate(&handle, rgb ? ORVA_HISTOGRAM_COMMON : ORVA_HISTOGRAM_BAYER, &bayer, bins, kW, kH,
                                 src.get()) == ORVA_OK;
    }
    ~Component() {
        if (handle) orvaHistogramDestroy(handle);
        space.release();
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

template <class F>
double millis(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Histogram(benchmark::State& state, bool rgb) {
    const int workers = int(state.range(0));
    gpurt::control::setWorkerThreads(workers);
    cv::setNumThreads(workers);
    const unsigned bins = rgb ? 256 : 4096;
    Component c(rgb, bins);
    if (!c.ok) {
        state.SkipWithError("create failed");
        return;
    }
    const cv::Mat& f = frame(rgb);
    std::vector<unsigned> ours(size_t(bins) * 3);
    cv::Mat peer[3];
    const int sizes[] = {int(bins)};
    const float range[] = {0.0f, rgb ? 256.0f : 65536.0f};
    const float* ranges[] = {range};
    std::vector<double> ourMs, peerMs;
    for (auto _ : state) {
        const double t = millis([&] {
            if (orvaHistogramCalculate(c.handle, nullptr, 0, 0, kW, kH, ours.data()) != ORVA_OK)
                state.SkipWithError("calculate failed");
        });
        const double p = millis([&] {
            for (int ch = 0; ch < (rgb ? 3 : 1); ++ch) {
                const int channels[] = {ch};
                cv::calcHist(&f, 1, channels, cv::Mat(), peer[ch], 1, sizes, ranges, true, false);
            }
        });
        benchmark::DoNotOptimize(ours.data());
        state.SetIterationTime(t / 1000.0);
        ourMs.push_back(t);
        peerMs.push_back(p);
    }
    unsigned bytes = 0;
    orvaHistogramGetAllocatedGpuMemorySize(c.handle, &bytes);
    const double o = median(ourMs), q = median(peerMs);
    state.counters["ours_ms"] = o;
    state.counters["opencv_ms"] = q;
    state.counters["speedup"] = o > 0 ? q / o : 0;
    state.counters["device_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
    gpurt::control::setWorkerThreads(0);
}

BENCHMARK_CAPTURE(BM_Histogram, rgb8_256_bins, true)->Arg(1)->Arg(8)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Histogram, bayer16_4096_bins, false)->Arg(1)->Arg(8)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
