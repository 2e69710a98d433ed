// The defringe filter: pixels of a three-plane 12- or 16-bit RGB surface
// whose hue lies near the fringe hue and whose chroma is strong keep their
// luma and take the weighted mean chroma of the square window around them;
// all other pixels are copied.  The window sums come from tile-local
// summed-area tables, so every window up to 39 x 39 costs the same.
#pragma once

#include "defringekernels.h"
#include "imagefilterfamily.h"

template <class Trait>
class ImageFilterDefringe : public ImageFilterFamily<Trait, ImageFilterDefringe<Trait>, orvaDefringe_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefilterdefringe", ORVA_DEFRINGE, 51, 154, 158,
                                              "Static Parameters have not to be NULL", nullptr, 41,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateRequiredTransformOptional;

    // Create: the record is required and taken before the allocation, which
    // is planned for its radius.
    void checkCreateRecord(const orvaDefringe_t* record);
    void takeRecord(const orvaDefringe_t* record, FilterCall call);
    void planOwnMemory();
    void run(uint32_t width, uint32_t height);

    // Traces "\tDefringe parameters reinit", then refuses a windowSize of 0 or
    // above 40 (7, line 82) and, at a Transform, a radius above the radius
    // at creation ("Window sizez greater than max", 9, line 166); only then
    // stores the parameters.  Nothing for a null record.
    void setParameters(const orvaDefringe_t* record, FilterCall call);

    DeviceBuffer<float> sums[3];  // weight, weight x Cb', weight x Cr'
    uint32_t paddedWidth = 0, paddedHeight = 0;
    DeviceBuffer<float> edges[3];
    DeviceBuffer<uint32_t> mask;
    uint32_t radius = 0;
    uint32_t maxRadius = 0;
    float fringeHue = 0.0f;
    float hueTolerance = 0.0f;
    float chromaThreshold = 0.0f;
};

// The hue of a fringe colour: arctan(Cr / Cb) in degrees, -90 .. 90; no
// number for a grey colour.
float defringeColourHue(uint32_t bits, uint16_t R, uint16_t G, uint16_t B);
