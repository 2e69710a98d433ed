// Helpers shared by the demosaic kernel bodies.
#pragma once

#include <cstdint>

template <int L>
inline int clampSample(int v) {
    return v < 0 ? 0 : (v > L ? L : v);
}

// Row r of an image whose rows are pitchElems elements apart.
template <class T>
inline T* rowOf(T* base, uint64_t pitchElems, int64_t r) {
    return base + uint64_t(r) * pitchElems;
}

// Writes a row of computed red, green and blue values to the destination:
// interleaved 8-bit RGB or three 16-bit planes.
struct InterleavedRgb8Out {
    uint8_t* data;
    uint64_t pitch;  // bytes
    inline void row(uint32_t Y, uint32_t X0, uint32_t n, const int* r, const int* g, const int* b) const {
        uint8_t* d = data + uint64_t(Y) * pitch + uint64_t(X0) * 3;
        for (uint32_t i = 0; i < n; ++i) {
            d[3 * i] = uint8_t(r[i]);
            d[3 * i + 1] = uint8_t(g[i]);
            d[3 * i + 2] = uint8_t(b[i]);
        }
    }
};
struct PlanarRgb16Out {
    uint16_t* red;
    uint16_t* green;
    uint16_t* blue;
    uint64_t pitch;  // 16-bit samples
    inline void row(uint32_t Y, uint32_t X0, uint32_t n, const int* r, const int* g, const int* b) const {
        const uint64_t o = uint64_t(Y) * pitch + X0;
        for (uint32_t i = 0; i < n; ++i) red[o + i] = uint16_t(r[i]);
        for (uint32_t i = 0; i < n; ++i) green[o + i] = uint16_t(g[i]);
        for (uint32_t i = 0; i < n; ++i) blue[o + i] = uint16_t(b[i]);
    }
};
