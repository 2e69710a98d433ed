/* Debayer: demosaics a gray Bayer surface into an RGB surface.  A component
   with the life cycle Create, ChangeSrcBuffer, Transform, Destroy; every
   call checks that its handle is a live debayer (else ORVA_INVALID_HANDLE). */
#ifndef ORVANTA_ORVA_DEBAYER_H
#define ORVANTA_ORVA_DEBAYER_H

#include "orva_base.h"
#include "orva_debayer_types.h"

ORVA_EXTERN_C_BEGIN

/**
 * Creates a debayer component of a Bayer source surface (attached, not
 * owned: it must stay valid while the debayer uses it) and its RGB
 * destination surface: ORVA_RGB8 from ORVA_I8, ORVA_RGB12_PLANAR from
 * ORVA_I12, ORVA_RGB16_PLANAR from ORVA_I16.  ORVA_DFPD and ORVA_HQLI take
 * the three source formats, ORVA_MG only ORVA_I12 and ORVA_I16.  Allocates
 * device memory; does not wait for the device.
 *
 * @param handle receives the component
 * @param debayerType the algorithm
 * @param maxWidth must equal the source's maximum width, 64..65535
 * @param maxHeight as maxWidth, for the height
 * @param srcBuffer the Bayer surface
 * @param dstBuffer receives the destination surface, owned by the component
 *
 * @return ORVA_OK; ORVA_INVALID_VALUE when handle, srcBuffer or dstBuffer is
 * NULL, for an unknown debayerType, or a maximum size that differs from the
 * source's; ORVA_UNSUPPORTED_SURFACE for a source format the algorithm does
 * not take; ORVA_INVALID_SIZE for a maximum size below 64 or above 65535;
 * ORVA_INSUFFICIENT_DEVICE_MEMORY when the allocation fails.
 */
ORVA_API orvaStatus_t orvaDebayerCreate(orvaDebayerHandle_t* handle, orvaDebayerType_t debayerType,
                                        unsigned maxWidth, unsigned maxHeight,
                                        orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                        orvaDeviceSurfaceBufferHandle_t* dstBuffer);
/**
 * Attaches another source surface of the same format and maximum size.
 * ORVA_INVALID_VALUE when srcBuffer is NULL; ORVA_INVALID_SIZE when its
 * maximum size differs; ORVA_UNSUPPORTED_SURFACE when its format differs.
 * Does not wait for the device.
 */
ORVA_API orvaStatus_t orvaDebayerChangeSrcBuffer(orvaDebayerHandle_t handle,
                                                 orvaDeviceSurfaceBufferHandle_t srcBuffer);
/**
 * Demosaics the source's current image into the destination surface and
 * sets the destination's current size.  Pixels beyond the image's edges are
 * taken as its mirror image.  Queues the work on the calling thread's
 * stream; does not wait for the device unless interface synchronisation is
 * on.
 *
 * @param pattern colours of the top-left 2 x 2 cell, ORVA_BAYER_RGGB ..
 * ORVA_BAYER_GRBG
 * @param width must equal the source's current width, at least 1
 * (ORVA_MG: even)
 * @param height must equal the source's current height, at least 1
 *
 * @return ORVA_OK; ORVA_INVALID_SIZE when the size differs from the source's
 * current size, is 0, or (ORVA_MG) the width is odd; 23 for a pattern
 * outside 1..4; ORVA_INTERNAL_ERROR when a kernel cannot be launched.
 */
ORVA_API orvaStatus_t orvaDebayerTransform(orvaDebayerHandle_t handle, orvaBayerPattern_t pattern,
                                           unsigned width, unsigned height);
/**
 * Writes the device memory the component allocated, in bytes, to
 * *allocatedGpuSize.  Not traced.  ORVA_INVALID_VALUE when allocatedGpuSize
 * is NULL.
 */
ORVA_API orvaStatus_t orvaDebayerGetAllocatedGpuMemorySize(orvaDebayerHandle_t handle,
                                                           unsigned* allocatedGpuSize);
/**
 * Destroys the component with its destination surface and device memory
 * (not the source).  Does not wait for the device: no queued work may still
 * use them.  ORVA_INTERNAL_ERROR when the device memory could not be freed
 * (the component is gone all the same).
 */
ORVA_API orvaStatus_t orvaDebayerDestroy(orvaDebayerHandle_t handle);

ORVA_EXTERN_C_END

#endif
