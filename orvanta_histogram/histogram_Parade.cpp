// The parade: one RGB8 histogram per column group, written straight into the
// result counters.
#include <algorithm>

#include "histogram.h"
#include "histogramkernels.h"

namespace {

// Block 32 x 32: the 32 column groups g = blockIdx.x * 32 + lane; the
// shared memory holds bins x 32 counters, (bin, lane) at bin * 32 + lane, and
// serves the three channels in turn.  Group g counts region column
// g * columnWidth; its counters go to result[k * bins * G + i * G + g].
struct HistogramParade {
    uint32_t* result;
    const uint8_t* region;
    uint32_t width, pitch, columnWidth, height;
    uint32_t bins;

    void operator()(const gpurt::BlockIdx& b) const {
        const uint32_t groups = paradeGroups(width, columnWidth);
        const uint32_t first = b.blockIdx.x * 32;
        if (first >= groups) return;
        const uint32_t lanes = std::min(32u, groups - first);
        uint32_t* const c = static_cast<uint32_t*>(b.shared);
        const uint64_t step = uint64_t(columnWidth) * 3;
        const uint64_t start = uint64_t(first) * step;
        const HistogramBinRule<8> bin(bins);
        for (uint32_t k = 0; k < 3; ++k) {
            std::fill(c, c + size_t(bins) * 32, 0u);
            for (uint32_t y = 0; y < height; ++y) {
                const uint8_t* p = region + size_t(y) * pitch + start + k;
                for (uint32_t lane = 0; lane < lanes; ++lane) ++c[bin(p[lane * step]) * 32 + lane];
            }
            uint32_t* out = result + uint64_t(k) * bins * groups + first;
            for (uint32_t i = 0; i < bins; ++i)
                std::copy(c + size_t(i) * 32, c + size_t(i) * 32 + lanes, out + uint64_t(i) * groups);
        }
    }
};

}  // namespace

void launchHistogramParade(const HistogramRegion& region, uint32_t bins, uint32_t columnWidth,
                           HistogramLaunchConfig config, uint32_t* result) {
    if (bins != 256) orvaRaise(ORVA_INVALID_SIZE, "histogram_Parade", 40);
    const uint32_t groups = paradeGroups(region.width, columnWidth);
    if (groups == 0) return;  // no column group, nothing to write
    launchBlockKernel("Histogram_Parade", gpurt::Dim3(divUp(groups, 32)), gpurt::Dim3(config.blockX, config.blockY),
                      config.sharedBytes,
                      HistogramParade{result, region.data, region.width, region.pitch, columnWidth, region.height,
                                      256});
}
