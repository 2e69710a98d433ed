// A look-up-table filter on an owned source surface, driven through the
// exported functions, with host views of both surfaces.
#pragma once

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/orva_test_support.h"
#include "imageFilters/filter_fixture.h"
#include "lut_reference.h"

namespace luttest {

constexpr uint8_t kSentinel = 0xA5;

inline lutref::HostImage hostView(const orvaDeviceSurfaceBuffer& s) {
    lutref::HostImage img;
    img.bytes = orvatest::readDevice(s.data(), s.imageBytes());
    img.pitch = s.pitch;
    img.planeBytes = size_t(s.maxPitch) * s.maxHeight;
    img.bytesPerSample = surfaceBytesPerChannel(s.surfaceFmt);
    return img;
}

// The filter of a type on its own source surface of maxW x maxH.
struct LutFilter {
    orvatest::OwnedSurface src;
    filtertest::Filter filter;
    orvaImageFiltersHandle_t& handle;
    orvaDeviceSurfaceBufferHandle_t& dst;
    const orvaStatus_t& created;

    LutFilter(uint32_t type, uint32_t srcFormat, uint32_t maxW, uint32_t maxH, const void* staticRecord)
        : src(srcFormat, maxW, maxH),
          filter(static_cast<orvaImageFilterType_t>(type), staticRecord, maxW, maxH, src.handle()),
          handle(filter.handle),
          dst(filter.dst),
          created(filter.status) {}

    // Random bytes over the whole source memory (padding and unused rows
    // included), current size w x h.
    void fillSource(uint32_t w, uint32_t h, uint32_t seed) {
        src.surface.setSize(w, h);
        std::vector<uint8_t> bytes(src.surface.imageBytes());
        std::mt19937 rng(seed);
        for (auto& b : bytes) b = uint8_t(rng());
        ASSERT_EQ(gpurt::memcpy(src.surface.data(), bytes.data(), bytes.size(), gpurt::MemcpyHostToDevice),
                  gpurt::Success);
    }
    // Writes sample values into the source image at its current size.
    void setSourceSample(uint32_t plane, uint32_t y, uint32_t j, uint32_t v) {
        lutref::HostImage img = hostView(src.surface);
        img.setSample(plane, y, j, v);
        ASSERT_EQ(gpurt::memcpy(src.surface.data(), img.bytes.data(), img.bytes.size(), gpurt::MemcpyHostToDevice),
                  gpurt::Success);
    }
    void fillDestination() { ASSERT_EQ(gpurt::memset(dst->data(), kSentinel, dst->imageBytes()), gpurt::Success); }
    orvaStatus_t transform(const void* record, uint32_t w, uint32_t h) { return filter.transform(record, w, h); }
    lutref::HostImage source() const { return hostView(src.surface); }
    lutref::HostImage destination() const { return hostView(*dst); }
    // The sentinel-filled destination at its current size.
    lutref::HostImage untouched() const {
        lutref::HostImage img = hostView(*dst);
        std::fill(img.bytes.begin(), img.bytes.end(), kSentinel);
        return img;
    }
};

// Whole-memory comparison, naming the first differing byte.
inline ::testing::AssertionResult sameBytes(const lutref::HostImage& expected, const lutref::HostImage& actual) {
    if (expected.bytes.size() != actual.bytes.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < expected.bytes.size(); ++i)
        if (expected.bytes[i] != actual.bytes[i]) {
            const size_t plane = i / expected.planeBytes, in = i % expected.planeBytes;
            return ::testing::AssertionFailure()
                   << "byte " << i << " (plane " << plane << ", row " << in / expected.pitch << ", byte "
                   << in % expected.pitch << " of pitch " << expected.pitch << "): expected " << int(expected.bytes[i])
                   << ", got " << int(actual.bytes[i]);
        }
    return ::testing::AssertionSuccess();
}

}  // namespace luttest
