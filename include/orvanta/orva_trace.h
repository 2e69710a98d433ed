#ifndef ORVANTA_ORVA_TRACE_H
#define ORVANTA_ORVA_TRACE_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
