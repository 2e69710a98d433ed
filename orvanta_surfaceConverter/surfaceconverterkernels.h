// Launchers of the surface converter's kernels.  Pitches are in bytes
// (multiples of 4); w, h the image size.  Every launch goes to the device's
// legacy default stream, which orders itself against every thread's
// per-thread stream.  A format a launcher does not accept raises 14.
#pragma once

#include <cstdint>

#include "orvanta/orva_convert_types.h"

int launchBayerToRgb(uint32_t srcFormat, uint32_t pattern, const void* src, uint32_t srcPitch, void* dst,
                     uint32_t dstPitch, uint32_t w, uint32_t h);
int launchGrayToRgb(uint32_t srcFormat, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t w,
                    uint32_t h);
int launchSelectChannel(uint32_t srcFormat, uint32_t channel, const void* src, uint32_t srcPitch, void* dst,
                        uint32_t dstPitch, uint32_t w, uint32_t h);
int launchRgbToGray(uint32_t srcFormat, const orvaRgbToGrayscale_t* coefficients, const void* src0, const void* src1,
                    const void* src2, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t w, uint32_t h);
int launchBitDepthConverterColor(uint32_t srcFormat, uint32_t dstFormat, const void* src0, const void* src1,
                                 const void* src2, uint32_t srcPitch, void* dst0, void* dst1, void* dst2,
                                 uint32_t dstPitch, uint32_t w, uint32_t h);
int launchBitDepthConverterGray(uint32_t srcFormat, uint32_t dstFormat, const void* src, uint32_t srcPitch, void* dst,
                                uint32_t dstPitch, uint32_t w, uint32_t h);
int launchBitDepthConverter16to16(uint32_t srcFormat, uint32_t dstFormat, const void* src0, const void* src1,
                                  const void* src2, uint32_t srcPitch, void* dst0, void* dst1, void* dst2,
                                  uint32_t dstPitch, uint32_t w, uint32_t h);

// The per-sample arithmetic of the kernels, shared with the tests' reference.
// Widening keeps the shifted sample inside its own 16 bits; narrowing
// saturates at the destination's largest value instead of wrapping.
inline uint32_t widenSample(uint32_t s, uint32_t shift) { return (s << shift) & 0xFFFFu; }
inline uint32_t narrowSample(uint32_t s, uint32_t shift, uint32_t maxOut) {
    const uint32_t v = s >> shift;
    return v > maxOut ? maxOut : v;
}
// g + 0.5 converted toward zero and clamped to 0..maxOut (NaN gives 0).
inline uint32_t grayRound(float g, uint32_t maxOut) {
    const float v = g + 0.5f;
    if (!(v >= 1.0f)) return 0;
    if (v >= static_cast<float>(maxOut)) return maxOut;
    return static_cast<uint32_t>(v);
}
