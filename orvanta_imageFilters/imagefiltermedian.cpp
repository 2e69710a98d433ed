// The median filter's host class.
#include "imagefiltermedian.h"

#include "gpumedian16.h"
#include "imagefilterfactory.h"

// Hands the planes of source and destination to GPUMedian16 in one call. The template's body is
// here and not in the header, so the explicit instantiations supply its code; their four formats
// are the same ones buildFilterFor is given for registration at static initialization.
template <class Trait>
void ImageFilterMedian<Trait>::run(uint32_t width, uint32_t height) {
    const orvaDeviceSurfaceBuffer& s = *this->source;
    const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
    // Planes 1 and 2 are null for the gray formats.
    GPUMedian16(s.data(), s.plane1(), s.plane2(), d.data(), d.plane1(), d.plane2(), s.pitch, width, height);
}

template class ImageFilterMedian<SurfaceTrait<ORVA_I12>>;
template class ImageFilterMedian<SurfaceTrait<ORVA_I16>>;
template class ImageFilterMedian<SurfaceTrait<ORVA_RGB12_PLANAR>>;
template class ImageFilterMedian<SurfaceTrait<ORVA_RGB16_PLANAR>>;

namespace {
[[maybe_unused]] const bool kRegistered = registerFilterFamily(
    FilterFamily::Median,
    buildFilterFor<ImageFilterMedian, ORVA_I12, ORVA_I16, ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR>);
}  // namespace
