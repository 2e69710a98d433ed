#ifndef ORVANTA_ORVA_FILTERS_H
#define ORVANTA_ORVA_FILTERS_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/* ------------------------------------------------------------ image filters */

/* Filter type of the image-filter component (32-bit code 1..42). */
typedef enum {
    ORVA_GAUSSIAN_SHARPEN = 1,
    ORVA_LUT_8_8 = 2,
    ORVA_LUT_8_8_C = 3,
    ORVA_LUT_8_12 = 4,
    ORVA_LUT_8_12_C = 5,
    ORVA_LUT_8_16 = 6,
    ORVA_LUT_8_16_C = 7,
    ORVA_LUT_8_16_BAYER = 8,
    ORVA_LUT_10_16 = 9,
    ORVA_LUT_10_16_BAYER = 10,
    ORVA_LUT_12_8 = 11,
    ORVA_LUT_12_8_C = 12,
    ORVA_LUT_12_12 = 13,
    ORVA_LUT_12_12_C = 14,
    ORVA_LUT_12_16 = 15,
    ORVA_LUT_12_16_C = 16,
    ORVA_LUT_12_16_BAYER = 17,
    ORVA_LUT_14_16 = 18,
    ORVA_LUT_14_16_BAYER = 19,
    ORVA_LUT_16_16 = 20,
    ORVA_LUT_16_16_C = 21,
    ORVA_LUT_16_8 = 22,
    ORVA_LUT_16_8_C = 23,
    ORVA_LUT_16_16_BAYER = 24,
    ORVA_LUT_16_16_FR = 25,
    ORVA_LUT_16_16_FR_C = 26,
    ORVA_LUT_16_16_FR_BAYER = 27,
    ORVA_HSV_LUT_3D = 28,
    ORVA_RGB_LUT_3D = 29,
    ORVA_TONE_CURVE = 30,
    ORVA_SAM = 31,
    ORVA_SAM16 = 32,
    ORVA_BASE_COLOR_CORRECTION = 33,
    ORVA_WHITE_BALANCE = 34,
    ORVA_COLUMN_FILTER = 35,
    ORVA_COLOR_SATURATION_HSL = 36,
    ORVA_COLOR_SATURATION_HSV = 37,
    ORVA_MEDIAN = 38,
    ORVA_BAYER_BLACK_SHIFT = 39,
    ORVA_DEFRINGE = 40,
    ORVA_BAD_PIXEL_CORRECTION_5X5 = 41,
    ORVA_BINNING = 42
} orvaImageFilterType_t;

/* How a table entry e combines with a pixel component a (32-bit). */
typedef enum {
    ORVA_OP_REPLACE = 0,  /* e */
    ORVA_OP_ADD = 1,      /* a + e */
    ORVA_OP_MULTIPLY = 2  /* a * e */
} orvaColorSaturationOperationType_t;

/* Component that indexes a colour-saturation curve (32-bit): 0 hue,
   1 saturation, 2 lightness or value. */
typedef uint32_t orvaColorSaturationChannelType_t;

typedef enum {
    ORVA_BINNING_MODE_NONE = 0,
    ORVA_BINNING_MODE_SUM = 1,
    ORVA_BINNING_MODE_AVERAGE = 2
} orvaBinningMode_t;

/* Gaussian sharpen (8 bytes). */
typedef struct {
    double sigma; /* 0 */
} orvaGaussianFilter_t;

/* Tone curve (2048 bytes): entry i is the output level of input 64 * i. */
typedef struct {
    uint16_t curve[1024]; /* 0 */
} orvaToneCurve_t;

/* Column filter (4 bytes). */
typedef struct {
    int32_t columnOffset; /* 0: zero-based column to repair */
} orvaColumnFilter_t;

/* One-dimensional look-up tables: the tables are the whole record.  The
   colour records hold R, G and B one after the other. */
typedef struct { uint8_t lut[256]; } orvaLut_8_t;                                          /* 256 */
typedef struct { uint8_t lutR[256]; uint8_t lutG[256]; uint8_t lutB[256]; } orvaLut_8_C_t; /* 768 */
typedef struct { uint16_t lut[256]; } orvaLut_8_16_t;                                      /* 512 */
typedef struct { uint16_t lutR[256]; uint16_t lutG[256]; uint16_t lutB[256]; } orvaLut_8_16_C_t; /* 1536 */
typedef struct { uint16_t lut[1024]; } orvaLut_10_t;                                       /* 2048 */
typedef struct { uint8_t lut[4096]; } orvaLut_12_8_t;                                      /* 4096 */
typedef struct { uint8_t lutR[4096]; uint8_t lutG[4096]; uint8_t lutB[4096]; } orvaLut_12_8_C_t; /* 12288 */
typedef struct { uint16_t lut[4096]; } orvaLut_12_t;                                       /* 8192 */
typedef struct { uint16_t lutR[4096]; uint16_t lutG[4096]; uint16_t lutB[4096]; } orvaLut_12_C_t; /* 24576 */
typedef struct { uint16_t lut[16384]; } orvaLut_16_t;                                      /* 32768 */
typedef struct { uint16_t lutR[16384]; uint16_t lutG[16384]; uint16_t lutB[16384]; } orvaLut_16_C_t; /* 98304 */
typedef struct { uint16_t lut[65536]; } orvaLut_16_fr_t;                                   /* 131072 */
typedef struct { uint16_t lutR[65536]; uint16_t lutG[65536]; uint16_t lutB[65536]; } orvaLut_16_fr_C_t; /* 393216 */
typedef struct { uint8_t lut[16384]; } orvaLut_16_8_t;                                     /* 16384 */
typedef struct { uint8_t lutR[16384]; uint8_t lutG[16384]; uint8_t lutB[16384]; } orvaLut_16_8_C_t; /* 49152 */

/* Bayer look-up tables: one table per colour site (both green sites share
   lutG), then the Bayer pattern of the source frame (1 RGGB .. 4 GRBG). */
typedef struct {
    uint16_t lutR[256];
    uint16_t lutG[256];
    uint16_t lutB[256];
    orvaBayerPattern_t pattern; /* 1536 */
} orvaLut_8_16_Bayer_t;         /* 1540 */
typedef struct {
    uint16_t lutR[1024];
    uint16_t lutG[1024];
    uint16_t lutB[1024];
    orvaBayerPattern_t pattern; /* 6144 */
} orvaLut_10_Bayer_t;           /* 6148 */
typedef struct {
    uint16_t lutR[4096];
    uint16_t lutG[4096];
    uint16_t lutB[4096];
    orvaBayerPattern_t pattern; /* 24576 */
} orvaLut_12_Bayer_t;           /* 24580 */
typedef struct {
    uint16_t lutR[16384];
    uint16_t lutG[16384];
    uint16_t lutB[16384];
    orvaBayerPattern_t pattern; /* 98304 */
} orvaLut_16_Bayer_t;           /* 98308 */
typedef struct {
    uint16_t lutR[65536];
    uint16_t lutG[65536];
    uint16_t lutB[65536];
    orvaBayerPattern_t pattern; /* 393216 */
} orvaLut_16_fr_Bayer_t;        /* 393220 */

/* HSV 3D LUT (48 bytes).  Each table holds dimH x dimS x dimV floats, the
   value index innermost. */
typedef struct {
    int32_t dimH;                                  /*  0 */
    int32_t dimS;                                  /*  4 */
    int32_t dimV;                                  /*  8 */
    orvaColorSaturationOperationType_t operationH; /* 12 */
    orvaColorSaturationOperationType_t operationS; /* 16 */
    orvaColorSaturationOperationType_t operationV; /* 20 */
    float* lutH;                                   /* 24: host */
    float* lutS;                                   /* 32 */
    float* lutV;                                   /* 40 */
} orvaHsvLut3D_t;

/* RGB 3D LUT (32 bytes with padding).  Each table holds size1D^3 floats, the
   red index innermost. */
typedef struct {
    float* lutR;    /*  0: host */
    float* lutG;    /*  8 */
    float* lutB;    /* 16 */
    int32_t size1D; /* 24 */
} orvaRGBLut_3D_t;

/* Per-pixel offset and gain (SAM), 16 bytes; either matrix may be NULL. */
typedef struct {
    int8_t* blackShiftMatrix; /* 0: h rows of r4(w) signed bytes */
    float* correctionMatrix;  /* 8: h rows of w gains */
} orvaMad_t;

/* 16-bit per-pixel offset and gain (SAM16), 16 bytes. */
typedef struct {
    int16_t* blackShiftMatrix; /* 0: h rows of r4(2w) bytes of signed 16-bit values */
    float* correctionMatrix;   /* 8 */
} orvaMad16_t;

/* Bayer black shift (16 bytes). */
typedef struct {
    float blackShift[3];             /*  0: red, green, blue samples */
    orvaBayerPattern_t bayerPattern; /* 12 */
} orvaBayerBlackShift_t;

/* Base colour correction (60 bytes). */
typedef struct {
    float matrix[12];      /*  0: 3 rows of (gain R, gain G, gain B, offset) */
    int32_t whiteLevel[3]; /* 48 */
} orvaBaseColorCorrection_t;

/* Colour saturation, HSL and HSV (12312 bytes). */
typedef struct {
    float Lut[3][1024];                                /*     0: hue, saturation, lightness/value curves */
    orvaColorSaturationOperationType_t operation[3];  /* 12288 */
    orvaColorSaturationChannelType_t channel[3];      /* 12300 */
} orvaColorSaturation_t;

/* White balance (20 bytes). */
typedef struct {
    float R;                         /*  0 */
    float G1;                        /*  4 */
    float G2;                        /*  8 */
    float B;                         /* 12 */
    orvaBayerPattern_t bayerPattern; /* 16 */
} orvaWhiteBalance_t;

/* Binning (12 bytes). */
typedef struct {
    orvaBinningMode_t mode; /* 0 */
    uint32_t factorX;       /* 4: 2, 3 or 4 */
    uint32_t factorY;       /* 8: equal to factorX */
} orvaBinning_t;

/* Defringe (24 bytes). */
typedef struct {
    uint32_t windowSize;   /*  0: side of the averaging window, 1..40; the window is
                                  2 * floor((windowSize - 1) / 2) + 1 pixels square */
    uint16_t fringeR;      /*  4: fringe colour in the surface's sample scale */
    uint16_t fringeG;      /*  6 */
    uint16_t fringeB;      /*  8 */
    uint16_t reserved;     /* 10: not read */
    float fringeHue;       /* 12: degrees; outside -180..180 or NaN: derived from the colour */
    float hueTolerance;    /* 16: degrees */
    float chromaThreshold; /* 20: fraction of the full scale */
} orvaDefringe_t;
#ifdef __cplusplus
static_assert(sizeof(orvaDefringe_t) == 24, "orvaDefringe_t layout");
static_assert(offsetof(orvaDefringe_t, fringeR) == 4 && offsetof(orvaDefringe_t, fringeB) == 8 &&
                  offsetof(orvaDefringe_t, fringeHue) == 12 && offsetof(orvaDefringe_t, hueTolerance) == 16 &&
                  offsetof(orvaDefringe_t, chromaThreshold) == 20,
              "orvaDefringe_t layout");
#else
_Static_assert(sizeof(orvaDefringe_t) == 24, "orvaDefringe_t layout");
_Static_assert(offsetof(orvaDefringe_t, fringeHue) == 12 && offsetof(orvaDefringe_t, chromaThreshold) == 20,
               "orvaDefringe_t layout");
#endif

/* Handle of an image filter. */
typedef struct orvaImageFiltersHandleRecord* orvaImageFiltersHandle_t;

/* Creates a filter of filterType for the source surface srcBuffer and
   returns its destination surface.
   handle: out, receives the new handle (caller's storage, not NULL).
   filterType: 1..42.
   staticParameters: the family's parameter record or NULL; read during the
     call only, the caller keeps it.
   maxWidth, maxHeight: largest image the filter will process, at most 65535;
     the source's maximum size must not exceed them.
   srcBuffer: the source surface (another component's, not NULL); it must
     stay valid while the filter uses it.
   dstBuffer: out (not NULL), receives the destination surface, owned by the
     filter until orvaImageFiltersDestroy.
   Returns ORVA_OK; ORVA_INVALID_VALUE for a NULL pointer, an unknown
   filterType or a type not built in this library, a source larger than
   maxWidth x maxHeight or a refused record; ORVA_UNSUPPORTED_SURFACE for a
   source format the type does not accept; ORVA_INVALID_SIZE for a maximum
   above 65535 or refused record sizes; ORVA_INSUFFICIENT_DEVICE_MEMORY when
   the device allocation fails.  On failure neither out-pointer is written and
   nothing stays allocated.  Does not wait for the device. */
ORVA_API orvaStatus_t orvaImageFilterCreate(orvaImageFiltersHandle_t* handle, orvaImageFilterType_t filterType,
                                            void* staticParameters, unsigned maxWidth, unsigned maxHeight,
                                            orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer);

/* Binds another source surface (not NULL; the caller's) of the same maximum
   size and format.  Returns ORVA_OK; ORVA_INVALID_HANDLE for a handle that is
   not live; ORVA_INVALID_VALUE for NULL srcBuffer; ORVA_INVALID_SIZE for
   another maximum size; ORVA_UNSUPPORTED_SURFACE for another format.
   Nothing changes on failure.  Does not wait for the device. */
ORVA_API orvaStatus_t orvaImageFiltersChangeSrcBuffer(orvaImageFiltersHandle_t handle,
                                                      orvaDeviceSurfaceBufferHandle_t srcBuffer);

/* Runs the filter on the current source image of width x height, which must
   be the source surface's current size.  dynamicParameters: the family's
   record or NULL (the parameters of an earlier call stay in force); read
   during the call only.  Returns ORVA_OK; ORVA_INVALID_HANDLE for a handle
   that is not live; ORVA_INVALID_SIZE for a size other than the source's or a
   destination size above its maximum; ORVA_INVALID_VALUE when the filter has
   never received its parameters or refuses them; ORVA_INTERNAL_ERROR when a
   kernel fails to launch or the device wait fails.  A refused call queues
   nothing and leaves the destination's size as it was.  Queues the work on
   the calling thread's stream and waits for the device only when interface
   synchronisation is enabled. */
ORVA_API orvaStatus_t orvaImageFiltersTransform(orvaImageFiltersHandle_t handle, void* dynamicParameters,
                                                unsigned width, unsigned height);

/* Destroys the filter: its device memory and destination surface are
   released and the handle is no longer live.  Returns ORVA_OK;
   ORVA_INVALID_HANDLE for a handle that is not live; ORVA_INTERNAL_ERROR when
   the device free fails (the filter is destroyed all the same).  Does not
   wait for the device. */
ORVA_API orvaStatus_t orvaImageFiltersDestroy(orvaImageFiltersHandle_t handle);

/* Writes the bytes of the filter's device allocation to *allocatedGpuSize
   (the caller's, not NULL).  Returns ORVA_OK; ORVA_INVALID_HANDLE for a handle
   that is not live; ORVA_INVALID_VALUE for NULL allocatedGpuSize.  Not
   traced; does not wait for the device. */
ORVA_API orvaStatus_t orvaImageFiltersGetAllocatedGpuMemorySize(orvaImageFiltersHandle_t handle,
                                                                unsigned* allocatedGpuSize);

/* ------------------------------------------------------ geometry and resize */

/* Affine transform type: single-bit values (32-bit). */
typedef enum {
    ORVA_AFFINE_FLIP = 1,
    ORVA_AFFINE_FLOP = 2,
    ORVA_AFFINE_ROTATION_180 = 4,
    ORVA_AFFINE_ROTATION_90_LEFT = 8,
    ORVA_AFFINE_ROTATION_90_LEFT_FLOPPED = 16,
    ORVA_AFFINE_ROTATION_90_RIGHT = 32,
    ORVA_AFFINE_ROTATION_90_RIGHT_FLOPPED = 64
} orvaAffineType_t;

/* Resize algorithm (32-bit). */
typedef enum {
    ORVA_LANCZOS = 1
} orvaResizeType_t;

ORVA_EXTERN_C_END

#endif
