/* Histogram component: per-channel counts of the sample values of a region
   of a device surface, returned in host memory. */
#ifndef ORVANTA_ORVA_HISTOGRAM_H
#define ORVANTA_ORVA_HISTOGRAM_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/* Kind of histogram, chosen at creation (32-bit code). */
typedef enum {
    ORVA_HISTOGRAM_COMMON = 0,    /* one histogram per channel of a gray (I8, I12, I16) or RGB8 surface */
    ORVA_HISTOGRAM_BAYER = 1,     /* Bayer mosaic stored as gray (I8, I12, I16): R, G, B */
    ORVA_HISTOGRAM_BAYER_G1G2 = 2, /* as ORVA_HISTOGRAM_BAYER with the greens apart: R, G1, B, G2 */
    ORVA_HISTOGRAM_PARADE = 3     /* RGB8: one R, G, B histogram per group of image columns */
} orvaHistogramType_t;

/* Static parameters of ORVA_HISTOGRAM_BAYER and ORVA_HISTOGRAM_BAYER_G1G2
   (4 bytes): the pattern of the surface's top-left sample, 1 to 4.  G1 is
   the green site on the even rows of the mosaic, G2 the one on the odd
   rows. */
typedef struct {
    uint32_t bayerPattern; /* 0: an orvaBayerPattern_t */
} orvaHistogramBayer_t;

/* Static and per-call parameters of ORVA_HISTOGRAM_PARADE (4 bytes). */
typedef struct {
    uint32_t columnWidth; /* 0: image columns of one column group, at least 1 */
} orvaHistogramParade_t;

/* Opaque handle of a histogram component. */
typedef struct orvaHistogramHandleRecord* orvaHistogramHandle_t;

/* Result layout written by orvaHistogramCalculate: unsigned 32-bit counters,
   channel after channel, each channel a run of `bins` counters in bin order.
     COMMON, gray source:  bins counters.
     COMMON, RGB8:         3 x bins: R, G, B.
     BAYER:                3 x bins: R, G (both green sites), B.
     BAYER_G1G2:           4 x bins: R, G1, B, G2.
     PARADE:               3 x bins x G, G = ceil(roiWidth / columnWidth):
                           channel k (0 R, 1 G, 2 B), bin i and column group g
                           at index k * bins * G + i * G + g.  Group g stands
                           for the region columns g * columnWidth to
                           (g + 1) * columnWidth - 1 and counts the first of
                           them only.
   A sample v of a b-bit format (8 for I8 and RGB8, 12 for I12, 16 for I16)
   falls into bin (unsigned)(f * (float)v), f = (float)bins / 2^b, in single
   precision; 12-bit samples above 4095 count as 4095.  Every counter is the
   count of the current call's region only. */

/* Creates a histogram component on a source surface.
     handle            out: receives the new handle, written only on success;
                       NULL is ORVA_INVALID_VALUE.
     type              the kind of histogram; any other value is
                       ORVA_UNSUPPORTED_FORMAT (tested before the source).
     staticParameters  BAYER and BAYER_G1G2: an orvaHistogramBayer_t,
                       required (NULL: ORVA_INVALID_VALUE; pattern 0:
                       ORVA_INVALID_FORMAT; a pattern above 4 is accepted
                       here and every Calculate fails with
                       ORVA_INTERNAL_ERROR).  PARADE: an orvaHistogramParade_t
                       or NULL for column width 1 (width 0:
                       ORVA_INVALID_VALUE).  COMMON: ignored.  Read during
                       the call only; the caller keeps ownership.
     bins              bins per channel: 256 for 8-bit sources; 1 to 4096
                       for 12-bit and 1 to 65536 for 16-bit sources, limited
                       by the counters one thread block holds (COMMON up to
                       1536, BAYER_G1G2 up to 3072, BAYER up to 4096); others
                       are ORVA_INVALID_SIZE.
     maxWidth,
     maxHeight         the source's maximum size, at most 65535
                       (ORVA_INVALID_SIZE); a source of another maximum size
                       is ORVA_INVALID_VALUE.
     srcBuffer         the source surface, not owned; it must stay valid
                       while the component uses it.  NULL is
                       ORVA_INVALID_VALUE; a format the type does not take is
                       ORVA_UNSUPPORTED_SURFACE (COMMON: I8, I12, I16, RGB8;
                       BAYER, BAYER_G1G2: I8, I12, I16; PARADE: RGB8).
   Allocates all the component's device memory (ORVA_INSUFFICIENT_DEVICE_MEMORY
   when it cannot).  On failure nothing stays allocated.  Does not wait for
   the device. */
ORVA_API orvaStatus_t orvaHistogramCreate(orvaHistogramHandle_t* handle, orvaHistogramType_t type,
                                          void* staticParameters, unsigned bins, unsigned maxWidth,
                                          unsigned maxHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer);

/* Counts the region (roiLeftTopX, roiLeftTopY, roiWidth, roiHeight) of the
   source surface into result.
     handle      a live histogram handle, else ORVA_INVALID_HANDLE.
     parameters  PARADE: an orvaHistogramParade_t whose column width replaces
                 the one in force and stays for later calls, or NULL to keep
                 it (width 0: ORVA_INVALID_VALUE; a width whose counters
                 exceed the capacity planned at creation:
                 ORVA_INTERNAL_ERROR; neither is kept).  Other types: ignored.
     roi...      the region; it must lie inside the source's current size
                 (ORVA_INVALID_SIZE).  Bayer types move an odd left or top
                 edge one sample right or down, keeping the right and bottom
                 edges, so the region starts on a whole 2 x 2 cell.  An empty
                 region gives zero counters (PARADE with roiWidth 0: none).
     result      host array of the counters of the layout above, owned by
                 the caller; NULL is ORVA_INVALID_VALUE.
   An 8-bit source with bins other than 256 is ORVA_INVALID_SIZE; launch
   failures are ORVA_INTERNAL_ERROR, copy and stream failures
   ORVA_EXECUTION_FAILURE.  Waits for the calling thread's stream: the
   counters are in result when the call returns ORVA_OK.  With interface
   synchronisation enabled it then also waits for the device.  Calls on one
   handle must not overlap. */
ORVA_API orvaStatus_t orvaHistogramCalculate(orvaHistogramHandle_t handle, void* parameters,
                                             unsigned roiLeftTopX, unsigned roiLeftTopY, unsigned roiWidth,
                                             unsigned roiHeight, unsigned* result);

/* Replaces the source surface (not owned).  The new one must have the
   current one's maximum width and height (ORVA_INVALID_SIZE) and format
   (ORVA_UNSUPPORTED_SURFACE); NULL is ORVA_INVALID_VALUE; a handle that is
   not live is ORVA_INVALID_HANDLE.  Nothing else changes.  Does not wait for
   the device. */
ORVA_API orvaStatus_t orvaHistogramChangeSrcBuffer(orvaHistogramHandle_t handle,
                                                   orvaDeviceSurfaceBufferHandle_t srcBuffer);

/* Writes the bytes of device memory the component allocated to
   *allocatedGpuSize.  ORVA_INVALID_HANDLE for a handle that is not live,
   ORVA_INVALID_VALUE for a NULL allocatedGpuSize.  Not traced; does not wait
   for the device. */
ORVA_API orvaStatus_t orvaHistogramGetAllocatedGpuMemorySize(orvaHistogramHandle_t handle,
                                                             unsigned* allocatedGpuSize);

/* Destroys the component and frees its device memory and the handle, which
   is invalid afterwards.  ORVA_INVALID_HANDLE for a handle that is not live;
   ORVA_INTERNAL_ERROR when the device memory could not be freed (the handle
   is gone all the same).  Its trace lines join the calling thread's pending
   trace block.  Does not wait for the device. */
ORVA_API orvaStatus_t orvaHistogramDestroy(orvaHistogramHandle_t handle);

ORVA_EXTERN_C_END

#endif
