/* Basic types shared by every Orvanta interface. */
#ifndef ORVANTA_ORVA_BASE_H
#define ORVANTA_ORVA_BASE_H

#include <stddef.h>
#include <stdint.h>

#include "orvanta/orva_version.h"
#ifndef __cplusplus
#include <stdbool.h>
#endif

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

typedef enum {
    ORVA_OK = 0,
    ORVA_INVALID_DEVICE = 2,
    ORVA_INCOMPATIBLE_DEVICE = 3,
    ORVA_INSUFFICIENT_DEVICE_MEMORY = 4,
    ORVA_INSUFFICIENT_HOST_MEMORY = 5,
    ORVA_INVALID_HANDLE = 6,
    ORVA_INVALID_VALUE = 7,
    ORVA_UNAPPLICABLE_OPERATION = 8,
    ORVA_INVALID_SIZE = 9,
    ORVA_UNALIGNED_DATA = 10,
    ORVA_INVALID_TABLE = 11,
    ORVA_BITSTREAM_CORRUPT = 12,
    ORVA_EXECUTION_FAILURE = 13,
    ORVA_INTERNAL_ERROR = 14,
    ORVA_UNSUPPORTED_SURFACE = 15,
    ORVA_IO_ERROR = 16,
    ORVA_INVALID_FORMAT = 17,
    ORVA_UNSUPPORTED_FORMAT = 18,
    ORVA_TIMEOUT = 21
} orvaStatus_t;
/* Unnamed status values: 23 an unexpected failure inside the library,
   24 from orvaInit when the driver is older than the runtime. */

typedef enum {
    ORVA_I8 = 0,
    ORVA_I10 = 1,
    ORVA_I12 = 2,
    ORVA_I14 = 3,
    ORVA_I16 = 4,
    ORVA_RGB8 = 5,
    ORVA_BGR8 = 6,
    ORVA_RGB12 = 7,
    ORVA_RGB16 = 8,
    ORVA_BGRX8 = 9,
    ORVA_CrCbY8 = 10,
    ORVA_YCbCr8 = 11,
    ORVA_RGB32F = 12,
    ORVA_RGB12_PLANAR = 13,
    ORVA_RGB16_PLANAR = 14
} orvaSurfaceFormat_t;

typedef enum {
    ORVA_BAYER_NONE = 0,
    ORVA_BAYER_RGGB = 1,
    ORVA_BAYER_BGGR = 2,
    ORVA_BAYER_GBRG = 3,
    ORVA_BAYER_GRBG = 4
} orvaBayerPattern_t;

/* Opaque surface record owned by the component that produced it. */
typedef struct orvaDeviceSurfaceBuffer* orvaDeviceSurfaceBufferHandle_t;

ORVA_EXTERN_C_END

#endif
