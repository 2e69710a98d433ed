// SDI and video frame codes: the fixed descriptor of each code and the
// conversion type its kernels use.
#pragma once

#include <cstdint>

#include "orvanta/orva_sdi_types.h"

constexpr uint32_t SDI_FORMAT_COUNT = 25;

// Colour conversion of the YCbCr kernels.
enum YCbCrConvertType_t : int {
    YCBCR_BT601_LIMITED = 0,
    YCBCR_BT601_FULL = 1,
    YCBCR_BT709_LIMITED = 2,
};

// Byte order of the packed 4:2:2 layouts.
enum YCbCr422PixelFormat_t : int {
    YCBCR422_CBYCRY = 0,
    YCBCR422_CRYCBY = 1,
};

enum SDIPlaneLayout : uint32_t {
    SDI_PACKED = 0,
    SDI_SEMI_PLANAR = 1,
    SDI_PLANAR = 2,
};

struct SDIFormatDescriptor {
    uint32_t limitedRange;       // 0 full, 1 limited
    uint32_t matrix;             // 1 BT.601, 2 BT.709, 0 none
    uint32_t chromaSubsampling;  // 3 4:2:0, 2 4:2:2, 1 4:4:4, 0 none
    uint32_t planeLayout;        // SDIPlaneLayout
    uint32_t components;
    uint32_t bits;
};

// Only asked for codes 0..24.
SDIFormatDescriptor sdiFormatDescriptor(uint32_t code);

// First code of a triple: full range BT.601, second: limited BT.601,
// third: limited BT.709.
constexpr YCbCrConvertType_t sdiConvertType(uint32_t code) {
    return code % 3 == 0 ? YCBCR_BT601_FULL : (code % 3 == 1 ? YCBCR_BT601_LIMITED : YCBCR_BT709_LIMITED);
}

constexpr bool sdiIsTenBit(uint32_t code) { return (code >= 6 && code <= 11) || (code >= 21 && code <= 23); }

// Surface format an import produces: planar 12-bit RGB for the 10-bit codes,
// RGB8 otherwise.
constexpr uint32_t sdiImportSurfaceFormat(uint32_t code) { return sdiIsTenBit(code) ? 13u : 5u; }

// Whether an export of this code can read a source of that surface format:
// the 8-bit kernels read interleaved R, G, B bytes, the 10-bit kernels three
// 16-bit planes.
constexpr bool sdiExportAcceptsSource(uint32_t code, uint32_t surfaceFormat) {
    return sdiIsTenBit(code) ? (surfaceFormat == 13 || surfaceFormat == 14) : surfaceFormat == 5;
}

constexpr uint64_t roundUp4(uint64_t v) { return (v + 3) & ~uint64_t(3); }
constexpr uint64_t roundUp8(uint64_t v) { return (v + 7) & ~uint64_t(7); }
