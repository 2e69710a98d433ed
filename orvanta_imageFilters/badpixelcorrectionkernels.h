// Bad-pixel correction kernels: a sample far brighter than all its
// neighbours becomes the largest neighbour, one far darker the smallest.
// The kernels read a bordered work copy of the frame (border a = 2 on Bayer
// frames, 1 on gray frames), so every neighbour lies inside the work copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filtermath.h"
#include "gpurt/gpurt.h"
#include "streamglobal.h"

// The fixed tolerance table, indexed by the top 8 bits of the sample.
inline float badPixelThreshold(uint32_t index) { return index < 16 ? 0.7f : index < 64 ? 0.2f : 0.1f; }

// The decision for one sample v with neighbour range lo .. hi and tolerance t.
ORVA_FILTER_INLINE uint32_t badPixelDecide(uint32_t v, uint32_t lo, uint32_t hi, float t) {
    const float fv = static_cast<float>(v);
    if (fv > static_cast<float>(hi) * (1.0f + t)) return hi;
    if (fv < static_cast<float>(lo) * (1.0f - t)) return lo;
    return v;
}

// Whether sample (x, y) of a pattern is green: y + x odd for RGGB and BGGR,
// even for GBRG and GRBG; other patterns mark no sample green.
inline bool badPixelIsGreen(uint32_t pattern, uint32_t x, uint32_t y) {
    if (pattern == 1 || pattern == 2) return ((x + y) & 1) == 1;
    if (pattern == 3 || pattern == 4) return ((x + y) & 1) == 0;
    return false;
}

// The block body shared by the three kernels: rows y0 .. y1 - 1 and columns
// x0 .. x1 - 1 of the output (inside the frame), T the sample type, Bits
// the bit depth, Bayer whether the 5 x 5 same-colour window is used.
template <class T, uint32_t Bits, bool Bayer>
struct BadPixelBlock {
    const uint8_t* work;
    uint32_t workPitch;  // bytes
    uint8_t* dst;
    uint32_t dstPitch;  // bytes
    uint32_t width;
    uint32_t height;
    uint32_t pattern;
    const float* thresholds;  // 256 entries, device

    void run(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) const {
        x1 = std::min(x1, width);
        y1 = std::min(y1, height);
        if (x0 >= x1 || y0 >= y1) return;
        float table[256];  // the block's copy of the tolerance table
        std::memcpy(table, thresholds, sizeof table);
        constexpr uint32_t a = Bayer ? 2 : 1;
        constexpr uint32_t mask = Bits >= 16 ? 0xFFFFu : ((1u << Bits) - 1u);
        constexpr uint32_t shift = Bits - 8;
        const uint32_t greenParity = (pattern == 1 || pattern == 2) ? 1u : 0u;
        const bool anyGreen = pattern >= 1 && pattern <= 4;
        runFilterBody([&]() ORVA_LAMBDA_INLINE {
            for (uint32_t y = y0; y < y1; ++y) {
                const T* r[5];
                for (int k = 0; k < int(2 * a + 1); ++k)
                    r[k] = reinterpret_cast<const T*>(work + size_t(y + k) * workPitch);
                T* out = reinterpret_cast<T*>(dst + size_t(y) * dstPitch);
                for (uint32_t x = x0; x < x1; ++x) {
                    // Work column of output column x.
                    const uint32_t j = x + a;
                    uint32_t lo, hi;
                    const T* c = r[a];
                    const uint32_t v = c[j];
                    auto take = [&](uint32_t s) ORVA_LAMBDA_INLINE {
                        lo = std::min(lo, s);
                        hi = std::max(hi, s);
                    };
                    if constexpr (Bayer) {
                        lo = hi = r[0][j - 2];
                        take(r[0][j]);
                        take(r[0][j + 2]);
                        take(c[j - 2]);
                        take(c[j + 2]);
                        take(r[4][j - 2]);
                        take(r[4][j]);
                        take(r[4][j + 2]);
                        if (anyGreen && ((x + y) & 1) == greenParity) {
                            take(r[1][j - 1]);
                            take(r[1][j + 1]);
                            take(r[3][j - 1]);
                            take(r[3][j + 1]);
                        }
                    } else {
                        lo = hi = r[0][j - 1];
                        take(r[0][j]);
                        take(r[0][j + 1]);
                        take(c[j - 1]);
                        take(c[j + 1]);
                        take(r[2][j - 1]);
                        take(r[2][j]);
                        take(r[2][j + 1]);
                    }
                    if constexpr (sizeof(T) == 1) {
                        out[x] = T(badPixelDecide(v, lo, hi, table[v]));
                    } else {
                        // The index from the sample's own bits only.
                        const float t = table[(v & mask) >> shift];
                        out[x] = T(badPixelDecide(v, lo, hi, t) & mask);
                    }
                }
            }
        });
    }
};

int launchBadPixelCorrection8(const void* work, uint32_t workPitch, void* dst, uint32_t dstPitch, uint32_t width,
                              uint32_t height, uint32_t bayerPattern, const float* thresholds);
int launchBadPixelCorrectionBayer16(uint32_t format, const void* work, uint32_t workPitch, void* dst,
                                    uint32_t dstPitch, uint32_t width, uint32_t height, uint32_t bayerPattern,
                                    const float* thresholds);
int launchBadPixelCorrectionGray16(uint32_t format, const void* work, uint32_t workPitch, void* dst,
                                   uint32_t dstPitch, uint32_t width, uint32_t height, const float* thresholds);
