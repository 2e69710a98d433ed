// SAM family: its classes for the one-channel formats (type 32 refuses
// 8-bit sources in the factory).
#include "imagefiltermad.h"

#include "imagefilterfactory.h"

namespace {
[[maybe_unused]] const bool kRegistered = registerFilterFamily(
    FilterFamily::Mad, buildFilterFor<ImageFilterMad, ORVA_I8, ORVA_I10, ORVA_I12, ORVA_I14, ORVA_I16>);
}  // namespace
