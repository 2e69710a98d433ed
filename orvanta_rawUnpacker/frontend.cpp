// Exports of the packed 12-bit raw unpacker.
#include <memory>

#include "frame.h"
#include "apienum.h"
#include "orvanta_sdk.h"
#include "rawunpacker.h"
#include "trace.h"
#include "tracerecords.h"

// The format code travels as a plain uint32_t behind the exported call, so the enum must have
// exactly that size.
static_assert(sizeof(orvaRawFormat_t) == 4, "32-bit raw format code");

// The first lambda only logs the arguments; the second checks them and builds the component, whose
// output surface comes back through dst.
ORVA_API orvaStatus_t orvaRawUnpackerCreate(orvaRawUnpackerHandle_t* handle, orvaRawFormat_t rawFormat,
                                            orvaSurfaceFormat_t surfaceFmt, uint32_t maxWidth, uint32_t maxHeight,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    // Both codes become integers up front, so a value that is no enumerator can still be logged
    // and then reaches the default case of the switch.
    const uint32_t raw = apiEnumValue(rawFormat), surface = apiEnumValue(surfaceFmt);
    return tracedCreate<IRawUnpacker>(
        "Raw unpacker. Create", handle, dstBuffer,
        [&] {
            traceRawFormat(raw);
            traceSurfaceFormat("surface format", surface);
            traceParamInt("max width", static_cast<int32_t>(maxWidth));
            traceParamInt("max height", static_cast<int32_t>(maxHeight));
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            // Both packings yield only ORVA_I12. The cases stay apart because each raises with its
            // own position number.
            switch (raw) {
                case ORVA_RAW_XIMEA_12:
                    if (surface != ORVA_I12) orvaRaise(ORVA_INVALID_VALUE, "frontend", 48);
                    break;
                case ORVA_RAW_POINT_GRAY_12:
                    if (surface != ORVA_I12) orvaRaise(ORVA_INVALID_VALUE, "frontend", 55);
                    break;
                default: orvaRaise(ORVA_INVALID_VALUE, "frontend", 59);
            }
            // One class serves both packings: the format is a run-time argument of init, and the
            // kernel variant is picked at launch.
            std::unique_ptr<IRawUnpacker> unpacker = std::make_unique<orvaRawUnpacker<SurfaceTrait<2>>>();
            // If init raises, the unique_ptr destroys the half-built unpacker.
            unpacker->init(raw, maxWidth, maxHeight, dst);
            return unpacker;
        });
}

ORVA_API orvaStatus_t orvaRawUnpackerDecode(orvaRawUnpackerHandle_t handle, const void* src, uint32_t width,
                                            uint32_t height) {
    // The arguments are logged before the handle is resolved, so a call with a bad handle still
    // leaves its values in the trace.
    return tracedProcess("Raw unpacker. Decode", [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("source buffer", src);
        traceParamInt("width", static_cast<int32_t>(width));
        traceParamInt("height", static_cast<int32_t>(height));
        componentOf<IRawUnpacker>(handle)->decode(src, width, height);
    });
}

ORVA_API orvaStatus_t orvaRawUnpackerDestroy(orvaRawUnpackerHandle_t handle) {
    return tracedDestroy("Raw unpacker. Destroy", "Raw unpacker", handle);
}

ORVA_API orvaStatus_t orvaRawUnpackerGetAllocatedGpuMemorySize(orvaRawUnpackerHandle_t handle,
                                                               uint32_t* requestedGpuSizeInBytes) {
    return componentGetAllocatedGpuMemorySize(handle, requestedGpuSizeInBytes);
}
