// Plain scalar references of the demosaic algorithms, written straight from
// their pixel formulas on the image mirrored about its edges (the edge pixel
// not repeated), and the test harness that runs a debayer component.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace dbref {

// Samples are plain ints whatever the bit depth. at() does no range check, so coordinates that may
// leave the image go through S() instead.
struct Image {  // one channel, row-major
    int w = 0, h = 0;
    std::vector<int> v;
    Image() = default;
    Image(int w_, int h_, int fill = 0) : w(w_), h(h_), v(size_t(w_) * h_, fill) {}
    int& at(int x, int y) { return v[size_t(y) * w + x]; }
    int at(int x, int y) const { return v[size_t(y) * w + x]; }
};
struct Rgb {
    Image r, g, b;
};

// Reflects until the index lands inside, so images smaller than the reach work too: with n = 4, -1
// gives 1 and 5 gives 1; with n = 2, -3 goes 3, -1, 1. Each reflection keeps the index's parity,
// so for n > 1 a mirrored sample has the colour siteOf() reports for the outside position. n must
// be at least 1.
inline int mirror(int i, int n) {
    // With one sample the reflection only flips the sign, so the loop below would never end for a
    // nonzero index.
    if (n == 1) return 0;
    while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
    return i;
}
// Sample of the mirrored image.
inline int S(const Image& m, int x, int y) { return m.at(mirror(x, m.w), mirror(y, m.h)); }

// Position of the first red sample of a pattern (1 RGGB, 2 BGGR, 3 GBRG, 4 GRBG).
inline void redPhase(int pattern, int& px, int& py) {
    px = (pattern == 2 || pattern == 4) ? 1 : 0;
    py = (pattern == 2 || pattern == 3) ? 1 : 0;
}
enum Site { RED, BLUE, GREEN_IN_RED_ROW, GREEN_IN_BLUE_ROW };
// Also valid for positions outside the image. Example: pattern 4 has its first red at (1, 0), so
// (0, 0) is in a red row but not a red column and gives GREEN_IN_RED_ROW.
inline Site siteOf(int pattern, int x, int y) {
    int px, py;
    redPhase(pattern, px, py);
    // The & 1 test also works for negative differences, where % 2 would give -1 for odd ones.
    const bool redRow = ((y - py) & 1) == 0;
    const bool redCol = ((x - px) & 1) == 0;
    if (redRow) return redCol ? RED : GREEN_IN_RED_ROW;
    return redCol ? GREEN_IN_BLUE_ROW : BLUE;
}

inline int clampTo(int v, int L) { return v < 0 ? 0 : (v > L ? L : v); }

// ------------------------------------------------------------ HQLI
inline Rgb hqli(const Image& m, int pattern, int L) {
    Rgb o{Image(m.w, m.h), Image(m.w, m.h), Image(m.w, m.h)};
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            auto s = [&](int dx, int dy) { return S(m, x + dx, y + dy); };
            const int Q = s(0, 0), N = s(0, -1), Sd = s(0, 1), W = s(-1, 0), E = s(1, 0);
            const int N2 = s(0, -2), S2 = s(0, 2), W2 = s(-2, 0), E2 = s(2, 0);
            const int D = s(-1, -1) + s(1, -1) + s(-1, 1) + s(1, 1);
            const int A1 = N + Sd + W + E, A2 = N2 + S2 + W2 + E2;
            // In each of the four filters the weights add up to the divisor, here 4 + 8 - 4 = 8,
            // so a flat area keeps its value. The shift rounds down with no half added, and the
            // clamp comes after it because the negative weights can overshoot either end.
            const int cross = clampTo((4 * Q + 2 * A1 - A2) >> 3, L);
            const int diag = clampTo((12 * Q + 4 * D - 3 * A2) >> 4, L);
            // alongRow estimates the colour sampled left and right of a green pixel, alongCol the
            // one sampled above and below. That is why red and blue swap them between the two
            // kinds of green row.
            const int alongRow = clampTo((10 * Q + 8 * (W + E) - 2 * (W2 + E2) - 2 * D + (N2 + S2)) >> 4, L);
            const int alongCol = clampTo((10 * Q + 8 * (N + Sd) - 2 * (N2 + S2) - 2 * D + (W2 + E2)) >> 4, L);
            int R, G, B;
            switch (siteOf(pattern, x, y)) {
                case RED: R = Q, G = cross, B = diag; break;
                case BLUE: R = diag, G = cross, B = Q; break;
                case GREEN_IN_RED_ROW: R = alongRow, G = Q, B = alongCol; break;
                default: R = alongCol, G = Q, B = alongRow; break;
            }
            o.r.at(x, y) = R, o.g.at(x, y) = G, o.b.at(x, y) = B;
        }
    return o;
}

// ------------------------------------------------------------ DFPD
// Works on the mirrored image extended by a border of 8 on every side.
struct Dfpd {
    // Held by reference, so the image must outlive this object.
    const Image& m;
    int pattern, L;
    static constexpr int B = 8;
    int W, H;
    // gh, gv, G and d are filled at red and blue sites only, rh and bh at green ones; the other
    // entries stay zero. d is 1 where the vertical estimate was chosen.
    std::vector<int> gh, gv, G, d, rh, bh;
    Dfpd(const Image& img, int p, int l) : m(img), pattern(p), L(l), W(img.w + 2 * B), H(img.h + 2 * B) {}
    size_t idx(int x, int y) const { return size_t(y + B) * W + (x + B); }
    int P(int x, int y) const { return S(m, x, y); }
    bool isSite(int x, int y) const {
        const Site s = siteOf(pattern, x, y);
        return s == RED || s == BLUE;
    }
    Rgb run() {
        gh.assign(size_t(W) * H, 0), gv = gh, G = gh, d = gh, rh = gh, bh = gh;
        // The passes cover margins of 7, 3, 1 and 0 pixels, each wide enough for what the next one
        // reads: the decision looks 2 pixels away, the two later steps 1 pixel. Narrowing a margin
        // would feed zeros into the results near the border.
        for (int y = -7; y < m.h + 7; ++y)
            for (int x = -7; x < m.w + 7; ++x) {
                if (!isSite(x, y)) continue;
                // Weights -1, 2, 2, 2, -1 sum to 4, so a constant row is reproduced exactly; gv
                // does the same along the column.
                gh[idx(x, y)] = clampTo((-P(x - 2, y) + 2 * P(x - 1, y) + 2 * P(x, y) + 2 * P(x + 1, y) - P(x + 2, y)) >> 2, L);
                gv[idx(x, y)] = clampTo((-P(x, y - 2) + 2 * P(x, y - 1) + 2 * P(x, y) + 2 * P(x, y + 1) - P(x, y + 2)) >> 2, L);
            }
        // Colour minus estimated green, meaningful at red and blue sites only. The offsets used
        // below change x + y by an even amount, so they land on such sites.
        auto CH = [&](int x, int y) { return P(x, y) - gh[idx(x, y)]; };
        auto CV = [&](int x, int y) { return P(x, y) - gv[idx(x, y)]; };
        // Two differences within -L..L can be up to 2L apart; the result saturates at L, which can
        // affect the decision below.
        auto kH = [&](int ax, int ay, int bx, int by) { return clampTo(std::abs(CH(ax, ay) - CH(bx, by)), L); };
        auto kV = [&](int ax, int ay, int bx, int by) { return clampTo(std::abs(CV(ax, ay) - CV(bx, by)), L); };
        for (int n = -3; n < m.h + 3; ++n)
            for (int mm = -3; mm < m.w + 3; ++mm) {
                if (!isSite(mm, n)) continue;
                const int x = mm;
                // Sums the changes of the colour difference along rows, with the centre row
                // counted three times; SV is the same window transposed.
                const int SH = kH(x - 2, n - 2, x, n - 2) + kH(x, n - 2, x + 2, n - 2) + 3 * kH(x - 2, n, x, n) +
                               3 * kH(x, n, x + 2, n) + kH(x - 2, n + 2, x, n + 2) + kH(x, n + 2, x + 2, n + 2) +
                               kH(x - 1, n - 1, x + 1, n - 1) + kH(x - 1, n + 1, x + 1, n + 1);
                const int SV = kV(x - 2, n - 2, x - 2, n) + kV(x - 2, n, x - 2, n + 2) + 3 * kV(x, n - 2, x, n) +
                               3 * kV(x, n, x, n + 2) + kV(x + 2, n - 2, x + 2, n) + kV(x + 2, n, x + 2, n + 2) +
                               kV(x - 1, n - 1, x - 1, n + 1) + kV(x + 1, n - 1, x + 1, n + 1);
                // A tie takes the horizontal estimate. Where columns are constant, gv equals the
                // sample, so SV is 0 and any positive SH selects vertical.
                d[idx(x, n)] = SH > SV ? 1 : 0;
                G[idx(x, n)] = SH > SV ? gv[idx(x, n)] : gh[idx(x, n)];
            }
        for (int y = -1; y < m.h + 1; ++y)
            for (int x = -1; x < m.w + 1; ++x) {
                if (isSite(x, y)) continue;
                const bool redRow = siteOf(pattern, x, y) == GREEN_IN_RED_ROW;
                // Mean colour minus green of the left and right neighbours, rounded down: a sum of
                // -3 gives -2. This step follows the pattern and not d, since each missing colour
                // has neighbours in one direction only.
                const int hor = ((P(x - 1, y) - G[idx(x - 1, y)]) + (P(x + 1, y) - G[idx(x + 1, y)])) >> 1;
                const int ver = ((P(x, y - 1) - G[idx(x, y - 1)]) + (P(x, y + 1) - G[idx(x, y + 1)])) >> 1;
                rh[idx(x, y)] = clampTo(P(x, y) + (redRow ? hor : ver), L);
                bh[idx(x, y)] = clampTo(P(x, y) + (redRow ? ver : hor), L);
            }
        Rgb o{Image(m.w, m.h), Image(m.w, m.h), Image(m.w, m.h)};
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                const Site s = siteOf(pattern, x, y);
                const int q = P(x, y);
                if (s == GREEN_IN_RED_ROW || s == GREEN_IN_BLUE_ROW) {
                    o.r.at(x, y) = rh[idx(x, y)], o.g.at(x, y) = q, o.b.at(x, y) = bh[idx(x, y)];
                    continue;
                }
                // The two green neighbours along the direction chosen for this site; rh and bh
                // hold both colours there.
                int g1x = x, g1y = y, g2x = x, g2y = y;
                if (d[idx(x, y)]) g1y = y - 1, g2y = y + 1;
                else g1x = x - 1, g2x = x + 1;
                const size_t i1 = idx(g1x, g1y), i2 = idx(g2x, g2y);
                o.g.at(x, y) = G[idx(x, y)];
                if (s == RED) {
                    o.r.at(x, y) = q;
                    // Blue is the red sample plus the mean blue-minus-red difference of those
                    // neighbours; the other branch mirrors this for red.
                    o.b.at(x, y) = clampTo(q + (((bh[i1] - rh[i1]) + (bh[i2] - rh[i2])) >> 1), L);
                } else {
                    o.b.at(x, y) = q;
                    o.r.at(x, y) = clampTo(q + (((rh[i1] - bh[i1]) + (rh[i2] - bh[i2])) >> 1), L);
                }
            }
        return o;
    }
};
inline Rgb dfpd(const Image& m, int pattern, int L) { return Dfpd(m, pattern, L).run(); }


// ------------------------------------------------------------ MG
// Single-precision reference; window sums in the kernels' order (5x5: the
// five sums along each row, then the rows top to bottom).
struct Mg {
    const Image& m;
    int pattern, depth;
    // Keeps the inverse weights finite where the gradients are zero: such a weight becomes about
    // 1e29, still well inside float range when multiplied by a sample.
    static constexpr float eps = 1e-29f;
    Mg(const Image& img, int p, int d) : m(img), pattern(p), depth(d) {}
    float s(int x, int y) const { return float(S(m, x, y)); }
    // Rounds to nearest by adding a half and truncating, and saturates at both ends: 99.6 gives
    // 100. Any depth other than 12 is treated as 16 bits.
    int q(float v) const {
        const float top = depth == 12 ? 4095.0f : 65535.0f;
        v += 0.5f;
        // Written as a negation so that NaN also gives 0 and never reaches the int conversion.
        if (!(v > 0.0f)) return 0;
        if (v >= top) return int(top);
        return int(v);
    }
    // Size of the horizontal gradient, reaching 5 pixels to each side. A ramp of 1 per column
    // gives (28 - 32 + 24 - 16 + 10) / 28 = 0.5.
    float gh(int x, int y) const {
        const float v = 14.0f * (s(x + 1, y) - s(x - 1, y)) - 8.0f * (s(x + 2, y) - s(x - 2, y)) +
                        4.0f * (s(x + 3, y) - s(x - 3, y)) - 2.0f * (s(x + 4, y) - s(x - 4, y)) + (s(x + 5, y) - s(x - 5, y));
        return std::fabs(v) * (1.0f / 28.0f);
    }
    float gv(int x, int y) const {
        const float v = 14.0f * (s(x, y + 1) - s(x, y - 1)) - 8.0f * (s(x, y + 2) - s(x, y - 2)) +
                        4.0f * (s(x, y + 3) - s(x, y - 3)) - 2.0f * (s(x, y + 4) - s(x, y - 4)) + (s(x, y + 5) - s(x, y - 5));
        return std::fabs(v) * (1.0f / 28.0f);
    }
    template <class F>
    float box5(F f, int x, int y) const {
        // Float addition is not associative, so regrouping these sums could change the low bits of
        // the result.
        float rows[5];
        for (int k = 0; k < 5; ++k) {
            const int yy = y - 2 + k;
            rows[k] = f(x - 2, yy) + f(x - 1, yy) + f(x, yy) + f(x + 1, yy) + f(x + 2, yy);
        }
        return rows[0] + rows[1] + rows[2] + rows[3] + rows[4];
    }
    float sumH(int x, int y) const { return box5([&](int a, int b) { return gh(a, b); }, x, y); }
    float sumV(int x, int y) const { return box5([&](int a, int b) { return gv(a, b); }, x, y); }
    bool isRed(int x, int y) const { return siteOf(pattern, x, y) == RED; }
    bool isBlue(int x, int y) const { return siteOf(pattern, x, y) == BLUE; }
    // Blends a row and a column estimate, each rounded by q(), by the inverse cube of the 5x5
    // gradient sums. Sums of 10 and 20 weight them 8 to 1 in favour of the smoother direction; two
    // zero sums give the plain mean.
    float combined(int x, int y) const {  // G~ at a red or blue site
        const float eh = float(q(0.0625f * s(x - 3, y) + 0.4375f * s(x - 1, y) + 0.4375f * s(x + 1, y) +
                                 0.0625f * s(x + 3, y) + 0.5f * s(x, y) - 0.25f * s(x - 2, y) - 0.25f * s(x + 2, y)));
        const float ev = float(q(0.0625f * s(x, y - 3) + 0.4375f * s(x, y - 1) + 0.4375f * s(x, y + 1) +
                                 0.0625f * s(x, y + 3) + 0.5f * s(x, y) - 0.25f * s(x, y - 2) - 0.25f * s(x, y + 2)));
        const float sh = sumH(x, y), sv = sumV(x, y);
        const float wh = 1.0f / (sh * sh * sh + eps), wv = 1.0f / (sv * sv * sv + eps);
        return float(q((wh * eh + wv * ev) / (wh + wv + eps)));
    }
    struct Weights {
        float w, e, n, s;
    };
    // Inverse squared gradient sums over four windows, each 4 pixels long and 3 wide, that all
    // include the site's own row or column. Half the gradient on one side gives that side four
    // times the weight.
    Weights weights(int x, int y) const {
        float west = 0, east = 0, north = 0, south = 0;
        for (int k = -1; k <= 1; ++k) {
            west += gh(x - 3, y + k) + gh(x - 2, y + k) + gh(x - 1, y + k) + gh(x, y + k);
            east += gh(x, y + k) + gh(x + 1, y + k) + gh(x + 2, y + k) + gh(x + 3, y + k);
        }
        for (int k = -3; k <= 0; ++k) north += gv(x - 1, y + k) + gv(x, y + k) + gv(x + 1, y + k);
        for (int k = 0; k <= 3; ++k) south += gv(x - 1, y + k) + gv(x, y + k) + gv(x + 1, y + k);
        return {1.0f / (west * west + eps), 1.0f / (east * east + eps), 1.0f / (north * north + eps),
                1.0f / (south * south + eps)};
    }
    int finalGreen(int x, int y) const {
        const float t = 0.7f;
        bool flat = true;
        const int nb[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        // The shortcut needs both gradients below the threshold at the site and at its four direct
        // neighbours; one larger value sends the site to the weighted path.
        for (auto& d : nb) flat = flat && gh(x + d[0], y + d[1]) < t && gv(x + d[0], y + d[1]) < t;
        if (flat) return q(0.25f * (s(x - 1, y) + s(x + 1, y) + s(x, y - 1) + s(x, y + 1)));
        const Weights w = weights(x, y);
        auto D = [&](int dx, int dy) { return combined(x + dx, y + dy) - s(x + dx, y + dy); };
        const float T = w.n + w.s + w.w + w.e + eps;
        // Adds a smoothed green-minus-colour difference to the sample: 0.7 of the site's own and
        // 0.3 shared among the four sites two pixels away by weight. Those sites have the same
        // colour as this one, so their differences are comparable.
        return q(s(x, y) + 0.7f * D(0, 0) + (0.3f * w.n / T) * D(0, -2) + (0.3f * w.w / T) * D(-2, 0) +
                 (0.3f * w.e / T) * D(2, 0) + (0.3f * w.s / T) * D(0, 2));
    }
    Rgb run() const {
        // Green is needed 2 pixels outside the image because the opposite colour, computed 1 pixel
        // outside, reads its diagonal neighbours.
        const int W = m.w + 4, H = m.h + 4;  // pixels -2 .. w + 1
        std::vector<float> G(size_t(W) * H, 0.0f), other(size_t(W) * H, 0.0f);
        auto at = [&](std::vector<float>& v, int x, int y) -> float& { return v[size_t(y + 2) * W + (x + 2)]; };
        for (int y = -2; y < m.h + 2; ++y)
            for (int x = -2; x < m.w + 2; ++x)
                at(G, x, y) = (isRed(x, y) || isBlue(x, y)) ? float(finalGreen(x, y)) : s(x, y);
        for (int y = -1; y < m.h + 1; ++y)
            for (int x = -1; x < m.w + 1; ++x) {
                if (!isRed(x, y) && !isBlue(x, y)) continue;
                const Weights w = weights(x, y);
                // Each directional weight occurs in two of the four corner terms, so this factor
                // makes them sum to 1. The weights are positive, so the divisor cannot be zero.
                const float r = 1.0f / (2.0f * w.w + 2.0f * w.e + 2.0f * w.n + 2.0f * w.s);
                auto dd = [&](int px, int py) { return at(G, px, py) - s(px, py); };
                // The diagonal neighbours of a red site are blue and the reverse, so subtracting
                // their mean green-minus-colour difference from green gives the missing colour.
                at(other, x, y) = float(q(at(G, x, y) - (w.w + w.n) * r * dd(x - 1, y - 1) - (w.w + w.s) * r * dd(x - 1, y + 1) -
                                          (w.e + w.n) * r * dd(x + 1, y - 1) - (w.e + w.s) * r * dd(x + 1, y + 1)));
            }
        Rgb o{Image(m.w, m.h), Image(m.w, m.h), Image(m.w, m.h)};
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                // G holds whole numbers up to 65535, which float represents exactly, so the cast
                // loses nothing.
                o.g.at(x, y) = int(at(G, x, y));
                if (isRed(x, y)) {
                    o.r.at(x, y) = S(m, x, y), o.b.at(x, y) = int(at(other, x, y));
                    continue;
                }
                if (isBlue(x, y)) {
                    o.b.at(x, y) = S(m, x, y), o.r.at(x, y) = int(at(other, x, y));
                    continue;
                }
                const float sh = sumH(x, y), sv = sumV(x, y);
                const float wh = 1.0f / (sh * sh * sh + eps), wv = 1.0f / (sv * sv * sv + eps);
                // Green minus red at a neighbour of a green pixel: from the sample at a red site,
                // or from the red estimate in other at a blue one. dB does the same with the
                // colours exchanged.
                auto dR = [&](int px, int py) { return isRed(px, py) ? at(G, px, py) - s(px, py) : at(G, px, py) - at(other, px, py); };
                auto dB = [&](int px, int py) { return isBlue(px, py) ? at(G, px, py) - s(px, py) : at(G, px, py) - at(other, px, py); };
                const float den = 2.0f * wh + 2.0f * wv + eps;
                o.r.at(x, y) = q(s(x, y) - (wh * (dR(x - 1, y) + dR(x + 1, y)) + wv * (dR(x, y - 1) + dR(x, y + 1))) / den);
                o.b.at(x, y) = q(s(x, y) - (wh * (dB(x - 1, y) + dB(x + 1, y)) + wv * (dB(x, y - 1) + dB(x, y + 1))) / den);
            }
        return o;
    }
};
inline Rgb mg(const Image& m, int pattern, int depth) { return Mg(m, pattern, depth).run(); }

// ------------------------------------------------------------ scenes
// Mosaic of an RGB image for a pattern.
inline Image mosaic(const Rgb& c, int pattern) {
    // The size comes from the red plane; the green and blue planes must be at least as large.
    Image m(c.r.w, c.r.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const Site s = siteOf(pattern, x, y);
            m.at(x, y) = s == RED ? c.r.at(x, y) : (s == BLUE ? c.b.at(x, y) : c.g.at(x, y));
        }
    return m;
}
// Values cover 0 to L, both included. The generator's sequence is fixed by the seed, but the
// standard leaves the distribution's mapping to the library, so the images can differ between
// standard libraries.
inline Image noise(int w, int h, int L, unsigned seed) {
    Image m(w, h);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> u(0, L);
    for (int& v : m.v) v = u(rng);
    return m;
}

}  // namespace dbref
