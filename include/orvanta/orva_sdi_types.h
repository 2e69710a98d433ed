/* Public records and enumerations of this component family. */
#ifndef ORVANTA_ORVA_SDI_TYPES_H
#define ORVANTA_ORVA_SDI_TYPES_H

#include "orva_base.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
