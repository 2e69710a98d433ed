// Geometry on a 24-megapixel RGB8 frame (6000 x 4000): the affine
// component's rotations by 90 degrees right and left, flip and flop beside
// OpenCV's rotate and flip of the same pixels, and a 4000 x 3000 crop at
// x 0 and x 1 beside a row-split memcpy of the same bytes.  Each benchmark
// alternates the two sides round by round on the same number of worker
// threads (the emulated device's and the peer's) and reports both medians,
// their ratio (peer time / Orvanta time: above 1 means Orvanta is faster)
// and the device memory the component allocates.
//
//   geometry_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <random>
#include <vector>

#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_sdk.h"
#include "side_by_side.h"

namespace {

constexpr uint32_t kW = 6000, kH = 4000, kCropW = 4000, kCropH = 3000;

const cv::Mat& frame() {
    static const cv::Mat m = [] {
        cv::Mat f(int(kH), int(kW), CV_8UC3);
        std::mt19937 rng(7);
        for (int y = 0; y < f.rows; ++y) {
            uint8_t* p = f.ptr(y);
            for (int i = 0; i < f.cols * 3; ++i) p[i] = uint8_t((i / 3 + y) / 16 * 9 + (rng() & 15));
        }
        return f;
    }();
    return m;
}

struct Source : benchside::DeviceFrame {
    Source() : benchside::DeviceFrame(frame(), ORVA_RGB8) {}
};

void affine(benchmark::State& state, orvaAffineType_t type, int threads) {
    Source src;
    orvaAffineHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    if (orvaAffineCreate(&h, unsigned(type), kW, kH, &src.surface, &dst) != ORVA_OK) {
        state.SkipWithError("create failed");
        return;
    }
    unsigned bytes = 0;
    orvaAffineGetAllocatedGpuMemorySize(h, &bytes);
    const cv::Mat& in = frame();
    cv::Mat out;
    benchside::alternate(
        state, threads, bytes / 1e6,
        [&] { return orvaAffineTransform(h, type, kW, kH) == ORVA_OK && gpurt::deviceSynchronize() == gpurt::Success; },
        [&] {
            switch (type) {
                case ORVA_AFFINE_ROTATION_90_RIGHT: cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE); break;
                case ORVA_AFFINE_ROTATION_90_LEFT: cv::rotate(in, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
                case ORVA_AFFINE_FLIP: cv::flip(in, out, 0); break;
                default: cv::flip(in, out, 1); break;
            }
            benchmark::DoNotOptimize(out.data);
        });
    orvaAffineDestroy(h);
}

void crop(benchmark::State& state, uint32_t x, int threads) {
    Source src;
    orvaCropHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    if (orvaCropCreate(&h, kW, kH, kCropW, kCropH, &src.surface, &dst) != ORVA_OK) {
        state.SkipWithError("create failed");
        return;
    }
    unsigned bytes = 0;
    orvaCropGetAllocatedGpuMemorySize(h, &bytes);
    // The same bytes as the crop: 3000 rows of the destination pitch.
    const size_t rowBytes = surfacePitch(ORVA_RGB8, kCropW);
    std::vector<uint8_t> out(rowBytes * kCropH);
    const cv::Mat& in = frame();
    benchside::alternate(
        state, threads, bytes / 1e6,
        [&] {
            return orvaCropTransform(h, kW, kH, x, 0, kCropW, kCropH) == ORVA_OK &&
                   gpurt::deviceSynchronize() == gpurt::Success;
        },
        [&] {
            tbb::parallel_for(tbb::blocked_range<uint32_t>(0, kCropH), [&](const tbb::blocked_range<uint32_t>& r) {
                for (uint32_t y = r.begin(); y < r.end(); ++y)
                    std::memcpy(out.data() + y * rowBytes, in.ptr(int(y)) + 3 * x, rowBytes);
            });
            benchmark::DoNotOptimize(out.data());
        });
    orvaCropDestroy(h);
}

#define ORVA_GEOMETRY_BENCH(name, fn, arg)                                                              \
    BENCHMARK_CAPTURE(fn, name##_1_worker, arg, 1)->UseManualTime()->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(fn, name##_8_workers, arg, 8)->UseManualTime()->Unit(benchmark::kMillisecond);

ORVA_GEOMETRY_BENCH(rotate90_right_vs_cv_rotate, affine, ORVA_AFFINE_ROTATION_90_RIGHT)
ORVA_GEOMETRY_BENCH(rotate90_left_vs_cv_rotate, affine, ORVA_AFFINE_ROTATION_90_LEFT)
ORVA_GEOMETRY_BENCH(flip_vs_cv_flip0, affine, ORVA_AFFINE_FLIP)
ORVA_GEOMETRY_BENCH(flop_vs_cv_flip1, affine, ORVA_AFFINE_FLOP)
ORVA_GEOMETRY_BENCH(crop_x0_vs_memcpy, crop, 0u)
ORVA_GEOMETRY_BENCH(crop_x1_vs_memcpy, crop, 1u)

}  // namespace

BENCHMARK_MAIN();
