// Exported calls of the resizer.
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/apienum.h"
#include "core/frame.h"
#include "core/tracerecords.h"
#include "orvanta_sdk.h"
#include "resizer.h"

// The first lambda logs the arguments and the second validates them, picks a component by the
// source's surface format and initializes it. A raise in init destroys the component through its
// unique_ptr.
ORVA_API orvaStatus_t orvaResizerCreate(orvaResizerHandle_t* handle, unsigned maxSrcWidth, unsigned maxSrcHeight,
                                        unsigned maxDstWidth, unsigned maxDstHeight, double maxScaleFactor,
                                        float shiftX, float shiftY, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                        orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCreate<IResizer>(
        "Resize. Create", handle, dstBuffer,
        [&] {
            traceParamInt("max source width", int32_t(maxSrcWidth));
            traceParamInt("max source height", int32_t(maxSrcHeight));
            traceParamInt("max destination width", int32_t(maxDstWidth));
            traceParamInt("max destination height", int32_t(maxDstHeight));
            // The factor is formatted here to get three decimals, and only when a trace is open,
            // so a normal run skips the work. snprintf cuts off text that would not fit the 64
            // bytes.
            if (traceIsOpen()) {
                char text[64];
                std::snprintf(text, sizeof text, "%.3f", maxScaleFactor);
                traceFormatText("\tmax scale factor: %s\n", text);
            }
            traceParamFloat("shift X", shiftX);
            traceParamFloat("shift Y", shiftY);
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            // The sizes are unsigned, so a negative number passed by a caller arrives as a huge
            // one and is refused here.
            if (maxSrcWidth > 65535 || maxSrcHeight > 65535) orvaRaise(ORVA_INVALID_SIZE, "frontend", 48);
            if (maxDstWidth > 65535 || maxDstHeight > 65535) orvaRaise(ORVA_INVALID_SIZE, "frontend", 51);
            // Only a positive factor of at most 40 gives a working plan (NaN fails both tests).
            if (!(maxScaleFactor > 0.0 && maxScaleFactor <= 40.0)) orvaRaise(ORVA_INVALID_VALUE, "frontend", 54);
            // These are lower limits on the maximum sizes, not on the frames given to Transform:
            // 32 is accepted, 31 is refused.
            if (maxSrcWidth < 32 || maxSrcHeight < 32) orvaRaise(ORVA_INVALID_VALUE, "frontend", 57);
            if (maxDstWidth < 32 || maxDstHeight < 32) orvaRaise(ORVA_INVALID_VALUE, "frontend", 61);
            // Must come before the next statement, which reads the format through this pointer.
            if (!srcBuffer) orvaRaise(ORVA_INVALID_VALUE, "frontend", 70);
            // The component is chosen once, for the format the source has now; a null result means
            // that there is no resizer for that format.
            std::unique_ptr<IResizer> c = createResizerComponent(srcBuffer->surfaceFmt);
            if (!c) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 77);
            c->init(maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight, maxScaleFactor, shiftX, shiftY, srcBuffer,
                    &dst);
            return c;
        });
}

ORVA_API orvaStatus_t orvaResizerChangeSrcBuffer(orvaResizerHandle_t handle,
                                                 orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("Resize. Change source buffer", handle, srcBuffer);
}

namespace {
// Logs what the two Transform calls have in common; each adds its own height, as a result in one
// and as an argument in the other.
void traceTransformArgs(const void* handle, uint32_t type, unsigned width, unsigned height, unsigned resizedWidth) {
    traceParamPointer("handle", handle);
    traceResizeType(type);
    traceParamInt("width", int32_t(width));
    traceParamInt("height", int32_t(height));
    traceParamInt("resized width", int32_t(resizedWidth));
}
}  // namespace

// The caller gives the width only, and the matching height is returned through resizedHeight,
// which is written only after transform has succeeded.
ORVA_API orvaStatus_t orvaResizerTransform(orvaResizerHandle_t handle, orvaResizeType_t resizeType, unsigned width,
                                           unsigned height, unsigned resizedWidth, unsigned* resizedHeight) {
    return tracedProcess("Resize. Transform", [&] {
        // Converted first so that the same integer is logged and passed on.
        const uint32_t type = apiEnumValue(resizeType);
        traceTransformArgs(handle, type, width, height, resizedWidth);
        IResizer* resizer = componentOf<IResizer>(handle);
        // Tested before transform, so no work is started for a call that has nowhere to put its
        // result.
        if (!resizedHeight) orvaRaise(ORVA_INVALID_VALUE, "frontend", 120);
        // The 0 stands where the stretch call passes a height, since here the height is the
        // result.
        const uint32_t h = resizer->transform(type, width, height, resizedWidth, 0);
        *resizedHeight = h;
        traceParamInt("calculated resized height", int32_t(h));
    });
}

// Takes both destination sizes from the caller, so the height that transform returns is ignored.
ORVA_API orvaStatus_t orvaResizerTransformStretch(orvaResizerHandle_t handle, orvaResizeType_t resizeType,
                                                  unsigned width, unsigned height, unsigned resizedWidth,
                                                  unsigned resizedHeight) {
    return tracedProcess("Resize. Transform Stretch", [&] {
        const uint32_t type = apiEnumValue(resizeType);
        traceTransformArgs(handle, type, width, height, resizedWidth);
        traceParamInt("resized height", int32_t(resizedHeight));
        // Resolved after logging, so the trace holds the arguments even when the handle is
        // refused.
        componentOf<IResizer>(handle)->transform(type, width, height, resizedWidth, resizedHeight);
    });
}

ORVA_API orvaStatus_t orvaResizerGetAllocatedGpuMemorySize(orvaResizerHandle_t handle, unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

ORVA_API orvaStatus_t orvaResizerDestroy(orvaResizerHandle_t handle) {
    return tracedDestroy("Resize. Destroy", "Resize", handle);
}
