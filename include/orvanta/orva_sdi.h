#ifndef ORVANTA_ORVA_SDI_H
#define ORVANTA_ORVA_SDI_H

#include "orva_base.h"
#include "orva_sdi_types.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
