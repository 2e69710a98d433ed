/* Basic types shared by every Orvanta interface: the status codes, the
   surface formats, the Bayer patterns and the surface handle. */
#ifndef ORVANTA_ORVA_BASE_H
#define ORVANTA_ORVA_BASE_H

#include <stddef.h>
#include <stdint.h>

#include "orvanta/orva_version.h"
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Marks the exported functions; every exported function is an orva* call. */
#if defined(_WIN32)
#define ORVA_API __declspec(dllexport)
#else
#define ORVA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define ORVA_EXTERN_C_BEGIN extern "C" {
#define ORVA_EXTERN_C_END }
#else
#define ORVA_EXTERN_C_BEGIN
#define ORVA_EXTERN_C_END
#endif

ORVA_EXTERN_C_BEGIN

/**
 * Status returned by every exported function (a 32-bit value).  A call that
 * fails leaves no new handle and no allocation behind; each function's
 * comment names the statuses it returns for its own checks.  Every
 * component call may also return ORVA_INVALID_HANDLE, ORVA_INTERNAL_ERROR
 * and 23 as described here.
 */
typedef enum {
    ORVA_OK = 0,                         /**< success */
    ORVA_INVALID_DEVICE = 2,             /**< orvaInit, orvaGetDevices: no such device, or the
                                              device runtime failed while selecting or listing */
    ORVA_INCOMPATIBLE_DEVICE = 3,        /**< orvaInit: compute capability below 3.0 */
    ORVA_INSUFFICIENT_DEVICE_MEMORY = 4, /**< a device allocation failed (Create) */
    ORVA_INSUFFICIENT_HOST_MEMORY = 5,   /**< a page-locked host allocation failed */
    ORVA_INVALID_HANDLE = 6,             /**< the handle is NULL, destroyed, or of another kind
                                              of object */
    ORVA_INVALID_VALUE = 7,              /**< an argument out of its range: a NULL pointer, an
                                              enumeration value outside its list, a bad count */
    ORVA_UNAPPLICABLE_OPERATION = 8,     /**< the call is not offered for the object's
                                              configuration */
    ORVA_INVALID_SIZE = 9,               /**< a width or height out of range: above the maximum
                                              size, or not the size the call requires */
    ORVA_UNALIGNED_DATA = 10,            /**< JPEG decoder: device data not aligned to 4 bytes */
    ORVA_INVALID_TABLE = 11,             /**< JPEG decoder: an invalid Huffman table */
    ORVA_BITSTREAM_CORRUPT = 12,         /**< JPEG decoder: corrupt entropy-coded data */
    ORVA_EXECUTION_FAILURE = 13,         /**< a device copy or a wait for the device failed */
    ORVA_INTERNAL_ERROR = 14,            /**< a device runtime call or kernel launch failed, or a
                                              device free failed during Destroy */
    ORVA_UNSUPPORTED_SURFACE = 15,       /**< a surface format the component does not accept */
    ORVA_IO_ERROR = 16,                  /**< the trace file cannot be opened */
    ORVA_INVALID_FORMAT = 17,            /**< a format, pattern or layout argument that does not
                                              fit the component */
    ORVA_UNSUPPORTED_FORMAT = 18,        /**< a known format or type the component does not
                                              support */
    ORVA_TIMEOUT = 21                    /**< not returned by any call */
} orvaStatus_t;
/* Unnamed status values: 23 an unexpected failure inside the library (for
   example a failed host allocation of the C++ runtime), also returned by
   orvaDebayerTransform for a Bayer pattern outside 1..4; 24 from orvaInit
   when the driver is older than the runtime.  1, 19, 20 and 22 are not
   returned. */

/**
 * Pixel format of a device surface (a 32-bit code).  Multi-byte samples are
 * little-endian 16-bit words with the value in the low bits (a 12-bit value
 * in bits 0..11); format 12 uses 32-bit words.  The pitch (bytes from one row
 * to the next) of a surface of width w is given for each format; r4(x) is x
 * rounded up to a multiple of 4.  A planar surface has three planes (R, G,
 * B) one after the other, each maxPitch x maxHeight bytes; its pitch is that
 * of one plane.
 */
typedef enum {
    ORVA_I8 = 0,            /**< gray (or Bayer), 8 bits;                   pitch r4(w) */
    ORVA_I10 = 1,           /**< gray, 10 significant bits in 16;          pitch r4(2w) */
    ORVA_I12 = 2,           /**< gray (or Bayer), 12 significant bits in 16; pitch r4(2w) */
    ORVA_I14 = 3,           /**< gray, 14 significant bits in 16;          pitch r4(2w) */
    ORVA_I16 = 4,           /**< gray (or Bayer), 16 bits;                 pitch r4(2w) */
    ORVA_RGB8 = 5,          /**< interleaved R, G, B bytes;                pitch r4(3w) */
    ORVA_BGR8 = 6,          /**< interleaved B, G, R bytes;                pitch r4(3w) */
    ORVA_RGB12 = 7,         /**< interleaved R, G, B, 12 bits in 16;       pitch r4(6w) */
    ORVA_RGB16 = 8,         /**< interleaved R, G, B, 16 bits;             pitch r4(6w) */
    ORVA_BGRX8 = 9,         /**< B, G, R and an unread fourth byte;        pitch 4w */
    ORVA_CrCbY8 = 10,       /**< bytes Y, Cb, Cr (JPEG decoder output);   pitch r4(3w) */
    ORVA_YCbCr8 = 11,       /**< bytes Cr, Cb, Y (JPEG decoder output);   pitch r4(3w) */
    ORVA_RGB32F = 12,       /**< R, G, B as three 32-bit unsigned words a pixel, values 0..255
                                 (JPEG decoder output);             pitch 12w */
    ORVA_RGB12_PLANAR = 13, /**< planar R, G, B, 12 bits in 16;            plane pitch r4(2w) */
    ORVA_RGB16_PLANAR = 14  /**< planar R, G, B, 16 bits;                  plane pitch r4(2w) */
} orvaSurfaceFormat_t;

/**
 * Colour of the top-left 2 x 2 cell of a Bayer mosaic, read left to right,
 * top to bottom (RGGB: R at (0,0), G at (1,0) and (0,1), B at (1,1)).
 */
typedef enum {
    ORVA_BAYER_NONE = 0, /**< no mosaic */
    ORVA_BAYER_RGGB = 1,
    ORVA_BAYER_BGGR = 2,
    ORVA_BAYER_GBRG = 3,
    ORVA_BAYER_GRBG = 4
} orvaBayerPattern_t;

/**
 * A device surface: an image in device memory with its format, maximum size
 * and current size.  The component whose Create returned it owns the
 * surface and its memory; it stays valid until that component is destroyed.
 * Another component takes it as its source without copying it; the
 * application reads its sizes with orvaGetDeviceSurfaceBufferInfo and moves
 * its pixels with the export components.
 */
typedef struct orvaDeviceSurfaceBuffer* orvaDeviceSurfaceBufferHandle_t;

ORVA_EXTERN_C_END

#endif
