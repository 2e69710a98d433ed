// The 3 x 3 median of 16-bit-container planes: the launcher and the kernel.
#pragma once

#include <cstdint>

#include "gpurt/gpurt.h"

// Median of the 3 x 3 window around every sample of a plane of 16-bit
// samples, read and written as 32-bit words (the low half is the left
// sample).  A block covers 64 x 64 samples: 32 word columns and 64 rows.
// Borders repeat the edge samples; for an odd width the padding sample of
// the last word is filtered as a copy of the last sample.  Rows are
// pitchWords words apart in source and destination.
struct MedianFilter16 {
    const uint32_t* source;
    uint32_t* destination;
    int32_t pitchWords;
    int32_t width;
    int32_t height;

    static constexpr int kTileSamples = 64;  // samples of a block's tile side
    static constexpr int kTileRows = 64;

    // The blocks [first.blockIdx.x, + count) of one grid row.
    void operator()(const gpurt::BlockIdx& first, unsigned count) const;
};

// Launches MedianFilter16 (blocks 32 x 8, grid ceil(width / 64) x
// ceil(height / 64)) for plane 0 and, when all four of source planes 1, 2 and
// destination planes 1, 2 are given, for planes 1 and 2; then the launch
// check under "GPUMedian16".  pitch is in bytes and serves both sides.  An
// empty image launches nothing.
void GPUMedian16(const void* src0, const void* src1, const void* src2, void* dst0, void* dst1, void* dst2,
                 uint32_t pitch, uint32_t width, uint32_t height);
