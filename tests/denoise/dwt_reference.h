// Reference wavelet transforms for the denoise tests: plain single-precision
// lifting of the whole plane, one level after another, with the symmetric
// extension written out as the mirroring of each intermediate sequence
// (d[-1] = d[0]; d[nd] = d[nd - 1] for odd lengths; s[ns] = s[ns - 1] for
// even lengths).  The constants are the published CDF 9/7 (JPEG 2000
// irreversible) lifting factors.
#pragma once

#include <cstdint>
#include <vector>

namespace ref {

// Lifts a plane on the CPU with plain loops, giving values that a device transform can be compared
// with bit for bit. forwardLevel and inverseLevel cut a plane into columns and rows and pass each
// through forward1d or inverse1d, which are built from the predict and update steps. forward feeds
// each level's LL band to the next level, while inverse recurses to the deepest level first and
// works outwards. The order of operations and the parentheses are part of the result, since
// regrouping a float sum or product can change its last bit.
enum class Wavelet { Cdf97, Cdf53 };

constexpr float kAlpha = -1.5861343145f, kBeta = -0.0529801175f, kGamma = 0.8829110861f, kDelta = 0.4435068667f;
// The two factors are reciprocals to float precision, so inverse1d can undo kLow by multiplying
// with kHigh and the reverse.
constexpr float kLow = 0.8128930926f, kHigh = 1.2301740646f;

// The even-indexed samples go to s and the odd-indexed ones to d, so s is as long as d or one
// longer. Lifting turns s into the low band and d into the high band.
struct Lines {
    std::vector<float> s, d;
};

// Adds c times the two neighbouring s values to each d. With 4 samples d[1] has no right
// neighbour, so s[1] counts twice.
inline void predict(Lines& l, float c, bool add2) {
    const int ns = int(l.s.size()), nd = int(l.d.size());
    for (int i = 0; i < nd; ++i) {
        const float right = i + 1 < ns ? l.s[i + 1] : l.s[ns - 1];
        const float sum = add2 ? (l.s[i] + right) + 2.0f : l.s[i] + right;
        l.d[i] = l.d[i] + c * sum;
    }
}

// Adds c times the two neighbouring d values to each s. It needs at least one d value. With 5
// samples s[0] takes d[0] twice and s[2] takes d[1] twice.
inline void update(Lines& l, float c, bool add2) {
    const int ns = int(l.s.size()), nd = int(l.d.size());
    for (int i = 0; i < ns; ++i) {
        const float left = i - 1 >= 0 ? l.d[i - 1] : l.d[0];
        const float mid = i < nd ? l.d[i] : l.d[nd - 1];
        const float sum = add2 ? (left + mid) + 2.0f : left + mid;
        l.s[i] = l.s[i] + c * sum;
    }
}

// One-dimensional forward lifting of n >= 1 samples.
inline Lines forward1d(const std::vector<float>& x, Wavelet w, float k) {
    Lines l;
    for (size_t i = 0; i < x.size(); ++i) (i % 2 ? l.d : l.s).push_back(x[i]);
    // A lone sample leaves d empty, and update would then index d[-1]. CDF 5/3 returns it without
    // the offset, CDF 9/7 scales it by k alone.
    if (x.size() == 1) {
        if (w == Wavelet::Cdf97) l.s[0] = l.s[0] * k;
        return l;
    }
    if (w == Wavelet::Cdf53) {
        predict(l, -0.5f, false);
        // The extra 2 adds 0.25 * 2 = 0.5 to every low value in each pass.
        update(l, 0.25f, true);
    } else {
        predict(l, kAlpha, false);
        update(l, kBeta, false);
        predict(l, kGamma, false);
        update(l, kDelta, false);
        for (float& v : l.s) v = v * (k * kLow);
        for (float& v : l.d) v = v * ((1.0f / k) * kHigh);
    }
    return l;
}

inline std::vector<float> inverse1d(Lines l, Wavelet w, float k) {
    if (l.s.size() + l.d.size() == 1) {
        if (w == Wavelet::Cdf97) l.s[0] = l.s[0] * (1.0f / k);
        return {l.s[0]};
    }
    if (w == Wavelet::Cdf53) {
        // The forward steps run backwards with the sign of c reversed. update must come first,
        // because it has to see the same d values that the forward update used.
        update(l, -0.25f, true);
        predict(l, 0.5f, false);
    } else {
        for (float& v : l.s) v = v * ((1.0f / k) * kHigh);
        for (float& v : l.d) v = v * (k * kLow);
        update(l, -kDelta, false);
        predict(l, -kGamma, false);
        update(l, -kBeta, false);
        predict(l, -kAlpha, false);
    }
    std::vector<float> x(l.s.size() + l.d.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = i % 2 ? l.d[i / 2] : l.s[i / 2];
    return x;
}

// One level of a w x h plane: columns first, then rows; the four bands back
// to back (LL, HL, LH, HH).
inline std::vector<float> forwardLevel(const std::vector<float>& in, int w, int h, Wavelet wv, float k = 1.0f) {
    std::vector<float> v(in.size());
    const int sh = (h + 1) / 2;
    for (int x = 0; x < w; ++x) {
        std::vector<float> col(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) col[size_t(y)] = in[size_t(y) * w + x];
        Lines l = forward1d(col, wv, k);
        for (int y = 0; y < h; ++y) v[size_t(y) * w + x] = y < sh ? l.s[size_t(y)] : l.d[size_t(y - sh)];
    }
    const int sw = (w + 1) / 2, dw = w / 2, dh = h / 2;
    std::vector<float> out(in.size());
    // A 5 x 3 plane has sw = 3, dw = 2, sh = 2 and dh = 1, so LL starts at 0, HL at 6, LH at 10
    // and HH at 13, 15 values in all.
    float* ll = out.data();
    float* hl = ll + size_t(sw) * sh;
    float* lh = hl + size_t(dw) * sh;
    float* hh = lh + size_t(sw) * dh;
    for (int y = 0; y < h; ++y) {
        std::vector<float> row(v.begin() + long(y) * w, v.begin() + long(y + 1) * w);
        Lines l = forward1d(row, wv, k);
        const bool low = y < sh;
        const int r = low ? y : y - sh;
        for (int i = 0; i < sw; ++i) (low ? ll : lh)[size_t(r) * sw + i] = l.s[size_t(i)];
        for (int i = 0; i < dw; ++i) (low ? hl : hh)[size_t(r) * dw + i] = l.d[size_t(i)];
    }
    return out;
}

// Undoes the rows before the columns, the reverse of forwardLevel.
inline std::vector<float> inverseLevel(const std::vector<float>& in, int w, int h, Wavelet wv, float k = 1.0f) {
    const int sw = (w + 1) / 2, dw = w / 2, sh = (h + 1) / 2, dh = h / 2;
    const float* ll = in.data();
    const float* hl = ll + size_t(sw) * sh;
    const float* lh = hl + size_t(dw) * sh;
    const float* hh = lh + size_t(sw) * dh;
    std::vector<float> v(size_t(w) * h);  // rows after the horizontal pass: low rows, then high rows
    for (int y = 0; y < h; ++y) {
        const bool low = y < sh;
        const int r = low ? y : y - sh;
        Lines l;
        for (int i = 0; i < sw; ++i) l.s.push_back((low ? ll : lh)[size_t(r) * sw + i]);
        for (int i = 0; i < dw; ++i) l.d.push_back((low ? hl : hh)[size_t(r) * dw + i]);
        std::vector<float> row = inverse1d(l, wv, k);
        for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = row[size_t(x)];
    }
    std::vector<float> out(size_t(w) * h);
    for (int x = 0; x < w; ++x) {
        Lines l;
        for (int y = 0; y < sh; ++y) l.s.push_back(v[size_t(y) * w + x]);
        for (int y = 0; y < dh; ++y) l.d.push_back(v[size_t(y + sh) * w + x]);
        std::vector<float> col = inverse1d(l, wv, k);
        for (int y = 0; y < h; ++y) out[size_t(y) * w + x] = col[size_t(y)];
    }
    return out;
}

// levels >= 1 levels; each next level transforms the LL band in place.
inline std::vector<float> forward(std::vector<float> plane, int w, int h, int levels, Wavelet wv) {
    std::vector<float> out(plane.size());
    for (int l = 0; l < levels; ++l) {
        std::vector<float> level = forwardLevel(plane, w, h, wv);
        // Overwrites only the previous LL at the front, so the detail bands of earlier levels stay
        // behind it.
        std::copy(level.begin(), level.end(), out.begin());
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        plane.assign(out.begin(), out.begin() + long(w) * h);
    }
    return out;
}

inline std::vector<float> inverse(std::vector<float> coefficients, int w, int h, int levels, Wavelet wv) {
    if (levels > 1) {
        const int lw = (w + 1) / 2, lh = (h + 1) / 2;
        std::vector<float> ll = inverse(coefficients, lw, lh, levels - 1, wv);
        std::copy(ll.begin(), ll.end(), coefficients.begin());
    }
    // In a recursive call the vector still holds the finer bands, so only the first w * h values
    // belong to this level.
    std::vector<float> level(coefficients.begin(), coefficients.begin() + long(w) * h);
    return inverseLevel(level, w, h, wv);
}

}  // namespace ref
