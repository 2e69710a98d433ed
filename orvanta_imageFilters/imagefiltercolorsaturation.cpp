// The colour saturation filter: the curves' upload and the launch.
#include "imagefiltercolorsaturation.h"

#include "apienum.h"
#include "colorsaturationkernels.h"
#include "imagefilterfactory.h"
#include "copies.h"
#include "tracerecords.h"

// Keeps three curves in device memory and applies them to colour images, each with its own
// operation and channel. planOwnMemory reserves the curves, setLuts uploads them once they are
// placed, and run gathers everything into one launch record. The size asserted here is 3 x 1024
// floats, or 12288 bytes, plus 24 for three operations and three channels.
static_assert(sizeof(orvaColorSaturation_t) == 12312, "record layout");

template <class Trait>
void ImageFilterColorSaturation<Trait>::planOwnMemory() {
    for (DeviceBuffer<float>& c : curves) reserve(this->memSpace, c, 1024);
}

template <class Trait>
void ImageFilterColorSaturation<Trait>::setLuts(const orvaColorSaturation_t* p) {
    traceColorSaturation(p);
    // A null record is still traced, but the curves and settings stay as they are.
    if (!p) return;
    for (int k = 0; k < 3; ++k) {
        // An unplaced curve has no device address to copy to, so this is tested before each
        // upload.
        if (!curves[k].placed()) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 166);
        copyBytesAsync(curves[k].data(), p->Lut[k], curves[k].bytes(), gpurt::MemcpyHostToDevice);
    }
    for (int k = 0; k < 3; ++k) {
        operations[k] = apiEnumValue(p->operation[k]);  // any 32-bit code: others act as replace
        channels[k] = p->channel[k];
    }
    // Set last, so that a raise in the loop above does not mark the filter as ready.
    this->initialized = true;
}

template <class Trait>
void ImageFilterColorSaturation<Trait>::run(uint32_t width, uint32_t height) {
    const orvaDeviceSurfaceBuffer& src = *this->source;
    const orvaDeviceSurfaceBuffer& dst = *this->dstBuffer;
    ColorSaturationLaunch a{};
    a.filterType = this->filterType;
    a.src[0] = src.data();
    a.src[1] = src.plane1();
    a.src[2] = src.plane2();
    a.srcPitch = src.pitch;
    a.dst[0] = dst.data();
    a.dst[1] = dst.plane1();
    a.dst[2] = dst.plane2();
    a.dstPitch = dst.pitch;
    a.width = width;
    a.height = height;
    for (int k = 0; k < 3; ++k) {
        // Index k ties a curve to its operation and channel, so the three arrays must keep the
        // same order.
        a.curves[k] = curves[k].data();
        a.operations[k] = operations[k];
        a.channels[k] = channels[k];
    }
    launchColorSaturation<Trait::format>(a);
}

template class ImageFilterColorSaturation<SurfaceTrait<5>>;
template class ImageFilterColorSaturation<SurfaceTrait<13>>;
template class ImageFilterColorSaturation<SurfaceTrait<14>>;

namespace {
[[maybe_unused]] const bool kRegistered =
    registerFilterFamily(FilterFamily::ColorSaturation, buildFilterFor<ImageFilterColorSaturation, 5, 13, 14>);
}  // namespace
