/* Geometry components: the affine component (flip, flop, rotations by 90
   and 180 degrees) and the crop component.  orvaAffineType_t is declared in
   orva_filters.h beside the other geometry enumerations. */
#ifndef ORVANTA_ORVA_GEOMETRY_H
#define ORVANTA_ORVA_GEOMETRY_H

#include "orva_base.h"
#include "orva_filters.h"

ORVA_EXTERN_C_BEGIN

/* Opaque handles of an affine and a crop component. */
typedef struct orvaAffineHandleRecord* orvaAffineHandle_t;
typedef struct orvaCropHandleRecord* orvaCropHandle_t;

/* ------------------------------------------------------------------ affine */

/* Creates an affine component on srcBuffer.  affineTransformMask: an OR of
   the orvaAffineType_t values the component will be asked for; 0 means
   flip, flop and rotation 180 (7); a bit above 64 is ORVA_INVALID_VALUE.
   maxWidth, maxHeight: at most 65535 each (else ORVA_INVALID_SIZE) and equal
   to srcBuffer's maximum size (else ORVA_INVALID_VALUE).  srcBuffer: a
   surface of format 0, 2, 4, 5, 13 or 14 (else ORVA_UNSUPPORTED_SURFACE),
   owned by the caller or its producer, not NULL (ORVA_INVALID_VALUE).
   handle (not NULL, ORVA_INVALID_VALUE) receives the component; dstBuffer
   (not NULL, ORVA_INVALID_VALUE) receives the destination surface, owned by
   the component and valid until orvaAffineDestroy.  Its maximum size admits
   every allowed transform: maxHeight x maxWidth when the mask holds only
   90-degree types, a square of the larger side when it mixes them with 1, 2
   or 4, else maxWidth x maxHeight.  Device memory exhausted:
   ORVA_INSUFFICIENT_DEVICE_MEMORY.  On failure nothing is allocated and
   neither out pointer is written.  Does not wait for the device. */
ORVA_API orvaStatus_t orvaAffineCreate(orvaAffineHandle_t* handle, unsigned affineTransformMask,
                                       unsigned maxWidth, unsigned maxHeight,
                                       orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                       orvaDeviceSurfaceBufferHandle_t* dstBuffer);

/* Makes srcBuffer (not NULL: ORVA_INVALID_VALUE) the component's source.  It
   must have the current source's maximum width and height
   (ORVA_INVALID_SIZE) and format (ORVA_UNSUPPORTED_SURFACE).  The
   destination is not touched: after a type-0 transform it still describes
   the previous source.  A handle that is not a live affine handle:
   ORVA_INVALID_HANDLE.  Does not wait for the device. */
ORVA_API orvaStatus_t orvaAffineChangeSrcBuffer(orvaAffineHandle_t handle,
                                                orvaDeviceSurfaceBufferHandle_t srcBuffer);

/* Writes the source transformed by affineType into the destination.
   width, height: the source's current size (else ORVA_INVALID_SIZE).
   affineType: exactly one of the values allowed by the creation mask, or 0
   when the mask holds flip (else ORVA_INVALID_VALUE, nothing changed).
   Type 0 copies nothing: the destination then describes the source's
   memory until the next transform of another type.  The 90-degree types
   give a height x width destination.  Padding after a row's last pixel:
   flip copies the source's bytes, flop and rotation 180 write 0, the
   90-degree types leave it undefined.  A launch failure is
   ORVA_INTERNAL_ERROR (the destination's size is then already set).
   ORVA_INVALID_HANDLE for a handle that is not live.  The kernels are
   queued on the calling thread's stream; waits for the device only with
   interface synchronisation enabled. */
ORVA_API orvaStatus_t orvaAffineTransform(orvaAffineHandle_t handle, orvaAffineType_t affineType, unsigned width,
                                          unsigned height);

/* Writes to allocatedGpuSize (not NULL: ORVA_INVALID_VALUE) the bytes of the
   component's device allocation: the destination's maximum image rounded up
   to a multiple of 128.  ORVA_INVALID_HANDLE for a handle that is not live.
   Not traced; does not wait for the device. */
ORVA_API orvaStatus_t orvaAffineGetAllocatedGpuMemorySize(orvaAffineHandle_t handle, unsigned* allocatedGpuSize);

/* Releases the component, its device memory and its destination surface;
   the handle and the destination pointer are invalid afterwards.
   ORVA_INVALID_HANDLE for a handle that is not live; a failed device free
   is ORVA_INTERNAL_ERROR after everything was released.  Does not wait for
   the device. */
ORVA_API orvaStatus_t orvaAffineDestroy(orvaAffineHandle_t handle);

/* -------------------------------------------------------------------- crop */

/* Creates a crop component on srcBuffer.  maxSrcWidth, maxSrcHeight: at
   most 65535 (else ORVA_INVALID_SIZE) and equal to srcBuffer's maximum size
   (else ORVA_INVALID_VALUE).  maxDstWidth, maxDstHeight: the largest
   rectangle, at most the source maxima (else ORVA_INVALID_SIZE).  srcBuffer:
   a surface of format 0 to 5, 13 or 14 (else ORVA_UNSUPPORTED_SURFACE),
   owned by the caller or its producer, not NULL (ORVA_INVALID_VALUE).
   handle and dstBuffer (neither NULL: ORVA_INVALID_VALUE) receive the
   component and its destination surface, which the component owns until
   orvaCropDestroy.  Device memory exhausted:
   ORVA_INSUFFICIENT_DEVICE_MEMORY.  On failure nothing is allocated and
   neither out pointer is written.  Does not wait for the device. */
ORVA_API orvaStatus_t orvaCropCreate(orvaCropHandle_t* handle, unsigned maxSrcWidth, unsigned maxSrcHeight,
                                     unsigned maxDstWidth, unsigned maxDstHeight,
                                     orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                     orvaDeviceSurfaceBufferHandle_t* dstBuffer);

/* Makes srcBuffer (not NULL: ORVA_INVALID_VALUE) the component's source; it
   must have the current source's maximum width and height
   (ORVA_INVALID_SIZE) and format (ORVA_UNSUPPORTED_SURFACE).  The
   destination is not touched: after a full-size crop it still describes the
   previous source.  ORVA_INVALID_HANDLE for a handle that is not live.  Does
   not wait for the device. */
ORVA_API orvaStatus_t orvaCropChangeSrcBuffer(orvaCropHandle_t handle, orvaDeviceSurfaceBufferHandle_t srcBuffer);

/* Copies the croppedWidth x croppedHeight rectangle whose left-top pixel is
   (leftTopCoordsX, leftTopCoordsY) into the destination.  width, height: the
   source's current size (else ORVA_INVALID_SIZE).  The rectangle must lie in
   the source, must not be empty and must fit the maximum destination size
   (else ORVA_INVALID_SIZE, nothing changed).  A rectangle covering the whole
   source copies nothing: the destination then describes the source's
   memory (for the planar formats 13 and 14 only when the maximum
   destination size equals the maximum source size; otherwise the pixels
   are copied).  Every destination row is copied up to the end of its pitch:
   the bytes after the rectangle are the source bytes that follow it.  A
   launch failure is ORVA_INTERNAL_ERROR (the destination's size is then
   already set).  ORVA_INVALID_HANDLE for a handle that is not live.  The
   kernels are queued on the calling thread's stream; waits for the device
   only with interface synchronisation enabled. */
ORVA_API orvaStatus_t orvaCropTransform(orvaCropHandle_t handle, unsigned width, unsigned height,
                                        unsigned leftTopCoordsX, unsigned leftTopCoordsY, unsigned croppedWidth,
                                        unsigned croppedHeight);

/* Writes to allocatedGpuSize (not NULL: ORVA_INVALID_VALUE) the bytes of the
   component's device allocation: the maximum destination image rounded up
   to a multiple of 128.  ORVA_INVALID_HANDLE for a handle that is not live.
   Not traced; does not wait for the device. */
ORVA_API orvaStatus_t orvaCropGetAllocatedGpuMemorySize(orvaCropHandle_t handle, unsigned* allocatedGpuSize);

/* Releases the component, its device memory and its destination surface;
   the handle and the destination pointer are invalid afterwards.
   ORVA_INVALID_HANDLE for a handle that is not live; a failed device free
   is ORVA_INTERNAL_ERROR after everything was released.  Does not wait for
   the device. */
ORVA_API orvaStatus_t orvaCropDestroy(orvaCropHandle_t handle);

ORVA_EXTERN_C_END

#endif
