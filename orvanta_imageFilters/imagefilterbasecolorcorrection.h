// Base colour correction (type 33): a 3 x 4 colour matrix with white-level
// clip on gray, RGB8 and three-plane 12/16-bit images.
#pragma once

#include "basecolorcorrectionkernelcode.h"
#include "copies.h"
#include "imagefilterfamily.h"
#include "tracerecords.h"

// Keeps a 3 x 4 matrix and three white levels in device memory and passes them with the image
// planes to the GPU launcher. planOwnMemory reserves both tables, takeRecord fills them and run
// hands over their addresses, so the memory has to be allocated before the first record is copied.
static_assert(sizeof(orvaBaseColorCorrection_t) == 60, "matrix of 12 floats, 3 white levels");

template <class Trait>
class ImageFilterBaseColorCorrection
    : public ImageFilterFamily<Trait, ImageFilterBaseColorCorrection<Trait>, orvaBaseColorCorrection_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefilterbasecolorcorrection",
                                              ORVA_BASE_COLOR_CORRECTION,
                                              47,
                                              63,
                                              67,
                                              "Base Color Correction filter is not initialized",
                                              nullptr,
                                              81,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;

    // The record is traced and copied to the device; the caller may reuse it
    // once the call returns.
    void takeRecord(const orvaBaseColorCorrection_t* record, FilterCall) {
        // A null record leaves the flag and both tables alone: a filter that already has a
        // correction goes on using it, and one that has none stays uninitialized.
        if (!record) return;
        this->initialized = true;
        traceBaseColorCorrection(record);
        // The counts are elements and must match the reservations in planOwnMemory: 12 floats take
        // 48 bytes and 3 levels take 12, together the 60 asserted above.
        copyFromHostCount(matrix, record->matrix, 12);
        copyFromHostCount(whiteLevel, record->whiteLevel, 3);
    }

    void planOwnMemory() {
        reserve(this->memSpace, matrix, 12);
        reserve(this->memSpace, whiteLevel, 3);
    }

    void run(uint32_t width, uint32_t height) {
        const orvaDeviceSurfaceBuffer& s = *this->source;
        const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
        const uint8_t* src[3] = {s.data(), s.plane1(), s.plane2()};
        uint8_t* dst[3] = {d.data(), d.plane1(), d.plane2()};
        // The format is a template argument, so each class of the family calls its own launcher
        // instance.
        GPUColorCorrection<Trait::format>(src, s.pitch, dst, d.pitch, width, height, matrix.data(),
                                          whiteLevel.data());
    }

private:
    DeviceBuffer<float> matrix;
    DeviceBuffer<int32_t> whiteLevel;
};
