// GPU side of the 3D LUT filter: the launcher that picks one of the eight
// kernel variants (format 13 or 14, type 28 or 29, flat or full) and runs it.
#pragma once

#include <cstdint>

#include "gpurt/gpurt.h"

// Three plane addresses of a planar surface.
struct Lut3dPlanes {
    const void* p[3];
};
struct Lut3dPlanesOut {
    void* p[3];
};

// Runs the 3D LUT of filterType (28 HSV, 29 RGB) on a planar 12-bit (13) or
// 16-bit (14) image of width x height: each pixel's colour goes through the
// three texture objects (hue offset, saturation and value factors, or red,
// green and blue) whose tables are dims = (d0, d1, d2) nodes; operations are
// the tables' operation types.  Failures raise: another type or format,
// 14 (gpulut3d 46 / 50); type 28 operations other than (add, multiply,
// multiply), 7 with "Unsupported operation type" (gpulut3d 56); a launch
// error, 14 traced under "GPULut3D (3D mode)".  Returns 0.
int GPULut3D(uint32_t format, uint32_t filterType, const Lut3dPlanes& src, uint32_t srcPitch,
             const Lut3dPlanesOut& dst, uint32_t dstPitch, uint32_t width, uint32_t height,
             const gpurt::TextureObject textures[3], const uint64_t dims[3], const uint32_t operations[3]);

// The kernel variant's launcher and its arguments.
struct Lut3dLaunch {
    Lut3dPlanes src;
    uint32_t srcPitchWords;
    Lut3dPlanesOut dst;
    uint32_t dstPitchWords;
    uint32_t width, height;
    gpurt::TextureObject tex[3];
    float scale[3];  // per table axis: d0 (depth), d1 (height), d2 (width)
};
using Lut3dLauncher = int (*)(const Lut3dLaunch&);
// The variant for the format and type; type 28 with one value node (d2 = 1)
// takes the flat variant, which does not index by value.
Lut3dLauncher selectLut3dVariant(uint32_t format, uint32_t filterType, uint64_t d2);
