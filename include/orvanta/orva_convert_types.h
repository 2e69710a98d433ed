/* Public records and enumerations of this component family: the packed
   12-bit raw unpacker, the surface converter and the Bayer splitter/merger. */
#ifndef ORVANTA_ORVA_CONVERT_TYPES_H
#define ORVANTA_ORVA_CONVERT_TYPES_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/** Packing of two 12-bit pixels p0, p1 (left to right) in three bytes b0,
    b1, b2 (a 32-bit code). */
typedef enum {
    /* p0 = b0 + ((b1 & 0x0F) << 8), p1 = (b1 >> 4) + (b2 << 4) */
    ORVA_RAW_XIMEA_12 = 0,
    /* p0 = (b0 << 4) + (b1 >> 4), p1 = (b2 << 4) + (b1 & 0x0F) */
    ORVA_RAW_POINT_GRAY_12 = 1
} orvaRawFormat_t;

/** Conversion of a surface converter (a 32-bit code; see orvaSurfaceConverterCreate). */
typedef enum {
    ORVA_CONVERTER_BIT_DEPTH = 0,
    ORVA_CONVERTER_SELECT_CHANNEL = 1,
    ORVA_CONVERTER_RGB_TO_GRAY = 2,
    ORVA_CONVERTER_GRAY_TO_RGB = 3,
    ORVA_CONVERTER_BAYER_TO_RGB = 4
} orvaSurfaceConverterType_t;

/** Channel picked by ORVA_CONVERTER_SELECT_CHANNEL (a 32-bit code). */
typedef enum {
    ORVA_CHANNEL_R = 0,
    ORVA_CHANNEL_G = 1,
    ORVA_CHANNEL_B = 2
} orvaChannelType_t;

/** Static parameters of ORVA_CONVERTER_BIT_DEPTH (4 bytes). */
typedef struct {
    uint32_t bitsPerChannel; /**< significant bits of the destination: 8, 12, 16; 10 or 14 (gray
                                  only); any other value selects gray 8 bits */
} orvaBitDepthConverter_t;

/** Static parameters of ORVA_CONVERTER_SELECT_CHANNEL (4 bytes). */
typedef struct {
    orvaChannelType_t channel; /**< ORVA_CHANNEL_R .. ORVA_CHANNEL_B */
} orvaSelectChannel_t;

/** Static parameters of ORVA_CONVERTER_RGB_TO_GRAY (12 bytes): gray = cR R +
    cG G + cB B, in the source's units (0.299, 0.587, 0.114 for BT.601 luma). */
typedef struct {
    float coefficientR; /**< offset 0 */
    float coefficientG; /**< offset 4 */
    float coefficientB; /**< offset 8 */
} orvaRgbToGrayscale_t;

/* Handles: opaque, owned by the application between Create and Destroy. */
typedef struct orvaRawUnpackerHandleRecord* orvaRawUnpackerHandle_t;
typedef struct orvaSurfaceConverterHandleRecord* orvaSurfaceConverterHandle_t;
typedef struct orvaBayerSplitterHandleRecord* orvaBayerSplitterHandle_t;
typedef struct orvaBayerMergerHandleRecord* orvaBayerMergerHandle_t;

ORVA_EXTERN_C_END

#endif
