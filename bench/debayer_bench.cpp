// Demosaic of a 12-megapixel frame (4000 x 3000, RGGB): HQLI, DFPD and MG
// side by side with OpenCV's bilinear and edge-aware demosaics of the same
// frame and with a plain copy of the same bytes (the source read once, a
// destination of the output's size written once: memory speed), all on
// the same number of workers (1 and 8).  Every iteration runs the
// component and each peer once, rotating their order; the counters give
// the medians, the ratios (bilinear time / ours: above 1 is faster than
// OpenCV; ours / copy: 1 is memory speed), the device memory the component
// allocates and the load average at the start.
//
//   debayer_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstring>
#include <functional>
#include <memory>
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
    benchside::DeviceFrame src;
    orvaDebayerHandle_t handle = nullptr;
    unsigned deviceBytes = 0;
    bool ok = false;
    Component(orvaDebayerType_t type, bool eightBit) : src(frame(eightBit), eightBit ? ORVA_I8 : ORVA_I16) {
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ok = orvaDebayerCreate(&handle, type, kW, kH, &src.surface, &dst) == ORVA_OK &&
             orvaDebayerGetAllocatedGpuMemorySize(handle, &deviceBytes) == ORVA_OK;
    }
    ~Component() {
        if (handle) orvaDebayerDestroy(handle);
    }
    bool run() const {
        return orvaDebayerTransform(handle, ORVA_BAYER_RGGB, kW, kH) == ORVA_OK &&
               gpurt::deviceSynchronize() == gpurt::Success;
    }
};

// The copy peer: each source row read once and written three times, into
// a destination of the demosaic's output size.
void copyFrame(const cv::Mat& src, cv::Mat& dst) {
    const size_t rowBytes = size_t(kW) * src.elemSize();
    tbb::parallel_for(tbb::blocked_range<int>(0, kH, 8), [&](const tbb::blocked_range<int>& r) {
        for (int y = r.begin(); y < r.end(); ++y) {
            const uint8_t* s = src.ptr<uint8_t>(y);
            uint8_t* d = dst.ptr<uint8_t>(y);
            for (int c = 0; c < 3; ++c) std::memcpy(d + c * rowBytes, s, rowBytes);
        }
    });
}

// range(0): workers.
void BM_Debayer(benchmark::State& state, orvaDebayerType_t type, bool eightBit) {
    const int workers = int(state.range(0));
    const double load = benchload::oneMinute();
    Component c(type, eightBit);
    if (!c.ok) {
        state.SkipWithError("create failed");
        return;
    }
    gpurt::control::setWorkerThreads(workers);
    const int cvThreads = cv::getNumThreads();
    cv::setNumThreads(workers);
    tbb::task_arena arena(workers);
    const cv::Mat& f = frame(eightBit);
    cv::Mat bilinear, edgeAware, copied(kH, kW, eightBit ? CV_8UC3 : CV_16UC3);
    // An RGGB frame is OpenCV's BayerBG (named by its second row).
    const std::function<void()> peers[3] = {
        [&] { arena.execute([&] { cv::cvtColor(f, bilinear, cv::COLOR_BayerBG2RGB); }); },
        [&] { arena.execute([&] { cv::cvtColor(f, edgeAware, cv::COLOR_BayerBG2RGB_EA); }); },
        [&] { arena.execute([&] { copyFrame(f, copied); }); },
    };
    std::vector<double> ours, peer[3];
    if (!c.run()) state.SkipWithError("transform failed");
    for (const auto& p : peers) p();
    unsigned round = 0;
    for (auto _ : state) {
        bool ok = true;
        double t = 0;
        // Four slots, rotated each round: ours and the three peers.
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned slot = (k + round) % 4;
            if (slot == 0) t = benchside::millis([&] { ok = c.run(); });
            else peer[slot - 1].push_back(benchside::millis(peers[slot - 1]));
        }
        ++round;
        if (!ok) {
            state.SkipWithError("transform failed");
            break;
        }
        ours.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    cv::setNumThreads(cvThreads);
    gpurt::control::setWorkerThreads(0);
    const double o = std::max(benchside::median(ours), 1e-9);
    state.counters["orvanta_ms"] = o;
    state.counters["bilinear_ms"] = benchside::median(peer[0]);
    state.counters["edgeaware_ms"] = benchside::median(peer[1]);
    state.counters["copy_ms"] = benchside::median(peer[2]);
    state.counters["speed_over_bilinear"] = benchside::median(peer[0]) / o;
    state.counters["time_over_copy"] = o / std::max(benchside::median(peer[2]), 1e-9);
    state.counters["device_MB"] = c.deviceBytes / 1e6;
    state.counters["load"] = load;
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

BENCHMARK_CAPTURE(BM_Debayer, HQLI_8bit, ORVA_HQLI, true)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Debayer, DFPD_8bit, ORVA_DFPD, true)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Debayer, HQLI_16bit, ORVA_HQLI, false)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Debayer, DFPD_16bit, ORVA_DFPD, false)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Debayer, MG_16bit, ORVA_MG, false)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
