// Colour saturation kernels.  Each pixel goes to hue, saturation and
// lightness (type 36) or value (type 37); three 1024-entry curves, each
// indexed by a component of the pixel's choice and read with linear
// interpolation, replace, add to or multiply the components; the pixel goes
// back to RGB.
//
// ColorSaturation8Kernel: a block covers 96 words (128 RGB pixels, four to
// a thread's three words) of 64 rows; ColorSaturation16Kernel: 32 words (64
// samples) of each plane in 128 rows.  The blocks of a run along a grid row
// walk each image row together; a row's span of pixels goes through the
// colour arithmetic as arrays, which the compiler turns into vector code.
// Words at or past the row's word count are neither read (they count as 0)
// nor written.
// No trapping math (it changes no result): the selects of the colour
// arithmetic then become vector blends (clang assumes it already).  Before
// every include, so that all functions of this file are compiled alike.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-trapping-math")
#endif
#include "filtermath.h"  // no contraction in this file

#include "colorsaturationkernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>


#include "gpurt/gpurt.h"
#include "hsvcolor.h"
#include "orvaexception.h"
#include "orvanta/orva_filters.h"
#include "streamglobal.h"
#include "wordrows.h"

namespace {

constexpr unsigned kEntries = 1024;
constexpr unsigned kSpan = 128;  // pixels of a block's row at most

struct Curves {
    const float* c[3];
    uint32_t channel[3];
    // The operation as a + e (add), a e (multiply) or e (replace and any
    // other code): coefficients of a, e and a e.
    float ka[3], ke[3], kae[3];
};

Curves curvesOf(const ColorSaturationLaunch& a) {
    Curves k{};
    for (int i = 0; i < 3; ++i) {
        k.c[i] = a.curves[i];
        k.channel[i] = a.channels[i];
        const uint32_t op = a.operations[i];
        k.ka[i] = op == ORVA_OP_ADD ? 1.0f : 0.0f;
        k.ke[i] = op == ORVA_OP_MULTIPLY ? 0.0f : 1.0f;
        k.kae[i] = op == ORVA_OP_MULTIPLY ? 1.0f : 0.0f;
    }
    return k;
}

ORVA_FILTER_INLINE float combine(const Curves& k, int i, float a, float e) {
    return k.ka[i] * a + k.ke[i] * e + k.kae[i] * (a * e);
}

// Position of x in [0, 1] (clamped) on a curve: entry j stands for
// j / 1023, and the value is c[j] (1 - phi) + c[j + 1] phi; at x = 1 it is
// the last entry, and nothing past the curve is read.  The two entries are
// j0 and j1 (both the last at x = 1).
ORVA_FILTER_INLINE void curvePosition(float x, int& j0, int& j1, float& phi) {
    const float q = hsvcolor::clamp01(x) * float(kEntries - 1);
    const float fj = std::trunc(q);
    phi = q - fj;
    const int j = static_cast<int>(fj);
    j0 = j < int(kEntries) - 1 ? j : int(kEntries) - 1;
    j1 = j < int(kEntries) - 1 ? j + 1 : int(kEntries) - 1;
}
ORVA_FILTER_INLINE float curveValue(float lo, float hi, int j0, float phi) {
    return j0 >= int(kEntries) - 1 ? lo : lo * (1.0f - phi) + hi * phi;
}

// n pixels (n <= kSpan) of samples as fractions of 2^bits (arrays r, g, b)
// to codes, in place.  Three passes: the colour-space conversion and the
// curve positions (vector code), the reads of the curve entries, the
// interpolation, the combination and the way back (vector code).
template <uint32_t Type>
ORVA_FILTER_INLINE void saturateSpan(float* __restrict r, float* __restrict g, float* __restrict b, unsigned n,
                                     const Curves& k, float scale, int maxCode) {
    alignas(32) float comp[3][kSpan], phi[3][kSpan], lo[3][kSpan], hi[3][kSpan];
    alignas(32) int j0[3][kSpan], j1[3][kSpan];
    const uint32_t ch0 = k.channel[0], ch1 = k.channel[1], ch2 = k.channel[2];
    for (unsigned i = 0; i < n; ++i) {
        const hsvcolor::Range c = hsvcolor::rangeOf(r[i], g[i], b[i]);
        const float h = hsvcolor::hueOf(r[i], g[i], b[i], c);
        float s, x;
        if constexpr (Type == ORVA_COLOR_SATURATION_HSL) {
            x = hsvcolor::hslLightness(c);
            s = hsvcolor::hslSaturation(c, x);
        } else {
            x = c.max;
            s = hsvcolor::hsvSaturation(c);
        }
        comp[0][i] = h;
        comp[1][i] = s;
        comp[2][i] = x;
        // The component a curve is indexed by; another channel code indexes with 0.
        const auto pick = [&](uint32_t ch) { return ch == 0 ? h : ch == 1 ? s : ch == 2 ? x : 0.0f; };
        curvePosition(pick(ch0), j0[0][i], j1[0][i], phi[0][i]);
        curvePosition(pick(ch1), j0[1][i], j1[1][i], phi[1][i]);
        curvePosition(pick(ch2), j0[2][i], j1[2][i], phi[2][i]);
    }
    for (int c = 0; c < 3; ++c) {
        const float* curve = k.c[c];
        for (unsigned i = 0; i < n; ++i) {
            lo[c][i] = curve[j0[c][i]];
            hi[c][i] = curve[j1[c][i]];
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        const float e0 = curveValue(lo[0][i], hi[0][i], j0[0][i], phi[0][i]);
        const float e1 = curveValue(lo[1][i], hi[1][i], j0[1][i], phi[1][i]);
        const float e2 = curveValue(lo[2][i], hi[2][i], j0[2][i], phi[2][i]);
        const float h2 = hsvcolor::wrapDegrees(combine(k, 0, 360.0f * comp[0][i], e0));
        const float s2 = hsvcolor::clamp01(combine(k, 1, comp[1][i], e1));
        const float x2 = hsvcolor::clamp01(combine(k, 2, comp[2][i], e2));
        hsvcolor::Rgb o;
        if constexpr (Type == ORVA_COLOR_SATURATION_HSL)
            o = hsvcolor::hslToRgb(h2, s2, x2);
        else
            o = hsvcolor::hsvToRgb(h2, s2, x2);
        r[i] = static_cast<float>(hsvcolor::toCode(o.r * scale, maxCode));
        g[i] = static_cast<float>(hsvcolor::toCode(o.g * scale, maxCode));
        b[i] = static_cast<float>(hsvcolor::toCode(o.b * scale, maxCode));
    }
}

struct Rows {
    const uint32_t* src[3];
    uint32_t* dst[3];
    uint64_t srcPitch, dstPitch;  // words
};

// Interleaved RGB8: words 96 bx + 3 tx .. + 2 of rows (16 by + ty) * 4 .. + 3
// for thread (tx, ty); a thread's four pixels are transformed when its
// first word is below the row's word count.  A row's words [w0, w1) go in
// blocks' spans of 96 words (128 pixels).
template <unsigned BlockW, unsigned BlockH, unsigned RowsPerThread, unsigned Entries, uint32_t Type>
struct ColorSaturation8Kernel {
    static_assert(Entries == kEntries && 4 * BlockW == kSpan, "1024-entry curves, 128 pixels a block row");
    static constexpr unsigned kBlockWords = 3 * BlockW, kBlockRows = BlockH * RowsPerThread;
    Rows r;
    Curves k;

    ORVA_FILTER_INLINE void row(uint32_t y, uint32_t w0, uint32_t w1) const {
        alignas(32) float fr[kSpan], fg[kSpan], fb[kSpan];
        uint8_t bytes[4 * kBlockWords];
        const uint32_t* in = r.src[0] + uint64_t(y) * r.srcPitch;
        uint32_t* out = r.dst[0] + uint64_t(y) * r.dstPitch;
        for (uint32_t c0 = w0; c0 < w1; c0 += kBlockWords) {
            const unsigned n = std::min<uint32_t>(kBlockWords, w1 - c0);  // words
            const unsigned px = 4 * ((n + 2) / 3);  // pixels of the threads with a first word in the row
            std::memcpy(bytes, in + c0, 4 * n);
            std::memset(bytes + 4 * n, 0, sizeof bytes - 4 * n);
            for (unsigned i = 0; i < px; ++i) {
                fr[i] = float(bytes[3 * i]) * (1.0f / 256.0f);
                fg[i] = float(bytes[3 * i + 1]) * (1.0f / 256.0f);
                fb[i] = float(bytes[3 * i + 2]) * (1.0f / 256.0f);
            }
            saturateSpan<Type>(fr, fg, fb, px, k, 256.0f, 255);
            for (unsigned i = 0; i < px; ++i) {
                bytes[3 * i] = static_cast<uint8_t>(fr[i]);
                bytes[3 * i + 1] = static_cast<uint8_t>(fg[i]);
                bytes[3 * i + 2] = static_cast<uint8_t>(fb[i]);
            }
            std::memcpy(out + c0, bytes, 4 * n);
        }
    }
    void operator()(uint32_t y, uint32_t w0, uint32_t w1) const {
        runFilterBody([&]() ORVA_LAMBDA_INLINE { row(y, w0, w1); });
    }
};

// Planar 12- and 16-bit: word 32 bx + tx of each plane in rows
// (16 by + ty) * 8 .. + 7 for thread (tx, ty).  Samples of the 12-bit planes
// are read as their low 12 bits.  A row's words [w0, w1) go in spans of 64
// words (128 pixels).
template <unsigned BlockW, unsigned BlockH, unsigned RowsPerThread, unsigned Entries, unsigned Bits, uint32_t Type>
struct ColorSaturation16Kernel {
    static_assert(Entries == kEntries, "1024-entry curves");
    static constexpr unsigned kBlockWords = BlockW, kBlockRows = BlockH * RowsPerThread;
    static constexpr unsigned kSpanWords = kSpan / 2;
    Rows r;
    Curves k;

    ORVA_FILTER_INLINE void row(uint32_t y, uint32_t w0, uint32_t w1) const {
        constexpr uint32_t mask = (1u << Bits) - 1u;
        constexpr float norm = 1.0f / float(1u << Bits);
        alignas(32) float f[3][kSpan];
        uint16_t s[kSpan];
        for (uint32_t c0 = w0; c0 < w1; c0 += kSpanWords) {
            const unsigned n = std::min<uint32_t>(kSpanWords, w1 - c0);
            for (int c = 0; c < 3; ++c) {
                std::memcpy(s, r.src[c] + uint64_t(y) * r.srcPitch + c0, 4 * n);
                for (unsigned i = 0; i < 2 * n; ++i) f[c][i] = float(s[i] & mask) * norm;
            }
            saturateSpan<Type>(f[0], f[1], f[2], 2 * n, k, float(1u << Bits), int(mask));
            for (int c = 0; c < 3; ++c) {
                for (unsigned i = 0; i < 2 * n; ++i) s[i] = static_cast<uint16_t>(f[c][i]);
                std::memcpy(r.dst[c] + uint64_t(y) * r.dstPitch + c0, s, 4 * n);
            }
        }
    }
    void operator()(uint32_t y, uint32_t w0, uint32_t w1) const {
        runFilterBody([&]() ORVA_LAMBDA_INLINE { row(y, w0, w1); });
    }
};

// The grid of a kernel over rows of `words` words, the block's threads
// 32 x 16; the launch's failure is 13 without a trace line, and it does not
// wait for the device when kernel trace is on.
template <class Kernel>
void run(const char* label, uint32_t words, uint32_t height, const Kernel& kernel) {
    const WordRowsGrid g{gpurt::Dim3(32, 16), Kernel::kBlockWords, Kernel::kBlockRows, words, height};
    launchWordRowsWithStatus(ORVA_EXECUTION_FAILURE, "ColorSaturationKernelCode", 221, label, g, kernel);
}

template <class Launch>
void byType(uint32_t filterType, Launch&& launch) {
    if (filterType == ORVA_COLOR_SATURATION_HSL)
        launch(std::integral_constant<uint32_t, ORVA_COLOR_SATURATION_HSL>{});
    else
        launch(std::integral_constant<uint32_t, ORVA_COLOR_SATURATION_HSV>{});
}

}  // namespace

template <uint32_t Format>
void launchColorSaturation(const ColorSaturationLaunch& a) {
    static_assert(Format == 5 || Format == 13 || Format == 14, "RGB8 and planar 12- and 16-bit sources");
    if constexpr (Format == 13) {
        if (!a.src[1] || !a.src[2]) orvaRaise(ORVA_INTERNAL_ERROR, "ColorSaturationKernelCode", 59);
        if (!a.dst[1] || !a.dst[2]) orvaRaise(ORVA_INTERNAL_ERROR, "ColorSaturationKernelCode", 63);
    }
    Rows rows{};
    for (int c = 0; c < 3; ++c) {
        rows.src[c] = static_cast<const uint32_t*>(a.src[c]);
        rows.dst[c] = static_cast<uint32_t*>(a.dst[c]);
    }
    rows.srcPitch = a.srcPitch / 4;
    rows.dstPitch = a.dstPitch / 4;
    const Curves k = curvesOf(a);
    byType(a.filterType, [&](auto type) {
        constexpr uint32_t T = decltype(type)::value;
        if constexpr (Format == 5) {
            run("ColorSaturation8Kernel", divUp(3ull * a.width, 4), a.height,
                ColorSaturation8Kernel<32, 16, 4, 1024, T>{rows, k});
        } else {
            constexpr unsigned bits = Format == 13 ? 12 : 16;
            run("ColorSaturation16Kernel", divUp(2ull * a.width, 4), a.height,
                ColorSaturation16Kernel<32, 16, 8, 1024, bits, T>{rows, k});
        }
    });
}

template void launchColorSaturation<5>(const ColorSaturationLaunch&);
template void launchColorSaturation<13>(const ColorSaturationLaunch&);
template void launchColorSaturation<14>(const ColorSaturationLaunch&);
