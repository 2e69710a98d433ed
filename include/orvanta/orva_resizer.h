/* The resizer: a separable Lanczos-3 resize of a device surface into the
   component's own destination surface.  orvaResizeType_t is declared in
   orva_filters.h beside the other geometry enumerations. */
#ifndef ORVANTA_ORVA_RESIZER_H
#define ORVANTA_ORVA_RESIZER_H

#include "orva_base.h"
#include "orva_filters.h"

ORVA_EXTERN_C_BEGIN

/* Opaque handle of a resizer component. */
typedef struct orvaResizerHandleRecord* orvaResizerHandle_t;

/* Creates a resizer on srcBuffer.
   maxSrcWidth, maxSrcHeight: the source's maximum size; each at most 65535
   (else ORVA_INVALID_SIZE) and at least 32 (else ORVA_INVALID_VALUE), and
   equal to srcBuffer's maximum width and height (else ORVA_INVALID_SIZE).
   maxDstWidth, maxDstHeight: the largest destination the transforms may ask
   for; at most 65535 (ORVA_INVALID_SIZE), at least 32 (ORVA_INVALID_VALUE).
   maxScaleFactor: the largest reduction (source length / destination
   length) the transforms may ask for; 0 < maxScaleFactor <= 40, else
   ORVA_INVALID_VALUE (also for a value that is not a number).
   shiftX, shiftY: traced only; they change no result.
   srcBuffer: a surface of format 0, 2, 4, 5, 13 or 14 (else
   ORVA_UNSUPPORTED_SURFACE) with device memory, owned by the caller or its
   producer, not NULL (ORVA_INVALID_VALUE).
   handle (not NULL, ORVA_INVALID_VALUE) receives the component; dstBuffer
   (not NULL, ORVA_INVALID_VALUE) receives the destination surface,
   maxDstWidth x maxDstHeight of the source's format, owned by the
   component and valid until orvaResizerDestroy.
   The component makes two device allocations: its output buffer and a
   weight plan (filter windows, weights and intermediate images).  Device
   memory exhausted: ORVA_INSUFFICIENT_DEVICE_MEMORY.  A warm-up resize of
   the source's first 100 x 100 pixels runs at creation and is waited for:
   its failure (launch or device wait) is ORVA_INTERNAL_ERROR.  On any
   failure nothing stays allocated and neither out pointer is written. */
ORVA_API orvaStatus_t orvaResizerCreate(orvaResizerHandle_t* handle, unsigned maxSrcWidth, unsigned maxSrcHeight,
                                        unsigned maxDstWidth, unsigned maxDstHeight, double maxScaleFactor,
                                        float shiftX, float shiftY, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                        orvaDeviceSurfaceBufferHandle_t* dstBuffer);

/* Makes srcBuffer (not NULL: ORVA_INVALID_VALUE) the component's source.  It
   must have the current source's maximum width and height
   (ORVA_INVALID_SIZE) and format (ORVA_UNSUPPORTED_SURFACE).  The weights
   and the destination are kept: after a same-size transform the
   destination still describes the previous source until the next
   transform.  ORVA_INVALID_HANDLE for a handle that is not a live resizer.
   Does not wait for the device. */
ORVA_API orvaStatus_t orvaResizerChangeSrcBuffer(orvaResizerHandle_t handle,
                                                 orvaDeviceSurfaceBufferHandle_t srcBuffer);

/* Resizes the source to resizedWidth columns, keeping the aspect ratio:
   the height is trunc(height x resizedWidth / width + 0.5), written to
   resizedHeight (not NULL: ORVA_INVALID_VALUE).  resizeType must be
   ORVA_LANCZOS (else ORVA_INVALID_VALUE); width and height must be the
   source's current size (else ORVA_INVALID_SIZE).  resizedWidth equal to
   width copies nothing: the destination then describes the source's own
   memory (until the next resize).  Otherwise the destination describes the
   component's own buffer again: a size above the maximum destination is
   ORVA_INVALID_SIZE (the size is not changed); else the current size
   becomes resizedWidth x the computed height, and then a reduction above
   maxScaleFactor in either direction is ORVA_INVALID_SIZE and a width or
   height below 32 is ORVA_INVALID_VALUE (the new size stays set).
   Weights are computed when a direction's lengths or scale change and then
   reused.  The bytes between a destination row's last pixel and its pitch
   are undefined.  A launch failure is ORVA_INTERNAL_ERROR.
   ORVA_INVALID_HANDLE for a handle that is not live.  The kernels are
   queued on the calling thread's stream; waits for the device only with
   interface synchronisation enabled. */
ORVA_API orvaStatus_t orvaResizerTransform(orvaResizerHandle_t handle, orvaResizeType_t resizeType, unsigned width,
                                           unsigned height, unsigned resizedWidth, unsigned* resizedHeight);

/* As orvaResizerTransform with both target sizes given: resizedWidth x
   resizedHeight.  Only resizedWidth equal to width and resizedHeight equal
   to height (or 0) is the alias described there; an equal width with
   another height is a real resize.  Same statuses and waiting. */
ORVA_API orvaStatus_t orvaResizerTransformStretch(orvaResizerHandle_t handle, orvaResizeType_t resizeType,
                                                  unsigned width, unsigned height, unsigned resizedWidth,
                                                  unsigned resizedHeight);

/* Writes to allocatedGpuSize (not NULL: ORVA_INVALID_VALUE) the bytes of the
   component's two device allocations: the destination's maximum image
   rounded up to a multiple of 128, plus the weight plan.  The figure does
   not change with transforms.  ORVA_INVALID_HANDLE for a handle that is
   not live.  Not traced; does not wait for the device. */
ORVA_API orvaStatus_t orvaResizerGetAllocatedGpuMemorySize(orvaResizerHandle_t handle, unsigned* allocatedGpuSize);

/* Releases the component, its weight plan, its device memory and its
   destination surface; the handle and the destination pointer are invalid
   afterwards.  ORVA_INVALID_HANDLE for a handle that is not live; a failed
   device free is ORVA_INTERNAL_ERROR after everything was released.  Does
   not wait for the device: work still queued must not be needed. */
ORVA_API orvaStatus_t orvaResizerDestroy(orvaResizerHandle_t handle);

ORVA_EXTERN_C_END

#endif
