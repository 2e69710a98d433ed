// SAM kernels: per-sample black shift and gain.
#pragma once

#include <algorithm>
#include <cstdint>

#include "filtermath.h"

// One sample: the shift is skipped for a sample at the saturation value S;
// the result is rounded, saturated to the container and limited to S.
ORVA_FILTER_INLINE uint32_t madSample(uint32_t v, uint32_t S, bool shift, int32_t blackShift, bool gain, float g,
                                      bool eightBit) {
    float f = static_cast<float>(v);
    if (shift && v != S) f = f - static_cast<float>(blackShift);
    if (gain) f = f * g;
    f = f + 0.5f;
    if (eightBit) return toU8(f);
    const uint32_t o = toU16(f);
    return o < S ? o : S;
}

// Samples x0 .. x1 - 1 of row y of a one-channel image of samples T (x1
// inside both pitches); black-shift values of type B in rows of blackPitch
// bytes (null: no shift); gains in rows of width floats (null: none), 1
// past the width.
template <class T, class B, uint32_t Bits>
void madRow(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
            const uint8_t* blackShift, uint32_t blackPitch, const float* correction, uint32_t y, uint32_t x0,
            uint32_t x1);

// Type 31 (label "GPUMad"): black-shift values are signed bytes, rows of
// r4(width) bytes.  A source of more than one channel raises 7 (MadKernelCode, 39).
void GPUMad(uint32_t format, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width,
            uint32_t height, const int8_t* blackShift, const float* correction);
// Type 32 (label "GPUMad16"): signed 16-bit black-shift values in rows of
// blackShiftPitch bytes.  More than one channel raises 7 (line 157), a
// format other than 1 to 4 raises 15 (line 238).
void GPUMad16(uint32_t format, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height, const int16_t* blackShift, uint32_t blackShiftPitch, const float* correction);
