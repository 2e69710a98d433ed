/* Orvanta Image & Video Processing SDK: public interface of orvanta_denoise.

   The wavelet-denoise library removes noise from images that lie in device
   surfaces: a colour transform (three-channel sources) or a level shift
   (one-channel sources) into float planes, a multi-level forward wavelet
   transform of each plane, shrinking of the detail coefficients, the
   inverse transform and the inverse colour stage into the component's
   destination surface.

   The library does not link or load orvanta_sdk.  Give it the main
   library's SDK-parameters handle once with orvaDenoiseLibraryInit; from
   then on it writes into the main library's trace file and honours its
   interface synchronisation.  Without that call every function works, but
   nothing is traced and the transforms never wait for the device.

   All GPU work is queued on the calling thread's per-thread default
   stream.  Every function returns an orvaStatus_t; 23 is returned for an
   unexpected failure inside the library (a host allocation that fails). */
#ifndef ORVANTA_DENOISE_H
#define ORVANTA_DENOISE_H

#include "orvanta/orva_base.h"

ORVA_EXTERN_C_BEGIN

/* How the detail coefficients are shrunk (t is the threshold of the band):
   hard keeps x when |x| >= t and gives 0 otherwise; soft gives
   sign(x) * max(|x| - t, 0); garrote gives 0 for |x| <= t and x - t*t/x
   otherwise.  Any other value shrinks nothing and applies no gain. */
typedef enum {
    ORVA_THRESHOLD_FUNCTION_UNKNOWN = 0,
    ORVA_THRESHOLD_FUNCTION_HARD = 1,
    ORVA_THRESHOLD_FUNCTION_SOFT = 2,
    ORVA_THRESHOLD_FUNCTION_GARROTE = 3
} orvaDenoiseThresholdFunctionType_t;

/* The wavelet: CDF 9/7 (the JPEG 2000 irreversible lifting) or CDF 5/3. */
typedef enum {
    ORVA_WAVELET_CDF97 = 0,
    ORVA_WAVELET_CDF53 = 1
} orvaDenoiseWaveletType_t;

/* Fixed at creation (8 bytes). */
typedef struct {
    int32_t thresholdFunction; /* 0: orvaDenoiseThresholdFunctionType_t */
    int32_t wavelet;           /* 4: orvaDenoiseWaveletType_t */
} denoise_static_parameters_t;

/* Given to every transform call (160 bytes), read during the call only.
   Plane k is the gray image (k = 0) for one-channel sources and Y, Cr, Cb
   (k = 0, 1, 2) for three-channel sources.  A plane whose threshold is 0.0
   and whose gain is 1.0 is not shrunk.  The threshold of a band of level l
   (l = 1 the finest) is threshold[k] / 2^(l - 1) * thresholdsPerLevel[l - 1][k]. */
typedef struct {
    int32_t levels;                    /*  0: decomposition levels, 0 to 11; fewer are
                                              used when the image is small */
    float gain[3];                     /*  4: factor on every shrunk detail coefficient */
    float threshold[3];                /* 16: base threshold of each plane */
    float thresholdsPerLevel[11][3];   /* 28: row r = level r + 1, column k = plane k */
} denoise_parameters_t;

/* Opaque handles.  The SDK-parameters handle is the one orvaGetSdkParametersHandle
   of orvanta_sdk hands out. */
typedef struct orvaDenoiseComponent* orvaDenoiseHandle_t;
typedef void* orvaSdkParametersHandle_t;

/* Shares the main library's trace file, per-thread trace buffers, LUT-dump
   setting and interface-synchronisation flag with this library.
   sdkParameters: the record from orvaGetSdkParametersHandle (not owned; it
     lives as long as orvanta_sdk is loaded, which must stay loaded while
     this library is used after the call).
   The first call that finds an open or closed trace file of the main
   library takes one reference to it; later calls take no further one.
   Appends three library lines to the calling thread's trace buffer.
   Call it before other threads use the library.  Does not touch the device.
   Returns ORVA_OK; ORVA_INVALID_HANDLE for NULL or a record whose signature
   is not live (nothing is changed then). */
ORVA_API orvaStatus_t orvaDenoiseLibraryInit(orvaSdkParametersHandle_t sdkParameters);

/* Creates a denoise component on a source surface and its destination
   surface (same format and maximum size), with one device allocation for
   the destination image and the float work area.
   handle: receives the new handle (written only on success; not NULL).
   surfaceFmt: traced only; the work format is the source surface's.
   staticParameters: threshold function and wavelet (read during the call;
     not NULL).
   maxWidth, maxHeight: must equal the source's maximum width and height.
   srcBuffer: the source surface (not owned; must stay valid while the
     component uses it; not NULL).  Formats 0 to 6, 10, 11, 13 and 14.
   dstBuffer: receives the destination surface, owned by the component
     until orvaDenoiseDestroy (written only on success; not NULL).
   Returns ORVA_OK; ORVA_INVALID_VALUE for a NULL argument, a wavelet other
   than 0 or 1, or maximum sizes that differ from the source's;
   ORVA_UNSUPPORTED_SURFACE for source formats 7, 8, 9, 12 or unknown codes;
   ORVA_INVALID_SIZE for a source of width or height 0 or a plan too large
   to be described; ORVA_INSUFFICIENT_DEVICE_MEMORY when the allocation
   fails.  Does not wait for the device. */
ORVA_API orvaStatus_t orvaDenoiseCreate(orvaDenoiseHandle_t* handle, orvaSurfaceFormat_t surfaceFmt,
                                        denoise_static_parameters_t* staticParameters, uint32_t maxWidth,
                                        uint32_t maxHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                        orvaDeviceSurfaceBufferHandle_t* dstBuffer);

/* Writes the bytes of the component's device allocation to
   *allocatedGpuSize (not NULL).  Not traced.
   Returns ORVA_OK; ORVA_INVALID_HANDLE for a handle that is not live;
   ORVA_INVALID_VALUE for a NULL allocatedGpuSize. */
ORVA_API orvaStatus_t orvaDenoiseGetAllocatedGpuMemorySize(orvaDenoiseHandle_t handle,
                                                           uint32_t* allocatedGpuSize);

/* Replaces the source surface by srcBuffer (not owned; not NULL), which
   must have the current source's maximum width and height and format.
   Only the refusal messages are traced.
   Returns ORVA_OK; ORVA_INVALID_HANDLE; ORVA_INVALID_VALUE for NULL;
   ORVA_INVALID_SIZE for other maximum sizes; ORVA_UNSUPPORTED_SURFACE for
   another format. */
ORVA_API orvaStatus_t orvaDenoiseChangeSrcBuffer(orvaDenoiseHandle_t handle,
                                                 orvaDeviceSurfaceBufferHandle_t srcBuffer);

/* Denoises the source image of width x height (the source's current size)
   into the destination surface, which takes that size.
   parameters: read during the call only (not NULL).
   The host is held until the inverse transform reaches its finest level
   (the wavelet levels wait for the stream); the last level and the colour
   stage may still run when the call returns, unless the main library's
   interface synchronisation is enabled, in which case the call waits for
   the device.
   Returns ORVA_OK; ORVA_INVALID_HANDLE; ORVA_INVALID_VALUE for NULL
   parameters or levels outside 0 to 11; ORVA_INVALID_SIZE for a size that
   differs from the source's current size or is 0; ORVA_EXECUTION_FAILURE
   when a copy or wait of the stream fails; ORVA_INTERNAL_ERROR when the
   interface-synchronisation wait fails.  The refusals change nothing. */
ORVA_API orvaStatus_t orvaDenoiseTransform(orvaDenoiseHandle_t handle, denoise_parameters_t* parameters,
                                           uint32_t width, uint32_t height);

/* Denoises the four half-size planes of a width x height Bayer mosaic that
   are stacked in the one gray source surface (8-, 12- or 16-bit): planes
   of (width + 1) / 2 columns and (height + 1) / 2, (height + 1) / 2,
   height / 2, height / 2 rows from the top, each of the first three
   followed by rows that pad it to a multiple of 8.  Each plane is denoised
   as a gray image with element 0 of gain and threshold and column 0 of
   thresholdsPerLevel; the destination takes the stacked size.
   parameters: read during the call only (not NULL).
   Waits as orvaDenoiseTransform does.
   Returns ORVA_OK; ORVA_INVALID_HANDLE; ORVA_UNSUPPORTED_SURFACE for a
   source format other than 0, 2 and 4; ORVA_INVALID_VALUE for NULL
   parameters, levels outside 0 to 11, or a source too small for the stack;
   ORVA_INVALID_SIZE for a width of 0 or a height below 2;
   ORVA_EXECUTION_FAILURE and ORVA_INTERNAL_ERROR as for
   orvaDenoiseTransform.  The refusals change nothing. */
ORVA_API orvaStatus_t orvaDenoiseTransformBayerPlanes(orvaDenoiseHandle_t handle,
                                                      denoise_parameters_t* parameters, uint32_t width,
                                                      uint32_t height);

/* Releases the component, its device memory and its destination surface
   record, and invalidates the handle.  Work still queued on the stream
   must not use the destination afterwards.
   Returns ORVA_OK; ORVA_INVALID_HANDLE for a handle that is not live;
   ORVA_INTERNAL_ERROR when the device free fails (the component is
   released all the same). */
ORVA_API orvaStatus_t orvaDenoiseDestroy(orvaDenoiseHandle_t handle);

ORVA_EXTERN_C_END

#endif
