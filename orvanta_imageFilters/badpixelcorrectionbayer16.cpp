// Bayer bad-pixel correction of 16-bit containers: 32 words (64 samples) by
// 32 rows a block, one word by four rows a thread.
#include "badpixelcorrectionkernels.h"

namespace {
template <uint32_t Bits>
using BadPixelCorrection5x5_Bayer_16bitsKernel = BadPixelRows<uint16_t, Bits, true>;

constexpr const char* kLabel = "BadPixelCorrection5x5_Bayer_16bitsKernel";

template <uint32_t Bits>
void launchFor(const void* work, uint32_t workPitch, void* dst, uint32_t dstPitch, uint32_t width, uint32_t height,
               uint32_t pattern, const float* thresholds) {
    const BadPixelCorrection5x5_Bayer_16bitsKernel<Bits> k{static_cast<const uint8_t*>(work), workPitch,
                                                           static_cast<uint8_t*>(dst), dstPitch, width, pattern};
    launchBadPixelRows(kLabel, k, 32, 32, height, thresholds);
}
}  // namespace

int launchBadPixelCorrectionBayer16(uint32_t format, const void* work, uint32_t workPitch, void* dst,
                                    uint32_t dstPitch, uint32_t width, uint32_t height, uint32_t bayerPattern,
                                    const float* thresholds) {
    switch (format) {
        case ORVA_I10: launchFor<10>(work, workPitch, dst, dstPitch, width, height, bayerPattern, thresholds); break;
        case ORVA_I12: launchFor<12>(work, workPitch, dst, dstPitch, width, height, bayerPattern, thresholds); break;
        case ORVA_I14: launchFor<14>(work, workPitch, dst, dstPitch, width, height, bayerPattern, thresholds); break;
        case ORVA_I16: launchFor<16>(work, workPitch, dst, dstPitch, width, height, bayerPattern, thresholds); break;
        default: checkKernelLaunch(kLabel); break;  // another format launches nothing
    }
    return 0;
}
