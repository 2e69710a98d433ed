// SAM filters (types 31 and 32): per-sample black shift and gain from
// matrices the application gives.
#pragma once

#include "copies.h"
#include "imagefilterfamily.h"
#include "madkernelcode.h"
#include "trace.h"
#include "tracerecords.h"

// Applies a black-shift matrix and a gain matrix, kept in device memory, to each image.
// planOwnMemory reserves both for the largest source, takeRecord uploads what a record carries,
// and run hands the kernel null for a matrix not given. Each matrix has its own flag and size, so
// a record may replace one and keep the other. Both record types arrive as an orvaMad_t pointer
// and filterType selects the real one, which is why their sizes are asserted equal.
static_assert(sizeof(orvaMad_t) == 16 && sizeof(orvaMad16_t) == 16, "two pointers");

template <class Trait>
class ImageFilterMad : public ImageFilterFamily<Trait, ImageFilterMad<Trait>, orvaMad_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefiltermad",
                                              ORVA_SAM,
                                              78,
                                              95,
                                              99,
                                              "%s is not initialized",
                                              "MAD filter",
                                              108,
                                              ORVA_INVALID_VALUE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;

    // kSites names one type, but this class serves both and branches on filterType.
    bool acceptsType(uint32_t type) const { return type == ORVA_SAM || type == ORVA_SAM16; }

    // Type 31 record: the matrices it carries replace the uploaded ones.
    void setMadParameters(const orvaMad_t* record) {
        if (!record) return;
        this->initialized = true;
        traceMad(record);
        // Black-shift rows are padded to four bytes: width 10 and height 4 take 12 x 4 = 48 bytes.
        upload(record->blackShiftMatrix, uint64_t(r4(width())) * height(), record->correctionMatrix);
    }
    // Type 32 record, traced also when null.
    void setMad16Parameters(const orvaMad16_t* record) {
        traceMad(record);
        if (!record) return;
        this->initialized = true;
        // The padding applies to bytes, not samples: width 9 is 18 bytes, padded to 20.
        upload(record->blackShiftMatrix, uint64_t(r4(2 * width())) * height(), record->correctionMatrix);
    }

    void takeRecord(const orvaMad_t* record, FilterCall call) {
        const bool wide = this->filterType == ORVA_SAM16;
        if (call == FilterCall::Transform) {
            // A null record is fine once matrices have been uploaded; they are then used again.
            if (!record && !this->initialized) {
                if (wide) traceMad(static_cast<const orvaMad16_t*>(nullptr));
                traceFormatText("%s is not initialized", wide ? "MAD 16 filter" : "MAD filter");
                orvaRaise(ORVA_INVALID_VALUE, kSites.file, wide ? 131 : 108);
            }
            // A matrix the record does not replace must have been given for
            // this size: its rows would be read with another stride.
            if (hasBlackShift && !(record && record->blackShiftMatrix)) checkMatrixSize(blackShiftSize);
            // Gains given for 640 x 480 raise ORVA_INVALID_SIZE on a 320 x 240 source unless this
            // record brings new ones.
            if (hasCorrection && !(record && record->correctionMatrix)) checkMatrixSize(correctionSize);
        }
        if (wide) setMad16Parameters(reinterpret_cast<const orvaMad16_t*>(record));
        else setMadParameters(record);
    }

    // Destination, then the gains of the source's maximum size, then the
    // black shifts (bytes, or 16-bit values for type 32).
    void planOwnMemory() {
        // The newly planned buffers hold no matrices yet.
        hasBlackShift = hasCorrection = false;
        const uint32_t w = this->source->maxWidth, h = this->source->maxHeight;
        reserve(this->memSpace, correctionBuffer, uint64_t(w) * h);
        // Worked out in 64 bits from the maximum width, so the rows of a narrower source fit as
        // well.
        const uint64_t rowBytes = this->filterType == ORVA_SAM16 ? r4(2 * uint64_t(w)) : r4(w);
        reserve(this->memSpace, blackShiftBuffer, rowBytes * h);
    }

    void run(uint32_t width, uint32_t height) {
        const orvaDeviceSurfaceBuffer& s = *this->source;
        const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
        const uint8_t* black = hasBlackShift ? blackShiftBuffer.data() : nullptr;
        const float* gain = hasCorrection ? correctionBuffer.data() : nullptr;
        // The 16-bit kernel is told the row stride, computed from the current width because upload
        // packs rows for that width, not for the maximum.
        if (this->filterType == ORVA_SAM16)
            GPUMad16(Trait::format, s.data(), s.pitch, d.data(), d.pitch, width, height,
                     reinterpret_cast<const int16_t*>(black), uint32_t(r4(2 * uint64_t(width))), gain);
        else
            GPUMad(Trait::format, s.data(), s.pitch, d.data(), d.pitch, width, height,
                   reinterpret_cast<const int8_t*>(black), gain);
    }

private:
    struct MatrixSize {
        uint32_t width = 0, height = 0;
    };
    // Rounds up to a multiple of four: 5 gives 8, 8 stays 8.
    static uint64_t r4(uint64_t n) { return (n + 3) / 4 * 4; }
    uint32_t width() const { return this->source->width; }
    uint32_t height() const { return this->source->height; }

    void checkMatrixSize(const MatrixSize& m) const {
        if (m.width != width() || m.height != height()) orvaRaise(ORVA_INVALID_SIZE, kSites.file, 140);
    }

    // The caller's black-shift matrix must already have padded rows, since blackBytes are read
    // from it in one run. Gains are packed without padding. A null matrix leaves its buffer, flag
    // and size as they were.
    void upload(const void* black, uint64_t blackBytes, const float* gain) {
        if (black) {
            copyFromHostCount(blackShiftBuffer, static_cast<const uint8_t*>(black), blackBytes);
            hasBlackShift = true;
            blackShiftSize = {width(), height()};
        }
        if (gain) {
            copyFromHostCount(correctionBuffer, gain, uint64_t(width()) * height());
            hasCorrection = true;
            correctionSize = {width(), height()};
        }
    }

    DeviceBuffer<uint8_t> blackShiftBuffer;
    bool hasBlackShift = false;
    DeviceBuffer<float> correctionBuffer;
    bool hasCorrection = false;
    MatrixSize blackShiftSize, correctionSize;  // the source size each matrix was given for
};
