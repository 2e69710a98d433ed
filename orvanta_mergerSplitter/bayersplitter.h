// Bayer splitter and merger: a mosaic frame and its stacked-planes form.
//
// Stacked planes of a w x h frame (h1 = ceil(h / 2), h2 = floor(h / 2),
// ceil8(n) = n rounded up to a multiple of 8), ceil(w / 2) samples wide:
//   plane 0  even rows, even columns  first row 0                 h1 rows
//   plane 1  even rows, odd columns   first row ceil8(h1)         h1 rows
//   plane 2  odd rows, even columns   first row 2 ceil8(h1)       h2 rows
//   plane 3  odd rows, odd columns    first row 2 ceil8(h1) + ceil8(h2)
// Planes 0 to 2 are padded to ceil8 rows with copies of their last row, and
// every plane row up to the pitch with copies of its last sample.
#pragma once

#include <cstdint>

#include "component.h"
#include "orvadevicesurfacebuffer.h"

inline uint64_t ceil8(uint64_t n) { return (n + 7) & ~uint64_t(7); }
inline uint64_t stackedPlanesHeight(uint32_t h) {
    const uint64_t h1 = (uint64_t(h) + 1) / 2, h2 = h / 2;
    return 2 * ceil8(h1) + ceil8(h2) + h2;
}

class BayerSplitter : public AttachableComponent {
public:
    BayerSplitter() : AttachableComponent(nullptr) {}
    ~BayerSplitter() override;
    virtual void init(uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t* maxDstWidth, uint32_t* maxDstHeight,
                      orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst);
    virtual void split(uint32_t width, uint32_t height, uint32_t* dstWidth, uint32_t* dstHeight);

    orvaDeviceSurfaceBuffer* destination = nullptr;  // owned

protected:
    void planMemory() override { destination->placeIn(memSpace); }
};

class BayerMerger : public AttachableComponent {
public:
    BayerMerger() : AttachableComponent(nullptr) {}
    ~BayerMerger() override;
    virtual void init(uint32_t maxDstWidth, uint32_t maxDstHeight, orvaDeviceSurfaceBuffer* planes,
                      orvaDeviceSurfaceBuffer*& dst);
    virtual void merge(uint32_t width, uint32_t height);

    orvaDeviceSurfaceBuffer* destination = nullptr;  // owned

protected:
    void planMemory() override { destination->placeIn(memSpace); }
};

// Pitches in bytes; h1 = ceil(height / 2), h2 = floor(height / 2).
int launchBayerSplit(uint32_t format, void* planes, uint32_t planesPitch, const void* src, uint32_t srcPitch,
                     uint32_t width, uint32_t height, uint32_t h1, uint32_t h2);
// width: the merge width rounded up to whole 32-bit words of samples.
int launchBayerMerge(uint32_t format, void* dst, uint32_t dstPitch, const void* planes, uint32_t planesPitch,
                     uint32_t width, uint32_t height, uint32_t h1, uint32_t h2);
