// DFPD (directional filtering with a posteriori decision) on a block-local
// tile of the padded Bayer source.  Red samples lie at padded rows of even
// index and padded columns of parity redColumn.
//
// The tile is held by column pairs: pair q of tile row j covers padded
// columns tx0 + 2q and tx0 + 2q + 1 (tx0 of either parity) of padded row
// ty0 + j.  Every row holds one red or blue site and one green site per
// pair, so each row is split into its sites S and its greens Gq, and every
// stage works on whole vectors of pairs of one kind of position.  In a row
// whose sites are the pairs' first samples (siteFirst), the site of pair q
// has its green neighbours in pairs q - 1 and q, otherwise in q and q + 1;
// in the rows above and below, the position in the same column is the green
// (of a site) or the site (of a green) of the same pair.
//
// Stages, each on a range of rows and pairs, reading the previous stage
// within one pair and two rows around:
//   estimates: colour differences CH, CV of the row and column estimates;
//   gradients: hH = |CH(s) - CH(s + 2)| along the row, hV along the column;
//   classify: direction (mask, all ones: vertical) and the chosen colour
//             difference dd = sample - chosen green;
//   hats: red and blue at the green sites, and blue less red;
//   output: red, green and blue of the pairs of a row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/appron.h"
#include "debayerkernels.h"
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

// Directions of the 12/16-bit planes are held one bit a cell: bit c & 7 of
// byte c >> 3 of a row.  dfpdLaneBits gives bit k for lane k of a mask of
// 8 lanes (0 or all ones), dfpdBitLanes turns bits 0..7 of b back into one.
ORVA_BODY_INLINE inline uint32_t dfpdLaneBits(const vi32x8& m) {
#if defined(__x86_64__)
    __m128 lo, hi;
    std::memcpy(&lo, &m, 16);
    std::memcpy(&hi, reinterpret_cast<const char*>(&m) + 16, 16);
    return uint32_t(_mm_movemask_ps(lo)) | uint32_t(_mm_movemask_ps(hi)) << 4;
#else
    uint32_t b = 0;
    for (int k = 0; k < 8; ++k) b |= uint32_t(m[k] & 1) << k;
    return b;
#endif
}
ORVA_BODY_INLINE inline vi32x8 dfpdBitLanes(uint32_t b) {
    const vi32x8 w = {1, 2, 4, 8, 16, 32, 64, 128};
    return (vi32x8)((vi32x8{} + int32_t(b)) & w) == w;
}
// Bytes [0, n) of v to p, the lowest first.
ORVA_BODY_INLINE inline void dfpdStoreBits(uint8_t* p, uint64_t v, int n) {
    for (int k = 0; k < n; ++k) p[k] = uint8_t(v >> (8 * k));
}
// Eight bytes from p, the first the lowest.
ORVA_BODY_INLINE inline uint64_t dfpdLoadBits(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

template <class S, int L, int TP, int TR>
struct DfpdPairTile {
    using Ln = PairLanes<S>;
    using A = typename Ln::Acc;
    using Wd = typename Ln::Word;
    using E = typename Ln::Elem;
    static constexpr int N = Ln::pairs;
    static_assert(TP % N == 0, "whole vectors of pairs");
    // Pair q of a row is element q + N: one vector on each side for the
    // neighbours of a stage's first and last vector.
    static constexpr int RW = TP + 2 * N;

    int64_t tx0 = 0, ty0 = 0;
    int redColumn = 0;

    alignas(32) E Sx[TR][RW], Gx[TR][RW];  // site and green samples
    alignas(32) E CH[TR][RW], CV[TR][RW];
    alignas(32) E hH[TR][RW], hV[TR][RW];
    alignas(32) E dd[TR][RW], dm[TR][RW];  // chosen difference, direction mask
    // Red and blue at the green sites take the place of CH and CV, which
    // are no longer read once the directions are chosen (accessors: a
    // reference member would be read back after every store to the tile).
    E (&Rh())[TR][RW] { return CH; }
    E (&Bh())[TR][RW] { return CV; }
    const E (&Rh() const)[TR][RW] { return CH; }
    const E (&Bh() const)[TR][RW] { return CV; }
    // Blue less red at the greens, in the place of hH.
    E (&BmR())[TR][RW] { return hH; }
    const E (&BmR() const)[TR][RW] { return hH; }

    bool redRow(int j) const { return ((ty0 + j) & 1) == 0; }
    bool siteFirst(int j) const {
        const int siteParity = redRow(j) ? redColumn : 1 - redColumn;
        return int(tx0 & 1) == siteParity;
    }
    // f(first, red): the kind of row j as compile-time constants
    // (std::bool_constant), whether its sites are the pairs' first samples
    // and whether it is a red row.  Row bodies see their offsets as
    // constants, and nothing of the tile's position is read back inside them.
    template <class F>
    ORVA_BODY_INLINE void byKind(int j, const F& f) const {
        using T = std::true_type;
        using U = std::false_type;
        if (siteFirst(j)) {
            if (redRow(j)) f(T{}, T{});
            else f(T{}, U{});
        } else {
            if (redRow(j)) f(U{}, T{});
            else f(U{}, U{});
        }
    }
    static A at(const E (&a)[TR][RW], int j, int q) { return loadVector<A>(&a[j][q + N]); }
    static void put(E (&a)[TR][RW], int j, int q, const A& v) { storeVector(&a[j][q + N], v); }
    // Every stage computes whole rows, pairs 0 .. TP - 1, and reads the
    // previous stage's rows from pair -1 to pair TP: those two are 0.
    static void edges(E (&a)[TR][RW], int j) {
        a[j][N - 1] = 0;
        a[j][N + TP] = 0;
    }

    // Rows [j0, j1), all TP pairs, from the padded source: rows inside the
    // image straight from it, the others fetched mirrored (positions outside
    // the source's W x H read as 0).
    ORVA_BODY_INLINE void load(const MirroredImage<S>& src, int j0, int j1) {
        alignas(32) S line[2 * TP];
        const bool columnsInside = src.columnsInside(tx0, tx0 + 2 * TP);
        for (int j = j0; j < j1; ++j) {
            const int64_t r = ty0 + j;
            const S* row;
            if (columnsInside && src.rowInside(r)) {
                row = src.at(tx0, r);
            } else {
                src.fetch(r, tx0, 2 * TP, line);
                row = line;
            }
            const Wd lowMask = Wd{} + Ln::mask;
            byKind(j, [&](auto first, auto) ORVA_BODY_INLINE {
                for (int q = 0; q < TP; q += N) {
                    const Wd w = loadVector<Wd>(row + 2 * q);
                    const A lo = (A)(w & lowMask), hi = (A)(w >> Ln::shift);
                    put(Sx, j, q, first ? lo : hi);
                    put(Gx, j, q, first ? hi : lo);
                }
            });
            edges(Sx, j);
            edges(Gx, j);
        }
    }

    // Sample minus the row and the column estimate at the sites.
    ORVA_BODY_INLINE void estimates(int j0, int j1) {
        for (int j = j0; j < j1; ++j) {
            edges(CH, j);
            edges(CV, j);
            byKind(j, [&](auto first, auto) ORVA_BODY_INLINE {
                constexpr int o = decltype(first)::value ? 0 : 1;
                for (int q = 0; q < TP; q += N) {
                    const A s = at(Sx, j, q);
                    const A gh = clampVector<L>(
                        (2 * (at(Gx, j, q - 1 + o) + s + at(Gx, j, q + o)) - at(Sx, j, q - 1) - at(Sx, j, q + 1)) >>
                        2);
                    const A gv = clampVector<L>(
                        (2 * (at(Gx, j - 1, q) + s + at(Gx, j + 1, q)) - at(Sx, j - 2, q) - at(Sx, j + 2, q)) >> 2);
                    put(CH, j, q, s - gh);
                    put(CV, j, q, s - gv);
                }
            });
        }
    }

    // hH of rows [j0, j1), hV of rows [j0, v1).
    ORVA_BODY_INLINE void gradients(int j0, int j1, int v1) {
        auto absClamp = [](const A& v) ORVA_BODY_INLINE { return clampVector<L>(v < 0 ? -v : v); };
        for (int j = j0; j < j1; ++j) {
            edges(hH, j);
            for (int q = 0; q < TP; q += N) put(hH, j, q, absClamp(at(CH, j, q) - at(CH, j, q + 1)));
        }
        for (int j = j0; j < v1; ++j) {
            edges(hV, j);
            for (int q = 0; q < TP; q += N) put(hV, j, q, absClamp(at(CV, j, q) - at(CV, j + 2, q)));
        }
    }

    ORVA_BODY_INLINE void classify(int j0, int j1) {
        for (int j = j0; j < j1; ++j) {
            edges(dm, j);
            edges(dd, j);
            classifyRow(j, 0, TP);
        }
    }
    ORVA_BODY_INLINE void classifyRow(int j, int q0, int q1) {
        classifyRow(j, q0, q1, [&](int q, const A& vertical, const A& d) ORVA_BODY_INLINE {
            put(dm, j, q, vertical);
            put(dd, j, q, d);
        });
    }
    // The direction mask and the chosen difference of the vectors of pairs
    // from q0 (q1 - q0 a multiple of N) to sink(q, mask, difference).
    template <class Sink>
    ORVA_BODY_INLINE void classifyRow(int j, int q0, int q1, const Sink& sink) const {
        byKind(j, [&](auto first, auto) ORVA_BODY_INLINE {
            constexpr int o = decltype(first)::value ? 0 : 1;
            for (int q = q0; q < q1; q += N) {
                const A sh = at(hH, j - 2, q - 1) + at(hH, j - 2, q) + 3 * (at(hH, j, q - 1) + at(hH, j, q)) +
                             at(hH, j + 2, q - 1) + at(hH, j + 2, q) + at(hH, j - 1, q - 1 + o) +
                             at(hH, j + 1, q - 1 + o);
                const A sv = at(hV, j - 2, q - 1) + at(hV, j, q - 1) + 3 * (at(hV, j - 2, q) + at(hV, j, q)) +
                             at(hV, j - 2, q + 1) + at(hV, j, q + 1) + at(hV, j - 1, q - 1 + o) +
                             at(hV, j - 1, q + o);
                const A vertical = (A)(sh > sv);
                sink(q, vertical, (at(CV, j, q) & vertical) | (at(CH, j, q) & ~vertical));
            }
        });
    }

    // Red and blue at the greens: half the sum of the differences of the two
    // sites beside (hor) and above and below (ver) added to the sample; and
    // blue less red there, which the output sums around each site.
    ORVA_BODY_INLINE void hats(int j0, int j1) {
        for (int j = j0; j < j1; ++j) {
            edges(Rh(), j);
            edges(Bh(), j);
            edges(BmR(), j);
            byKind(j, [&](auto first, auto red) ORVA_BODY_INLINE {
                constexpr int o = decltype(first)::value ? 0 : 1;
                for (int q = 0; q < TP; q += N) {
                    const A g = at(Gx, j, q);
                    const A hor = (at(dd, j, q - o) + at(dd, j, q + 1 - o)) >> 1;
                    const A ver = (at(dd, j - 1, q) + at(dd, j + 1, q)) >> 1;
                    const A r = clampVector<L>(g + (red ? hor : ver)), b = clampVector<L>(g + (red ? ver : hor));
                    put(Rh(), j, q, r);
                    put(Bh(), j, q, b);
                    put(BmR(), j, q, b - r);
                }
            });
        }
    }

    // Red, green and blue of the first and the second pixel of the N pairs
    // from q of row j, of the kind byKind gives.
    template <bool first, bool red>
    ORVA_BODY_INLINE void output(int j, int q, A& r1, A& g1, A& b1, A& r2, A& g2, A& b2) const {
        output<first, red>(j, q, at(dm, j, q), r1, g1, b1, r2, g2, b2);
    }
    // The same with the direction mask d of the N sites given.
    template <bool first, bool red>
    ORVA_BODY_INLINE void output(int j, int q, const A& d, A& r1, A& g1, A& b1, A& r2, A& g2, A& b2) const {
        constexpr int o = first ? 0 : 1;
        const A s = at(Sx, j, q);
        const A vsum = at(BmR(), j - 1, q) + at(BmR(), j + 1, q);
        const A hsum = at(BmR(), j, q - 1 + o) + at(BmR(), j, q + o);
        const A bmr = (vsum & d) | (hsum & ~d);
        // Blue at a red site, red at a blue one.
        const A other = clampVector<L>(s + ((red ? bmr : -bmr) >> 1));
        const A sr = red ? s : other, sg = s - at(dd, j, q), sb = red ? other : s;
        const A gr = at(Rh(), j, q), gg = at(Gx, j, q), gb = at(Bh(), j, q);
        if constexpr (first) r1 = sr, g1 = sg, b1 = sb, r2 = gr, g2 = gg, b2 = gb;
        else r1 = gr, g1 = gg, b1 = gb, r2 = sr, g2 = sg, b2 = sb;
    }
};
