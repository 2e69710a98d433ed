// Frames and peer runs shared by the JPEG benchmarks: a photographic frame
// made from a real photograph (scipy's raccoon face, 1024 x 768, upscaled
// twice and tiled with mirroring) or, where that file is missing, from a
// synthetic pattern; libjpeg-turbo run on several threads at once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "timing.h"

namespace benchjpeg {

constexpr uint32_t kW = 6000, kH = 4000;

// The photograph as 768 rows of 1024 RGB pixels, or empty.
inline std::vector<uint8_t> readFace() {
    std::vector<uint8_t> px;
    FILE* f = popen("bzcat /usr/lib/python3/dist-packages/scipy/misc/face.dat 2>/dev/null", "r");
    if (!f) return px;
    px.resize(size_t(1024) * 768 * 3);
    const size_t n = std::fread(px.data(), 1, px.size(), f);
    pclose(f);
    if (n != px.size()) px.clear();
    return px;
}

// A kW x kH RGB frame: the photograph upscaled twice (bilinear) and tiled
// with mirroring, so that every region holds photographic detail.
inline const std::vector<uint8_t>& photoFrame() {
    static const std::vector<uint8_t> frame = [] {
        const std::vector<uint8_t> face = readFace();
        std::vector<uint8_t> out(size_t(kW) * kH * 3);
        const int sw = 1024, sh = 768, tw = 2 * sw, th = 2 * sh;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                // Mirrored tiling of the upscaled image.
                int tx = int(x % (2 * tw)), ty = int(y % (2 * th));
                if (tx >= tw) tx = 2 * tw - 1 - tx;
                if (ty >= th) ty = 2 * th - 1 - ty;
                const float fx = std::max(0.0f, (tx + 0.5f) / 2 - 0.5f), fy = std::max(0.0f, (ty + 0.5f) / 2 - 0.5f);
                const int x0 = std::min(int(fx), sw - 1), y0 = std::min(int(fy), sh - 1);
                const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
                const float ax = fx - x0, ay = fy - y0;
                for (int c = 0; c < 3; ++c) {
                    float v;
                    if (face.empty()) {
                        v = 128 + 90 * std::sin(tx / 37.0f + c) * std::cos(ty / 23.0f) + 20 * std::sin(0.9f * tx);
                    } else {
                        auto at = [&](int xx, int yy) { return float(face[(size_t(yy) * sw + xx) * 3 + c]); };
                        v = (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) +
                            ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
                    }
                    out[(size_t(y) * kW + x) * 3 + c] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
                }
            }
        return out;
    }();
    return frame;
}

// Wall time of f(0) .. f(n - 1) run on n threads at once, in milliseconds.
template <class F>
double timedOnThreads(int n, F&& f) {
    return benchside::millis([&] {
        std::vector<std::thread> threads;
        for (int k = 0; k < n; ++k) threads.emplace_back([&f, k] { f(k); });
        for (std::thread& t : threads) t.join();
    });
}

}  // namespace benchjpeg
