// Per-sample colour arithmetic shared by the YCbCr kernels (single precision,
// in the operation order the kernels use).
#pragma once

#include <cstdint>

#include "sdiformat.h"

// ---------------------------------------------------------------- YCbCr -> RGB

// Chroma terms of one chroma sample, shared by the pixels that use it.
struct ChromaTerms {
    float r;   // added to luma for R
    float g1;  // first term subtracted for G
    float g2;  // second term subtracted for G
    float b;   // added to luma for B
};

template <int T>
inline ChromaTerms chromaTerms(float cb, float cr, float oC) {
    const float cbp = cb - oC;
    const float crp = cr - oC;
    if constexpr (T == YCBCR_BT601_FULL) {
        return ChromaTerms{1.402f * crp, 0.3441f * cbp, 0.7141f * crp, 1.772f * cbp};
    } else if constexpr (T == YCBCR_BT601_LIMITED) {
        return ChromaTerms{1.596f * crp, 0.813f * crp, 0.3918f * cbp, 2.0172f * cbp};
    } else {
        return ChromaTerms{1.7927f * crp, 0.5329f * crp, 0.2132f * cbp, 2.1124f * cbp};
    }
}

template <int T>
inline float lumaTerm(float y, float oY) {
    if constexpr (T == YCBCR_BT601_FULL) {
        (void)oY;
        return y;
    } else {
        return (y - oY) * 1.1644f;
    }
}

struct RgbF {
    float r, g, b;
};

inline RgbF applyChroma(float yp, const ChromaTerms& c) { return RgbF{yp + c.r, (yp - c.g1) - c.g2, yp + c.b}; }

// trunc(x + 0.5) saturated to 0..255; NaN gives 0.
inline uint8_t roundToU8(float x) {
    const float v = x + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(v));
}

// trunc(x + 0.5) saturated to 0..65535.
inline uint32_t roundToU16(float x) {
    const float v = x + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= 65535.0f) return 65535;
    return static_cast<uint32_t>(v);
}

// 10-bit result into a 12-bit planar sample: at most 1023, times 4.
inline uint16_t roundTo12(float x) {
    uint32_t v = roundToU16(x);
    if (v > 1023) v = 1023;
    return static_cast<uint16_t>(v * 4);
}

// ---------------------------------------------------------------- RGB -> YCbCr

template <int T>
inline float rgbToY(float r, float g, float b, float oY) {
    if constexpr (T == YCBCR_BT601_FULL) {
        (void)oY;
        return (0.299f * r + 0.587f * g) + 0.114f * b;
    } else if constexpr (T == YCBCR_BT601_LIMITED) {
        return ((0.2568f * r + 0.5041f * g) + 0.0979f * b) + oY;
    } else {
        return ((0.1826f * r + 0.6142f * g) + 0.0620f * b) + oY;
    }
}

template <int T>
inline float rgbToCb(float r, float g, float b, float oC) {
    if constexpr (T == YCBCR_BT601_FULL) {
        return ((-0.1687f * r - 0.3313f * g) + 0.5f * b) + oC;
    } else if constexpr (T == YCBCR_BT601_LIMITED) {
        return ((-0.1482f * r - 0.2910f * g) + 0.4392f * b) + oC;
    } else {
        return ((-0.1006f * r - 0.3386f * g) + 0.4392f * b) + oC;
    }
}

template <int T>
inline float rgbToCr(float r, float g, float b, float oC) {
    if constexpr (T == YCBCR_BT601_FULL) {
        return ((0.5f * r - 0.4187f * g) - 0.0813f * b) + oC;
    } else if constexpr (T == YCBCR_BT601_LIMITED) {
        return ((0.4392f * r - 0.3678f * g) - 0.0714f * b) + oC;
    } else {
        return ((0.4392f * r - 0.3989f * g) - 0.0403f * b) + oC;
    }
}

inline uint32_t clampU(uint32_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Rounded and clamped output samples. Bits is 8 or 10.
template <int T, int Bits>
inline uint32_t finishLuma(float y) {
    if constexpr (Bits == 8) {
        const uint32_t v = roundToU8(y);
        return T == YCBCR_BT601_FULL ? v : clampU(v, 16, 235);
    } else {
        const uint32_t v = roundToU16(y);
        return T == YCBCR_BT601_FULL ? (v > 1023 ? 1023 : v) : clampU(v, 64, 940);
    }
}

template <int T, int Bits>
inline uint32_t finishChroma(float c) {
    if constexpr (Bits == 8) {
        const uint32_t v = roundToU8(c);
        return T == YCBCR_BT601_FULL ? v : clampU(v, 16, 240);
    } else {
        const uint32_t v = roundToU16(c);
        return T == YCBCR_BT601_FULL ? (v > 1023 ? 1023 : v) : clampU(v, 64, 960);
    }
}

template <int Bits>
constexpr float lumaOffset() {
    return Bits == 8 ? 16.0f : 64.0f;
}
template <int Bits>
constexpr float chromaOffset() {
    return Bits == 8 ? 128.0f : 512.0f;
}
