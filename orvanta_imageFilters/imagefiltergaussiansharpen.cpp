// Gaussian sharpen family: its classes for 8-bit gray and RGB8.
#include "imagefiltergaussiansharpen.h"

#include "imagefilterfactory.h"

namespace {
[[maybe_unused]] const bool kRegistered =
    registerFilterFamily(FilterFamily::GaussianSharpen, buildFilterFor<ImageFilterGaussianSharpen, ORVA_I8, ORVA_RGB8>);
}  // namespace
