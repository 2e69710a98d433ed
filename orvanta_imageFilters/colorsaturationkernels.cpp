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
// nor written.  On processors with AVX2 the HSV kernels take eight pixels
// at a time through the vector forms of the same arithmetic (hsvcolor.h),
// reading each curve's pairs of neighbouring entries as 64-bit words; the
// codes are the same.
// No trapping math (it changes no result): the selects of the colour
// arithmetic then become vector blends (clang assumes it already).  Before
// every include, so that all functions of this file are compiled alike.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-trapping-math")
#endif
#include "filtermath.h"  // no contraction in this file (CMakeLists.txt)

#include "colorsaturationkernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>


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
    uint32_t op[3];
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
        k.op[i] = op;
    }
    return k;
}

// The curves for the vector bodies: copies with an entry 0 past the last,
// made once per launch and read by every block.
struct PaddedCurves {
    float c[3][kEntries + 1];
    uint32_t channel[3];
    // Every entry finite and at most 2^100 in magnitude: the curve values
    // are then too, and so are their products with the components (at most
    // 360), which makes a product's term by 0 a zero.
    bool moderate;
};

void padCurves(PaddedCurves& v, const Curves& k) {
    v.moderate = true;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(v.c[i], k.c[i], sizeof(float) * kEntries);
        v.c[i][kEntries] = 0.0f;
        v.channel[i] = k.channel[i];
        for (unsigned j = 0; j < kEntries; ++j) v.moderate &= std::fabs(k.c[i][j]) <= 0x1p100f;  // false for NaN
    }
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

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVA_SAT_AVX2 __attribute__((target("avx2"), always_inline)) inline


// saturateSpan's HSV arithmetic on a span of at most kSpan pixels, in
// passes that are each a short loop whose iterations overlap: the
// components, the curve values, their combination, the way back.
struct alignas(32) HsvSpan {
    float comp[3][kSpan];  // hue fraction, saturation, value
    float e[3][kSpan];
    // The curves' positions: entry j and the fraction past it.
    alignas(32) uint32_t j[3][kSpan];
    float phi[3][kSpan];
};
alignas(32) constexpr float kZeros[kSpan] = {};

// Pixels [0, n) of fractions r, g, b in comp[0..2] (n a multiple of 8) to
// hue fractions, saturations and values, in place, and the curves'
// positions (curvePosition).  The components are in [0, 1] already (hue
// fractions, saturations, values, or 0), where clamp01 changes nothing.
ORVA_SAT_AVX2 void toHsvSpan8(const PaddedCurves& k, HsvSpan& t, unsigned n) {
    namespace hv = hsvcolor::avx2;
    const __m256 last = _mm256_set1_ps(float(kEntries - 1));
    const float* at[3];
    for (int c = 0; c < 3; ++c) at[c] = k.channel[c] < 3 ? t.comp[k.channel[c]] : kZeros;  // another code indexes with 0
    for (unsigned i = 0; i < n; i += 8) {
        const __m256 r = _mm256_load_ps(t.comp[0] + i), g = _mm256_load_ps(t.comp[1] + i),
                     b = _mm256_load_ps(t.comp[2] + i);
        const hv::Range c = hv::rangeOf(r, g, b);
        _mm256_store_ps(t.comp[0] + i, hv::hueOf(r, g, b, c));
        _mm256_store_ps(t.comp[1] + i, hv::hsvSaturation(c));
        _mm256_store_ps(t.comp[2] + i, c.max);
        for (int e = 0; e < 3; ++e) {
            const __m256 q = _mm256_mul_ps(_mm256_load_ps(at[e] + i), last);
            const __m256 fj = hv::truncate(q);
            _mm256_store_ps(t.phi[e] + i, _mm256_sub_ps(q, fj));
            _mm256_store_si256(reinterpret_cast<__m256i*>(t.j[e] + i), _mm256_cvttps_epi32(fj));
        }
    }
}

// curveValue for pixels [0, n), n a multiple of 8, at the positions of
// toHsvSpan8: all three curves' positions are made before the first read,
// so that the reads of the entry numbers find them in the cache rather than
// waiting on their stores.  Entries j and j + 1 are one 64-bit read at entry
// j, plain loads (gathers are slower here).  At x = 1 (j = 1023, phi 0) the
// pair is the last entry and the 0 past it, and the value the last entry
// plus 0: the last entry, or +0 for -0, a zero of the other sign, which
// gives the same codes as any zero does in combine and after.
ORVA_SAT_AVX2 void curveValues8(const PaddedCurves& k, HsvSpan& t, unsigned n) {
    const __m256 one = _mm256_set1_ps(1.0f);
    for (int c = 0; c < 3; ++c) {
        const float* curve = k.c[c];
        // Two pairs, of the entries whose numbers are the low and the high
        // half of jj, in one register (the pairs sit at 4-byte boundaries:
        // loads that need no more).  The entry numbers are read two at a
        // time, fewer loads beside the curve's.
        const auto pairs = [curve](const uint32_t* j) ORVA_LAMBDA_INLINE {
            uint64_t jj;
            std::memcpy(&jj, j, sizeof jj);
            const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(curve + uint32_t(jj)));
            return _mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double*>(curve + (jj >> 32)));
        };
        for (unsigned i = 0; i < n; i += 8) {
            const uint32_t* j = t.j[c] + i;
            // The pairs of lanes 0 1 4 5 in a, 2 3 6 7 in b: the in-lane
            // shuffles then give the lanes in order.
            const __m128d a01 = pairs(j), a45 = pairs(j + 4);
            const __m128d b23 = pairs(j + 2), b67 = pairs(j + 6);
            const __m256 a = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(a01), a45, 1));
            const __m256 b = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(b23), b67, 1));
            const __m256 lo = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            const __m256 hi = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
            const __m256 phi = _mm256_load_ps(t.phi[c] + i);
            _mm256_store_ps(t.e[c] + i,
                            _mm256_add_ps(_mm256_mul_ps(lo, _mm256_sub_ps(one, phi)), _mm256_mul_ps(hi, phi)));
        }
    }
}

// combine for one operation (1 add, 2 multiply, 0 replace: any other code)
// and a >= +0 finite, as the components are: its terms by 1 and 0 dropped.
// The results differ from combine's at most in the sign of a zero, which
// gives the same codes in every step after.
// Moderate: the curve values are moderate (PaddedCurves), so that the terms
// by 0 are zeros, and adding them changes at most the sign of a zero: they
// are left out.
template <int Op, bool Moderate>
ORVA_SAT_AVX2 __m256 combineOp8(__m256 a, __m256 e) {
    const __m256 zero = _mm256_setzero_ps(), ae = _mm256_mul_ps(a, e);
    if constexpr (Moderate) return Op == 1 ? _mm256_add_ps(a, e) : Op == 2 ? ae : e;
    if constexpr (Op == 1) return _mm256_add_ps(_mm256_add_ps(a, e), _mm256_mul_ps(zero, ae));
    if constexpr (Op == 2) return _mm256_add_ps(_mm256_mul_ps(zero, e), ae);
    return _mm256_add_ps(e, _mm256_mul_ps(zero, ae));
}
// clamp01 up to the sign of a zero: max_ps(v, 0) is v > 0 ? v : 0 (0 for
// NaN), min_ps(v, 1) v < 1 ? v : 1.
ORVA_SAT_AVX2 __m256 clampCode01(__m256 v) {
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}

// The components combined with the curve values, wrapped and clamped, for
// pixels [0, n), n a multiple of 8: in place of the curve values.  Hues in
// [0, 359] need no wrapping division: there h / 360 is below 1, its floor a
// zero of h's sign, and wrapDegrees gives h + 0 (h, and +0 for -0), which
// is h as far as fromHsv8 goes (a hue of -0 gives the sector and the
// fraction of +0).  The span's hues are wrapped in a pass of their own when
// any is outside.
template <int Op0, int Op1, int Op2, bool Moderate>
__attribute__((target("avx2"))) void combineSpan8(HsvSpan& t, unsigned n) {
    namespace hv = hsvcolor::avx2;
    const __m256 zero = _mm256_setzero_ps(), lastHue = _mm256_set1_ps(359.0f);
    __m256 inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    for (unsigned i = 0; i < n; i += 8) {
        const __m256 h = _mm256_load_ps(t.comp[0] + i), s = _mm256_load_ps(t.comp[1] + i),
                     x = _mm256_load_ps(t.comp[2] + i);
        const __m256 deg = combineOp8<Op0, Moderate>(_mm256_mul_ps(_mm256_set1_ps(360.0f), h), _mm256_load_ps(t.e[0] + i));
        inside = _mm256_and_ps(inside, _mm256_and_ps(_mm256_cmp_ps(deg, zero, _CMP_GE_OQ),
                                                     _mm256_cmp_ps(deg, lastHue, _CMP_LE_OQ)));
        _mm256_store_ps(t.e[0] + i, deg);
        _mm256_store_ps(t.e[1] + i, clampCode01(combineOp8<Op1, Moderate>(s, _mm256_load_ps(t.e[1] + i))));
        _mm256_store_ps(t.e[2] + i, clampCode01(combineOp8<Op2, Moderate>(x, _mm256_load_ps(t.e[2] + i))));
    }
    if (_mm256_movemask_ps(inside) != 0xFF)
        for (unsigned i = 0; i < n; i += 8) _mm256_store_ps(t.e[0] + i, hv::wrapDegrees(_mm256_load_ps(t.e[0] + i)));
}
using CombineSpan = void (*)(HsvSpan&, unsigned);
template <size_t... I>
constexpr std::array<CombineSpan, sizeof...(I)> combineSpans(std::index_sequence<I...>) {
    return {&combineSpan8<int(I % 27 / 9), int(I % 9 / 3), int(I % 3), (I >= 27)>...};
}
constexpr std::array<CombineSpan, 54> kCombineSpans = combineSpans(std::make_index_sequence<54>{});
inline int opIndex(uint32_t op) { return op == ORVA_OP_ADD ? 1 : op == ORVA_OP_MULTIPLY ? 2 : 0; }
// The body for the curves' operations and entries.
inline CombineSpan combineSpanFor(const Curves& curves, const PaddedCurves& k) {
    return kCombineSpans[27 * k.moderate + 9 * opIndex(curves.op[0]) + 3 * opIndex(curves.op[1]) +
                         opIndex(curves.op[2])];
}

// Pixels i .. i + 7 of combineSpan8's results back to codes: of 0..2^bits
// (scale), the caller saturating them at 2^bits - 1 (toCodeOfFraction:
// the channels are in [0, 1]).
ORVA_SAT_AVX2 void fromHsv8(const HsvSpan& t, unsigned i, __m256 scale, __m256i out[3]) {
    namespace hv = hsvcolor::avx2;
    const hv::Rgb o = hv::hsvToRgb(_mm256_load_ps(t.e[0] + i), _mm256_load_ps(t.e[1] + i), _mm256_load_ps(t.e[2] + i));
    out[0] = hv::toCodeOfFraction(_mm256_mul_ps(o.r, scale));
    out[1] = hv::toCodeOfFraction(_mm256_mul_ps(o.g, scale));
    out[2] = hv::toCodeOfFraction(_mm256_mul_ps(o.b, scale));
}

// Eight interleaved RGB8 pixels (24 bytes) as fractions of 256.
ORVA_SAT_AVX2 void loadRgb8(const uint8_t* in, __m256 f[3]) {
    // Bytes 0-15 in the low half, 8-23 in the high half: pixels 0-3 lie in
    // the first, 4-7 in the second (at bytes 4-15), and a shuffle moves
    // channel c of each into the low byte of its 32-bit lane, the other
    // three bytes 0.
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8)), 1);
    const __m256i pick[3] = {
        _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1,  //
                         4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 13, -1, -1, -1),
        _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1,  //
                         5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 14, -1, -1, -1),
        _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1,  //
                         6, -1, -1, -1, 9, -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1)};
    const __m256 norm = _mm256_set1_ps(1.0f / 256.0f);
    for (int c = 0; c < 3; ++c) f[c] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, pick[c])), norm);
}

// Codes 0..256 of eight pixels as 24 interleaved bytes, 256 as 255, and 4
// bytes past them that the next group's bytes overwrite (the caller keeps
// room for them).
ORVA_SAT_AVX2 void storeRgb8(uint8_t* out, const __m256i o[3]) {
    // Bytes R0-3 G0-3 B0-3 B0-3 | R4-7 G4-7 B4-7 B4-7, then each half's 12
    // bytes interleaved, 12 bytes apart.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(o[0], o[1]), _mm256_packus_epi32(o[2], o[2]));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1,  //
                                           0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    const __m256i v = _mm256_shuffle_epi8(bytes, order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(v, 1));
}

// n bytes of interleaved RGB8 pixels, the first at in (and out): the bytes
// of a last partial group of eight pixels count as 0 and are not written.
__attribute__((target("avx2"))) void saturateRgb8Avx2(const Curves& curves, const PaddedCurves& k, const uint8_t* in,
                                                     uint8_t* out, size_t n) {
    constexpr size_t kSpanBytes = 3 * kSpan;
    const CombineSpan combine = combineSpanFor(curves, k);
    const __m256 scale = _mm256_set1_ps(256.0f);
    HsvSpan t;
    for (size_t p0 = 0; p0 < n; p0 += kSpanBytes) {
        const size_t m = std::min(kSpanBytes, n - p0);  // bytes
        const unsigned whole = unsigned(m / 24), groups = unsigned((m + 23) / 24);
        const uint8_t* s = in + p0;
        uint8_t* d = out + p0;
        uint8_t last[24] = {};  // the partial group, its missing bytes 0
        if (whole < groups) std::memcpy(last, s + 24 * whole, m - 24 * whole);
        for (unsigned g = 0; g < groups; ++g) {
            __m256 f[3];
            loadRgb8(g < whole ? s + 24 * g : last, f);
            for (int c = 0; c < 3; ++c) _mm256_store_ps(t.comp[c] + 8 * g, f[c]);
        }
        toHsvSpan8(k, t, 8 * groups);
        curveValues8(k, t, 8 * groups);
        combine(t, 8 * groups);
        alignas(32) uint8_t codes[kSpanBytes + 4];  // the span's bytes, then to d
        for (unsigned g = 0; g < groups; ++g) {
            __m256i o[3];
            fromHsv8(t, 8 * g, scale, o);
            storeRgb8(codes + 24 * g, o);
        }
        if (m == kSpanBytes && (reinterpret_cast<uintptr_t>(d) & 31) == 0) {
            // A whole span at a 32-byte boundary: written past the caches, as
            // the destination is not read again here.
            for (size_t i = 0; i < kSpanBytes; i += 32)
                _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i),
                                    _mm256_load_si256(reinterpret_cast<const __m256i*>(codes + i)));
        } else {
            std::memcpy(d, codes, m);
        }
    }
    _mm_sfence();  // the streamed bytes seen by whoever reads d next
}

// n samples of each plane, from in[c] to out[c]: the missing samples of a
// last partial group of eight count as 0 and are not written.
template <unsigned Bits>
__attribute__((target("avx2"))) void saturatePlanarAvx2(const Curves& curves, const PaddedCurves& k,
                                                       const uint16_t* const in[3], uint16_t* const out[3], size_t n) {
    const CombineSpan combine = combineSpanFor(curves, k);
    const __m128i mask = _mm_set1_epi16(int16_t((1u << Bits) - 1u));
    const __m256 norm = _mm256_set1_ps(1.0f / float(1u << Bits));
    const __m256 scale = _mm256_set1_ps(float(1u << Bits));
    const __m256i top = _mm256_set1_epi32(int((1u << Bits) - 1u));
    HsvSpan t;
    for (size_t p0 = 0; p0 < n; p0 += kSpan) {
        const unsigned m = unsigned(std::min<size_t>(kSpan, n - p0));
        const unsigned whole = m / 8, groups = (m + 7) / 8, rest = m - 8 * whole;
        alignas(16) uint16_t last[3][8] = {};  // the partial group, its missing samples 0
        for (int c = 0; c < 3; ++c)
            if (rest) std::memcpy(last[c], in[c] + p0 + 8 * whole, 2 * rest);
        for (unsigned g = 0; g < groups; ++g) {
            __m256 f[3];
            for (int c = 0; c < 3; ++c) {
                const uint16_t* s = g < whole ? in[c] + p0 + 8 * g : last[c];
                const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), mask);
                f[c] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(v)), norm);
            }
            for (int c = 0; c < 3; ++c) _mm256_store_ps(t.comp[c] + 8 * g, f[c]);
        }
        toHsvSpan8(k, t, 8 * groups);
        curveValues8(k, t, 8 * groups);
        combine(t, 8 * groups);
        // The span's codes, two groups to a register, then to the planes.
        alignas(32) uint16_t codes[3][kSpan];
        for (unsigned g = 0; g < groups; g += 2) {
            __m256i o[2][3];
            fromHsv8(t, 8 * g, scale, o[0]);
            if (g + 1 < groups)
                fromHsv8(t, 8 * (g + 1), scale, o[1]);
            else
                o[1][0] = o[1][1] = o[1][2] = _mm256_setzero_si256();
            for (int c = 0; c < 3; ++c) {
                // 2^bits as 2^bits - 1: the minimum for 12 bits, the packing's saturation for 16.
                const __m256i lo = Bits < 16 ? _mm256_min_epi32(o[0][c], top) : o[0][c];
                const __m256i hi = Bits < 16 ? _mm256_min_epi32(o[1][c], top) : o[1][c];
                _mm256_store_si256(reinterpret_cast<__m256i*>(codes[c] + 8 * g),
                                   _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), _MM_SHUFFLE(3, 1, 2, 0)));
            }
        }
        for (int c = 0; c < 3; ++c) {
            uint16_t* d = out[c] + p0;
            if (m == kSpan && (reinterpret_cast<uintptr_t>(d) & 31) == 0) {
                // As saturateRgb8Avx2: whole aligned spans past the caches.
                for (unsigned i = 0; i < kSpan; i += 16)
                    _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i),
                                        _mm256_load_si256(reinterpret_cast<const __m256i*>(codes[c] + i)));
            } else {
                std::memcpy(d, codes[c], 2 * m);
            }
        }
    }
    _mm_sfence();
}
#endif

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
    const PaddedCurves* padded;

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
#if defined(__x86_64__) && defined(__GNUC__)
        if (Type == ORVA_COLOR_SATURATION_HSV && cpuHasAvx2()) {
            const uint8_t* in = reinterpret_cast<const uint8_t*>(r.src[0] + uint64_t(y) * r.srcPitch + w0);
            uint8_t* out = reinterpret_cast<uint8_t*>(r.dst[0] + uint64_t(y) * r.dstPitch + w0);
            saturateRgb8Avx2(k, *padded, in, out, 4 * size_t(w1 - w0));
            return;
        }
#endif
        runForCpu([&]() ORVA_LAMBDA_INLINE { row(y, w0, w1); });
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
    const PaddedCurves* padded;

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
#if defined(__x86_64__) && defined(__GNUC__)
        if (Type == ORVA_COLOR_SATURATION_HSV && cpuHasAvx2()) {
            const uint16_t* in[3];
            uint16_t* out[3];
            for (int c = 0; c < 3; ++c) {
                in[c] = reinterpret_cast<const uint16_t*>(r.src[c] + uint64_t(y) * r.srcPitch + w0);
                out[c] = reinterpret_cast<uint16_t*>(r.dst[c] + uint64_t(y) * r.dstPitch + w0);
            }
            saturatePlanarAvx2<Bits>(k, *padded, in, out, 2 * size_t(w1 - w0));
            return;
        }
#endif
        runForCpu([&]() ORVA_LAMBDA_INLINE { row(y, w0, w1); });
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
    PaddedCurves padded;
    padCurves(padded, k);
    byType(a.filterType, [&](auto type) {
        constexpr uint32_t T = decltype(type)::value;
        if constexpr (Format == 5) {
            run("ColorSaturation8Kernel", divUp(3ull * a.width, 4), a.height,
                ColorSaturation8Kernel<32, 16, 4, 1024, T>{rows, k, &padded});
        } else {
            constexpr unsigned bits = Format == 13 ? 12 : 16;
            run("ColorSaturation16Kernel", divUp(2ull * a.width, 4), a.height,
                ColorSaturation16Kernel<32, 16, 8, 1024, bits, T>{rows, k, &padded});
        }
    });
}

template void launchColorSaturation<5>(const ColorSaturationLaunch&);
template void launchColorSaturation<13>(const ColorSaturationLaunch&);
template void launchColorSaturation<14>(const ColorSaturationLaunch&);
