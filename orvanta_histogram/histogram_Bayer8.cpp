// Bayer histograms of 8-bit mosaics.
#include "histogram.h"
#include "histogramkernels.h"

// Counts an 8-bit mosaic into 256 partial sets, with 3 or 4 channels each, and merges them into
// the result.
void launchHistogramBayer8(uint32_t type, uint32_t pattern, const HistogramRegion& region, uint32_t bins,
                           HistogramLaunchConfig config, uint32_t* partials, uint32_t* result) {
    static constexpr const char* kLabel = "Histogram_Bayer8";
    if (pattern < 1 || pattern > 4) orvaRaise(ORVA_INTERNAL_ERROR, "histogram_Bayer8", 112);
    if (bins != 256) orvaRaise(ORVA_INVALID_SIZE, "histogram_Bayer8", 137);
    const bool separate = type == ORVA_HISTOGRAM_BAYER_G1G2;
    const uint32_t ch = separate ? 4 : 3;
    dispatchBayerOrder(pattern, separate, [&](auto order) {
        using Order = decltype(order);
        // The 16 x 16 grid makes the 256 sets merged below; shared memory is 3072 or 4096 bytes.
        launchBlockKernel(kLabel, gpurt::Dim3(16, 16), gpurt::Dim3(32, 4), 256 * 4 * ch,
                          Histogram8bBayer<Order>{{partials, region.data, region.width, region.pitch, region.height, 256},
                                                  config.partialSets});
    });
    // partialSets serves here as the stride in counters, so it must be at least ch * 256, or sets
    // would overlap.
    queueMergeHistogram(kLabel, divUp(ch * 256, 32), 128, 0, partials, result, bins, ch, 256, config.partialSets);
}
