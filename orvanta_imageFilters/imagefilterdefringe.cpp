// The defringe filter's host class.
#include "imagefilterdefringe.h"

#include <cmath>

#include "imagefilterfactory.h"
#include "streamglobal.h"
#include "trace.h"

// Holds the host side of the defringe filter: it turns a parameter record into a radius, a fringe
// hue and thresholds, sizes the work buffers and launches two kernel steps. The Create record is
// taken before allocation because its radius fixes the buffer sizes; later records may change the
// parameters but not exceed that radius. Both steps receive the same sums, edge tables and mask,
// and only the second is given the destination planes.
float defringeColourHue(uint32_t bits, uint16_t R, uint16_t G, uint16_t B) {
    const float r = R, g = G, b = B;
    const float offset = bits == 12 ? 2048.0f : 32768.0f;
    const float half = float(1u << (bits - 1));
    const float Cb = 0.5f * b - (0.3313f * g + 0.1687f * r) + offset - half;
    const float Cr = 0.5f * r - 0.4187f * g - 0.0813f * b + offset - half;
    return float(double(std::atan(Cr / Cb)) * 180.0 / 3.14159265358979323846);
}

template <class Trait>
void ImageFilterDefringe<Trait>::setParameters(const orvaDefringe_t* record, FilterCall call) {
    // A Transform without a record ends here and keeps the parameters already stored.
    if (!record) return;
    traceLine("\tDefringe parameters reinit");
    if (record->windowSize == 0 || record->windowSize > 40) orvaRaise(ORVA_INVALID_VALUE, kSites.file, 82);
    // An even size gives the same radius as the odd size below it: 40 gives floor(19.5) = 19, a 39
    // x 39 window, and 1 or 2 gives 0.
    const auto r = static_cast<uint32_t>(std::floor((float(record->windowSize) - 1.0f) / 2.0f));
    // The sums were reserved for maxRadius and are not reallocated, so only an equal or smaller
    // radius fits. At Create maxRadius is not set yet, hence the test on the call.
    if (call == FilterCall::Transform && r > maxRadius) {
        traceLine("Window sizez greater than max");
        orvaRaise(ORVA_INVALID_SIZE, kSites.file, 166);
    }
    radius = r;
    const float hue = record->fringeHue;
    // A hue outside -180 .. 180, or NaN, fails this test and selects the hue computed from the
    // fringe colour instead.
    fringeHue = hue >= -180.0f && hue <= 180.0f
                    ? hue
                    : defringeColourHue(Trait::bits, record->fringeR, record->fringeG, record->fringeB);
    hueTolerance = record->hueTolerance;
    chromaThreshold = record->chromaThreshold;
    this->initialized = true;
}

template <class Trait>
void ImageFilterDefringe<Trait>::checkCreateRecord(const orvaDefringe_t* record) {
    if (!record) this->missing();
    setParameters(record, FilterCall::Create);
}

template <class Trait>
void ImageFilterDefringe<Trait>::takeRecord(const orvaDefringe_t* record, FilterCall call) {
    // The Create record was taken before the allocation.
    if (call == FilterCall::Transform) setParameters(record, call);
}

template <class Trait>
void ImageFilterDefringe<Trait>::planOwnMemory() {
    using namespace defringe;
    // Relies on checkCreateRecord having stored the radius already.
    maxRadius = radius;
    const uint32_t maxWidth = this->source->maxWidth, maxHeight = this->source->maxHeight;
    // For a width of 1920 and radius 19 this is 1920 + 1 + 38 = 1959 entries a row.
    paddedWidth = maxWidth + 1 + 2 * maxRadius;
    paddedHeight = maxHeight + 1 + 2 * maxRadius;
    for (auto& plane : sums) reserve(this->memSpace, plane, uint64_t(paddedWidth) * paddedHeight);
    reserve(this->memSpace, mask, uint64_t(divUp(maxHeight, kGroupRows)) * ((uint64_t(maxWidth) + 3) / 4 * 4));
    const uint64_t rings = uint64_t(divUp(maxWidth, kTileWidth) + 2) * (divUp(maxHeight, kTileHeight) + 2);
    for (auto& table : edges) reserve(this->memSpace, table, rings * kEdgeEntries);
}

template <class Trait>
void ImageFilterDefringe<Trait>::run(uint32_t width, uint32_t height) {
    const orvaDeviceSurfaceBuffer& s = *this->source;
    const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
    // paddedWidth stays the row length planned at Create, whatever the current width and radius,
    // whereas the mask's row length follows the current width rounded up to a multiple of 4: 1918
    // gives 1920.
    const defringe::DefringeBuffers buffers{{sums[0].data(), sums[1].data(), sums[2].data()},
                                            paddedWidth,
                                            {edges[0].data(), edges[1].data(), edges[2].data()},
                                            defringe::kEdgeEntries,
                                            mask.data(),
                                            (width + 3) / 4 * 4};
    const uint8_t *r = s.data(), *g = s.plane1(), *b = s.plane2();
    uint8_t *dr = d.data(), *dg = d.plane1(), *db = d.plane2();
    if (width == 0 || height == 0) return;  // nothing to filter, nothing launched
    launchDefringeStep1(Trait::format, r, g, b, s.pitch, radius, buffers, width, height, fringeHue, hueTolerance,
                        chromaThreshold);
    launchDefringeStep2(Trait::format, r, g, b, s.pitch, dr, dg, db, d.pitch, buffers, width, height, radius,
                        fringeHue, hueTolerance, chromaThreshold);
}

template class ImageFilterDefringe<SurfaceTrait<ORVA_RGB12_PLANAR>>;
template class ImageFilterDefringe<SurfaceTrait<ORVA_RGB16_PLANAR>>;

namespace {
[[maybe_unused]] const bool kRegistered = registerFilterFamily(
    FilterFamily::Defringe, buildFilterFor<ImageFilterDefringe, ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR>);
}  // namespace
