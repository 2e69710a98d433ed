// The launchers of the flip, flop and rotation kernels.  Each queues its
// kernels on the calling thread's per-thread default stream, one launch per
// plane (planes 0, 1, 2 of the planar formats 13 and 14).
#pragma once

#include <cstdint>

#include "orvanta/orva_geometry.h"

// Planes 0, 1 and 2 of a source and a destination; planes 1 and 2 are null
// for the single-plane formats.
struct GeometryPlanes {
    const uint8_t* src[3];
    uint8_t* dst[3];
};

// Planes of the formats the geometry kernels serve (0, 2, 4, 5: 1; 13, 14:
// 3); 0 for every other format.
inline uint32_t geometryPlanes(uint32_t format) {
    switch (format) {
        case ORVA_I8:
        case ORVA_I12:
        case ORVA_I16:
        case ORVA_RGB8:
            return 1;
        case ORVA_RGB12_PLANAR:
        case ORVA_RGB16_PLANAR:
            return 3;
        default:
            return 0;
    }
}

// Types 1 (flip) and 2 (flop) of a width x height image; pitches in bytes.
// A source pitch that is not a multiple of 4 raises 8; another type or a
// format without a kernel raises 14; a failed launch traces "Mirror" and
// raises 14.
void launchMirror(uint32_t format, uint32_t type, const GeometryPlanes& planes, uint32_t srcPitch,
                  uint32_t dstPitch, uint32_t width, uint32_t height);
// Types 4, 8, 16, 32 and 64, likewise; a failed launch traces "Rotate".
void launchRotate(uint32_t format, uint32_t type, const GeometryPlanes& planes, uint32_t srcPitch,
                  uint32_t dstPitch, uint32_t width, uint32_t height);

// The launchers behind them; pitches in 32-bit words; none checks its
// launches (the callers above do, once after all planes).
void launchFlop(uint32_t format, const GeometryPlanes& planes, uint32_t sPW, uint32_t dPW, uint32_t width,
                uint32_t height);
void launchRotate180(uint32_t format, const GeometryPlanes& planes, uint32_t sPW, uint32_t dPW, uint32_t width,
                     uint32_t height);
// The destination pitch is that of rows of height pixels; dPW is not used.
void launchRotate90Left(uint32_t format, bool flopped, const GeometryPlanes& planes, uint32_t sPW, uint32_t dPW,
                        uint32_t width, uint32_t height);
void launchRotate90Right(uint32_t format, bool flopped, const GeometryPlanes& planes, uint32_t sPW, uint32_t dPW,
                         uint32_t width, uint32_t height);
