// Tone curve kernel: the curve on the largest and smallest component of each
// pixel, the middle component placed between them in its old proportion.
#include "tonecurvekernelcode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "filtermath.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "wordrows.h"

namespace {
constexpr uint32_t Q1 = 0x7710, Q2 = 0x7732, Q3 = 0x7754;  // first, second, third quantity
}  // namespace

const uint32_t permuteCodes[6][7] = {
    {Q1, Q3, Q1, Q1, Q2, Q3, Q2},  // largest of (R, G, B)
    {Q2, Q1, Q3, Q2, Q1, Q2, Q3},  // middle
    {Q3, Q2, Q2, Q3, Q3, Q1, Q1},  // smallest
    {Q1, Q2, Q1, Q1, Q2, Q3, Q3},  // new R from (largest, middle, smallest)
    {Q2, Q3, Q3, Q2, Q1, Q2, Q1},  // new G
    {Q3, Q1, Q2, Q3, Q3, Q1, Q2},  // new B
};

namespace {

// The order case by the conditions that tell it.
constexpr uint32_t orderCaseByConditions(uint32_t r, uint32_t g, uint32_t b) {
    if (r >= g && g > b) return 0;
    if (b > r && r >= g) return 1;
    if (r >= b && b > g) return 2;
    if (r >= g && g == b) return 3;
    if (g > r && r >= b) return 4;
    if (b > g && g > r) return 5;
    return 6;  // g >= b > r
}

// The four comparisons R >= G, G > B, R >= B, G >= B tell the case: the
// case of each of their combinations, from components 0..2.
struct OrderCaseTable {
    uint8_t byComparisons[16] = {};
    constexpr OrderCaseTable() {
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t g = 0; g < 3; ++g)
                for (uint32_t b = 0; b < 3; ++b)
                    byComparisons[(r >= g) | (g > b) << 1 | (r >= b) << 2 | (g >= b) << 3] =
                        uint8_t(orderCaseByConditions(r, g, b));
    }
};
constexpr OrderCaseTable kOrderCases;

ORVA_FILTER_INLINE uint32_t orderCase(uint32_t r, uint32_t g, uint32_t b) {
    return kOrderCases.byComparisons[(r >= g) | (g > b) << 1 | (r >= b) << 2 | (g >= b) << 3];
}

ORVA_FILTER_INLINE uint32_t lookup(const uint16_t* curve, uint32_t v) {
    const uint32_t i = v >> 6, r = v & 63, j = std::min<uint32_t>(i + 1, 1023);
    // (1 - r/64) c[i] + (r/64) c[j] + 0.5 is exact in single precision.
    return ((64 - r) * curve[i] + r * curve[j] + 32) >> 6;
}

ORVA_FILTER_INLINE void pixel(const uint16_t* curve, const uint32_t (*codes)[7], uint16_t rgb[3]) {
    const uint32_t c = orderCase(rgb[0], rgb[1], rgb[2]);
    const uint32_t x = uint32_t(rgb[0]) | (uint32_t(rgb[1]) << 16), y = rgb[2];
    const int64_t large = bytePermLow16(x, y, codes[0][c]);
    const int64_t middle = bytePermLow16(x, y, codes[1][c]);
    const int64_t small = bytePermLow16(x, y, codes[2][c]);
    const int64_t newLarge = lookup(curve, uint32_t(large));
    const int64_t newSmall = lookup(curve, uint32_t(small));
    // Signed, so that a decreasing curve segment (newLarge < newSmall) keeps
    // the middle between the two new extremes.  The quotient of a numerator
    // below 2^32 by a divisor below 2^16, truncated from the double
    // division, is the exact truncated quotient.  Case 3 (the middle equal
    // to the smallest) takes the new smallest.
    const int64_t num = (newLarge - newSmall) * (middle - small);
    const int64_t den = c == 3 ? 1 : large - small;
    int64_t newMiddle = c == 3 ? newSmall : newSmall + int64_t(std::trunc(double(num) / double(den)));
    newMiddle = std::clamp(newMiddle, std::min(newLarge, newSmall), std::max(newLarge, newSmall));
    const uint32_t nx = uint32_t(newLarge) | (uint32_t(newMiddle) << 16), ny = uint32_t(newSmall);
    rgb[0] = uint16_t(bytePermLow16(nx, ny, codes[3][c]));
    rgb[1] = uint16_t(bytePermLow16(nx, ny, codes[4][c]));
    rgb[2] = uint16_t(bytePermLow16(nx, ny, codes[5][c]));
}

}  // namespace

uint32_t toneCurveOrderCase(uint32_t r, uint32_t g, uint32_t b) { return orderCase(r, g, b); }
uint32_t toneCurveLookup(const uint16_t* curve, uint32_t v) { return lookup(curve, v); }
void toneCurvePixel(const uint16_t* curve, uint16_t rgb[3]) { pixel(curve, permuteCodes, rgb); }
void toneCurvePixel(const uint16_t* curve, const uint32_t (*codes)[7], uint16_t rgb[3]) { pixel(curve, codes, rgb); }

namespace {

// The block's copies of the curve and the selectors, and the selectors as
// quantity numbers where each picks one whole 16-bit quantity (the two
// bytes 2 q, 2 q + 1, q = 0, 1, 2, no sign replication).
struct ToneCurveShared {
    uint16_t curve[1024];
    uint32_t codes[6][7];
    uint8_t quantity[6][7];
    bool whole;  // every selector picks a whole quantity

    void decode() {
        whole = true;
        for (int k = 0; k < 6; ++k)
            for (int c = 0; c < 7; ++c) {
                const uint32_t lo = codes[k][c] & 0xF, hi = (codes[k][c] >> 4) & 0xF;
                const bool ok = lo % 2 == 0 && lo <= 4 && hi == lo + 1;
                quantity[k][c] = uint8_t(lo / 2);
                whole = whole && ok;
            }
    }
};

// A pixel through the curve with the decoded selectors: the same values as
// pixel() with the byte selections.
ORVA_FILTER_INLINE void pixelDecoded(const ToneCurveShared& t, uint16_t rgb[3]) {
    const uint32_t c = orderCase(rgb[0], rgb[1], rgb[2]);
    const int64_t large = rgb[t.quantity[0][c]], middle = rgb[t.quantity[1][c]], small = rgb[t.quantity[2][c]];
    const int64_t newLarge = lookup(t.curve, uint32_t(large));
    const int64_t newSmall = lookup(t.curve, uint32_t(small));
    const int64_t num = (newLarge - newSmall) * (middle - small);
    const int64_t den = c == 3 ? 1 : large - small;
    int64_t newMiddle = c == 3 ? newSmall : newSmall + int64_t(std::trunc(double(num) / double(den)));
    newMiddle = std::clamp(newMiddle, std::min(newLarge, newSmall), std::max(newLarge, newSmall));
    const uint16_t next[3] = {uint16_t(newLarge), uint16_t(newMiddle), uint16_t(newSmall)};
    rgb[0] = next[t.quantity[3][c]];
    rgb[1] = next[t.quantity[4][c]];
    rgb[2] = next[t.quantity[5][c]];
}

// One word (two pixels) of each plane by BY rows a thread, 32 x 8 threads.
template <int BX, int BY>
struct ToneCurveColorKernel {
    static constexpr uint32_t blockWords = BX, blockRows = 8 * BY;
    const uint16_t* src[3];
    uint32_t srcPitchWords;
    uint16_t* dst[3];
    uint32_t dstPitchWords;

    void operator()(void* shared, uint32_t y, uint32_t w0, uint32_t w1) const {
        const ToneCurveShared& t = *static_cast<const ToneCurveShared*>(shared);
        const size_t s = size_t(y) * srcPitchWords * 2, d = size_t(y) * dstPitchWords * 2;
        for (uint32_t i = 2 * w0; i < 2 * w1; ++i) {
            uint16_t px[3] = {src[0][s + i], src[1][s + i], src[2][s + i]};
            if (t.whole) pixelDecoded(t, px);
            else pixel(t.curve, t.codes, px);
            dst[0][d + i] = px[0];
            dst[1][d + i] = px[1];
            dst[2][d + i] = px[2];
        }
    }
};

}  // namespace

void GPUToneCurve(uint32_t format, const uint8_t* const src[3], uint32_t srcPitch, uint8_t* const dst[3],
                  uint32_t dstPitch, uint32_t width, uint32_t height, const uint16_t* curve) {
    if (!curve) orvaRaise(ORVA_INTERNAL_ERROR, "ToneCurveKernelCode", 39);
    if (format != 14) orvaRaise(ORVA_INTERNAL_ERROR, "ToneCurveKernelCode", 77);
    if (width == 0 || height == 0) return;
    ToneCurveColorKernel<32, 4> k{};
    for (int p = 0; p < 3; ++p) {
        k.src[p] = reinterpret_cast<const uint16_t*>(src[p]);
        k.dst[p] = reinterpret_cast<uint16_t*>(dst[p]);
    }
    k.srcPitchWords = srcPitch / 4;
    k.dstPitchWords = dstPitch / 4;
    // Words up to both pitches (the padding sample of an odd width is a pixel too).
    const uint32_t words = std::min(std::min(k.srcPitchWords, k.dstPitchWords), divUp(width, 2));
    const WordRowsGrid g{gpurt::Dim3(32, 8), k.blockWords, k.blockRows, words, height};
    launchStagedWordRows(
        "GPUToneCurve", g, sizeof(ToneCurveShared),
        [curve](void* shared) {
            auto* t = static_cast<ToneCurveShared*>(shared);
            std::memcpy(t->curve, curve, sizeof t->curve);
            std::memcpy(t->codes, permuteCodes, sizeof t->codes);
            t->decode();
        },
        k);
}
