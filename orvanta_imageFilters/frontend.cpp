// Exported calls of the image-filter component.
#include <memory>

#include "apienum.h"
#include "core/frame.h"
#include "core/tracerecords.h"
#include "imagefilterfactory.h"
#include "orvanta_sdk.h"

// The first lambda records the arguments and the second builds the filter. A null srcBuffer or
// dstBuffer raises ORVA_INVALID_VALUE in the second, before the factory runs.
ORVA_API orvaStatus_t orvaImageFilterCreate(orvaImageFiltersHandle_t* handle, orvaImageFilterType_t filterType,
                                            void* staticParameters, unsigned maxWidth, unsigned maxHeight,
                                            orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    const uint32_t type = apiEnumValue(filterType);
    return tracedCreate<IImageFilter>(
        "Image filter. Create", handle, dstBuffer,
        [&] {
            traceImageFilterType(type);
            traceParamPointer("filter parameters", staticParameters);
            // The cast affects the trace only: a width of 4294967295 is recorded as -1, while the
            // factory below receives the unsigned value.
            traceParamInt("max width", static_cast<int32_t>(maxWidth));
            traceParamInt("max height", static_cast<int32_t>(maxHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            // Refused before anything is built: nothing to read a format from
            // or to hand the destination to.
            if (!srcBuffer || !dstBuffer) orvaRaise(ORVA_INVALID_VALUE, "frontend", 460);
            // Owns whatever the factory has stored if an exception leaves this lambda; on success
            // the return moves ownership to tracedCreate.
            std::unique_ptr<IImageFilter> filter;
            // The factory gets the address of tracedCreate's dst, not the caller's dstBuffer,
            // which this lambda only tests for null.
            createImageFilterComponent(filter, type, staticParameters, maxWidth, maxHeight, srcBuffer, &dst);
            return filter;
        });
}

// Handle and buffer are passed on unexamined, and the helper's status is returned as it is.
ORVA_API orvaStatus_t orvaImageFiltersChangeSrcBuffer(orvaImageFiltersHandle_t handle,
                                                      orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("Image filter. Change source buffer", handle, srcBuffer);
}

ORVA_API orvaStatus_t orvaImageFiltersTransform(orvaImageFiltersHandle_t handle, void* dynamicParameters,
                                                unsigned width, unsigned height) {
    return tracedProcess("Image filter. Transform", [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("filter parameters", dynamicParameters);
        traceParamInt("width", static_cast<int32_t>(width));
        traceParamInt("height", static_cast<int32_t>(height));
        // Looked up after the four trace calls, so the arguments are recorded even when the lookup
        // or the transform raises. Being inside the lambda, such an exception passes through
        // tracedProcess first.
        componentOf<IImageFilter>(handle)->transform(dynamicParameters, width, height);
    });
}

ORVA_API orvaStatus_t orvaImageFiltersDestroy(orvaImageFiltersHandle_t handle) {
    return tracedDestroy("Image filter. Destroy", "Image filter", handle);
}

// Takes no trace label, unlike the other calls here; the helper's status is returned unchanged.
ORVA_API orvaStatus_t orvaImageFiltersGetAllocatedGpuMemorySize(orvaImageFiltersHandle_t handle,
                                                                unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}
