// Helpers of the benchmarks that time a component and its peer side by
// side: each iteration runs both, one after the other, so that both see the
// same load, and the counters report the medians.  The frame maker needs
// OpenCV's core.
#pragma once

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdint>
#include <opencv2/core.hpp>
#include <random>
#include <vector>

#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "timing.h"

namespace benchside {

// A device surface of the given format holding a host frame, as a producing
// component's destination would: the source of the component under test.
struct DeviceFrame {
    MemSpace space;
    orvaDeviceSurfaceBuffer surface;
    DeviceFrame(const cv::Mat& frame, uint32_t format)
        : surface(uint32_t(frame.cols), uint32_t(frame.rows), format) {
        surface.placeIn(space);
        space.allocate();
        gpurt::memcpy2D(surface.data(), surface.pitch, frame.data, frame.step, size_t(frame.cols) * frame.elemSize(),
                        size_t(frame.rows), gpurt::MemcpyHostToDevice);
    }
    ~DeviceFrame() { space.release(); }
    DeviceFrame(const DeviceFrame&) = delete;
    DeviceFrame& operator=(const DeviceFrame&) = delete;
};

// A width x height frame of texture and edges with noise rather than flat
// noise: 8-bit RGB or 16-bit one-channel.
inline cv::Mat texturedFrame(int width, int height, bool rgb, unsigned seed) {
    cv::Mat m(height, width, rgb ? CV_8UC3 : CV_16UC1);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> n(0, 63);
    const int L = rgb ? 255 : 65535;
    const int channels = rgb ? 3 : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int base = ((x / 97 + y / 61 + c) % 4) * (L / 5) + (x * (L / 5)) / width;
                const int v = std::min(L, base + n(rng) * (L / 255));
                if (rgb) m.ptr<uint8_t>(y)[x * 3 + c] = uint8_t(v);
                else m.ptr<uint16_t>(y)[x] = uint16_t(v);
            }
    return m;
}

// One round per iteration: ours, then the peer's, both on `threads`
// workers (the emulated device's and the peer's: OpenCV's threads and a
// oneTBB arena of that size); the iteration's time is ours.  Reports both
// medians, their ratio (peer / ours: above 1, Orvanta is faster) and the
// device memory of the component.
inline void alternate(benchmark::State& state, int threads, double deviceMB, const std::function<bool()>& ours,
                      const std::function<void()>& peer) {
    gpurt::control::setWorkerThreads(threads);
    const int cvThreads = cv::getNumThreads();
    cv::setNumThreads(threads);
    tbb::task_arena arena(threads);
    std::vector<double> a, b;
    if (!ours()) state.SkipWithError("transform failed");  // first touch of the memory
    arena.execute(peer);
    for (auto _ : state) {
        bool ok = true;
        const double ta = millis([&] { ok = ours(); });
        if (!ok) {
            state.SkipWithError("transform failed");
            break;
        }
        b.push_back(millis([&] { arena.execute(peer); }));
        a.push_back(ta);
        state.SetIterationTime(ta / 1000);
    }
    state.counters["orvanta_ms"] = median(a);
    state.counters["peer_ms"] = median(b);
    state.counters["ratio"] = median(b) / std::max(median(a), 1e-9);
    state.counters["device_MB"] = deviceMB;
    cv::setNumThreads(cvThreads);
    gpurt::control::setWorkerThreads(0);
}

}  // namespace benchside
