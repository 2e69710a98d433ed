// The resize plan's tap counts, memory layout and allocation.
#include "resizeplan.h"

#include <algorithm>
#include <cmath>

#include "core/component.h"
#include "core/trace.h"

namespace {
// trunc toward zero into a signed 32-bit value (the window ends of every
// admitted size fit it).
int32_t truncToInt(double v) { return static_cast<int32_t>(v); }
// Pads a row's byte count to whole 32-bit words, because the passes address rows as words: 101
// pixels of 3 bytes are 303 bytes and take 304.
uint64_t roundUp4(uint64_t n) { return (n + 3) / 4 * 4; }

// Drops any exception of the flush, so a failing trace cannot stop the allocation it reports on.
void flushQuietly() noexcept {
    try {
        traceFlushBlock();
    } catch (...) {
    }
}
}  // namespace

int32_t computeMaxTaps(int32_t srcLen, int32_t dstLen, double scale, double support) {
    int32_t widest = 0;
    for (int32_t i = 0; i < dstLen; ++i) {
        // The centre of destination pixel i in source samples. At scale 0.5 and support 6, i = 10
        // gives 21 and the window [15, 27), 12 taps; i = 0 gives 1 and [-4, 7), cut to [0, 7).
        const double centre = (i + 0.5) / scale;
        const int32_t first = std::max(truncToInt(centre - support + 0.5), 0);
        const int32_t end = std::min(truncToInt(centre + support + 0.5), srcLen);
        widest = std::max(widest, end - first);
    }
    return widest;
}

ResizePlan::ResizePlan(uint32_t maxSrcW, uint32_t maxSrcH, uint32_t maxDstW, uint32_t maxDstH, double minSc)
    : maxSrcWidth(maxSrcW), maxSrcHeight(maxSrcH), maxDstWidth(maxDstW), maxDstHeight(maxDstH), minScale(minSc) {}

ResizePlan::~ResizePlan() { releaseInDestructor(memory); }

void ResizePlan::allocateFor(uint32_t E, double maxScaleFactor) {
    // Shrinking widens the window: a factor of 2 gives 6 source samples a side, and factors up to
    // 1 keep 3.
    const double support = 3.0 * std::max(maxScaleFactor, 1.0);
    verticalTaps = uint32_t(computeMaxTaps(int32_t(maxSrcHeight), int32_t(maxDstHeight), minScale, support) + 1);
    reserve(memory, verticalFirst, maxDstHeight);
    reserve(memory, verticalEnd, maxDstHeight);
    reserve(memory, verticalWeights, uint64_t(maxDstHeight) * verticalTaps);
    horizontalTaps = uint32_t(computeMaxTaps(int32_t(maxSrcWidth), int32_t(maxDstWidth), minScale, support) + 1);
    reserve(memory, horizontalFirst, maxDstWidth);
    reserve(memory, horizontalEnd, maxDstWidth);
    reserve(memory, horizontalWeights, uint64_t(maxDstWidth) * horizontalTaps);
    // The images in pipeline order: source width by destination height, the same turned by 90
    // degrees, then destination width as the row count.
    reserve(memory, verticalPassOutput, roundUp4(uint64_t(E) * maxSrcWidth) * maxDstHeight);
    reserve(memory, rotatedImage, uint64_t(maxSrcWidth) * roundUp4(uint64_t(E) * maxDstHeight));
    reserve(memory, horizontalPassOutput, uint64_t(maxDstWidth) * roundUp4(uint64_t(E) * maxDstHeight));

    traceParamFloat("cudaMalloc. Requested size, KB", static_cast<float>(memory.size) * 0.0009765625f);
    flushQuietly();
    memory.allocate();
    traceLine("\tcudaMalloc: SUCCESS");
    flushQuietly();
    // The new memory holds no weights yet, and zero lengths make the next launch generate them.
    lastSrcWidth = lastSrcHeight = lastDstWidth = lastDstHeight = 0;
    lastScaleX = lastScaleY = 0.0;
}

template <unsigned E>
void ResizePlan::allocate(double maxScaleFactor) {
    static_assert(E == 1 || E == 2 || E == 3, "1-, 2- or 3-byte pixels");
    allocateFor(E, maxScaleFactor);
}

// The template's body is in this source file, so callers elsewhere can link only these three pixel
// sizes.
template void ResizePlan::allocate<1>(double);
template void ResizePlan::allocate<2>(double);
template void ResizePlan::allocate<3>(double);
