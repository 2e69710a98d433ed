// 8-bit Bayer bad-pixel correction: 32 words (128 samples) by 16 rows a
// block, one word by two rows a thread.
#include "badpixelcorrectionkernels.h"

int launchBadPixelCorrection8(const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width,
                              uint32_t height, uint32_t bayerPattern, const float* thresholds) {
    using BadPixelCorrection5x5_8bitsKernel = BadPixelRows<uint8_t, 8, true>;
    const BadPixelCorrection5x5_8bitsKernel k{
        mirroredFrame<uint8_t>(src, srcPitch, width, height, BadPixelCorrection5x5_8bitsKernel::a),
        static_cast<uint8_t*>(dst), dstPitch, width, bayerPattern};
    launchBadPixelRows("BadPixelCorrection5x5_8bitsKernel", k, 32, 16, height, thresholds);
    return 0;
}
