// BayerSplitKernel and BayerMergeKernel.  Both run 32 x 8 blocks; block
// (bx, by) handles plane rows r = 8 by .. 8 by + 7 (image rows 2r, 2r + 1)
// and plane words 32 bx .. 32 bx + 31, that is image words 64 bx .. 64 bx + 63.
// The per-block bodies compute that output directly from the samples.
#include <cstdint>

#include "bayersplitter.h"
#include "orvaexception.h"
#include "streamglobal.h"

namespace {

constexpr unsigned kBlockW = 32;
constexpr unsigned kBlockH = 8;

struct PlaneRows {
    uint64_t first[4];  // first row of each plane
    PlaneRows(uint64_t h1, uint64_t h2) : first{0, ceil8(h1), 2 * ceil8(h1), 2 * ceil8(h1) + ceil8(h2)} {}
};

template <class Sample>
struct BayerSplitKernel {
    static constexpr uint64_t perWord = 4 / sizeof(Sample);
    uint8_t* planes;
    uint64_t planesPitch;  // bytes
    const uint8_t* src;
    uint64_t srcPitch;  // bytes
    uint64_t width;     // samples
    uint64_t height;
    uint64_t planesWords;  // plane row length bound in words
    uint64_t h1, h2;

    // Plane word x of a plane row taken from one image row; columns at or
    // beyond the width repeat the word's last sample inside the width, and a
    // word with none inside repeats image column width - 2.
    void planeWord(const Sample* in, uint64_t x, unsigned parity, Sample* out) const {
        for (uint64_t k = 0; k < perWord; ++k) {
            const uint64_t c = 2 * (perWord * x + k) + parity;
            if (c < width)
                out[k] = in[c];
            else
                out[k] = k > 0 ? out[k - 1] : in[width - 2];
        }
    }

    void operator()(const gpurt::BlockIdx& b) const {
        const PlaneRows rows(h1, h2);
        const uint64_t x0 = uint64_t(b.blockIdx.x) * kBlockW;
        const uint64_t x1 = x0 + kBlockW < planesWords ? x0 + kBlockW : planesWords;
        for (unsigned ty = 0; ty < kBlockH; ++ty) {
            const uint64_t r = uint64_t(b.blockIdx.y) * kBlockH + ty;
            for (unsigned odd = 0; odd < 2; ++odd) {
                const uint64_t planeRows = odd ? h2 : h1;
                if (r >= planeRows) break;
                const Sample* in = reinterpret_cast<const Sample*>(src + (2 * r + odd) * srcPitch);
                for (unsigned parity = 0; parity < 2; ++parity) {
                    const unsigned p = 2 * odd + parity;
                    // The last row of planes 0 to 2 is repeated up to the next multiple of 8.
                    const uint64_t copies = (r + 1 == planeRows && p < 3) ? ceil8(planeRows) - r : 1;
                    for (uint64_t x = x0; x < x1; ++x) {
                        Sample word[perWord];
                        planeWord(in, x, parity, word);
                        for (uint64_t k = 0; k < copies; ++k) {
                            auto* out = reinterpret_cast<Sample*>(planes + (rows.first[p] + r + k) * planesPitch);
                            for (uint64_t i = 0; i < perWord; ++i) out[perWord * x + i] = word[i];
                        }
                    }
                }
            }
        }
    }
};

template <class Sample>
struct BayerMergeKernel {
    static constexpr uint64_t perWord = 4 / sizeof(Sample);
    uint8_t* dst;
    uint64_t dstPitch;  // bytes
    const uint8_t* planes;
    uint64_t planesPitch;  // bytes
    uint64_t rowWords;     // destination words of a row
    uint64_t height;
    uint64_t h1, h2;

    void operator()(const gpurt::BlockIdx& b) const {
        const PlaneRows rows(h1, h2);
        const uint64_t planesWords = planesPitch / 4;
        const uint64_t j0 = uint64_t(b.blockIdx.x) * 2 * kBlockW;
        const uint64_t j1 = j0 + 2 * kBlockW < rowWords ? j0 + 2 * kBlockW : rowWords;
        for (unsigned ty = 0; ty < kBlockH; ++ty) {
            const uint64_t r = uint64_t(b.blockIdx.y) * kBlockH + ty;
            for (unsigned odd = 0; odd < 2; ++odd) {
                if (r >= (odd ? h2 : h1) || 2 * r + odd >= height) break;
                const Sample* even = reinterpret_cast<const Sample*>(planes + (rows.first[2 * odd] + r) * planesPitch);
                const Sample* oddc =
                    reinterpret_cast<const Sample*>(planes + (rows.first[2 * odd + 1] + r) * planesPitch);
                auto* out = reinterpret_cast<Sample*>(dst + (2 * r + odd) * dstPitch);
                // Destination word j interleaves the half (j % 2) of plane word j / 2.
                for (uint64_t j = j0; j < j1; ++j) {
                    const uint64_t x = j / 2;
                    for (uint64_t i = 0; i < perWord / 2; ++i) {
                        const uint64_t c = perWord * x + (j % 2) * (perWord / 2) + i;
                        const bool inside = x < planesWords;
                        out[perWord * j + 2 * i] = inside ? even[c] : Sample(0);
                        out[perWord * j + 2 * i + 1] = inside ? oddc[c] : Sample(0);
                    }
                }
            }
        }
    }
};

}  // namespace

int launchBayerSplit(uint32_t format, void* planes, uint32_t planesPitch, const void* src, uint32_t srcPitch,
                     uint32_t width, uint32_t height, uint32_t h1, uint32_t h2) {
    const gpurt::Dim3 grid(divUp(srcPitch / 4, 2 * kBlockW), divUp(height, 2 * kBlockH));
    const gpurt::Dim3 block(kBlockW, kBlockH);
    auto* p = static_cast<uint8_t*>(planes);
    auto* s = static_cast<const uint8_t*>(src);
    switch (surfaceBytesPerChannel(format)) {
        case 1:
            launchBlockKernel("Bayer Splitter", grid, block, 0,
                              BayerSplitKernel<uint8_t>{p, planesPitch, s, srcPitch, width, height, planesPitch / 4,
                                                        h1, h2});
            break;
        case 2:
            launchBlockKernel("Bayer Splitter", grid, block, 0,
                              BayerSplitKernel<uint16_t>{p, planesPitch, s, srcPitch, width, height, planesPitch / 4,
                                                         h1, h2});
            break;
        default: orvaRaise(ORVA_INTERNAL_ERROR, "BayerSplitterKernelCode", 270);
    }
    return 0;
}

int launchBayerMerge(uint32_t format, void* dst, uint32_t dstPitch, const void* planes, uint32_t planesPitch,
                     uint32_t width, uint32_t height, uint32_t h1, uint32_t h2) {
    const gpurt::Dim3 grid(divUp(dstPitch / 4, 2 * kBlockW), divUp(height, 2 * kBlockH));
    const gpurt::Dim3 block(kBlockW, kBlockH);
    auto* d = static_cast<uint8_t*>(dst);
    auto* p = static_cast<const uint8_t*>(planes);
    switch (surfaceBytesPerChannel(format)) {
        case 1:
            launchBlockKernel("Bayer Merger", grid, block, 0,
                              BayerMergeKernel<uint8_t>{d, dstPitch, p, planesPitch, width / 4u, height, h1, h2});
            break;
        case 2:
            launchBlockKernel("Bayer Merger", grid, block, 0,
                              BayerMergeKernel<uint16_t>{d, dstPitch, p, planesPitch, width / 2u, height, h1, h2});
            break;
        default: checkKernelLaunch("Bayer Merger");
    }
    return 0;
}
