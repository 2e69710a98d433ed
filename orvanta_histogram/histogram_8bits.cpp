// Common histograms of 8-bit sources: gray (one channel) and RGB8.
#include "histogram.h"
#include "histogramkernels.h"

namespace {

constexpr const char* kLabel = "Histogram_Default8";

// RGB8, block 32 x 4: R, G and B histograms spaced bins + 1 counters apart
// in shared memory; each block writes its three at partials[block *
// setStride], channel after channel.  A share may start at any pixel, so
// nothing depends on the left edge being a multiple of four pixels.
struct Histogram8b3C : HistogramPartialArgs {
    uint32_t setStride;

    void operator()(const gpurt::BlockIdx& b) const {
        uint32_t* const hr = static_cast<uint32_t*>(b.shared);
        uint32_t* const hg = hr + bins + 1;
        uint32_t* const hb = hg + bins + 1;
        std::fill(hr, hr + 3 * size_t(bins + 1), 0u);
        const HistogramBinRule<8> bin(bins);
        const uint64_t block = linearBlock(b);
        forEachShareSegment(width, height, block, gridBlocks(b), [&](uint32_t y, uint32_t x0, uint32_t x1) {
            const uint8_t* p = region + size_t(y) * pitch + size_t(x0) * 3;
            const uint8_t* const end = region + size_t(y) * pitch + size_t(x1) * 3;
            for (; p + 6 <= end; p += 6) {
                ++hr[bin(p[0])];
                ++hg[bin(p[1])];
                ++hb[bin(p[2])];
                ++hr[bin(p[3])];
                ++hg[bin(p[4])];
                ++hb[bin(p[5])];
            }
            if (p < end) {
                ++hr[bin(p[0])];
                ++hg[bin(p[1])];
                ++hb[bin(p[2])];
            }
        });
        uint32_t* out = partials + block * setStride;
        std::copy(hr, hr + bins, out);
        std::copy(hg, hg + bins, out + bins);
        std::copy(hb, hb + bins, out + 2 * size_t(bins));
    }
};

}  // namespace

void launchHistogramDefault8(uint32_t format, const HistogramRegion& region, uint32_t bins,
                             HistogramLaunchConfig config, uint32_t* partials, uint32_t* result) {
    if (bins != 256) orvaRaise(ORVA_INVALID_SIZE, "histogram_8bits", 131);
    if (format == ORVA_RGB8) {
        launchBlockKernel(kLabel, gpurt::Dim3(config.gridX, config.gridY), gpurt::Dim3(config.blockX, config.blockY),
                          config.sharedBytes,
                          Histogram8b3C{{partials, region.data, region.width, region.pitch, region.height, 256}, 768});
        queueMergeHistogram(kLabel, config.mergeGridX, config.mergeBlockX, config.mergeSharedBytes, partials, result,
                            bins, 3, config.gridX * config.gridY, 768);
        return;
    }
    launchBlockKernel(kLabel, gpurt::Dim3(1, config.partialSets), gpurt::Dim3(16, 16), 8192,
                      Histogram8b1C{{partials, region.data, region.width, region.pitch, region.height, 256}, 2048});
    queueMergeHistogram1C(kLabel, 256, 256, 1024, result, partials, config.partialSets, 256);
}
