// A float64 reference of the defringe filter, written from its definition:
// per-pixel offset chroma Cb' = 0.5 B - 0.3313 G - 0.1687 R + 2^(b-1) and
// Cr' = 0.5 R - 0.4187 G - 0.0813 B + 2^(b-1), hue arctan(cr / cb) in
// degrees, chroma S = |cb| + |cr|, similarity s and weight
// w = (2^b - S)(2 - s); fringe pixels take Y of BT.601 and the window means
// of w Cb' and w Cr' over the window mirrored as numpy's pad(mode='symmetric')
// mirrors (the edge sample repeated, folded again for frames smaller than
// the window).
//
// Beside each output it gives the deviation that the filter's design
// allows: the window sums come from single-precision summed-area values
// local to tiles of 256 x 128 pixels and to the ring of apron tiles around
// them.  Each stored value carries a relative rounding error of at most
// 2^-24, a window reads four values for each tile it covers, and each of
// them is at most the tile-local sum at the piece's bottom-right corner.
// Per-pixel quantities are formed in single precision by the filter; they
// add a relative deviation far below 2^-20 of each window sum.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace defringeref {

// numpy pad mode 'symmetric': index i of a padded axis of n samples.
inline int symmetric(int i, int n) {
    const int period = 2 * n;
    int m = i % period;
    if (m < 0) m += period;
    return m < n ? m : period - 1 - m;
}

struct Params {
    uint32_t windowSize;
    double hue, tolerance, threshold;
};

struct Frame {
    int w, h, bits;
    std::vector<uint16_t> c[3];  // R, G, B: w x h samples each
};

struct Pixel {
    double w, wCb, wCr;
    bool fringe;
    bool ambiguous;  // so close to a decision boundary that single precision may decide otherwise
    double hue, chroma;
};

inline Pixel pixel(double sR, double sG, double sB, int bits, const Params& p) {
    const double half = std::ldexp(1.0, bits - 1), full = std::ldexp(1.0, bits);
    const double Cb = 0.5 * sB - 0.3313 * sG - 0.1687 * sR + half;
    const double Cr = 0.5 * sR - 0.4187 * sG - 0.0813 * sB + half;
    const double cb = Cb - half, cr = Cr - half;
    const double h = cb == 0.0 ? (cr > 0.0 ? 90.0 : -90.0) : std::atan(cr / cb) * 57.2957763671875;
    const double S = std::fabs(cb) + std::fabs(cr);
    const double d = std::fabs(h - p.hue);
    const double s = p.tolerance > 0 ? (p.tolerance - std::min(d, p.tolerance)) / p.tolerance : 0.0;
    const double w = (full - S) * (2.0 - s);
    Pixel px{w, w * Cb, w * Cr, s > 0.0 && S >= p.threshold * full, false, h, S};
    px.ambiguous = std::fabs(d - p.tolerance) < 1e-3 || std::fabs(S - p.threshold * full) < 0.05;
    return px;
}

// Rounded and saturated as the filter stores a sample.
inline uint16_t sample(double v, int bits) {
    const double t = std::trunc(v + 0.5);
    const double top = bits == 12 ? 4095.0 : 65535.0;
    return static_cast<uint16_t>(std::clamp(t, 0.0, top));
}

struct Result {
    std::vector<uint16_t> c[3];
    std::vector<double> allowed;   // per pixel: largest deviation the design allows
    std::vector<uint8_t> fringe;   // 1 fringe, 0 copied, 2 ambiguous
    std::vector<double> unclamped[3];
};

inline Result defringe(const Frame& f, const Params& p) {
    const int W = f.w, H = f.h, r = int(p.windowSize - 1) / 2;
    const int PW = W + 2 * r, PH = H + 2 * r;  // padded, image pixel (x, y) at (x + r, y + r)
    std::vector<Pixel> px(size_t(W) * H);
    for (size_t i = 0; i < px.size(); ++i) px[i] = pixel(f.c[0][i], f.c[1][i], f.c[2][i], f.bits, p);
    std::vector<double> q[3];
    for (auto& v : q) v.resize(size_t(PW) * PH);
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) {
            const Pixel& s = px[size_t(symmetric(y - r, H)) * W + symmetric(x - r, W)];
            const size_t i = size_t(y) * PW + x;
            q[0][i] = s.w;
            q[1][i] = s.wCb;
            q[2][i] = s.wCr;
        }
    // Window sums from a global double-precision summed-area table.
    std::vector<double> sat[3];
    for (int k = 0; k < 3; ++k) {
        sat[k].assign(size_t(PW + 1) * (PH + 1), 0.0);
        for (int y = 0; y < PH; ++y) {
            double run = 0.0;
            for (int x = 0; x < PW; ++x) {
                run += q[k][size_t(y) * PW + x];
                sat[k][size_t(y + 1) * (PW + 1) + x + 1] = sat[k][size_t(y) * (PW + 1) + x + 1] + run;
            }
        }
    }
    auto rect = [&](int k, int x0, int y0, int x1, int y1) {  // inclusive, padded coordinates
        const auto& t = sat[k];
        const size_t P = size_t(PW) + 1;
        return t[size_t(y1 + 1) * P + x1 + 1] - t[size_t(y0) * P + x1 + 1] - t[size_t(y1 + 1) * P + x0] +
               t[size_t(y0) * P + x0];
    };
    // Tile starts along each axis in padded coordinates: the apron, the image
    // tiles, the apron after the image.
    auto starts = [r](int n, int tile) {
        std::vector<int> s{0};
        for (int t = 0; t < n; t += tile) s.push_back(r + t);
        s.push_back(r + n);
        s.push_back(r + n + r);
        s.erase(std::unique(s.begin(), s.end()), s.end());
        return s;  // the last entry ends the axis
    };
    const std::vector<int> sx = starts(W, 256), sy = starts(H, 128);
    auto tileOf = [](const std::vector<int>& s, int i) { return int(std::upper_bound(s.begin(), s.end(), i) - s.begin()) - 1; };

    Result out;
    for (int k = 0; k < 3; ++k) {
        out.c[k] = f.c[k];
        out.unclamped[k].assign(px.size(), 0.0);
    }
    out.allowed.assign(px.size(), 0.0);
    out.fringe.assign(px.size(), 0);
    const double half = std::ldexp(1.0, f.bits - 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x;
            if (px[i].ambiguous) {
                out.fringe[i] = 2;
                continue;
            }
            if (!px[i].fringe) continue;
            out.fringe[i] = 1;
            const int x0 = x, y0 = y, x1 = x + 2 * r, y1 = y + 2 * r;
            double S[3], E[3] = {0.0, 0.0, 0.0};
            for (int k = 0; k < 3; ++k) S[k] = rect(k, x0, y0, x1, y1);
            if (r > 0) {
                for (int ty = tileOf(sy, y0); ty <= tileOf(sy, y1); ++ty)
                    for (int tx = tileOf(sx, x0); tx <= tileOf(sx, x1); ++tx) {
                        const int bx = std::min(x1, sx[size_t(tx) + 1] - 1), by = std::min(y1, sy[size_t(ty) + 1] - 1);
                        for (int k = 0; k < 3; ++k)
                            E[k] += 4.0 * std::ldexp(rect(k, sx[size_t(tx)], sy[size_t(ty)], bx, by), -24);
                    }
            }
            for (int k = 0; k < 3; ++k) E[k] += std::ldexp(S[k], -20);
            const double R = f.c[0][i], G = f.c[1][i], B = f.c[2][i];
            const double Y = 0.299 * R + 0.587 * G + 0.114 * B;
            const double cb = S[1] / S[0] - half, cr = S[2] / S[0] - half;
            const double dcb = (E[1] + std::fabs(S[1] / S[0]) * E[0]) / (S[0] - E[0]);
            const double dcr = (E[2] + std::fabs(S[2] / S[0]) * E[0]) / (S[0] - E[0]);
            const double v[3] = {Y + 1.402 * cr, Y - 0.3441 * cb - 0.7141 * cr, Y + 1.772 * cb};
            for (int k = 0; k < 3; ++k) {
                out.unclamped[k][i] = v[k];
                out.c[k][i] = sample(v[k], f.bits);
            }
            out.allowed[i] = std::max({1.402 * dcr, 0.3441 * dcb + 0.7141 * dcr, 1.772 * dcb});
        }
    return out;
}

}  // namespace defringeref
