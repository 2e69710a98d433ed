// The colour saturation filter (types 36 HSL and 37 HSV) on RGB8 and planar
// 12- and 16-bit RGB surfaces: three 1024-entry curves in the filter's
// device memory, given at Create or at any Transform.
#pragma once

#include <cstdint>

#include "imagefilterfamily.h"
#include "memspace.h"
#include "orvanta/orva_filters.h"

template <class Trait>
class ImageFilterColorSaturation
    : public ImageFilterFamily<Trait, ImageFilterColorSaturation<Trait>, orvaColorSaturation_t> {
    using Family = ImageFilterFamily<Trait, ImageFilterColorSaturation<Trait>, orvaColorSaturation_t>;
    friend Family;

public:
    static constexpr FilterFamilySites kSites{"imagefiltercolorsaturation", ORVA_COLOR_SATURATION_HSV, 74, 91, 95,
                                              "Color Saturation filter is not initialized", nullptr, 103,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;

    // Traces the record; a record replaces the curves, operations and
    // channels, and the filter has its parameters once the upload is queued.
    void setLuts(const orvaColorSaturation_t* p);

    DeviceBuffer<float> curves[3];
    uint32_t operations[3] = {};
    uint32_t channels[3] = {};

private:
    bool acceptsType(uint32_t type) const {
        return type == ORVA_COLOR_SATURATION_HSL || type == ORVA_COLOR_SATURATION_HSV;
    }
    void planOwnMemory();
    void takeRecord(const orvaColorSaturation_t* p, FilterCall) { setLuts(p); }
    void run(uint32_t width, uint32_t height);
};
