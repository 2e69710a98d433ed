/* Format conversion components: the packed 12-bit raw unpacker, the surface
   converter and the Bayer splitter and merger. */
#ifndef ORVANTA_ORVA_CONVERT_H
#define ORVANTA_ORVA_CONVERT_H

#include "orva_base.h"
#include "orva_convert_types.h"

ORVA_EXTERN_C_BEGIN

/* ------------------------------------------------ packed 12-bit raw unpacker */

/* surfaceFmt must be ORVA_I12; maxWidth must be even. */
ORVA_API orvaStatus_t orvaRawUnpackerCreate(orvaRawUnpackerHandle_t* handle, orvaRawFormat_t rawFormat,
                                            orvaSurfaceFormat_t surfaceFmt, uint32_t maxWidth,
                                            uint32_t maxHeight, orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/* src: height rows of exactly 1.5 x width bytes each, no padding; width even. */
ORVA_API orvaStatus_t orvaRawUnpackerDecode(orvaRawUnpackerHandle_t handle, const void* src, uint32_t width,
                                            uint32_t height);
ORVA_API orvaStatus_t orvaRawUnpackerDestroy(orvaRawUnpackerHandle_t handle);
ORVA_API orvaStatus_t orvaRawUnpackerGetAllocatedGpuMemorySize(orvaRawUnpackerHandle_t handle,
                                                               uint32_t* requestedGpuSizeInBytes);

/* ------------------------------------------------ surface converter */

/* staticParameters: orvaBitDepthConverter_t, orvaSelectChannel_t,
   orvaRgbToGrayscale_t or an orvaBayerPattern_t value by the type; not read
   for ORVA_CONVERTER_GRAY_TO_RGB.  The record is copied during the call. */
ORVA_API orvaStatus_t orvaSurfaceConverterCreate(orvaSurfaceConverterHandle_t* handle,
                                                 orvaSurfaceConverterType_t surfaceConverterType,
                                                 void* staticSurfaceConverterParameters, uint32_t maxWidth,
                                                 uint32_t maxHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                                 orvaDeviceSurfaceBufferHandle_t* dstBuffer);
ORVA_API orvaStatus_t orvaSurfaceConverterChangeSrcBuffer(orvaSurfaceConverterHandle_t handle,
                                                          orvaDeviceSurfaceBufferHandle_t srcBuffer);
/* surfaceConverterParameters is not read and may be null. */
ORVA_API orvaStatus_t orvaSurfaceConverterTransform(orvaSurfaceConverterHandle_t handle,
                                                    void* surfaceConverterParameters, uint32_t width,
                                                    uint32_t height);
ORVA_API orvaStatus_t orvaSurfaceConverterDestroy(orvaSurfaceConverterHandle_t handle);
ORVA_API orvaStatus_t orvaSurfaceConverterGetAllocatedGpuMemorySize(orvaSurfaceConverterHandle_t handle,
                                                                    uint32_t* requestedGpuSizeInBytes);

/* ------------------------------------------------ Bayer splitter and merger */

/* The planes surface stacks the four 2 x 2 mosaic positions vertically:
   ceil(w / 2) samples wide, 2 x ceil8(ceil(h / 2)) + ceil8(h / 2) + h / 2 rows
   high, ceil8(n) being n rounded up to a multiple of 8. */
ORVA_API orvaStatus_t orvaBayerSplitterCreate(orvaBayerSplitterHandle_t* handle, uint32_t maxSrcWidth,
                                              uint32_t maxSrcHeight, uint32_t* maxDstWidth,
                                              uint32_t* maxDstHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                              orvaDeviceSurfaceBufferHandle_t* dstBuffer);
ORVA_API orvaStatus_t orvaBayerSplitterChangeSrcBuffer(orvaBayerSplitterHandle_t handle,
                                                       orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaBayerSplitterSplit(orvaBayerSplitterHandle_t handle, uint32_t srcWidth,
                                             uint32_t srcHeight, uint32_t* dstWidth, uint32_t* dstHeight);
ORVA_API orvaStatus_t orvaBayerSplitterDestroy(orvaBayerSplitterHandle_t handle);
ORVA_API orvaStatus_t orvaBayerSplitterGetAllocatedGpuMemorySize(orvaBayerSplitterHandle_t handle,
                                                                 uint32_t* requestedGpuSizeInBytes);

ORVA_API orvaStatus_t orvaBayerMergerCreate(orvaBayerMergerHandle_t* handle, uint32_t maxDstWidth,
                                            uint32_t maxDstHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer);
ORVA_API orvaStatus_t orvaBayerMergerChangeSrcBuffer(orvaBayerMergerHandle_t handle,
                                                     orvaDeviceSurfaceBufferHandle_t srcBuffer);
ORVA_API orvaStatus_t orvaBayerMergerMerge(orvaBayerMergerHandle_t handle, uint32_t width, uint32_t height);
ORVA_API orvaStatus_t orvaBayerMergerDestroy(orvaBayerMergerHandle_t handle);
ORVA_API orvaStatus_t orvaBayerMergerGetAllocatedGpuMemorySize(orvaBayerMergerHandle_t handle,
                                                               uint32_t* requestedGpuSizeInBytes);

ORVA_EXTERN_C_END

#endif
