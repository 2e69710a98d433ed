/* Public records and enumerations of this component family: the packed
   12-bit raw unpacker, the surface converter and the Bayer splitter/merger. */
#ifndef ORVANTA_ORVA_CONVERT_TYPES_H
#define ORVANTA_ORVA_CONVERT_TYPES_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/* Packing of two 12-bit pixels p0, p1 in three bytes b0, b1, b2. */
typedef enum {
    /* p0 = b0 + ((b1 & 0x0F) << 8), p1 = (b1 >> 4) + (b2 << 4) */
    ORVA_RAW_XIMEA_12 = 0,
    /* p0 = (b0 << 4) + (b1 >> 4), p1 = (b2 << 4) + (b1 & 0x0F) */
    ORVA_RAW_POINT_GRAY_12 = 1
} orvaRawFormat_t;

typedef enum {
    ORVA_CONVERTER_BIT_DEPTH = 0,
    ORVA_CONVERTER_SELECT_CHANNEL = 1,
    ORVA_CONVERTER_RGB_TO_GRAY = 2,
    ORVA_CONVERTER_GRAY_TO_RGB = 3,
    ORVA_CONVERTER_BAYER_TO_RGB = 4
} orvaSurfaceConverterType_t;

typedef enum {
    ORVA_CHANNEL_R = 0,
    ORVA_CHANNEL_G = 1,
    ORVA_CHANNEL_B = 2
} orvaChannelType_t;

/* Static parameters of ORVA_CONVERTER_BIT_DEPTH. */
typedef struct {
    uint32_t bitsPerChannel; /* target significant bits per channel */
} orvaBitDepthConverter_t;

/* Static parameters of ORVA_CONVERTER_SELECT_CHANNEL. */
typedef struct {
    orvaChannelType_t channel;
} orvaSelectChannel_t;

/* Static parameters of ORVA_CONVERTER_RGB_TO_GRAY. */
typedef struct {
    float coefficientR;
    float coefficientG;
    float coefficientB;
} orvaRgbToGrayscale_t;

/* Handles: opaque, owned by the application between Create and Destroy. */
typedef struct orvaRawUnpackerHandleRecord* orvaRawUnpackerHandle_t;
typedef struct orvaSurfaceConverterHandleRecord* orvaSurfaceConverterHandle_t;
typedef struct orvaBayerSplitterHandleRecord* orvaBayerSplitterHandle_t;
typedef struct orvaBayerMergerHandleRecord* orvaBayerMergerHandle_t;

ORVA_EXTERN_C_END

#endif
