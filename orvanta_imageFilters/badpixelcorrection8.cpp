// 8-bit Bayer bad-pixel correction: 128 samples by 16 rows a block.
#include "filtermath.h"  // first: no floating-point contraction in this file
#include "badpixelcorrectionkernels.h"

namespace {
struct BadPixelCorrection5x5_8bitsKernel {
    BadPixelBlock<uint8_t, 8, true> block;
    void operator()(const gpurt::BlockIdx& b) const {
        block.run(b.blockIdx.x * 128, b.blockIdx.x * 128 + 128, b.blockIdx.y * 16, b.blockIdx.y * 16 + 16);
    }
};
}  // namespace

int launchBadPixelCorrection8(const void* work, uint32_t workPitch, void* dst, uint32_t dstPitch, uint32_t width,
                              uint32_t height, uint32_t bayerPattern, const float* thresholds) {
    BadPixelCorrection5x5_8bitsKernel k{{static_cast<const uint8_t*>(work), workPitch, static_cast<uint8_t*>(dst),
                                         dstPitch, width, height, bayerPattern, thresholds}};
    if (width && height)
        gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(divUp(width, 128), divUp(height, 16)),
                                                  gpurt::Dim3(32, 8), 0, globalStream(),
                                                  "BadPixelCorrection5x5_8bitsKernel"},
                              k);
    checkKernelLaunch("BadPixelCorrection5x5_8bitsKernel");
    return 0;
}
