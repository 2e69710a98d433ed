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

#include "dwt.h"
#include "denoiselaunch.h"

namespace dwt_lifting {

// Whole-sample symmetric extension of index p into [0, n): x[-i] = x[i],
// x[n - 1 + i] = x[n - 1 - i], repeated for short sequences.
inline int32_t fold(int32_t p, int32_t n) {
    if (n <= 1) return 0;
    const int32_t period = 2 * (n - 1);
    p %= period;
    if (p < 0) p += period;
    return p < n ? p : period - p;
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

inline float liftSum(float a, float b, bool add2) { return add2 ? (a + b) + 2.0f : a + b; }

// A step on whole rows of a window (vertical lifting): rows r of the step's
// parity that have both neighbours in the window, all nc columns.
inline void liftRows(float* win, int nr, int nc, const Step& s) {
    for (int r = s.odd ? 1 : 2; r + 1 < nr; r += 2) {
        float* __restrict row = win + r * nc;
        const float* __restrict up = win + (r - 1) * nc;
        const float* __restrict dn = win + (r + 1) * nc;
        if (s.add2) {
            for (int c = 0; c < nc; ++c) row[c] = row[c] + s.c * ((up[c] + dn[c]) + 2.0f);
        } else {
            for (int c = 0; c < nc; ++c) row[c] = row[c] + s.c * (up[c] + dn[c]);
        }
    }
}

inline void scaleRows(float* win, int nr, int nc, float low, float high) {
    for (int r = 0; r < nr; ++r) {
        float* __restrict row = win + r * nc;
        const float f = (r & 1) ? high : low;
        for (int c = 0; c < nc; ++c) row[c] = row[c] * f;
    }
}

// A step on the de-interleaved samples of one row (horizontal lifting):
// s[i] at position 2i, d[i] at 2i + 1 of the window; n of each.
inline void liftLine(float* __restrict s, float* __restrict d, int n, const Step& st) {
    if (st.odd) {
        if (st.add2) {
            for (int i = 0; i + 1 < n; ++i) d[i] = d[i] + st.c * ((s[i] + s[i + 1]) + 2.0f);
        } else {
            for (int i = 0; i + 1 < n; ++i) d[i] = d[i] + st.c * (s[i] + s[i + 1]);
        }
    } else {
        if (st.add2) {
            for (int i = 1; i < n; ++i) s[i] = s[i] + st.c * ((d[i - 1] + d[i]) + 2.0f);
        } else {
            for (int i = 1; i < n; ++i) s[i] = s[i] + st.c * (d[i - 1] + d[i]);
        }
    }
}

inline void scaleLine(float* __restrict v, int n, float f) {
    for (int i = 0; i < n; ++i) v[i] = v[i] * f;
}

// Column window of a block: positions [x0 - left, x0 - left + nc) folded
// into the plane.
template <int NC>
struct Columns {
    int32_t base;     // position of window column 0
    bool contiguous;  // no column folded: window column c is plane column base + c
    int32_t index[NC];
    Columns(int32_t x0, int left, int32_t w) : base(x0 - left), contiguous(base >= 0 && base + NC <= w) {
        for (int c = 0; c < NC; ++c) index[c] = fold(base + c, w);
    }
};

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

// Forward kernel: input plane w x h into the four bands at out.
template <class Wv>
struct ForwardKernel {
    static constexpr int AL = Wv::FL, AR = Wv::FR;
    static constexpr int NR = Wv::R + AL + AR;
    static constexpr int NC = ((64 + AL + AR) + 1) & ~1;  // even: s and d alike
    static constexpr int NH = NC / 2;
    static_assert(AL % 2 == 0, "windows start at even positions");
    static_assert(NR * NC * sizeof(float) <= Wv::forwardShared, "the window fits the block's shared memory");

    const float* in;
    float* out;
    int32_t w, h, steps;
    float k, invK;

    void operator()(const gpurt::BlockIdx& b) const {
        const int32_t x0 = int32_t(b.blockIdx.x) * 64;
        const int32_t y0 = int32_t(b.blockIdx.y) * Wv::R * steps;
        const int32_t y1 = std::min<int32_t>(y0 + Wv::R * steps, h);
        if (x0 >= w || y0 >= h) return;
        const Columns<NC> cols(x0, AL, w);
        const Bands bands(out, w, h);
        float raw[NR * NC];                              // carried input rows
        float* win = static_cast<float*>(b.shared);      // the window being lifted
        float s[NH], d[NH];
        const float low = Wv::scaled ? k * Wv::lowNorm : 1.0f;
        const float high = Wv::scaled ? invK * Wv::highNorm : 1.0f;

        for (int32_t wy = y0; wy < y1; wy += Wv::R) {
            // Rows of positions [wy - AL, wy + R + AR): all read for the first
            // window, the last AL + AR carried for the others.
            int first = 0;
            if (wy != y0) {
                std::memmove(raw, raw + Wv::R * NC, sizeof(float) * (AL + AR) * NC);
                first = AL + AR;
            }
            for (int r = first; r < NR; ++r) loadRow(raw + r * NC, fold(wy - AL + r, h), cols);
            std::memcpy(win, raw, sizeof raw);
            if (h > 1) {
                for (const Step& st : Wv::forward) liftRows(win, NR, NC, st);
                if (Wv::scaled) scaleRows(win, NR, NC, low, high);  // window rows start at even positions
            } else if (Wv::scaled) {
                scaleLine(win + AL * NC, NC, k);  // a column of one sample
            }
            const int32_t yEnd = std::min<int32_t>(wy + Wv::R, y1);
            for (int32_t y = wy; y < yEnd; ++y) {
                const float* row = win + (y - wy + AL) * NC;
                const bool lowRow = (y & 1) == 0;
                float* sOut = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
                float* dOut = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
                horizontal(row, s, d, low, high);
                storeRow(sOut, dOut, s, d, x0, bands);
            }
        }
    }

    void loadRow(float* dst, int32_t y, const Columns<NC>& cols) const {
        const float* src = in + int64_t(y) * w;
        if (cols.contiguous) {
            std::memcpy(dst, src + cols.base, sizeof(float) * NC);
        } else {
            for (int c = 0; c < NC; ++c) dst[c] = src[cols.index[c]];
        }
    }

    void horizontal(const float* row, float* s, float* d, float low, float high) const {
        for (int i = 0; i < NH; ++i) {
            s[i] = row[2 * i];
            d[i] = row[2 * i + 1];
        }
        if (w > 1) {
            for (const Step& st : Wv::forward) liftLine(s, d, NH, st);
            if (Wv::scaled) {
                scaleLine(s, NH, low);
                scaleLine(d, NH, high);
            }
        } else if (Wv::scaled) {
            scaleLine(s, NH, k);  // a row of one sample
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
template <class Wv>
struct InverseKernel {
    static constexpr int AL = Wv::IL, AR = Wv::IR;
    static constexpr int NR = Wv::R + AL + AR;
    static constexpr int NC = ((64 + AL + AR) + 1) & ~1;
    static constexpr int NH = NC / 2;
    static_assert(AL % 2 == 0, "windows start at even positions");

    const float* in;
    float* out;
    int32_t w, h, steps;
    float k, invK;

    void operator()(const gpurt::BlockIdx& b) const {
        const int32_t x0 = int32_t(b.blockIdx.x) * 64;
        const int32_t y0 = int32_t(b.blockIdx.y) * Wv::R * steps;
        const int32_t y1 = std::min<int32_t>(y0 + Wv::R * steps, h);
        if (x0 >= w || y0 >= h) return;
        const Columns<NC> cols(x0, AL, w);
        const Bands bands(const_cast<float*>(in), w, h);
        float rows[NR * NC];  // rows after the horizontal pass, carried
        float win[NR * NC];   // the window being lifted vertically
        float s[NH], d[NH];
        const float low = Wv::scaled ? invK * Wv::highNorm : 1.0f;
        const float high = Wv::scaled ? k * Wv::lowNorm : 1.0f;
        const int32_t ncols = std::min<int32_t>(64, w - x0);

        for (int32_t wy = y0; wy < y1; wy += Wv::R) {
            int first = 0;
            if (wy != y0) {
                std::memmove(rows, rows + Wv::R * NC, sizeof(float) * (AL + AR) * NC);
                first = AL + AR;
            }
            for (int r = first; r < NR; ++r) horizontalRow(rows + r * NC, fold(wy - AL + r, h), cols, bands, s, d);
            std::memcpy(win, rows, sizeof rows);
            if (h > 1) {
                if (Wv::scaled) scaleRows(win, NR, NC, low, high);
                for (const Step& st : Wv::inverse) liftRows(win, NR, NC, st);
            } else if (Wv::scaled) {
                scaleLine(win + AL * NC, NC, invK);
            }
            const int32_t yEnd = std::min<int32_t>(wy + Wv::R, y1);
            for (int32_t y = wy; y < yEnd; ++y)
                std::memcpy(out + int64_t(y) * w + x0, win + (y - wy + AL) * NC + AL, sizeof(float) * ncols);
        }
    }

    // Row y of the vertical position grid, reconstructed horizontally:
    // low rows from LL and HL, high rows from LH and HH.
    void horizontalRow(float* dst, int32_t y, const Columns<NC>& cols, const Bands& bands, float* s, float* d) const {
        const bool lowRow = (y & 1) == 0;
        const float* sRow = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
        const float* dRow = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
        if (cols.contiguous) {
            const int32_t k0 = cols.base / 2;
            std::memcpy(s, sRow + k0, sizeof(float) * NH);
            std::memcpy(d, dRow + k0, sizeof(float) * NH);
        } else {
            for (int i = 0; i < NH; ++i) {
                const int32_t fs = cols.index[2 * i], fd = cols.index[2 * i + 1];
                s[i] = (fs & 1) ? dRow[fs >> 1] : sRow[fs >> 1];
                d[i] = (fd & 1) ? dRow[fd >> 1] : sRow[fd >> 1];
            }
        }
        if (w > 1) {
            if (Wv::scaled) {
                scaleLine(s, NH, invK * Wv::highNorm);
                scaleLine(d, NH, k * Wv::lowNorm);
            }
            for (const Step& st : Wv::inverse) liftLine(s, d, NH, st);
        } else if (Wv::scaled) {
            scaleLine(s, NH, invK);
        }
        for (int i = 0; i < NH; ++i) {
            dst[2 * i] = s[i];
            dst[2 * i + 1] = d[i];
        }
    }
};

// The level loops of both launchers.
template <class Wv>
void forwardLevels(float* plane, float* coefficients, int32_t w, int32_t h, int32_t levels, float k,
                   const char* label) {
    for (;;) {
        const DwtGrid g = dwtGrid(w, h, Wv::R);
        launchDenoiseBlocks(label, {g.gridX, g.gridY, 1}, {64, 1, 1}, Wv::forwardShared,
                            ForwardKernel<Wv>{plane, coefficients, w, h, int32_t(g.steps), k, 1.0f / k});
        if (levels < 2) return;
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        copyLevel(plane, coefficients, int64_t(w) * h);
        --levels;
    }
}

template <class Wv>
void inverseLevels(float* coefficients, float* plane, int32_t w, int32_t h, int32_t levels, float k,
                   const char* label) {
    if (levels > 1) {
        const int32_t lw = (w + 1) / 2, lh = (h + 1) / 2;
        inverseLevels<Wv>(coefficients, plane, lw, lh, levels - 1, k, label);
        copyLevel(coefficients, plane, int64_t(lw) * lh);
    }
    const DwtGrid g = dwtGrid(w, h, Wv::R);
    launchDenoiseBlocks(label, {g.gridX, g.gridY, 1}, {64, 1, 1}, Wv::inverseShared,
                        InverseKernel<Wv>{coefficients, plane, w, h, int32_t(g.steps), k, 1.0f / k});
}

}  // namespace dwt_lifting
