// Tone curve family: its class for three-plane 16-bit RGB.
#include "imagefiltertonecurve.h"

#include "imagefilterfactory.h"

namespace {
[[maybe_unused]] const bool kRegistered =
    registerFilterFamily(FilterFamily::ToneCurve, buildFilterFor<ImageFilterToneCurve, ORVA_RGB16_PLANAR>);
}  // namespace
