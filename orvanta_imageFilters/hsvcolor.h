// Hue, saturation, value and lightness of RGB samples and back, in 32-bit
// floats: the one colour-space helper of the HSV 3D LUT and the colour
// saturation kernels.  Components are fractions 0..1; hues are fractions of
// the circle on the way in and degrees on the way back.
//
// Every function is written with selects instead of branches (and with no
// division by zero), so that a loop over a row of pixels vectorises where
// the including file allows it (no trapping math).
#pragma once

#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace hsvcolor {

struct Range {
    float max, min, d;  // d = max - min
};
inline float maxOf(float a, float b) { return a > b ? a : b; }
inline float minOf(float a, float b) { return a < b ? a : b; }
inline Range rangeOf(float r, float g, float b) {
    const float mx = maxOf(r, maxOf(g, b));
    const float mn = minOf(r, minOf(g, b));
    return {mx, mn, mx - mn};
}

// Hue as a fraction of the circle, in [0, 1); 0 for greys.  The maximum is
// tested against green first, then blue, else it is red.
inline float hueOf(float r, float g, float b, const Range& c) {
    const float d6 = 6.0f * (c.d == 0.0f ? 1.0f : c.d);
    // 1/3 + (b - r) / 6d, 2/3 + (r - g) / 6d, or (g - b) / 6d (+ 1 when g < b).
    const bool isG = c.max == g, isB = c.max == b;
    const float num = isG ? b - r : (isB ? r - g : g - b);
    const float off = isG ? 1.0f / 3.0f : (isB ? 2.0f / 3.0f : (g < b ? 1.0f : 0.0f));
    const float h = off + num / d6;
    return c.d == 0.0f ? 0.0f : h;
}

// HSV saturation.
inline float hsvSaturation(const Range& c) {
    const float s = 1.0f - c.min / (c.max == 0.0f ? 1.0f : c.max);
    return c.max == 0.0f ? 0.0f : s;
}

// HSL lightness and saturation.
inline float hslLightness(const Range& c) { return (c.max + c.min) * 0.5f; }
inline float hslSaturation(const Range& c, float lightness) {
    const float den = 1.0f - std::fabs(c.max + c.min - 1.0f);
    const float s = c.d / (den == 0.0f ? 1.0f : den);
    return ((lightness == 0.0f) | (c.d == 0.0f)) ? 0.0f : s;
}

// Degrees into [0, 360).  A slightly negative hue wraps to 360.0 in float;
// that is the same hue as 0, which keeps the sector below 6.
inline float wrapDegrees(float h) {
    const float w = h - 360.0f * std::floor(h / 360.0f);
    return ((w >= 360.0f) | !(w >= 0.0f)) ? 0.0f : w;
}

inline float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

struct Rgb {
    float r, g, b;
};

// Hue in degrees [0, 360), saturation and value in [0, 1].
inline Rgb hsvToRgb(float hDeg, float s, float v) {
    const float k = hDeg / 60.0f;
    const float i = std::trunc(k);  // the sector
    const float f = k - i;
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    // Sectors 0 to 4; any other sector as 5: (v, p, q).
    float r = v, g = p, b = q;
    r = i == 4.0f ? t : r, g = i == 4.0f ? p : g, b = i == 4.0f ? v : b;
    r = i == 3.0f ? p : r, g = i == 3.0f ? q : g, b = i == 3.0f ? v : b;
    r = i == 2.0f ? p : r, g = i == 2.0f ? v : g, b = i == 2.0f ? t : b;
    r = i == 1.0f ? q : r, g = i == 1.0f ? v : g, b = i == 1.0f ? p : b;
    r = i == 0.0f ? v : r, g = i == 0.0f ? t : g, b = i == 0.0f ? p : b;
    return {r, g, b};
}

// One channel of HSL -> RGB for t = hue fraction + the channel's offset.
inline float hslChannel(float p2, float q2, float t) {
    t = t < 0.0f ? t + 1.0f : t;
    t = t > 1.0f ? t - 1.0f : t;
    const float t6 = 6.0f * t;
    const float ramp = p2 + (q2 - p2) * (t6 < 1.0f ? t6 : 4.0f - t6);
    const float v = ((t6 >= 1.0f) & (t6 < 3.0f)) ? q2 : ramp;
    return t6 >= 4.0f ? p2 : v;
}

// Hue in degrees [0, 360), saturation and lightness in [0, 1].
inline Rgb hslToRgb(float hDeg, float s, float l) {
    const float q2 = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p2 = 2.0f * l - q2;
    const float hn = hDeg / 360.0f;
    return {hslChannel(p2, q2, hn + 1.0f / 3.0f), hslChannel(p2, q2, hn), hslChannel(p2, q2, hn - 1.0f / 3.0f)};
}

// A sample of 0..1 scaled to codes back to a code of 0..maxCode: rounded by
// adding 0.5 and truncating, saturated at both ends (NaN gives 0).
inline int toCode(float scaled, int maxCode) {
    float v = scaled + 0.5f;
    v = v >= 1.0f ? v : 0.0f;
    const float top = static_cast<float>(maxCode);
    v = v < top ? v : top;
    return static_cast<int>(v);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same functions on eight samples at once (AVX2), for callers compiled
// for it: the same arithmetic in the same order, each select a blend, so
// that every lane gives the bits of the functions above (hsvToRgb and
// toCodeOfFraction for the inputs they name).
#define ORVA_HSV_AVX2 __attribute__((target("avx2"), always_inline)) inline
namespace avx2 {

struct Range {
    __m256 max, min, d;
};
ORVA_HSV_AVX2 Range rangeOf(__m256 r, __m256 g, __m256 b) {
    // max_ps(a, b) is a > b ? a : b, min_ps(a, b) a < b ? a : b.
    const __m256 mx = _mm256_max_ps(r, _mm256_max_ps(g, b));
    const __m256 mn = _mm256_min_ps(r, _mm256_min_ps(g, b));
    return {mx, mn, _mm256_sub_ps(mx, mn)};
}

ORVA_HSV_AVX2 __m256 hueOf(__m256 r, __m256 g, __m256 b, const Range& c) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 grey = _mm256_cmp_ps(c.d, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 d6 = _mm256_mul_ps(_mm256_set1_ps(6.0f), _mm256_blendv_ps(c.d, one, grey));
    const __m256 isG = _mm256_cmp_ps(c.max, g, _CMP_EQ_OQ), isB = _mm256_cmp_ps(c.max, b, _CMP_EQ_OQ);
    const __m256 num =
        _mm256_blendv_ps(_mm256_blendv_ps(_mm256_sub_ps(g, b), _mm256_sub_ps(r, g), isB), _mm256_sub_ps(b, r), isG);
    const __m256 offR = _mm256_and_ps(_mm256_cmp_ps(g, b, _CMP_LT_OQ), one);
    const __m256 off = _mm256_blendv_ps(_mm256_blendv_ps(offR, _mm256_set1_ps(2.0f / 3.0f), isB),
                                        _mm256_set1_ps(1.0f / 3.0f), isG);
    const __m256 h = _mm256_add_ps(off, _mm256_div_ps(num, d6));
    return _mm256_andnot_ps(grey, h);
}

ORVA_HSV_AVX2 __m256 hsvSaturation(const Range& c) {
    const __m256 black = _mm256_cmp_ps(c.max, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 s = _mm256_sub_ps(_mm256_set1_ps(1.0f),
                                   _mm256_div_ps(c.min, _mm256_blendv_ps(c.max, _mm256_set1_ps(1.0f), black)));
    return _mm256_andnot_ps(black, s);
}

ORVA_HSV_AVX2 __m256 wrapDegrees(__m256 h) {
    const __m256 full = _mm256_set1_ps(360.0f);
    const __m256 w = _mm256_sub_ps(h, _mm256_mul_ps(full, _mm256_floor_ps(_mm256_div_ps(h, full))));
    const __m256 out = _mm256_or_ps(_mm256_cmp_ps(w, full, _CMP_GE_OQ),
                                    _mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_NGE_UQ));  // !(w >= 0)
    return _mm256_andnot_ps(out, w);
}

ORVA_HSV_AVX2 __m256 clamp01(__m256 v) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 t = _mm256_and_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GE_OQ), v);
    return _mm256_blendv_ps(t, one, _mm256_cmp_ps(v, one, _CMP_GT_OQ));
}

struct Rgb {
    __m256 r, g, b;
};

ORVA_HSV_AVX2 __m256 truncate(__m256 v) { return _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }

// One of v, p, q, t by bits Bit and Bit + 1 of each lane of choice.
template <int Bit>
ORVA_HSV_AVX2 __m256 pick(__m256i choice, __m256 v, __m256 p, __m256 q, __m256 t) {
    const __m256 low = _mm256_castsi256_ps(_mm256_slli_epi32(choice, 31 - Bit));
    const __m256 high = _mm256_castsi256_ps(_mm256_slli_epi32(choice, 30 - Bit));
    return _mm256_blendv_ps(_mm256_blendv_ps(v, p, low), _mm256_blendv_ps(q, t, low), high);
}

// Hue in degrees [0, 360) (wrapDegrees' results), saturation and value in
// [0, 1].  The sector i is then 0 to 5, and each channel takes one of v, p,
// q and t as in hsvToRgb above: which one is two bits of a word per sector
// (v 0, p 1, q 2, t 3; red bits 0-1, green 2-3, blue 4-5), each bit moved
// to the sign for the blends.  Sectors 6 and 7 (never reached) are 5's.
ORVA_HSV_AVX2 Rgb hsvToRgb(__m256 hDeg, __m256 s, __m256 v) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 k = _mm256_div_ps(hDeg, _mm256_set1_ps(60.0f));
    const __m256 i = truncate(k);
    const __m256 f = _mm256_sub_ps(k, i);
    const __m256 p = _mm256_mul_ps(v, _mm256_sub_ps(one, s));
    const __m256 q = _mm256_mul_ps(v, _mm256_sub_ps(one, _mm256_mul_ps(s, f)));
    const __m256 t = _mm256_mul_ps(v, _mm256_sub_ps(one, _mm256_mul_ps(s, _mm256_sub_ps(one, f))));
    // (v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q).
    const __m256i choice = _mm256_permutevar8x32_epi32(_mm256_setr_epi32(0x1C, 0x12, 0x31, 0x09, 0x07, 0x24, 0x24, 0x24),
                                                       _mm256_cvttps_epi32(i));
    return {pick<0>(choice, v, p, q, t), pick<2>(choice, v, p, q, t), pick<4>(choice, v, p, q, t)};
}

// toCode for scaled = o scale with o in [0, 1], scale 2^bits: the rounded
// code before saturation at the top, which the caller applies (as its
// packing does for 8 and 16 bits).  Below 1 the truncation gives 0, as
// toCode's select does.
ORVA_HSV_AVX2 __m256i toCodeOfFraction(__m256 scaled) {
    return _mm256_cvttps_epi32(_mm256_add_ps(scaled, _mm256_set1_ps(0.5f)));
}

}  // namespace avx2
#endif

}  // namespace hsvcolor
