/* Public records and enumerations of the SDI converter family. */
#ifndef ORVANTA_ORVA_SDI_TYPES_H
#define ORVANTA_ORVA_SDI_TYPES_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/* SDI and video frame layout, a 32-bit code 0..24. The codes carry no
   names: the application passes the numbers. Within each triple the
   first code is BT.601 full range, the second BT.601 limited range, the
   third BT.709 limited range.  Samples of 10 bits travel in little-endian
   16-bit words.
     0- 2  YV12: planar 4:2:0, planes Y, Cr, Cb, 8 bits
     3- 5  NV12: semi-planar 4:2:0, Y then interleaved CbCr (Cb first), 8 bits
     6- 8  P010: semi-planar 4:2:0, 10 bits in bits 15..6 of 16-bit words
     9-11  planar 4:2:0, planes Y, Cb, Cr, 10 bits in bits 9..0
    12-14  CbYCrY 4:2:2 packed: bytes Cb, Y0, Cr, Y1 per two pixels
    15-17  CrYCbY 4:2:2 packed: bytes Cr, Y0, Cb, Y1 per two pixels
    18-20  planar 4:4:4, planes Y, Cb, Cr, 8 bits
    21-23  planar 4:4:4, planes Y, Cb, Cr, 10 bits in bits 15..6
    24     RGBA, bytes R, G, B, A per pixel (A is not read by an import) */
typedef uint32_t orvaSDIFormat_t;

/* One image plane handed to the three-plane calls (24 bytes).  The
   application owns the memory data points to. */
typedef struct {
    void* data;      /* first byte of the plane (host or device memory, as the handle kind says) */
    uint32_t width;  /* samples per row */
    uint32_t pitch;  /* bytes from one row to the next */
    uint32_t height; /* rows */
} orvaChannelDescriptor_t;

/* Opaque handles of the four SDI components: valid from Create to Destroy. */
typedef struct orvaSDIImportFromHost* orvaSDIImportFromHostHandle_t;
typedef struct orvaSDIImportFromDevice* orvaSDIImportFromDeviceHandle_t;
typedef struct orvaSDIExportToHost* orvaSDIExportToHostHandle_t;
typedef struct orvaSDIExportToDevice* orvaSDIExportToDeviceHandle_t;

ORVA_EXTERN_C_END

#endif
