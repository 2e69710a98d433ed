// The threshold stage: shrinking of the detail subbands of one plane's
// coefficients, level by level.
#pragma once

#include <cstdint>

// Threshold functions (orvaDenoiseThresholdFunctionType_t).
enum : int32_t { kThresholdHard = 1, kThresholdSoft = 2, kThresholdGarrote = 3 };

// Shrinks the detail bands of a levels-level transform of a width x height
// plane in place.  Nothing happens when threshold is 0.0 and gain 1.0.
// factors: the plane's first entry of thresholdsPerLevel, successive levels
// 3 floats apart.  quarterPlane is not used.
void shrinkChannel(float* coefficients, int32_t width, int32_t height, float* quarterPlane, int32_t function,
                   int32_t levels, float threshold, const float* factors, float gain);

// The bands of levels L down to 1 (HL, LH, HH each), with the threshold
// table entry of the same index; the LL band is never touched.
void launchShrinkSubbands(float* coefficients, int32_t width, int32_t height, int32_t function, int32_t levels,
                          const float* thresholds, float gain);

// One band of n coefficients with threshold t (and the gain when applyGain).
template <int Function, bool ApplyGain>
void kernel_shrink_subband_scalar(float* band, uint64_t n, float t, float gain);

// The threshold of one coefficient (the kernels' formula).  Both outcomes
// are formed before the choice, so that the loops over a band vectorise.
template <int Function>
inline float shrinkValue(float x, float t) {
    if constexpr (Function == kThresholdHard) {
        const float magnitude = x < 0 ? -x : x;
        return magnitude < t ? 0.0f : x;
    } else if constexpr (Function == kThresholdSoft) {
        const float down = x - t, up = x + t;
        return x > t ? down : (x < -t ? up : 0.0f);
    } else {
        const float shrunk = x - (t * t) / x;
        return (x >= -t && x <= t) ? 0.0f : shrunk;
    }
}
