// Gaussian sharpen (type 1) of 8-bit gray and RGB8 images: a 3 x 3 kernel
// from the sigma given with every Transform.
#pragma once

#include <algorithm>
#include <cmath>

#include "gpurt/gpurt.h"
#include "imagefilterfamily.h"
#include "sharpenkernelcode.h"
#include "tracerecords.h"

static_assert(sizeof(orvaGaussianFilter_t) == 8, "sigma as a double");

template <class Trait>
class ImageFilterGaussianSharpen
    : public ImageFilterFamily<Trait, ImageFilterGaussianSharpen<Trait>, orvaGaussianFilter_t> {
public:
    static constexpr FilterFamilySites kSites{"imagefiltergaussiansharpen",
                                              ORVA_GAUSSIAN_SHARPEN,
                                              129,
                                              147,
                                              151,
                                              "Dynamic Parameters have not to be NULL",
                                              nullptr,
                                              159,
                                              ORVA_INVALID_SIZE};
    static constexpr FilterRecordUse kRecordUse = FilterRecordUse::EveryTransform;

    // The device's multiprocessor count, read once at Create, chooses the
    // rows a thread of the colour kernel covers.
    void checkCreateRecord(const orvaGaussianFilter_t*) {
        int device = 0;
        gpurt::DeviceProp prop{};
        if (gpurt::getDevice(&device) == gpurt::Success && gpurt::getDeviceProperties(&prop, device) == gpurt::Success)
            multiProcessorCount = static_cast<uint32_t>(std::max(prop.multiProcessorCount, 1));
    }

    // A sigma that is not a positive finite number gives no Gaussian: refused.
    void takeRecord(const orvaGaussianFilter_t* record, FilterCall) {
        traceGaussianFilter(record);
        const double sigma = record->sigma;
        if (!(std::isfinite(sigma) && sigma > 0.0)) orvaRaise(ORVA_INVALID_VALUE, kSites.file, 163);
        weights = computeSharpenCoefficients(1, sigma);
    }

    void run(uint32_t width, uint32_t height) {
        const orvaDeviceSurfaceBuffer& s = *this->source;
        const orvaDeviceSurfaceBuffer& d = *this->dstBuffer;
        GPUSharpenImage(Trait::format, s.data(), d.data(), width, s.pitch, d.pitch, height, multiProcessorCount,
                        weights);
    }

private:
    SharpenWeights weights{1.0f, 0.0f, 0.0f};
    uint32_t multiProcessorCount = 1;
};
