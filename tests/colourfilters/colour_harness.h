// Colour filters on an owned source surface: frames of RGB pixels written
// into planar 12/16-bit or interleaved RGB8 surfaces at the current pitch,
// read back, and the bytes past the image checked for a sentinel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/orva_test_support.h"
#include "imageFilters/filter_fixture.h"

namespace colourtest {

constexpr uint8_t kSentinel = 0xA5;

struct Pixel {
    uint32_t c[3];  // R, G, B codes
};

inline bool planar(uint32_t format) { return format == 13 || format == 14; }

// The surface's memory as host bytes (every plane, maximum size).
inline std::vector<uint8_t> surfaceBytes(const orvaDeviceSurfaceBuffer& s) {
    return orvatest::readDevice(s.data(), s.imageBytes());
}

// Pixels row by row into a surface of current size w x h (pitch s.pitch);
// the rest of the memory keeps `fill`.  Samples go in as given (12-bit
// planes may receive codes above 4095).  Pixels past the list are black.
inline void writePixels(orvaDeviceSurfaceBuffer& s, const std::vector<Pixel>& px, uint32_t w, uint32_t h,
                        uint8_t fill = 0) {
    s.setSize(w, h);
    std::vector<uint8_t> bytes(s.imageBytes(), fill);
    const size_t plane = size_t(s.maxPitch) * s.maxHeight;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            const Pixel p = i < px.size() ? px[i] : Pixel{{0, 0, 0}};
            for (int c = 0; c < 3; ++c) {
                if (planar(s.surfaceFmt)) {
                    const uint16_t v = static_cast<uint16_t>(p.c[c]);
                    std::memcpy(bytes.data() + c * plane + size_t(y) * s.pitch + 2 * x, &v, 2);
                } else {
                    bytes[size_t(y) * s.pitch + 3 * x + c] = static_cast<uint8_t>(p.c[c]);
                }
            }
        }
    ASSERT_EQ(gpurt::memcpy(s.data(), bytes.data(), bytes.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
}

// Pixel (x, y) of a surface's host bytes at its current pitch.
inline Pixel pixelAt(const orvaDeviceSurfaceBuffer& s, const std::vector<uint8_t>& bytes, uint32_t x, uint32_t y) {
    Pixel p{};
    const size_t plane = size_t(s.maxPitch) * s.maxHeight;
    for (int c = 0; c < 3; ++c) {
        if (planar(s.surfaceFmt)) {
            uint16_t v;
            std::memcpy(&v, bytes.data() + c * plane + size_t(y) * s.pitch + 2 * x, 2);
            p.c[c] = v;
        } else {
            p.c[c] = bytes[size_t(y) * s.pitch + 3 * x + c];
        }
    }
    return p;
}

// Every byte of each plane past the first `height` rows of `pitch` bytes
// still holds the sentinel: nothing was written past the image.
inline void expectUntouchedPast(const orvaDeviceSurfaceBuffer& s, const std::vector<uint8_t>& bytes,
                                uint32_t pitch, uint32_t height) {
    const size_t plane = size_t(s.maxPitch) * s.maxHeight;
    const int planes = planar(s.surfaceFmt) ? 3 : 1;
    for (int c = 0; c < planes; ++c)
        for (size_t i = size_t(pitch) * height; i < plane; ++i)
            ASSERT_EQ(bytes[c * plane + i], kSentinel) << "plane " << c << ", byte " << i;
}

inline void fillSentinel(const orvaDeviceSurfaceBuffer& s) {
    ASSERT_EQ(gpurt::memset(s.data(), kSentinel, s.imageBytes()), gpurt::Success);
}

// Random pixels of `bits`, with the corners of the cube and the greys at
// the front.
inline std::vector<Pixel> randomPixels(size_t n, uint32_t bits, uint32_t seed) {
    const uint32_t top = (1u << bits) - 1;
    std::vector<Pixel> px = {{{0, 0, 0}},   {{top, top, top}}, {{top, 0, 0}},     {{0, top, 0}},
                             {{0, 0, top}}, {{top, top, 0}},   {{0, top, top}},   {{top, 0, top}},
                             {{top / 2, top / 2, top / 2}},    {{1, 1, 1}},       {{top, top - 1, top - 2}}};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> d(0, top);
    while (px.size() < n) px.push_back({{d(rng), d(rng), d(rng)}});
    return px;
}

// A pixel whose channels differ, but by less than 2^-12 of full scale: its
// hue is ill-conditioned, and OpenCV's float conversion shifts it by
// guarding its division with FLT_EPSILON.  Compared with OpenCV only where
// the result does not depend on the hue.
inline bool nearlyGrey(const Pixel& p, uint32_t bits) {
    const uint32_t hi = std::max({p.c[0], p.c[1], p.c[2]}), lo = std::min({p.c[0], p.c[1], p.c[2]});
    return hi != lo && (uint64_t(hi - lo) << (16 - bits)) < 16;
}

inline bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace colourtest
