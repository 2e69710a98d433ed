// Exported calls of the crop component.
#include <memory>

#include "core/frame.h"
#include "core/surfaceformat.h"
#include "crop.h"
#include "orvanta_sdk.h"

// Wraps the crop component in C calls that trace their arguments and return a status. Create
// builds the component and its destination from a source surface; Transform, the source change and
// the size query then work on the handle until Destroy ends it. The destination belongs to the
// component, so it goes with the handle.
ORVA_API orvaStatus_t orvaCropCreate(orvaCropHandle_t* handle, unsigned maxSrcWidth, unsigned maxSrcHeight,
                                     unsigned maxDstWidth, unsigned maxDstHeight,
                                     orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                     orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCreate<orvaCrop>(
        "Crop. Create", handle, dstBuffer,
        [&] {
            traceParamInt("max source width", int32_t(maxSrcWidth));
            traceParamInt("max source height", int32_t(maxSrcHeight));
            traceParamInt("max destination width", int32_t(maxDstWidth));
            traceParamInt("max destination height", int32_t(maxDstHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            // Has to come before the read of surfaceFmt on the next line.
            if (!srcBuffer) orvaRaise(ORVA_INVALID_VALUE, "frontend", 55);
            const uint32_t f = srcBuffer->surfaceFmt;
            // These are the formats launchCrop has kernels for; it would raise an internal error
            // for the rest, but only at the first copying transform.
            if (f > ORVA_RGB8 && !surfaceIsPlanar(f)) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 58);
            // Held by unique_ptr so that a throw from init also frees the destination record if it
            // was already built.
            std::unique_ptr<orvaCrop> c(new orvaCrop);
            c->init(f, maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight, srcBuffer, &dst);
            return c;
        });
}

// transform reads the attached source anew on each call, so a new one takes effect at the next
// transform.
ORVA_API orvaStatus_t orvaCropChangeSrcBuffer(orvaCropHandle_t handle, orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("Crop. Change source buffer", handle, srcBuffer);
}

// The int32_t casts affect the trace alone: 4294967295 is traced as -1 but reaches transform
// unsigned.
ORVA_API orvaStatus_t orvaCropTransform(orvaCropHandle_t handle, unsigned width, unsigned height,
                                        unsigned leftTopCoordsX, unsigned leftTopCoordsY, unsigned croppedWidth,
                                        unsigned croppedHeight) {
    return tracedProcess("Crop. Transform", [&] {
        traceParamPointer("handle", handle);
        traceParamInt("width", int32_t(width));
        traceParamInt("height", int32_t(height));
        traceParamInt("left top x coordinate", int32_t(leftTopCoordsX));
        traceParamInt("left top y coordinate", int32_t(leftTopCoordsY));
        traceParamInt("cropped width", int32_t(croppedWidth));
        traceParamInt("cropped height", int32_t(croppedHeight));
        componentOf<orvaCrop>(handle)->transform(width, height, leftTopCoordsX, leftTopCoordsY, croppedWidth,
                                                 croppedHeight);
    });
}

ORVA_API orvaStatus_t orvaCropGetAllocatedGpuMemorySize(orvaCropHandle_t handle, unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

ORVA_API orvaStatus_t orvaCropDestroy(orvaCropHandle_t handle) {
    return tracedDestroy("Crop. Destroy", "Crop", handle);
}
