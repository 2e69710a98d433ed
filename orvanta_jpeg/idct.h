// Inverse DCT, chroma reconstruction and colour kernels of the decoder.
#pragma once

#include <cstdint>

#include "jpegtables.h"

// Fused path (JPEG formats 0 and 1): dequantisation, inverse DCT, colour
// conversion and the store of the output format Trait::format (0, 5, 10,
// 11, 12).
// Misaligned destination or pitch: 10 (DctInverse, 458); pitch too small: 7
// (DctInverse, 461).
template <class Trait>
void launchInverseDCT(uint8_t* dst, uint32_t height, uint32_t width, uint32_t pitch, const quantState_t* quant,
                      uint32_t quantSelectors, const int16_t* coefficients, const int16_t* dcPlane,
                      uint32_t stride);

// Coefficients and DC plane as the run-length and DC stages lay them out
// (decoderentropy.h); the pointers start at the component's first block.
// One component into an 8-bit plane (planeHeight x planeWidth, multiples of
// 8): plane block (r, q) is block (r mod V) x H + q mod H of MCU
// (r / V) x MCU columns + q / H, MCU columns = planeWidth / 8 / H rounded up.
void launchInverseDCTChannel(uint8_t* plane, uint32_t planeHeight, uint32_t planeWidth, uint32_t planePitch,
                             uint32_t v, uint32_t h, const quantState_t* quant, uint32_t table,
                             const int16_t* coefficients, uint32_t blocksPerMcu, const int16_t* dcPlane,
                             uint32_t stride, uint32_t mcuCount);

// The channel transform and the colour stage of the 3-byte formats run
// eight values to a vector where the processor has AVX2 (cpuHasAvx2, asked
// at every launch); both widths give the same pixels.

// Nearest-neighbour doubling of a chroma plane into a full plane, clipped to
// the full plane (jpegFmt 2: horizontal, 3: both directions; others nothing).
void launchChromaReconstruction(uint32_t jpegFmt, uint8_t* full, const uint8_t* chroma, uint32_t fullHeight,
                                uint32_t fullWidth, uint32_t fullPitch, uint32_t chromaHeight, uint32_t chromaWidth,
                                uint32_t chromaPitch);

// Three planes (pitch al8(width), plane i at i x al8(height) x al8(width))
// into the output format Trait::format.
template <class Trait>
void launchColorTransform(uint8_t* dst, const uint8_t* planes, uint32_t height, uint32_t width, uint32_t pitch);

// Bytes of one output pixel of format N.
constexpr uint32_t decoderPixelBytes(int n) { return n == 0 ? 1 : n == 12 ? 12 : 3; }
