/* Format conversion components: the packed 12-bit raw unpacker, the surface
   converter and the Bayer splitter and merger.  Each is a component with
   the life cycle Create, (ChangeSrcBuffer,) process, Destroy; every call
   checks that its handle is a live component of its kind (else
   ORVA_INVALID_HANDLE).  Processing calls queue their work on the calling
   thread's stream and, unless said otherwise, do not wait for the device
   (interface synchronisation makes them wait). */
#ifndef ORVANTA_ORVA_CONVERT_H
#define ORVANTA_ORVA_CONVERT_H

#include "orva_base.h"
#include "orva_convert_types.h"

ORVA_EXTERN_C_BEGIN

/* ------------------------------------------------ packed 12-bit raw unpacker */

/**
 * Creates an unpacker of packed 12-bit camera rows and its ORVA_I12
 * destination surface (samples in bits 0..11).  Allocates device memory.
 *
 * @param handle receives the unpacker
 * @param rawFormat the packing (orvaRawFormat_t)
 * @param surfaceFmt must be ORVA_I12
 * @param maxWidth largest width in pixels, even, at most 65535
 * @param maxHeight largest height in pixels, at most 65535
 * @param dstBuffer receives the destination surface, owned by the unpacker
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when handle or dstBuffer is NULL, for
 * an unknown rawFormat, a surfaceFmt other than ORVA_I12 or an odd maxWidth;
 * ORVA_INVALID_SIZE for a maximum size above 65535;
 * ORVA_INSUFFICIENT_DEVICE_MEMORY when the allocation fails.
 */
ORVA_API orvaStatus_t orvaRawUnpackerCreate(orvaRawUnpackerHandle_t* handle, orvaRawFormat_t rawFormat,
                                            orvaSurfaceFormat_t surfaceFmt, uint32_t maxWidth,
                                            uint32_t maxHeight, orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * Queues the copy of one packed frame from host memory and its unpacking
 * into the destination surface, and sets the surface's current size.  src
 * must stay unchanged until the work has run.
 *
 * @param src host memory: height rows of exactly 1.5 x width bytes each, no
 * padding (not owned)
 * @param width 2 .. maxWidth, even
 * @param height 1 .. maxHeight
 *
 * @return ORVA_OK; ORVA_INVALID_SIZE for a width or height of 0 or above the
 * maximum; ORVA_INVALID_VALUE for an odd width; ORVA_EXECUTION_FAILURE when
 * the copy cannot be queued (src NULL); ORVA_INTERNAL_ERROR when the kernel
 * cannot be launched.
 */
ORVA_API orvaStatus_t orvaRawUnpackerDecode(orvaRawUnpackerHandle_t handle, const void* src, uint32_t width,
                                            uint32_t height);
/**
 * Destroys the component with its destination surface and device memory.
 * Does not wait for the device: no queued work may still use them.
 * ORVA_INTERNAL_ERROR when the device memory could not be freed (the
 * component is gone all the same).
 */
ORVA_API orvaStatus_t orvaRawUnpackerDestroy(orvaRawUnpackerHandle_t handle);
/**
 * Writes the device memory the component allocated, in bytes, to
 * *requestedGpuSizeInBytes.  Not traced.  ORVA_INVALID_VALUE when the
 * pointer is NULL.
 */
ORVA_API orvaStatus_t orvaRawUnpackerGetAllocatedGpuMemorySize(orvaRawUnpackerHandle_t handle,
                                                               uint32_t* requestedGpuSizeInBytes);

/* ------------------------------------------------ surface converter */

/**
 * Creates a surface converter of a source surface (attached, not owned: it
 * must stay valid while the converter uses it) and its destination surface.
 * By type, the accepted sources and the destination:
 *   ORVA_CONVERTER_BIT_DEPTH      gray 0..4, ORVA_RGB8, planar 13 and 14 to
 *                                 the depth bitsPerChannel asks for: 8, 12,
 *                                 16 (gray, or RGB8 / planar 13 / 14 for
 *                                 colour), 10 or 14 (gray only); one side
 *                                 must have 16-bit samples (8 to 8 bits and
 *                                 colour to gray are refused)
 *   ORVA_CONVERTER_SELECT_CHANNEL ORVA_RGB8, planar 13, 14 to gray I8, I12,
 *                                 I16; from a planar source the destination
 *                                 is the source's plane itself (no copy, no
 *                                 memory)
 *   ORVA_CONVERTER_RGB_TO_GRAY    ORVA_RGB8, planar 13, 14 to I8, I12, I16:
 *                                 R, G, B weighted by the coefficients
 *   ORVA_CONVERTER_GRAY_TO_RGB    I8, I12, I16 to RGB8, planar 13, 14: the
 *                                 gray value in every channel
 *   ORVA_CONVERTER_BAYER_TO_RGB   I8 Bayer to RGB8: each sample in its
 *                                 colour's channel, the other two 0
 * Gray results are rounded to the nearest value and clamped to the
 * format's range.  Allocates device memory (none for a planar channel
 * selection).
 *
 * @param handle receives the converter
 * @param surfaceConverterType the conversion
 * @param staticSurfaceConverterParameters orvaBitDepthConverter_t,
 * orvaSelectChannel_t, orvaRgbToGrayscale_t or a 32-bit orvaBayerPattern_t
 * (1..4) by the type; not read for ORVA_CONVERTER_GRAY_TO_RGB and may be
 * NULL there only.  The record is copied during the call.
 * @param maxWidth must equal the source's maximum width
 * @param maxHeight as maxWidth, for the height
 * @param srcBuffer the source surface
 * @param dstBuffer receives the destination surface, owned by the converter
 *
 * @return ORVA_OK; ORVA_UNSUPPORTED_FORMAT for an unknown type;
 * ORVA_INVALID_VALUE when handle, srcBuffer, dstBuffer or a required record
 * is NULL, for a channel outside R, G, B, or a maximum size that differs from
 * the source's; ORVA_UNSUPPORTED_SURFACE for a source format the type does
 * not accept or a bit-depth pair without a conversion; ORVA_INVALID_FORMAT
 * for a Bayer pattern outside 1..4; ORVA_INVALID_SIZE for a maximum size
 * above 65535; ORVA_INSUFFICIENT_DEVICE_MEMORY when the allocation fails.
 */
ORVA_API orvaStatus_t orvaSurfaceConverterCreate(orvaSurfaceConverterHandle_t* handle,
                                                 orvaSurfaceConverterType_t surfaceConverterType,
                                                 void* staticSurfaceConverterParameters, uint32_t maxWidth,
                                                 uint32_t maxHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                                 orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * Attaches another source surface of the same format and maximum size.
 * ORVA_INVALID_VALUE when srcBuffer is NULL; ORVA_INVALID_SIZE when its
 * maximum size differs; ORVA_UNSUPPORTED_SURFACE when its format differs.
 */
ORVA_API orvaStatus_t orvaSurfaceConverterChangeSrcBuffer(orvaSurfaceConverterHandle_t handle,
                                                          orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Converts the source's current image into the destination surface and
 * sets the destination's current size.  The kernels run on the device's
 * legacy default stream, ordered after the work of every thread;
 * ORVA_CONVERTER_GRAY_TO_RGB from a 12- or 16-bit source copies the planes
 * on the calling thread's stream and waits for the device after each.
 *
 * @param surfaceConverterParameters not read; may be NULL
 * @param width must equal the source's current width
 * @param height as width, for the height
 *
 * @return ORVA_OK; ORVA_INVALID_SIZE when width or height differs from the
 * source's current size; ORVA_INTERNAL_ERROR when a kernel cannot be
 * launched; ORVA_EXECUTION_FAILURE when a copy fails.
 */
ORVA_API orvaStatus_t orvaSurfaceConverterTransform(orvaSurfaceConverterHandle_t handle,
                                                    void* surfaceConverterParameters, uint32_t width,
                                                    uint32_t height);
/** As orvaRawUnpackerDestroy (the source is not touched). */
ORVA_API orvaStatus_t orvaSurfaceConverterDestroy(orvaSurfaceConverterHandle_t handle);
/** As orvaRawUnpackerGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaSurfaceConverterGetAllocatedGpuMemorySize(orvaSurfaceConverterHandle_t handle,
                                                                    uint32_t* requestedGpuSizeInBytes);

/* ------------------------------------------------ Bayer splitter and merger */

/**
 * Creates a Bayer splitter of a gray mosaic surface (ORVA_I8, ORVA_I12 or
 * ORVA_I16; attached, not owned) and its planes surface of the same format.
 * The planes surface stacks the four 2 x 2 mosaic positions vertically, for
 * a w x h frame (h1 = ceil(h/2), h2 = floor(h/2), ceil8(n) being n rounded
 * up to a multiple of 8), ceil(w/2) samples wide:
 *   plane 0  even rows, even columns  from row 0                  h1 rows
 *   plane 1  even rows, odd columns   from row ceil8(h1)          h1 rows
 *   plane 2  odd rows, even columns   from row 2 ceil8(h1)        h2 rows
 *   plane 3  odd rows, odd columns    from row 2 ceil8(h1) + ceil8(h2)
 * 2 x ceil8(h1) + ceil8(h2) + h2 rows in all.  Planes 0 to 2 are padded to
 * ceil8 rows with copies of their last row, and every row up to the pitch
 * with copies of its last sample.  Allocates device memory.
 *
 * @param maxSrcWidth largest frame width, at most the source's maximum
 * width and 65535
 * @param maxSrcHeight largest frame height, at most the source's maximum
 * height and 65535
 * @param maxDstWidth receives the planes surface's maximum width
 * @param maxDstHeight as maxDstWidth, for the height
 * @param srcBuffer the mosaic surface
 * @param dstBuffer receives the planes surface, owned by the splitter
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when a pointer is NULL or the maximum
 * size exceeds the source's; ORVA_UNSUPPORTED_SURFACE for another source
 * format; ORVA_INVALID_SIZE for a maximum size above 65535;
 * ORVA_INSUFFICIENT_DEVICE_MEMORY when the allocation fails.
 */
ORVA_API orvaStatus_t orvaBayerSplitterCreate(orvaBayerSplitterHandle_t* handle, uint32_t maxSrcWidth,
                                              uint32_t maxSrcHeight, uint32_t* maxDstWidth,
                                              uint32_t* maxDstHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                              orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/** As orvaSurfaceConverterChangeSrcBuffer. */
ORVA_API orvaStatus_t orvaBayerSplitterChangeSrcBuffer(orvaBayerSplitterHandle_t handle,
                                                       orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Splits the source's current image into the planes surface and sets the
 * planes surface's current size.
 *
 * @param srcWidth must equal the source's current width, at least 2
 * @param srcHeight must equal the source's current height
 * @param dstWidth receives the planes surface's width
 * @param dstHeight as dstWidth, for the height
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when dstWidth or dstHeight is NULL;
 * ORVA_INVALID_SIZE when the size differs from the source's current size or
 * the width is below 2; ORVA_INTERNAL_ERROR when the kernel cannot be
 * launched.
 */
ORVA_API orvaStatus_t orvaBayerSplitterSplit(orvaBayerSplitterHandle_t handle, uint32_t srcWidth,
                                             uint32_t srcHeight, uint32_t* dstWidth, uint32_t* dstHeight);
/** As orvaRawUnpackerDestroy (the source is not touched). */
ORVA_API orvaStatus_t orvaBayerSplitterDestroy(orvaBayerSplitterHandle_t handle);
/** As orvaRawUnpackerGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaBayerSplitterGetAllocatedGpuMemorySize(orvaBayerSplitterHandle_t handle,
                                                                 uint32_t* requestedGpuSizeInBytes);

/**
 * Creates a Bayer merger: rebuilds a mosaic of the planes surface's format
 * (ORVA_I8, ORVA_I12 or ORVA_I16) from a planes surface laid out as the
 * splitter's (attached, not owned).  Allocates device memory.
 *
 * @param maxDstWidth largest mosaic, at most 65535
 * @param maxDstHeight as maxDstWidth, for the height
 * @param srcBuffer the planes surface
 * @param dstBuffer receives the mosaic surface, owned by the merger
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when a pointer is NULL;
 * ORVA_UNSUPPORTED_SURFACE for another format; ORVA_INVALID_SIZE for a
 * maximum size above 65535; ORVA_INSUFFICIENT_DEVICE_MEMORY when the
 * allocation fails.
 */
ORVA_API orvaStatus_t orvaBayerMergerCreate(orvaBayerMergerHandle_t* handle, uint32_t maxDstWidth,
                                            uint32_t maxDstHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/** As orvaSurfaceConverterChangeSrcBuffer. */
ORVA_API orvaStatus_t orvaBayerMergerChangeSrcBuffer(orvaBayerMergerHandle_t handle,
                                                     orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Merges the planes of a width x height mosaic into the mosaic surface and
 * sets its current size.
 *
 * @param width the mosaic's width, at most maxDstWidth
 * @param height the mosaic's height, at most maxDstHeight.  The planes
 * surface's current size must hold the planes of such a mosaic: at least
 * ceil(width/2) wide and the stacked height high.
 *
 * @return ORVA_OK; ORVA_INVALID_SIZE when the size exceeds the maximum or
 * the planes surface is too small; ORVA_INTERNAL_ERROR when the kernel
 * cannot be launched.
 */
ORVA_API orvaStatus_t orvaBayerMergerMerge(orvaBayerMergerHandle_t handle, uint32_t width, uint32_t height);
/** As orvaRawUnpackerDestroy (the source is not touched). */
ORVA_API orvaStatus_t orvaBayerMergerDestroy(orvaBayerMergerHandle_t handle);
/** As orvaRawUnpackerGetAllocatedGpuMemorySize. */
ORVA_API orvaStatus_t orvaBayerMergerGetAllocatedGpuMemorySize(orvaBayerMergerHandle_t handle,
                                                               uint32_t* requestedGpuSizeInBytes);

ORVA_EXTERN_C_END

#endif
