// Bad-pixel correction (type 41) of raw frames: hot and dead samples
// replaced by the largest or smallest neighbour of the same colour.
#pragma once

#include <memory>

#include "appron.h"
#include "badpixelcorrectionkernels.h"
#include "copies.h"
#include "imagefilterfamily.h"
#include "trace.h"

static_assert(sizeof(orvaBayerPattern_t) == 4, "the record is one 32-bit pattern");

template <class Trait>
class ImageFilterBadPixelCorrection
    : public ImageFilterFamily<Trait, ImageFilterBadPixelCorrection<Trait>, orvaBayerPattern_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefilterbadpixelcorrection",
                                              ORVA_BAD_PIXEL_CORRECTION_5X5,
                                              0,
                                              95,
                                              99,
                                              "Bad pixel remover filter is not initialized",
                                              nullptr,
                                              109,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;
    static constexpr bool eightBit = Trait::format == ORVA_I8;

    ~ImageFilterBadPixelCorrection() override { releaseInDestructor(pinnedSpace); }

    void takeRecord(const orvaBayerPattern_t* record, FilterCall call) {
        if (record) {
            // An 8-bit frame needs a pattern: refused before the record is kept.
            if (eightBit && *record == 0 && call == FilterCall::Transform) refuseGray8();
            this->initialized = true;
            traceLine("Bad pixel correction reinit");
            bayerPattern = *record;
        }
        if (call == FilterCall::Create) uploadThresholds();
    }

    void checkReady(uint32_t, uint32_t) {
        if (eightBit && bayerPattern == 0) refuseGray8();
    }

    // The destination, the device table, then the bordered work image of
    // (maxWidth + 4) x (maxHeight + 4), kept in the plan.
    void planOwnMemory() {
        reserve(this->memSpace, deviceThresholds, 256);
        workSurface.reset(new orvaDeviceSurfaceBuffer(this->createMaxWidth + 4, this->createMaxHeight + 4,
                                                      Trait::format));
        workSurface->placeIn(this->memSpace);
    }

    // The kernels read the source as its bordered copy, mirroring only the
    // rows of edge blocks; the planned work surface is not filled.
    void run(uint32_t width, uint32_t height) {
        const orvaDeviceSurfaceBuffer& s = *this->source;
        const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
        if constexpr (eightBit) {
            launchBadPixelCorrection8(s.data(), s.pitch, d.data(), d.pitch, width, height, bayerPattern,
                                      deviceThresholds.data());
        } else if (bayerPattern != 0) {
            launchBadPixelCorrectionBayer16(Trait::format, s.data(), s.pitch, d.data(), d.pitch, width, height,
                                            bayerPattern, deviceThresholds.data());
        } else {
            launchBadPixelCorrectionGray16(Trait::format, s.data(), s.pitch, d.data(), d.pitch, width, height,
                                           deviceThresholds.data());
        }
    }

private:
    [[noreturn]] static void refuseGray8() { orvaRaise(ORVA_INVALID_VALUE, kSites.file, 144); }

    // The fixed table through page-locked memory, on the device when Create
    // returns.
    void uploadThresholds() {
        reserve(pinnedSpace, hostThresholds, 256);
        pinnedSpace.allocate();
        float* t = hostThresholds.data();
        for (uint32_t i = 0; i < 256; ++i) t[i] = badPixelThreshold(i);
        copyFromHostBuffer(deviceThresholds, hostThresholds, true);
    }

    DeviceBuffer<float> deviceThresholds;
    std::unique_ptr<orvaDeviceSurfaceBuffer> workSurface;
    uint32_t bayerPattern = 0;
    DeviceBuffer<float> hostThresholds;
    PinnedMemSpace pinnedSpace;
};
