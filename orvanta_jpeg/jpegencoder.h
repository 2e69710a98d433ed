// The JPEG encoder component: interface and creation by source format.
#pragma once

#include <cstdint>

#include "component.h"
#include "orvanta/orva_jpeg_types.h"

class IEncoder : public virtual IAttachable, public virtual IAllocatable {
public:
    virtual void init(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source) = 0;
    // record: orvaJfifInfo_t* when async is false, orvaJfifInfoAsync_t* when true.
    virtual void encodeWithQuantTable(const orvaJpegQuantState_t* quantState, bool async, void* record) = 0;
    virtual void encode(uint32_t quality, bool async, void* record) = 0;
};

// Builds JpegEncoder<SurfaceTrait<N>> for the source formats 0, 2, 5 and 13
// (any other: 7, frontend 51) and initialises it.
IEncoder* createJpegEncoderComponent(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source);

// Largest stream an encoder of this maximum size produces (64-bit).
uint64_t jpegEncoderMaxStreamBytes(uint32_t maxWidth, uint32_t maxHeight);
