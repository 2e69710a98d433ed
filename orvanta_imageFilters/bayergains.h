// The per-colour values of a Bayer frame as two per row parity: the value of
// the even columns and of the odd columns of the even rows, then of the odd
// rows, for the patterns 1 RGGB, 2 BGGR, 3 GBRG, 4 GRBG.  The three-value
// form (black shift) uses the green value for both greens.
#pragma once

#include <cstdint>
#include <type_traits>

struct BayerRowValues {
    float even[2];  // [row parity]: value of the even columns
    float odd[2];   // [row parity]: value of the odd columns
};

// What every kernel over the words of a Bayer frame's rows holds: source and
// destination (pitches in words) and the value of each position.
struct BayerWordRows {
    const uint8_t* src;
    uint32_t srcPitchWords;
    uint8_t* dst;
    uint32_t dstPitchWords;
    BayerRowValues values;

    const uint32_t* sourceRow(uint32_t y) const {
        return reinterpret_cast<const uint32_t*>(src) + static_cast<uint64_t>(srcPitchWords) * y;
    }
    uint32_t* destinationRow(uint32_t y) const {
        return reinterpret_cast<uint32_t*>(dst) + static_cast<uint64_t>(dstPitchWords) * y;
    }
};

inline bool bayerPatternValid(uint32_t pattern) { return pattern >= 1 && pattern <= 4; }

// Values r, g1 (green of the even rows), g2 (green of the odd rows), b by
// position.  Pattern must be 1..4.
template <uint32_t Pattern>
constexpr BayerRowValues bayerRowValues(float r, float g1, float g2, float b) {
    static_assert(Pattern >= 1 && Pattern <= 4, "a Bayer pattern");
    if constexpr (Pattern == 1) return {{r, g2}, {g1, b}};
    else if constexpr (Pattern == 2) return {{b, g2}, {g1, r}};
    else if constexpr (Pattern == 3) return {{g1, r}, {b, g2}};
    else return {{g1, b}, {r, g2}};
}

// Calls f(std::integral_constant<uint32_t, Pattern>{}) for the pattern 1..4
// (nothing for other values).
template <class F>
void withBayerPattern(uint32_t pattern, F&& f) {
    switch (pattern) {
        case 1: f(std::integral_constant<uint32_t, 1>{}); break;
        case 2: f(std::integral_constant<uint32_t, 2>{}); break;
        case 3: f(std::integral_constant<uint32_t, 3>{}); break;
        case 4: f(std::integral_constant<uint32_t, 4>{}); break;
        default: break;
    }
}
