// Demosaic of a 12-megapixel frame (4000 x 3000, RGGB): HQLI, DFPD and MG
// beside OpenCV's bilinear and edge-aware demosaics of the same frame on the
// same cores.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "orvanta_sdk.h"

namespace {

constexpr int kW = 4000, kH = 3000;

// A frame with texture and edges rather than flat noise.
cv::Mat makeFrame(bool eightBit) {
    cv::Mat m(kH, kW, eightBit ? CV_8UC1 : CV_16UC1);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> n(0, 15);
    const int L = eightBit ? 255 : 65535;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int base = ((x / 97 + y / 61) % 4) * (L / 5) + (x * (L / 5)) / kW;
            const int v = std::min(L, base + n(rng) * (L / 255));
            if (eightBit) m.at<uint8_t>(y, x) = uint8_t(v);
            else m.at<uint16_t>(y, x) = uint16_t(v);
        }
    return m;
}

const cv::Mat& frame(bool eightBit) {
    static const cv::Mat f8 = makeFrame(true), f16 = makeFrame(false);
    return eightBit ? f8 : f16;
}

struct Component {
    MemSpace space;
    std::unique_ptr<orvaDeviceSurfaceBuffer> src;
    orvaDebayerHandle_t handle = nullptr;
    bool ok = false;
    Component(orvaDebayerType_t type, bool eightBit) {
        const uint32_t format = eightBit ? 0 : 4;
        src.reset(new orvaDeviceSurfaceBuffer(kW, kH, format));
        src->placeIn(space);
        space.allocate();
        const cv::Mat& f = frame(eightBit);
        gpurt::memcpy2D(src->data(), src->pitch, f.data, f.step, size_t(kW) * f.elemSize(), kH,
                        gpurt::MemcpyHostToDevice);
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ok = orvaDebayerCreate(&handle, type, kW, kH, src.get(), &dst) == ORVA_OK;
    }
    ~Component() {
        if (handle) orvaDebayerDestroy(handle);
        space.release();
    }
};

void BM_Orvanta(benchmark::State& state, orvaDebayerType_t type, bool eightBit) {
    Component c(type, eightBit);
    if (!c.ok) {
        state.SkipWithError("create failed");
        return;
    }
    for (auto _ : state) {
        if (orvaDebayerTransform(c.handle, ORVA_BAYER_RGGB, kW, kH) != ORVA_OK || gpurt::deviceSynchronize() != gpurt::Success) {
            state.SkipWithError("transform failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_OpenCV(benchmark::State& state, int code, bool eightBit) {
    const cv::Mat& f = frame(eightBit);
    cv::Mat out;
    for (auto _ : state) {
        cv::cvtColor(f, out, code);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// An RGGB frame is OpenCV's BayerBG (named by its second row).
BENCHMARK_CAPTURE(BM_Orvanta, HQLI_8bit, ORVA_HQLI, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Orvanta, DFPD_8bit, ORVA_DFPD, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCV, bilinear_8bit, cv::COLOR_BayerBG2RGB, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCV, edgeaware_8bit, cv::COLOR_BayerBG2RGB_EA, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Orvanta, HQLI_16bit, ORVA_HQLI, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Orvanta, DFPD_16bit, ORVA_DFPD, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Orvanta, MG_16bit, ORVA_MG, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCV, bilinear_16bit, cv::COLOR_BayerBG2RGB, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCV, edgeaware_16bit, cv::COLOR_BayerBG2RGB_EA, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
