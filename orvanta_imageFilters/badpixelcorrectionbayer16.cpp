// Bayer bad-pixel correction of 16-bit containers: 32 words (64 samples) by
// 32 rows a block, one word by four rows a thread.
#include "badpixelcorrectionkernels.h"

namespace {
template <uint32_t Bits>
using BadPixelCorrection5x5_Bayer_16bitsKernel = BadPixelRows<uint16_t, Bits, true>;
}  // namespace

int launchBadPixelCorrectionBayer16(uint32_t format, const void* src, uint32_t srcPitch, void* dst,
                                    uint32_t dstPitch, uint32_t width, uint32_t height, uint32_t bayerPattern,
                                    const float* thresholds) {
    launchBadPixel16<BadPixelCorrection5x5_Bayer_16bitsKernel>("BadPixelCorrection5x5_Bayer_16bitsKernel", format,
                                                               src, srcPitch, dst, dstPitch, width, height,
                                                               bayerPattern, 32, thresholds);
    return 0;
}
