/* Orvanta Image & Video Processing SDK: public interface of orvanta_sdk. */
#ifndef ORVANTA_SDK_H
#define ORVANTA_SDK_H

#include "orvanta/orva_base.h"
#include "orvanta/orva_core.h"
#include "orvanta/orva_filters.h"
#include "orvanta/orva_histogram.h"
#include "orvanta/orva_geometry.h"
#include "orvanta/orva_resizer.h"
#include "orvanta/orva_transfer.h"
#include "orvanta/orva_sdi.h"
#include "orvanta/orva_convert.h"
#include "orvanta/orva_debayer.h"
#include "orvanta/orva_jpeg.h"

#endif
