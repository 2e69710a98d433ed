/* Public records and enumerations of this component family. */
#ifndef ORVANTA_ORVA_DEBAYER_TYPES_H
#define ORVANTA_ORVA_DEBAYER_TYPES_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

/** Demosaic algorithm of a debayer component (32-bit code). */
typedef enum {
    ORVA_DFPD = 0, /**< directional filtering with a posteriori decision; 8-, 12-, 16-bit */
    ORVA_HQLI = 1, /**< high-quality linear interpolation (5x5 linear filters); 8-, 12-, 16-bit */
    ORVA_MG = 2    /**< two-stage weighted interpolation; 12- and 16-bit sources only */
} orvaDebayerType_t;

/** Opaque handle of a debayer component: valid from Create to Destroy. */
typedef struct orvaDebayerHandleRecord* orvaDebayerHandle_t;

ORVA_EXTERN_C_END

#endif
