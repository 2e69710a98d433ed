// The lifting kernels of both wavelets: one block transforms a strip of 64
// columns, walking down it in windows of R rows.  Each window is read with
// the apron of neighbouring samples its lifting steps need; samples outside
// the plane come from whole-sample symmetric extension, folded as often as
// a short plane needs, so nothing outside the plane is read.  The apron
// rows one window shares with the next are carried over in the block, not
// read again.
//
// Every value is computed as in a lifting of the whole plane: the sum of
// the two neighbours first, then the product with the constant, then the
// addition, in single precision.  Extension and lifting commute exactly
// (the sums are symmetric), so the aprons change no bit of the result.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpudispatch.h"
#include "denoiselaunch.h"
#include "dwt.h"

namespace dwt_lifting {

// Whole-sample symmetric extension of index p into [0, n): x[-i] = x[i],
// x[n - 1 + i] = x[n - 1 - i], repeated for short sequences.
inline int32_t fold(int32_t p, int32_t n) {
    if (n <= 1) return 0;
    while (p < 0 || p >= n) p = p < 0 ? -p : 2 * (n - 1) - p;
    return p;
}

// One lifting step: the samples of one parity take c times the sum of
// their two neighbours (plus a constant inside the sum for the CDF 5/3
// update).
struct Step {
    bool odd;    // the step updates the odd (high-pass) samples
    float c;
    bool add2;   // (left + right + 2.0) instead of (left + right)
};

// CDF 5/3: predict, update.
struct Cdf53 {
    static constexpr int R = 8;                 // window rows
    static constexpr int FL = 2, FR = 1;        // forward apron (left/above, right/below)
    static constexpr int IL = 2, IR = 2;        // inverse apron
    static constexpr uint32_t forwardShared = 3096, inverseShared = 3096;
    static constexpr bool scaled = false;
    static constexpr float lowNorm = 1.0f, highNorm = 1.0f;  // not applied
    static constexpr int nSteps = 2;
    static constexpr Step forward[nSteps] = {{true, -0.5f, false}, {false, 0.25f, true}};
    static constexpr Step inverse[nSteps] = {{false, -0.25f, true}, {true, 0.5f, false}};
};

// CDF 9/7: four steps, then the normalisation of both outputs.
struct Cdf97 {
    static constexpr int R = 6;
    static constexpr int FL = 4, FR = 3;
    static constexpr int IL = 4, IR = 4;
    static constexpr uint32_t forwardShared = 3856, inverseShared = 3856;
    static constexpr bool scaled = true;
    static constexpr float alpha = -1.5861343145f, beta = -0.0529801175f;
    static constexpr float gamma = 0.8829110861f, delta = 0.4435068667f;
    static constexpr float lowNorm = 0.8128930926f, highNorm = 1.2301740646f;
    static constexpr int nSteps = 4;
    static constexpr Step forward[nSteps] = {
        {true, alpha, false}, {false, beta, false}, {true, gamma, false}, {false, delta, false}};
    static constexpr Step inverse[nSteps] = {
        {false, -delta, false}, {true, -gamma, false}, {false, -beta, false}, {true, -alpha, false}};
};

// A step on the de-interleaved samples of one row (horizontal lifting):
// s[i] at position 2i, d[i] at 2i + 1 of the window, for i in [0, N) with N
// a multiple of 8 (whole vectors).  The samples at the window's two ends
// take padding (s[N], d[-1]) as a neighbour; like every sample near the
// window's ends they lie outside what the block writes.  Parity, constant
// term and length are known at compile time, so each loop is a plain
// vector loop.
template <int N, bool Odd, bool Add2>
inline void liftLine(float* __restrict s, float* __restrict d, float c) {
    static_assert(N % 8 == 0, "whole vectors");
    if constexpr (Odd) {
        for (int i = 0; i < N; ++i) {
            if constexpr (Add2)
                d[i] = d[i] + c * ((s[i] + s[i + 1]) + 2.0f);
            else
                d[i] = d[i] + c * (s[i] + s[i + 1]);
        }
    } else {
        for (int i = 0; i < N; ++i) {
            if constexpr (Add2)
                s[i] = s[i] + c * ((d[i - 1] + d[i]) + 2.0f);
            else
                s[i] = s[i] + c * (d[i - 1] + d[i]);
        }
    }
}
template <class Wv, bool Forward, int N, int I = 0>
inline void liftLineAll(float* __restrict s, float* __restrict d) {
    if constexpr (I < Wv::nSteps) {
        constexpr Step st = Forward ? Wv::forward[I] : Wv::inverse[I];
        liftLine<N, st.odd, st.add2>(s, d, st.c);
        liftLineAll<Wv, Forward, N, I + 1>(s, d);
    }
}

template <int N>
inline void scaleLine(float* __restrict v, float f) {
    for (int i = 0; i < N; ++i) v[i] = v[i] * f;
}

// The de-interleaved samples of one row: n of each (rounded up to whole
// vectors), with zeroed padding on both sides for the steps at the ends.
template <int NH>
struct LineBuffers {
    static constexpr int NV = (NH + 7) / 8 * 8;
    alignas(32) float sBuf[NV + 16] = {};
    alignas(32) float dBuf[NV + 16] = {};
    float* s() { return sBuf + 8; }
    float* d() { return dBuf + 8; }
};

// Column window of a block: positions [x0 - left, x0 - left + nc) folded
// into the plane.
template <int NC>
struct Columns {
    int32_t base;     // position of window column 0
    bool contiguous;  // no column folded: window column c is plane column base + c
    int32_t index[NC];  // set only when not contiguous
    Columns(int32_t x0, int left, int32_t w) : base(x0 - left), contiguous(base >= 0 && base + NC <= w) {
        if (!contiguous)
            for (int c = 0; c < NC; ++c) index[c] = fold(base + c, w);
    }
};

// A fixed number of floats (a loop the compiler vectorises; small block
// copies are slower through the string instructions).
template <int Count>
inline void copyFloats(float* __restrict dst, const float* __restrict src) {
#pragma GCC unroll 4
    for (int i = 0; i < Count; ++i) dst[i] = src[i];
}

// The strip of a row that a later pair of rows will read: rows lie a
// plane width apart, which the hardware's own prefetch does not follow.
template <int NC>
inline void prefetchRow(const float* plane, int64_t rowStart, int32_t first) {
    const float* p = plane + rowStart + first;
    for (int c = 0; c < NC; c += 16) __builtin_prefetch(p + c);
    __builtin_prefetch(p + NC - 1);
}

// Band pointers of one level of a w x h input.
struct Bands {
    float *ll, *hl, *lh, *hh;
    int32_t sw, dw, sh, dh;  // low and high widths, low and high heights
    Bands(float* base, int32_t w, int32_t h)
        : sw((w + 1) / 2), dw(w / 2), sh((h + 1) / 2), dh(h / 2) {
        ll = base;
        hl = ll + int64_t(sw) * sh;
        lh = hl + int64_t(dw) * sh;
        hh = lh + int64_t(sw) * dh;
    }
};

// One step on a row of the vertical pass: row += c * (up + down).
template <int NC, bool Add2>
inline void liftRow(float* __restrict row, const float* __restrict up, const float* __restrict dn, float c) {
    for (int i = 0; i < NC; ++i) {
        if constexpr (Add2)
            row[i] = row[i] + c * ((up[i] + dn[i]) + 2.0f);
        else
            row[i] = row[i] + c * (up[i] + dn[i]);
    }
}

// The rows of a block's vertical pass in flight: 8 rows of the position
// grid, row p in slot p mod 8, in the block's shared memory.
template <int NC>
struct RowRing {
    float* base;
    float* operator()(int32_t p) const { return base + (p & 7) * NC; }
};

// The arguments of both kernels.
struct LevelArgs {
    const float* in;
    float* out;
    int32_t w, h, steps;
    float k, invK;
};

// The strip of one block: 64 columns from x0, rows [y0, y1).
struct Strip {
    int32_t x0, y0, y1;
    Strip(const gpurt::BlockIdx& b, int32_t windowRows, const LevelArgs& a)
        : x0(int32_t(b.blockIdx.x) * 64),
          y0(int32_t(b.blockIdx.y) * windowRows * a.steps),
          y1(std::min<int32_t>(y0 + windowRows * a.steps, a.h)) {}
    bool empty(const LevelArgs& a) const { return x0 >= a.w || y0 >= a.h; }
};

// Forward kernel: input plane w x h into the four bands at out.
//
// The vertical pass streams down the strip two rows at a time: with rows
// q and q + 1 read, step i lifts position q - 1 - i (its neighbours are
// complete), so rows q - 1 - n and q - n are finished (n steps) and go
// through the horizontal pass into the bands.  The rows still in flight at
// the end of a window are the apron carried into the next one.
template <class Wv>
struct ForwardKernel : LevelArgs {
    static constexpr int windowRows = Wv::R;
    static constexpr uint32_t sharedBytes = Wv::forwardShared;
    static constexpr int AL = Wv::FL, AR = Wv::FR;
    static constexpr int NC = ((64 + AL + AR) + 1) & ~1;  // even: s and d alike
    static constexpr int NH = NC / 2;
    static constexpr int N = Wv::nSteps;
    static_assert(AL == N && AL % 2 == 0, "the strip starts at an even position, one row a step above");
    static_assert(8 * NC * sizeof(float) <= Wv::forwardShared, "the rows in flight fit the block's shared memory");

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b); });
    }

    ORVA_BODY_INLINE void body(const gpurt::BlockIdx& b) const {
        const Strip strip(b, Wv::R, *this);
        if (strip.empty(*this)) return;
        const int32_t x0 = strip.x0, y0 = strip.y0, y1 = strip.y1;
        const Columns<NC> cols(x0, AL, w);
        const Bands bands(out, w, h);
        const RowRing<NC> row{static_cast<float*>(b.shared)};
        LineBuffers<NH> lines;
        float* const s = lines.s();
        float* const d = lines.d();
        const float low = Wv::scaled ? k * Wv::lowNorm : 1.0f;
        const float high = Wv::scaled ? invK * Wv::highNorm : 1.0f;
        const int32_t start = y0 - AL;

        // The windows of R rows follow one another without a seam: the rows
        // in flight when one window's last row is out are where the next
        // window's lifting goes on.
        for (int32_t q = start; q - 1 - N < y1; q += 2) {
            prefetchRow(in, fold(q + 6, h), cols);
            prefetchRow(in, fold(q + 7, h), cols);
            loadRow(row(q), fold(q, h), cols);
            loadRow(row(q + 1), fold(q + 1, h), cols);
            if (h > 1) {
                liftRows<0>(row, q, start);
            }
            for (int32_t y = std::max(q - 1 - N, y0); y <= q - N && y < y1; ++y) {
                const bool lowRow = (y & 1) == 0;
                const float vertical = h > 1 ? (lowRow ? low : high) : k;  // a column of one sample: k
                horizontal(row(y), s, d, vertical, low, high);
                float* sOut = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
                float* dOut = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
                storeRow(sOut, dOut, s, d, x0, bands);
            }
        }
    }

    // Step I lifts position q - 1 - I once its neighbours are complete.
    template <int I>
    static void liftRows(const RowRing<NC>& row, int32_t q, int32_t start) {
        if constexpr (I < N) {
            if (q - 2 - 2 * I < start) return;
            constexpr Step st = Wv::forward[I];
            liftRow<NC, st.add2>(row(q - 1 - I), row(q - 2 - I), row(q - I), st.c);
            liftRows<I + 1>(row, q, start);
        }
    }

    void prefetchRow(const float* plane, int32_t y, const Columns<NC>& cols) const {
        dwt_lifting::prefetchRow<NC>(plane, int64_t(y) * w, std::max<int32_t>(0, std::min<int32_t>(cols.base, w - NC)));
    }

    void loadRow(float* dst, int32_t y, const Columns<NC>& cols) const {
        const float* src = in + int64_t(y) * w;
        if (cols.contiguous) {
            copyFloats<NC>(dst, src + cols.base);
        } else {
            for (int c = 0; c < NC; ++c) dst[c] = src[cols.index[c]];
        }
    }

    // The vertical normalisation of the row (9/7), then the horizontal pass.
    void horizontal(const float* row, float* s, float* d, float vertical, float low, float high) const {
        if (Wv::scaled) {
            for (int i = 0; i < NH; ++i) {
                s[i] = row[2 * i] * vertical;
                d[i] = row[2 * i + 1] * vertical;
            }
        } else {
            for (int i = 0; i < NH; ++i) {
                s[i] = row[2 * i];
                d[i] = row[2 * i + 1];
            }
        }
        if (w > 1) {
            liftLineAll<Wv, true, LineBuffers<NH>::NV>(s, d);
            if (Wv::scaled) {
                scaleLine<LineBuffers<NH>::NV>(s, low);
                scaleLine<LineBuffers<NH>::NV>(d, high);
            }
        } else if (Wv::scaled) {
            scaleLine<LineBuffers<NH>::NV>(s, k);  // a row of one sample
        }
    }

    void storeRow(float* sOut, float* dOut, const float* s, const float* d, int32_t x0, const Bands& bands) const {
        const int32_t k0 = x0 / 2;
        const int i0 = AL / 2;  // window index of output k0
        const int ns = std::min<int32_t>(32, bands.sw - k0);
        const int nd = std::min<int32_t>(32, bands.dw - k0);
        if (ns > 0) std::memcpy(sOut + k0, s + i0, sizeof(float) * ns);
        if (nd > 0) std::memcpy(dOut + k0, d + i0, sizeof(float) * nd);
    }
};

// Inverse kernel: the four bands at in back into the plane out (w x h).
//
// Each row of the position grid is first reconstructed horizontally (low
// rows from LL and HL, high rows from LH and HH) and normalised; the
// vertical pass then streams as in the forward kernel: with rows q and
// q + 1 in, step i undoes position q - i, and rows q - n + 1 and q - n + 2
// are finished.
template <class Wv>
struct InverseKernel : LevelArgs {
    static constexpr int windowRows = Wv::R;
    static constexpr uint32_t sharedBytes = Wv::inverseShared;
    static constexpr int AL = Wv::IL, AR = Wv::IR;
    static constexpr int NC = ((64 + AL + AR) + 1) & ~1;
    static constexpr int NH = NC / 2;
    static constexpr int N = Wv::nSteps;
    static_assert(AL % 2 == 0 && AL >= N - 1, "the strip starts at an even position above the steps' reach");
    static_assert(8 * NC * sizeof(float) <= Wv::inverseShared, "the rows in flight fit the block's shared memory");

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b); });
    }

    ORVA_BODY_INLINE void body(const gpurt::BlockIdx& b) const {
        const Strip strip(b, Wv::R, *this);
        if (strip.empty(*this)) return;
        const int32_t x0 = strip.x0, y0 = strip.y0, y1 = strip.y1;
        const Columns<NC> cols(x0, AL, w);
        const Bands bands(const_cast<float*>(in), w, h);
        const RowRing<NC> row{static_cast<float*>(b.shared)};
        LineBuffers<NH> lines;
        float* const s = lines.s();
        float* const d = lines.d();
        const float low = Wv::scaled ? invK * Wv::highNorm : 1.0f;
        const float high = Wv::scaled ? k * Wv::lowNorm : 1.0f;
        const int32_t ncols = std::min<int32_t>(64, w - x0);
        const int32_t start = y0 - AL;

        for (int32_t q = start; q - N + 1 < y1; q += 2) {
            prefetchBandRows(bands, fold(q + 6, h), cols);
            prefetchBandRows(bands, fold(q + 7, h), cols);
            horizontalRow(row(q), fold(q, h), cols, bands, s, d, h > 1 ? low : invK);
            horizontalRow(row(q + 1), fold(q + 1, h), cols, bands, s, d, h > 1 ? high : invK);
            if (h > 1) {
                liftRows<0>(row, q, start);
            }
            for (int32_t y = std::max(q - N + 1, y0); y <= q - N + 2 && y < y1; ++y)
                std::memcpy(out + int64_t(y) * w + x0, row(y) + AL, sizeof(float) * ncols);
        }
    }

    // Step I undoes position q - I once its neighbours are complete.
    template <int I>
    static void liftRows(const RowRing<NC>& row, int32_t q, int32_t start) {
        if constexpr (I < N) {
            if (q - 1 - 2 * I < start) return;
            constexpr Step st = Wv::inverse[I];
            liftRow<NC, st.add2>(row(q - I), row(q - I - 1), row(q - I + 1), st.c);
            liftRows<I + 1>(row, q, start);
        }
    }

    void prefetchBandRows(const Bands& bands, int32_t y, const Columns<NC>& cols) const {
        const bool lowRow = (y & 1) == 0;
        const int32_t k0 = std::max<int32_t>(0, cols.base / 2);
        if (bands.sw >= NH)
            dwt_lifting::prefetchRow<NH>(lowRow ? bands.ll : bands.lh, int64_t(y >> 1) * bands.sw,
                                         std::min<int32_t>(k0, bands.sw - NH));
        if (bands.dw >= NH)
            dwt_lifting::prefetchRow<NH>(lowRow ? bands.hl : bands.hh, int64_t(y >> 1) * bands.dw,
                                         std::min<int32_t>(k0, bands.dw - NH));
    }

    // Row y of the vertical position grid, reconstructed horizontally and
    // multiplied by its vertical normalisation (9/7).
    void horizontalRow(float* dst, int32_t y, const Columns<NC>& cols, const Bands& bands, float* s, float* d,
                       float vertical) const {
        const bool lowRow = (y & 1) == 0;
        const float* sRow = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
        const float* dRow = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
        if (cols.contiguous) {
            const int32_t k0 = cols.base / 2;
            copyFloats<NH>(s, sRow + k0);
            copyFloats<NH>(d, dRow + k0);
        } else {
            for (int i = 0; i < NH; ++i) {
                const int32_t fs = cols.index[2 * i], fd = cols.index[2 * i + 1];
                s[i] = (fs & 1) ? dRow[fs >> 1] : sRow[fs >> 1];
                d[i] = (fd & 1) ? dRow[fd >> 1] : sRow[fd >> 1];
            }
        }
        if (w > 1) {
            if (Wv::scaled) {
                scaleLine<LineBuffers<NH>::NV>(s, invK * Wv::highNorm);
                scaleLine<LineBuffers<NH>::NV>(d, k * Wv::lowNorm);
            }
            liftLineAll<Wv, false, LineBuffers<NH>::NV>(s, d);
        } else if (Wv::scaled) {
            scaleLine<LineBuffers<NH>::NV>(s, invK);
        }
        if (Wv::scaled) {
            for (int i = 0; i < NH; ++i) {
                dst[2 * i] = s[i] * vertical;
                dst[2 * i + 1] = d[i] * vertical;
            }
        } else {
            for (int i = 0; i < NH; ++i) {
                dst[2 * i] = s[i];
                dst[2 * i + 1] = d[i];
            }
        }
    }
};

// The level loops of both launchers; Kernel is the level's block body,
// made from its LevelArgs.
template <class Kernel>
void forwardLevels(float* plane, float* coefficients, int32_t w, int32_t h, int32_t levels, float k,
                   const char* label) {
    for (;;) {
        const DwtGrid g = dwtGrid(w, h, Kernel::windowRows);
        launchDenoiseBlocks(label, {g.gridX, g.gridY, 1}, {64, 1, 1}, Kernel::sharedBytes,
                            Kernel{{{plane, coefficients, w, h, int32_t(g.steps), k, 1.0f / k}}});
        if (levels < 2) return;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        copyLevel(plane, coefficients, int64_t(w) * h);
        --levels;
    }
}

template <class Kernel>
void inverseLevels(float* coefficients, float* plane, int32_t w, int32_t h, int32_t levels, float k,
                   const char* label) {
    if (levels > 1) {
        const int32_t lw = (w + 1) / 2, lh = (h + 1) / 2;
        inverseLevels<Kernel>(coefficients, plane, lw, lh, levels - 1, k, label);
        copyLevel(coefficients, plane, int64_t(lw) * lh);
    }
    const DwtGrid g = dwtGrid(w, h, Kernel::windowRows);
    launchDenoiseBlocks(label, {g.gridX, g.gridY, 1}, {64, 1, 1}, Kernel::sharedBytes,
                        Kernel{{{coefficients, plane, w, h, int32_t(g.steps), k, 1.0f / k}}});
}

}  // namespace dwt_lifting
