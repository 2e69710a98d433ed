/*
 * Derives the descriptor of a format code by arithmetic on the code, and pins the struct sizes and
 * offsets at compile time.
 */
#include "sdiformat.h"

#include <cstddef>

static_assert(sizeof(orvaSDIFormat_t) == 4, "orvaSDIFormat_t is a 32-bit code");
static_assert(sizeof(orvaChannelDescriptor_t) == 24, "orvaChannelDescriptor_t is 24 bytes");
static_assert(offsetof(orvaChannelDescriptor_t, data) == 0, "data at 0");
static_assert(offsetof(orvaChannelDescriptor_t, width) == 8, "width at 8");
static_assert(offsetof(orvaChannelDescriptor_t, pitch) == 12, "pitch at 12");
static_assert(offsetof(orvaChannelDescriptor_t, height) == 16, "height at 16");
static_assert(sizeof(SDIFormatDescriptor) == 24, "six 32-bit fields");

SDIFormatDescriptor sdiFormatDescriptor(uint32_t code) {
    SDIFormatDescriptor d{};
    // Code 24 must leave early: 24 % 3 is 0, so the rules below would give it matrix 1 and
    // subsampling 1.
    if (code == 24) {
        d.limitedRange = 0;
        d.matrix = 0;
        d.chromaSubsampling = 0;
        d.planeLayout = SDI_PACKED;
        d.components = 3;
        d.bits = 8;
        return d;
    }
    d.limitedRange = code % 3 == 0 ? 0u : 1u;
    d.matrix = code % 3 == 2 ? 2u : 1u;
    d.chromaSubsampling = code <= 11 ? 3u : (code <= 17 ? 2u : 1u);
    // Codes 12 to 17 reach the last branch. Code 7, for example, comes out semi-planar, 4:2:0,
    // limited BT.601 and 10-bit.
    if (code <= 2 || (code >= 9 && code <= 11) || (code >= 18 && code <= 23))
        d.planeLayout = SDI_PLANAR;
    else if (code >= 3 && code <= 8)
        d.planeLayout = SDI_SEMI_PLANAR;
    else
        d.planeLayout = SDI_PACKED;
    d.components = 3;
    d.bits = sdiIsTenBit(code) ? 10u : 8u;
    return d;
}
