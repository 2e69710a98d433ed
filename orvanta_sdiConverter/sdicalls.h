// Bodies shared by the exported calls of the four SDI handle kinds; the
// exports themselves live in sdiimportfromhost.cpp, sdiimportfromdevice.cpp,
// sdiexporttohost.cpp and sdiexporttodevice.cpp.
#pragma once

#include "frame.h"
#include "orvanta_sdk.h"
#include "sdiexport.h"
#include "sdiimport.h"
#include "trace.h"
#include "tracerecords.h"

struct SDICallLabels {
    const char* create;
    const char* changeSource;
    const char* copy;
    const char* copy3;
    const char* destroy;
    const char* name;  // "<name>. Destroyed."
};

template <class H>
orvaStatus_t sdiImportCreate(const SDICallLabels& L, bool hostSource, H* handle, uint32_t format, uint32_t maxWidth,
                             uint32_t maxHeight, orvaDeviceSurfaceBufferHandle_t* dstBuffer, const char* file,
                             uint32_t line) {
    return tracedCreate<SDIImportBase>(
        L.create, handle, dstBuffer,
        [&] {
            traceSDIFormat(format);
            traceParamInt("max width", int32_t(maxWidth));
            traceParamInt("max height", int32_t(maxHeight));
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            return createSDIImport(hostSource, format, maxWidth, maxHeight, &dst, file, line);
        });
}

inline orvaStatus_t sdiImportCopy(const SDICallLabels& L, const void* handle, const void* src, uint32_t width,
                                  uint32_t height) {
    return tracedProcess(L.copy, [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("source buffer", src);
        traceParamInt("width", int32_t(width));
        traceParamInt("height", int32_t(height));
        componentOf<SDIImportBase>(handle)->copy(src, width, height);
    });
}

inline orvaStatus_t sdiImportCopy3(const SDICallLabels& L, const void* handle, const orvaChannelDescriptor_t* y,
                                   const orvaChannelDescriptor_t* u, const orvaChannelDescriptor_t* v) {
    return tracedProcess(L.copy3, [&] {
        traceParamPointer("handle", handle);
        traceChannelDescriptor("source Y", y);
        traceChannelDescriptor("source U", u);
        traceChannelDescriptor("source V", v);
        componentOf<SDIImportBase>(handle)->copy3(y, u, v);
    });
}

template <class H>
orvaStatus_t sdiExportCreate(const SDICallLabels& L, bool hostDestination, H* handle, uint32_t format,
                             const uint32_t* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                             orvaDeviceSurfaceBufferHandle_t src, const char* file, uint32_t line) {
    return tracedCreate<SDIExportBase>(
        L.create, handle, nullptr,
        [&] {
            traceSDIFormat(format);
            traceParamInt("max width", int32_t(maxWidth));
            traceParamInt("max height", int32_t(maxHeight));
        },
        [&](orvaDeviceSurfaceBuffer*&) {
            return createSDIExport(hostDestination, format, staticParameters, maxWidth, maxHeight, src, file, line);
        });
}

inline orvaStatus_t sdiExportCopy(const SDICallLabels& L, const void* handle, void* dst, uint32_t* width,
                                  uint32_t* height) {
    return tracedProcess(L.copy, [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("destination pointer", dst);
        componentOf<SDIExportBase>(handle)->copy(dst, width, height);
        traceParamInt("width", int32_t(*width));
        traceParamInt("height", int32_t(*height));
    });
}

inline orvaStatus_t sdiExportCopy3(const SDICallLabels& L, const void* handle, orvaChannelDescriptor_t* y,
                                   orvaChannelDescriptor_t* u, orvaChannelDescriptor_t* v) {
    return tracedProcess(L.copy3, [&] {
        traceParamPointer("handle", handle);
        traceChannelDescriptor("destination Y", y);
        traceChannelDescriptor("destination U", u);
        traceChannelDescriptor("destination V", v);
        componentOf<SDIExportBase>(handle)->copy3(y, u, v);
    });
}
