// The affine component: flip, flop and rotations of a source surface into
// a destination whose maximum size admits every transform of its mask.
#pragma once

#include <cstdint>

#include "core/component.h"
#include "core/orvadevicesurfacebuffer.h"

class AffineBase : public AttachableComponent {
public:
    AffineBase() : AttachableComponent(nullptr) {}
    ~AffineBase() override;

    // Create's checks and construction on src (not null, of a served
    // format); plans the destination and makes the one device allocation.
    void init(uint32_t mask, uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* src);
    void transform(uint32_t type, uint32_t width, uint32_t height);

    // Allowed types: the creation mask, or 7 (flip, flop, rotation 180) for 0.
    uint32_t transformMask = 0;
    // The record handed to the application: the component's own buffer, or
    // after a type-0 transform the source's memory.
    orvaDeviceSurfaceBuffer* destination = nullptr;
    // The layout and memory of the component's own buffer.
    orvaDeviceSurfaceBuffer* ownDestination = nullptr;

protected:
    void planMemory() override;

private:
    bool allows(uint32_t type) const;
    uint32_t maxWidth_ = 0, maxHeight_ = 0;
};
