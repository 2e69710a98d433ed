// Base colour correction family: its classes for the six source formats.
#include "imagefilterbasecolorcorrection.h"

#include "imagefilterfactory.h"

namespace {
[[maybe_unused]] const bool kRegistered =
    registerFilterFamily(FilterFamily::BaseColorCorrection,
                         buildFilterFor<ImageFilterBaseColorCorrection, ORVA_I8, ORVA_I12, ORVA_I16, ORVA_RGB8,
                                        ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR>);
}  // namespace
