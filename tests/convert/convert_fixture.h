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
#include "common/orva_test_support.h"
#include "surfaceformat.h"

// Moves test frames between host and device in whatever layout the surface has. A test builds an
// Image, whose samples are indexed by channel, row and column, and put() sets the surface's size,
// serializes the image with layoutBytes() and uploads it. get() goes the other way through
// download() and imageFromBytes(). Both directions handle rows without padding on the host and
// apply the pitch only in the device copy.
struct TestSurface : orvatest::OwnedSurface {
    using OwnedSurface::OwnedSurface;
    void setSize(uint32_t w, uint32_t h) { surface.setSize(w, h); }
};

// Interleaved RGB counts as one plane, with its channels side by side in the row.
inline uint32_t planesOf(const orvaDeviceSurfaceBuffer& s) { return surfaceIsPlanar(s.surfaceFmt) ? 3 : 1; }
inline uint8_t* planeOf(const orvaDeviceSurfaceBuffer& s, uint32_t p) {
    // Planes are spaced by the maximum pitch and height, so a smaller current size does not move
    // their starts.
    return s.data() + uint64_t(p) * s.maxPitch * s.maxHeight;
}
// Bytes of one row (of one plane) of the current width.
inline uint64_t rowBytesOf(const orvaDeviceSurfaceBuffer& s) {
    // A planar row holds one channel. With 8-bit samples and width 100 it is 100 bytes, against
    // 300 for interleaved RGB.
    return uint64_t(s.width) * surfaceBytesPerChannel(s.surfaceFmt) * (planesOf(s) == 3 ? 1 : s.channels);
}

// Host image of the surface's current size: samples of every plane in order
// (plane p, row y, sample i), rows without padding.
template <class T>
std::vector<T> download(const orvaDeviceSurfaceBuffer& s) {
    gpurt::deviceSynchronize();
    const uint64_t row = rowBytesOf(s);
    // T is either the sample type or uint8_t for the raw bytes, as in get().
    std::vector<T> host(planesOf(s) * s.height * row / sizeof(T));
    for (uint32_t p = 0; p < planesOf(s); ++p)
        EXPECT_EQ(gpurt::Success, gpurt::memcpy2D(reinterpret_cast<uint8_t*>(host.data()) + p * s.height * row, row,
                                                  planeOf(s, p), s.pitch, row, s.height, gpurt::MemcpyDeviceToHost));
    return host;
}

// Returns void because the fatal ASSERT macros need it. A failure ends only this function, and the
// caller continues.
template <class T>
void upload(orvaDeviceSurfaceBuffer& s, const std::vector<T>& host) {
    const uint64_t row = rowBytesOf(s);
    // Checked before copying, so a host buffer of the wrong size is not read past its end. The
    // surface must already have the size of the frame.
    ASSERT_EQ(host.size() * sizeof(T), planesOf(s) * s.height * row);
    for (uint32_t p = 0; p < planesOf(s); ++p)
        ASSERT_EQ(gpurt::Success, gpurt::memcpy2D(planeOf(s, p), s.pitch,
                                                  reinterpret_cast<const uint8_t*>(host.data()) + p * s.height * row,
                                                  row, row, s.height, gpurt::MemcpyHostToDevice));
}

// The bound maxValue is included and has to fit in T. The same seed repeats the same samples.
template <class T>
std::vector<T> randomSamples(size_t n, uint32_t maxValue, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> dist(0, maxValue);
    std::vector<T> v(n);
    for (auto& x : v) x = static_cast<T>(dist(rng));
    return v;
}

// A frame as samples by channel, row and column, independent of the layout.
struct Image {
    uint32_t format = 0, w = 0, h = 0, channels = 1;
    std::vector<uint32_t> v;
    Image() = default;
    // v is declared last, so channels, w and h are already set when its size is computed.
    Image(uint32_t f, uint32_t width, uint32_t height)
        : format(f), w(width), h(height), channels(surfaceChannels(f)), v(uint64_t(channels) * w * h) {}
    // Channels are stored one after another: with w = 4 and h = 2, sample (1, 1, 2) is at (1 * 2 +
    // 1) * 4 + 2 = 14.
    uint32_t& at(uint32_t c, uint32_t y, uint32_t x) { return v[(uint64_t(c) * h + y) * w + x]; }
    uint32_t at(uint32_t c, uint32_t y, uint32_t x) const { return v[(uint64_t(c) * h + y) * w + x]; }
    bool operator==(const Image& o) const {
        return format == o.format && w == o.w && h == o.h && v == o.v;
    }
};

inline Image randomImage(uint32_t format, uint32_t w, uint32_t h, uint32_t seed) {
    Image img(format, w, h);
    // The maximum follows the bit depth, for example 4095 for 12 bits, even though the sample is
    // stored in two bytes.
    img.v = randomSamples<uint32_t>(img.v.size(), (1u << surfaceBitsPerChannel(format)) - 1, seed);
    return img;
}

// Host bytes of the layout: gray rows, interleaved RGB rows, or planes.
inline std::vector<uint8_t> layoutBytes(const Image& img) {
    const uint32_t bytes = surfaceBytesPerChannel(img.format);
    const bool planar = surfaceIsPlanar(img.format);
    std::vector<uint8_t> out(img.v.size() * bytes);
    uint64_t i = 0;
    auto put = [&](uint32_t s) {
        // Low byte first: 0x0123 is written as 0x23, 0x01.
        for (uint32_t b = 0; b < bytes; ++b) out[i++] = uint8_t(s >> (8 * b));
    };
    // v is already in the order of these layouts. Only interleaved samples have to be regrouped by
    // pixel.
    if (planar || img.channels == 1) {
        for (uint32_t s : img.v) put(s);
    } else {
        for (uint32_t y = 0; y < img.h; ++y)
            for (uint32_t x = 0; x < img.w; ++x)
                for (uint32_t c = 0; c < img.channels; ++c) put(img.at(c, y, x));
    }
    return out;
}

// Inverse of layoutBytes(). The input must hold every sample of the given size, with no row
// padding.
inline Image imageFromBytes(uint32_t format, uint32_t w, uint32_t h, const std::vector<uint8_t>& bytesIn) {
    Image img(format, w, h);
    const uint32_t bytes = surfaceBytesPerChannel(format);
    const bool planar = surfaceIsPlanar(format);
    uint64_t i = 0;
    auto get = [&] {
        uint32_t s = 0;
        for (uint32_t b = 0; b < bytes; ++b) s |= uint32_t(bytesIn[i++]) << (8 * b);
        return s;
    };
    if (planar || img.channels == 1) {
        for (auto& s : img.v) s = get();
    } else {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < img.channels; ++c) img.at(c, y, x) = get();
    }
    return img;
}

inline void put(orvaDeviceSurfaceBuffer& s, const Image& img) {
    // Must come before upload(), which checks the byte count against the current size.
    s.setSize(img.w, img.h);
    upload(s, layoutBytes(img));
}
inline Image get(const orvaDeviceSurfaceBuffer& s) {
    return imageFromBytes(s.surfaceFmt, s.width, s.height, download<uint8_t>(s));
}
