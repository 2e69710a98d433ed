// The resizer component: a Lanczos-3 resize of the source into its own
// output buffer, or, for the same size, the destination made a view of the
// source's memory.
#pragma once

#include <cstdint>
#include <memory>

#include "core/component.h"
#include "core/orvadevicesurfacebuffer.h"
#include "resizeplan.h"

class IResizer : public virtual IAttachable {
public:
    // Create's checks and construction; dstBuffer receives the destination
    // record once everything succeeded (the warm-up run included).
    virtual void init(uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t maxDstWidth, uint32_t maxDstHeight,
                      double maxScaleFactor, float shiftX, float shiftY, orvaDeviceSurfaceBuffer* source,
                      orvaDeviceSurfaceBuffer** dstBuffer) = 0;
    // resizedHeight 0 keeps the aspect ratio; returns the destination height.
    virtual uint32_t transform(uint32_t resizeType, uint32_t width, uint32_t height, uint32_t resizedWidth,
                               uint32_t resizedHeight) = 0;
};

template <class Trait>
class orvaResizer : public AttachableComponent, public virtual IResizer {
public:
    orvaResizer() : AttachableComponent(nullptr) {}
    ~orvaResizer() override;

    void init(uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t maxDstWidth, uint32_t maxDstHeight,
              double maxScaleFactor, float shiftX, float shiftY, orvaDeviceSurfaceBuffer* source,
              orvaDeviceSurfaceBuffer** dstBuffer) override;
    uint32_t transform(uint32_t resizeType, uint32_t width, uint32_t height, uint32_t resizedWidth,
                       uint32_t resizedHeight) override;
    // Component bytes plus the plan's device allocation.
    void getAllocatedGpuMemorySize(uint32_t* bytes) override;
    // A source change that also checks the current size against width x
    // height and the attached source's (no export calls it).
    virtual void attachWithSize(uint32_t width, uint32_t height, orvaDeviceSurfaceBuffer* newSource);

    double maxScaleFactor = 0.0;
    std::unique_ptr<ResizePlan> plan;
    orvaDeviceSurfaceBuffer* destination = nullptr;     // owned; handed to the application
    orvaDeviceSurfaceBuffer* ownDestination = nullptr;  // owned; the output buffer's layout
    DeviceBuffer<uint8_t> outputBuffer;

protected:
    void planMemory() override;

private:
    void runPlanes(const orvaDeviceSurfaceBuffer& src, const orvaDeviceSurfaceBuffer& dst, double scaleX,
                   double scaleY);
    uint32_t maxDstWidth_ = 0, maxDstHeight_ = 0;
};

// The component of the source's format (0, 2, 4, 5, 13, 14), not yet
// initialised; null for any other format.
std::unique_ptr<IResizer> createResizerComponent(uint32_t format);
