// Surface formats: the one per-format table and the compile-time traits that
// component and kernel templates are instantiated for.
#pragma once

#include <cstdint>

#include "orvanta/orva_base.h"

struct SurfaceFormatInfo {
    uint32_t bytesPerChannel;  // 0 for unknown codes
    uint32_t channels;
    uint32_t bitsPerChannel;
    uint32_t pitchBytesPerPixel;  // bytes of one row (one plane for planar) per pixel
    bool roundPitchTo4;           // pitch rounded up to a multiple of 4
    uint32_t planes;              // 3 for the planar formats, else 1
    const char* traceText;        // null where the trace prints the number
};

// The table, indexed by format code 0..14; any other code gives all zeros.
const SurfaceFormatInfo& surfaceFormatInfo(uint32_t format);

// Per-format functions.  Sizes are computed in 64 bits; pitches of widths up
// to 65535 always fit 32 bits.
uint32_t surfacePitch(uint32_t format, uint32_t width);  // saturates at UINT32_MAX
uint64_t surfacePitch64(uint32_t format, uint32_t width);  // exact
uint32_t surfaceBytesPerChannel(uint32_t format);
uint32_t surfaceChannels(uint32_t format);
uint32_t surfaceBitsPerChannel(uint32_t format);
uint64_t surfaceImageBytes(uint32_t format, uint32_t width, uint32_t height);
uint32_t surfacePlanePitch(uint32_t format, uint32_t width);

inline bool surfaceIsPlanar(uint32_t format) { return format == ORVA_RGB12_PLANAR || format == ORVA_RGB16_PLANAR; }

// Compile-time surface format.
template <int N>
struct SurfaceTrait;

#define ORVA_SURFACE_TRAIT(N, SAMPLE, CH, BITS, PLANAR)                   \
    template <>                                                           \
    struct SurfaceTrait<N> {                                              \
        static constexpr uint32_t format = N;                             \
        using sample_t = SAMPLE;                                          \
        static constexpr uint32_t channels = CH;                          \
        static constexpr uint32_t bytesPerChannel = sizeof(SAMPLE);       \
        static constexpr uint32_t bits = BITS;                            \
        static constexpr uint32_t maxValue =                              \
            (BITS >= 32 ? 0xFFFFFFFFu : ((1u << (BITS % 32)) - 1u)); \
        static constexpr bool planar = PLANAR;                            \
    };

ORVA_SURFACE_TRAIT(0, uint8_t, 1, 8, false)
ORVA_SURFACE_TRAIT(1, uint16_t, 1, 10, false)
ORVA_SURFACE_TRAIT(2, uint16_t, 1, 12, false)
ORVA_SURFACE_TRAIT(3, uint16_t, 1, 14, false)
ORVA_SURFACE_TRAIT(4, uint16_t, 1, 16, false)
ORVA_SURFACE_TRAIT(5, uint8_t, 3, 8, false)
ORVA_SURFACE_TRAIT(6, uint8_t, 3, 8, false)
ORVA_SURFACE_TRAIT(7, uint16_t, 3, 12, false)
ORVA_SURFACE_TRAIT(8, uint16_t, 3, 16, false)
ORVA_SURFACE_TRAIT(9, uint8_t, 4, 8, false)
ORVA_SURFACE_TRAIT(10, uint8_t, 3, 8, false)
ORVA_SURFACE_TRAIT(11, uint8_t, 3, 8, false)
ORVA_SURFACE_TRAIT(12, uint32_t, 3, 32, false)
ORVA_SURFACE_TRAIT(13, uint16_t, 3, 12, true)
ORVA_SURFACE_TRAIT(14, uint16_t, 3, 16, true)
#undef ORVA_SURFACE_TRAIT
