#ifndef ORVANTA_ORVA_JPEG_H
#define ORVANTA_ORVA_JPEG_H

#include "orva_base.h"
#include "orva_jpeg_types.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
