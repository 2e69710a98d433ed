// Forward DCT and quantisation: the first GPU stage of the JPEG encoder.
#pragma once

#include <cstdint>

#include "jpegtables.h"

struct ForwardDctArgs {
    uint32_t jpegFmt;
    int16_t* coefficients;       // 64 s16 per block, zigzag order, scan block order
    int16_t* dcCoefficients;     // DC of every block, same block index
    const quantState_t* quantState;
    const uint8_t* planes[3];    // plane 0, and planes 1 and 2 of planar sources
    uint32_t height;
    uint32_t width;
    uint32_t pitch;              // bytes
};

// One instance per encoder source format (0, 2, 5, 13).  A launch error
// raises 13 (dctforward, 250).
template <int N>
void forwardDct(const ForwardDctArgs& args);
