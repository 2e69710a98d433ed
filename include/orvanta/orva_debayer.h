#ifndef ORVANTA_ORVA_DEBAYER_H
#define ORVANTA_ORVA_DEBAYER_H

#include "orva_base.h"
#include "orva_debayer_types.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
