// GPU side of the colour saturation filter: one launcher per source format
// (5 interleaved RGB8, 13 and 14 planar 12- and 16-bit RGB).
#pragma once

#include <cstdint>

struct ColorSaturationLaunch {
    uint32_t filterType;     // 36 HSL, 37 HSV
    const void* src[3];      // planes; planes 1 and 2 null for format 5
    uint32_t srcPitch;       // bytes
    void* dst[3];
    uint32_t dstPitch;
    uint32_t width, height;  // pixels
    const float* curves[3];  // 1024 entries each, in device memory
    uint32_t operations[3];  // orvaColorSaturationOperationType_t
    uint32_t channels[3];    // orvaColorSaturationChannelType_t
};

// Queues the kernel for the format on the per-thread stream.  A format 13
// plane 1 or 2 missing raises 14 (ColorSaturationKernelCode 59 source, 63
// destination); a launch error raises 13 (line 221) without a trace line.
template <uint32_t Format>
void launchColorSaturation(const ColorSaturationLaunch& a);
