// MG demosaic: component, launch plan and the two stages' kernels.
#include "debayermg16.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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

// Eight floats, one register inside the AVX2 bodies; every lane computes
// the same single-precision expression as a scalar would, in the same
// order, so a vector of results equals eight scalar ones.
typedef float vf32x8 __attribute__((vector_size(32)));
constexpr int kLanes = 8;

ORVA_BODY_INLINE inline vf32x8 ldf(const float* p) { return loadVector<vf32x8>(p); }
ORVA_BODY_INLINE inline vf32x8 splat(float v) { return vf32x8{} + v; }
ORVA_BODY_INLINE inline vf32x8 absf(const vf32x8& v) { return (vf32x8)((vi32x8)v & 0x7fffffff); }
// Lane-wise quantise, as a float (and NaN to 0).
template <int depth>
ORVA_BODY_INLINE inline vf32x8 quantiseLanes(vf32x8 v) {
    constexpr float top = depth == 12 ? 4095.0f : 65535.0f;
    const vf32x8 zero{};
    v += 0.5f;
    v = v > 0.0f ? v : zero;
    v = v < top ? v : splat(top);
    return __builtin_convertvector(__builtin_convertvector(v, vi32x8), vf32x8);
}

// Fields split by column parity: f[c & 1][row][c >> 1] holds local column c,
// so that the eight lanes of a vector are every other column.  at<K>(f, r, m)
// points at column 2 m + K (K a constant, possibly negative) of row r: the
// lanes then hold columns 2 m + K, 2 m + K + 2, ..
template <int K, class F>
ORVA_BODY_INLINE inline auto* at(F& f, int row, int m) {
    constexpr int parity = K & 1, half = (K - parity) / 2;
    return &f[parity][row][m + half];
}
template <int K, class F>
ORVA_BODY_INLINE inline vf32x8 lda(const F& f, int row, int m) {
    return ldf(at<K>(f, row, m));
}
// Calls f with each of the vector starts M.
template <int... M, class F>
ORVA_BODY_INLINE inline void forStarts(F&& f) {
    for (int m : {M...}) f(m);
}

// W samples of each of H rows of the padded source from (c0, r0), split by
// column parity into floats: f[p][j][m] is sample (c0 + 2 m + p, r0 + j).
// Rows inside the image are read straight from it, the others fetched
// mirrored; cells from W / 2 on are zero.  The same rows of the window
// 64 columns on, the next block's along the grid row, are prefetched: its
// rows lie a whole image row apart, too far for the processor to follow.
template <int W, int H, int S>
ORVA_BODY_INLINE inline void loadByParity(const MirroredImage<uint16_t>& image, int64_t c0, int64_t r0,
                                          float (&f)[2][H][S]) {
    static_assert(W % 2 == 0 && W / 2 <= S && S % kLanes == 0, "parity fields hold the window");
    constexpr int Q = W / 16;  // whole 16-sample vectors of a row
    const bool columnsInside = image.columnsInside(c0, c0 + W);
    for (int j = 0; j < H; ++j) {
        const int64_t r = r0 + j;
        prefetchImageRows(image, r, r + 1, c0 + 64, 2 * W + 63);
        // The cells past the whole vectors zeroed first: those of the window
        // are written below.
        for (int m = 8 * Q; m < S; m += kLanes) {
            storeVector(&f[0][j][m], vf32x8{});
            storeVector(&f[1][j][m], vf32x8{});
        }
        if (columnsInside && image.rowInside(r)) {
            const uint16_t* row = image.at(c0, r);
            for (int q = 0; q < Q; ++q) {
                if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
                    // Sample pairs as 32-bit words: the even column in the
                    // low half, the odd one in the high half.
                    const vu32x8 v = loadVector<vu32x8>(row + 16 * q);
                    storeVector(&f[0][j][8 * q], __builtin_convertvector((vi32x8)(v & 0xffffu), vf32x8));
                    storeVector(&f[1][j][8 * q], __builtin_convertvector((vi32x8)(v >> 16), vf32x8));
                } else {
                    const vu16x16 v = loadVector<vu16x16>(row + 16 * q);
                    const vu16x8 e = __builtin_shufflevector(v, v, 0, 2, 4, 6, 8, 10, 12, 14);
                    const vu16x8 o = __builtin_shufflevector(v, v, 1, 3, 5, 7, 9, 11, 13, 15);
                    storeVector(&f[0][j][8 * q], __builtin_convertvector(e, vf32x8));
                    storeVector(&f[1][j][8 * q], __builtin_convertvector(o, vf32x8));
                }
            }
            for (int m = 8 * Q; m < W / 2; ++m) {
                f[0][j][m] = row[2 * m];
                f[1][j][m] = row[2 * m + 1];
            }
        } else {
            float t[W];
            image.fetch(r, c0, W, t);
            for (int m = 0; m < W / 2; ++m) {
                f[0][j][m] = t[2 * m];
                f[1][j][m] = t[2 * m + 1];
            }
        }
    }
}

// Stage 1 for the cells of block (bx, by): cells 32 bx .. 32 bx + 31 and
// 16 by .. 16 by + 15, that is pixels (64 bx - 2 .., 32 by - 2 ..).  Samples
// outside the padded source read as 0 (they only feed cells past the
// image).  Every field is held split by column parity (see at), and every
// stage walks whole rows of it in vectors of eight same-parity columns:
// the estimates and the site values are computed at the red and blue
// sites only, the green-site weights at the greens only; the passes that
// need every column take both parities.  Where a row's span is not a
// multiple of eight the last vector overlaps the one before (recomputing
// the same values).
template <int pattern, int depth>
inline ORVA_BODY_INLINE void mgStage1Block(const MGStage1Args& a, const MirroredImage<uint16_t>& image, int64_t bx,
                                           int64_t by) {
    using Ph = MGPhase<pattern>;
    // Samples: pixels (ox - 9 .. ox + 72, oy - 9 .. oy + 40), 41 columns a
    // parity; gradients: pixels (ox - 4 .., oy - 4 ..), 72 columns; margin
    // region: pixels (ox - 2 .., oy - 2 ..), 68 columns.  One row stride
    // for all fields, so that the same row and column of any of them lie
    // at one offset from its start.
    constexpr int SW = 82, SHt = 50, FH = 40, EH = 36;
    constexpr int SS = 48, FS = SS, ES = SS;
    const int64_t ox = 64 * bx - 2, oy = 32 * by - 2;
    // Site parity of a margin-region row (its pixel row's parity is its own,
    // and so is a column's).
    auto siteParity = [](int j) ORVA_BODY_INLINE { return (j & 1) == Ph::py ? Ph::px : 1 - Ph::px; };

    // The padded source: rows inside the image straight from it, the others
    // fetched mirrored.
    alignas(32) float s[2][SHt][SS];
    loadByParity<SW>(image, ox - 9 + 12, oy - 9 + 12, s);
    // Both parities of a pass, each as a compile-time constant.
    auto bothParities = [](auto&& pass) ORVA_BODY_INLINE {
        pass(std::integral_constant<int, 0>{});
        pass(std::integral_constant<int, 1>{});
    };

    // Multiscale gradients, and where both lie under the flatness threshold
    // (a lane mask).
    alignas(32) float gh[2][FH][FS], gv[2][FH][FS];
    alignas(32) int32_t low[2][FH][FS];
    const float inv28 = 1.0f / 28.0f, th = 0.7f;
    bothParities([&](auto P) ORVA_BODY_INLINE {
        constexpr int p = decltype(P)::value;
        for (int j = 0; j < FH; ++j)
            forStarts<0, 8, 16, 24, 28>([&](auto M) ORVA_BODY_INLINE {
                const int m = M;
                auto r = [&](auto k) ORVA_BODY_INLINE { return lda<p + 5 + decltype(k)::value>(s, j + 5, m); };
                auto c = [&](int k) ORVA_BODY_INLINE { return lda<p + 5>(s, j + 5 + k, m); };
                using std::integral_constant;
                const vf32x8 h = 14.0f * (r(integral_constant<int, 1>{}) - r(integral_constant<int, -1>{})) -
                                 8.0f * (r(integral_constant<int, 2>{}) - r(integral_constant<int, -2>{})) +
                                 4.0f * (r(integral_constant<int, 3>{}) - r(integral_constant<int, -3>{})) -
                                 2.0f * (r(integral_constant<int, 4>{}) - r(integral_constant<int, -4>{})) +
                                 (r(integral_constant<int, 5>{}) - r(integral_constant<int, -5>{}));
                const vf32x8 gH = absf(h) * inv28;
                storeVector(&gh[p][j][m], gH);
                const vf32x8 v = 14.0f * (c(1) - c(-1)) - 8.0f * (c(2) - c(-2)) + 4.0f * (c(3) - c(-3)) -
                                 2.0f * (c(4) - c(-4)) + (c(5) - c(-5));
                const vf32x8 gV = absf(v) * inv28;
                storeVector(&gv[p][j][m], gV);
                storeVector(&low[p][j][m], (gH < th) & (gV < th));
            });
    });

    // Partial sums of the direction windows: four gradients along the row
    // ending at a column (columns 3 .. 71 of the gradient fields), three
    // along the row centred on it (columns 1 .. 68).
    alignas(32) float run4[2][FH][FS], run3[2][FH][FS];
    bothParities([&](auto P) ORVA_BODY_INLINE {
        constexpr int p = decltype(P)::value;
        auto r4 = [&](int j, auto M) ORVA_BODY_INLINE {
            const int m = M;
            storeVector(&run4[p][j][m], lda<p - 3>(gh, j, m) + lda<p - 2>(gh, j, m) + lda<p - 1>(gh, j, m) +
                                            lda<p>(gh, j, m));
        };
        auto r3 = [&](int j, auto M) ORVA_BODY_INLINE {
            const int m = M;
            storeVector(&run3[p][j][m], lda<p - 1>(gv, j, m) + lda<p>(gv, j, m) + lda<p + 1>(gv, j, m));
        };
        for (int j = 0; j < FH; ++j) {
            if constexpr (p == 0) {
                forStarts<2, 10, 18, 26, 28>([&](auto M) ORVA_BODY_INLINE { r4(j, M); });
                forStarts<1, 9, 17, 25, 27>([&](auto M) ORVA_BODY_INLINE { r3(j, M); });
            } else {
                forStarts<1, 9, 17, 25, 28>([&](auto M) ORVA_BODY_INLINE { r4(j, M); });
                forStarts<0, 8, 16, 24, 26>([&](auto M) ORVA_BODY_INLINE { r3(j, M); });
            }
        }
    });

    // 5x5 sums of both fields around every pixel of the margin region: five
    // sums along the row (the window sums above, extended by the next
    // gradients: the same additions in the same order), then the five rows.
    alignas(32) float rowH[2][FH][ES], rowV[2][FH][ES];
    alignas(32) float boxH[2][EH][ES], boxV[2][EH][ES];
    bothParities([&](auto P) ORVA_BODY_INLINE {
        constexpr int p = decltype(P)::value;
        for (int j = 0; j < FH; ++j)
            forStarts<0, 8, 16, 24, 26>([&](auto M) ORVA_BODY_INLINE {
                const int m = M;
                storeVector(&rowH[p][j][m], lda<p + 3>(run4, j, m) + lda<p + 4>(gh, j, m));
                storeVector(&rowV[p][j][m], lda<p + 1>(run3, j, m) + lda<p + 3>(gv, j, m) + lda<p + 4>(gv, j, m));
            });
        for (int j = 0; j < EH; ++j)
            forStarts<0, 8, 16, 24, 26>([&](auto M) ORVA_BODY_INLINE {
                const int m = M;
                auto h = [&](int k) ORVA_BODY_INLINE { return ldf(&rowH[p][j + k][m]); };
                storeVector(&boxH[p][j][m], h(0) + h(1) + h(2) + h(3) + h(4));
                auto v = [&](int k) ORVA_BODY_INLINE { return ldf(&rowV[p][j + k][m]); };
                storeVector(&boxV[p][j][m], v(0) + v(1) + v(2) + v(3) + v(4));
            });
    });

    // Combined green estimate at the red and blue sites of the margin
    // region: gt[j][m] is the site in column 2 m + (site parity of row j).
    // Pixel (ox - 2 + i, oy - 2 + j) is sample (i + 7, j + 7).
    alignas(32) float gt[EH][ES];
    for (int j = 0; j < EH; ++j) {
        auto row = [&](auto P) ORVA_BODY_INLINE {
            constexpr int p = decltype(P)::value;
            forStarts<0, 8, 16, 24, 26>([&](auto M) ORVA_BODY_INLINE {
                const int m = M;
                auto r = [&](auto k) ORVA_BODY_INLINE { return lda<p + 7 + decltype(k)::value>(s, j + 7, m); };
                auto c = [&](int k) ORVA_BODY_INLINE { return lda<p + 7>(s, j + 7 + k, m); };
                using std::integral_constant;
                // The samples are integers below 2^16 and every coefficient a
                // multiple of 1/16, so every partial sum of these estimates
                // is a multiple of 1/16 below 2^18: exact in a float, in any
                // order.  The symmetric pairs are therefore added first.
                const vf32x8 eh = quantiseLanes<depth>(
                    0.0625f * (r(integral_constant<int, -3>{}) + r(integral_constant<int, 3>{})) +
                    0.4375f * (r(integral_constant<int, -1>{}) + r(integral_constant<int, 1>{})) +
                    0.5f * r(integral_constant<int, 0>{}) -
                    0.25f * (r(integral_constant<int, -2>{}) + r(integral_constant<int, 2>{})));
                const vf32x8 ev = quantiseLanes<depth>(0.0625f * (c(-3) + c(3)) + 0.4375f * (c(-1) + c(1)) +
                                                       0.5f * c(0) - 0.25f * (c(-2) + c(2)));
                const vf32x8 sh = ldf(&boxH[p][j][m]), sv = ldf(&boxV[p][j][m]);
                const vf32x8 wh = 1.0f / (sh * sh * sh + kEps);
                const vf32x8 wv = 1.0f / (sv * sv * sv + kEps);
                storeVector(&gt[j][m], quantiseLanes<depth>((wh * eh + wv * ev) / (wh + wv + kEps)));
            });
        };
        if (siteParity(j) == 0) row(std::integral_constant<int, 0>{});
        else row(std::integral_constant<int, 1>{});
    }

    const uint64_t fp = 2 * uint64_t(a.greenSitePitch), hp = 2 * uint64_t(a.horizontalPitch),
                   vp = 2 * uint64_t(a.verticalPitch), gp = 2 * uint64_t(a.greenPitch),
                   dp = 2 * uint64_t(a.dstPitchWords);
    uint16_t* gR = reinterpret_cast<uint16_t*>(a.greenAtRed);
    uint16_t* gB = reinterpret_cast<uint16_t*>(a.greenAtBlue);
    uint16_t* dstG = reinterpret_cast<uint16_t*>(a.dstGreen);
    const int64_t w = 2 * int64_t(a.dstWidthWords), h = a.dstHeight;
    // The planes of large frames bypass the caches: stage 2 reads them long
    // after they would have been evicted.
    const bool streamPlanes = uint64_t(a.dstPitchWords) * 4 * uint64_t(h) >= kStreamOutputBytes;
    auto put = [&](auto* d, const auto& v) ORVA_BODY_INLINE {
        if (streamPlanes) streamVector(d, v);
        else storeVector(d, v);
    };
    auto toSamples = [](const vf32x8& v) ORVA_BODY_INLINE {
        return __builtin_convertvector(__builtin_convertvector(v, vi32x8), vu16x8);
    };

    // The cells' rows of pixels: margin-region rows 2 .. 33, pixels ox ..
    // ox + 63 (positions 2 .. 65).  Each row holds one kind of site (red or
    // blue) and one kind of green (the cells' top or bottom green); cell t
    // of the block has its site at pixel ox + 2 t + sp and its green at
    // ox + 2 t + 1 - sp.
    for (int j = 2; j < 34; ++j) {
        const int cy = (j - 2) >> 1, ly = (j - 2) & 1;
        const bool redRow = ly == Ph::py;
        const int64_t pcy = 16 * by + cy, pcx0 = 32 * bx;
        float* hw0 = a.horizontalWeight[redRow ? 0 : 1] + uint64_t(pcy) * hp + uint64_t(pcx0);
        float* hw1 = a.horizontalWeight[redRow ? 2 : 3] + uint64_t(pcy) * hp + uint64_t(pcx0);
        float* vw0 = a.verticalWeight[redRow ? 0 : 1] + uint64_t(pcy) * vp + uint64_t(pcx0);
        float* vw1 = a.verticalWeight[redRow ? 2 : 3] + uint64_t(pcy) * vp + uint64_t(pcx0);
        float* gwH = a.greenSiteWeight[ly == 0 ? 0 : 1] + uint64_t(pcy) * fp + uint64_t(pcx0);
        float* gwV = a.greenSiteWeight[ly == 0 ? 2 : 3] + uint64_t(pcy) * fp + uint64_t(pcx0);
        uint16_t* gg = (redRow ? gR : gB) + uint64_t(pcy) * gp + uint64_t(pcx0);
        const int64_t y = oy - 2 + j;
        const bool inside = y >= 0 && y < h;
        uint16_t* d = dstG + uint64_t(inside ? y : 0) * dp;
        auto cells = [&](auto SP) ORVA_BODY_INLINE {
            constexpr int sp = decltype(SP)::value, gq = 1 - sp;
            // Site t: position i = 2 t + sp + 2 of the margin region, column
            // fi = i + 2 of the gradient fields, sample column i + 7.
            alignas(32) float gOut[32], weights[6][32];
            const int fj = j + 2;
            for (int t = 0; t < 32; t += kLanes) {
                auto R4w = [&](int dj) ORVA_BODY_INLINE { return lda<sp + 4>(run4, fj + dj, t); };
                auto R4e = [&](int dj) ORVA_BODY_INLINE { return lda<sp + 7>(run4, fj + dj, t); };
                auto R3 = [&](int dj) ORVA_BODY_INLINE { return lda<sp + 4>(run3, fj + dj, t); };
                const vf32x8 west = (R4w(-1) + R4w(0)) + R4w(1);
                const vf32x8 east = (R4e(-1) + R4e(0)) + R4e(1);
                const vf32x8 north = ((R3(-3) + R3(-2)) + R3(-1)) + R3(0);
                const vf32x8 south = ((R3(0) + R3(1)) + R3(2)) + R3(3);
                const vf32x8 wW = 1.0f / (west * west + kEps);
                const vf32x8 wE = 1.0f / (east * east + kEps);
                const vf32x8 wN = 1.0f / (north * north + kEps);
                const vf32x8 wS = 1.0f / (south * south + kEps);
                auto lowAt = [&](auto K, int row) ORVA_BODY_INLINE {
                    return loadVector<vi32x8>(at<decltype(K)::value>(low, row, t));
                };
                using std::integral_constant;
                const vi32x8 flat = lowAt(integral_constant<int, sp + 4>{}, fj) &
                                    lowAt(integral_constant<int, sp + 3>{}, fj) &
                                    lowAt(integral_constant<int, sp + 5>{}, fj) &
                                    lowAt(integral_constant<int, sp + 4>{}, fj - 1) &
                                    lowAt(integral_constant<int, sp + 4>{}, fj + 1);
                const vf32x8 sL = lda<sp + 8>(s, j + 7, t), sC = lda<sp + 9>(s, j + 7, t),
                             sR = lda<sp + 10>(s, j + 7, t);
                const vf32x8 sU = lda<sp + 9>(s, j + 6, t), sD = lda<sp + 9>(s, j + 8, t);
                const vf32x8 sUU = lda<sp + 9>(s, j + 5, t), sDD = lda<sp + 9>(s, j + 9, t);
                const vf32x8 sLL = lda<sp + 7>(s, j + 7, t), sRR = lda<sp + 11>(s, j + 7, t);
                const vf32x8 flatG = quantiseLanes<depth>(0.25f * (sL + sR + sU + sD));
                const vf32x8 T = wN + wS + wW + wE + kEps;
                const vf32x8 D00 = ldf(&gt[j][t + 1]) - sC;
                const vf32x8 DN = ldf(&gt[j - 2][t + 1]) - sUU, DS = ldf(&gt[j + 2][t + 1]) - sDD;
                const vf32x8 DW = ldf(&gt[j][t]) - sLL, DE = ldf(&gt[j][t + 2]) - sRR;
                const vf32x8 G = quantiseLanes<depth>(sC + 0.7f * D00 + (0.3f * wN / T) * DN + (0.3f * wW / T) * DW +
                                                      (0.3f * wE / T) * DE + (0.3f * wS / T) * DS);
                const vf32x8 g = flat ? flatG : G;
                storeVector(&gOut[t], g);
                storeVector(&weights[0][t], wW);
                storeVector(&weights[1][t], wE);
                storeVector(&weights[2][t], wN);
                storeVector(&weights[3][t], wS);
                // The green-site weights of the cells' greens.
                const vf32x8 bH = lda<gq + 2>(boxH, j, t), bV = lda<gq + 2>(boxV, j, t);
                storeVector(&weights[4][t], 1.0f / (bH * bH * bH + kEps));
                storeVector(&weights[5][t], 1.0f / (bV * bV * bV + kEps));
                // Destination green of the row's pixels: the final green at
                // the sites, the sample at the greens.
                if (inside && ox >= 0 && ox + 64 <= w) {
                    const vu16x8 site16 = toSamples(g), green16 = toSamples(lda<gq + 9>(s, j + 7, t));
                    const vu16x8 a8 = sp == 0 ? site16 : green16, b8 = sp == 0 ? green16 : site16;
                    storeVector(d + ox + 2 * t, __builtin_shufflevector(a8, b8, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5,
                                                                         13, 6, 14, 7, 15));
                }
            }
            // The planes' rows, each written whole before the next: streamed
            // stores then fill whole lines.
            float* const planes[6] = {hw0, hw1, vw0, vw1, gwH, gwV};
            for (int q = 0; q < 6; ++q)
                for (int t = 0; t < 32; t += kLanes) put(planes[q] + t, ldf(&weights[q][t]));
            for (int t = 0; t < 32; t += kLanes) put(gg + t, toSamples(ldf(&gOut[t])));
            if (inside && !(ox >= 0 && ox + 64 <= w)) {
                const int64_t k0 = std::max<int64_t>(0, -ox), k1 = std::min<int64_t>(64, w - ox);
                for (int64_t k = k0; k < k1; ++k)
                    d[ox + k] = uint16_t(int32_t((k & 1) == sp ? gOut[k >> 1] : s[(k + 9) & 1][j + 7][(k + 9) >> 1]));
            }
        };
        if (siteParity(j) == 0) cells(std::integral_constant<int, 0>{});
        else cells(std::integral_constant<int, 1>{});
    }
    if (streamPlanes) streamFence();
}

// Stage 2 of a block that lies in neither the last grid column nor the
// last grid row, from its samples of pixels (X0 - 2 .., Y0 - 2 ..), X0 =
// 64 bx, Y0 = 32 by.  Pixel x of a row is x = X0 - 2 + 2m + lx: the
// cell column 32 bx + m and the parity lx.  The samples are split by
// column parity, so that a row's sites (and its greens) are consecutive
// cells; every stage then takes eight cells a vector, with the scalar
// walk's expressions in its order.
template <int pattern, int depth>
inline ORVA_BODY_INLINE void mgStage2Interior(const MGStage2Args& a, const MirroredImage<uint16_t>& image,
                                              int64_t bx, int64_t by) {
    using Ph = MGPhase<pattern>;
    constexpr int SH = 36, SW = 68, CM = 48;  // cells of a row: m in 0 .. 41 read, the rest zero
    const int64_t X0 = 64 * bx, Y0 = 32 * by;
    const uint64_t k0 = uint64_t(32 * bx);
    // The samples of pixels (X0 - 2 .., Y0 - 2 ..) by column parity: rows
    // inside the image straight from it, the others fetched mirrored (the
    // padded source holds 12 pixels beyond every edge of the image).
    alignas(32) float P[2][SH][CM];
    loadByParity<SW>(image, X0 - 2 + 12, Y0 - 2 + 12, P);
    const uint16_t* gRp = reinterpret_cast<const uint16_t*>(a.greenAtRed);
    const uint16_t* gBp = reinterpret_cast<const uint16_t*>(a.greenAtBlue);
    const uint64_t gp = 2 * uint64_t(a.greenPitch);
    auto cell = [](int64_t v) ORVA_BODY_INLINE { return uint64_t((v + 2) >> 1); };
    // The greens at the red and blue sites of cell rows 16 by .. 16 by + 17,
    // cells k0 .. k0 + 47, as floats: every row is read by up to three
    // pixel rows of each stage below.
    constexpr int GH = 18;
    alignas(32) float greenRed[GH][CM], greenBlue[GH][CM];
    const uint64_t c0 = uint64_t(16 * by);
    for (int i = 0; i < GH; ++i) {
        const uint16_t* rp = gRp + (c0 + i) * gp + k0;
        const uint16_t* bp = gBp + (c0 + i) * gp + k0;
        __builtin_prefetch(rp + 64);
        __builtin_prefetch(bp + 64);
        for (int m = 0; m < CM; m += kLanes) {
            auto f = [](const uint16_t* p) ORVA_BODY_INLINE {
                return __builtin_convertvector(__builtin_convertvector(loadVector<vu16x8>(p), vi32x8), vf32x8);
            };
            storeVector(&greenRed[i][m], f(rp + m));
            storeVector(&greenBlue[i][m], f(bp + m));
        }
    }
    auto greens = [](const float* p) ORVA_BODY_INLINE { return ldf(p); };

    // Red at the blue sites and blue at the red sites of rows Y0 - 1 ..
    // Y0 + 32, columns X0 - 1 .. X0 + 64: O[j][m], j the staged row, for the
    // site of cell m.
    alignas(32) float O[SH][CM];
    for (int j = 1; j < SH - 1; ++j) {
        const int64_t y = Y0 - 2 + j;
        const bool red = (y & 1) == Ph::py;
        const int sp = red ? Ph::px : 1 - Ph::px, op = 1 - sp;
        const int idx = red ? 0 : 1;
        const uint64_t c = cell(y);
        const float* hW = a.horizontalWeight[idx] + c * a.horizontalPitch + k0;
        const float* hE = a.horizontalWeight[idx + 2] + c * a.horizontalPitch + k0;
        const float* vN = a.verticalWeight[idx] + c * a.verticalPitch + k0;
        const float* vS = a.verticalWeight[idx + 2] + c * a.verticalPitch + k0;
        const float* own = (red ? greenRed : greenBlue)[c - c0];
        const float* up = (red ? greenBlue : greenRed)[cell(y - 1) - c0];
        const float* down = (red ? greenBlue : greenRed)[cell(y + 1) - c0];
        // The sites from X0 - 1: cells from 1 - sp; the diagonal sites of the
        // other colour lie in cells m + sp - 1 and m + sp.
        // What the next block along the grid row reads of these rows: cells
        // from 32 on (those below 41 are this block's too).
        for (const float* q : {hW, hE, vN, vS}) {
            __builtin_prefetch(q + 48);
            __builtin_prefetch(q + 64);
        }
        for (int m = 1 - sp; m < 1 - sp + 40; m += kLanes) {
            const vf32x8 wW = ldf(hW + m), wE = ldf(hE + m), wN = ldf(vN + m), wS = ldf(vS + m);
            const vf32x8 r = 1.0f / (2.0f * wW + 2.0f * wE + 2.0f * wN + 2.0f * wS);
            const int kl = m + sp - 1, kr = m + sp;
            const vf32x8 dUL = greens(up + kl) - ldf(&P[op][j - 1][kl]);
            const vf32x8 dDL = greens(down + kl) - ldf(&P[op][j + 1][kl]);
            const vf32x8 dUR = greens(up + kr) - ldf(&P[op][j - 1][kr]);
            const vf32x8 dDR = greens(down + kr) - ldf(&P[op][j + 1][kr]);
            storeVector(&O[j][m], quantiseLanes<depth>(greens(own + m) - (wW + wN) * r * dUL -
                                                       (wW + wS) * r * dDL - (wE + wN) * r * dUR -
                                                       (wE + wS) * r * dDR));
        }
    }

    uint16_t* redPlane = reinterpret_cast<uint16_t*>(a.dstRed);
    uint16_t* bluePlane = reinterpret_cast<uint16_t*>(a.dstBlue);
    const uint64_t dp = 2 * uint64_t(a.dstPitchWords);
    const bool stream = uint64_t(dp) * 2 * uint64_t(a.dstHeight) >= kStreamOutputBytes &&
                        ((reinterpret_cast<uintptr_t>(redPlane) | reinterpret_cast<uintptr_t>(bluePlane) |
                          uintptr_t(2 * dp)) & 15) == 0;
    auto toSamples = [](const vf32x8& v) ORVA_BODY_INLINE {
        return __builtin_convertvector(__builtin_convertvector(v, vi32x8), vu16x8);
    };
    for (int j = 2; j < SH - 2; ++j) {
        const int64_t y = Y0 - 2 + j;
        const bool redRow = (y & 1) == Ph::py;
        const int sp = redRow ? Ph::px : 1 - Ph::px, gq = 1 - sp;
        const bool top = (y & 1) == 0;
        const uint64_t c = cell(y);
        const float* wH = a.greenSiteWeight[top ? 0 : 1] + c * a.greenSitePitch + k0;
        const float* wV = a.greenSiteWeight[top ? 2 : 3] + c * a.greenSitePitch + k0;
        const float* gRow = (redRow ? greenRed : greenBlue)[c - c0];
        const float* gUp = (redRow ? greenBlue : greenRed)[cell(y - 1) - c0];
        const float* gDown = (redRow ? greenBlue : greenRed)[cell(y + 1) - c0];
        uint16_t* rd = redPlane + uint64_t(y) * dp + uint64_t(X0);
        uint16_t* bl = bluePlane + uint64_t(y) * dp + uint64_t(X0);
        // The next block's weights of the row: cells 33 .. 64.
        for (const float* q : {wH, wV}) {
            __builtin_prefetch(q + 48);
            __builtin_prefetch(q + 64);
        }
        // Cells 1 .. 32 hold the row's pixels X0 .. X0 + 63.
        for (int m = 1; m < 33; m += kLanes) {
            // The site of the cell: the sample and the other colour.
            const vf32x8 site = ldf(&P[sp][j][m]), other = ldf(&O[j][m]);
            // The green of the cell; beside it sites of this row's colour
            // (cells m - sp and m - sp + 1), above and below the other colour's.
            const vf32x8 wh = ldf(wH + m), wv = ldf(wV + m), s0 = ldf(&P[gq][j][m]);
            const int kl = m - sp, kr = m - sp + 1;
            const vf32x8 gl = greens(gRow + kl), gr = greens(gRow + kr);
            const vf32x8 gu = greens(gUp + m), gd = greens(gDown + m);
            const vf32x8 hSl = gl - ldf(&P[sp][j][kl]), hSr = gr - ldf(&P[sp][j][kr]);
            const vf32x8 hOl = gl - ldf(&O[j][kl]), hOr = gr - ldf(&O[j][kr]);
            const vf32x8 vSu = gu - ldf(&P[gq][j - 1][m]), vSd = gd - ldf(&P[gq][j + 1][m]);
            const vf32x8 vOu = gu - ldf(&O[j - 1][m]), vOd = gd - ldf(&O[j + 1][m]);
            const vf32x8 den = 2.0f * wh + 2.0f * wv + kEps;
            vf32x8 gRed, gBlue;
            if (redRow) {
                gRed = quantiseLanes<depth>(s0 - (wh * (hSl + hSr) + wv * (vOu + vOd)) / den);
                gBlue = quantiseLanes<depth>(s0 - (wh * (hOl + hOr) + wv * (vSu + vSd)) / den);
            } else {
                gRed = quantiseLanes<depth>(s0 - (wh * (hOl + hOr) + wv * (vSu + vSd)) / den);
                gBlue = quantiseLanes<depth>(s0 - (wh * (hSl + hSr) + wv * (vOu + vOd)) / den);
            }
            const vf32x8 sRed = redRow ? site : other, sBlue = redRow ? other : site;
            // Pixel pairs (site, green) or (green, site) as 16 samples.
            auto pairs = [&](const vf32x8& siteV, const vf32x8& greenV) ORVA_BODY_INLINE {
                const vu16x8 a8 = toSamples(sp == 0 ? siteV : greenV), b8 = toSamples(sp == 0 ? greenV : siteV);
                return __builtin_shufflevector(a8, b8, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
            };
            const vu16x16 outR = pairs(sRed, gRed), outB = pairs(sBlue, gBlue);
            const int at = 2 * (m - 1);
            if (stream) {
                streamVector(rd + at, outR);
                streamVector(bl + at, outB);
            } else {
                storeVector(rd + at, outR);
                storeVector(bl + at, outB);
            }
        }
    }
    if (stream) streamFence();
}

// Stage 2 for pixels 64 bx .. 64 bx + 63 of rows 32 by .. 32 by + 31.  The
// block's source samples (and a margin of 2) are staged as floats; each row
// is walked by the parity of its sites, so no pixel tests its kind.
template <int pattern, int depth>
inline ORVA_BODY_INLINE void mgStage2Block(const MGStage2Args& a, const MirroredImage<uint16_t>& image, int64_t bx,
                                           int64_t by, bool interior) {
    using Ph = MGPhase<pattern>;
    const int64_t w = 2 * int64_t(a.dstWidthWords), h = a.dstHeight;
    const int64_t X0 = 64 * bx, X1 = std::min<int64_t>(X0 + 64, w);
    const int64_t Y0 = 32 * by, Y1 = std::min<int64_t>(Y0 + 32, h);
    if (X0 >= X1 || Y0 >= Y1) return;

    const uint16_t* gRp = reinterpret_cast<const uint16_t*>(a.greenAtRed);
    const uint16_t* gBp = reinterpret_cast<const uint16_t*>(a.greenAtBlue);
    const uint64_t gp = 2 * uint64_t(a.greenPitch);

    if (interior) {
        mgStage2Interior<pattern, depth>(a, image, bx, by);
        return;
    }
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
            mgStage1Block<pattern, depth>(a, image, b.blockIdx.x, b.blockIdx.y);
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
            mgStage1Block<pattern, depth>(a, image, b.blockIdx.x, b.blockIdx.y);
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
        // Blocks of neither the last grid column nor the last grid row: whole
        // rows of cells, no bounds.
        const bool interior = b.blockIdx.x + 1 < b.gridDim.x && b.blockIdx.y + 1 < b.gridDim.y;
        runForCpu([&]() ORVA_BODY_INLINE {
            mgStage2Block<pattern, depth>(a, image, b.blockIdx.x, b.blockIdx.y, interior);
        });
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
