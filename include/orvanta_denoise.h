/* Orvanta Image & Video Processing SDK: public interface of orvanta_denoise. */
#ifndef ORVANTA_DENOISE_H
#define ORVANTA_DENOISE_H

#include "orvanta/orva_base.h"

ORVA_EXTERN_C_BEGIN

ORVA_EXTERN_C_END

#endif
