// The binning filter's host class.
#include "imagefilterbinning.h"

#include "apienum.h"
#include "imagefilterfactory.h"
#include "tracerecords.h"

// Validates binning records, keeps their factors and mode, and passes them to the launcher. At
// Create the check comes through checkCreateRecord, since outputSize divides by the stored
// factors; at Transform takeRecord calls setParameters itself. The members are assigned after the
// last check, so a refusal leaves them as they were.
template <class Trait>
void ImageFilterBinning<Trait>::setParameters(const orvaBinning_t* record) {
    if (!record) return;
    if (record->factorX != record->factorY) {
        traceLine("Factors X and Y mismatch");
        orvaRaise(ORVA_INVALID_SIZE, kSites.file, 29);
    }
    // Testing factorX alone is enough here, as the factors are known to be equal.
    if (record->factorX > 4) {
        traceLine("Factor size more than 4");
        orvaRaise(ORVA_INVALID_SIZE, kSites.file, 34);
    }
    // Factor 0 would divide by zero, factor 1 has no kernel.
    if (record->factorX < 2) {
        traceLine("Factor size less than 2");
        orvaRaise(ORVA_INVALID_SIZE, kSites.file, 36);
    }
    const uint32_t m = apiEnumValue(record->mode);
    if (m != ORVA_BINNING_MODE_SUM && m != ORVA_BINNING_MODE_AVERAGE) {
        traceLine("Unsupported binning mode");
        orvaRaise(ORVA_INVALID_VALUE, kSites.file, 38);
    }
    // outputSize needs these to size the destination: a 1920 x 1080 source with factor 4 gives 480
    // x 270, and a remainder is dropped.
    factorX = record->factorX;
    factorY = record->factorY;
}

template <class Trait>
void ImageFilterBinning<Trait>::takeRecord(const orvaBinning_t* record, FilterCall call) {
    if (!record) return;
    if (call == FilterCall::Create) {
        // Checked and stored before the allocation.
        this->initialized = true;
        traceBinning(record);
    } else {
        traceBinning(record);
        setParameters(record);  // a refused record changes nothing
        this->initialized = true;
    }
    // setParameters checks the mode without storing it, so both paths rely on this assignment.
    mode = apiEnumValue(record->mode);
    factorX = record->factorX;
    factorY = record->factorY;
}

template <class Trait>
void ImageFilterBinning<Trait>::run(uint32_t width, uint32_t height) {
    const orvaDeviceSurfaceBuffer& s = *this->source;
    const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
    GPUBinning(s.surfaceFmt, s.data(), s.pitch, d.data(), d.pitch, width, height, mode, factorX, factorY);
}

template class ImageFilterBinning<SurfaceTrait<ORVA_I12>>;
template class ImageFilterBinning<SurfaceTrait<ORVA_I16>>;

namespace {
[[maybe_unused]] const bool kRegistered =
    registerFilterFamily(FilterFamily::Binning, buildFilterFor<ImageFilterBinning, ORVA_I12, ORVA_I16>);
}  // namespace
