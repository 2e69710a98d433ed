// Exports of the SDI export to device memory.
#include "sdicalls.h"

namespace {
// The labels differ in case ("Device" / "device") as traced; Copy3 traces
// the same label as Copy.
constexpr SDICallLabels kLabels{"SDI Export to Device. Create", "SDI Export to device. Change source buffer",
                                "SDI Export to Device. Copy", "SDI Export to device. Copy",
                                "SDI Export to Device. Destroy", "SDI Export to Device"};
}  // namespace

ORVA_API orvaStatus_t orvaSDIExportToDeviceCreate(orvaSDIExportToDeviceHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                  unsigned* staticParameters, unsigned maxWidth, unsigned maxHeight,
                                                  orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return sdiExportCreate(kLabels, false, handle, sdiFmt, staticParameters, maxWidth, maxHeight, srcBuffer,
                           "sdiexporttodevice", 80);
}

ORVA_API orvaStatus_t orvaSDIExportToDeviceChangeSrcBuffer(orvaSDIExportToDeviceHandle_t handle,
                                                           orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer(kLabels.changeSource, handle, srcBuffer);
}

ORVA_API orvaStatus_t orvaSDIExportToDeviceCopy(orvaSDIExportToDeviceHandle_t handle, void* d_dst, unsigned* width,
                                                unsigned* height) {
    return sdiExportCopy(kLabels, handle, d_dst, width, height);
}

ORVA_API orvaStatus_t orvaSDIExportToDeviceCopy3(orvaSDIExportToDeviceHandle_t handle, orvaChannelDescriptor_t* dstY,
                                                 orvaChannelDescriptor_t* dstU, orvaChannelDescriptor_t* dstV) {
    return sdiExportCopy3(kLabels, handle, dstY, dstU, dstV);
}

ORVA_API orvaStatus_t orvaSDIExportToDeviceGetAllocatedGpuMemorySize(orvaSDIExportToDeviceHandle_t handle,
                                                                     unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

ORVA_API orvaStatus_t orvaSDIExportToDeviceDestroy(orvaSDIExportToDeviceHandle_t handle) {
    return tracedDestroy(kLabels.destroy, kLabels.name, handle);
}
