// Host images and device surfaces of the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/orva_test_support.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"
#include "surfaceformat.h"

namespace geomtest {

// Bytes of one pixel of one plane.
inline uint32_t pixelBytes(uint32_t format) {
    const SurfaceFormatInfo& f = surfaceFormatInfo(format);
    return f.planes == 3 ? f.bytesPerChannel : f.pitchBytesPerPixel;
}

// An image as the device holds it: planes of height rows of pitch bytes.
struct HostImage {
    uint32_t format = 0, width = 0, height = 0, pitch = 0, planes = 1;
    std::vector<uint8_t> bytes;

    HostImage() = default;
    HostImage(uint32_t f, uint32_t w, uint32_t h)
        : format(f), width(w), height(h), pitch(surfacePitch(f, w)), planes(surfaceFormatInfo(f).planes),
          bytes(size_t(pitch) * h * planes) {}
    uint8_t* row(uint32_t plane, uint32_t y) { return bytes.data() + (size_t(plane) * height + y) * pitch; }
    const uint8_t* row(uint32_t plane, uint32_t y) const {
        return bytes.data() + (size_t(plane) * height + y) * pitch;
    }
};

inline HostImage randomImage(uint32_t format, uint32_t w, uint32_t h, uint32_t seed) {
    HostImage img(format, w, h);
    std::mt19937 rng(seed);
    for (auto& b : img.bytes) b = uint8_t(rng());
    return img;
}

// A surface whose device block holds exactly its image (all planes), so a
// read past its last plane leaves the block.
struct TightSurface {
    uint64_t base = 0;
    orvaDeviceSurfaceBuffer surface;
    TightSurface(uint32_t format, uint32_t w, uint32_t h) : surface(w, h, format) {
        void* p = nullptr;
        EXPECT_EQ(gpurt::malloc(&p, surface.imageBytes()), gpurt::Success);
        base = reinterpret_cast<uint64_t>(p);
        surface.memory.cell = &base;
        surface.memory.offset = 0;
        surface.memory.count = surface.imageBytes();
    }
    ~TightSurface() { gpurt::free(reinterpret_cast<void*>(base)); }
    TightSurface(const TightSurface&) = delete;
    TightSurface& operator=(const TightSurface&) = delete;
    orvaDeviceSurfaceBufferHandle_t handle() { return &surface; }
};

// The device address of plane p of a record.
inline uint8_t* planeOf(const orvaDeviceSurfaceBuffer& s, uint32_t p) {
    return s.data() + uint64_t(p) * s.maxPitch * s.maxHeight;
}

// Writes img into the record's planes at the record's current pitch (the
// record's current size must be img's).
inline void upload(const orvaDeviceSurfaceBuffer& s, const HostImage& img) {
    for (uint32_t p = 0; p < img.planes; ++p)
        ASSERT_EQ(gpurt::memcpy(planeOf(s, p), img.row(p, 0), size_t(img.pitch) * img.height,
                                gpurt::MemcpyHostToDevice),
                  gpurt::Success);
}

// The whole memory of a record's planes (maximum pitch x maximum height
// each), as one host block.
inline std::vector<uint8_t> readAll(const orvaDeviceSurfaceBuffer& s) {
    return orvatest::readDevice(s.data(), s.imageBytes());
}
inline void fillAll(const orvaDeviceSurfaceBuffer& s, uint8_t v) {
    ASSERT_EQ(gpurt::memset(s.data(), v, s.imageBytes()), gpurt::Success);
}

// The image of the current size at the start of each plane of a block read
// by readAll.
inline HostImage imageIn(const std::vector<uint8_t>& all, const orvaDeviceSurfaceBuffer& s) {
    HostImage img(s.surfaceFmt, s.width, s.height);
    const size_t planeBytes = size_t(s.maxPitch) * s.maxHeight;
    for (uint32_t p = 0; p < img.planes; ++p)
        std::memcpy(img.row(p, 0), all.data() + p * planeBytes, size_t(img.pitch) * img.height);
    return img;
}

// Counts the bytes of a block read by readAll that lie outside the current
// image of each plane and differ from v.
inline size_t changedOutside(const std::vector<uint8_t>& all, const orvaDeviceSurfaceBuffer& s, uint8_t v) {
    const size_t planeBytes = size_t(s.maxPitch) * s.maxHeight;
    const size_t used = size_t(surfacePitch(s.surfaceFmt, s.width)) * s.height;
    const uint32_t planes = surfaceFormatInfo(s.surfaceFmt).planes;
    size_t n = 0;
    for (uint32_t p = 0; p < planes; ++p)
        for (size_t i = used; i < planeBytes; ++i) n += all[p * planeBytes + i] != v;
    return n;
}

}  // namespace geomtest
