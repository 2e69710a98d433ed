// Bayer histograms of 12- and 16-bit mosaics.
#include "histogram.h"
#include "histogramkernels.h"

// Counts a 12- or 16-bit mosaic into one set of channel histograms per block, then merges the sets
// into the result. The pattern and the green handling pick the kernel type, the format its bit
// depth.
void launchHistogramBayer16(uint32_t format, uint32_t type, uint32_t pattern, const HistogramRegion& region,
                            uint32_t bins, HistogramLaunchConfig config, uint32_t* partials, uint32_t* result) {
    static constexpr const char* kLabel = "Histogram_Bayer16";
    if (pattern < 1 || pattern > 4) orvaRaise(ORVA_INTERNAL_ERROR, "histogram_Bayer16", 77);
    const bool separate = type == ORVA_HISTOGRAM_BAYER_G1G2;
    const uint32_t ch = separate ? 4 : 3;
    // Counters from one set to the next: 4 channels of 1024 bins put set 2 at counter 8192. Kernel
    // and merge must use the same stride.
    const uint32_t setStride = ch * bins;
    // The order arrives as an object whose type alone matters, as a template argument.
    dispatchBayerOrder(pattern, separate, [&](auto order) {
        using Order = decltype(order);
        const gpurt::Dim3 grid(config.gridX, config.gridY), block(config.blockX, config.blockY);
        const HistogramPartialArgs args{partials, region.data, region.width, region.pitch, region.height, bins};
        if (format == ORVA_I12)
            launchBlockKernel(kLabel, grid, block, config.sharedBytes, Histogram16bBayer<Order, 12>{args, setStride});
        else
            launchBlockKernel(kLabel, grid, block, config.sharedBytes, Histogram16bBayer<Order, 16>{args, setStride});
    });
    queueMergeHistogram(kLabel, config.mergeGridX, config.mergeBlockX, config.mergeSharedBytes, partials, result,
                        bins, ch, config.gridX * config.gridY, setStride);
}
