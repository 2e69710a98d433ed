// The one-dimensional look-up-table filter: every output sample is the table
// entry its input sample selects, one table for all channels or one per
// colour channel, changing the bit depth and, for RGB, the layout where the
// type says so (LutTrait<M>).
#pragma once

#include "copies.h"
#include "imagefilterfamily.h"
#include "lutkernels.h"
#include "luttextures.h"
#include "luttraits.h"
#include "tracerecords.h"

template <class Trait, class Lut>
class ImageFilterLut : public ImageFilterFamily<Trait, ImageFilterLut<Trait, Lut>, typename Lut::record_t> {
    using Base = ImageFilterFamily<Trait, ImageFilterLut<Trait, Lut>, typename Lut::record_t>;
    static_assert(!Lut::bayer, "the Bayer tables have their own filter");
    static_assert(lutOutputFormat<Lut::type>(Trait::channels) >= 0, "a class of the filter-type table");

public:
    using record_t = typename Lut::record_t;

    static constexpr FilterFamilySites kSites{
        "imagefilterlut", Lut::type, 0, 108, 112, "LUT is not initialized", nullptr, 120, ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;
    static constexpr uint32_t outputFormat() {
        return static_cast<uint32_t>(lutOutputFormat<Lut::type>(Trait::channels));
    }

    // The device table after the destination image; the tables read through
    // texture objects start on the device's texture alignment.
    void planOwnMemory() {
        if (Lut::textured)
            reserveAligned(this->memSpace, table_, 1, deviceTextureAlignment());
        else
            reserve(this->memSpace, table_, 1);
    }

    // The upload step; at Create the texture objects of the full-range types
    // follow, with or without a record.
    void takeRecord(const record_t* record, FilterCall call) {
        reinitLut(record);
        if (Lut::textured && call == FilterCall::Create)
            textures_.make(reinterpret_cast<const uint16_t*>(table_.data()), Lut::tables, "imagefilterlut", 41, 55);
    }

    // Upload of a colour record (types 3, 12, 21, 23, 26); the other types
    // take the same step.
    void reinitColorLut(const record_t* record) { upload(record); }

    void run(uint32_t width, uint32_t height) {
        const orvaDeviceSurfaceBuffer& s = *this->source;
        orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
        const uint8_t* t = reinterpret_cast<const uint8_t*>(table_.data());
        const uint8_t* t1 = Lut::tables == 3 ? t + Lut::tableBytes : nullptr;
        const uint8_t* t2 = Lut::tables == 3 ? t + 2 * Lut::tableBytes : nullptr;
        constexpr uint32_t N = Trait::format, M = Lut::type;
        if constexpr (Lut::launcher == LutLauncher::Lut) {
            GPULut(N, M, s.data(), s.pitch, d.data(), d.plane1(), d.plane2(), d.pitch, width, height, t);
        } else if constexpr (Lut::launcher == LutLauncher::Lut16) {
            GPULut16(N, M, s.data(), s.plane1(), s.plane2(), s.pitch, d.data(), d.plane1(), d.plane2(), d.pitch, width,
                     height, reinterpret_cast<const uint16_t*>(t), reinterpret_cast<const uint16_t*>(t1),
                     reinterpret_cast<const uint16_t*>(t2));
        } else if constexpr (Lut::launcher == LutLauncher::LutTo8) {
            GPULutTo8(N, M, s.data(), s.plane1(), s.plane2(), s.pitch, d.data(), d.pitch, width, height, t, t1, t2);
        } else {
            GPULut16Texture(N, M, s.data(), s.plane1(), s.plane2(), s.pitch, d.data(), d.plane1(), d.plane2(), d.pitch,
                            width, height, textures_.objects());
        }
    }

    // The device table, for tests of its placement.
    const DeviceBuffer<record_t>& deviceTable() const { return table_; }
    const LutTextures& textures() const { return textures_; }

private:
    void reinitLut(const record_t* record) {
        if constexpr (Lut::tables == 3)
            reinitColorLut(record);
        else
            upload(record);
    }
    // A record replaces the whole device table; the table counts as set once
    // its copy is queued, so a copy that fails leaves the flag as it was.
    void upload(const record_t* record) {
        if (!record) return;
        traceLine("\tLut reinit");
        traceLut(record);
        copyFromHost(table_, record);
        this->initialized = true;
    }

    DeviceBuffer<record_t> table_;
    LutTextures textures_;  // types 25 and 26
};
