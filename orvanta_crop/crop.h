// The crop component: a rectangle of the source copied into its own
// destination, or, for a rectangle covering the whole source, the
// destination made a view of the source.
#pragma once

#include <cstdint>

#include "core/component.h"
#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"

class orvaCrop : public AttachableComponent {
public:
    orvaCrop() : AttachableComponent(nullptr) {}
    ~orvaCrop() override;

    // Create's checks on src (not null, of a served format), then the
    // destination record and the one device allocation; *dst receives the
    // destination.
    virtual void init(uint32_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t maxDstWidth,
                      uint32_t maxDstHeight, orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst);
    virtual void transform(uint32_t width, uint32_t height, uint32_t leftTopCoordsX, uint32_t leftTopCoordsY,
                           uint32_t croppedWidth, uint32_t croppedHeight);

    orvaDeviceSurfaceBuffer* destination = nullptr;  // owned
    // Where the component's own destination buffer lies in its space.
    DeviceBuffer<uint8_t> outputBuffer;

protected:
    void planMemory() override;

private:
    uint32_t maxSrcWidth_ = 0, maxSrcHeight_ = 0;
};

// Copies croppedHeight rows of dPW words from the rectangle whose left-top
// pixel is (x, y) into the destination planes, one launch per plane; a
// failed launch traces "Crop" and raises 14.  Pitches in bytes.
struct GeometryPlanes;
void launchCrop(uint32_t format, const GeometryPlanes& planes, uint32_t srcPitch, uint32_t dstPitch, uint32_t x,
                uint32_t y, uint32_t dPW, uint32_t croppedHeight);
