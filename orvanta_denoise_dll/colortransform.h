// The colour stages of the denoise pipeline: the irreversible colour
// transform of JPEG 2000 for three-channel sources and a level shift for
// one-channel sources, between a surface and dense float planes
// (plane 0 = Y, 1 = Cr, 2 = Cb).
#pragma once

#include <cstdint>

// Surface planes 1 and 2 are used by the planar formats only; the 8-bit
// colour kernels take the three bytes of a pixel (R, G, B in memory order).
void launchForwardColorTransform(uint32_t format, float* const planes[3], const uint8_t* src0, const uint8_t* src1,
                                 const uint8_t* src2, int32_t width, int32_t height);
void launchInverseColorTransform(uint32_t format, uint8_t* dst0, uint8_t* dst1, uint8_t* dst2,
                                 float* const planes[3], int32_t width, int32_t height);
void launchForwardLevelShift(uint32_t format, float* plane, const uint8_t* src, int32_t width, int32_t height);
void launchInverseLevelShift(uint32_t format, uint8_t* dst, const float* plane, int32_t width, int32_t height);

// A float sample to an integer of [0, maxValue]: rounded half up, saturated;
// NaN gives 0.
inline uint32_t roundToSample(float v, float maxValue) {
    v = v + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= maxValue) return static_cast<uint32_t>(maxValue);
    return static_cast<uint32_t>(v);
}

// The transform of one pixel, in the kernels' order of operations.
struct Ycc {
    float y, cr, cb;
};
inline Ycc forwardIct(float r, float g, float b) {
    return Ycc{(0.587f * g + 0.299f * r) + 0.114f * b, (-0.418688f * g + 0.5f * r) + -0.081312f * b,
               (-0.331264f * g + -0.168736f * r) + 0.5f * b};
}
struct Rgb {
    float r, g, b;
};
inline Rgb inverseIct(float y, float cr, float cb) {
    return Rgb{y + 1.402f * cr, (y - 0.344136f * cb) - 0.714136f * cr, y + 1.772f * cb};
}
