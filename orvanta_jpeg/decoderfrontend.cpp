// Exported calls of the JPEG decoder.
#include <memory>

#include "core/frame.h"
#include "core/streamglobal.h"
#include "core/tracerecords.h"
#include "jpegdecoder.h"
#include "orvanta_sdk.h"

// Two lambdas split the work: the first traces the parameters, the second builds the decoder and
// hands its ownership back as a unique_ptr, with dst filled in by the component factory.
ORVA_API orvaStatus_t orvaJpegDecoderCreate(orvaJpegDecoderHandle_t* handle, orvaSurfaceFormat_t surfaceFmt,
                                            uint32_t maxWidth, uint32_t maxHeight, bool checkBytestream,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCreate<IDecoder>(
        "JPEG decoder. Create", handle, dstBuffer,
        [&] {
            traceSurfaceFormat("surface format", static_cast<uint32_t>(surfaceFmt));
            // The trace takes signed values, so a width of 4294967295 is passed to it as -1; the
            // factory below still gets the unsigned number.
            traceParamInt("max width", static_cast<int32_t>(maxWidth));
            traceParamInt("max height", static_cast<int32_t>(maxHeight));
            traceParamBool("check Bytestream", checkBytestream);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            // Checked ahead of the factory call, so no decoder is built when there is nowhere to
            // return the destination surface.
            if (!dstBuffer) orvaRaise(ORVA_INVALID_VALUE, "frontend", 99);
            return std::unique_ptr<IDecoder>(createJpegDecoderComponent(static_cast<uint32_t>(surfaceFmt), maxWidth,
                                                                        maxHeight, checkBytestream, &dst));
        });
}

ORVA_API orvaStatus_t orvaJpegDecode(orvaJpegDecoderHandle_t handle, orvaJfifInfo_t* info) {
    return tracedProcess("JPEG decoder. Decode", [&] {
        traceParamPointer("handle", handle);
        componentOf<IDecoder>(handle)->decode(info);
        // Waits for the work queued on the global stream, so info is traced, and the call returns,
        // only after that.
        synchronizeGlobalStream();
        traceJfifInfo(info);
    });
}

// Passes no trace label, unlike the other calls here.
ORVA_API orvaStatus_t orvaJpegDecoderGetAllocatedGpuMemorySize(orvaJpegDecoderHandle_t handle, uint32_t* bytes) {
    return componentGetAllocatedGpuMemorySize(handle, bytes);
}

ORVA_API orvaStatus_t orvaJpegDecoderDestroy(orvaJpegDecoderHandle_t handle) {
    return tracedDestroy("JPEG decoder. Destroy", "JPEG decoder", handle);
}

