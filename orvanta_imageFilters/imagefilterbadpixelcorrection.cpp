// Bad-pixel correction family: its classes for the one-channel formats.
#include "imagefilterbadpixelcorrection.h"

#include "imagefilterfactory.h"

namespace {
[[maybe_unused]] const bool kRegistered =
    registerFilterFamily(FilterFamily::BadPixelCorrection,
                         buildFilterFor<ImageFilterBadPixelCorrection, ORVA_I8, ORVA_I10, ORVA_I12, ORVA_I14, ORVA_I16>);
}  // namespace
