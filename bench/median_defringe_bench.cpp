// The median filter on a 24-megapixel 16-bit gray frame (6000 x 4000) beside
// cv::medianBlur with ksize 3 on the same pixels and the same number of
// threads, and the defringe filter on a 12-megapixel three-plane 16-bit frame
// (4000 x 3000, half of the pixels fringe) at windows 3 and 39.
// Each iteration runs the two contenders one after the other, so that both
// see the same load; the counters are the medians over the iterations, the
// ratio and the device memory the filter allocates.  The iteration time is
// the first contender's (ours; window 3).
#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "bench/side_by_side.h"
#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_sdk.h"

namespace {

using benchside::median;
using benchside::millis;

// A source surface with its own device memory.
struct Source {
    MemSpace space;
    orvaDeviceSurfaceBuffer surface;
    Source(uint32_t format, uint32_t w, uint32_t h) : surface(w, h, format) {
        surface.placeIn(space);
        space.allocate();
    }
    ~Source() { space.release(); }
};

struct Filter {
    orvaImageFiltersHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    bool ok;
    Filter(orvaImageFilterType_t type, void* record, Source& src)
        : ok(orvaImageFilterCreate(&handle, type, record, src.surface.maxWidth, src.surface.maxHeight, &src.surface,
                                   &dst) == ORVA_OK) {}
    ~Filter() {
        if (ok) orvaImageFiltersDestroy(handle);
    }
    double megabytes() const {
        uint32_t bytes = 0;
        orvaImageFiltersGetAllocatedGpuMemorySize(handle, &bytes);
        return double(bytes) / (1024.0 * 1024.0);
    }
};

bool transformed(orvaImageFiltersHandle_t h, void* record, uint32_t w, uint32_t h2) {
    return orvaImageFiltersTransform(h, record, w, h2) == ORVA_OK && gpurt::deviceSynchronize() == gpurt::Success;
}

// Runs first and second one after the other in every iteration; the
// iteration time is the first's.  Counters: both medians, second / first.
template <class First, class Second>
void sideBySide(benchmark::State& state, const char* firstName, First&& first, const char* secondName,
                Second&& second, const char* ratioName) {
    first();  // untimed: the destinations' first touch
    second();
    std::vector<double> a, b;
    for (auto _ : state) {
        a.push_back(millis(first));
        b.push_back(millis(second));
        state.SetIterationTime(a.back() / 1000.0);
    }
    const double ma = median(a), mb = median(b);
    state.counters[firstName] = ma;
    state.counters[secondName] = mb;
    state.counters[ratioName] = ma > 0 ? mb / ma : 0;
}

// ------------------------------------------------------------------ median
constexpr int kMedianW = 6000, kMedianH = 4000;

// Texture and edges with impulse noise rather than flat noise.
const cv::Mat& medianFrame() {
    static const cv::Mat m = [] {
        cv::Mat f(kMedianH, kMedianW, CV_16UC1);
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> n(0, 255);
        for (int y = 0; y < kMedianH; ++y)
            for (int x = 0; x < kMedianW; ++x) {
                const int base = ((x / 97 + y / 61) % 4) * 13107 + (x * 13107) / kMedianW;
                const int k = n(rng);
                f.ptr<uint16_t>(y)[x] = uint16_t(k == 0 ? 0 : k == 1 ? 65535 : std::min(65535, base + k * 16));
            }
        return f;
    }();
    return m;
}

void BM_Median(benchmark::State& state) {
    const int workers = int(state.range(0));
    gpurt::control::setWorkerThreads(workers);
    cv::setNumThreads(workers);
    const cv::Mat& f = medianFrame();
    Source src(ORVA_I16, kMedianW, kMedianH);
    gpurt::memcpy2D(src.surface.data(), src.surface.pitch, f.data, f.step, size_t(kMedianW) * 2, kMedianH,
                    gpurt::MemcpyHostToDevice);
    Filter filter(ORVA_MEDIAN, nullptr, src);
    if (!filter.ok) {
        state.SkipWithError("create failed");
        return;
    }
    cv::Mat peer;
    sideBySide(
        state, "ours_ms",
        [&] {
            if (!transformed(filter.handle, nullptr, kMedianW, kMedianH)) state.SkipWithError("transform failed");
        },
        "opencv_ms",
        [&] {
            cv::medianBlur(f, peer, 3);
            benchmark::DoNotOptimize(peer.data);
        },
        "speedup");
    state.counters["device_MiB"] = filter.megabytes();
    state.SetItemsProcessed(state.iterations() * int64_t(kMedianW) * kMedianH);
    gpurt::control::setWorkerThreads(0);
}

// ---------------------------------------------------------------- defringe
constexpr int kDefringeW = 4000, kDefringeH = 3000;

// Runs of seven pixels: magenta fringe (hue about 53 degrees, strong
// chroma) and near-grey pixels by turns.
std::vector<uint16_t> defringeFrame() {
    const size_t n = size_t(kDefringeW) * kDefringeH;
    std::vector<uint16_t> planes(3 * n);
    std::mt19937 rng(3);
    for (size_t i = 0; i < n; ++i) {
        const int base = 20000 + int(rng() % 20000);
        const bool fringe = (i / 7) % 2;
        planes[i] = uint16_t(fringe ? base + 15000 : base);
        planes[n + i] = uint16_t(fringe ? base - 15000 : base + int(rng() % 300));
        planes[2 * n + i] = uint16_t(fringe ? base + 14000 : base);
    }
    return planes;
}

void BM_Defringe(benchmark::State& state) {
    const int workers = int(state.range(0));
    gpurt::control::setWorkerThreads(workers);
    Source src(ORVA_RGB16_PLANAR, kDefringeW, kDefringeH);
    const std::vector<uint16_t> planes = defringeFrame();
    const size_t plane = size_t(src.surface.maxPitch) * kDefringeH;
    for (int k = 0; k < 3; ++k)
        gpurt::memcpy(src.surface.data() + k * plane, planes.data() + size_t(k) * kDefringeW * kDefringeH, plane,
                      gpurt::MemcpyHostToDevice);
    orvaDefringe_t wide{};
    wide.windowSize = 39;
    wide.fringeHue = 50.0f;
    wide.hueTolerance = 30.0f;
    wide.chromaThreshold = 0.1f;
    orvaDefringe_t narrow = wide;
    narrow.windowSize = 3;
    Filter filter(ORVA_DEFRINGE, &wide, src);
    if (!filter.ok) {
        state.SkipWithError("create failed");
        return;
    }
    auto run = [&](orvaDefringe_t& record) {
        return [&] {
            if (!transformed(filter.handle, &record, kDefringeW, kDefringeH)) state.SkipWithError("transform failed");
        };
    };
    sideBySide(state, "window3_ms", run(narrow), "window39_ms", run(wide), "w39_over_w3");
    state.counters["device_MiB"] = filter.megabytes();
    state.SetItemsProcessed(state.iterations() * int64_t(kDefringeW) * kDefringeH);
    gpurt::control::setWorkerThreads(0);
}

BENCHMARK(BM_Median)->Arg(1)->Arg(8)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Defringe)->Arg(1)->Arg(8)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
