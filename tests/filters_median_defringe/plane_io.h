// Planes of 16-bit samples in and out of gray and three-plane surfaces at
// the surface's current size and pitch, with a sentinel over everything the
// image does not cover.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/orva_test_support.h"

namespace planeio {

constexpr uint8_t kSentinel = 0xCD;

using Plane = std::vector<uint16_t>;  // width x height samples, row by row

inline size_t planeBytes(const orvaDeviceSurfaceBuffer& s) { return size_t(s.maxPitch) * s.maxHeight; }
inline int planeCount(const orvaDeviceSurfaceBuffer& s) { return s.surfaceFmt == 13 || s.surfaceFmt == 14 ? 3 : 1; }

// Sets the current size and writes one plane per channel at the current
// pitch; every other byte of the surface gets the sentinel.
inline void writePlanes(orvaDeviceSurfaceBuffer& s, const std::vector<Plane>& planes, uint32_t w, uint32_t h) {
    s.setSize(w, h);
    std::vector<uint8_t> bytes(s.imageBytes(), kSentinel);
    for (size_t c = 0; c < planes.size(); ++c)
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(bytes.data() + c * planeBytes(s) + size_t(y) * s.pitch, planes[c].data() + size_t(y) * w,
                        2 * size_t(w));
    ASSERT_EQ(gpurt::memcpy(s.data(), bytes.data(), bytes.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
}

// Fills the whole surface with the sentinel.
inline void fillSentinel(const orvaDeviceSurfaceBuffer& s) {
    ASSERT_EQ(gpurt::memset(s.data(), kSentinel, s.imageBytes()), gpurt::Success);
}

// The surface's planes as read back: samples of the current width x height,
// plus the check that nothing past the current image of each plane (the
// rows after the last, at the current pitch) was written.
struct ReadBack {
    std::vector<Plane> planes;
    std::vector<uint8_t> bytes;  // the whole surface
};
inline ReadBack readPlanes(const orvaDeviceSurfaceBuffer& s) {
    ReadBack r;
    r.bytes = orvatest::readDevice(s.data(), s.imageBytes());
    for (int c = 0; c < planeCount(s); ++c) {
        Plane p(size_t(s.width) * s.height);
        for (uint32_t y = 0; y < s.height; ++y)
            std::memcpy(p.data() + size_t(y) * s.width, r.bytes.data() + c * planeBytes(s) + size_t(y) * s.pitch,
                        2 * size_t(s.width));
        r.planes.push_back(std::move(p));
    }
    return r;
}
// The sample at column x of row y of plane c, x up to the row's pitch.
inline uint16_t sampleAt(const orvaDeviceSurfaceBuffer& s, const ReadBack& r, int c, uint32_t x, uint32_t y) {
    uint16_t v;
    std::memcpy(&v, r.bytes.data() + c * planeBytes(s) + size_t(y) * s.pitch + 2 * size_t(x), 2);
    return v;
}
// Every byte of each plane after the current image's last row holds the
// sentinel.
inline void expectNothingPastImage(const orvaDeviceSurfaceBuffer& s, const ReadBack& r) {
    for (int c = 0; c < planeCount(s); ++c) {
        size_t bad = 0;
        for (size_t i = size_t(s.pitch) * s.height; i < planeBytes(s); ++i)
            bad += r.bytes[c * planeBytes(s) + i] != kSentinel;
        EXPECT_EQ(bad, 0u) << "plane " << c << ": bytes written past the last row";
    }
}

inline Plane randomPlane(uint32_t w, uint32_t h, uint32_t maxValue, std::mt19937& rng) {
    std::uniform_int_distribution<uint32_t> d(0, maxValue);
    Plane p(size_t(w) * h);
    for (auto& v : p) v = static_cast<uint16_t>(d(rng));
    return p;
}

}  // namespace planeio
