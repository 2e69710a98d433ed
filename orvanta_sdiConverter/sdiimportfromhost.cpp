// Exports of the SDI import from host memory.
#include "sdicalls.h"

namespace {
// Copy3 has its own label text here, and the changeSource slot is null.
constexpr SDICallLabels kLabels{"SDI Import from host. Create", nullptr, "SDI Import from host. Copy",
                                "SDI Import from host. Copy3", "SDI Import from host. Destroy",
                                "SDI Import from host"};
}  // namespace

// The true marks the source as host memory, so staging for a maximum-size frame is reserved up
// front and later copies upload into it.
ORVA_API orvaStatus_t orvaSDIImportFromHostCreate(orvaSDIImportFromHostHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                  unsigned maxWidth, unsigned maxHeight,
                                                  orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return sdiImportCreate(kLabels, true, handle, sdiFmt, maxWidth, maxHeight, dstBuffer, "sdiimportfromhost", 86);
}

// Planar frames must be tightly packed: an 8-bit planar 4:2:0 frame of 5 x 5 takes 25 + 4 + 4 = 33
// bytes.
ORVA_API orvaStatus_t orvaSDIImportFromHostCopy(orvaSDIImportFromHostHandle_t handle, void* h_src, unsigned width,
                                                unsigned height) {
    return sdiImportCopy(kLabels, handle, h_src, width, height);
}

// Pitches need not be multiples of 4, as rows are repacked in staging. A 4:2:0 frame narrower or
// lower than 2 is refused.
ORVA_API orvaStatus_t orvaSDIImportFromHostCopy3(orvaSDIImportFromHostHandle_t handle, orvaChannelDescriptor_t* srcY,
                                                 orvaChannelDescriptor_t* srcU, orvaChannelDescriptor_t* srcV) {
    return sdiImportCopy3(kLabels, handle, srcY, srcU, srcV);
}

ORVA_API orvaStatus_t orvaSDIImportFromHostGetAllocatedGpuMemorySize(orvaSDIImportFromHostHandle_t handle,
                                                                     unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

ORVA_API orvaStatus_t orvaSDIImportFromHostDestroy(orvaSDIImportFromHostHandle_t handle) {
    return tracedDestroy(kLabels.destroy, kLabels.name, handle);
}
