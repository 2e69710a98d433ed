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

// Eight floats of a row in one vector register (the compiler's vector
// extension: whole AVX2 registers in the AVX2 body, two halves in the
// baseline one).  The horizontal pass keeps a row's de-interleaved samples
// in these registers from the split to the store: a step's neighbours are
// lanes shifted across two registers, so no step reloads what the previous
// one stored one sample off (a load the processor cannot forward from the
// stores in flight).
typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));

ORVA_BODY_INLINE inline void loadVec(F8& v, const float* p) { __builtin_memcpy(&v, p, sizeof v); }
ORVA_BODY_INLINE inline void storeVec(float* p, const F8& v) { __builtin_memcpy(p, &v, sizeof v); }

// Lanes Offset .. Offset + 7 of the pair (a, b).
template <int Offset>
ORVA_BODY_INLINE inline void shifted(F8& out, const F8& a, const F8& b) {
    out = __builtin_shuffle(a, b, I8{Offset, Offset + 1, Offset + 2, Offset + 3, Offset + 4, Offset + 5, Offset + 6,
                                     Offset + 7});
}

// Vector j of a sequence of Count floats at p, zero past its end.  A tail
// vector is read from Count - 8 on (inside the sequence) and moved down, so
// nothing past the sequence is read.
template <int Count>
ORVA_BODY_INLINE inline void loadSequence(F8& v, const float* p, int j) {
    static_assert(Count >= 8, "the tail is read inside the sequence");
    const int rest = Count - 8 * j;
    if (rest >= 8) {
        loadVec(v, p + 8 * j);
    } else if (rest <= 0) {
        v = F8{};
    } else {
        F8 t;
        loadVec(t, p + Count - 8);
        const int o = 8 - rest;  // t's lane o is the sequence's 8j
        const F8 zero{};
        switch (o) {  // the lanes of the tail, then zeros
            case 1: v = __builtin_shuffle(t, zero, I8{1, 2, 3, 4, 5, 6, 7, 8}); break;
            case 2: v = __builtin_shuffle(t, zero, I8{2, 3, 4, 5, 6, 7, 8, 8}); break;
            case 3: v = __builtin_shuffle(t, zero, I8{3, 4, 5, 6, 7, 8, 8, 8}); break;
            case 4: v = __builtin_shuffle(t, zero, I8{4, 5, 6, 7, 8, 8, 8, 8}); break;
            case 5: v = __builtin_shuffle(t, zero, I8{5, 6, 7, 8, 8, 8, 8, 8}); break;
            case 6: v = __builtin_shuffle(t, zero, I8{6, 7, 8, 8, 8, 8, 8, 8}); break;
            default: v = __builtin_shuffle(t, zero, I8{7, 8, 8, 8, 8, 8, 8, 8}); break;
        }
    }
}

// The de-interleaved samples of one row of the window in registers: s[i]
// (window position 2i) in lane i % 8 of s[i / 8], d[i] (position 2i + 1)
// likewise, for i in [0, NH).  The lanes past NH are 0; they and d[-1] = 0
// are the padding neighbours of the steps at the window's two ends, which
// like every sample near those ends lie outside what the block writes.
template <int NH>
struct LineRegs {
    static constexpr int NV = (NH + 7) / 8;
    F8 s[NV], d[NV];

    // From the interleaved row of 2 NH floats, times f when Scale.
    template <bool Scale>
    ORVA_BODY_INLINE void split(const float* row, float f) {
#pragma GCC unroll 8
        for (int k = 0; k < NV; ++k) {
            F8 a, b;
            loadSequence<2 * NH>(a, row, 2 * k);
            loadSequence<2 * NH>(b, row, 2 * k + 1);
            s[k] = __builtin_shuffle(a, b, I8{0, 2, 4, 6, 8, 10, 12, 14});
            d[k] = __builtin_shuffle(a, b, I8{1, 3, 5, 7, 9, 11, 13, 15});
            if constexpr (Scale) {
                s[k] = s[k] * f;
                d[k] = d[k] * f;
            }
        }
    }

    // From NH floats of each band row.
    ORVA_BODY_INLINE void load(const float* sRow, const float* dRow) {
#pragma GCC unroll 8
        for (int k = 0; k < NV; ++k) {
            loadSequence<NH>(s[k], sRow, k);
            loadSequence<NH>(d[k], dRow, k);
        }
    }

    // Interleaved into the row of 2 NH floats, times f when Scale.
    template <bool Scale>
    ORVA_BODY_INLINE void merge(float* row, float f) const {
#pragma GCC unroll 8
        for (int k = 0; k < NV; ++k) {
            F8 lo = __builtin_shuffle(s[k], d[k], I8{0, 8, 1, 9, 2, 10, 3, 11});
            F8 hi = __builtin_shuffle(s[k], d[k], I8{4, 12, 5, 13, 6, 14, 7, 15});
            if constexpr (Scale) {
                lo = lo * f;
                hi = hi * f;
            }
            storePart(row, 2 * k, lo);
            storePart(row, 2 * k + 1, hi);
        }
    }

    // Vector j of the interleaved row, as far as the row goes.
    ORVA_BODY_INLINE static void storePart(float* row, int j, const F8& v) {
        const int rest = 2 * NH - 8 * j;
        if (rest >= 8)
            storeVec(row + 8 * j, v);
        else if (rest > 0)
            __builtin_memcpy(row + 8 * j, &v, sizeof(float) * size_t(rest));
    }

    // One step: the samples of one parity take c times the sum of their two
    // neighbours (plus 2.0 inside the sum when Add2).
    template <bool Odd, bool Add2>
    ORVA_BODY_INLINE void step(float c) {
        const F8 zero{};
#pragma GCC unroll 8
        for (int k = 0; k < NV; ++k) {
            F8 pair;
            if constexpr (Odd) {
                shifted<1>(pair, s[k], k + 1 < NV ? s[k + 1] : zero);  // s[i + 1]
                F8 sum = s[k] + pair;
                if constexpr (Add2) sum = sum + 2.0f;
                d[k] = d[k] + c * sum;
            } else {
                shifted<7>(pair, k > 0 ? d[k - 1] : zero, d[k]);  // d[i - 1]
                F8 sum = pair + d[k];
                if constexpr (Add2) sum = sum + 2.0f;
                s[k] = s[k] + c * sum;
            }
        }
    }
    template <class Wv, bool Forward, int I = 0>
    ORVA_BODY_INLINE void lift() {
        if constexpr (I < Wv::nSteps) {
            constexpr Step st = Forward ? Wv::forward[I] : Wv::inverse[I];
            step<st.odd, st.add2>(st.c);
            lift<Wv, Forward, I + 1>();
        }
    }

    ORVA_BODY_INLINE void scale(float fs, float fd) {
#pragma GCC unroll 8
        for (int k = 0; k < NV; ++k) {
            s[k] = s[k] * fs;
            d[k] = d[k] * fd;
        }
    }
    ORVA_BODY_INLINE void scaleLow(float f) {
#pragma GCC unroll 8
        for (int k = 0; k < NV; ++k) s[k] = s[k] * f;
    }

    // Samples [First, First + ns) of s to sOut and [First, First + nd) of d
    // to dOut (at most 32 each).
    template <int First>
    ORVA_BODY_INLINE void storeBands(float* sOut, float* dOut, int ns, int nd) const {
        static_assert(First < 8 && 4 < NV, "32 samples from lane First");
        storeBand<First>(sOut, s, ns);
        storeBand<First>(dOut, d, nd);
    }
    template <int First>
    ORVA_BODY_INLINE static void storeBand(float* out, const F8 (&v)[NV], int n) {
        if (n == 32) {
#pragma GCC unroll 4
            for (int m = 0; m < 4; ++m) {
                F8 o;
                shifted<First>(o, v[m], v[m + 1]);
                storeVec(out + 8 * m, o);
            }
        } else if (n > 0) {
            alignas(32) float t[8 * NV];
            for (int k = 0; k < NV; ++k) storeVec(t + 8 * k, v[k]);
            std::memcpy(out, t + First, sizeof(float) * size_t(n));
        }
    }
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
                LineRegs<NH> line;
                horizontal(row(y), line, vertical, low, high);
                float* sOut = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
                float* dOut = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
                storeRow(sOut, dOut, line, x0, bands);
            }
        }
    }

    // Step I lifts position q - 1 - I once its neighbours are complete.
    template <int I>
    ORVA_BODY_INLINE static void liftRows(const RowRing<NC>& row, int32_t q, int32_t start) {
        if constexpr (I < N) {
            if (q - 2 - 2 * I < start) return;
            constexpr Step st = Wv::forward[I];
            liftRow<NC, st.add2>(row(q - 1 - I), row(q - 2 - I), row(q - I), st.c);
            liftRows<I + 1>(row, q, start);
        }
    }

    ORVA_BODY_INLINE void prefetchRow(const float* plane, int32_t y, const Columns<NC>& cols) const {
        dwt_lifting::prefetchRow<NC>(plane, int64_t(y) * w, std::max<int32_t>(0, std::min<int32_t>(cols.base, w - NC)));
    }

    ORVA_BODY_INLINE void loadRow(float* dst, int32_t y, const Columns<NC>& cols) const {
        const float* src = in + int64_t(y) * w;
        if (cols.contiguous) {
            copyFloats<NC>(dst, src + cols.base);
        } else {
            // The columns inside the plane in one copy, the folded ones on
            // either side of them one by one.
            const int lo = std::min<int32_t>(NC, std::max<int32_t>(0, -cols.base));
            const int hi = std::max<int32_t>(lo, std::min<int32_t>(NC, w - cols.base));
            for (int c = 0; c < lo; ++c) dst[c] = src[cols.index[c]];
            if (hi > lo) std::memcpy(dst + lo, src + cols.base + lo, sizeof(float) * size_t(hi - lo));
            for (int c = hi; c < NC; ++c) dst[c] = src[cols.index[c]];
        }
    }

    // The vertical normalisation of the row (9/7), then the horizontal pass.
    ORVA_BODY_INLINE void horizontal(const float* row, LineRegs<NH>& line, float vertical, float low,
                                     float high) const {
        line.template split<Wv::scaled>(row, vertical);
        if (w > 1) {
            line.template lift<Wv, true>();
            if (Wv::scaled) line.scale(low, high);
        } else if (Wv::scaled) {
            line.scaleLow(k);  // a row of one sample
        }
    }

    ORVA_BODY_INLINE void storeRow(float* sOut, float* dOut, const LineRegs<NH>& line, int32_t x0,
                                   const Bands& bands) const {
        const int32_t k0 = x0 / 2;
        const int ns = std::min<int32_t>(32, bands.sw - k0);
        const int nd = std::min<int32_t>(32, bands.dw - k0);
        line.template storeBands<AL / 2>(sOut + k0, dOut + k0, ns, nd);  // window index AL / 2 is output k0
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
        const float low = Wv::scaled ? invK * Wv::highNorm : 1.0f;
        const float high = Wv::scaled ? k * Wv::lowNorm : 1.0f;
        const int32_t ncols = std::min<int32_t>(64, w - x0);
        const int32_t start = y0 - AL;

        for (int32_t q = start; q - N + 1 < y1; q += 2) {
            prefetchBandRows(bands, fold(q + 6, h), cols);
            prefetchBandRows(bands, fold(q + 7, h), cols);
            horizontalRow(row(q), fold(q, h), cols, bands, h > 1 ? low : invK);
            horizontalRow(row(q + 1), fold(q + 1, h), cols, bands, h > 1 ? high : invK);
            if (h > 1) {
                liftRows<0>(row, q, start);
            }
            for (int32_t y = std::max(q - N + 1, y0); y <= q - N + 2 && y < y1; ++y)
                storeOutput(out + int64_t(y) * w + x0, row(y), ncols);
        }
    }

    // Step I undoes position q - I once its neighbours are complete.
    template <int I>
    ORVA_BODY_INLINE static void liftRows(const RowRing<NC>& row, int32_t q, int32_t start) {
        if constexpr (I < N) {
            if (q - 1 - 2 * I < start) return;
            constexpr Step st = Wv::inverse[I];
            liftRow<NC, st.add2>(row(q - I), row(q - I - 1), row(q - I + 1), st.c);
            liftRows<I + 1>(row, q, start);
        }
    }

    ORVA_BODY_INLINE void prefetchBandRows(const Bands& bands, int32_t y, const Columns<NC>& cols) const {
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
    ORVA_BODY_INLINE void horizontalRow(float* dst, int32_t y, const Columns<NC>& cols, const Bands& bands,
                                        float vertical) const {
        const bool lowRow = (y & 1) == 0;
        const float* sRow = (lowRow ? bands.ll : bands.lh) + int64_t(y >> 1) * bands.sw;
        const float* dRow = (lowRow ? bands.hl : bands.hh) + int64_t(y >> 1) * bands.dw;
        LineRegs<NH> line;
        if (cols.contiguous) {
            const int32_t k0 = cols.base / 2;
            line.load(sRow + k0, dRow + k0);
        } else {
            alignas(32) float s[NH], d[NH];
            for (int i = 0; i < NH; ++i) {
                const int32_t fs = cols.index[2 * i], fd = cols.index[2 * i + 1];
                s[i] = (fs & 1) ? dRow[fs >> 1] : sRow[fs >> 1];
                d[i] = (fd & 1) ? dRow[fd >> 1] : sRow[fd >> 1];
            }
            line.load(s, d);
        }
        if (w > 1) {
            if (Wv::scaled) line.scale(invK * Wv::highNorm, k * Wv::lowNorm);
            line.template lift<Wv, false>();
        } else if (Wv::scaled) {
            line.scaleLow(invK);
        }
        line.template merge<Wv::scaled>(dst, vertical);
    }

    // The block's columns of a finished row, window column AL on: whole
    // rows as pairs of the row's own vectors moved by AL lanes (not reloaded
    // AL floats off what the last step stored).
    ORVA_BODY_INLINE static void storeOutput(float* dst, const float* row, int32_t ncols) {
        static_assert(AL < 8 && NC >= 64 + AL, "64 columns from lane AL of the row's vectors");
        if (ncols == 64) {
            F8 a, b;
            loadSequence<NC>(a, row, 0);
#pragma GCC unroll 8
            for (int m = 0; m < 8; ++m) {
                loadSequence<NC>(b, row, m + 1);
                F8 o;
                shifted<AL>(o, a, b);
                storeVec(dst + 8 * m, o);
                a = b;
            }
        } else {
            std::memcpy(dst, row + AL, sizeof(float) * size_t(ncols));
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
