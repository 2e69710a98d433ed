// 16-bit-container Bayer bad-pixel correction: 64 samples by 32 rows a block.
#include "filtermath.h"  // first: no floating-point contraction in this file
#include "badpixelcorrectionkernels.h"

namespace {
template <uint32_t Bits>
struct BadPixelCorrection5x5_Bayer_16bitsKernel {
    BadPixelBlock<uint16_t, Bits, true> block;
    void operator()(const gpurt::BlockIdx& b) const {
        block.run(b.blockIdx.x * 64, b.blockIdx.x * 64 + 64, b.blockIdx.y * 32, b.blockIdx.y * 32 + 32);
    }
};

constexpr const char* kLabel = "BadPixelCorrection5x5_Bayer_16bitsKernel";

template <uint32_t Bits>
void launchFor(const void* work, uint32_t workPitch, void* dst, uint32_t dstPitch, uint32_t width, uint32_t height,
               uint32_t pattern, const float* thresholds) {
    BadPixelCorrection5x5_Bayer_16bitsKernel<Bits> k{{static_cast<const uint8_t*>(work), workPitch,
                                                      static_cast<uint8_t*>(dst), dstPitch, width, height, pattern,
                                                      thresholds}};
    if (width && height)
        gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(divUp(width, 64), divUp(height, 32)), gpurt::Dim3(32, 8),
                                                  0, globalStream(), kLabel},
                              k);
}
}  // namespace

int launchBadPixelCorrectionBayer16(uint32_t format, const void* work, uint32_t workPitch, void* dst,
                                    uint32_t dstPitch, uint32_t width, uint32_t height, uint32_t bayerPattern,
                                    const float* thresholds) {
    switch (format) {
        case 1: launchFor<10>(work, workPitch, dst, dstPitch, width, height, bayerPattern, thresholds); break;
        case 2: launchFor<12>(work, workPitch, dst, dstPitch, width, height, bayerPattern, thresholds); break;
        case 3: launchFor<14>(work, workPitch, dst, dstPitch, width, height, bayerPattern, thresholds); break;
        case 4: launchFor<16>(work, workPitch, dst, dstPitch, width, height, bayerPattern, thresholds); break;
        default: break;
    }
    checkKernelLaunch(kLabel);
    return 0;
}
