// Gray bad-pixel correction of 16-bit containers: 32 words (64 samples) by
// 16 rows a block, one word by two rows a thread.
#include "badpixelcorrectionkernels.h"

namespace {
template <uint32_t Bits>
using BadPixelCorrection5x5_Gray_16bitsKernel = BadPixelRows<uint16_t, Bits, false>;
}  // namespace

int launchBadPixelCorrectionGray16(uint32_t format, const void* src, uint32_t srcPitch, void* dst,
                                   uint32_t dstPitch, uint32_t width, uint32_t height, const float* thresholds) {
    launchBadPixel16<BadPixelCorrection5x5_Gray_16bitsKernel>("BadPixelCorrection5x5_Gray_16bitsKernel", format, src,
                                                              srcPitch, dst, dstPitch, width, height, 0, 16,
                                                              thresholds);
    return 0;
}
