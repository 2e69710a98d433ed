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

}  // namespace hsvcolor
