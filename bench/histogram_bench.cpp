// Histograms of 24-megapixel frames (6000 x 4000) beside cv::calcHist on the
// same number of threads:
//   RGB8 common, 256 bins    vs cv::calcHist of each of the three channels;
//   16-bit Bayer, 4096 bins  vs cv::calcHist of the frame as one channel,
//                               4096 bins over [0, 65536).
// Each iteration runs ours and then the peer, so both see the same load;
// the counters are the medians over the iterations, their ratio (peer time /
// our time) and the device memory the component allocates.
#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_sdk.h"
#include "side_by_side.h"

namespace {

constexpr int kW = 6000, kH = 4000;

const cv::Mat& frame(bool rgb) {
    static const cv::Mat f8 = benchside::texturedFrame(kW, kH, true, 5), f16 = benchside::texturedFrame(kW, kH, false, 5);
    return rgb ? f8 : f16;
}

struct Component {
    benchside::DeviceFrame src;
    orvaHistogramHandle_t handle = nullptr;
    bool ok = false;
    Component(bool rgb, unsigned bins) : src(frame(rgb), rgb ? ORVA_RGB8 : ORVA_I16) {
        orvaHistogramBayer_t bayer{ORVA_BAYER_RGGB};
        ok = orvaHistogramCreate(&handle, rgb ? ORVA_HISTOGRAM_COMMON : ORVA_HISTOGRAM_BAYER, &bayer, bins, kW, kH,
                                 &src.surface) == ORVA_OK;
    }
    ~Component() {
        if (handle) orvaHistogramDestroy(handle);
    }
};

void BM_Histogram(benchmark::State& state, bool rgb) {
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
    unsigned bytes = 0;
    orvaHistogramGetAllocatedGpuMemorySize(c.handle, &bytes);
    benchside::alternate(
        state, int(state.range(0)), double(bytes) / 1e6,
        [&] {
            const bool ok = orvaHistogramCalculate(c.handle, nullptr, 0, 0, kW, kH, ours.data()) == ORVA_OK;
            benchmark::DoNotOptimize(ours.data());
            return ok;
        },
        [&] {
            for (int ch = 0; ch < (rgb ? 3 : 1); ++ch) {
                const int channels[] = {ch};
                cv::calcHist(&f, 1, channels, cv::Mat(), peer[ch], 1, sizes, ranges, true, false);
            }
        });
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

BENCHMARK_CAPTURE(BM_Histogram, rgb8_256_bins, true)->Arg(1)->Arg(8)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Histogram, bayer16_4096_bins, false)->Arg(1)->Arg(8)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
