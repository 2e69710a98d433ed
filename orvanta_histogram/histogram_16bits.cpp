// Common histograms of 12- and 16-bit gray sources.
#include "histogram.h"
#include "histogramkernels.h"

namespace {
// Counts 12- and 16-bit gray samples into partial histograms, then queues the merge that adds them
// into the result; both steps use this label.
constexpr const char* kLabel = "Histogram_Default16";

template <uint32_t Bits>
void queuePartials(const HistogramRegion& region, uint32_t bins, const HistogramLaunchConfig& config,
                   uint32_t* partials) {
    // One histogram of bins counters per 32 threads: a 16 x 16 block with 1024 bins gives 8 * 1024
    // = 8192.
    const uint32_t sharedCounters = (config.blockX * config.blockY / 32) * bins;
    launchBlockKernel(kLabel, gpurt::Dim3(config.gridX, config.gridY), gpurt::Dim3(config.blockX, config.blockY),
                      config.sharedBytes,
                      Histogram16b1C<Bits>{{partials, region.data, region.width, region.pitch, region.height, bins},
                                           sharedCounters});
}
}  // namespace

void launchHistogramDefault16(uint32_t format, const HistogramRegion& region, uint32_t bins,
                              HistogramLaunchConfig config, uint32_t* partials, uint32_t* result) {
    // Every format but ORVA_I12 is counted as 16-bit, so callers must pass only the two gray
    // formats.
    if (format == ORVA_I12)
        queuePartials<12>(region, bins, config, partials);
    else
        queuePartials<16>(region, bins, config, partials);
    queueMergeHistogram1C(kLabel, config.mergeGridX, config.mergeBlockX, config.mergeSharedBytes, result, partials,
                          config.partialSets, bins);
}
