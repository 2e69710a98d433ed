#ifndef ORVANTA_ORVA_FILTERS_H
#define ORVANTA_ORVA_FILTERS_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/* ------------------------------------------------------------ image filters */

/* Image filters: one component for 42 filter types that each take one
   device surface and write another.
   - orvaImageFilterCreate builds one filter of a type on a source surface
     (another component's destination, or an imported surface) whose format
     the type accepts, and returns the filter's destination surface: the
     source's maximum size (binning: divided by the factor; the column filter
     works in place on the source's memory) in the output format listed at
     the type below.  The destination may be the source of further
     components.
   - Parameters come as the family's record (below), passed untyped: the
     static record at Create (staticParameters), the dynamic record at each
     Transform (dynamicParameters).  Both are read during the call only.
     Unless the type says otherwise, either one sets the parameters, both are
     optional, the latest given stays in force, and a Transform is refused
     with ORVA_INVALID_VALUE until one has come.  Exceptions: the Gaussian
     sharpen needs its record at every Transform (the Create one is
     ignored); the column filter needs it
     at Create and ignores the Transform's; the 3D LUTs and the defringe
     need it at Create and take another at Transform; the median takes none.
   - The bad-pixel correction's record is one orvaBayerPattern_t: 0 a gray
     frame (the 3 x 3 neighbours; refused for I8 with ORVA_INVALID_VALUE),
     1..4 a Bayer mosaic (the same-colour samples of the 5 x 5
     window).  A sample much brighter or darker than all its neighbours is
     replaced by the largest or smallest of them.
   - Life cycle: Create, then any number of Transform and ChangeSrcBuffer
     calls in any order, then Destroy.  Transform queues the work on the
     calling thread's stream; calls on one handle must not overlap.
   Formats: I8, I10, I12, I14, I16 one-channel (gray or Bayer mosaic; 10 to
   16 bits in 16-bit containers), RGB8 interleaved, RGB12 and RGB16 three
   planes (orvaSurfaceFormat_t). */

/* Filter type of the image-filter component (32-bit code 1..42).  After each
   value: what it does, its record, source format -> destination format. */
typedef enum {
    ORVA_GAUSSIAN_SHARPEN = 1, /* 3 x 3 Gaussian-derived sharpening; orvaGaussianFilter_t. I8 -> I8, RGB8 -> RGB8 */
    ORVA_LUT_8_8 = 2, /* one table for all channels; orvaLut_8_t. I8 -> I8, RGB8 -> RGB8 */
    ORVA_LUT_8_8_C = 3, /* a table per colour; orvaLut_8_C_t. RGB8 -> RGB8 */
    ORVA_LUT_8_12 = 4, /* one table; orvaLut_8_16_t of 12-bit levels (entries are written as given, not limited to 4095). I8 -> I12, RGB8 -> RGB12 */
    ORVA_LUT_8_12_C = 5, /* a table per colour; orvaLut_8_16_C_t of 12-bit levels (written as given). RGB8 -> RGB12 */
    ORVA_LUT_8_16 = 6, /* one table; orvaLut_8_16_t. I8 -> I16, RGB8 -> RGB16 */
    ORVA_LUT_8_16_C = 7, /* a table per colour; orvaLut_8_16_C_t. RGB8 -> RGB16 */
    ORVA_LUT_8_16_BAYER = 8, /* a table per Bayer colour site; orvaLut_8_16_Bayer_t. I8 -> I16 */
    ORVA_LUT_10_16 = 9, /* one table; orvaLut_10_t. I10 -> I16 */
    ORVA_LUT_10_16_BAYER = 10, /* a table per Bayer colour site; orvaLut_10_Bayer_t. I10 -> I16 */
    ORVA_LUT_12_8 = 11, /* one table; orvaLut_12_8_t. RGB12 -> RGB8, I12 -> I8 */
    ORVA_LUT_12_8_C = 12, /* a table per colour; orvaLut_12_8_C_t. RGB12 -> RGB8 */
    ORVA_LUT_12_12 = 13, /* one table; orvaLut_12_t. RGB12 -> RGB12, I12 -> I12 */
    ORVA_LUT_12_12_C = 14, /* a table per colour; orvaLut_12_C_t. RGB12 -> RGB12 */
    ORVA_LUT_12_16 = 15, /* one table; orvaLut_12_t. RGB12 -> RGB16, I12 -> I16 */
    ORVA_LUT_12_16_C = 16, /* a table per colour; orvaLut_12_C_t. RGB12 -> RGB16 */
    ORVA_LUT_12_16_BAYER = 17, /* a table per Bayer colour site; orvaLut_12_Bayer_t. I12 -> I16 */
    ORVA_LUT_14_16 = 18, /* one table; orvaLut_16_t (entry i for input i). I14 -> I16 */
    ORVA_LUT_14_16_BAYER = 19, /* a table per Bayer colour site; orvaLut_16_Bayer_t. I14 -> I16 */
    ORVA_LUT_16_16 = 20, /* one table; orvaLut_16_t (16384 entries, see there). RGB16 -> RGB16, I16 -> I16 */
    ORVA_LUT_16_16_C = 21, /* a table per colour; orvaLut_16_C_t. RGB16 -> RGB16 */
    ORVA_LUT_16_8 = 22, /* one table; orvaLut_16_8_t. RGB16 -> RGB8, I16 -> I8 */
    ORVA_LUT_16_8_C = 23, /* a table per colour; orvaLut_16_8_C_t. RGB16 -> RGB8 */
    ORVA_LUT_16_16_BAYER = 24, /* a table per Bayer colour site; orvaLut_16_Bayer_t. I16 -> I16 */
    ORVA_LUT_16_16_FR = 25, /* full-range table; orvaLut_16_fr_t. RGB16 -> RGB16, I16 -> I16 */
    ORVA_LUT_16_16_FR_C = 26, /* full-range table per colour; orvaLut_16_fr_C_t. RGB16 -> RGB16 */
    ORVA_LUT_16_16_FR_BAYER = 27, /* full-range table per Bayer site; orvaLut_16_fr_Bayer_t. I16 -> I16 */
    ORVA_HSV_LUT_3D = 28, /* 3D table over (H, S, V); orvaHsvLut3D_t. RGB12, RGB16 -> same */
    ORVA_RGB_LUT_3D = 29, /* 3D table over (R, G, B); orvaRGBLut_3D_t. RGB12, RGB16 -> same */
    ORVA_TONE_CURVE = 30, /* curve on the largest and smallest component, hue kept; orvaToneCurve_t. RGB16 -> RGB16 */
    ORVA_SAM = 31, /* per-pixel 8-bit black shift and gain; orvaMad_t. I8, I10, I12, I14, I16 -> same */
    ORVA_SAM16 = 32, /* per-pixel 16-bit black shift and gain; orvaMad16_t. I10, I12, I14, I16 -> same */
    ORVA_BASE_COLOR_CORRECTION = 33, /* 3 x 4 colour matrix; orvaBaseColorCorrection_t.
                                        I8, I12, I16, RGB8, RGB12, RGB16 -> same */
    ORVA_WHITE_BALANCE = 34, /* a gain per Bayer colour site; orvaWhiteBalance_t. I8, I12, I16 -> same */
    ORVA_COLUMN_FILTER = 35, /* repairs one column in place; orvaColumnFilter_t. I12 -> I12 */
    ORVA_COLOR_SATURATION_HSL = 36, /* HSL curves; orvaColorSaturation_t. RGB8, RGB12, RGB16 -> same */
    ORVA_COLOR_SATURATION_HSV = 37, /* HSV curves; orvaColorSaturation_t. RGB8, RGB12, RGB16 -> same */
    ORVA_MEDIAN = 38, /* 3 x 3 median per plane; no record. I12, I16, RGB12, RGB16 -> same */
    ORVA_BAYER_BLACK_SHIFT = 39, /* black level per Bayer colour; orvaBayerBlackShift_t. I12, I16 -> same */
    ORVA_DEFRINGE = 40, /* removes colour fringes of one hue; orvaDefringe_t. RGB12, RGB16 -> same */
    ORVA_BAD_PIXEL_CORRECTION_5X5 = 41, /* hot and dead samples; orvaBayerPattern_t.
                                           I8, I10, I12, I14, I16 -> same */
    ORVA_BINNING = 42 /* sum or average of f x f blocks; orvaBinning_t. I12, I16 -> same, size / f */
} orvaImageFilterType_t;

/* How a table entry e combines with a pixel component a (32-bit), for the
   HSV 3D LUT and the colour saturation. */
typedef enum {
    ORVA_OP_REPLACE = 0,  /* e replaces a */
    ORVA_OP_ADD = 1,      /* a + e */
    ORVA_OP_MULTIPLY = 2  /* a * e */
} orvaColorSaturationOperationType_t;

/* Component that indexes a colour-saturation curve (32-bit): 0 hue (a
   fraction of the full circle), 1 saturation, 2 lightness (HSL) or value
   (HSV), each 0..1; any other value indexes every pixel at position 0. */
typedef uint32_t orvaColorSaturationChannelType_t;

/* What a binned output sample is (32-bit). */
typedef enum {
    ORVA_BINNING_MODE_NONE = 0,   /* no binning: refused by the filter */
    ORVA_BINNING_MODE_SUM = 1,    /* sum of the block's samples */
    ORVA_BINNING_MODE_AVERAGE = 2 /* mean of the block's samples */
} orvaBinningMode_t;

/* Gaussian sharpen (8 bytes), given with every Transform (NULL there:
   ORVA_INVALID_SIZE).  The 3 x 3 weights come from a Gaussian of sigma and
   sum to 1: a larger sigma sharpens more, a very small one (0.1) leaves the
   image as it is. */
typedef struct {
    double sigma; /* 0: standard deviation in pixels, positive and finite
                        (else ORVA_INVALID_VALUE) */
} orvaGaussianFilter_t;

/* Tone curve (2048 bytes): entry i is the output level of input 64 * i;
   levels between nodes are interpolated.  The curve is applied to each
   pixel's largest and smallest component and the middle one keeps its place
   between them, so the hue stays; it should not decrease. */
typedef struct {
    uint16_t curve[1024]; /* 0 */
} orvaToneCurve_t;

/* Column filter (4 bytes), required at Create (a Transform's record is
   ignored).  In every row the sample at columnOffset is replaced by the
   sample two columns to its left, the nearest one of the same Bayer
   colour. */
typedef struct {
    int32_t columnOffset; /* 0: zero-based column to repair, at least 2 and
                                below the maximum width (at Create) and the
                                image width (at Transform), else
                                ORVA_INVALID_VALUE */
} orvaColumnFilter_t;

/* One-dimensional look-up tables: the tables are the whole record.  The
   colour records hold R, G and B one after the other (the RGB8 source's
   channels, the RGB planes).  Entry i is the output level of input level i;
   a one-table record serves every channel.  The 14-bit source indexes
   orvaLut_16_t with its sample; the 16-bit sources index the 16384-entry
   records with the sample shifted right by 2 (16 -> 16 interpolates between
   entries i and i + 1 with the two low bits), the full-range (fr) records
   with the whole sample.  Entries of 12- and 16-bit output are levels of
   that depth. */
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
   lutG), then the Bayer pattern of the source frame: 1 RGGB, 2 BGGR, 3 GBRG,
   4 GRBG, the colours of the first two samples of the even rows, then of
   the odd rows; any other pattern is refused at Transform
   (ORVA_UNSUPPORTED_FORMAT).  The output stays a 16-bit Bayer mosaic.  Indexing
   as for the one-dimensional tables above. */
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

/* HSV 3D LUT (48 bytes), required at Create; a Transform may bring new
   tables.  Each pixel goes to hue, saturation and value; the tables,
   interpolated trilinearly, give a hue offset in degrees that is added and a
   saturation and a value factor that multiply; the result goes back to RGB.
   Each table holds dimH x dimS x dimV floats, the value index innermost:
   (h * dimS + s) * dimV + v; hue node h stands for h * 360 / (dimH - 1)
   degrees, saturation node s for s / (dimS - 1), value node v for
   v / (dimV - 1).  Dimensions: at least 1 at Create (else
   ORVA_INVALID_SIZE), fixed as the largest for the filter's life (a larger
   one later: ORVA_INVALID_SIZE); a Transform needs the tables in force to
   have dimH and dimS of at least 2 (else ORVA_INVALID_VALUE).  The operations must be ORVA_OP_ADD,
   ORVA_OP_MULTIPLY, ORVA_OP_MULTIPLY at Transform (else ORVA_INVALID_VALUE).
   The tables are the caller's: copied at each call that passes them; with a
   NULL table the copy is skipped.  Until tables have come, and on a
   Transform record with a zero dimension, the pixels are left as they are:
   the destination then describes the source's memory. */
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

/* RGB 3D LUT (32 bytes with padding), required at Create; a Transform may
   bring new tables.  The tables, interpolated trilinearly, give the output
   red, green and blue of the input colour.  Each table holds size1D^3 floats,
   the red index innermost: (b * size1D + g) * size1D + r; node k of an axis
   stands for input level k * 2^bits / (size1D - 1) (bits 12 or 16); entries
   are output levels (0..4095 or 0..65535) as floats.  size1D: at least 1 at
   Create (else ORVA_INVALID_SIZE), at least 2 in force for a Transform
   (else ORVA_INVALID_VALUE), never above the Create value
   (ORVA_INVALID_SIZE).
   The tables are the caller's, copied as for orvaHsvLut3D_t. */
typedef struct {
    float* lutR;    /*  0: host */
    float* lutG;    /*  8 */
    float* lutB;    /* 16 */
    int32_t size1D; /* 24 */
} orvaRGBLut_3D_t;

/* Per-pixel offset and gain (SAM), 16 bytes: each sample has its black
   shift subtracted, is multiplied by its gain, rounded and limited to the
   bit depth.  Either matrix may be NULL (that step is left out, or an
   earlier matrix stays).  The matrices are the caller's host memory, sized
   for the source's current width w and height h, copied during the call;
   r4(n) is n rounded up to a multiple of 4. */
typedef struct {
    int8_t* blackShiftMatrix; /* 0: h rows of r4(w) signed bytes */
    float* correctionMatrix;  /* 8: h rows of w gains */
} orvaMad_t;

/* 16-bit per-pixel offset and gain (SAM16), 16 bytes; as orvaMad_t with
   signed 16-bit black shifts. */
typedef struct {
    int16_t* blackShiftMatrix; /* 0: h rows of r4(2w) bytes of signed 16-bit values */
    float* correctionMatrix;   /* 8: h rows of w gains */
} orvaMad16_t;

/* Bayer black shift (16 bytes): the level of each sample's colour is
   subtracted; results are rounded, floored at 0 and limited to the bit
   depth. */
typedef struct {
    float blackShift[3];             /*  0: levels of the red, green (both
                                            sites) and blue samples, in the
                                            sample scale */
    orvaBayerPattern_t bayerPattern; /* 12: 1 RGGB, 2 BGGR, 3 GBRG, 4 GRBG
                                            (else ORVA_INVALID_FORMAT at
                                            Transform) */
} orvaBayerBlackShift_t;

/* Base colour correction (60 bytes): the inputs are clipped at their white
   levels; output channel k is gain R * R + gain G * G + gain B * B - offset
   of row k, rounded and saturated to the output range.  Gray sources use
   row 0's first gain and offset only. */
typedef struct {
    float matrix[12];      /*  0: 3 rows (red or gray, green, blue) of
                                  (gain R, gain G, gain B, offset), the
                                  offset in the sample scale */
    int32_t whiteLevel[3]; /* 48: clip levels of the red, green and blue
                                  inputs, in the sample scale */
} orvaBaseColorCorrection_t;

/* Colour saturation, HSL and HSV (12312 bytes).  Each pixel goes to hue,
   saturation and lightness (HSL) or value (HSV); curve k, indexed by the
   component channel[k] (entry j stands for j / 1023, looked up with linear
   interpolation), combines with component k by operation[k] (any value other
   than 1 or 2 acts as ORVA_OP_REPLACE); the pixel goes back to RGB.  The hue
   curve is in degrees (0..360), the others are fractions (0..1). */
typedef struct {
    float Lut[3][1024];                                /*     0: hue, saturation, lightness/value curves */
    orvaColorSaturationOperationType_t operation[3];  /* 12288 */
    orvaColorSaturationChannelType_t channel[3];      /* 12300 */
} orvaColorSaturation_t;

/* White balance (20 bytes): each sample is multiplied by the gain of its
   colour site, rounded and saturated to the bit depth. */
typedef struct {
    float R;                         /*  0: gain of the red samples */
    float G1;                        /*  4: gain of the greens of the even rows */
    float G2;                        /*  8: gain of the greens of the odd rows */
    float B;                         /* 12: gain of the blue samples */
    orvaBayerPattern_t bayerPattern; /* 16: 1 RGGB, 2 BGGR, 3 GBRG, 4 GRBG
                                            (else ORVA_INVALID_VALUE at
                                            Transform) */
} orvaWhiteBalance_t;

/* Binning (12 bytes): each output sample is the sum or the mean of an
   f x f block of source samples.  The destination's maximum size is the
   source's divided by the factor of the Create record (the source's own
   without one).  Factors outside
   2..4 or unequal: ORVA_INVALID_SIZE; another mode: ORVA_INVALID_VALUE. */
typedef struct {
    orvaBinningMode_t mode; /* 0: ORVA_BINNING_MODE_SUM or _AVERAGE */
    uint32_t factorX;       /* 4: f, 2, 3 or 4 */
    uint32_t factorY;       /* 8: equal to factorX */
} orvaBinning_t;

/* Defringe (24 bytes), required at Create; a Transform may bring another
   (its window no larger than the Create one: ORVA_INVALID_SIZE).  A pixel
   whose hue lies within hueTolerance of the fringe hue and whose chroma is
   above chromaThreshold keeps its luma and takes the weighted mean chroma
   of the window around it; every other pixel is copied.  windowSize 0 or
   above 40: ORVA_INVALID_VALUE. */
typedef struct {
    uint32_t windowSize;   /*  0: side of the averaging window, 1..40; the window is
                                  2 * floor((windowSize - 1) / 2) + 1 pixels square */
    uint16_t fringeR;      /*  4: fringe colour in the surface's sample scale */
    uint16_t fringeG;      /*  6 */
    uint16_t fringeB;      /*  8 */
    uint16_t reserved;     /* 10: not read */
    float fringeHue;       /* 12: degrees; outside -180..180 or NaN: derived from the colour */
    float hueTolerance;    /* 16: degrees; 0 or less marks no pixel */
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
