// Helpers of the image-filter tests: a filter made through the C API and
// destroyed with the test, frames written to and read from surfaces, and
// the Bayer colour of a position.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/orva_test_support.h"

namespace filtertest {

// A filter handle destroyed at the end of the scope (when it was made).
struct Filter {
    orvaImageFiltersHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    orvaStatus_t status = ORVA_OK;

    Filter(orvaImageFilterType_t type, const void* record, unsigned maxWidth, unsigned maxHeight,
           orvaDeviceSurfaceBufferHandle_t src) {
        status = orvaImageFilterCreate(&handle, type, const_cast<void*>(record), maxWidth, maxHeight, src, &dst);
    }
    ~Filter() {
        if (status == ORVA_OK) {
            EXPECT_EQ(orvaImageFiltersDestroy(handle), ORVA_OK);
        }
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;
    orvaStatus_t transform(const void* record, unsigned width, unsigned height) {
        return orvaImageFiltersTransform(handle, const_cast<void*>(record), width, height);
    }
};

// Samples of type T written row by row into plane 0 of a surface at its
// maximum pitch: rows of `width` samples, the rest of each pitch filled with
// pad.
template <class T>
void writeFrame(orvaDeviceSurfaceBuffer& s, const std::vector<T>& samples, uint32_t width, uint32_t height,
                T pad = T(0)) {
    std::vector<uint8_t> bytes(uint64_t(s.maxPitch) * s.maxHeight, 0);
    for (uint32_t y = 0; y < height; ++y) {
        T* row = reinterpret_cast<T*>(bytes.data() + uint64_t(s.pitch) * y);
        for (uint32_t x = 0; x < s.pitch / sizeof(T); ++x) row[x] = pad;
        std::memcpy(row, samples.data() + uint64_t(width) * y, width * sizeof(T));
    }
    ASSERT_EQ(gpurt::memcpy(s.data(), bytes.data(), bytes.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
}

// The whole plane 0 (maximum pitch x maximum height) as samples of T.
template <class T>
std::vector<T> readPlane(const orvaDeviceSurfaceBuffer& s) {
    std::vector<uint8_t> bytes = orvatest::readDevice(s.data(), uint64_t(s.maxPitch) * s.maxHeight);
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// Fills the whole of plane 0 with one byte value.
inline void fillPlane(const orvaDeviceSurfaceBuffer& s, uint8_t value) {
    ASSERT_EQ(gpurt::memset(s.data(), value, uint64_t(s.maxPitch) * s.maxHeight), gpurt::Success);
}

enum class Colour { R, G1, G2, B };

// The colour of (x, y) under a Bayer pattern 1..4; G1 is the green of the
// even rows, G2 that of the odd rows.
inline Colour bayerColour(uint32_t pattern, uint32_t x, uint32_t y) {
    static const Colour table[5][4] = {
        {Colour::R, Colour::R, Colour::R, Colour::R},  // unused
        {Colour::R, Colour::G1, Colour::G2, Colour::B},
        {Colour::B, Colour::G1, Colour::G2, Colour::R},
        {Colour::G1, Colour::B, Colour::R, Colour::G2},
        {Colour::G1, Colour::R, Colour::B, Colour::G2},
    };
    return table[pattern][(y & 1) * 2 + (x & 1)];
}

}  // namespace filtertest
