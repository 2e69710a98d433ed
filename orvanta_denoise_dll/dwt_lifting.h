// The lifting kernels of both wavelets: one block transforms a strip of 64
// columns, walking down it in windows of R rows; the blocks of a run along
// a grid row walk down together, so that the horizontal pass runs along
// their joined rows.  Each window is read with the apron of neighbouring
// samples its lifting steps need; samples outside the plane come from
// whole-sample symmetric extension, folded as often as a short plane needs,
// so nothing outside the plane is read.  The apron rows one window shares
// with the next are carried over in the block, not read again.
//
// Every value is computed as in a lifting of the whole plane: the sum of
// the two neighbours first, then the product with the constant, then the
// addition, in single precision.  Extension and lifting commute exactly
// (the sums are symmetric), so the aprons change no bit of the result.
#pragma once

#include <algorithm>
#include <cstdint>
#include <climits>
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

// Eight floats of a row in one vector register (the compiler's vector
// extension: whole AVX2 registers in the AVX2 body, two halves in the
// baseline one).
typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));

ORVA_BODY_INLINE inline void loadVec(F8& v, const float* p) { __builtin_memcpy(&v, p, sizeof v); }
ORVA_BODY_INLINE inline void storeVec(float* p, const F8& v) { __builtin_memcpy(p, &v, sizeof v); }

// Lanes Offset .. Offset + 7 of the pair (a, b).
template <int Offset>
ORVA_BODY_INLINE inline void shifted(F8& out, const F8& a, const F8& b) {
    out = __builtin_shufflevector(a, b, Offset, Offset + 1, Offset + 2, Offset + 3, Offset + 4, Offset + 5, Offset + 6,
                                  Offset + 7);
}

// Lane l of gathered(f) is f(l).
template <class F>
ORVA_BODY_INLINE inline void gathered(F8& v, const F& f) {
    v = F8{f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)};
}

// Where the vectors of a window sequence come from: lane i is the row
// sample index(i) (a folded position), or 0 from count on.  Vectors
// [first, last) are whole row vectors in order, from offset on; each vector
// outside them (the window's ends) is one row vector permuted, by a table
// made once a walk.  Rows shorter than a vector, or ends that fold too far,
// are not permuted: the caller gathers them lane by lane.
struct SequenceMap {
    struct Edge {
        I8 index, keep;
        int32_t lo;
    };
    static constexpr int kMaxEdges = 8;
    Edge edges[kMaxEdges];
    int32_t offset = 0, first = 0, last = 0;
    bool permuted = false;

    // linear(j): vector j is row samples offset + 8j on; index(i) as above
    // (-1 past count).
    template <class Linear, class Index>
    SequenceMap(int32_t vectors, int32_t length, int32_t rowOffset, const Linear& linear, const Index& index)
        : offset(rowOffset) {
        while (first < vectors && !linear(first)) ++first;
        last = first;
        while (last < vectors && linear(last)) ++last;
        permuted = length >= 8 && first + (vectors - last) <= kMaxEdges;
        int e = 0;
        for (int32_t j = 0; j < vectors && permuted; ++j) {
            if (j == first) j = last;
            if (j >= vectors) break;
            int32_t r[8], lo = INT32_MAX, hi = -1;
            for (int l = 0; l < 8; ++l) {
                r[l] = index(8 * j + l);
                if (r[l] >= 0) lo = std::min(lo, r[l]), hi = std::max(hi, r[l]);
            }
            if (hi < 0) lo = hi = 0;
            if (hi - lo >= 8) permuted = false;
            Edge& edge = edges[e++];
            edge.lo = std::min(lo, length - 8);
            for (int l = 0; l < 8; ++l) {
                edge.index[l] = r[l] >= 0 ? r[l] - edge.lo : 0;
                edge.keep[l] = r[l] >= 0 ? -1 : 0;
            }
        }
    }

    ORVA_BODY_INLINE void load(F8& v, const float* row, int32_t j) const {
        if (j >= first && j < last) {
            loadVec(v, row + offset + 8 * j);
            return;
        }
        const Edge& e = edges[j < first ? j : first + (j - last)];
        F8 t;
        loadVec(t, row + e.lo);
#if defined(__clang__)
        t = F8{t[e.index[0]], t[e.index[1]], t[e.index[2]], t[e.index[3]],
               t[e.index[4]], t[e.index[5]], t[e.index[6]], t[e.index[7]]};
#else
        t = __builtin_shuffle(t, e.index);
#endif
        v = (F8)((I8)t & e.keep);
    }
};

// The strip of a row that a later pair of rows will read: rows lie a
// plane width apart, which the hardware's own prefetch does not follow.
inline void prefetchSpan(const float* p, int32_t n) {
    for (int32_t c = 0; c < n; c += 16) __builtin_prefetch(p + c);
    if (n > 0) __builtin_prefetch(p + n - 1);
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

// The blocks of a run that one walk covers together: their windows side by
// side make one window, so the horizontal pass runs along rows of up to
// kRunBlocks x 64 columns and only the walk's two ends take an apron.
constexpr int32_t kRunBlocks = 8;
constexpr int32_t kMaxWindow = ((kRunBlocks * 64 + 8) + 15) / 16 * 16;  // floats of a window row, whole s/d vectors

// The rows of a walk's vertical pass in flight: 8 rows of the position
// grid, row p in slot p mod 8 (the blocks' shared memory, on the stack).
struct RowRing {
    alignas(32) float rows[8][kMaxWindow];
    float* operator()(int32_t p) { return rows[p & 7]; }
};

// A row's de-interleaved samples for the horizontal pass: s and d, each
// with zeros before and after the vectors in use (the neighbours of the
// window's two ends, which like every sample near them lie outside what the
// blocks write).
struct RowBands {
    static constexpr int32_t kPad = 8;
    alignas(32) float sBuf[kPad + kMaxWindow / 2 + kPad];
    alignas(32) float dBuf[kPad + kMaxWindow / 2 + kPad];
    RowBands() {
        std::memset(sBuf, 0, sizeof sBuf);
        std::memset(dBuf, 0, sizeof dBuf);
    }
    float* s() { return sBuf + kPad; }
    float* d() { return dBuf + kPad; }
};

// Lifting step T of samples x between their neighbours a and b.
template <class Wv, bool Forward, int T>
ORVA_BODY_INLINE inline void liftStep(F8& x, const F8& a, const F8& b) {
    constexpr Step st = Forward ? Wv::forward[T] : Wv::inverse[T];
    F8 sum = a + b;
    if constexpr (st.add2) sum = sum + 2.0f;
    x = x + st.c * sum;
}

// The horizontal lifting steps [T, End) of nv vectors of s and d, one step
// at a time along the whole row: the vectors of a step do not depend on
// one another, so they overlap in the processor instead of waiting for the
// steps of one vector in turn.  A step reads the neighbours one sample off
// what the step before stored a whole row earlier.
template <class Wv, bool Forward, int T, int End>
ORVA_BODY_INLINE inline void liftRow(float* s, float* d, int32_t nv) {
    if constexpr (T < End) {
        constexpr Step st = Forward ? Wv::forward[T] : Wv::inverse[T];
        // Odd: d[i] += c (s[i] + s[i + 1]); even: s[i] += c (d[i - 1] + d[i]).
        float* x = st.odd ? d : s;
        const float* left = st.odd ? s : d - 1;
        for (int32_t i = 0; i < 8 * nv; i += 8) {
            F8 a, b, v;
            loadVec(a, left + i);
            loadVec(b, left + i + 1);
            loadVec(v, x + i);
            liftStep<Wv, Forward, T>(v, a, b);
            storeVec(x + i, v);
        }
        liftRow<Wv, Forward, T + 1, End>(s, d, nv);
    }
}

// Steps T and T + 1 of liftRow in one pass along the row: the second step
// takes the neighbours the first has just lifted from the registers, the
// first one's from s and d as the step before left them.
template <class Wv, bool Forward, int T>
ORVA_BODY_INLINE inline void liftRowTwoSteps(float* s, float* d, int32_t nv) {
    constexpr Step first = Forward ? Wv::forward[T] : Wv::inverse[T];
    constexpr Step second = Forward ? Wv::forward[T + 1] : Wv::inverse[T + 1];
    static_assert(first.odd != second.odd, "the steps alternate");
    if constexpr (first.odd) {
        // d[i] += c (s[i] + s[i + 1]), then s[i] += c' (d[i - 1] + d[i]).
        F8 dPrev{};  // d[-1]
        for (int32_t i = 0; i < 8 * nv; i += 8) {
            F8 sv, right, dv, left;
            loadVec(sv, s + i);
            loadVec(right, s + i + 1);
            loadVec(dv, d + i);
            liftStep<Wv, Forward, T>(dv, sv, right);
            shifted<7>(left, dPrev, dv);
            liftStep<Wv, Forward, T + 1>(sv, left, dv);
            storeVec(d + i, dv);
            storeVec(s + i, sv);
            dPrev = dv;
        }
    } else {
        // s[i] += c (d[i - 1] + d[i]), then d[i] += c' (s[i] + s[i + 1]):
        // vector m of d goes out when vector m + 1 of s is lifted.
        F8 sPrev{}, dPrev{};
        for (int32_t i = 0; i <= 8 * nv; i += 8) {
            F8 sv{}, dv{};
            if (i < 8 * nv) {
                F8 left;
                loadVec(left, d + i - 1);
                loadVec(dv, d + i);
                loadVec(sv, s + i);
                liftStep<Wv, Forward, T>(sv, left, dv);
                storeVec(s + i, sv);
            }
            if (i > 0) {
                F8 right;
                shifted<1>(right, sPrev, sv);
                liftStep<Wv, Forward, T + 1>(dPrev, sPrev, right);
                storeVec(d + i - 8, dPrev);
            }
            sPrev = sv;
            dPrev = dv;
        }
    }
}

// The steps between the first and the last (those two are done on the way
// into and out of s and d).
template <class Wv, bool Forward>
ORVA_BODY_INLINE inline void liftMiddle(float* s, float* d, int32_t nv) {
    if constexpr (Wv::nSteps == 4)
        liftRowTwoSteps<Wv, Forward, 1>(s, d, nv);
    else
        liftRow<Wv, Forward, 1, Wv::nSteps - 1>(s, d, nv);
}

// n samples of src, times f, to dst.
ORVA_BODY_INLINE inline void scaledCopy(float* dst, const float* src, int32_t n, float f, bool scale) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 v;
        loadVec(v, src + i);
        if (scale) v = v * f;
        storeVec(dst + i, v);
    }
    if (i < n) {
        F8 v;
        loadVec(v, src + i);
        if (scale) v = v * f;
        __builtin_memcpy(dst + i, &v, sizeof(float) * size_t(n - i));
    }
}

template <class Wv, bool Forward, int I, int Active>
ORVA_BODY_INLINE inline void liftColumn(F8 (&v)[Active + 2]) {
    if constexpr (I < Active) {
        constexpr Step st = Forward ? Wv::forward[I] : Wv::inverse[I];
        F8 sum = v[I + 2] + v[I];
        if constexpr (st.add2) sum = sum + 2.0f;
        v[I + 1] = v[I + 1] + st.c * sum;
        liftColumn<Wv, Forward, I + 1, Active>(v);
    }
}

// The vertical steps of one pair of rows, in one pass over the columns:
// step I lifts row top - 1 - I by c times the sum of rows top - 2 - I and
// top - I, for the first Active steps, each on the rows the one before
// left in registers.
template <class Wv, bool Forward, int Active>
ORVA_BODY_INLINE inline void liftColumns(RowRing& ring, int32_t top, int32_t lanes) {
    float* r[Active + 2];
    for (int j = 0; j < Active + 2; ++j) r[j] = ring(top - j);
    for (int32_t i = 0; i < lanes; i += 8) {
        F8 v[Active + 2];
#pragma GCC unroll 8
        for (int j = 0; j < Active + 2; ++j) loadVec(v[j], r[j] + i);
        liftColumn<Wv, Forward, 0, Active>(v);
#pragma GCC unroll 8
        for (int j = 1; j <= Active; ++j) storeVec(r[j] + i, v[j]);
    }
}
// The steps whose rows are all in: Active = min(steps, (q - start) / 2).
template <class Wv, bool Forward>
ORVA_BODY_INLINE inline void liftPair(RowRing& ring, int32_t top, int32_t active, int32_t lanes) {
    static_assert(Wv::nSteps <= 4, "four steps at most");
    switch (std::min<int32_t>(active, Wv::nSteps)) {
        case 1: liftColumns<Wv, Forward, 1>(ring, top, lanes); break;
        case 2: liftColumns<Wv, Forward, 2>(ring, top, lanes); break;
        case 3: liftColumns<Wv, Forward, std::min(3, Wv::nSteps)>(ring, top, lanes); break;
        case 4: liftColumns<Wv, Forward, std::min(4, Wv::nSteps)>(ring, top, lanes); break;
        default: break;
    }
}

// The arguments of both kernels.
struct LevelArgs {
    const float* in;
    float* out;
    int32_t w, h, steps;
    float k, invK;
};

// The rows [y0, y1) of a block row of the grid.
struct Strip {
    int32_t y0, y1;
    Strip(const gpurt::BlockIdx& b, int32_t windowRows, const LevelArgs& a)
        : y0(int32_t(b.blockIdx.y) * windowRows * a.steps),
          y1(std::min<int32_t>(y0 + windowRows * a.steps, a.h)) {}
};

// The columns of one walk: the blocks' columns [x0, x1) and the window
// around them, positions [base, base + n) folded into the plane (n even,
// nv vectors of s and of d).
struct Window {
    int32_t x0, x1, base, n, nv;
    Window(int32_t first, int32_t count, int left, int right, int32_t w)
        : x0(first * 64), x1(std::min<int32_t>(w, (first + count) * 64)), base(x0 - left) {
        // Whole sample pairs: an odd last column reaches as far right as
        // the pair it starts.
        n = ((((x1 - x0 + 1) & ~1) + left + right) + 1) & ~1;
        nv = (n / 2 + 7) / 8;
    }
    // Window positions [c, c + 8) all inside the plane (and the window).
    bool inside(int32_t c, int32_t w) const { return base + c >= 0 && base + c + 8 <= w && c + 8 <= n; }
};

// The walks of a run of blocks of one grid row, kRunBlocks blocks at a time.
template <class Kernel>
ORVA_BODY_INLINE inline void walkRun(const Kernel& kernel, const gpurt::BlockIdx& first, unsigned count) {
    const Strip strip(first, Kernel::windowRows, kernel);
    if (strip.y0 >= kernel.h) return;
    const int32_t end = int32_t(first.blockIdx.x + count);
    for (int32_t bx = int32_t(first.blockIdx.x); bx < end && bx * 64 < kernel.w; bx += kRunBlocks)
        kernel.walk(Window(bx, std::min<int32_t>(kRunBlocks, end - bx), Kernel::AL, Kernel::AR, kernel.w), strip);
}

// Forward kernel: input plane w x h into the four bands at out.
//
// The vertical pass streams down the window two rows at a time: with rows
// q and q + 1 read, step i lifts position q - 1 - i (its neighbours are
// complete).  The last step lifts the even rows, the one before it the odd
// ones, so rows q - n (even) and q - n + 1 (odd) are finished and go
// through the horizontal pass into the bands.  The rows still in flight at
// the end of a window of R rows are the apron carried into the next one.
template <class Wv>
struct ForwardKernel : LevelArgs {
    static constexpr int windowRows = Wv::R;
    static constexpr uint32_t sharedBytes = Wv::forwardShared;
    static constexpr int AL = Wv::FL, AR = Wv::FR;
    static constexpr int N = Wv::nSteps;
    static_assert(AL == N && AL % 2 == 0, "the strip starts at an even position, one row a step above");

    void operator()(const gpurt::BlockIdx& first, unsigned count) const {
        runForCpu([&]() ORVA_BODY_INLINE { walkRun(*this, first, count); });
    }

    ORVA_BODY_INLINE void walk(const Window& win, const Strip& strip) const {
        const int32_t y0 = strip.y0, y1 = strip.y1;
        const Bands bands(out, w, h);
        RowRing row;
        RowBands split;
        const float low = Wv::scaled ? k * Wv::lowNorm : 1.0f;
        const float high = Wv::scaled ? invK * Wv::highNorm : 1.0f;
        const int32_t start = y0 - AL;
        const int32_t lanes = 16 * win.nv;
        const SequenceMap cols(
            2 * win.nv, w, win.base,
            [&](int32_t j) { return 8 * j + 8 <= win.n && win.base + 8 * j >= 0 && win.base + 8 * j + 8 <= w; },
            [&](int32_t c) { return c < win.n ? fold(win.base + c, w) : -1; });

        // The windows of R rows follow one another without a seam: the rows
        // in flight when one window's last row is out are where the next
        // window's lifting goes on.
        static_assert(!Wv::forward[N - 1].odd && Wv::forward[N - 2].odd, "even rows last");
        for (int32_t q = start; q - N < y1; q += 2) {
            prefetchRow(fold(q + 6, h), win);
            prefetchRow(fold(q + 7, h), win);
            loadRow(row(q), fold(q, h), win, cols);
            loadRow(row(q + 1), fold(q + 1, h), win, cols);
            if (h > 1) liftPair<Wv, true>(row, q, (q - start) / 2, lanes);  // step I lifts position q - 1 - I
            for (int32_t y = std::max(q - N, y0); y <= q - N + 1 && y < y1; ++y) {
                const bool lowRow = (y & 1) == 0;
                const float vertical = h > 1 ? (lowRow ? low : high) : k;  // a column of one sample: k
                float* sOut = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
                float* dOut = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
                horizontal(row(y), win, vertical, low, high, sOut, dOut, bands, split);
            }
        }
    }

    ORVA_BODY_INLINE void prefetchRow(int32_t y, const Window& win) const {
        const int32_t c0 = std::max<int32_t>(0, win.base);
        prefetchSpan(in + int64_t(y) * w + c0, std::min<int32_t>(w, win.base + win.n) - c0);
    }

    // Window row of plane row y, zero past the window.
    ORVA_BODY_INLINE void loadRow(float* dst, int32_t y, const Window& win, const SequenceMap& cols) const {
        const float* src = in + int64_t(y) * w;
        if (cols.permuted) {
            // The permuted ends, and the row vectors between them as they are.
            for (int32_t j = 0; j < cols.first; ++j) {
                F8 v;
                cols.load(v, src, j);
                storeVec(dst + 8 * j, v);
            }
            const float* from = src + cols.offset;
            for (int32_t j = cols.first; j < cols.last; ++j) {
                F8 v;
                loadVec(v, from + 8 * j);
                storeVec(dst + 8 * j, v);
            }
            for (int32_t j = cols.last; j < 2 * win.nv; ++j) {
                F8 v;
                cols.load(v, src, j);
                storeVec(dst + 8 * j, v);
            }
            return;
        }
        for (int32_t j = 0; j < 2 * win.nv; ++j) {
            const int32_t c = 8 * j;
            F8 v;
            gathered(v, [&](int l) { return c + l < win.n ? src[fold(win.base + c + l, w)] : 0.0f; });
            storeVec(dst + 8 * j, v);
        }
    }

    // The vertical normalisation of the row (9/7), the horizontal pass and
    // the normalisation of both outputs, into the block's band rows.
    ORVA_BODY_INLINE void horizontal(const float* row, const Window& win, float vertical, float low, float high,
                                     float* sOut, float* dOut, const Bands& bands, RowBands& split) const {
        const int32_t k0 = win.x0 / 2;  // window index AL / 2 is output k0
        const int32_t sn = std::min<int32_t>(bands.sw, win.x1 / 2 + (win.x1 & 1)) - k0;
        const int32_t dn = std::min<int32_t>(bands.dw, win.x1 / 2) - k0;
        const bool lift = w > 1;
        float* s = split.s();
        float* d = split.d();
        const auto splitVector = [&](int32_t m, F8& sv, F8& dv) ORVA_BODY_INLINE {
            F8 a, b;
            loadVec(a, row + 16 * m);
            loadVec(b, row + 16 * m + 8);
            sv = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
            dv = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
            if (Wv::scaled) {
                sv = sv * vertical;
                dv = dv * vertical;
            }
        };
        if (!lift) {
            for (int32_t m = 0; m < win.nv; ++m) {
                F8 sv, dv;
                splitVector(m, sv, dv);
                storeVec(s + 8 * m, sv);
                storeVec(d + 8 * m, dv);
            }
            scaledCopy(sOut + k0, s + AL / 2, sn, k, Wv::scaled);  // a row of one sample: k
            scaledCopy(dOut + k0, d + AL / 2, dn, high, Wv::scaled);
            return;
        }
        static_assert(Wv::forward[0].odd && !Wv::forward[N - 1].odd, "d first, s last");
        // The split and the first step: vector m of d takes its right
        // neighbours from vector m + 1 of s.
        F8 sPrev{}, dPrev{};
        splitVector(0, sPrev, dPrev);
        for (int32_t m = 1; m <= win.nv; ++m) {
            F8 sv{}, dv{}, right;
            if (m < win.nv) splitVector(m, sv, dv);
            shifted<1>(right, sPrev, sv);
            liftStep<Wv, true, 0>(dPrev, sPrev, right);
            storeVec(s + 8 * (m - 1), sPrev);
            storeVec(d + 8 * (m - 1), dPrev);
            sPrev = sv;
            dPrev = dv;
        }
        liftMiddle<Wv, true>(s, d, win.nv);
        // The last step on the way out: output i is s[AL / 2 + i].
        int32_t i = 0;
        const auto lastStep = [&](F8& v) ORVA_BODY_INLINE {
            F8 a, b;
            loadVec(a, d + AL / 2 - 1 + i);
            loadVec(b, d + AL / 2 + i);
            loadVec(v, s + AL / 2 + i);
            liftStep<Wv, true, N - 1>(v, a, b);
            if (Wv::scaled) v = v * low;
        };
        for (; i + 8 <= sn; i += 8) {
            F8 v;
            lastStep(v);
            storeVec(sOut + k0 + i, v);
        }
        if (i < sn) {
            F8 v;
            lastStep(v);
            __builtin_memcpy(sOut + k0 + i, &v, sizeof(float) * size_t(sn - i));
        }
        scaledCopy(dOut + k0, d + AL / 2, dn, high, Wv::scaled);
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
    static constexpr int N = Wv::nSteps;
    static_assert(AL % 2 == 0 && AL >= N - 1 && AL < 8, "the strip starts at an even position above the steps' reach");

    void operator()(const gpurt::BlockIdx& first, unsigned count) const {
        runForCpu([&]() ORVA_BODY_INLINE { walkRun(*this, first, count); });
    }

    ORVA_BODY_INLINE void walk(const Window& win, const Strip& strip) const {
        const int32_t y0 = strip.y0, y1 = strip.y1;
        const Bands bands(const_cast<float*>(in), w, h);
        RowRing row;
        RowBands split;
        const float low = Wv::scaled ? invK * Wv::highNorm : 1.0f;
        const float high = Wv::scaled ? k * Wv::lowNorm : 1.0f;
        const int32_t start = y0 - AL;
        const int32_t lanes = 16 * win.nv;
        // Sample i of s (d) is window position 2i (2i + 1), band index base / 2 + i.
        const int32_t nh = win.n / 2, k0 = win.base / 2;  // base is even
        const auto band = [&](int32_t width, int parity) {
            return SequenceMap(
                win.nv, width, k0, [&](int32_t j) { return 8 * j + 8 <= nh && k0 + 8 * j >= 0 && k0 + 8 * j + 8 <= width; },
                [&](int32_t i) { return i < nh ? fold(win.base + 2 * i + parity, w) >> 1 : -1; });
        };
        const SequenceMap sCols = band(bands.sw, 0), dCols = band(bands.dw, 1);

        for (int32_t q = start; q - N + 1 < y1; q += 2) {
            prefetchBandRows(bands, fold(q + 6, h), win);
            prefetchBandRows(bands, fold(q + 7, h), win);
            // Row start is never a neighbour: the steps that would read it
            // are not yet due when its neighbours are in.
            if (q > start) horizontalRow(row(q), fold(q, h), win, bands, sCols, dCols, h > 1 ? low : invK, split);
            horizontalRow(row(q + 1), fold(q + 1, h), win, bands, sCols, dCols, h > 1 ? high : invK, split);
            if (h > 1) liftPair<Wv, false>(row, q + 1, (q - start) / 2, lanes);  // step I undoes position q - I
            for (int32_t y = std::max(q - N + 1, y0); y <= q - N + 2 && y < y1; ++y)
                storeOutput(out + int64_t(y) * w + win.x0, row(y), win.x1 - win.x0, lanes);
        }
    }

    ORVA_BODY_INLINE void prefetchBandRows(const Bands& bands, int32_t y, const Window& win) const {
        const bool lowRow = (y & 1) == 0;
        const int32_t k0 = std::max<int32_t>(0, win.base / 2), n = win.n / 2;
        const float* sRow = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
        const float* dRow = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
        prefetchSpan(sRow + k0, std::min<int32_t>(n, bands.sw - k0));
        prefetchSpan(dRow + k0, std::min<int32_t>(n, bands.dw - k0));
    }

    // Row y of the vertical position grid, reconstructed horizontally and
    // multiplied by its vertical normalisation (9/7); the lanes past the
    // window are padding.
    ORVA_BODY_INLINE void horizontalRow(float* dst, int32_t y, const Window& win, const Bands& bands,
                                        const SequenceMap& sCols, const SequenceMap& dCols, float vertical,
                                        RowBands& split) const {
        const bool lowRow = (y & 1) == 0;
        const float* sRow = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
        const float* dRow = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
        const bool lift = w > 1;
        const int32_t nh = win.n / 2;
        float* s = split.s();
        float* d = split.d();
        static_assert(!Wv::inverse[0].odd && Wv::inverse[N - 1].odd, "s first, d last");
        // The band samples and the first step: vector j of s takes its left
        // neighbours from vectors j - 1 and j of d.
        F8 dPrev{};
        const auto put = [&](int32_t j, const F8& sIn, const F8& dIn) ORVA_BODY_INLINE {
            F8 sv = sIn, dv = dIn;
            if (lift) {
                if (Wv::scaled) {
                    sv = sv * (invK * Wv::highNorm);
                    dv = dv * (k * Wv::lowNorm);
                }
                F8 left;
                shifted<7>(left, dPrev, dv);
                liftStep<Wv, false, 0>(sv, left, dv);
                dPrev = dv;
            } else if (Wv::scaled) {
                sv = sv * invK;  // a row of one sample
            }
            storeVec(s + 8 * j, sv);
            storeVec(d + 8 * j, dv);
        };
        if (sCols.permuted && dCols.permuted) {
            // The permuted ends, and the band vectors between them as they are.
            const int32_t a = std::max(sCols.first, dCols.first);
            const int32_t b = std::max(a, std::min(sCols.last, dCols.last));
            const auto ends = [&](int32_t j) ORVA_BODY_INLINE {
                F8 sv, dv;
                sCols.load(sv, sRow, j);
                dCols.load(dv, dRow, j);
                put(j, sv, dv);
            };
            for (int32_t j = 0; j < a; ++j) ends(j);
            const float* sFrom = sRow + sCols.offset;
            const float* dFrom = dRow + dCols.offset;
            for (int32_t j = a; j < b; ++j) {
                F8 sv, dv;
                loadVec(sv, sFrom + 8 * j);
                loadVec(dv, dFrom + 8 * j);
                put(j, sv, dv);
            }
            for (int32_t j = b; j < win.nv; ++j) ends(j);
        } else {  // a row of fewer than 16 samples
            for (int32_t j = 0; j < win.nv; ++j) {
                const int32_t i0 = 8 * j;
                F8 sv, dv;
                gathered(sv, [&](int l) { return i0 + l < nh ? sample(sRow, dRow, win.base + 2 * (i0 + l)) : 0.0f; });
                gathered(dv, [&](int l) { return i0 + l < nh ? sample(sRow, dRow, win.base + 2 * (i0 + l) + 1) : 0.0f; });
                put(j, sv, dv);
            }
        }
        if (lift) liftMiddle<Wv, false>(s, d, win.nv);
        // The last step on the way out, and the samples interleaved again.
        for (int32_t m = 0; m < win.nv; ++m) {
            F8 sv, dv;
            loadVec(sv, s + 8 * m);
            loadVec(dv, d + 8 * m);
            if (lift) {
                F8 right;
                loadVec(right, s + 8 * m + 1);
                liftStep<Wv, false, N - 1>(dv, sv, right);
            }
            F8 lo = __builtin_shufflevector(sv, dv, 0, 8, 1, 9, 2, 10, 3, 11);
            F8 hi = __builtin_shufflevector(sv, dv, 4, 12, 5, 13, 6, 14, 7, 15);
            if (Wv::scaled) {
                lo = lo * vertical;
                hi = hi * vertical;
            }
            storeVec(dst + 16 * m, lo);
            storeVec(dst + 16 * m + 8, hi);
        }
    }

    // The band sample at window position p, folded into the row.
    ORVA_BODY_INLINE float sample(const float* sRow, const float* dRow, int32_t p) const {
        const int32_t f = fold(p, w);
        return (f & 1) ? dRow[f >> 1] : sRow[f >> 1];
    }

    // The blocks' columns of a finished row, window column AL on: pairs of
    // the row's own vectors moved by AL lanes (not reloaded AL floats off
    // what the last step stored).
    ORVA_BODY_INLINE static void storeOutput(float* dst, const float* row, int32_t ncols, int32_t lanes) {
        int32_t c = 0;
        if (ncols >= 8) {
            F8 a, b;
            loadVec(a, row);
            for (; c + 8 <= ncols && c + 16 <= lanes; c += 8) {
                loadVec(b, row + c + 8);
                F8 o;
                shifted<AL>(o, a, b);
                storeVec(dst + c, o);
                a = b;
            }
        }
        if (c < ncols) std::memcpy(dst + c, row + AL + c, sizeof(float) * size_t(ncols - c));
    }
};

// The level loops of both launchers; Kernel is the level's block body,
// made from its LevelArgs.
template <class Kernel>
void forwardLevels(float* plane, float* coefficients, int32_t w, int32_t h, int32_t levels, float k,
                   const char* label) {
    for (;;) {
        const DwtGrid g = dwtGrid(w, h, Kernel::windowRows);
        launchDenoiseBlockRuns(label, {g.gridX, g.gridY, 1}, {64, 1, 1}, Kernel::sharedBytes,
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
    launchDenoiseBlockRuns(label, {g.gridX, g.gridY, 1}, {64, 1, 1}, Kernel::sharedBytes,
                           Kernel{{{coefficients, plane, w, h, int32_t(g.steps), k, 1.0f / k}}});
}

}  // namespace dwt_lifting
