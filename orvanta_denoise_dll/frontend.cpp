// Exported calls of the denoise component.
#include <cstddef>
#include <memory>

#include "dispatcher.h"
#include "frame.h"
#include "orvanta_denoise.h"
#include "trace.h"

static_assert(sizeof(denoise_static_parameters_t) == 8, "layout of denoise_static_parameters_t");
static_assert(offsetof(denoise_static_parameters_t, thresholdFunction) == 0, "layout of denoise_static_parameters_t");
static_assert(offsetof(denoise_static_parameters_t, wavelet) == 4, "layout of denoise_static_parameters_t");
static_assert(sizeof(denoise_parameters_t) == 160, "layout of denoise_parameters_t");
static_assert(offsetof(denoise_parameters_t, levels) == 0, "layout of denoise_parameters_t");
static_assert(offsetof(denoise_parameters_t, gain) == 4, "layout of denoise_parameters_t");
static_assert(offsetof(denoise_parameters_t, threshold) == 16, "layout of denoise_parameters_t");
static_assert(offsetof(denoise_parameters_t, thresholdsPerLevel) == 28, "layout of denoise_parameters_t");
static_assert(sizeof(orvaDenoiseThresholdFunctionType_t) == 4 && sizeof(orvaDenoiseWaveletType_t) == 4,
              "32-bit enumerations");

namespace {

// Both transform calls: label, arguments, the dispatcher's work, and the
// interface-synchronisation wait.
orvaStatus_t tracedTransform(const char* label,
                             void (Dispatcher::*work)(const denoise_parameters_t*, uint32_t, uint32_t),
                             orvaDenoiseHandle_t handle, denoise_parameters_t* parameters, uint32_t width,
                             uint32_t height) noexcept {
    return tracedProcess(label, [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("denoise parameters", parameters);
        traceParamInt("width", static_cast<int32_t>(width));
        traceParamInt("height", static_cast<int32_t>(height));
        (componentOf<Dispatcher>(handle)->*work)(parameters, width, height);
    });
}

}  // namespace

ORVA_API orvaStatus_t orvaDenoiseCreate(orvaDenoiseHandle_t* handle, orvaSurfaceFormat_t surfaceFmt,
                                        denoise_static_parameters_t* staticParameters, uint32_t maxWidth,
                                        uint32_t maxHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                        orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCreate<Dispatcher>(
        "Denoise. Create", handle, dstBuffer,
        [&] {
            traceSurfaceFormat("surface format", uint32_t(surfaceFmt));
            traceParamPointer("static denoise parameters", staticParameters);
            traceParamInt("max width", static_cast<int32_t>(maxWidth));
            traceParamInt("max height", static_cast<int32_t>(maxHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            if (!dstBuffer) orvaRaise(ORVA_INVALID_VALUE, "frontend", 38);
            return createDispatcher(staticParameters, maxWidth, maxHeight, srcBuffer, dst);
        });
}

ORVA_API orvaStatus_t orvaDenoiseGetAllocatedGpuMemorySize(orvaDenoiseHandle_t handle, uint32_t* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

ORVA_API orvaStatus_t orvaDenoiseChangeSrcBuffer(orvaDenoiseHandle_t handle,
                                                 orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return untracedCall([&] {
        IAttachable* component = componentOf<IAttachable>(handle);
        if (!srcBuffer) orvaRaise(ORVA_INVALID_VALUE, "frontend", 53);
        component->attach(srcBuffer, libraryTraceHandle());
    });
}

ORVA_API orvaStatus_t orvaDenoiseTransform(orvaDenoiseHandle_t handle, denoise_parameters_t* parameters,
                                           uint32_t width, uint32_t height) {
    return tracedTransform("Denoise. Transform", &Dispatcher::transform, handle, parameters, width, height);
}

ORVA_API orvaStatus_t orvaDenoiseTransformBayerPlanes(orvaDenoiseHandle_t handle, denoise_parameters_t* parameters,
                                                      uint32_t width, uint32_t height) {
    return tracedTransform("Denoise. TransformBayerPlanes", &Dispatcher::transformBayerPlanes, handle, parameters,
                           width, height);
}

ORVA_API orvaStatus_t orvaDenoiseDestroy(orvaDenoiseHandle_t handle) {
    return tracedDestroy("Denoise. Destroy", "Denoise", handle);
}
