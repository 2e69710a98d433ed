// The threshold stage.
#include "threshold.h"

#include <vector>

#include "denoiselaunch.h"
#include "dwt.h"

// Shrinks the detail coefficients of a wavelet-transformed plane in place. shrinkChannel expands
// one threshold and the level factors into a table, three equal entries per level, coarsest level
// first. launchShrinkSubbands lists its bands in that same order, so one index names both a band
// and its threshold. The function and the gain choice become template arguments before the launch,
// which keeps both tests out of the coefficient loop.
template <int Function, bool ApplyGain>
void kernel_shrink_subband_scalar(float* band, uint64_t n, float t, float gain) {
    launchElementwise("kernel_shrink_subband_scalar", n, [=](uint64_t i0, uint64_t i1) {
        float* __restrict p = band;
        // Without the gain a kept coefficient is written back as it was.
        for (uint64_t i = i0; i < i1; ++i) {
            // The gain comes after the threshold, so t is compared with the unscaled coefficient:
            // soft, x = 5, t = 2, gain 1.5 gives 3, then 4.5.
            const float v = shrinkValue<Function>(p[i], t);
            p[i] = ApplyGain ? v * gain : v;
        }
    });
}

namespace {

template <int Function>
void shrinkBand(float* band, uint64_t n, float t, float gain) {
    if (gain != 1.0f)
        kernel_shrink_subband_scalar<Function, true>(band, n, t, gain);
    else
        kernel_shrink_subband_scalar<Function, false>(band, n, t, gain);
}

}  // namespace

void launchShrinkSubbands(float* coefficients, int32_t width, int32_t height, int32_t function, int32_t levels,
                          const float* thresholds, float gain) {
    const SubbandLayout layout(levels, width, height);
    std::vector<SubbandRect> rects;
    rects.reserve(size_t(3) * size_t(levels));
    for (int32_t a = levels; a >= 1; --a)
        for (int32_t type = 1; type <= 3; ++type) rects.push_back(subbandRect(layout, a, type));
    // The coarsest LL band lies first and is stepped over; the detail bands must follow without
    // gaps in the order of rects, since band only advances by each area.
    float* band = coefficients + subbandRect(layout, levels, 0).area();
    for (size_t i = 0; i < rects.size(); ++i) {
        const uint64_t n = static_cast<uint64_t>(rects[i].area());
        switch (function) {
            case kThresholdHard: shrinkBand<kThresholdHard>(band, n, thresholds[i], gain); break;
            case kThresholdSoft: shrinkBand<kThresholdSoft>(band, n, thresholds[i], gain); break;
            case kThresholdGarrote: shrinkBand<kThresholdGarrote>(band, n, thresholds[i], gain); break;
            default: break;  // any other function launches nothing
        }
        band += n;
    }
}

void shrinkChannel(float* coefficients, int32_t width, int32_t height, float* quarterPlane, int32_t function,
                   int32_t levels, float threshold, const float* factors, float gain) {
    (void)quarterPlane;
    // A zero threshold with another gain still runs, because the detail bands have to be scaled.
    if (threshold == 0.0f && gain == 1.0f) return;
    // Entry 3k + j: level L - k (coarsest first), band j; the finest level
    // takes the full threshold, each coarser one half the previous.
    std::vector<float> table(size_t(3) * size_t(levels < 0 ? 0 : levels));
    for (int32_t k = 0; k < levels; ++k) {
        const int32_t level = levels - k;
        // factors runs finest level first, the table coarsest first. With levels = 3 and threshold
        // 8, k = 0 is level 3: 8 / 4 = 2, times factors[6]; level 1 gets 8 times factors[0].
        const float t = (threshold / static_cast<float>(uint32_t(1) << (level - 1))) * factors[3 * (level - 1)];
        for (int j = 0; j < 3; ++j) table[size_t(3 * k + j)] = t;
    }
    launchShrinkSubbands(coefficients, width, height, function, levels, table.data(), gain);
}

// The header only declares the kernel template, so other sources can link just the instantiations
// listed here.
template void kernel_shrink_subband_scalar<kThresholdHard, false>(float*, uint64_t, float, float);
template void kernel_shrink_subband_scalar<kThresholdHard, true>(float*, uint64_t, float, float);
template void kernel_shrink_subband_scalar<kThresholdSoft, false>(float*, uint64_t, float, float);
template void kernel_shrink_subband_scalar<kThresholdSoft, true>(float*, uint64_t, float, float);
template void kernel_shrink_subband_scalar<kThresholdGarrote, false>(float*, uint64_t, float, float);
template void kernel_shrink_subband_scalar<kThresholdGarrote, true>(float*, uint64_t, float, float);
