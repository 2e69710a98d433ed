// Tone curve (type 30) on three-plane 16-bit RGB, keeping the hue.
#pragma once

#include "copies.h"
#include "imagefilterfamily.h"
#include "tonecurvekernelcode.h"
#include "trace.h"

// Holds one 1024-level curve on the device and applies it to frames of three planes. A record
// reaches setCurve through takeRecord and is copied into the member buffer; run then hands that
// buffer to GPUToneCurve with the plane pointers of source and destination. The assertion ties the
// record's size to the buffer's: 1024 levels x 2 bytes = 2048.
static_assert(sizeof(orvaToneCurve_t) == 2048, "1024 levels of 16 bits");

template <class Trait>
class ImageFilterToneCurve : public ImageFilterFamily<Trait, ImageFilterToneCurve<Trait>, orvaToneCurve_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefiltertonecurve",
                                              ORVA_TONE_CURVE,
                                              0,
                                              63,
                                              67,
                                              "Tone Curve filter is not initialized",
                                              nullptr,
                                              75,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;

    // A curve replaces the device curve; a null record keeps it.
    void setCurve(const orvaToneCurve_t* record) {
        // Returning here also leaves initialized as it was, so a null record cannot make a filter
        // without a curve count as ready.
        if (!record) return;
        this->initialized = true;
        traceLine("Tone curve reinit");
        copyFromHost(curve, record->curve);
    }
    void takeRecord(const orvaToneCurve_t* record, FilterCall) { setCurve(record); }

    // Counted in elements, not bytes; it must match the levels in the record.
    void planOwnMemory() { reserve(this->memSpace, curve, 1024); }

    void run(uint32_t width, uint32_t height) {
        const orvaDeviceSurfaceBuffer& s = *this->source;
        const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
        // One pitch serves all three planes of a surface, so only the pointers are listed per
        // plane.
        const uint8_t* src[3] = {s.data(), s.plane1(), s.plane2()};
        uint8_t* dst[3] = {d.data(), d.plane1(), d.plane2()};
        GPUToneCurve(Trait::format, src, s.pitch, dst, d.pitch, width, height, curve.data());
    }

private:
    DeviceBuffer<uint16_t> curve;
};
