// The Bayer black shift filter's host class.
#include "imagefilterbayerblackshift.h"

#include "imagefilterfactory.h"
#include "tracerecords.h"

// Keeps the black levels and the pattern in host members and hands them to the dispatcher on each
// run. takeRecord stores the pattern unchecked; checkReady and the dispatcher test it.
template <class Trait>
void ImageFilterBayerBlackShift<Trait>::takeRecord(const orvaBayerBlackShift_t* record, FilterCall) {
    traceBayerBlackShift(record);  // a null record prints its NULL line
    if (!record) return;
    this->initialized = true;
    for (int i = 0; i < 3; ++i) blackShift[i] = record->blackShift[i];
    // The cast cannot turn a bad pattern into a good one: -1 would become 4294967295, still
    // outside 1..4.
    bayerPattern = static_cast<uint32_t>(record->bayerPattern);
}

template <class Trait>
void ImageFilterBayerBlackShift<Trait>::run(uint32_t width, uint32_t height) {
    const orvaDeviceSurfaceBuffer& s = *this->source;
    const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
    // The format passed is the source surface's own, the same value checkReady tests.
    GPUBayerBlackShift16(s.surfaceFmt, s.data(), s.pitch, d.data(), d.pitch, width, height, blackShift,
                         bayerPattern);
}

template class ImageFilterBayerBlackShift<SurfaceTrait<ORVA_I12>>;
template class ImageFilterBayerBlackShift<SurfaceTrait<ORVA_I16>>;

namespace {
[[maybe_unused]] const bool kRegistered = registerFilterFamily(
    FilterFamily::BayerBlackShift, buildFilterFor<ImageFilterBayerBlackShift, ORVA_I12, ORVA_I16>);
}  // namespace
