// The surface record: an image in device memory described by the library.
#pragma once

#include <cstdint>

#include "memspace.h"
#include "surfaceformat.h"

struct orvaDeviceSurfaceBuffer {
    uint32_t surfaceFmt = 0;
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    uint32_t maxPitch = 0;
    uint32_t pitchAlignment = 4;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    float bytesPerChannel = 0.0f;
    uint32_t channels = 0;
    DeviceBuffer<uint8_t> memory;

    orvaDeviceSurfaceBuffer(uint32_t maxWidth, uint32_t maxHeight, uint32_t format);
    explicit orvaDeviceSurfaceBuffer(const orvaDeviceSurfaceBuffer* like);
    orvaDeviceSurfaceBuffer(const orvaDeviceSurfaceBuffer* like, uint32_t maxWidth, uint32_t maxHeight);

    // Current size; above the maximum raises 9 (orvadevicesurfacebuffer, 99).
    void setSize(uint32_t width, uint32_t height);
    // Device address of the first byte; no memory raises 14 (memspace, 152).
    uint8_t* data() const;
    // Planes 1 and 2 of the planar formats 13 and 14; null for other formats.
    uint8_t* plane1() const;
    uint8_t* plane2() const;
    // This record becomes a view of source's memory under another format.
    void makeView(const orvaDeviceSurfaceBuffer* source, uint32_t format, uint64_t extraOffset);

    // Reserves the surface's pixels (all planes) in a component's space.
    void placeIn(MemSpace& space);

    uint64_t imageBytes() const;  // maximum-size bytes, all planes
};
