// Exports of the SDI export to host memory.
#include "sdicalls.h"

namespace {
// Copy3 traces the same label as Copy.
constexpr SDICallLabels kLabels{"SDI Export to host. Create", "SDI Export to host. Change source buffer",
                                "SDI Export to host. Copy", "SDI Export to host. Copy",
                                "SDI Export to host. Destroy", "SDI Export to host"};
}  // namespace

// Hands the arguments on untouched. The file name and the 81 are plain literals, so moving this
// function does not change them.
ORVA_API orvaStatus_t orvaSDIExportToHostCreate(orvaSDIExportToHostHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                unsigned* staticParameters, unsigned maxWidth, unsigned maxHeight,
                                                orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return sdiExportCreate(kLabels, true, handle, sdiFmt, staticParameters, maxWidth, maxHeight, srcBuffer,
                           "sdiexporttohost", 81);
}

// Passes the changeSource label alone, where destroy also passes the component name.
ORVA_API orvaStatus_t orvaSDIExportToHostChangeSrcBuffer(orvaSDIExportToHostHandle_t handle,
                                                         orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer(kLabels.changeSource, handle, srcBuffer);
}

// Width and height are pointers here, unlike the values an import copy takes; they are handed on
// without being read, so a null gets past this wrapper.
ORVA_API orvaStatus_t orvaSDIExportToHostCopy(orvaSDIExportToHostHandle_t handle, void* h_dst, unsigned* width,
                                              unsigned* height) {
    return sdiExportCopy(kLabels, handle, h_dst, width, height);
}

// Takes three plane descriptors in place of one host pointer and a size. They go on as pointers,
// with no null test at this level.
ORVA_API orvaStatus_t orvaSDIExportToHostCopy3(orvaSDIExportToHostHandle_t handle, orvaChannelDescriptor_t* dstY,
                                               orvaChannelDescriptor_t* dstU, orvaChannelDescriptor_t* dstV) {
    return sdiExportCopy3(kLabels, handle, dstY, dstU, dstV);
}

// Takes no label from kLabels, so the shared helper receives only the handle and the result
// pointer.
ORVA_API orvaStatus_t orvaSDIExportToHostGetAllocatedGpuMemorySize(orvaSDIExportToHostHandle_t handle,
                                                                   unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

// Passes both the destroy label and the component name.
ORVA_API orvaStatus_t orvaSDIExportToHostDestroy(orvaSDIExportToHostHandle_t handle) {
    return tracedDestroy(kLabels.destroy, kLabels.name, handle);
}
