// Hue, saturation, value and lightness of RGB samples and back, in 32-bit
// floats: the one colour-space helper of the HSV 3D LUT and the colour
// saturation kernels.  Components are fractions 0..1; hues are fractions of
// the circle on the way in and degrees on the way back.
#pragma once

#include <cmath>

namespace hsvcolor {

struct Range {
    float max, min, d;  // d = max - min
};
inline Range rangeOf(float r, float g, float b) {
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    return {mx, mn, mx - mn};
}

// Hue as a fraction of the circle, in [0, 1); 0 for greys.
inline float hueOf(float r, float g, float b, const Range& c) {
    if (c.d == 0.0f) return 0.0f;
    if (c.max == g) return 1.0f / 3.0f + (b - r) / (6.0f * c.d);
    if (c.max == b) return 2.0f / 3.0f + (r - g) / (6.0f * c.d);
    const float h = (g - b) / (6.0f * c.d);
    return g < b ? h + 1.0f : h;
}

// HSV saturation and value.
inline float hsvSaturation(const Range& c) { return c.max == 0.0f ? 0.0f : 1.0f - c.min / c.max; }

// HSL lightness and saturation.
inline float hslLightness(const Range& c) { return (c.max + c.min) * 0.5f; }
inline float hslSaturation(const Range& c, float lightness) {
    if (lightness == 0.0f || c.d == 0.0f) return 0.0f;
    return c.d / (1.0f - std::fabs(c.max + c.min - 1.0f));
}

// Degrees into [0, 360).  A slightly negative hue wraps to 360.0 in float;
// that is the same hue as 0, which keeps the sector below 6.
inline float wrapDegrees(float h) {
    const float w = h - 360.0f * std::floor(h / 360.0f);
    return w >= 360.0f || !(w >= 0.0f) ? 0.0f : w;
}

inline float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

struct Rgb {
    float r, g, b;
};

// Hue in degrees [0, 360), saturation and value in [0, 1].
inline Rgb hsvToRgb(float hDeg, float s, float v) {
    const float k = hDeg / 60.0f;
    const int i = static_cast<int>(k);
    const float f = k - static_cast<float>(i);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

// Hue in degrees [0, 360), saturation and lightness in [0, 1].
inline Rgb hslToRgb(float hDeg, float s, float l) {
    const float q2 = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p2 = 2.0f * l - q2;
    const float hn = hDeg / 360.0f;
    const auto channel = [&](float offset) {
        float t = hn + offset;
        if (t < 0.0f) t += 1.0f;
        if (t > 1.0f) t -= 1.0f;
        const float t6 = 6.0f * t;
        if (t6 >= 4.0f) return p2;
        if (t6 >= 1.0f && t6 < 3.0f) return q2;
        return p2 + (q2 - p2) * (t6 < 1.0f ? t6 : 4.0f - t6);
    };
    return {channel(1.0f / 3.0f), channel(0.0f), channel(-1.0f / 3.0f)};
}

// A sample of 0..1 back to a code of 0..maxCode: rounded by adding 0.5 and
// truncating, saturated at both ends.
inline unsigned toCode(float scaled, unsigned maxCode) {
    const float v = scaled + 0.5f;
    if (!(v >= 1.0f)) return 0;
    if (v >= static_cast<float>(maxCode)) return maxCode;
    return static_cast<unsigned>(v);
}

}  // namespace hsvcolor
