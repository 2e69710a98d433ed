// The classes of the Bayer LUT types and their builder.
#include "imagefilterlutbayer.h"

#include "imagefilterfactory.h"

namespace {

// Builds the Bayer table filter for a filter type and source format. Each type accepts a single
// format, so lutBayerFor makes one comparison: type 17 with format 2 yields an object, with format
// 3 null. Static initialization registers buildLutBayer with the factory.
template <int N, int M>
IImageFilter* lutBayerFor(uint32_t sourceFormat) {
    return sourceFormat == static_cast<uint32_t>(N) ? new ImageFilterLutBayer<SurfaceTrait<N>, LutTrait<M>>() : nullptr;
}

IImageFilter* buildLutBayer(uint32_t type, uint32_t sourceFormat) {
    switch (type) {
        case 8: return lutBayerFor<0, 8>(sourceFormat);
        case 10: return lutBayerFor<1, 10>(sourceFormat);
        case 17: return lutBayerFor<2, 17>(sourceFormat);
        case 19: return lutBayerFor<3, 19>(sourceFormat);
        case 24: return lutBayerFor<4, 24>(sourceFormat);
        case 27: return lutBayerFor<4, 27>(sourceFormat);
        default: return nullptr;
    }
}

const bool kRegistered = registerFilterFamily(FilterFamily::LutBayer, buildLutBayer);

}  // namespace
