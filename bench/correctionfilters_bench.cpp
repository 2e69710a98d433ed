// Image filters on 24-megapixel frames (6000 x 4000), each beside its peer
// on the same number of threads:
//   colour correction, RGB8       vs cv::transform with the same 3 x 4 matrix;
//   Gaussian sharpen, RGB8        vs cv::filter2D with the same 3 x 3 weights;
//   bad-pixel correction, 16-bit  vs a device-to-device copy of the frame
//   RGGB                             (the bandwidth bound).
// Each iteration runs ours, then the peer; the counters are the medians,
// the ratio peer time / our time, the device memory of the filter and the
// machine's one-minute load average.
#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/load_average.h"
#include "bench/side_by_side.h"
#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_imageFilters/sharpenkernelcode.h"
#include "orvanta_sdk.h"

namespace {

using benchside::median;
using benchside::millis;

constexpr int kW = 6000, kH = 4000;

const cv::Mat& frame(bool rgb) {
    // Function-local statics: the first call builds both the 8-bit and the 16-bit frame, whichever
    // is asked for. The Filter constructor makes that call, so the building falls before the timed
    // loop.
    static const cv::Mat f8 = benchside::texturedFrame(kW, kH, true, 7), f16 = benchside::texturedFrame(kW, kH, false, 7);
    return rgb ? f8 : f16;
}

// Owns the source surface and the filter made on it. dst is filled in by Create and is not
// released here. Callers must test ok before they run a transform.
struct Filter {
    benchside::DeviceFrame src;
    orvaImageFiltersHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    bool ok = false;
    // src is initialised before the body runs, because Create takes the address of its surface.
    Filter(orvaImageFilterType_t type, bool rgb, void* record) : src(frame(rgb), rgb ? ORVA_RGB8 : ORVA_I16) {
        ok = orvaImageFilterCreate(&handle, type, record, kW, kH, &src.surface, &dst) == ORVA_OK;
    }
    ~Filter() {
        // The destructor body runs before members are destroyed, so the filter goes while its
        // source surface still exists.
        if (handle) orvaImageFiltersDestroy(handle);
    }
    double bytes() const {
        unsigned b = 0;
        orvaImageFiltersGetAllocatedGpuMemorySize(handle, &b);
        return double(b);
    }
};

// Runs ours and the peer once an iteration, then reports.
template <class Ours, class Peer>
void sideBySide(benchmark::State& state, const Filter& f, Ours&& ours, Peer&& peer, const char* peerName) {
    std::vector<double> ourMs, peerMs;
    for (auto _ : state) {
        // The synchronize sits inside the timed lambda, so work still pending after the call
        // counts as ours. On failure the lambda only marks the state: the peer still runs and both
        // samples are stored before the loop ends.
        const double t = millis([&] {
            if (!ours() || gpurt::deviceSynchronize() != gpurt::Success) state.SkipWithError("transform failed");
        });
        const double p = millis(peer);
        // Google Benchmark expects seconds, so 12 ms goes in as 0.012. Only our time is passed;
        // the peer's time appears in the counters alone.
        state.SetIterationTime(t / 1000.0);
        ourMs.push_back(t);
        peerMs.push_back(p);
    }
    const double o = median(ourMs), q = median(peerMs);
    state.counters["ours_ms"] = o;
    state.counters[peerName] = q;
    // For example, 30 ms for the peer against 12 ms for ours gives 2.5. A zero median reports 0
    // instead of dividing by it.
    state.counters["ratio"] = o > 0 ? q / o : 0;
    state.counters["device_MiB"] = f.bytes() / (1024.0 * 1024.0);
    state.counters["load_1min"] = benchload::oneMinute();
    // Items are pixels, 24 million an iteration, so the rate is pixels per second of our own time.
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

// Both settings outlast the call, so each benchmark sets its own count before it builds or times
// anything.
void setWorkers(int workers) {
    gpurt::control::setWorkerThreads(workers);
    cv::setNumThreads(workers);
}

void BM_ColorCorrectionRgb8(benchmark::State& state) {
    setWorkers(int(state.range(0)));
    orvaBaseColorCorrection_t r{{0.81f, 0.12f, 0.05f, -3.0f, -0.15f, 1.22f, 0.08f, 5.5f, 0.02f, -0.3f, 1.4f, 1.25f},
                                {255, 255, 255}};
    Filter f(ORVA_BASE_COLOR_CORRECTION, true, &r);
    if (!f.ok) return state.SkipWithError("create failed");
    cv::Matx34f m;
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) m(k, c) = r.matrix[4 * k + c];
        // cv::transform adds the fourth column to the weighted sum, so the record's offsets at
        // indices 3, 7 and 11 go in negated: -3.0 becomes +3.0 and 5.5 becomes -5.5.
        m(k, 3) = -r.matrix[4 * k + 3];
    }
    // Declared outside the loop so that OpenCV allocates it in the first iteration and reuses the
    // storage in the later ones.
    cv::Mat out;
    sideBySide(
        state, f, [&] { return orvaImageFiltersTransform(f.handle, nullptr, kW, kH) == ORVA_OK; },
        [&] { cv::transform(frame(true), out, m); }, "transform_ms");
    setWorkers(0);
}

void BM_SharpenRgb8(benchmark::State& state) {
    setWorkers(int(state.range(0)));
    // No record at creation: this filter gets its sigma with each Transform call, where colour
    // correction gets its matrix here and passes null later.
    Filter f(ORVA_GAUSSIAN_SHARPEN, true, nullptr);
    if (!f.ok) return state.SkipWithError("create failed");
    orvaGaussianFilter_t g{1.0};
    const SharpenWeights w = computeSharpenCoefficients(1, g.sigma);
    // The kernel is symmetric, so it makes no difference that filter2D correlates rather than
    // convolves.
    const cv::Matx33f k(w.corner, w.edge, w.corner, w.edge, w.centre, w.edge, w.corner, w.edge, w.corner);
    cv::Mat out;
    sideBySide(
        state, f, [&] { return orvaImageFiltersTransform(f.handle, &g, kW, kH) == ORVA_OK; },
        [&] { cv::filter2D(frame(true), out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); }, "filter2D_ms");
    setWorkers(0);
}

void BM_BadPixelBayer16(benchmark::State& state) {
    setWorkers(int(state.range(0)));
    orvaBayerPattern_t p = ORVA_BAYER_RGGB;
    Filter f(ORVA_BAD_PIXEL_CORRECTION_5X5, false, &p);
    if (!f.ok) return state.SkipWithError("create failed");
    const orvaDeviceSurfaceBuffer& s = f.src.surface;
    const orvaDeviceSurfaceBuffer& d = *f.dst;
    // The peer copies into the filter's own destination, so both sides use the same two surfaces.
    // Each transform writes its result there again.
    sideBySide(
        state, f, [&] { return orvaImageFiltersTransform(f.handle, nullptr, kW, kH) == ORVA_OK; },
        [&] {
            // Each row copies 6000 * 2 = 12000 bytes; the pitches only step between rows, so
            // padding is not copied.
            gpurt::memcpy2DAsync(d.data(), d.pitch, s.data(), s.pitch, size_t(kW) * 2, kH, gpurt::MemcpyDeviceToDevice,
                                 gpurt::streamPerThread);
            // The copy is asynchronous; without this wait the timer could stop before it has
            // finished.
            gpurt::streamSynchronize(gpurt::streamPerThread);
        },
        "copy_ms");
    setWorkers(0);
}

// The argument is the worker count. A fixed iteration count gives each median nine samples, and
// manual time is needed for SetIterationTime to take effect.
BENCHMARK(BM_ColorCorrectionRgb8)->Arg(1)->Arg(8)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharpenRgb8)->Arg(1)->Arg(8)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BadPixelBayer16)->Arg(1)->Arg(8)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
