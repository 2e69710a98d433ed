// The median filter: every sample of a 12- or 16-bit gray surface, or of
// each plane of a three-plane RGB surface, replaced by the median of its
// 3 x 3 neighbourhood (edges repeated).  No parameters.
#pragma once

#include "imagefilterfamily.h"

template <class Trait>
class ImageFilterMedian : public ImageFilterFamily<Trait, ImageFilterMedian<Trait>, void> {
public:
    static constexpr FilterFamilySites kSites{"imagefiltermedian", ORVA_MEDIAN, 38, 51, 55, "", nullptr, 0,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::None;

    void takeRecord(const void*, FilterCall) {}
    void run(uint32_t width, uint32_t height);
};
