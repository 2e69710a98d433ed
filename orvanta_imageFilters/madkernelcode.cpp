// SAM launchers: 256 threads a block, four samples by eight rows a thread.
#include "filtermath.h"  // first: no floating-point contraction in this file
#include "madkernelcode.h"

#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceformat.h"

namespace {

struct Mad8Kernel {
    const uint8_t *src, *blackShift;
    uint8_t* dst;
    uint32_t srcPitch, dstPitch, width, height;
    const float* correction;
    void operator()(const gpurt::BlockIdx& b) const {
        // The black-shift matrix has the source's pitch.
        madBlock<uint8_t, int8_t, 8>(src, srcPitch, dst, dstPitch, width, height, blackShift, srcPitch, correction,
                                     b.blockIdx.x * 1024, b.blockIdx.y * 8);
    }
};

template <uint32_t Bits, bool Wide>
struct Mad16Kernel {
    const uint8_t *src, *blackShift;
    uint8_t* dst;
    uint32_t srcPitch, dstPitch, width, height, blackPitch;
    const float* correction;
    void operator()(const gpurt::BlockIdx& b) const {
        using B = std::conditional_t<Wide, int16_t, int8_t>;
        madBlock<uint16_t, B, Bits>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction,
                                    b.blockIdx.x * 1024, b.blockIdx.y * 8);
    }
};

gpurt::LaunchConfig config(uint32_t width, uint32_t height, const char* label) {
    return gpurt::LaunchConfig{gpurt::Dim3(divUp(width, 1024), divUp(height, 8)), gpurt::Dim3(256, 1), 0,
                               globalStream(), label};
}

template <uint32_t Bits, bool Wide>
void launch16(const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width, uint32_t height,
              const void* blackShift, uint32_t blackPitch, const float* correction, const char* label) {
    if (width == 0 || height == 0) return;
    Mad16Kernel<Bits, Wide> k{static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(blackShift),
                              static_cast<uint8_t*>(dst), srcPitch, dstPitch, width, height, blackPitch, correction};
    gpurt::launchPerBlock(config(width, height, label), k);
}

}  // namespace

void GPUMad(uint32_t format, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width,
            uint32_t height, const int8_t* blackShift, const float* correction) {
    if (surfaceChannels(format) != 1) orvaRaise(ORVA_INVALID_VALUE, "MadKernelCode", 39);
    const uint32_t blackPitch = divUp(width, 4) * 4;
    switch (format) {
        case 0:
            if (width && height) {
                Mad8Kernel k{static_cast<const uint8_t*>(src), reinterpret_cast<const uint8_t*>(blackShift),
                             static_cast<uint8_t*>(dst), srcPitch, dstPitch, width, height, correction};
                gpurt::launchPerBlock(config(width, height, "GPUMad"), k);
            }
            break;
        case 1: launch16<10, false>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction, "GPUMad"); break;
        case 2: launch16<12, false>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction, "GPUMad"); break;
        case 3: launch16<14, false>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction, "GPUMad"); break;
        case 4: launch16<16, false>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction, "GPUMad"); break;
        default: break;
    }
    checkKernelLaunch("GPUMad");
}

void GPUMad16(uint32_t format, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height, const int16_t* blackShift, uint32_t blackShiftPitch, const float* correction) {
    if (surfaceChannels(format) != 1) orvaRaise(ORVA_INVALID_VALUE, "MadKernelCode", 157);
    switch (format) {
        case 1: launch16<10, true>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackShiftPitch, correction, "GPUMad16"); break;
        case 2: launch16<12, true>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackShiftPitch, correction, "GPUMad16"); break;
        case 3: launch16<14, true>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackShiftPitch, correction, "GPUMad16"); break;
        case 4: launch16<16, true>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackShiftPitch, correction, "GPUMad16"); break;
        default: orvaRaise(ORVA_UNSUPPORTED_SURFACE, "MadKernelCode", 238);
    }
    checkKernelLaunch("GPUMad16");
}
