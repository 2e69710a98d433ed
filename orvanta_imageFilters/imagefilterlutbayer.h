// The Bayer look-up-table filter: each colour site of an undemosaiced frame
// through its own table (red sites through lutR, both green sites through
// lutG, blue sites through lutB), into a 16-bit mosaic of the same size.
#pragma once

#include "copies.h"
#include "imagefilterfamily.h"
#include "lutkernels.h"
#include "luttextures.h"
#include "luttraits.h"

template <class Trait, class Lut>
class ImageFilterLutBayer : public ImageFilterFamily<Trait, ImageFilterLutBayer<Trait, Lut>, typename Lut::record_t> {
    static_assert(Lut::bayer, "a Bayer table type");

public:
    using record_t = typename Lut::record_t;
    static constexpr uint32_t kEntries = Lut::entries * 3;

    static constexpr FilterFamilySites kSites{
        "imagefilterlutbayer", Lut::type, 0, 101, 105, "LUT is not initialized", nullptr, 113, ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;
    static constexpr uint32_t outputFormat() { return ORVA_I16; }

    // The three tables (without the pattern) after the destination image;
    // the texture-read tables start on the device's texture alignment.
    void planOwnMemory() {
        if (Lut::textured)
            reserveAligned(this->memSpace, table_, kEntries, deviceTextureAlignment());
        else
            reserve(this->memSpace, table_, kEntries);
    }

    // The upload step; at Create the texture objects of type 27 follow,
    // with or without a record.
    void takeRecord(const record_t* record, FilterCall call) {
        if (record) {
            traceLine("\tLut reinit");
            copyFromHostCount(table_, record->lutR, kEntries);
            // Set once the copy is queued: a failed copy leaves the tables'
            // state as it was.  A pattern outside 1..4 is kept and refused by
            // every Transform until a valid record comes.
            pattern_ = record->pattern;
            this->initialized = true;
        }
        if (Lut::textured && call == FilterCall::Create)
            textures_.make(table_.data(), 3, "imagefilterlutbayer", 48, 48);
    }

    // A pattern outside 1..4 is refused before the destination changes.
    void checkReady(uint32_t, uint32_t) const {
        if (pattern_ < 1 || pattern_ > 4)
            orvaRaise(ORVA_UNSUPPORTED_FORMAT, Lut::textured ? "GPULutBayerTexture" : "GPULutBayer",
                      Lut::textured ? 118 : 217);
    }

    void run(uint32_t width, uint32_t height) {
        const orvaDeviceSurfaceBuffer& s = *this->source;
        orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
        if constexpr (Lut::textured)
            GPULutBayerTexture(pattern_, Lut::type, s.data(), s.pitch, d.data(), d.pitch, width, height,
                               textures_.objects());
        else
            GPULutBayer(pattern_, Lut::type, s.data(), s.pitch, d.data(), d.pitch, width, height, table_.data());
    }

    uint32_t pattern() const { return pattern_; }
    const DeviceBuffer<uint16_t>& deviceTable() const { return table_; }
    const LutTextures& textures() const { return textures_; }

private:
    DeviceBuffer<uint16_t> table_;
    uint32_t pattern_ = 0;
    LutTextures textures_;  // type 27
};
