// The white balance filter: every sample of an 8-, 12- or 16-bit Bayer frame
// times the gain of its colour (R, G1 for the greens of the even rows, G2
// for those of the odd rows, B), rounded and saturated to the bit depth.
#pragma once

#include "imagefilterfamily.h"

struct WhiteBalanceGains {
    float R, G1, G2, B;
};

// The launcher of a source format (0, 2 or 4), label "GPUWhiteBalance":
// every word of each row up to its pitch, so the samples between the width
// and the pitch are processed too.  Pitches in bytes.  A pattern outside
// 1..4 raises ORVA_INVALID_VALUE (WhiteBalanceKernelCode, 123 for 8-bit
// frames, 207 for the others) before anything is launched.
template <uint32_t Format>
void GPUWhiteBalance(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                     uint32_t height, const WhiteBalanceGains& gains, uint32_t pattern);
// The launcher's pattern check alone.
void checkWhiteBalancePattern(uint32_t format, uint32_t pattern);

template <class Trait>
class ImageFilterWhiteBalance
    : public ImageFilterFamily<Trait, ImageFilterWhiteBalance<Trait>, orvaWhiteBalance_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefilterwhitebalance", ORVA_WHITE_BALANCE, 42, 55, 59,
                                              "White Balance filter is not initialized", nullptr, 71,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;

    void takeRecord(const orvaWhiteBalance_t* record, FilterCall call);
    void checkReady(uint32_t, uint32_t) { checkWhiteBalancePattern(Trait::format, bayerPattern); }
    void run(uint32_t width, uint32_t height);

    WhiteBalanceGains gains{};
    uint32_t bayerPattern = 0;
};
