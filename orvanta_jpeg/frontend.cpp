// Exported calls of the JPEG encoder.
#include <memory>

#include "core/frame.h"
#if __has_include("core/tracerecords.h")
#include "core/tracerecords.h"
#define ORVA_HAVE_TRACE_RECORDS 1
#endif
#include "jpegencoder.h"
#include "orvanta_sdk.h"

namespace {

template <class Record>
void traceRecord(const Record* info) {
#ifdef ORVA_HAVE_TRACE_RECORDS
    if constexpr (std::is_same_v<Record, orvaJfifInfo_t>)
        traceJfifInfo(info);
    else
        traceJfifInfoAsync(info);
#else
    (void)info;
#endif
}

void traceQuantState(const orvaJpegQuantState_t* q) {
#ifdef ORVA_HAVE_TRACE_RECORDS
    traceJpegQuantState(q);
#else
    (void)q;
#endif
}

template <class Record>
orvaStatus_t encodeWithQuality(const char* label, orvaJpegEncoderHandle_t handle, uint32_t quality, Record* info,
                               bool async) {
    return tracedProcess(label, [&] {
        traceParamPointer("handle", handle);
        traceParamInt("quality", static_cast<int32_t>(quality));
        if (info) traceRecord(info);
        componentOf<IEncoder>(handle)->encode(quality, async, info);
    });
}

template <class Record>
orvaStatus_t encodeWithTables(orvaJpegEncoderHandle_t handle, orvaJpegQuantState_t* quantState, Record* info,
                              bool async) {
    return tracedProcess("JPEG encoder. Encode", [&] {
        traceParamPointer("handle", handle);
        if (info) traceRecord(info);
        if (quantState) traceQuantState(quantState);
        componentOf<IEncoder>(handle)->encodeWithQuantTable(quantState, async, info);
    });
}

}  // namespace

extern "C" {

ORVA_API orvaStatus_t orvaJpegEncoderCreate(orvaJpegEncoderHandle_t* handle, uint32_t maxWidth, uint32_t maxHeight,
                                            orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedCreate<IEncoder>(
        "JPEG encoder. Create", handle, nullptr,
        [&] {
            traceParamInt("max width", static_cast<int32_t>(maxWidth));
            traceParamInt("max height", static_cast<int32_t>(maxHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*&) {
            return std::unique_ptr<IEncoder>(createJpegEncoderComponent(maxWidth, maxHeight, srcBuffer));
        });
}

ORVA_API orvaStatus_t orvaJpegEncoderChangeSrcBuffer(orvaJpegEncoderHandle_t handle,
                                                     orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("JPEG Encoder. Change source buffer", handle, srcBuffer);
}

ORVA_API orvaStatus_t orvaJpegEncode(orvaJpegEncoderHandle_t handle, uint32_t quality, orvaJfifInfo_t* info) {
    return encodeWithQuality("JPEG encoder. Encode", handle, quality, info, false);
}

ORVA_API orvaStatus_t orvaJpegEncodeAsync(orvaJpegEncoderHandle_t handle, uint32_t quality,
                                          orvaJfifInfoAsync_t* info) {
    return encodeWithQuality("JPEG encoder. Encode async", handle, quality, info, true);
}

ORVA_API orvaStatus_t orvaJpegEncodeWithQuantTable(orvaJpegEncoderHandle_t handle, orvaJpegQuantState_t* quantState,
                                                   orvaJfifInfo_t* info) {
    return encodeWithTables(handle, quantState, info, false);
}

ORVA_API orvaStatus_t orvaJpegEncodeAsyncWithQuantTable(orvaJpegEncoderHandle_t handle,
                                                        orvaJpegQuantState_t* quantState, orvaJfifInfoAsync_t* info) {
    return encodeWithTables(handle, quantState, info, true);
}

ORVA_API orvaStatus_t orvaJpegEncoderGetAllocatedGpuMemorySize(orvaJpegEncoderHandle_t handle, uint32_t* bytes) {
    return componentGetAllocatedGpuMemorySize(handle, bytes);
}

ORVA_API orvaStatus_t orvaJpegEncoderDestroy(orvaJpegEncoderHandle_t handle) {
    return tracedDestroy("JPEG encoder. Destroy", "JPEG encoder", handle);
}

}  // extern "C"
