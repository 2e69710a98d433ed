#ifndef ORVANTA_ORVA_CONVERT_H
#define ORVANTA_ORVA_CONVERT_H

#include "orva_base.h"
#include "orva_convert_types.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
