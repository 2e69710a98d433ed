// 16-bit-container gray bad-pixel correction: 64 samples by 16 rows a block.
#include "filtermath.h"  // first: no floating-point contraction in this file
#include "badpixelcorrectionkernels.h"

namespace {
template <uint32_t Bits>
struct BadPixelCorrection5x5_Gray_16bitsKernel {
    BadPixelBlock<uint16_t, Bits, false> block;
    void operator()(const gpurt::BlockIdx& b) const {
        block.run(b.blockIdx.x * 64, b.blockIdx.x * 64 + 64, b.blockIdx.y * 16, b.blockIdx.y * 16 + 16);
    }
};

constexpr const char* kLabel = "BadPixelCorrection5x5_Gray_16bitsKernel";

template <uint32_t Bits>
void launchFor(const void* work, uint32_t workPitch, void* dst, uint32_t dstPitch, uint32_t width, uint32_t height,
               const float* thresholds) {
    BadPixelCorrection5x5_Gray_16bitsKernel<Bits> k{{static_cast<const uint8_t*>(work), workPitch,
                                                     static_cast<uint8_t*>(dst), dstPitch, width, height, 0,
                                                     thresholds}};
    if (width && height)
        gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(divUp(width, 64), divUp(height, 16)), gpurt::Dim3(32, 8),
                                                  0, globalStream(), kLabel},
                              k);
}
}  // namespace

int launchBadPixelCorrectionGray16(uint32_t format, const void* work, uint32_t workPitch, void* dst,
                                   uint32_t dstPitch, uint32_t width, uint32_t height, const float* thresholds) {
    switch (format) {
        case 1: launchFor<10>(work, workPitch, dst, dstPitch, width, height, thresholds); break;
        case 2: launchFor<12>(work, workPitch, dst, dstPitch, width, height, thresholds); break;
        case 3: launchFor<14>(work, workPitch, dst, dstPitch, width, height, thresholds); break;
        case 4: launchFor<16>(work, workPitch, dst, dstPitch, width, height, thresholds); break;
        default: break;
    }
    checkKernelLaunch(kLabel);
    return 0;
}
