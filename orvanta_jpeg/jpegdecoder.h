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

// What tests look at inside a decoder after a decode: the coefficient planes
// (element (p x 64 + zigzag index) x stride + MCU, p the block position in
// the frame order of the MCU), and the number of custom decode-table builds.
struct JpegDecoderProbe {
    const int16_t* coefficients;
    uint32_t stride;
    uint32_t mcuCount;
    uint32_t customBuilds;
};
JpegDecoderProbe probeJpegDecoder(IDecoder* decoder);
