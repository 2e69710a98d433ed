// Phase of a Bayer pattern: column and row of the first red sample of its
// 2x2 cell.
#pragma once

#include <cstdint>

#include "core/orvaexception.h"

struct BayerTraits {
    uint32_t columnShift;  // 0 for every pattern
    uint32_t x;
    uint32_t y;
};

inline BayerTraits bayerTraits(uint32_t pattern) {
    switch (pattern) {
        case ORVA_BAYER_RGGB: return BayerTraits{0, 0, 0};
        case ORVA_BAYER_BGGR: return BayerTraits{0, 1, 1};
        case ORVA_BAYER_GBRG: return BayerTraits{0, 0, 1};
        case ORVA_BAYER_GRBG: return BayerTraits{0, 1, 0};
        default: orvaRaise(ORVA_STATUS_UNEXPECTED, "bayertraits", 147);
    }
}
