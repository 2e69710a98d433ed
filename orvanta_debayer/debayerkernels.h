// Helpers shared by the demosaic kernel bodies.
#pragma once

#include <cstdint>
#include <cstring>

// Block bodies run compiled for AVX2 where the processor has it (the loops
// are written for the compiler to vectorise); elsewhere for the baseline.
#if defined(__x86_64__) && defined(__GNUC__)
#define ORVA_BODY_INLINE __attribute__((always_inline))
inline bool cpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
template <class F>
__attribute__((target("avx2"))) void runAvx2(const F& f) {
    f();
}
template <class F>
inline void runForCpu(const F& f) {
    if (cpuHasAvx2()) runAvx2(f);
    else f();
}
#else
#define ORVA_BODY_INLINE
template <class F>
inline void runForCpu(const F& f) {
    f();
}
#endif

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
template <class V = int>
struct InterleavedRgb8Out {
    using value_type = V;
    uint8_t* data;
    uint64_t pitch;  // bytes
    ORVA_BODY_INLINE inline void row(uint32_t Y, uint32_t X0, uint32_t n, const V* r, const V* g, const V* b) const {
        uint8_t* d = data + uint64_t(Y) * pitch + uint64_t(X0) * 3;
        uint32_t i = 0;
        // Four pixels as three little-endian words.
        for (; i + 4 <= n; i += 4, d += 12) {
            const uint32_t w0 = uint32_t(uint8_t(r[i])) | uint32_t(uint8_t(g[i])) << 8 |
                                uint32_t(uint8_t(b[i])) << 16 | uint32_t(uint8_t(r[i + 1])) << 24;
            const uint32_t w1 = uint32_t(uint8_t(g[i + 1])) | uint32_t(uint8_t(b[i + 1])) << 8 |
                                uint32_t(uint8_t(r[i + 2])) << 16 | uint32_t(uint8_t(g[i + 2])) << 24;
            const uint32_t w2 = uint32_t(uint8_t(b[i + 2])) | uint32_t(uint8_t(r[i + 3])) << 8 |
                                uint32_t(uint8_t(g[i + 3])) << 16 | uint32_t(uint8_t(b[i + 3])) << 24;
            std::memcpy(d, &w0, 4);
            std::memcpy(d + 4, &w1, 4);
            std::memcpy(d + 8, &w2, 4);
        }
        for (d -= 3 * i; i < n; ++i) {
            d[3 * i] = uint8_t(r[i]);
            d[3 * i + 1] = uint8_t(g[i]);
            d[3 * i + 2] = uint8_t(b[i]);
        }
    }
};
template <class V = int>
struct PlanarRgb16Out {
    using value_type = V;
    uint16_t* red;
    uint16_t* green;
    uint16_t* blue;
    uint64_t pitch;  // 16-bit samples
    ORVA_BODY_INLINE inline void row(uint32_t Y, uint32_t X0, uint32_t n, const V* r, const V* g, const V* b) const {
        const uint64_t o = uint64_t(Y) * pitch + X0;
        for (uint32_t i = 0; i < n; ++i) red[o + i] = uint16_t(r[i]);
        for (uint32_t i = 0; i < n; ++i) green[o + i] = uint16_t(g[i]);
        for (uint32_t i = 0; i < n; ++i) blue[o + i] = uint16_t(b[i]);
    }
};
