// Exports of the SDI import from device memory.
#include "sdicalls.h"

namespace {
// The null is the changeSource slot, which no function here passes on.
constexpr SDICallLabels kLabels{"SDI Import from Device. Create", nullptr, "SDI Import from Device. Copy",
                                "SDI Import from Device. Copy3", "SDI Import from Device. Destroy",
                                "SDI Import from Device"};
}  // namespace

// The false marks the source as device memory. The component then has no staging, and codes 12 to
// 17 are refused because packed 4:2:2 takes host frames only.
ORVA_API orvaStatus_t orvaSDIImportFromDeviceCreate(orvaSDIImportFromDeviceHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                  unsigned maxWidth, unsigned maxHeight,
                                                  orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return sdiImportCreate(kLabels, false, handle, sdiFmt, maxWidth, maxHeight, dstBuffer, "sdiimportfromdevice", 87);
}

// There is no pitch argument, so planar rows must be padded to 4 bytes: 1918 8-bit samples occupy
// 1920.
ORVA_API orvaStatus_t orvaSDIImportFromDeviceCopy(orvaSDIImportFromDeviceHandle_t handle, void* d_src, unsigned width,
                                                unsigned height) {
    return sdiImportCopy(kLabels, handle, d_src, width, height);
}

// srcV may be null for semi-planar codes 3 to 8. Pitches must be multiples of 4, and both chroma
// planes of a planar frame must share one.
ORVA_API orvaStatus_t orvaSDIImportFromDeviceCopy3(orvaSDIImportFromDeviceHandle_t handle, orvaChannelDescriptor_t* srcY,
                                                 orvaChannelDescriptor_t* srcU, orvaChannelDescriptor_t* srcV) {
    return sdiImportCopy3(kLabels, handle, srcY, srcU, srcV);
}

ORVA_API orvaStatus_t orvaSDIImportFromDeviceGetAllocatedGpuMemorySize(orvaSDIImportFromDeviceHandle_t handle,
                                                                     unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

// The surface handed out by create belongs to the component, so its handle must not be used
// afterwards.
ORVA_API orvaStatus_t orvaSDIImportFromDeviceDestroy(orvaSDIImportFromDeviceHandle_t handle) {
    return tracedDestroy(kLabels.destroy, kLabels.name, handle);
}
