/* Data import and export: frames from host or device memory into device
   surfaces and back; and the source multiplexer (orva_mux.h). */
#ifndef ORVANTA_ORVA_TRANSFER_H
#define ORVANTA_ORVA_TRANSFER_H

#include "orva_base.h"
#include "orva_transfer_types.h"
#include "orva_mux.h"

ORVA_EXTERN_C_BEGIN

/* Import: copies an image into a surface owned by the importer.  BGR8 and
   BGRX arrive as RGB8, interleaved RGB12 and RGB16 as the planar formats 13
   and 14; the other accepted formats arrive unchanged.  Formats 10 to 14 are
   refused with ORVA_UNSUPPORTED_SURFACE. */
ORVA_API orvaStatus_t orvaImportFromHostCreate(orvaImportFromHostHandle_t* handle,
                                               orvaSurfaceFormat_t surfaceFmt, unsigned maxWidth,
                                               unsigned maxHeight,
                                               orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/* Queues the copy of width x height pixels from host memory (rows pitch
   bytes apart); the source must stay unchanged until the work has run. */
ORVA_API orvaStatus_t orvaImportFromHostCopy(orvaImportFromHostHandle_t handle, const void* src,
                                             unsigned width, unsigned pitch, unsigned height);
ORVA_API orvaStatus_t orvaImportFromHostGetAllocatedGpuMemorySize(orvaImportFromHostHandle_t handle,
                                                                  unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaImportFromHostDestroy(orvaImportFromHostHandle_t handle);

ORVA_API orvaStatus_t orvaImportFromDeviceCreate(orvaImportFromDeviceHandle_t* handle,
                                                 orvaSurfaceFormat_t surfaceFmt, unsigned maxWidth,
                                                 unsigned maxHeight,
                                                 orvaDeviceSurfaceBufferHandle_t* dstBuffer);
ORVA_API orvaStatus_t orvaImportFromDeviceCopy(orvaImportFromDeviceHandle_t handle, const void* src,
                                               unsigned width, unsigned pitch, unsigned height);
ORVA_API orvaStatus_t orvaImportFromDeviceGetAllocatedGpuMemorySize(
    orvaImportFromDeviceHandle_t handle, unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaImportFromDeviceDestroy(orvaImportFromDeviceHandle_t handle);

/* Export: copies a device surface (attached, not owned) out.  Planar RGB 13
   and 14 leave as interleaved RGB12 and RGB16; *surfaceFmt receives the
   format of the data delivered.  Sources of formats 9 to 12 are refused. */
ORVA_API orvaStatus_t orvaExportToHostCreate(orvaExportToHostHandle_t* handle,
                                             orvaSurfaceFormat_t* surfaceFmt,
                                             orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaExportToHostChangeSrcBuffer(orvaExportToHostHandle_t handle,
                                                      orvaDeviceSurfaceBufferHandle_t srcBuffer);
/* Returns with the data in host memory.  parameters may be NULL; with
   convert = ORVA_EXPORT_CONVERT_BGR an RGB8 source is delivered in B, G, R
   order (the source surface is not changed). */
ORVA_API orvaStatus_t orvaExportToHostCopy(orvaExportToHostHandle_t handle, void* dst,
                                           unsigned width, unsigned pitch, unsigned height,
                                           const orvaExportParameters_t* parameters);
ORVA_API orvaStatus_t orvaExportToHostGetAllocatedGpuMemorySize(orvaExportToHostHandle_t handle,
                                                                unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaExportToHostDestroy(orvaExportToHostHandle_t handle);

ORVA_API orvaStatus_t orvaExportToDeviceCreate(orvaExportToDeviceHandle_t* handle,
                                               orvaSurfaceFormat_t* surfaceFmt,
                                               orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaExportToDeviceChangeSrcBuffer(orvaExportToDeviceHandle_t handle,
                                                        orvaDeviceSurfaceBufferHandle_t srcBuffer);
/* Queues the copy on the calling thread's stream. */
ORVA_API orvaStatus_t orvaExportToDeviceCopy(orvaExportToDeviceHandle_t handle, void* dst,
                                             unsigned width, unsigned pitch, unsigned height,
                                             const orvaExportParameters_t* parameters);
ORVA_API orvaStatus_t orvaExportToDeviceGetAllocatedGpuMemorySize(orvaExportToDeviceHandle_t handle,
                                                                  unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaExportToDeviceDestroy(orvaExportToDeviceHandle_t handle);

ORVA_EXTERN_C_END

#endif
