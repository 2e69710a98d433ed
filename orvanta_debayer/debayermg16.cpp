// MG demosaic: component, launch plan and the two stages' kernels.
#include "debayermg16.h"

#include <algorithm>
#include <cmath>

#include "core/streamglobal.h"
#include "debayerkernels.h"

namespace {

constexpr float kEps = 1e-29f;
// Block-shared staging of stage 2: the source tile (36 x 34 words), two green
// planes (18 x 34 cells each) and red-at-blue / blue-at-red (17 x 34 each).
constexpr size_t kMGStage2SharedBytes = 4896 + 2 * 1224 + 2 * 1156;

// Result quantisation: add 0.5, truncate, clamp to the sample range.
template <int depth>
inline uint16_t quantise(float v) {
    constexpr float top = depth == 12 ? 4095.0f : 65535.0f;
    v += 0.5f;
    v = v > 0.0f ? v : 0.0f;  // and NaN to 0
    v = v < top ? v : top;
    return uint16_t(int32_t(v));
}

// Column and row of the red sample in a 2x2 cell.
template <int pattern>
struct MGPhase {
    static constexpr int px = (pattern == 2 || pattern == 4) ? 1 : 0;
    static constexpr int py = (pattern == 2 || pattern == 3) ? 1 : 0;
    // The green sites of the cell's top and bottom row.
    static constexpr int topGreenX = py == 0 ? 1 - px : px;
    static constexpr int bottomGreenX = 1 - topGreenX;
};

}  // namespace

// Arguments of the stage-1 kernels (pitches as the kernels count them).
struct MGStage1Args {
    const uint32_t* src;
    uint32_t srcWidthWords, srcPitchWords, srcHeight;
    float* greenSiteWeight[4];
    uint32_t greenSitePitch;  // float pairs
    float* horizontalWeight[4];
    uint32_t horizontalPitch;  // float pairs
    float* verticalWeight[4];
    uint32_t verticalPitch;  // float pairs
    uint32_t* greenAtRed;
    uint32_t* greenAtBlue;
    uint32_t greenPitch;  // words
    uint32_t* dstGreen;
    uint32_t dstWidthWords, dstPitchWords, dstHeight;
};

struct MGStage2Args {
    const uint32_t* src;
    uint32_t srcWidthWords, srcPitchWords, srcHeight;
    const float* greenSiteWeight[4];
    uint32_t greenSitePitch;  // floats
    const float* horizontalWeight[4];
    uint32_t horizontalPitch;
    const float* verticalWeight[4];
    uint32_t verticalPitch;
    const uint32_t* greenAtRed;
    const uint32_t* greenAtBlue;
    uint32_t greenPitch;  // words
    uint32_t cellColumns, cellRows;
    uint32_t* dstRed;
    uint32_t* dstBlue;
    uint32_t dstWidthWords, dstPitchWords, dstHeight;
};

namespace {

// Stage 1 for the cells of block (bx, by): cells 32 bx .. 32 bx + 31 and
// 16 by .. 16 by + 15, that is pixels (64 bx - 2 .., 32 by - 2 ..).  With
// bounded set, samples outside the padded source read as 0 (they only feed
// cells past the image).
template <int pattern, int depth>
inline ORVA_BODY_INLINE void mgStage1Block(const MGStage1Args& a, const MirroredImage<uint16_t>& image, int64_t bx,
                                           int64_t by, bool bounded) {
    using Ph = MGPhase<pattern>;
    constexpr int SW = 82, SHt = 50;  // samples: pixels (ox - 9 .. ox + 72, oy - 9 .. oy + 40)
    constexpr int FW = 72, FH = 40;   // gradients: pixels (ox - 4 .., oy - 4 ..)
    constexpr int EW = 68, EH = 36;   // sites with one cell of margin: pixels (ox - 2 .., oy - 2 ..)
    const int64_t ox = 64 * bx - 2, oy = 32 * by - 2;

    // The padded source: rows inside the image straight from it, the others
    // fetched mirrored; with bounded set, positions outside the padded
    // source read as 0 (they only feed cells past the image).
    (void)bounded;
    float s[SHt][SW];
    const int64_t c0 = ox - 9 + 12;
    const bool columnsInside = image.columnsInside(c0, c0 + SW);
    for (int j = 0; j < SHt; ++j) {
        const int64_t r = oy - 9 + j + 12;
        if (columnsInside && image.rowInside(r)) {
            const uint16_t* row = image.at(c0, r);
            for (int i = 0; i < SW; ++i) s[j][i] = row[i];
        } else {
            image.fetch(r, c0, SW, s[j]);
        }
    }

    // Multiscale gradients.
    float gh[FH][FW], gv[FH][FW];
    const float inv28 = 1.0f / 28.0f;
    for (int j = 0; j < FH; ++j)
        for (int i = 0; i < FW; ++i) {
            const float* r = &s[j + 5][i + 5];
            const float h = 14.0f * (r[1] - r[-1]) - 8.0f * (r[2] - r[-2]) + 4.0f * (r[3] - r[-3]) -
                            2.0f * (r[4] - r[-4]) + (r[5] - r[-5]);
            gh[j][i] = std::fabs(h) * inv28;
            auto c = [&](int k) { return s[j + 5 + k][i + 5]; };
            const float v = 14.0f * (c(1) - c(-1)) - 8.0f * (c(2) - c(-2)) + 4.0f * (c(3) - c(-3)) -
                            2.0f * (c(4) - c(-4)) + (c(5) - c(-5));
            gv[j][i] = std::fabs(v) * inv28;
        }

    // 5x5 sums of both fields around every pixel of the margin region: five
    // sums along the row, then the five rows.
    float rowH[FH][EW], rowV[FH][EW];
    for (int j = 0; j < FH; ++j)
        for (int i = 0; i < EW; ++i) {
            const float* g = &gh[j][i + 2];
            rowH[j][i] = g[-2] + g[-1] + g[0] + g[1] + g[2];
            const float* q = &gv[j][i + 2];
            rowV[j][i] = q[-2] + q[-1] + q[0] + q[1] + q[2];
        }
    float boxH[EH][EW], boxV[EH][EW];
    for (int j = 0; j < EH; ++j)
        for (int i = 0; i < EW; ++i) {
            boxH[j][i] = rowH[j][i] + rowH[j + 1][i] + rowH[j + 2][i] + rowH[j + 3][i] + rowH[j + 4][i];
            boxV[j][i] = rowV[j][i] + rowV[j + 1][i] + rowV[j + 2][i] + rowV[j + 3][i] + rowV[j + 4][i];
        }

    // Partial sums of the direction windows: four gradients along the row
    // ending at a column, three along the row centred on it.
    float run4[FH][FW], run3[FH][FW];
    for (int j = 0; j < FH; ++j) {
        for (int i = 3; i < FW; ++i) run4[j][i] = gh[j][i - 3] + gh[j][i - 2] + gh[j][i - 1] + gh[j][i];
        for (int i = 1; i < FW - 1; ++i) run3[j][i] = gv[j][i - 1] + gv[j][i] + gv[j][i + 1];
    }

    // Combined green estimate at the red and blue sites of the margin region.
    // Pixel (ox - 2 + i, oy - 2 + j) is sample (i + 7, j + 7).
    float gt[EH][EW];
    for (int j = 0; j < EH; ++j) {
        const int rowPar = int((oy - 2 + j) & 1);
        const int sitePar = rowPar == Ph::py ? Ph::px : 1 - Ph::px;
        for (int i = sitePar; i < EW; i += 2) {
            const float* r = &s[j + 7][i + 7];
            auto c = [&](int k) { return s[j + 7 + k][i + 7]; };
            const float eh = float(quantise<depth>(0.0625f * r[-3] + 0.4375f * r[-1] + 0.4375f * r[1] + 0.0625f * r[3] +
                                                   0.5f * r[0] - 0.25f * r[-2] - 0.25f * r[2]));
            const float ev = float(quantise<depth>(0.0625f * c(-3) + 0.4375f * c(-1) + 0.4375f * c(1) + 0.0625f * c(3) +
                                                   0.5f * c(0) - 0.25f * c(-2) - 0.25f * c(2)));
            const float sh = boxH[j][i], sv = boxV[j][i];
            const float wh = 1.0f / (sh * sh * sh + kEps);
            const float wv = 1.0f / (sv * sv * sv + kEps);
            gt[j][i] = float(quantise<depth>((wh * eh + wv * ev) / (wh + wv + kEps)));
        }
    }

    const uint64_t fp = 2 * uint64_t(a.greenSitePitch), hp = 2 * uint64_t(a.horizontalPitch),
                   vp = 2 * uint64_t(a.verticalPitch), gp = 2 * uint64_t(a.greenPitch),
                   dp = 2 * uint64_t(a.dstPitchWords);
    uint16_t* gR = reinterpret_cast<uint16_t*>(a.greenAtRed);
    uint16_t* gB = reinterpret_cast<uint16_t*>(a.greenAtBlue);
    uint16_t* dstG = reinterpret_cast<uint16_t*>(a.dstGreen);
    const int64_t w = 2 * int64_t(a.dstWidthWords), h = a.dstHeight;

    // Direction weights, flat test and final green at a red or blue site at
    // margin-region position (i, j).
    auto finalGreen = [&](int i, int j, float* wW, float* wE, float* wN, float* wS) ORVA_BODY_INLINE -> uint16_t {
        const int fi = i + 2, fj = j + 2;  // gradient-field position
        const float west = (run4[fj - 1][fi] + run4[fj][fi]) + run4[fj + 1][fi];
        const float east = (run4[fj - 1][fi + 3] + run4[fj][fi + 3]) + run4[fj + 1][fi + 3];
        const float north = ((run3[fj - 3][fi] + run3[fj - 2][fi]) + run3[fj - 1][fi]) + run3[fj][fi];
        const float south = ((run3[fj][fi] + run3[fj + 1][fi]) + run3[fj + 2][fi]) + run3[fj + 3][fi];
        *wW = 1.0f / (west * west + kEps);
        *wE = 1.0f / (east * east + kEps);
        *wN = 1.0f / (north * north + kEps);
        *wS = 1.0f / (south * south + kEps);
        const float t = 0.7f;
        const bool flat = gh[fj][fi] < t && gv[fj][fi] < t && gh[fj][fi - 1] < t && gv[fj][fi - 1] < t &&
                          gh[fj][fi + 1] < t && gv[fj][fi + 1] < t && gh[fj - 1][fi] < t && gv[fj - 1][fi] < t &&
                          gh[fj + 1][fi] < t && gv[fj + 1][fi] < t;
        const float* r = &s[j + 7][i + 7];
        if (flat) return quantise<depth>(0.25f * (r[-1] + r[1] + s[j + 6][i + 7] + s[j + 8][i + 7]));
        auto D = [&](int di, int dj) { return gt[j + dj][i + di] - s[j + 7 + dj][i + 7 + di]; };
        const float T = *wN + *wS + *wW + *wE + kEps;
        return quantise<depth>(r[0] + 0.7f * D(0, 0) + (0.3f * *wN / T) * D(0, -2) + (0.3f * *wW / T) * D(-2, 0) +
                               (0.3f * *wE / T) * D(2, 0) + (0.3f * *wS / T) * D(0, 2));
    };

    for (int cy = 0; cy < 16; ++cy) {
        const int64_t pcy = 16 * by + cy;
        for (int cx = 0; cx < 32; ++cx) {
            const int64_t pcx = 32 * bx + cx;
            // Margin-region position of the cell's top-left pixel.
            const int i0 = 2 + 2 * cx, j0 = 2 + 2 * cy;
            const int ri = i0 + Ph::px, rj = j0 + Ph::py, bi = i0 + 1 - Ph::px, bj = j0 + 1 - Ph::py;
            float rW, rE, rN, rS, bW, bE, bN, bS;
            const uint16_t gRed = finalGreen(ri, rj, &rW, &rE, &rN, &rS);
            const uint16_t gBlue = finalGreen(bi, bj, &bW, &bE, &bN, &bS);
            const uint64_t f = uint64_t(pcy) * fp + uint64_t(pcx), hh = uint64_t(pcy) * hp + uint64_t(pcx),
                           vv = uint64_t(pcy) * vp + uint64_t(pcx);
            a.horizontalWeight[0][hh] = rW;
            a.horizontalWeight[1][hh] = bW;
            a.horizontalWeight[2][hh] = rE;
            a.horizontalWeight[3][hh] = bE;
            a.verticalWeight[0][vv] = rN;
            a.verticalWeight[1][vv] = bN;
            a.verticalWeight[2][vv] = rS;
            a.verticalWeight[3][vv] = bS;
            const int ti = i0 + Ph::topGreenX, bti = i0 + Ph::bottomGreenX;
            const float tH = boxH[j0][ti], tV = boxV[j0][ti], uH = boxH[j0 + 1][bti], uV = boxV[j0 + 1][bti];
            a.greenSiteWeight[0][f] = 1.0f / (tH * tH * tH + kEps);
            a.greenSiteWeight[1][f] = 1.0f / (uH * uH * uH + kEps);
            a.greenSiteWeight[2][f] = 1.0f / (tV * tV * tV + kEps);
            a.greenSiteWeight[3][f] = 1.0f / (uV * uV * uV + kEps);
            gR[uint64_t(pcy) * gp + uint64_t(pcx)] = gRed;
            gB[uint64_t(pcy) * gp + uint64_t(pcx)] = gBlue;

            // Destination green of the cell's pixels inside the image.
            for (int ly = 0; ly < 2; ++ly) {
                const int64_t y = 2 * pcy - 2 + ly;
                if (y < 0 || y >= h) continue;
                for (int lx = 0; lx < 2; ++lx) {
                    const int64_t x = 2 * pcx - 2 + lx;
                    if (x < 0 || x >= w) continue;
                    uint16_t g;
                    if (lx == Ph::px && ly == Ph::py) g = gRed;
                    else if (lx != Ph::px && ly != Ph::py) g = gBlue;
                    else g = uint16_t(s[j0 + ly + 7][i0 + lx + 7]);
                    dstG[uint64_t(y) * dp + uint64_t(x)] = g;
                }
            }
        }
    }
}

// Stage 2 for pixels 64 bx .. 64 bx + 63 of rows 32 by .. 32 by + 31.  The
// block's source samples (and a margin of 2) are staged as floats; each row
// is walked by the parity of its sites, so no pixel tests its kind.
template <int pattern, int depth>
inline ORVA_BODY_INLINE void mgStage2Block(const MGStage2Args& a, const MirroredImage<uint16_t>& image, int64_t bx,
                                           int64_t by) {
    using Ph = MGPhase<pattern>;
    const int64_t w = 2 * int64_t(a.dstWidthWords), h = a.dstHeight;
    const int64_t X0 = 64 * bx, X1 = std::min<int64_t>(X0 + 64, w);
    const int64_t Y0 = 32 * by, Y1 = std::min<int64_t>(Y0 + 32, h);
    if (X0 >= X1 || Y0 >= Y1) return;

    const uint16_t* gRp = reinterpret_cast<const uint16_t*>(a.greenAtRed);
    const uint16_t* gBp = reinterpret_cast<const uint16_t*>(a.greenAtBlue);
    const uint64_t gp = 2 * uint64_t(a.greenPitch);

    // Samples of pixels (X0 - 2 .., Y0 - 2 ..): the padded source holds 12
    // pixels beyond every edge of the image.
    constexpr int SW = 68, SH = 36;
    float sv[SH][SW];
    const int sw = int(X1 - X0) + 4, sh = int(Y1 - Y0) + 4;
    const int64_t c0 = X0 - 2 + 12;
    const bool columnsInside = image.columnsInside(c0, c0 + sw);
    for (int j = 0; j < sh; ++j) {
        const int64_t r = Y0 - 2 + j + 12;
        if (columnsInside && image.rowInside(r)) {
            const uint16_t* row = image.at(c0, r);
            for (int i = 0; i < sw; ++i) sv[j][i] = float(row[i]);
        } else {
            image.fetch(r, c0, sw, sv[j]);
        }
    }
    auto S = [&](int64_t x, int64_t y) ORVA_BODY_INLINE { return sv[y - Y0 + 2][x - X0 + 2]; };
    auto cell = [](int64_t x) ORVA_BODY_INLINE { return uint64_t((x + 2) >> 1); };
    auto gR = [&](int64_t x, int64_t y) ORVA_BODY_INLINE { return float(gRp[cell(y) * gp + cell(x)]); };
    auto gB = [&](int64_t x, int64_t y) ORVA_BODY_INLINE { return float(gBp[cell(y) * gp + cell(x)]); };
    // Column parity of the red and blue sites in row y (other colour's row: the other parity).
    auto siteParity = [](int64_t y) ORVA_BODY_INLINE { return ((y & 1) == Ph::py) ? Ph::px : 1 - Ph::px; };
    auto firstFrom = [](int64_t x, int parity) ORVA_BODY_INLINE { return x + ((x & 1) != parity ? 1 : 0); };

    // Red at blue sites and blue at red sites within one pixel of the block's pixels.
    constexpr int RW = 66, RH = 34;
    float other[RH][RW];  // R(b) at blue sites, B(r) at red sites
    const int64_t rx0 = X0 - 1, ry0 = Y0 - 1;
    const int64_t rx1 = std::min<int64_t>(X1 + 1, 2 * int64_t(a.cellColumns) - 2);
    const int64_t ry1 = std::min<int64_t>(Y1 + 1, 2 * int64_t(a.cellRows) - 2);
    for (int64_t y = ry0; y < ry1; ++y) {
        const bool red = (y & 1) == Ph::py;
        const int idx = red ? 0 : 1;
        const uint64_t c = cell(y);
        const float* hW = a.horizontalWeight[idx] + c * a.horizontalPitch;
        const float* hE = a.horizontalWeight[idx + 2] + c * a.horizontalPitch;
        const float* vN = a.verticalWeight[idx] + c * a.verticalPitch;
        const float* vS = a.verticalWeight[idx + 2] + c * a.verticalPitch;
        // The diagonal sites (of the other colour) lie in rows y - 1 and y + 1.
        const uint16_t* ownRow = (red ? gRp : gBp) + c * gp;
        const uint16_t* up = (red ? gBp : gRp) + cell(y - 1) * gp;
        const uint16_t* down = (red ? gBp : gRp) + cell(y + 1) * gp;
        for (int64_t x = firstFrom(rx0, siteParity(y)); x < rx1; x += 2) {
            const uint64_t k = cell(x);
            const float wW = hW[k];
            const float wE = hE[k];
            const float wN = vN[k];
            const float wS = vS[k];
            const float r = 1.0f / (2.0f * wW + 2.0f * wE + 2.0f * wN + 2.0f * wS);
            // Colour differences at the four diagonal sites of the other colour.
            const uint64_t kl = cell(x - 1), kr = cell(x + 1);
            const float dUL = float(up[kl]) - S(x - 1, y - 1), dDL = float(down[kl]) - S(x - 1, y + 1);
            const float dUR = float(up[kr]) - S(x + 1, y - 1), dDR = float(down[kr]) - S(x + 1, y + 1);
            const float own = float(ownRow[k]);
            other[y - ry0][x - rx0] = float(quantise<depth>(own - (wW + wN) * r * dUL - (wW + wS) * r * dDL -
                                                            (wE + wN) * r * dUR - (wE + wS) * r * dDR));
        }
    }
    auto O = [&](int64_t x, int64_t y) ORVA_BODY_INLINE { return other[y - ry0][x - rx0]; };

    uint16_t* redPlane = reinterpret_cast<uint16_t*>(a.dstRed);
    uint16_t* bluePlane = reinterpret_cast<uint16_t*>(a.dstBlue);
    const uint64_t dp = 2 * uint64_t(a.dstPitchWords);
    for (int64_t y = Y0; y < Y1; ++y) {
        const bool redRow = (y & 1) == Ph::py;
        uint16_t* rd = redPlane + uint64_t(y) * dp;
        uint16_t* bl = bluePlane + uint64_t(y) * dp;
        const int sp = siteParity(y);
        // Sites: the sample and the other colour of step 2.
        for (int64_t x = firstFrom(X0, sp); x < X1; x += 2) {
            const uint16_t sample = uint16_t(S(x, y)), o = uint16_t(O(x, y));
            rd[x] = redRow ? sample : o;
            bl[x] = redRow ? o : sample;
        }
        const bool top = (y & 1) == 0;
        const uint64_t c = cell(y);
        const float* wH = a.greenSiteWeight[top ? 0 : 1] + c * a.greenSitePitch;
        const float* wV = a.greenSiteWeight[top ? 2 : 3] + c * a.greenSitePitch;
        for (int64_t x = firstFrom(X0, 1 - sp); x < X1; x += 2) {
            const uint64_t k = cell(x);
            const float wh = wH[k];
            const float wv = wV[k];
            const float s0 = S(x, y);
            // Differences green minus red / blue at the direct neighbours: beside
            // lie sites of this row's colour, above and below the other colour's.
            float dRl, dRr, dRu, dRd, dBl, dBr, dBu, dBd;
            if (redRow) {
                dRl = gR(x - 1, y) - S(x - 1, y), dRr = gR(x + 1, y) - S(x + 1, y);
                dRu = gB(x, y - 1) - O(x, y - 1), dRd = gB(x, y + 1) - O(x, y + 1);
                dBl = gR(x - 1, y) - O(x - 1, y), dBr = gR(x + 1, y) - O(x + 1, y);
                dBu = gB(x, y - 1) - S(x, y - 1), dBd = gB(x, y + 1) - S(x, y + 1);
            } else {
                dRl = gB(x - 1, y) - O(x - 1, y), dRr = gB(x + 1, y) - O(x + 1, y);
                dRu = gR(x, y - 1) - S(x, y - 1), dRd = gR(x, y + 1) - S(x, y + 1);
                dBl = gB(x - 1, y) - S(x - 1, y), dBr = gB(x + 1, y) - S(x + 1, y);
                dBu = gR(x, y - 1) - O(x, y - 1), dBd = gR(x, y + 1) - O(x, y + 1);
            }
            const float den = 2.0f * wh + 2.0f * wv + kEps;
            rd[x] = quantise<depth>(s0 - (wh * (dRl + dRr) + wv * (dRu + dRd)) / den);
            bl[x] = quantise<depth>(s0 - (wh * (dBl + dBr) + wv * (dBu + dBd)) / den);
        }
    }
}

}  // namespace

// Stage-1 kernels: interior blocks without bounds (_g) and the last block
// column and row with bounds (_hv); the "e" variants are the large-tile ones.
template <int pattern, int blockWidth, int depth>
struct MGKernel1_g {
    MGStage1Args a;
    MirroredImage<uint16_t> image;  // the padded source as the block reads it
    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE {
            mgStage1Block<pattern, depth>(a, image, b.blockIdx.x, b.blockIdx.y, false);
        });
    }
};
template <int pattern, int blockWidth, int depth>
struct MGKernel1_hv {
    MGStage1Args a;
    MirroredImage<uint16_t> image;
    void operator()(const gpurt::BlockIdx& b) const {
        if (b.blockIdx.x != b.gridDim.x - 1 && b.blockIdx.y != b.gridDim.y - 1) return;
        runForCpu([&]() ORVA_BODY_INLINE {
            mgStage1Block<pattern, depth>(a, image, b.blockIdx.x, b.blockIdx.y, true);
        });
    }
};
template <int pattern, int blockWidth, int depth>
struct MGKernel1e_g : MGKernel1_g<pattern, blockWidth, depth> {};
template <int pattern, int blockWidth, int depth>
struct MGKernel1e_hv : MGKernel1_hv<pattern, blockWidth, depth> {};

template <int pattern, int depth>
struct MGKernel2 {
    MGStage2Args a;
    MirroredImage<uint16_t> image;
    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { mgStage2Block<pattern, depth>(a, image, b.blockIdx.x, b.blockIdx.y); });
    }
};

// Per-call argument record of both stages.
struct MGLaunchParams {
    DebayerImageDesc source;
    DebayerImageDesc destination;
    bool useLargeTiles;
    float* greenSiteWeight[4];
    uint32_t greenSitePitch;  // floats
    float* horizontalWeight[4];
    uint32_t horizontalPitch;
    float* verticalWeight[4];
    uint32_t verticalPitch;
    uint16_t* greenAtRed;
    uint16_t* greenAtBlue;
    uint32_t greenPitch;  // bytes
    uint32_t cellColumns, cellRows;
    MirroredImage<uint16_t> image;  // the padded source as the kernels read it
};

namespace {

uint32_t words(uint64_t bytes) { return uint32_t((bytes + 3) / 4); }

template <int pattern, int depth>
void launchMGStage1(const MGLaunchParams& p) {
    const uint64_t gx = mgGridX(p.source.width), gy = mgGridY(p.source.height);
    MGStage1Args a{};
    a.src = reinterpret_cast<const uint32_t*>(p.source.data);
    a.srcWidthWords = words(2 * uint64_t(p.source.width));
    a.srcPitchWords = words(p.source.pitch);
    a.srcHeight = p.source.height;
    for (int k = 0; k < 4; ++k) {
        a.greenSiteWeight[k] = p.greenSiteWeight[k];
        a.horizontalWeight[k] = p.horizontalWeight[k];
        a.verticalWeight[k] = p.verticalWeight[k];
    }
    a.greenSitePitch = p.greenSitePitch / 2;
    a.horizontalPitch = p.horizontalPitch / 2;
    a.verticalPitch = p.verticalPitch / 2;
    a.greenAtRed = reinterpret_cast<uint32_t*>(p.greenAtRed);
    a.greenAtBlue = reinterpret_cast<uint32_t*>(p.greenAtBlue);
    a.greenPitch = words(p.greenPitch);
    a.dstGreen = reinterpret_cast<uint32_t*>(p.destination.plane1);
    a.dstWidthWords = words(2 * uint64_t(p.destination.width));
    a.dstPitchWords = words(p.destination.pitch);
    a.dstHeight = p.destination.height;

    const char* label = "GPUMGDebayer1";
    const gpurt::Dim3 block(32, 8, 1);
    const gpurt::Dim3 interior{unsigned(gx - 1), unsigned(gy - 1)};
    const gpurt::Dim3 all{unsigned(gx), unsigned(gy)};
    // A frame of one block column or row has no interior blocks: the edge
    // kernel covers all of it.
    const bool hasInterior = gx > 1 && gy > 1;
    if (p.useLargeTiles) {
        if (hasInterior)
            gpurt::launchPerBlock(gpurt::LaunchConfig{interior, block, 22992, globalStream(), label},
                                  MGKernel1e_g<pattern, 32, depth>{{a, p.image}});
        gpurt::launchPerBlock(gpurt::LaunchConfig{all, block, 22992, globalStream(), label},
                              MGKernel1e_hv<pattern, 32, depth>{{a, p.image}});
    } else {
        if (hasInterior)
            gpurt::launchPerBlock(gpurt::LaunchConfig{interior, block, 12160, globalStream(), label},
                                  MGKernel1_g<pattern, 32, depth>{a, p.image});
        gpurt::launchPerBlock(gpurt::LaunchConfig{all, block, 12160, globalStream(), label},
                              MGKernel1_hv<pattern, 32, depth>{a, p.image});
    }
    checkKernelLaunch(label);
}

template <int pattern, int depth>
void launchMGStage2(const MGLaunchParams& p) {
    MGStage2Args a{};
    a.src = reinterpret_cast<const uint32_t*>(p.source.data);
    a.srcWidthWords = words(2 * uint64_t(p.source.width));
    a.srcPitchWords = words(p.source.pitch);
    a.srcHeight = p.source.height;
    for (int k = 0; k < 4; ++k) {
        a.greenSiteWeight[k] = p.greenSiteWeight[k];
        a.horizontalWeight[k] = p.horizontalWeight[k];
        a.verticalWeight[k] = p.verticalWeight[k];
    }
    a.greenSitePitch = p.greenSitePitch;
    a.horizontalPitch = p.horizontalPitch;
    a.verticalPitch = p.verticalPitch;
    a.greenAtRed = reinterpret_cast<const uint32_t*>(p.greenAtRed);
    a.greenAtBlue = reinterpret_cast<const uint32_t*>(p.greenAtBlue);
    a.greenPitch = p.greenPitch / 4;
    a.cellColumns = p.cellColumns;
    a.cellRows = p.cellRows;
    a.dstRed = reinterpret_cast<uint32_t*>(p.destination.plane0);
    a.dstBlue = reinterpret_cast<uint32_t*>(p.destination.plane2);
    a.dstWidthWords = words(2 * uint64_t(p.destination.width));
    a.dstPitchWords = words(p.destination.pitch);
    a.dstHeight = p.destination.height;
    launchBlockKernel("GPUMGDebayer2", gpurt::Dim3(divUp(p.destination.width, 64), divUp(p.destination.height, 32)),
                      gpurt::Dim3(32, 8, 1), kMGStage2SharedBytes, MGKernel2<pattern, depth>{a, p.image});
}

template <int pattern, int depth>
void runMG(const MGLaunchParams& p) {
    launchMGStage1<pattern, depth>(p);
    launchMGStage2<pattern, depth>(p);
}

}  // namespace

template <class Trait, int M>
void orvaMG16<Trait, M>::init(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source,
                              orvaDeviceSurfaceBuffer** destination) {
    table_.paddedWidth = uint64_t(maxWidth) + 26;
    table_.paddedHeight = uint64_t(maxHeight) + 25;
    table_.gridWidth = mgGridX(table_.paddedWidth);
    table_.gridHeight = mgGridY(table_.paddedHeight);
    orvaDebayer<Trait, M>::init(maxWidth, maxHeight, source, destination);
    int device = 0;
    if (gpurt::getDevice(&device) != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "debayermg16", 47);
    gpurt::DeviceProp prop{};
    if (gpurt::getDeviceProperties(&prop, device) != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "debayermg16", 53);
    sharedMemPerMultiprocessor_ = prop.sharedMemPerMultiprocessor;
}

template <class Trait, int M>
void orvaMG16<Trait, M>::planMemory() {
    orvaDebayer<Trait, M>::planMemory();
    const DebayerKernelConfigTable::Shape& gs = table_.shapes[2];
    const DebayerKernelConfigTable::Shape& hs = table_.shapes[3];
    const DebayerKernelConfigTable::Shape& vs = table_.shapes[4];
    const DebayerKernelConfigTable::Shape& cs = table_.shapes[9];
    const uint64_t blocks = table_.gridWidth * table_.gridHeight;
    for (auto& b : greenSiteWeight_) reserve(this->memSpace, b, gs.height * gs.pitch * blocks);
    for (auto& b : verticalWeight_) reserve(this->memSpace, b, vs.height * vs.pitch * blocks);
    for (auto& b : horizontalWeight_) reserve(this->memSpace, b, hs.height * hs.pitch * blocks);
    reserve(this->memSpace, greenAtRed_, cs.pitch * table_.gridWidth * cs.height * table_.gridHeight);
    reserve(this->memSpace, greenAtBlue_, cs.pitch * table_.gridWidth * cs.height * table_.gridHeight);
}

template <class Trait, int M>
void orvaMG16<Trait, M>::runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) {
    (void)bayerTraits(pattern);
    const uint64_t gx = mgGridX(src->width);
    if (dst->width & 1) {
        traceLine("Unsupported odd image width");
        orvaRaise(ORVA_INVALID_SIZE, "debayermg16", 185);
    }
    MGLaunchParams p{};
    p.source = *src;
    p.destination = *dst;
    p.useLargeTiles = usesLargeTiles();
    const uint32_t planePitch = uint32_t(32 * gx);
    for (int k = 0; k < 4; ++k) {
        p.greenSiteWeight[k] = greenSiteWeight_[k].data();
        p.horizontalWeight[k] = horizontalWeight_[k].data();
        p.verticalWeight[k] = verticalWeight_[k].data();
    }
    p.greenSitePitch = p.horizontalPitch = p.verticalPitch = planePitch;
    p.greenAtRed = greenAtRed_.data();
    p.greenAtBlue = greenAtBlue_.data();
    p.greenPitch = 2 * planePitch;
    p.cellColumns = uint32_t((uint64_t(src->width) - 20 + 1) / 2);
    p.cellRows = uint32_t((uint64_t(src->height) - 20 + 1) / 2);
    p.image = this->image_;
    constexpr int depth = Trait::format == 2 ? 12 : 16;
    switch (pattern) {
        case ORVA_BAYER_RGGB: runMG<1, depth>(p); break;
        case ORVA_BAYER_BGGR: runMG<2, depth>(p); break;
        case ORVA_BAYER_GBRG: runMG<3, depth>(p); break;
        default: runMG<4, depth>(p); break;
    }
}

template class orvaMG16<SurfaceTrait<2>, ORVA_MG>;
template class orvaMG16<SurfaceTrait<4>, ORVA_MG>;
