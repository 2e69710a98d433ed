// The merges of the per-block partial histograms into the result counters.
#include <algorithm>

#include "histogram.h"
#include "histogramkernels.h"

namespace {

// Grid-stride over all counters: result[i] = sum over k of
// partials[k * stride + i], i < channels * bins.  A block adds the sets
// into the run of blockDim.x counters it owns, one set after another.
struct mergeHistogram_Kernel {
    const uint32_t* partials;
    uint32_t* result;
    uint32_t bins, channels, sets, stride;

    void operator()(const gpurt::BlockIdx& b) const {
        const uint64_t n = uint64_t(channels) * bins;
        const uint64_t run = b.blockDim.x;
        uint32_t sums[1024];
        for (uint64_t first = uint64_t(b.blockIdx.x) * run; first < n; first += uint64_t(b.gridDim.x) * run) {
            const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(run, n - first));
            std::fill(sums, sums + count, 0u);
            for (uint32_t k = 0; k < sets; ++k) {
                const uint32_t* set = partials + uint64_t(k) * stride + first;
                for (uint32_t j = 0; j < count; ++j) sums[j] += set[j];
            }
            std::copy(sums, sums + count, result + first);
        }
    }
};

// One block per bin: result[bin] = sum over k of partials[k * bins + bin].
struct mergeHistogram1C_Kernel {
    uint32_t* result;
    const uint32_t* partials;
    uint32_t sets, bins;

    void operator()(const gpurt::BlockIdx& b) const {
        for (uint32_t bin = b.blockIdx.x; bin < bins; bin += b.gridDim.x) {
            uint32_t sum = 0;
            for (uint32_t k = 0; k < sets; ++k) sum += partials[uint64_t(k) * bins + bin];
            result[bin] = sum;
        }
    }
};

}  // namespace

void queueMergeHistogram(const char* label, uint32_t gridX, uint32_t blockX, uint32_t sharedBytes,
                         const uint32_t* partials, uint32_t* result, uint32_t bins, uint32_t channels,
                         uint32_t sets, uint32_t stride) {
    launchBlockKernel(label, gpurt::Dim3(gridX), gpurt::Dim3(blockX), sharedBytes,
                      mergeHistogram_Kernel{partials, result, bins, channels, sets, stride});
}

void queueMergeHistogram1C(const char* label, uint32_t gridX, uint32_t blockX, uint32_t sharedBytes,
                           uint32_t* result, const uint32_t* partials, uint32_t sets, uint32_t bins) {
    launchBlockKernel(label, gpurt::Dim3(gridX), gpurt::Dim3(blockX), sharedBytes,
                      mergeHistogram1C_Kernel{result, partials, sets, bins});
}
