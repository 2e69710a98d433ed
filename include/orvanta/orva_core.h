#ifndef ORVANTA_ORVA_CORE_H
#define ORVANTA_ORVA_CORE_H

#include "orva_base.h"
#include "orva_trace.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
