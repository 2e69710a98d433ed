/* SDI converter: video frames in SDI and video YCbCr layouts (and packed
   RGBA) to and from RGB device surfaces. */
#ifndef ORVANTA_ORVA_SDI_H
#define ORVANTA_ORVA_SDI_H

#include "orva_base.h"
#include "orva_sdi_types.h"

ORVA_EXTERN_C_BEGIN

/* Import: one frame into an RGB surface owned by the importer (planar 12-bit
   RGB for the 10-bit codes 6-11 and 21-23, RGB8 otherwise). Copy takes one
   buffer holding the whole frame; Copy3 three plane descriptors, which must
   describe exactly the planes of the frame (4:2:0 from the host:
   floor(w/2) x floor(h/2) chroma samples, at least one; from the device:
   ceil(w/2) x ceil(h/2), pitches a multiple of 4, both chroma pitches
   equal). The 4:2:2 codes are imported from the host only. */
ORVA_API orvaStatus_t orvaSDIImportFromHostCreate(orvaSDIImportFromHostHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                  unsigned maxWidth, unsigned maxHeight,
                                                  orvaDeviceSurfaceBufferHandle_t* dstBuffer);
ORVA_API orvaStatus_t orvaSDIImportFromHostCopy(orvaSDIImportFromHostHandle_t handle, void* h_src, unsigned width,
                                                unsigned height);
ORVA_API orvaStatus_t orvaSDIImportFromHostCopy3(orvaSDIImportFromHostHandle_t handle, orvaChannelDescriptor_t* srcY,
                                                 orvaChannelDescriptor_t* srcU, orvaChannelDescriptor_t* srcV);
ORVA_API orvaStatus_t orvaSDIImportFromHostGetAllocatedGpuMemorySize(orvaSDIImportFromHostHandle_t handle,
                                                                     unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaSDIImportFromHostDestroy(orvaSDIImportFromHostHandle_t handle);

ORVA_API orvaStatus_t orvaSDIImportFromDeviceCreate(orvaSDIImportFromDeviceHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                    unsigned maxWidth, unsigned maxHeight,
                                                    orvaDeviceSurfaceBufferHandle_t* dstBuffer);
ORVA_API orvaStatus_t orvaSDIImportFromDeviceCopy(orvaSDIImportFromDeviceHandle_t handle, void* d_src,
                                                  unsigned width, unsigned height);
ORVA_API orvaStatus_t orvaSDIImportFromDeviceCopy3(orvaSDIImportFromDeviceHandle_t handle,
                                                   orvaChannelDescriptor_t* srcY, orvaChannelDescriptor_t* srcU,
                                                   orvaChannelDescriptor_t* srcV);
ORVA_API orvaStatus_t orvaSDIImportFromDeviceGetAllocatedGpuMemorySize(orvaSDIImportFromDeviceHandle_t handle,
                                                                       unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaSDIImportFromDeviceDestroy(orvaSDIImportFromDeviceHandle_t handle);

/* Export: the current image of an RGB source surface (attached, not owned)
   into one frame. The 8-bit codes read RGB8 sources, the 10-bit codes planar
   12- or 16-bit RGB (formats 13, 14). staticParameters: for the YCbCr codes
   optional, the significant bits of the source samples (10 up to the
   format's bits; only read by the 10-bit codes); for RGBA (24) required, 1
   writes opaque alpha, any other value alpha 0. The 4:2:2 codes export to
   the host only. Copy writes the frame packed without row padding (host) or
   with rows of 4-byte aligned pitch (device); Copy3 (4:4:4 only) fills the
   descriptors' width, height and pitch and writes the planes to their data
   pointers. */
ORVA_API orvaStatus_t orvaSDIExportToHostCreate(orvaSDIExportToHostHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                unsigned* staticParameters, unsigned maxWidth, unsigned maxHeight,
                                                orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaSDIExportToHostChangeSrcBuffer(orvaSDIExportToHostHandle_t handle,
                                                         orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaSDIExportToHostCopy(orvaSDIExportToHostHandle_t handle, void* h_dst, unsigned* width,
                                              unsigned* height);
ORVA_API orvaStatus_t orvaSDIExportToHostCopy3(orvaSDIExportToHostHandle_t handle, orvaChannelDescriptor_t* dstY,
                                               orvaChannelDescriptor_t* dstU, orvaChannelDescriptor_t* dstV);
ORVA_API orvaStatus_t orvaSDIExportToHostGetAllocatedGpuMemorySize(orvaSDIExportToHostHandle_t handle,
                                                                   unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaSDIExportToHostDestroy(orvaSDIExportToHostHandle_t handle);

ORVA_API orvaStatus_t orvaSDIExportToDeviceCreate(orvaSDIExportToDeviceHandle_t* handle, orvaSDIFormat_t sdiFmt,
                                                  unsigned* staticParameters, unsigned maxWidth, unsigned maxHeight,
                                                  orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaSDIExportToDeviceChangeSrcBuffer(orvaSDIExportToDeviceHandle_t handle,
                                                           orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaSDIExportToDeviceCopy(orvaSDIExportToDeviceHandle_t handle, void* d_dst, unsigned* width,
                                                unsigned* height);
ORVA_API orvaStatus_t orvaSDIExportToDeviceCopy3(orvaSDIExportToDeviceHandle_t handle,
                                                 orvaChannelDescriptor_t* dstY, orvaChannelDescriptor_t* dstU,
                                                 orvaChannelDescriptor_t* dstV);
ORVA_API orvaStatus_t orvaSDIExportToDeviceGetAllocatedGpuMemorySize(orvaSDIExportToDeviceHandle_t handle,
                                                                     unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaSDIExportToDeviceDestroy(orvaSDIExportToDeviceHandle_t handle);

ORVA_EXTERN_C_END

#endif
