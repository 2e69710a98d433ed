// Host images and scalar references of the colour-matrix, sharpen, tone
// curve, bad-pixel and SAM filters, written from the filters' formulas and
// independent of the library's kernels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/orva_test_support.h"
#include "gpurt/gpurt.h"
#include "imageFilters/filter_fixture.h"
#include "orvadevicesurfacebuffer.h"
#include "surfaceformat.h"

namespace corrtest {

// An image of w x h pixels of c channels (all planes of a planar format as
// interleaved channels), one 16-bit value a sample.
struct HostImage {
    uint32_t w = 0, h = 0, c = 1;
    std::vector<uint16_t> s;
    HostImage() = default;
    HostImage(uint32_t w_, uint32_t h_, uint32_t c_, uint16_t fill = 0) : w(w_), h(h_), c(c_), s(size_t(w_) * h_ * c_, fill) {}
    uint16_t& at(uint32_t x, uint32_t y, uint32_t k = 0) { return s[(size_t(y) * w + x) * c + k]; }
    uint16_t at(uint32_t x, uint32_t y, uint32_t k = 0) const { return s[(size_t(y) * w + x) * c + k]; }
};

inline HostImage randomImage(uint32_t w, uint32_t h, uint32_t c, uint32_t maxValue, uint32_t seed) {
    HostImage im(w, h, c);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> d(0, maxValue);
    for (auto& v : im.s) v = uint16_t(d(rng));
    return im;
}

// Address of plane k of a surface (planes of formats 13 and 14 lie maxPitch
// x maxHeight apart).
inline uint8_t* planeOf(const orvaDeviceSurfaceBuffer& s, uint32_t k) {
    return s.data() + size_t(k) * s.maxPitch * s.maxHeight;
}

// Writes the image into the surface at its current size (which becomes w x h),
// the bytes between the width and the pitch set to pad.
inline void upload(orvaDeviceSurfaceBuffer& s, const HostImage& im, uint8_t pad = 0) {
    s.setSize(im.w, im.h);
    const uint32_t f = s.surfaceFmt;
    const uint32_t bpc = surfaceBytesPerChannel(f);
    const bool planar = surfaceIsPlanar(f);
    const uint32_t planes = planar ? 3 : 1;
    for (uint32_t k = 0; k < planes; ++k) {
        std::vector<uint8_t> rows(size_t(s.pitch) * im.h, pad);
        for (uint32_t y = 0; y < im.h; ++y)
            for (uint32_t x = 0; x < im.w; ++x)
                for (uint32_t ch = 0; ch < (planar ? 1 : im.c); ++ch) {
                    const uint16_t v = im.at(x, y, planar ? k : ch);
                    const size_t i = size_t(y) * s.pitch + (size_t(x) * (planar ? 1 : im.c) + ch) * bpc;
                    if (bpc == 1) rows[i] = uint8_t(v);
                    else std::memcpy(&rows[i], &v, 2);
                }
        ASSERT_EQ(gpurt::memcpy(planeOf(s, k), rows.data(), rows.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
    }
}

// The image of w x h pixels in the surface (rows of its current pitch).
inline HostImage download(const orvaDeviceSurfaceBuffer& s, uint32_t w, uint32_t h) {
    const uint32_t f = s.surfaceFmt;
    const uint32_t bpc = surfaceBytesPerChannel(f);
    const bool planar = surfaceIsPlanar(f);
    const uint32_t c = surfaceChannels(f);
    HostImage im(w, h, c);
    for (uint32_t k = 0; k < (planar ? 3u : 1u); ++k) {
        std::vector<uint8_t> rows(size_t(s.pitch) * h);
        EXPECT_EQ(gpurt::memcpy(rows.data(), planeOf(s, k), rows.size(), gpurt::MemcpyDeviceToHost), gpurt::Success);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t ch = 0; ch < (planar ? 1 : c); ++ch) {
                    const size_t i = size_t(y) * s.pitch + (size_t(x) * (planar ? 1 : c) + ch) * bpc;
                    uint16_t v = rows[i];
                    if (bpc == 2) std::memcpy(&v, &rows[i], 2);
                    im.at(x, y, planar ? k : ch) = v;
                }
    }
    return im;
}

// A source surface with a filter made on it through the exported functions.
struct Rig {
    orvatest::OwnedSurface src;
    filtertest::Filter filter;
    Rig(orvaImageFilterType_t type, uint32_t format, uint32_t maxWidth, uint32_t maxHeight, const void* record)
        : src(format, maxWidth, maxHeight), filter(type, record, maxWidth, maxHeight, src.handle()) {}
    orvaDeviceSurfaceBuffer& dst() { return *filter.dst; }
    // Uploads the image as the source's current image, fills the
    // destination's reservation with the sentinel and transforms.
    orvaStatus_t run(const HostImage& im, const void* record);
};

constexpr uint8_t kSentinel = 0xA5;

// The surface's whole reservation, the slack up to the next 128 bytes
// included, filled with the sentinel.
inline size_t reservationBytes(const orvaDeviceSurfaceBuffer& s) { return (s.imageBytes() + 127) / 128 * 128; }
inline void fillSentinel(const orvaDeviceSurfaceBuffer& s) {
    ASSERT_EQ(gpurt::memset(s.data(), kSentinel, reservationBytes(s)), gpurt::Success);
}
// Every byte of the reservation outside the rows of the current size (bytes
// 0 .. pitch - 1 of rows 0 .. height - 1 of each plane) still holds the
// sentinel.
inline void expectSentinelOutsideImage(const orvaDeviceSurfaceBuffer& s) {
    std::vector<uint8_t> all(reservationBytes(s));
    ASSERT_EQ(gpurt::memcpy(all.data(), s.data(), all.size(), gpurt::MemcpyDeviceToHost), gpurt::Success);
    const size_t planeBytes = size_t(s.maxPitch) * s.maxHeight;
    const uint32_t planes = surfaceIsPlanar(s.surfaceFmt) ? 3 : 1;
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const size_t k = i / planeBytes, inPlane = i % planeBytes;
        const bool inside = k < planes && inPlane < size_t(s.pitch) * s.height;
        if (!inside && all[i] != kSentinel) {
            if (!bad) first = i;
            ++bad;
        }
    }
    EXPECT_EQ(bad, 0u) << "first written byte outside the image at " << first;
}

inline orvaStatus_t Rig::run(const HostImage& im, const void* record) {
    upload(src.surface, im);
    fillSentinel(dst());
    return filter.transform(record, im.w, im.h);
}

// ---- colour matrix

// out_k of the colour formats, the sum in the order g, r (fused), b (fused),
// minus the offset, plus 0.5; truncated and saturated to maxOut.
inline uint32_t saturateTrunc(float v, uint32_t maxOut) {
    if (!(v > 0.0f)) return 0;
    if (v >= float(maxOut)) return maxOut;
    return uint32_t(v);
}
inline uint32_t colourMatrixRef(const float* m, const int32_t* white, uint32_t r, uint32_t g, uint32_t b, uint32_t k,
                                uint32_t container, uint32_t limit) {
    const float xr = float(std::min(r, uint32_t(white[0])));
    const float xg = float(std::min(g, uint32_t(white[1])));
    const float xb = float(std::min(b, uint32_t(white[2])));
    volatile float p = m[4 * k + 1] * xg;  // volatile: no contraction of this product
    float s = std::fmaf(m[4 * k], xr, p);
    s = std::fmaf(m[4 * k + 2], xb, s);
    volatile float t = s - m[4 * k + 3];
    volatile float u = t + 0.5f;
    return std::min(saturateTrunc(u, container), limit);
}
inline uint32_t grayMatrixRef(const float* m, uint32_t v, uint32_t container, uint32_t limit) {
    volatile float p = m[0] * float(v);
    volatile float t = p - m[3];
    volatile float u = t + 0.5f;
    return std::min(saturateTrunc(u, container), limit);
}

// ---- tone curve: the integer rule

inline uint32_t curveAt(const uint16_t* c, uint32_t v) {
    const uint32_t i = v / 64, r = v % 64, j = std::min(i + 1, 1023u);
    // floor(((64 - r) c[i] + r c[j]) / 64 + 1/2)
    return uint32_t(std::floor(((64.0 - r) * c[i] + double(r) * c[j]) / 64.0 + 0.5));
}

}  // namespace corrtest
