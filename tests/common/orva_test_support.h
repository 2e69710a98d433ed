// Helpers shared by the component test suites: a fixture that starts on the
// default emulated device and checks that no device memory is left behind, a
// surface with device memory of its own, device reads and a trace capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "memspace.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"

namespace orvatest {

// Resets the emulated device before and after each test and checks that the
// test left no device allocation, array or texture object behind.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpurt::control::reset();
        allocations_ = gpurt::control::liveDeviceAllocations();
        arrays_ = gpurt::control::liveArrays();
        textures_ = gpurt::control::liveTextureObjects();
    }
    void TearDown() override {
        gpurt::control::reset();
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), allocations_);
        EXPECT_EQ(gpurt::control::liveArrays(), arrays_);
        EXPECT_EQ(gpurt::control::liveTextureObjects(), textures_);
    }

private:
    size_t allocations_ = 0, arrays_ = 0, textures_ = 0;
};

// A surface record with device memory of its own (zero-filled), standing in
// for a producing component's destination.
struct OwnedSurface {
    MemSpace space;
    orvaDeviceSurfaceBuffer surface;

    OwnedSurface(uint32_t format, uint32_t maxWidth, uint32_t maxHeight) : surface(maxWidth, maxHeight, format) {
        surface.placeIn(space);
        space.allocate();
        if (surface.imageBytes()) gpurt::memset(surface.data(), 0, surface.imageBytes());
    }
    ~OwnedSurface() { space.release(); }
    OwnedSurface(const OwnedSurface&) = delete;
    OwnedSurface& operator=(const OwnedSurface&) = delete;
    orvaDeviceSurfaceBufferHandle_t handle() { return &surface; }
};

// Device bytes as host bytes.
inline std::vector<uint8_t> readDevice(const void* device, size_t n) {
    std::vector<uint8_t> host(n);
    EXPECT_EQ(gpurt::memcpy(host.data(), device, n, gpurt::MemcpyDeviceToHost), gpurt::Success);
    return host;
}

// Opens a trace file for the lifetime of the object; text() closes it and
// returns everything written.
class TraceCapture {
public:
    explicit TraceCapture(const char* prefix = "trace") {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (auto& c : name)
            if (c == '/') c = '_';
        path_ = ::testing::TempDir() + prefix + "_" + name + ".log";
        EXPECT_EQ(orvaTraceCreate(path_.c_str()), ORVA_OK);
    }
    ~TraceCapture() {
        orvaTraceClose();
        std::remove(path_.c_str());
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    std::string text() {
        orvaTraceClose();
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string path_;
};

}  // namespace orvatest
