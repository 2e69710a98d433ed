// The column filter: in every row of a 12-bit frame the sample of one
// defective column is replaced by the sample two columns to its left (the
// nearest of the same Bayer colour).  It works in place: the destination
// describes the source's memory and the filter allocates nothing.
#pragma once

#include "imagefilterfamily.h"

// Launches ColumnFilterKernel<SurfaceTrait<2>,512> (label "GPUColumnFilter"):
// row t of the destination gets, at columnOffset, the sample at
// columnOffset - 2 of row t of the source.  Pitches in bytes.
void GPUColumnFilter(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                     uint32_t height, int32_t columnOffset);

template <class Trait>
class ImageFilterColumn : public ImageFilterFamily<Trait, ImageFilterColumn<Trait>, orvaColumnFilter_t> {
    using Base = ImageFilterFamily<Trait, ImageFilterColumn<Trait>, orvaColumnFilter_t>;

public:
    static constexpr FilterFamilySites kSites{"imagefiltercolumn", ORVA_COLUMN_FILTER, 49, 64, 68,
                                              "Column filter is not initialized", nullptr, 34, ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateRequired;
    static constexpr uint32_t kBelowTwoLine = 42, kBeyondCreateWidthLine = 44, kBeyondWidthLine = 70;

    void takeRecord(const orvaColumnFilter_t* record, FilterCall);
    void checkReady(uint32_t width, uint32_t height);
    void run(uint32_t width, uint32_t height);
    // The destination is the source's memory.
    void planOwnMemory();
    // The destination follows the new source.
    void attach(orvaDeviceSurfaceBuffer* newSource, TraceHandle& trace) override;

    int32_t columnOffset = 0;
};
