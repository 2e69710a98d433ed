#ifndef ORVANTA_ORVA_TRANSFER_H
#define ORVANTA_ORVA_TRANSFER_H

#include "orva_base.h"
#include "orva_transfer_types.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
