// The binning filter: a 12- or 16-bit one-channel frame reduced by a factor
// of 2, 3 or 4 in both directions, every output sample the sum (limited to
// the bit depth) or the truncated average of an f x f block of samples.  The
// destination's maximum size is the source's divided by the factor given at
// Create.
#pragma once

#include "imagefilterfamily.h"

// The launcher (label "GPUBinning"): source and destination pitches in
// bytes, width and height the source's; factor 2, 3 or 4 and mode sum or
// average (others launch nothing).
void GPUBinning(uint32_t srcFormat, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                uint32_t width, uint32_t height, uint32_t mode, uint32_t factorX, uint32_t factorY);

template <class Trait>
class ImageFilterBinning : public ImageFilterFamily<Trait, ImageFilterBinning<Trait>, orvaBinning_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefilterbinning", ORVA_BINNING, 73, 88, 92, "%s is not initialized",
                                              "Binning filter", 101, ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;

    // Checks a record's factors and mode (a null record does nothing): factors
    // that differ (9, line 29), above 4 (9, line 34), below 2 (9, line 36), a
    // mode other than sum and average (7, line 38); then stores the factors.
    void setParameters(const orvaBinning_t* record);
    void checkCreateRecord(const orvaBinning_t* record) { setParameters(record); }
    FilterSize outputSize(uint32_t width, uint32_t height) const { return {width / factorX, height / factorY}; }
    void takeRecord(const orvaBinning_t* record, FilterCall call);
    void run(uint32_t width, uint32_t height);

    uint32_t mode = ORVA_BINNING_MODE_NONE;
    uint32_t factorX = 1;
    uint32_t factorY = 1;
};
