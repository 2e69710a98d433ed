// Bayer black shift launchers and kernel.
#include "filtermath.h"

#include "bayergains.h"
#include "imagefilterbayerblackshift.h"
#include "surfaceformat.h"
#include "wordrows.h"

namespace {

constexpr const char* kFile = "BayerBlackShiftKernelCode";

// v - s + 0.5 in float, truncated, saturated to 0 .. 65535 and limited to Max.
template <uint32_t Max>
inline uint32_t shifted(uint32_t v, float s) {
    float r = static_cast<float>(static_cast<int32_t>(v)) - s;
    r = r + 0.5f;
    return saturateToUnsigned(r, static_cast<float>(Max));
}

// A thread owns one word (two samples, the even column in the low half) of
// eight consecutive rows; a block of 32 x 8 threads covers 64 samples x 64
// rows.
template <uint32_t Bits, uint32_t Pattern>
struct BayerBlackShiftKernel16 : BayerWordRows {
    static constexpr uint32_t top = Bits == 12 ? 4095u : 65535u;

    void operator()(uint32_t y, uint32_t w0, uint32_t w1) const {
        const uint32_t* from = sourceRow(y);
        uint32_t* to = destinationRow(y);
        const float se = values.even[y & 1], so = values.odd[y & 1];
        for (uint32_t w = w0; w < w1; ++w) {
            const uint32_t v = from[w];
            to[w] = wordOf16(shifted<top>(wordLow16(v), se), shifted<top>(wordHigh16(v), so));
        }
    }
};

template <uint32_t Bits>
void launchBits(const uint8_t* src, uint32_t srcPitchWords, uint8_t* dst, uint32_t dstPitchWords, uint32_t width,
                uint32_t height, const float b[3], uint32_t pattern) {
    withBayerPattern(pattern, [&](auto p) {
        constexpr uint32_t P = decltype(p)::value;
        const BayerBlackShiftKernel16<Bits, P> k{
            {src, srcPitchWords, dst, dstPitchWords, bayerRowValues<P>(b[0], b[1], b[1], b[2])}};
        // Words that hold a sample below width: ceil(width / 2).
        const WordRowsGrid grid{gpurt::Dim3(32, 8), 32, 64, (width + 1) / 2, height};
        launchWordRows("GPUBayerBlackShift16", grid, k);
    });
}

}  // namespace

void checkBayerBlackShift(uint32_t srcFormat, uint32_t pattern) {
    if (surfaceChannels(srcFormat) != 1) orvaRaise(ORVA_INVALID_VALUE, kFile, 268);
    if (srcFormat != ORVA_I12 && srcFormat != ORVA_I16) orvaRaise(ORVA_UNSUPPORTED_SURFACE, kFile, 314);
    if (!bayerPatternValid(pattern)) orvaRaise(ORVA_INVALID_FORMAT, kFile, 245);
}

void GPUBayerBlackShift16(uint32_t srcFormat, const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
                          uint32_t dstPitch, uint32_t width, uint32_t height, const float blackShift[3],
                          uint32_t pattern) {
    checkBayerBlackShift(srcFormat, pattern);
    if (srcFormat == ORVA_I12)
        launchBits<12>(src, srcPitch / 4, dst, dstPitch / 4, width, height, blackShift, pattern);
    else
        launchBits<16>(src, srcPitch / 4, dst, dstPitch / 4, width, height, blackShift, pattern);
}
