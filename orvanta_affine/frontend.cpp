// Exported calls of the affine component.
#include <memory>

#include "affinebase.h"
#include "core/apienum.h"
#include "core/frame.h"
#include "core/tracerecords.h"
#include "geometrylaunch.h"
#include "orvanta_sdk.h"

ORVA_API orvaStatus_t orvaAffineCreate(orvaAffineHandle_t* handle, unsigned affineTransformMask,
                                       unsigned maxWidth, unsigned maxHeight,
                                       orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                       orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCreate<AffineBase>(
        "Affine. Create", handle, dstBuffer,
        [&] {
            traceParamInt("affine transforms", int32_t(affineTransformMask));
            traceParamInt("max width", int32_t(maxWidth));
            traceParamInt("max height", int32_t(maxHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            if (!srcBuffer) orvaRaise(ORVA_INVALID_VALUE, "frontend", 50);
            if (geometryPlanes(srcBuffer->surfaceFmt) == 0) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 54);
            std::unique_ptr<AffineBase> c(new AffineBase);
            c->init(affineTransformMask, maxWidth, maxHeight, srcBuffer);
            dst = c->destination;
            return c;
        });
}

ORVA_API orvaStatus_t orvaAffineChangeSrcBuffer(orvaAffineHandle_t handle, orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("Affine. Change source buffer", handle, srcBuffer);
}

ORVA_API orvaStatus_t orvaAffineTransform(orvaAffineHandle_t handle, orvaAffineType_t affineType, unsigned width,
                                          unsigned height) {
    return tracedProcess("Affine. Transform", [&] {
        traceParamPointer("handle", handle);
        const uint32_t type = apiEnumValue(affineType);
        traceAffineType("affine type", type);
        traceParamInt("width", int32_t(width));
        traceParamInt("height", int32_t(height));
        componentOf<AffineBase>(handle)->transform(type, width, height);
    });
}

ORVA_API orvaStatus_t orvaAffineGetAllocatedGpuMemorySize(orvaAffineHandle_t handle, unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

ORVA_API orvaStatus_t orvaAffineDestroy(orvaAffineHandle_t handle) {
    return tracedDestroy("Affine. Destroy", "Affine", handle);
}
