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
