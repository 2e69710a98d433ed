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
    int32_t CH[TH][TW], CV[TH][TW];  // sample minus the row / column estimate
    int32_t hH[TH][TW], hV[TH][TW];  // |C(s) - C(s + 2)| along the row / column, clamped
    uint16_t G[TH][TW];              // green: chosen estimate at red/blue sites
    uint8_t d[TH][TW];               // 1: vertical estimate chosen
    uint16_t Rh[TH][TW], Bh[TH][TW];  // red and blue at green sites

    // First column of a red or blue site in tile row j.
    int siteColumn(int j, int x0) const {
        const int par = int((redColumn + ((ty0 + j) & 1) + tx0) & 1);
        return x0 + ((x0 & 1) != par ? 1 : 0);
    }
    int greenColumn(int j, int x0) const {
        const int par = int((redColumn + ((ty0 + j) & 1) + tx0 + 1) & 1);
        return x0 + ((x0 & 1) != par ? 1 : 0);
    }
    bool redRow(int j) const { return ((ty0 + j) & 1) == 0; }

    // Samples of the tile inside W x H (padded size); positions outside are
    // zero (they are never read for the image's pixels).
    template <class S>
    void load(const S* src, uint64_t pitch, uint64_t W, uint64_t H, TileRect r) {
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

    void estimates(TileRect r) {
        for (int j = r.y0; j < r.y1; ++j) {
            const uint16_t* p = P[j];
            const uint16_t* u2 = P[j - 2];
            const uint16_t* u1 = P[j - 1];
            const uint16_t* d1 = P[j + 1];
            const uint16_t* d2 = P[j + 2];
            for (int i = siteColumn(j, r.x0); i < r.x1; i += 2) {
                const int q = p[i];
                const int gh = clampSample<L>((-int(p[i - 2]) + 2 * p[i - 1] + 2 * q + 2 * p[i + 1] - p[i + 2]) >> 2);
                const int gv = clampSample<L>((-int(u2[i]) + 2 * u1[i] + 2 * q + 2 * d1[i] - d2[i]) >> 2);
                CH[j][i] = q - gh;
                CV[j][i] = q - gv;
            }
        }
    }

    // r: the sites to classify; estimates must cover r grown by 2.
    void classify(TileRect r) {
        const TileRect e = r.grown(2);
        for (int j = e.y0; j < e.y1; ++j)
            for (int i = siteColumn(j, e.x0); i < e.x1 - 2; i += 2) hH[j][i] = clampSample<L>(std::abs(CH[j][i] - CH[j][i + 2]));
        for (int j = e.y0; j < e.y1 - 2; ++j)
            for (int i = siteColumn(j, e.x0); i < e.x1; i += 2) hV[j][i] = clampSample<L>(std::abs(CV[j][i] - CV[j + 2][i]));
        for (int j = r.y0; j < r.y1; ++j) {
            for (int i = siteColumn(j, r.x0); i < r.x1; i += 2) {
                const int sh = hH[j - 2][i - 2] + hH[j - 2][i] + 3 * hH[j][i - 2] + 3 * hH[j][i] + hH[j + 2][i - 2] +
                               hH[j + 2][i] + hH[j - 1][i - 1] + hH[j + 1][i - 1];
                const int sv = hV[j - 2][i - 2] + hV[j][i - 2] + 3 * hV[j - 2][i] + 3 * hV[j][i] + hV[j - 2][i + 2] +
                               hV[j][i + 2] + hV[j - 1][i - 1] + hV[j - 1][i + 1];
                const bool vertical = sh > sv;
                d[j][i] = vertical ? 1 : 0;
                G[j][i] = uint16_t(P[j][i] - (vertical ? CV[j][i] : CH[j][i]));
            }
        }
    }

    // r: the green sites whose red and blue are needed; G covers r grown by 1.
    void hats(TileRect r) {
        for (int j = r.y0; j < r.y1; ++j) {
            const bool red = redRow(j);
            for (int i = greenColumn(j, r.x0); i < r.x1; i += 2) {
                const int q = P[j][i];
                const int hor = ((int(P[j][i - 1]) - G[j][i - 1]) + (int(P[j][i + 1]) - G[j][i + 1])) >> 1;
                const int ver = ((int(P[j - 1][i]) - G[j - 1][i]) + (int(P[j + 1][i]) - G[j + 1][i])) >> 1;
                Rh[j][i] = uint16_t(clampSample<L>(q + (red ? hor : ver)));
                Bh[j][i] = uint16_t(clampSample<L>(q + (red ? ver : hor)));
            }
        }
    }

    // Red, green and blue of tile row j, columns x0 .. x0 + n - 1.
    void outputRow(int j, int x0, int n, int* R, int* Gr, int* B) const {
        const bool red = redRow(j);
        const int s0 = siteColumn(j, x0) - x0;
        for (int k = 1 - s0; k < n; k += 2) {  // green sites
            const int i = x0 + k;
            R[k] = Rh[j][i];
            Gr[k] = P[j][i];
            B[k] = Bh[j][i];
        }
        for (int k = s0; k < n; k += 2) {
            const int i = x0 + k;
            const int q = P[j][i];
            int diff;  // (other - own) colour differences of the two green neighbours
            if (d[j][i]) {
                diff = red ? (int(Bh[j - 1][i]) - Rh[j - 1][i]) + (int(Bh[j + 1][i]) - Rh[j + 1][i])
                           : (int(Rh[j - 1][i]) - Bh[j - 1][i]) + (int(Rh[j + 1][i]) - Bh[j + 1][i]);
            } else {
                diff = red ? (int(Bh[j][i - 1]) - Rh[j][i - 1]) + (int(Bh[j][i + 1]) - Rh[j][i + 1])
                           : (int(Rh[j][i - 1]) - Bh[j][i - 1]) + (int(Rh[j][i + 1]) - Bh[j][i + 1]);
            }
            const int other = clampSample<L>(q + (diff >> 1));
            Gr[k] = G[j][i];
            if (red) {
                R[k] = q;
                B[k] = other;
            } else {
                R[k] = other;
                B[k] = q;
            }
        }
    }
};
