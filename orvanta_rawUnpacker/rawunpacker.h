// Packed 12-bit raw unpacker: a host frame of packed 12-bit samples is
// uploaded into a staging buffer and unpacked into an I12 surface.
#pragma once

#include <cstdint>

#include "component.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta/orva_convert_types.h"
#include "surfaceformat.h"

// Device staging buffer of one packed frame.
struct RawStagingBuffer {
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    uint32_t maxPitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    float bytesPerPixel = 1.5f;
    DeviceBuffer<uint8_t> memory;
};

// Bytes of one packed row of width pixels: 1.5 x width (width even).
inline uint64_t rawRowBytes(uint32_t width) { return (uint64_t(width) * 3) / 2; }
// Staging pitch: ceil(1.5 x width) rounded up to a multiple of 4.
inline uint32_t rawStagingPitch(uint32_t width) {
    return static_cast<uint32_t>(((uint64_t(width) * 3 + 1) / 2 + 3) & ~uint64_t(3));
}

class IRawUnpacker : public BaseComponent {
public:
    virtual void init(uint32_t rawFormat, uint32_t maxWidth, uint32_t maxHeight,
                      orvaDeviceSurfaceBuffer*& dst) = 0;
    virtual void decode(const void* hostSrc, uint32_t width, uint32_t height) = 0;
};

template <class Trait>
class orvaRawUnpacker : public IRawUnpacker {
public:
    ~orvaRawUnpacker() override;
    void init(uint32_t rawFormat, uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer*& dst) override;
    void decode(const void* hostSrc, uint32_t width, uint32_t height) override;

    uint32_t rawFormat = 0;
    RawStagingBuffer* staging = nullptr;       // owned
    orvaDeviceSurfaceBuffer* destination = nullptr;  // owned

protected:
    void planMemory() override;
};

// Unpacks height rows of the staging buffer into the destination
// (pitches in bytes) on the per-thread stream; label "Raw12Unpack".
int launchRaw12Unpack(uint32_t rawFormat, void* dst, uint32_t dstPitch, const void* src, uint32_t srcPitch,
                      uint32_t width, uint32_t height);
