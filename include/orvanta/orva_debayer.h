#ifndef ORVANTA_ORVA_DEBAYER_H
#define ORVANTA_ORVA_DEBAYER_H

#include "orva_base.h"
#include "orva_debayer_types.h"

ORVA_EXTERN_C_BEGIN

/* Creates a debayer component for a gray Bayer source surface (8-, 12- or
   16-bit) and returns its RGB destination surface. */
ORVA_API orvaStatus_t orvaDebayerCreate(orvaDebayerHandle_t* handle, orvaDebayerType_t debayerType,
                                        unsigned maxWidth, unsigned maxHeight,
                                        orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                        orvaDeviceSurfaceBufferHandle_t* dstBuffer);
ORVA_API orvaStatus_t orvaDebayerChangeSrcBuffer(orvaDebayerHandle_t handle,
                                                 orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaDebayerTransform(orvaDebayerHandle_t handle, orvaBayerPattern_t pattern,
                                           unsigned width, unsigned height);
ORVA_API orvaStatus_t orvaDebayerGetAllocatedGpuMemorySize(orvaDebayerHandle_t handle,
                                                           unsigned* allocatedGpuSize);
ORVA_API orvaStatus_t orvaDebayerDestroy(orvaDebayerHandle_t handle);

ORVA_EXTERN_C_END

#endif
