// Helpers of the benchmarks that time a component and its peer side by
// side: each iteration runs both, one after the other, so that both see the
// same load, and the counters report the medians.  The frame maker needs
// OpenCV's core.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <opencv2/core.hpp>
#include <random>
#include <vector>

namespace benchside {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Wall time of f in milliseconds.
template <class F>
double millis(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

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

}  // namespace benchside
