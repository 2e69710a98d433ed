// Binning launcher and kernel.
#include <algorithm>

#include "imagefilterbinning.h"
#include "streamglobal.h"
#include "wordrows.h"

namespace {

// A block of 32 x 16 threads; a thread owns one destination word (two output
// samples, the left one in the low half) of one output row, so a block
// covers 64 output samples by 16 output rows.  Source words at or beyond the
// source pitch read as 0; a word is written when its output row is below
// height / factor and the word below the destination pitch.
template <uint32_t Bits, uint32_t Factor>
struct BinningKernel {
    const uint8_t* src;
    uint32_t srcPitchWords;
    uint8_t* dst;
    uint32_t dstPitchWords;
    uint32_t width;
    uint32_t height;
    uint32_t mode;

    static constexpr uint32_t mask = (1u << Bits) - 1u;
    static constexpr uint32_t top = Bits == 12 ? 4095u : 65535u;

    uint32_t output(uint32_t sum) const {
        if (mode == ORVA_BINNING_MODE_AVERAGE) return sum / (Factor * Factor);
        return std::min(sum, top);
    }

    void operator()(const gpurt::BlockIdx& b) const {
        const uint32_t outRows = height / Factor;
        const uint32_t srcSamples = srcPitchWords * 2;  // samples up to the source pitch
        const uint32_t y0 = b.blockIdx.y * 16, y1 = std::min(y0 + 16, outRows);
        const uint32_t w0 = b.blockIdx.x * 32, w1 = std::min(w0 + 32, dstPitchWords);
        for (uint32_t y = y0; y < y1; ++y) {
            const uint16_t* rows[Factor];
            for (uint32_t j = 0; j < Factor; ++j)
                rows[j] = reinterpret_cast<const uint16_t*>(wordRow(src, srcPitchWords, y * Factor + j));
            uint32_t* out = wordRow(dst, dstPitchWords, y);
            for (uint32_t w = w0; w < w1; ++w) {
                uint32_t sample[2];
                for (uint32_t k = 0; k < 2; ++k) {
                    const uint32_t c0 = (2 * w + k) * Factor;
                    uint32_t sum = 0;
                    for (uint32_t j = 0; j < Factor; ++j)
                        for (uint32_t i = 0; i < Factor; ++i)
                            if (c0 + i < srcSamples) sum += rows[j][c0 + i] & mask;
                    sample[k] = output(sum);
                }
                out[w] = wordOf16(sample[0], sample[1]);
            }
        }
    }
};

template <uint32_t Bits, uint32_t Factor>
void launch(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
            uint32_t height, uint32_t mode) {
    const BinningKernel<Bits, Factor> k{src, srcPitch / 4, dst, dstPitch / 4, width, height, mode};
    const gpurt::Dim3 grid(divUp(width, 64 * Factor), divUp(height, 16 * Factor));
    launchBlockKernel("GPUBinning", grid, gpurt::Dim3(32, 16), 0, k);
}

template <uint32_t Bits>
void launchFactor(uint32_t factor, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                  uint32_t width, uint32_t height, uint32_t mode) {
    switch (factor) {
        case 2: launch<Bits, 2>(src, srcPitch, dst, dstPitch, width, height, mode); break;
        case 3: launch<Bits, 3>(src, srcPitch, dst, dstPitch, width, height, mode); break;
        case 4: launch<Bits, 4>(src, srcPitch, dst, dstPitch, width, height, mode); break;
        default: break;
    }
}

}  // namespace

void GPUBinning(uint32_t srcFormat, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                uint32_t width, uint32_t height, uint32_t mode, uint32_t factorX, uint32_t factorY) {
    if (factorX != factorY || width < factorX || height < factorY) return;  // nothing to write
    if (mode != ORVA_BINNING_MODE_SUM && mode != ORVA_BINNING_MODE_AVERAGE) return;
    if (srcFormat == ORVA_I12) launchFactor<12>(factorX, src, srcPitch, dst, dstPitch, width, height, mode);
    else if (srcFormat == ORVA_I16) launchFactor<16>(factorX, src, srcPitch, dst, dstPitch, width, height, mode);
}
