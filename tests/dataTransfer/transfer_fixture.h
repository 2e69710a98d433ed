// Shared helpers of the data-transfer and multiplexer tests: a fixture that
// starts on the default emulated device and checks that no device memory is
// left behind, host images with padded rows, device reads and a trace capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"
#include "common/orva_test_support.h"

using TransferTest = orvatest::DeviceTest;
using orvatest::TraceCapture;
using orvatest::readDevice;

// An image of rows x pitch bytes whose first rowBytes bytes a row are the
// pixels; the rest of every row is padding.
struct HostImage {
    uint32_t rowBytes = 0, pitch = 0, rows = 0;
    std::vector<uint8_t> bytes;

    HostImage(uint32_t rowBytes_, uint32_t pitch_, uint32_t rows_, uint8_t fill)
        : rowBytes(rowBytes_), pitch(pitch_), rows(rows_), bytes(size_t(pitch_) * rows_, fill) {}
    static HostImage random(uint32_t rowBytes, uint32_t pitch, uint32_t rows, uint32_t seed) {
        HostImage im(rowBytes, pitch, rows, 0);
        std::mt19937 gen(seed);
        for (auto& b : im.bytes) b = static_cast<uint8_t>(gen());
        return im;
    }
    uint8_t* row(uint32_t r) { return bytes.data() + size_t(r) * pitch; }
    const uint8_t* row(uint32_t r) const { return bytes.data() + size_t(r) * pitch; }
};

// The rows of a surface (or of one plane of a planar one) at its current size.
inline HostImage readSurface(const orvaDeviceSurfaceBuffer* s, int plane = 0) {
    const uint8_t* base = plane == 0 ? s->data() : plane == 1 ? s->plane1() : s->plane2();
    const uint32_t bytesPerPixel = surfaceIsPlanar(s->surfaceFmt)
                                       ? surfaceBytesPerChannel(s->surfaceFmt)
                                       : surfaceChannels(s->surfaceFmt) * surfaceBytesPerChannel(s->surfaceFmt);
    HostImage im(bytesPerPixel * s->width, s->pitch, s->height, 0);
    im.bytes = readDevice(base, im.bytes.size());
    return im;
}

// A device copy of a host image (same pitch); freed by the destructor.
struct DeviceImage {
    void* ptr = nullptr;
    size_t size = 0;
    explicit DeviceImage(const HostImage& im) : size(im.bytes.size()) {
        EXPECT_EQ(gpurt::malloc(&ptr, size), gpurt::Success);
        EXPECT_EQ(gpurt::memcpy(ptr, im.bytes.data(), size, gpurt::MemcpyHostToDevice), gpurt::Success);
    }
    DeviceImage(const DeviceImage&) = delete;
    DeviceImage& operator=(const DeviceImage&) = delete;
    ~DeviceImage() { gpurt::free(ptr); }
};

inline std::string pointerText(const void* p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}
