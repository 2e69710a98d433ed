// The white balance filter's host class.
#include "imagefilterwhitebalance.h"

#include "imagefilterfactory.h"
#include "tracerecords.h"

// Keeps the gains and the Bayer pattern as host members: takeRecord replaces them together, and
// run passes them to the launcher instantiated for the trait's format.
template <class Trait>
void ImageFilterWhiteBalance<Trait>::takeRecord(const orvaWhiteBalance_t* record, FilterCall) {
    if (!record) return;  // a null record prints nothing
    this->initialized = true;
    traceWhiteBalance(record);
    // Filled by position, so the order must stay that of the fields in WhiteBalanceGains.
    gains = {record->R, record->G1, record->G2, record->B};
    // Stored without a range check; checkReady tests it later, and the initial 0 lies outside
    // 1..4.
    bayerPattern = static_cast<uint32_t>(record->bayerPattern);
}

template <class Trait>
void ImageFilterWhiteBalance<Trait>::run(uint32_t width, uint32_t height) {
    const orvaDeviceSurfaceBuffer& s = *this->source;
    const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
    GPUWhiteBalance<Trait::format>(s.data(), s.pitch, d.data(), d.pitch, width, height, gains, bayerPattern);
}

// The member bodies are in this .cpp, so other files link against these instantiations.
template class ImageFilterWhiteBalance<SurfaceTrait<ORVA_I8>>;
template class ImageFilterWhiteBalance<SurfaceTrait<ORVA_I12>>;
template class ImageFilterWhiteBalance<SurfaceTrait<ORVA_I16>>;

namespace {
[[maybe_unused]] const bool kRegistered = registerFilterFamily(
    FilterFamily::WhiteBalance, buildFilterFor<ImageFilterWhiteBalance, ORVA_I8, ORVA_I12, ORVA_I16>);
}  // namespace
