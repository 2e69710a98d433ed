// Exported calls of the JPEG encoder.
#include <memory>

#include "core/frame.h"
#include "core/tracerecords.h"
#include "jpegencoder.h"
#include "orvanta_sdk.h"

namespace {

// The two overloads give both record types one name, so the templates below pick the matching
// trace call from the type of info alone.
void traceRecord(const orvaJfifInfo_t* info) { traceJfifInfo(info); }
void traceRecord(const orvaJfifInfoAsync_t* info) { traceJfifInfoAsync(info); }

// Shared body of the synchronous and asynchronous calls that take a quality. Record is deduced
// from info, while async is passed separately, so a caller has to keep the two in step: false goes
// with orvaJfifInfo_t and true with orvaJfifInfoAsync_t.
template <class Record>
orvaStatus_t encodeWithQuality(const char* label, orvaJpegEncoderHandle_t handle, uint32_t quality, Record* info,
                               bool async) {
    return tracedProcess(label, [&] {
        traceParamPointer("handle", handle);
        // The cast serves the trace only; encode receives the unsigned value, so 4294967295 would
        // be traced as -1 but passed on unchanged.
        traceParamInt("quality", static_cast<int32_t>(quality));
        traceRecord(info);
        // The handle is resolved inside the lambda and after the tracing, so the trace calls for
        // the arguments come before any work on the encoder.
        componentOf<IEncoder>(handle)->encode(quality, async, info);
    });
}

// Counterpart of encodeWithQuality for caller-supplied quantisation state, with the same pairing
// of Record and async. The label is fixed, so synchronous and asynchronous calls carry the same
// one.
template <class Record>
orvaStatus_t encodeWithTables(orvaJpegEncoderHandle_t handle, orvaJpegQuantState_t* quantState, Record* info,
                              bool async) {
    return tracedProcess("JPEG encoder. Encode", [&] {
        traceParamPointer("handle", handle);
        traceRecord(info);
        traceJpegQuantState(quantState);
        componentOf<IEncoder>(handle)->encodeWithQuantTable(quantState, async, info);
    });
}

}  // namespace

ORVA_API orvaStatus_t orvaJpegEncoderCreate(orvaJpegEncoderHandle_t* handle, uint32_t maxWidth, uint32_t maxHeight,
                                            orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    // The first lambda only traces the arguments and the second builds the encoder; both capture
    // by reference, so they must run before this call returns.
    return tracedCreate<IEncoder>(
        "JPEG encoder. Create", handle, nullptr,
        [&] {
            traceParamInt("max width", static_cast<int32_t>(maxWidth));
            traceParamInt("max height", static_cast<int32_t>(maxHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*&) {
            // The unique_ptr owns the new component from the start, so an exception before it is
            // handed over still frees it. The lambda's own parameter stays unnamed because the
            // captured srcBuffer is used instead.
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

// Forwards directly, without a label or parameter tracing of its own.
ORVA_API orvaStatus_t orvaJpegEncoderGetAllocatedGpuMemorySize(orvaJpegEncoderHandle_t handle, uint32_t* bytes) {
    return componentGetAllocatedGpuMemorySize(handle, bytes);
}

ORVA_API orvaStatus_t orvaJpegEncoderDestroy(orvaJpegEncoderHandle_t handle) {
    return tracedDestroy("JPEG encoder. Destroy", "JPEG encoder", handle);
}

