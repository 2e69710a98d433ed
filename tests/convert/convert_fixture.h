// Test surfaces for the conversion components: a surface record with device
// memory of its own, filled and read back with plain runtime copies.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gpurt/gpurt.h"
#include "memspace.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"
#include "surfaceformat.h"

struct TestSurface {
    MemSpace space;
    orvaDeviceSurfaceBuffer surface;

    TestSurface(uint32_t format, uint32_t maxWidth, uint32_t maxHeight) : surface(maxWidth, maxHeight, format) {
        surface.placeIn(space);
        space.allocate();
        gpurt::memset(surface.data(), 0, surface.imageBytes());
    }
    ~TestSurface() { space.release(); }
    orvaDeviceSurfaceBufferHandle_t handle() { return &surface; }
    void setSize(uint32_t w, uint32_t h) { surface.setSize(w, h); }
};

inline uint32_t planesOf(const orvaDeviceSurfaceBuffer& s) { return surfaceIsPlanar(s.surfaceFmt) ? 3 : 1; }
inline uint8_t* planeOf(const orvaDeviceSurfaceBuffer& s, uint32_t p) {
    return s.data() + uint64_t(p) * s.maxPitch * s.maxHeight;
}
// Bytes of one row (of one plane) of the current width.
inline uint64_t rowBytesOf(const orvaDeviceSurfaceBuffer& s) {
    return uint64_t(s.width) * surfaceBytesPerChannel(s.surfaceFmt) * (planesOf(s) == 3 ? 1 : s.channels);
}

// Host image of the surface's current size: samples of every plane in order
// (plane p, row y, sample i), rows without padding.
template <class T>
std::vector<T> download(const orvaDeviceSurfaceBuffer& s) {
    gpurt::deviceSynchronize();
    const uint64_t row = rowBytesOf(s);
    std::vector<T> host(planesOf(s) * s.height * row / sizeof(T));
    for (uint32_t p = 0; p < planesOf(s); ++p)
        EXPECT_EQ(gpurt::Success, gpurt::memcpy2D(reinterpret_cast<uint8_t*>(host.data()) + p * s.height * row, row,
                                                  planeOf(s, p), s.pitch, row, s.height, gpurt::MemcpyDeviceToHost));
    return host;
}

template <class T>
void upload(orvaDeviceSurfaceBuffer& s, const std::vector<T>& host) {
    const uint64_t row = rowBytesOf(s);
    ASSERT_EQ(host.size() * sizeof(T), planesOf(s) * s.height * row);
    for (uint32_t p = 0; p < planesOf(s); ++p)
        ASSERT_EQ(gpurt::Success,
                  gpurt::memcpy2D(planeOf(s, p), s.pitch, reinterpret_cast<const uint8_t*>(host.data()) + p * s.height * row,
                                  row, row, s.height, gpurt::MemcpyHostToDevice));
}

template <class T>
std::vector<T> randomSamples(size_t n, uint32_t maxValue, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> dist(0, maxValue);
    std::vector<T> v(n);
    for (auto& x : v) x = static_cast<T>(dist(rng));
    return v;
}
