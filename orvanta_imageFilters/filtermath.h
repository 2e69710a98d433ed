// Arithmetic shared by the colour, sharpen, tone-curve, bad-pixel and SAM
// kernel bodies: the saturating conversions of the filters, the byte
// selector of the tone curve, and a fused-multiply-add code path.
//
// The sources that use it are compiled without floating-point contraction
// (-ffp-contract=off for the whole component, CMakeLists.txt): every fused multiply-add in them is
// an explicit std::fmaf.  Where the processor has FMA and AVX2 the block
// bodies run compiled for it, so std::fmaf is one instruction; elsewhere it
// is the library call.  Both give the same, exactly rounded, results.
#pragma once

#include <cstdint>

#include "cpudispatch.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVA_FILTER_INLINE __attribute__((always_inline)) inline
#define ORVA_LAMBDA_INLINE __attribute__((always_inline))
#else
#define ORVA_FILTER_INLINE inline
#define ORVA_LAMBDA_INLINE
#endif

// Runs f (a lambda marked ORVA_LAMBDA_INLINE) compiled for FMA and AVX2
// where the processor has them.
template <class F>
inline void runFilterBody(const F& f) {
    runForCpuFma(f);
}

// Truncation toward zero with saturation to 0 .. maxValue; NaN and negative
// values give 0.  maxValue is 255 or 65535.
ORVA_FILTER_INLINE uint32_t saturateToUnsigned(float v, float maxValue) {
    v = v > 0.0f ? v : 0.0f;
    v = v < maxValue ? v : maxValue;
    return static_cast<uint32_t>(v);
}
ORVA_FILTER_INLINE uint8_t toU8(float v) { return static_cast<uint8_t>(saturateToUnsigned(v, 255.0f)); }
ORVA_FILTER_INLINE uint16_t toU16(float v) { return static_cast<uint16_t>(saturateToUnsigned(v, 65535.0f)); }

// The low 16 bits of bytePerm: the bytes selected by the two low nibbles of s.
ORVA_FILTER_INLINE uint32_t bytePermLow16(uint32_t x, uint32_t y, uint32_t s) {
    const uint64_t v = uint64_t(x) | (uint64_t(y) << 32);
    uint32_t r = 0;
    for (int k = 0; k < 2; ++k) {
        const uint32_t n = (s >> (4 * k)) & 0xF;
        uint32_t b = uint32_t(v >> (8 * (n & 7))) & 0xFF;
        if (n & 8) b = (b & 0x80) ? 0xFF : 0x00;
        r |= b << (8 * k);
    }
    return r;
}

// The GPU byte-permute: the bytes of the 8-byte value (y:x) selected by the
// four low nibbles of s (bit 3 of a nibble replicates the selected byte's
// sign bit).
inline uint32_t bytePerm(uint32_t x, uint32_t y, uint32_t s) {
    const uint64_t v = uint64_t(x) | (uint64_t(y) << 32);
    uint32_t r = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t n = (s >> (4 * k)) & 0xF;
        uint32_t b = uint32_t(v >> (8 * (n & 7))) & 0xFF;
        if (n & 8) b = (b & 0x80) ? 0xFF : 0x00;
        r |= b << (8 * k);
    }
    return r;
}
