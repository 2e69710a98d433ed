// The JPEG decoder component: interface and creation by destination format.
#pragma once

#include <cstdint>

#include "component.h"
#include "orvanta/orva_jpeg_types.h"

class IDecoder : public virtual IAllocatable {
public:
    // Decodes one image into the destination surface; the record is only read.
    virtual void decode(const orvaJfifInfo_t* info) = 0;
};

// Builds JpegDecoder<SurfaceTrait<N>> for the destination formats 0, 5, 10,
// 11 and 12 (any other: 15, frontend 101) and writes its destination surface
// to *dst.
IDecoder* createJpegDecoderComponent(uint32_t surfaceFmt, uint32_t maxWidth, uint32_t maxHeight,
                                     bool checkBytestream, orvaDeviceSurfaceBuffer** dst);

// What tests look at inside a decoder after a decode: the coefficients
// (block p of MCU m, p in the frame order of the MCU, at (m x blocksPerMcu +
// p) x 64 in natural order; its DC value at dc[p x stride + m]), and the
// number of custom decode-table builds.
struct JpegDecoderProbe {
    const int16_t* coefficients;
    const int16_t* dc;
    uint32_t stride;
    uint32_t blocksPerMcu;
    uint32_t mcuCount;
    uint32_t customBuilds;
};
// Coefficient at natural index n of block p of MCU m.
inline int16_t probeCoefficient(const JpegDecoderProbe& p, uint64_t m, uint32_t pos, uint32_t n) {
    return n == 0 ? p.dc[uint64_t(pos) * p.stride + m] : p.coefficients[(m * p.blocksPerMcu + pos) * 64 + n];
}
JpegDecoderProbe probeJpegDecoder(IDecoder* decoder);
