// Colour-matrix kernels: a 3 x 4 matrix with per-channel white clip on RGB8
// and three-plane 12/16-bit images, the first row's gain and offset on gray.
#pragma once

#include <cstdint>

// One sample of the colour kernels: (M[1]*g, + M[0]*r fused, + M[2]*b fused,
// - M[3], + 0.5), the inputs already clipped.  row = the matrix row k.
float colorCorrectionSum(const float* row, float r, float g, float b);
// One sample of the gray kernels: M[0]*v - M[3] + 0.5.
float grayCorrectionSum(const float* row, float v);

// Launcher of source format N (0, 2, 4, 5, 13, 14), label
// "GPUColorCorrection".  src and dst hold the plane addresses (planes 1 and
// 2 null for the one-plane formats), pitches in bytes.  matrix and
// whiteLevel are device addresses of 12 floats and 3 integers.  A null
// source or destination plane raises 14 (BaseColorCorrectionKernelCode, 47).
template <int N>
void GPUColorCorrection(const uint8_t* const src[3], uint32_t srcPitch, uint8_t* const dst[3], uint32_t dstPitch,
                        uint32_t width, uint32_t height, const float* matrix, const int32_t* whiteLevel);
