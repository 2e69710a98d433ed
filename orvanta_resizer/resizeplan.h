// The resize plan: the tap windows and normalised Lanczos-3 weights of each
// direction and the three intermediate images of the separable pipeline, in
// one device allocation of its own made at the component's creation.
#pragma once

#include <cstdint>

#include "core/memspace.h"

// The widest tap window over the destination indices 0 .. dstLen - 1 of a
// scale (destination / source length) and a support (half window, source
// samples): windows [trunc(c - support + 0.5), trunc(c + support + 0.5))
// with c = (i + 0.5) / scale, cut to [0, srcLen).  0 for dstLen 0.
int32_t computeMaxTaps(int32_t srcLen, int32_t dstLen, double scale, double support);

struct ResizePlan {
    ResizePlan(uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t maxDstWidth, uint32_t maxDstHeight,
               double minScale);
    ~ResizePlan();  // frees the device allocation quietly (releaseInDestructor)
    ResizePlan(const ResizePlan&) = delete;
    ResizePlan& operator=(const ResizePlan&) = delete;

    // Computes the tap counts, reserves the nine buffers (E bytes a pixel
    // of a plane: 1, 2 or 3) and makes the one device allocation, traced as
    // a component's allocation is.  The last lengths are cleared.
    template <unsigned E>
    void allocate(double maxScaleFactor);

    uint32_t maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight;
    double minScale;  // smallest destination / source length accepted
    // The lengths and scales the current weights were made for; the scales
    // are those the launcher was given.  Lengths 0: none made yet.
    uint32_t lastSrcWidth = 0, lastSrcHeight = 0, lastDstWidth = 0, lastDstHeight = 0;
    double lastScaleX = 0.0, lastScaleY = 0.0;
    uint32_t verticalTaps = 0, horizontalTaps = 0;  // weights a destination index

    DeviceBuffer<uint8_t> rotatedImage;
    DeviceBuffer<uint8_t> horizontalPassOutput;
    DeviceBuffer<int32_t> verticalFirst, horizontalFirst;
    DeviceBuffer<int32_t> verticalEnd, horizontalEnd;
    DeviceBuffer<float> verticalWeights, horizontalWeights;
    DeviceBuffer<uint8_t> verticalPassOutput;
    MemSpace memory;

private:
    void allocateFor(uint32_t pixelBytes, double maxScaleFactor);
};
