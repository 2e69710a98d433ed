// The Bayer black shift filter: a black level per colour (red, both greens,
// blue) subtracted from every sample of a 12- or 16-bit Bayer frame, rounded,
// floored at 0 and limited to the bit depth.
#pragma once

#include "imagefilterfamily.h"

// The dispatcher (label "GPUBayerBlackShift16"): a one-channel source
// (else ORVA_INVALID_VALUE, BayerBlackShiftKernelCode 268) of format 2 or 4
// (else ORVA_UNSUPPORTED_SURFACE, 314) and a pattern 1..4 (else
// ORVA_INVALID_FORMAT, 245), all checked before anything is launched; then
// the words of each row that hold samples below width.  Pitches in bytes.
void GPUBayerBlackShift16(uint32_t srcFormat, const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
                          uint32_t dstPitch, uint32_t width, uint32_t height, const float blackShift[3],
                          uint32_t pattern);
// The dispatcher's checks alone.
void checkBayerBlackShift(uint32_t srcFormat, uint32_t pattern);

template <class Trait>
class ImageFilterBayerBlackShift
    : public ImageFilterFamily<Trait, ImageFilterBayerBlackShift<Trait>, orvaBayerBlackShift_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefilterbayerblackshift", ORVA_BAYER_BLACK_SHIFT, 50, 61, 65,
                                              "Bayer Black Shift filter is not initialized", nullptr, 73,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;

    void takeRecord(const orvaBayerBlackShift_t* record, FilterCall call);
    void checkReady(uint32_t, uint32_t) { checkBayerBlackShift(this->source->surfaceFmt, bayerPattern); }
    void run(uint32_t width, uint32_t height);

    float blackShift[3] = {0, 0, 0};
    uint32_t bayerPattern = 0;
};
