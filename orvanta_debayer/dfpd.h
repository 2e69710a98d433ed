// DFPD (directional filtering with a posteriori decision) on a block-local
// tile of the padded Bayer source.  Red samples lie at padded rows of even
// index and padded columns of parity redColumn; the tile starts at padded
// (tx0, ty0).  Each stage works on a rectangle of tile coordinates and reads
// only the results of the previous stage within the margin that it needs:
//   estimates (directional greens and colour differences): 2 samples around,
//   classify (direction and chosen green): 2 estimates around,
//   hats (red and blue at green sites): the 4 direct neighbours,
//   output: the hats of the 2 green neighbours of the chosen direction.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "debayerkernels.h"

struct TileRect {
    int x0, y0, x1, y1;  // half-open
    TileRect grown(int m) const { return TileRect{x0 - m, y0 - m, x1 + m, y1 + m}; }
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

template <int L, int TW, int TH>
struct DfpdTile {
    int64_t tx0 = 0, ty0 = 0;
    int redColumn = 0;  // parity of red columns in padded coordinates

    uint16_t P[TH][TW];
    // Differences and gradients: 16 bits hold them for 8-bit samples (the
    // classifier's sums stay below 12 x 255).
    using C = std::conditional_t<(L <= 255), int16_t, int32_t>;
    C CH[TH][TW], CV[TH][TW];  // sample minus the row / column estimate
    C hH[TH][TW], hV[TH][TW];  // |C(s) - C(s + 2)| along the row / column, clamped
    uint16_t G[TH][TW];              // green: chosen estimate at red/blue sites
    uint16_t d[TH][TW];              // 1: vertical estimate chosen
    uint16_t Rh[TH][TW], Bh[TH][TW];  // red and blue at green sites

    // First column of a red or blue site in tile row j.
    int siteColumn(int j, int x0) const {
        const int par = int((redColumn + ((ty0 + j) & 1) + tx0) & 1);
        return x0 + ((x0 & 1) != par ? 1 : 0);
    }
    bool redRow(int j) const { return ((ty0 + j) & 1) == 0; }

    // Samples of the tile inside W x H (padded size); positions outside are
    // zero (they are never read for the image's pixels).
    template <class S>
    ORVA_BODY_INLINE void load(const S* src, uint64_t pitch, uint64_t W, uint64_t H, TileRect r) {
        r.x0 = std::max(r.x0, 0);
        r.y0 = std::max(r.y0, 0);
        r.x1 = std::min(r.x1, TW);
        r.y1 = std::min(r.y1, TH);
        const int xe = int(std::clamp<int64_t>(int64_t(W) - tx0, r.x0, r.x1));
        const int ye = int(std::clamp<int64_t>(int64_t(H) - ty0, r.y0, r.y1));
        for (int j = r.y0; j < r.y1; ++j) {
            if (j >= ye) {
                std::fill(P[j] + r.x0, P[j] + r.x1, uint16_t(0));
                continue;
            }
            const S* s = src + uint64_t(ty0 + j) * pitch + uint64_t(tx0);
            for (int i = r.x0; i < xe; ++i) P[j][i] = s[i];
            std::fill(P[j] + xe, P[j] + r.x1, uint16_t(0));
        }
    }

    // The stages evaluate their rule at every position of a row (a unit-stride
    // loop the compiler vectorises); only the values at the positions the
    // rule is for are ever read.
    ORVA_BODY_INLINE void estimates(TileRect r) {
        for (int j = r.y0; j < r.y1; ++j) {
            const uint16_t* __restrict p = P[j];
            const uint16_t* __restrict u2 = P[j - 2];
            const uint16_t* __restrict u1 = P[j - 1];
            const uint16_t* __restrict d1 = P[j + 1];
            const uint16_t* __restrict d2 = P[j + 2];
            C* __restrict ch = CH[j];
            C* __restrict cv = CV[j];
            for (int i = r.x0; i < r.x1; ++i) {
                const int q = p[i];
                const int gh = clampSample<L>((-int(p[i - 2]) + 2 * p[i - 1] + 2 * q + 2 * p[i + 1] - p[i + 2]) >> 2);
                const int gv = clampSample<L>((-int(u2[i]) + 2 * u1[i] + 2 * q + 2 * d1[i] - d2[i]) >> 2);
                ch[i] = C(q - gh);
                cv[i] = C(q - gv);
            }
        }
    }

    // r: the sites to classify; estimates must cover r grown by 2.
    ORVA_BODY_INLINE void classify(TileRect r) {
        const TileRect e = r.grown(2);
        for (int j = e.y0; j < e.y1; ++j) {
            const C* __restrict ch = CH[j];
            C* __restrict hh = hH[j];
            for (int i = e.x0; i < e.x1 - 2; ++i) hh[i] = C(clampSample<L>(std::abs(int(ch[i]) - int(ch[i + 2]))));
        }
        for (int j = e.y0; j < e.y1 - 2; ++j) {
            const C* __restrict cv = CV[j];
            const C* __restrict cv2 = CV[j + 2];
            C* __restrict hv = hV[j];
            for (int i = e.x0; i < e.x1; ++i) hv[i] = C(clampSample<L>(std::abs(int(cv[i]) - int(cv2[i]))));
        }
        for (int j = r.y0; j < r.y1; ++j) {
            const C* __restrict hm2 = hH[j - 2];
            const C* __restrict hm1 = hH[j - 1];
            const C* __restrict h0 = hH[j];
            const C* __restrict hp1 = hH[j + 1];
            const C* __restrict hp2 = hH[j + 2];
            const C* __restrict vm2 = hV[j - 2];
            const C* __restrict vm1 = hV[j - 1];
            const C* __restrict v0 = hV[j];
            const C* __restrict ch = CH[j];
            const C* __restrict cv = CV[j];
            const uint16_t* __restrict p = P[j];
            uint16_t* __restrict g = G[j];
            uint16_t* __restrict dd = d[j];
            for (int i = r.x0; i < r.x1; ++i) {
                const int sh = hm2[i - 2] + hm2[i] + 3 * h0[i - 2] + 3 * h0[i] + hp2[i - 2] + hp2[i] + hm1[i - 1] +
                               hp1[i - 1];
                const int sv = vm2[i - 2] + v0[i - 2] + 3 * vm2[i] + 3 * v0[i] + vm2[i + 2] + v0[i + 2] +
                               vm1[i - 1] + vm1[i + 1];
                const int vertical = -int(sh > sv);  // all ones: the vertical estimate
                dd[i] = uint16_t(vertical & 1);
                g[i] = uint16_t(int(p[i]) - ((int(cv[i]) & vertical) | (int(ch[i]) & ~vertical)));
            }
        }
    }

    // r: the green sites whose red and blue are needed; G covers r grown by 1.
    ORVA_BODY_INLINE void hats(TileRect r) {
        for (int j = r.y0; j < r.y1; ++j) {
            const bool red = redRow(j);
            const uint16_t* __restrict p = P[j];
            const uint16_t* __restrict pu = P[j - 1];
            const uint16_t* __restrict pd = P[j + 1];
            const uint16_t* __restrict g = G[j];
            const uint16_t* __restrict gu = G[j - 1];
            const uint16_t* __restrict gd = G[j + 1];
            uint16_t* __restrict rh = Rh[j];
            uint16_t* __restrict bh = Bh[j];
            for (int i = r.x0; i < r.x1; ++i) {
                const int q = p[i];
                const int hor = ((int(p[i - 1]) - g[i - 1]) + (int(p[i + 1]) - g[i + 1])) >> 1;
                const int ver = ((int(pu[i]) - gu[i]) + (int(pd[i]) - gd[i])) >> 1;
                rh[i] = uint16_t(clampSample<L>(q + (red ? hor : ver)));
                bh[i] = uint16_t(clampSample<L>(q + (red ? ver : hor)));
            }
        }
    }

    // Red, green and blue of tile row j, columns x0 .. x0 + n - 1.
    ORVA_BODY_INLINE void outputRow(int j, int x0, int n, int* __restrict R, int* __restrict Gr, int* __restrict B) const {
        const bool red = redRow(j);
        const int s0 = siteColumn(j, x0) - x0;  // 0: x0 is a red or blue site
        const uint16_t* __restrict p = P[j] + x0;
        const uint16_t* __restrict g = G[j] + x0;
        const uint16_t* __restrict dd = d[j] + x0;
        const uint16_t* __restrict rh = Rh[j] + x0;
        const uint16_t* __restrict bh = Bh[j] + x0;
        const uint16_t* __restrict rhu = Rh[j - 1] + x0;
        const uint16_t* __restrict bhu = Bh[j - 1] + x0;
        const uint16_t* __restrict rhd = Rh[j + 1] + x0;
        const uint16_t* __restrict bhd = Bh[j + 1] + x0;
        // m[k]: all ones at red and blue sites.
        alignas(32) static const int32_t kAlternate[144] = {
#define ORVA_ALT(k) -int32_t(((k) & 1) == 0)
#define ORVA_ALT4(k) ORVA_ALT(k), ORVA_ALT(k + 1), ORVA_ALT(k + 2), ORVA_ALT(k + 3)
#define ORVA_ALT16(k) ORVA_ALT4(k), ORVA_ALT4(k + 4), ORVA_ALT4(k + 8), ORVA_ALT4(k + 12)
            ORVA_ALT16(0), ORVA_ALT16(16), ORVA_ALT16(32), ORVA_ALT16(48), ORVA_ALT16(64), ORVA_ALT16(80),
            ORVA_ALT16(96), ORVA_ALT16(112), ORVA_ALT16(128)
#undef ORVA_ALT16
#undef ORVA_ALT4
#undef ORVA_ALT
        };
        static_assert(TW + 2 <= 144, "alternating mask");
        const int32_t* __restrict m = kAlternate + s0;
        const int sign = red ? 1 : -1;
        int32_t other[TW];  // blue at a red site, red at a blue one
        for (int k = 0; k < n; ++k) {
            // (blue - red) of the two green neighbours of the chosen direction.
            const int32_t vsum = (int32_t(bhu[k]) - int32_t(rhu[k])) + (int32_t(bhd[k]) - int32_t(rhd[k]));
            const int32_t hsum = (int32_t(bh[k - 1]) - int32_t(rh[k - 1])) + (int32_t(bh[k + 1]) - int32_t(rh[k + 1]));
            const int32_t bmr = dd[k] ? vsum : hsum;
            other[k] = clampSample<L>(int32_t(p[k]) + ((sign * bmr) >> 1));
        }
        const int32_t* __restrict sR = red ? nullptr : other;  // null: the sample
        const int32_t* __restrict sB = red ? other : nullptr;
        for (int k = 0; k < n; ++k) {
            const int32_t q = p[k], mk = m[k];
            const int32_t siteR = sR ? sR[k] : q, siteB = sB ? sB[k] : q;
            R[k] = (siteR & mk) | (int32_t(rh[k]) & ~mk);
            Gr[k] = (int32_t(g[k]) & mk) | (q & ~mk);
            B[k] = (siteB & mk) | (int32_t(bh[k]) & ~mk);
        }
    }
};
