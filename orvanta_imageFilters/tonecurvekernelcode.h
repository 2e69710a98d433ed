// Hue-keeping tone curve on three-plane 16-bit RGB.
#pragma once

#include <cstdint>

// Byte selectors of the order cases: rows 0..2 pick the largest, middle and
// smallest of (R, G, B) packed as (R | G << 16, B); rows 3..5 pick the new
// R, G and B from (largest | middle << 16, smallest).  Column = order case.
extern const uint32_t permuteCodes[6][7];

// Order case 0..6 of a pixel.
uint32_t toneCurveOrderCase(uint32_t r, uint32_t g, uint32_t b);
// The curve at v, interpolated between entries v >> 6 and the next.
uint32_t toneCurveLookup(const uint16_t* curve, uint32_t v);
// One pixel through the curve, rgb[0..2] in place, with the selectors of
// permuteCodes (or a copy of them).
void toneCurvePixel(const uint16_t* curve, uint16_t rgb[3]);
void toneCurvePixel(const uint16_t* curve, const uint32_t (*codes)[7], uint16_t rgb[3]);

// Label "GPUToneCurve"; pitches in bytes.  A null curve raises 14
// (ToneCurveKernelCode, 39), a format other than 14 raises 14 (line 77).
void GPUToneCurve(uint32_t format, const uint8_t* const src[3], uint32_t srcPitch, uint8_t* const dst[3],
                  uint32_t dstPitch, uint32_t width, uint32_t height, const uint16_t* curve);
