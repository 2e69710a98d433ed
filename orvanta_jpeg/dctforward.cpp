// Forward DCT kernels.  Every kernel handles one tile of the image: it reads
// the source once (rows below the image repeat the last row, columns right of
// it repeat the last column), converts RGB to level-shifted YCbCr, subsamples
// the chroma, transforms each 8x8 block in single precision, quantises with
// the reciprocal tables and writes the blocks in zigzag order in the
// interleaved order of the scan, plus the DC of every block.
//
// 12-bit sources are brought to the 8-bit sample scale (value / 16) before
// the transform, so their coefficients suit the 8-bit baseline tables and the
// precision written in the record.
#include "dctforward.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVA_DCT_AVX2 1
#endif

#include "cpudispatch.h"
#include "gpurt/gpurt.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceformat.h"
#include "transpose8x8.h"

namespace {

typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

struct Vec8 {
    v4f lo, hi;
};
inline Vec8 operator+(Vec8 a, Vec8 b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline Vec8 operator-(Vec8 a, Vec8 b) { return {a.lo - b.lo, a.hi - b.hi}; }
inline Vec8 operator*(Vec8 a, float c) { return {a.lo * c, a.hi * c}; }
inline Vec8 operator-(Vec8 a, float c) { return {a.lo - c, a.hi - c}; }
inline Vec8 load8(const float* p) {
    Vec8 v;
    std::memcpy(&v.lo, p, 16);
    std::memcpy(&v.hi, p + 4, 16);
    return v;
}

// The 8-point transform across eight vectors, scaled by 1 / c4 (ck = cos(k pi / 16) / 2):
// the DC and the 4th output are plain sums and differences, so two passes
// give the DCT of ITU-T T.81 A.3.3 times 8, undone exactly by a power of two.
constexpr float k1 = 1.38703985f, k2 = 1.30656296f, k3 = 1.17587560f, k5 = 0.78569496f, k6 = 0.54119610f,
                k7 = 0.27589938f;  // sqrt(2) cos(k pi / 16)

// V is Vec8 on the baseline path and __m256 on the AVX2 one: the same
// operations in the same order, lane by lane.
template <class V>
__attribute__((always_inline)) inline void dct8(const V x[8], V X[8]) {
    const V s07 = x[0] + x[7], s16 = x[1] + x[6], s25 = x[2] + x[5], s34 = x[3] + x[4];
    const V d07 = x[0] - x[7], d16 = x[6] - x[1], d25 = x[2] - x[5], d34 = x[4] - x[3];
    const V a0 = s07 + s34, a3 = s07 - s34, a1 = s16 + s25, a2 = s16 - s25;
    X[0] = a0 + a1;
    X[4] = a0 - a1;
    X[2] = a2 * k6 + a3 * k2;
    X[6] = a3 * k6 - a2 * k2;
    X[1] = ((d07 * k1 - d16 * k3) + d25 * k5) - d34 * k7;
    X[3] = d34 * k5 + ((d07 * k3 + d16 * k7) - d25 * k1);
    X[5] = (d25 * k7 + (d07 * k5 + d16 * k1)) - d34 * k3;
    X[7] = d34 * k1 + (d25 * k3 + (d07 * k7 + d16 * k5));
}

#if defined(__clang__)
#define ORVA_SHUFFLE4(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
#else
#define ORVA_SHUFFLE4(a, b, i, j, k, l) __builtin_shuffle(a, b, v4i{i, j, k, l})
#endif

inline void transpose4(v4f a, v4f b, v4f c, v4f d, v4f& r0, v4f& r1, v4f& r2, v4f& r3) {
    const v4f t0 = ORVA_SHUFFLE4(a, b, 0, 4, 1, 5), t1 = ORVA_SHUFFLE4(a, b, 2, 6, 3, 7);
    const v4f t2 = ORVA_SHUFFLE4(c, d, 0, 4, 1, 5), t3 = ORVA_SHUFFLE4(c, d, 2, 6, 3, 7);
    r0 = ORVA_SHUFFLE4(t0, t2, 0, 1, 4, 5);
    r1 = ORVA_SHUFFLE4(t0, t2, 2, 3, 6, 7);
    r2 = ORVA_SHUFFLE4(t1, t3, 0, 1, 4, 5);
    r3 = ORVA_SHUFFLE4(t1, t3, 2, 3, 6, 7);
}

#if !defined(__SSE2__)
inline v4f roundEven(v4f v) {
    const v4f magic = {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f};
    return (v + magic) - magic;
}
#endif

// Per-table constants in the transposed order of the second pass
// (index 8 u + v for natural index 8 v + u).
struct QuantT {
    float recip[64];
};

inline void makeQuantT(QuantT& t, const float* reciprocalZigzag) {
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            const uint8_t z = kJpegZigzag[8 * v + u];
            t.recip[8 * u + v] = reciprocalZigzag[z] * 0.125f;  // the 1 / 8 of the scaled passes
        }
}

// Zigzag position k of a block whose coefficients are held at 8 u + v.
struct TransposedZigzag {
    uint8_t index[64];
    constexpr TransposedZigzag() : index() {
        for (int k = 0; k < 64; ++k) {
            const int n = kNaturalOrder[k];
            index[k] = static_cast<uint8_t>(8 * (n % 8) + n / 8);
        }
    }
    static constexpr uint8_t kNaturalOrder[64] = {
        0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
        41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
        30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
};
constexpr TransposedZigzag kTransposedZigzag{};

template <size_t... K>
__attribute__((always_inline)) inline void zigzagStore(int16_t* out, const int16_t* t, std::index_sequence<K...>) {
    ((out[K] = t[kTransposedZigzag.index[K]]), ...);
}

// Transforms one level-shifted 8x8 block (row-major) and stores its quantised
// coefficients in zigzag order.  The values are limited to the range the
// baseline tables code (DC differences of category 11 at most, AC size 10).
__attribute__((always_inline)) inline void fdctQuantBlock(const Vec8 rows[8], const QuantT& q, int16_t* out) {
    Vec8 V[8];
    dct8(rows, V);  // vertical pass: V[v] over x
    Vec8 cols[8], F[8];
    transpose4(V[0].lo, V[1].lo, V[2].lo, V[3].lo, cols[0].lo, cols[1].lo, cols[2].lo, cols[3].lo);
    transpose4(V[4].lo, V[5].lo, V[6].lo, V[7].lo, cols[0].hi, cols[1].hi, cols[2].hi, cols[3].hi);
    transpose4(V[0].hi, V[1].hi, V[2].hi, V[3].hi, cols[4].lo, cols[5].lo, cols[6].lo, cols[7].lo);
    transpose4(V[4].hi, V[5].hi, V[6].hi, V[7].hi, cols[4].hi, cols[5].hi, cols[6].hi, cols[7].hi);
    dct8(cols, F);  // horizontal pass: F[u] over v
    alignas(16) int16_t t[64];  // index 8 u + v
#if defined(__SSE2__)
    // Round half to even (the default rounding mode), saturate to s16, then limit.
    const __m128i hi = _mm_set1_epi16(1023), lo = _mm_set1_epi16(-1023);
    const __m128i dcLo = _mm_set_epi16(-1023, -1023, -1023, -1023, -1023, -1023, -1023, -1024);
    for (int u = 0; u < 8; ++u) {
        const __m128 r0 = _mm_loadu_ps(q.recip + 8 * u), r1 = _mm_loadu_ps(q.recip + 8 * u + 4);
        const __m128i ia = _mm_cvtps_epi32(_mm_mul_ps((__m128)F[u].lo, r0));
        const __m128i ib = _mm_cvtps_epi32(_mm_mul_ps((__m128)F[u].hi, r1));
        const __m128i p = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(ia, ib), u == 0 ? dcLo : lo), hi);
        _mm_store_si128(reinterpret_cast<__m128i*>(t + 8 * u), p);
    }
#else
    const v4f lim = {1023.0f, 1023.0f, 1023.0f, 1023.0f};
    const v4f dcLow = {-1024.0f, -1023.0f, -1023.0f, -1023.0f};
    for (int u = 0; u < 8; ++u) {
        v4f r0, r1;
        std::memcpy(&r0, q.recip + 8 * u, 16);
        std::memcpy(&r1, q.recip + 8 * u + 4, 16);
        v4f a = roundEven(F[u].lo * r0), b = roundEven(F[u].hi * r1);
        const v4f lowA = u == 0 ? dcLow : -lim;
        a = a < lowA ? lowA : a;
        a = a > lim ? lim : a;
        b = b < -lim ? -lim : b;
        b = b > lim ? lim : b;
        const v4i ia = __builtin_convertvector(a, v4i), ib = __builtin_convertvector(b, v4i);
        for (int k = 0; k < 4; ++k) {
            t[8 * u + k] = static_cast<int16_t>(ia[k]);
            t[8 * u + 4 + k] = static_cast<int16_t>(ib[k]);
        }
    }
#endif
    zigzagStore(out, t, std::make_index_sequence<64>());
}

#if ORVA_DCT_AVX2
// makeQuantT eight entries to a gather: the zigzag position of every entry
// of the transposed order, then the same products.
struct TransposedZigzagIndex {
    int32_t at[64];
    constexpr TransposedZigzagIndex() : at() {
        for (int k = 0; k < 64; ++k) at[kTransposedZigzag.index[k]] = k;
    }
};
constexpr TransposedZigzagIndex kTransposedZigzagIndex{};

__attribute__((target("avx2"))) void makeQuantTAvx2(QuantT& t, const float* reciprocalZigzag) {
    for (int i = 0; i < 64; i += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTransposedZigzagIndex.at + i));
        _mm256_storeu_ps(t.recip + i, _mm256_mul_ps(_mm256_i32gather_ps(reciprocalZigzag, at, 4), _mm256_set1_ps(0.125f)));
    }
}

// The AVX2 path: one 8-wide vector per block row, the transform of dct8, the
// rounding and limits of fdctQuantBlock, the same bytes.

// Zigzag order from the quantised rows (row u: the coefficients 8 u + v):
// output word g (positions 8 g .. 8 g + 7) is the OR of byte shuffles of the
// rows it takes values from.
struct ZigzagShuffles {
    uint8_t mask[8][8][16];
    bool used[8][8];
    constexpr ZigzagShuffles() : mask(), used() {
        for (int g = 0; g < 8; ++g)
            for (int u = 0; u < 8; ++u) {
                used[g][u] = false;
                for (int i = 0; i < 8; ++i) {
                    const int from = kTransposedZigzag.index[8 * g + i];
                    const bool here = from / 8 == u;
                    mask[g][u][2 * i] = here ? uint8_t(2 * (from % 8)) : uint8_t(0x80);
                    mask[g][u][2 * i + 1] = here ? uint8_t(2 * (from % 8) + 1) : uint8_t(0x80);
                    used[g][u] = used[g][u] || here;
                }
            }
    }
};
constexpr ZigzagShuffles kZigzagShuffles{};

// Zigzag order is symmetric: position 63 - k takes the value mirrored from
// the one position k takes (row 7 - u, element 7 - v).  So with rows u and
// 7 - u in the two halves of a vector, one 256-bit shuffle serves output
// words g and 7 - g.
struct PairedZigzagShuffles {
    uint8_t mask[4][8][32];
    constexpr PairedZigzagShuffles() : mask() {
        for (int g = 0; g < 4; ++g)
            for (int u = 0; u < 8; ++u)
                for (int b = 0; b < 16; ++b) {
                    mask[g][u][b] = kZigzagShuffles.mask[g][u][b];
                    mask[g][u][16 + b] = kZigzagShuffles.mask[7 - g][7 - u][b];
                }
    }
};
constexpr PairedZigzagShuffles kPairedZigzag{};

template <int G, int U>
__attribute__((target("avx2"), always_inline)) inline __m256i zigzagPart(const __m256i rows[8]) {
    static_assert(kZigzagShuffles.used[G][U] == kZigzagShuffles.used[7 - G][7 - U], "mirrored rows");
    if constexpr (kZigzagShuffles.used[G][U])
        return _mm256_shuffle_epi8(rows[U], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPairedZigzag.mask[G][U])));
    else
        return _mm256_setzero_si256();
}
template <int G, int... U>
__attribute__((target("avx2"), always_inline)) inline void zigzagWords(const __m256i rows[8], int16_t* out, bool stream,
                                                                       std::integer_sequence<int, U...>) {
    __m256i w = _mm256_setzero_si256();
    ((w = _mm256_or_si256(w, zigzagPart<G, U>(rows))), ...);
    __m128i* lo = reinterpret_cast<__m128i*>(out + 8 * G);
    __m128i* hi = reinterpret_cast<__m128i*>(out + 8 * (7 - G));
    if (stream) {
        _mm_stream_si128(lo, _mm256_castsi256_si128(w));
        _mm_stream_si128(hi, _mm256_extracti128_si256(w, 1));
    } else {
        _mm_storeu_si128(lo, _mm256_castsi256_si128(w));
        _mm_storeu_si128(hi, _mm256_extracti128_si256(w, 1));
    }
}
template <int... G>
__attribute__((target("avx2"), always_inline)) inline void zigzagStoreAvx2(const __m256i rows[8], int16_t* out, bool stream,
                                                                           std::integer_sequence<int, G...>) {
    (zigzagWords<G>(rows, out, stream, std::make_integer_sequence<int, 8>()), ...);
}

// stream: the coefficients bypass the caches (a frame too large for them to
// be still there for the next kernel).  Returns the DC, so that nobody reads
// the streamed coefficients back.
__attribute__((target("avx2"), always_inline)) inline int16_t fdctQuantBlockAvx2(const __m256 rows[8], const QuantT& q,
                                                                                 int16_t* out, bool stream) {
    __m256 V[8], F[8];
    dct8(rows, V);
    transpose8x8(V);
    dct8(V, F);
    __m256i t[8];  // rows u and 7 - u of the coefficients 8 u + v, in the two halves
    const __m256i hi = _mm256_set1_epi16(1023), lo = _mm256_set1_epi16(-1023);
    const __m256i dcLo = _mm256_setr_epi16(-1024, -1023, -1023, -1023, -1023, -1023, -1023, -1023, -1023, -1023,
                                           -1023, -1023, -1023, -1023, -1023, -1023);
#pragma GCC unroll 4
    for (int u = 0; u < 4; ++u) {
        const __m256i a = _mm256_cvtps_epi32(_mm256_mul_ps(F[u], _mm256_loadu_ps(q.recip + 8 * u)));
        const __m256i b = _mm256_cvtps_epi32(_mm256_mul_ps(F[7 - u], _mm256_loadu_ps(q.recip + 8 * (7 - u))));
        t[u] = _mm256_min_epi16(
            _mm256_max_epi16(_mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8), u == 0 ? dcLo : lo), hi);
        t[7 - u] = _mm256_permute4x64_epi64(t[u], 0x4E);
    }
    zigzagStoreAvx2(t, out, stream, std::make_integer_sequence<int, 4>());
    return static_cast<int16_t>(_mm_extract_epi16(_mm256_castsi256_si128(t[0]), 0));
}

// A block whose rows were read on the baseline path.
__attribute__((target("avx2"))) int16_t fdctQuantBlockWide(const Vec8 rows[8], const QuantT& q, int16_t* out, bool stream) {
    __m256 x[8];
    for (int r = 0; r < 8; ++r) x[r] = _mm256_loadu_ps(reinterpret_cast<const float*>(&rows[r]));
    return fdctQuantBlockAvx2(x, q, out, stream);
}

__attribute__((target("avx2"), always_inline)) inline __m256 bytesToFloat8(__m128i v) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v));
}

// An 8-bit gray block from eight row pointers (8 samples each).
__attribute__((target("avx2"))) int16_t grayBlockAvx2(const uint8_t* const rows[8], const QuantT& q, int16_t* out, bool stream) {
    __m256 x[8];
    for (int r = 0; r < 8; ++r)
        x[r] = _mm256_sub_ps(bytesToFloat8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[r]))),
                             _mm256_set1_ps(128.0f));
    return fdctQuantBlockAvx2(x, q, out, stream);
}

// Byte shuffles taking channel c of 8 RGB pixels into 32-bit lanes: pixel
// i < 4 from byte 3 i + c of the low lane, pixel i >= 4 from byte
// 3 (i - 4) + 4 + c of the high lane (0x80: a zero byte).
struct RgbWidenMasks {
    uint8_t m[3][32];
    constexpr RgbWidenMasks() : m() {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 8; ++i)
                for (int b = 0; b < 4; ++b)
                    m[c][4 * i + b] = b > 0 ? uint8_t(0x80) : uint8_t(i < 4 ? 3 * i + c : 3 * (i - 4) + 4 + c);
    }
};
constexpr RgbWidenMasks kRgbWiden{};

// Sums of the horizontal pairs of 16 values (a: 0-7, b: 8-15), in order: the
// pair sums come in the order 0 2 1 3 of their 64-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256 pairSums(__m256 a, __m256 b) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_hadd_ps(a, b)), 0xD8));
}

// One MCU of an RGB8 source from its mcuH row pointers (mcuW pixels each):
// colour conversion, chroma means, transforms, quantisation and the DC
// values, as the baseline body.  The samples are widened to 32-bit lanes by
// the byte shuffles that take the channels apart; the chroma sums, of at
// most four 8-bit values, are exact in float whatever their order, so they
// equal the baseline's.
template <uint32_t Fmt>
__attribute__((target("avx2"))) void rgbMcuAvx2(const uint8_t* const* rows, const QuantT* qt, int16_t* out,
                                                int16_t* dc, bool stream) {
    constexpr uint32_t mcuW = Fmt == 2 || Fmt == 3 ? 16 : 8;
    constexpr uint32_t mcuH = Fmt == 3 ? 16 : 8;
    constexpr uint32_t sx = mcuW / 8, sy = mcuH / 8;
    constexpr uint32_t bpm = Fmt == 1 ? 3 : Fmt == 2 ? 4 : 6;
    constexpr float w = 1.0f / float(sx * sy);
    const __m256 kr = _mm256_set1_ps(0.299f), kg = _mm256_set1_ps(0.587f), kb = _mm256_set1_ps(0.114f);
    const __m256 level = _mm256_set1_ps(128.0f), mean = _mm256_set1_ps(w);
    const __m256 cbR = _mm256_set1_ps(-0.168736f), cbG = _mm256_set1_ps(0.331264f), half = _mm256_set1_ps(0.5f);
    const __m256 crG = _mm256_set1_ps(0.418688f), crB = _mm256_set1_ps(0.081312f);
    const __m256i splitR = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRgbWiden.m[0]));
    const __m256i splitG = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRgbWiden.m[1]));
    const __m256i splitB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRgbWiden.m[2]));
    __m256 yBlocks[4][8], cbBlock[8], crBlock[8];
    __m256 sumR[2], sumG[2], sumB[2];  // column sums of the rows of a chroma row, by block column
#pragma GCC unroll 16
    for (uint32_t r = 0; r < mcuH; ++r) {
        __m256 rf[2], gf[2], bf[2];
        for (uint32_t hb = 0; hb < sx; ++hb) {
            // Pixels 0-3 of the eight from bytes 0-11, pixels 4-7 from bytes
            // 12-23 as bytes 4-15 of a load 8 bytes on: the 24 bytes read
            // and no more.
            const uint8_t* p = rows[r] + 24 * hb;
            const __m256i v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
            rf[hb] = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, splitR));
            gf[hb] = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, splitG));
            bf[hb] = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, splitB));
            const __m256 y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(rf[hb], kr), _mm256_mul_ps(gf[hb], kg)),
                                           _mm256_mul_ps(bf[hb], kb));
            yBlocks[(r / 8) * 2 + hb][r % 8] = _mm256_sub_ps(y, level);
        }
        __m256 rm, gm, bm;
        if constexpr (sx == 1) {
            rm = _mm256_mul_ps(rf[0], mean);
            gm = _mm256_mul_ps(gf[0], mean);
            bm = _mm256_mul_ps(bf[0], mean);
        } else {
            // Sums of integer samples (at most four of them): exact in any order.
            if (sy == 1 || r % 2 == 0) {
                for (int h = 0; h < 2; ++h) {
                    sumR[h] = rf[h];
                    sumG[h] = gf[h];
                    sumB[h] = bf[h];
                }
            } else {
                for (int h = 0; h < 2; ++h) {
                    sumR[h] = _mm256_add_ps(sumR[h], rf[h]);
                    sumG[h] = _mm256_add_ps(sumG[h], gf[h]);
                    sumB[h] = _mm256_add_ps(sumB[h], bf[h]);
                }
            }
            if (r % sy != sy - 1) continue;
            rm = _mm256_mul_ps(pairSums(sumR[0], sumR[1]), mean);
            gm = _mm256_mul_ps(pairSums(sumG[0], sumG[1]), mean);
            bm = _mm256_mul_ps(pairSums(sumB[0], sumB[1]), mean);
        }
        cbBlock[r / sy] = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(rm, cbR), _mm256_mul_ps(gm, cbG)),
                                        _mm256_mul_ps(bm, half));
        crBlock[r / sy] = _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(rm, half), _mm256_mul_ps(gm, crG)),
                                        _mm256_mul_ps(bm, crB));
    }
    constexpr uint32_t lumaBlocks = bpm - 2;
    for (uint32_t k = 0; k < lumaBlocks; ++k) dc[k] = fdctQuantBlockAvx2(yBlocks[k], qt[0], out + 64 * k, stream);
    dc[lumaBlocks] = fdctQuantBlockAvx2(cbBlock, qt[1], out + 64 * lumaBlocks, stream);
    dc[lumaBlocks + 1] = fdctQuantBlockAvx2(crBlock, qt[1], out + 64 * (lumaBlocks + 1), stream);
}
#endif

// Sample access by source format: level-shifted Y (or R, G, B) on the 8-bit scale.
template <int N>
struct SourceReader;

template <>
struct SourceReader<0> {
    static constexpr bool colour = false;
    static inline void row(const ForwardDctArgs& a, uint32_t y, const uint32_t* xs, int n, float* out) {
        const uint8_t* p = a.planes[0] + uint64_t(y) * a.pitch;
        if (xs[n - 1] == xs[0] + uint32_t(n - 1)) {
            p += xs[0];
            for (int i = 0; i < n; ++i) out[i] = float(p[i]) - 128.0f;
            return;
        }
        for (int i = 0; i < n; ++i) out[i] = float(p[xs[i]]) - 128.0f;
    }
};
template <>
struct SourceReader<2> {
    static constexpr bool colour = false;
    static inline void row(const ForwardDctArgs& a, uint32_t y, const uint32_t* xs, int n, float* out) {
        const uint16_t* p = reinterpret_cast<const uint16_t*>(a.planes[0] + uint64_t(y) * a.pitch);
        if (xs[n - 1] == xs[0] + uint32_t(n - 1)) {
            p += xs[0];
            for (int i = 0; i < n; ++i) out[i] = float(p[i] & 4095) * 0.0625f - 128.0f;
            return;
        }
        for (int i = 0; i < n; ++i) out[i] = float(p[xs[i]] & 4095) * 0.0625f - 128.0f;
    }
};
template <>
struct SourceReader<5> {
    static constexpr bool colour = true;
    static inline void rgb(const ForwardDctArgs& a, uint32_t y, const uint32_t* xs, int n, float* r, float* g,
                           float* b) {
        const uint8_t* p = a.planes[0] + uint64_t(y) * a.pitch;
        if (xs[n - 1] == xs[0] + uint32_t(n - 1)) {  // wholly inside the image
            const uint8_t* px = p + 3u * xs[0];
#if defined(__SSE2__)
            // 8 pixels (24 bytes) a step: widen to floats, then regroup by channel.
            const __m128i z = _mm_setzero_si128();
            for (int i = 0; i < n; i += 8, px += 24) {
                const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
                const __m128i v1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(px + 16));
                const __m128i l0 = _mm_unpacklo_epi8(v0, z), h0 = _mm_unpackhi_epi8(v0, z), l1 = _mm_unpacklo_epi8(v1, z);
                const v4f f[6] = {(v4f)_mm_cvtepi32_ps(_mm_unpacklo_epi16(l0, z)),
                                  (v4f)_mm_cvtepi32_ps(_mm_unpackhi_epi16(l0, z)),
                                  (v4f)_mm_cvtepi32_ps(_mm_unpacklo_epi16(h0, z)),
                                  (v4f)_mm_cvtepi32_ps(_mm_unpackhi_epi16(h0, z)),
                                  (v4f)_mm_cvtepi32_ps(_mm_unpacklo_epi16(l1, z)),
                                  (v4f)_mm_cvtepi32_ps(_mm_unpackhi_epi16(l1, z))};
                for (int h = 0; h < 2; ++h) {
                    const v4f f0 = f[3 * h], f1 = f[3 * h + 1], f2 = f[3 * h + 2];
                    const v4f rr = ORVA_SHUFFLE4(ORVA_SHUFFLE4(f0, f1, 0, 3, 6, 6), f2, 0, 1, 2, 5);
                    const v4f gg = ORVA_SHUFFLE4(ORVA_SHUFFLE4(f0, f1, 1, 4, 7, 7), f2, 0, 1, 2, 6);
                    const v4f bb = ORVA_SHUFFLE4(ORVA_SHUFFLE4(f0, f1, 2, 5, 5, 5), f2, 0, 1, 4, 7);
                    std::memcpy(r + i + 4 * h, &rr, 16);
                    std::memcpy(g + i + 4 * h, &gg, 16);
                    std::memcpy(b + i + 4 * h, &bb, 16);
                }
            }
#else
            for (int i = 0; i < n; ++i) {
                r[i] = px[3 * i];
                g[i] = px[3 * i + 1];
                b[i] = px[3 * i + 2];
            }
#endif
            return;
        }
        for (int i = 0; i < n; ++i) {
            const uint8_t* px = p + 3u * xs[i];
            r[i] = px[0];
            g[i] = px[1];
            b[i] = px[2];
        }
    }
};
template <>
struct SourceReader<13> {
    static constexpr bool colour = true;
    static inline void rgb(const ForwardDctArgs& a, uint32_t y, const uint32_t* xs, int n, float* r, float* g,
                           float* b) {
        const uint64_t off = uint64_t(y) * a.pitch;
        const uint16_t* pr = reinterpret_cast<const uint16_t*>(a.planes[0] + off);
        const uint16_t* pg = reinterpret_cast<const uint16_t*>(a.planes[1] + off);
        const uint16_t* pb = reinterpret_cast<const uint16_t*>(a.planes[2] + off);
        for (int i = 0; i < n; ++i) {
            r[i] = float(pr[xs[i]] & 4095) * 0.0625f;
            g[i] = float(pg[xs[i]] & 4095) * 0.0625f;
            b[i] = float(pb[xs[i]] & 4095) * 0.0625f;
        }
    }
};

// The block's DC is returned.
inline int16_t quantBlock(bool wide, bool stream, const Vec8 rows[8], const QuantT& q, int16_t* out) {
#if ORVA_DCT_AVX2
    if (wide) return fdctQuantBlockWide(rows, q, out, stream);
#else
    (void)wide;
    (void)stream;
#endif
    fdctQuantBlock(rows, q, out);
    return out[0];
}

// One tile of tileW x tileH pixels; the tile column is blockIdx.x + colOffset.
template <int N, uint32_t Fmt, uint32_t TileW, uint32_t TileH>
struct DctTileKernel {
    ForwardDctArgs a;
    uint32_t colOffset;
    uint32_t blocksPerRow;
    bool streamCoefficients;

    void operator()(const gpurt::BlockIdx& bi) const {
        constexpr uint32_t mcuW = Fmt == 2 || Fmt == 3 ? 16 : 8;
        constexpr uint32_t mcuH = Fmt == 3 ? 16 : 8;
        constexpr uint32_t bpm = Fmt == 0 ? 1 : Fmt == 1 ? 3 : Fmt == 2 ? 4 : 6;
        const uint32_t x0 = (bi.blockIdx.x + colOffset) * TileW;
        const uint32_t y0 = bi.blockIdx.y * TileH;
        if (y0 >= a.height || x0 >= a.width) return;

        // Ask for the tile's source lines up front, so that their loads overlap.
        {
            constexpr uint32_t planes = N == 13 ? 3 : 1;
            constexpr uint32_t pixelBytes = N == 5 ? 3 : (N == 0 ? 1 : 2);
            const uint64_t rowBytes = uint64_t(std::min(TileW, a.width - x0)) * pixelBytes;
            const uint32_t rows = std::min(TileH, a.height - y0);
            for (uint32_t pl = 0; pl < planes; ++pl)
                for (uint32_t r = 0; r < rows; ++r) {
                    const uint8_t* line = a.planes[pl] + uint64_t(y0 + r) * a.pitch + uint64_t(x0) * pixelBytes;
                    for (uint64_t o = 0; o < rowBytes; o += 64) __builtin_prefetch(line + o);
                }
        }
        const bool wide = cpuHasAvx2();
        const bool stream = wide && streamCoefficients;
        QuantT qt[2];
        for (uint32_t t = 0; t < (Fmt != 0 ? 2u : 1u); ++t) {
#if ORVA_DCT_AVX2
            if (wide) {
                makeQuantTAvx2(qt[t], a.quantState->table[t].reciprocal);
                continue;
            }
#endif
            makeQuantT(qt[t], a.quantState->table[t].reciprocal);
        }

        for (uint32_t my = 0; my < TileH / mcuH; ++my) {
            const uint32_t py = y0 + my * mcuH;
            if (py >= a.height) break;
            const uint32_t mcuRow = py / mcuH;
            for (uint32_t mx = 0; mx < TileW / mcuW; ++mx) {
                const uint32_t px = x0 + mx * mcuW;
                if (px >= a.width) break;
                const uint64_t first = uint64_t(mcuRow) * blocksPerRow + uint64_t(px / mcuW) * bpm;
                int16_t* outBlocks = a.coefficients + first * 64;
#if ORVA_DCT_AVX2
                if (wide && (N == 0 || N == 5)) {
                    // Row pointers into the source, or into a copy with the
                    // last row and column repeated for an MCU over the edge.
                    constexpr uint32_t pixelBytes = N == 5 ? 3 : 1;
                    const uint8_t* rows[mcuH];
                    alignas(16) uint8_t edge[mcuH][16 * 3];
                    const bool inside = px + mcuW <= a.width && py + mcuH <= a.height;
                    for (uint32_t r = 0; r < mcuH; ++r) {
                        const uint8_t* line = a.planes[0] + uint64_t(std::min(py + r, a.height - 1)) * a.pitch;
                        if (inside) {
                            rows[r] = line + uint64_t(px) * pixelBytes;
                            // The same row two or three MCUs on: in the cache
                            // when its MCU comes (prefetches past the row do
                            // not fault).
                            __builtin_prefetch(rows[r] + 128);
                            continue;
                        }
                        for (uint32_t i = 0; i < mcuW; ++i)
                            std::memcpy(edge[r] + pixelBytes * i,
                                        line + uint64_t(std::min(px + i, a.width - 1)) * pixelBytes, pixelBytes);
                        rows[r] = edge[r];
                    }
                    if constexpr (N == 0) {
                        a.dcCoefficients[first] = grayBlockAvx2(rows, qt[0], outBlocks, stream);
                    } else {
                        rgbMcuAvx2<Fmt>(rows, qt, outBlocks, a.dcCoefficients + first, stream);
                    }
                    continue;
                }
#endif
                uint32_t xs[16];
                for (uint32_t i = 0; i < mcuW; ++i) xs[i] = std::min(px + i, a.width - 1);
                if constexpr (!SourceReader<N>::colour) {
                    Vec8 blk[8];
                    for (uint32_t r = 0; r < 8; ++r) {
                        alignas(16) float row[8];
                        SourceReader<N>::row(a, std::min(py + r, a.height - 1), xs, 8, row);
                        blk[r] = load8(row);
                    }
                    a.dcCoefficients[first] = quantBlock(wide, stream, blk, qt[0], outBlocks);
                } else {
                    constexpr uint32_t sx = mcuW / 8, sy = mcuH / 8;
                    constexpr float w = 1.0f / float(sx * sy);
                    Vec8 yBlocks[4][8], cbBlock[8], crBlock[8];
                    Vec8 accR{}, accG{}, accB{};
                    for (uint32_t r = 0; r < mcuH; ++r) {
                        alignas(16) float R[mcuW], G[mcuW], B[mcuW];
                        SourceReader<N>::rgb(a, std::min(py + r, a.height - 1), xs, mcuW, R, G, B);
                        for (uint32_t hb = 0; hb < sx; ++hb) {
                            const Vec8 rv = load8(R + 8 * hb), gv = load8(G + 8 * hb), bv = load8(B + 8 * hb);
                            yBlocks[(r / 8) * 2 + hb][r % 8] = (rv * 0.299f + gv * 0.587f + bv * 0.114f) - 128.0f;
                        }
                        // Chroma: the mean of the MCU pixels each chroma sample covers.
                        if constexpr (sx == 1) {
                            accR = accR + load8(R);
                            accG = accG + load8(G);
                            accB = accB + load8(B);
                        } else {
                            auto pairs = [](const float* p) {
                                v4f a0, a1, a2, a3;
                                std::memcpy(&a0, p, 16);
                                std::memcpy(&a1, p + 4, 16);
                                std::memcpy(&a2, p + 8, 16);
                                std::memcpy(&a3, p + 12, 16);
                                return Vec8{ORVA_SHUFFLE4(a0, a1, 0, 2, 4, 6) + ORVA_SHUFFLE4(a0, a1, 1, 3, 5, 7),
                                            ORVA_SHUFFLE4(a2, a3, 0, 2, 4, 6) + ORVA_SHUFFLE4(a2, a3, 1, 3, 5, 7)};
                            };
                            accR = accR + pairs(R);
                            accG = accG + pairs(G);
                            accB = accB + pairs(B);
                        }
                        if (r % sy == sy - 1) {
                            const Vec8 rm = accR * w, gm = accG * w, bm = accB * w;
                            cbBlock[r / sy] = (rm * -0.168736f - gm * 0.331264f) + bm * 0.5f;
                            crBlock[r / sy] = (rm * 0.5f - gm * 0.418688f) - bm * 0.081312f;
                            accR = accG = accB = Vec8{};
                        }
                    }
                    constexpr uint32_t lumaBlocks = bpm - 2;
                    int16_t* dc = a.dcCoefficients + first;
                    for (uint32_t k = 0; k < lumaBlocks; ++k) dc[k] = quantBlock(wide, stream, yBlocks[k], qt[0], outBlocks + 64 * k);
                    dc[lumaBlocks] = quantBlock(wide, stream, cbBlock, qt[1], outBlocks + 64 * lumaBlocks);
                    dc[lumaBlocks + 1] = quantBlock(wide, stream, crBlock, qt[1], outBlocks + 64 * (lumaBlocks + 1));
                }
            }
        }
#if ORVA_DCT_AVX2
        if (stream) _mm_sfence();  // the streamed stores complete before the tile does
#endif
    }
};

template <int N, uint32_t Fmt, uint32_t TileW, uint32_t TileH>
void launchTiles(const char* label, const ForwardDctArgs& a, uint32_t gridX, uint32_t colOffset) {
    // Coefficients of more than 8 MiB are streamed past the caches, which
    // could not hold them until the run-length kernel reads them.
    const bool stream = countJpegBlocks(Fmt, a.width, a.height) * 128 > (uint64_t(8) << 20) &&
                        (reinterpret_cast<uintptr_t>(a.coefficients) & 15) == 0;
    DctTileKernel<N, Fmt, TileW, TileH> k{a, colOffset, countJpegRowBlocks(Fmt, a.width), stream};
    const uint32_t gridY = static_cast<uint32_t>((uint64_t(a.height) + TileH - 1) / TileH);
    gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(gridX, gridY), gpurt::Dim3(32, 4), 0,
                                              gpurt::streamPerThread, label},
                          k);
}

inline uint32_t tileColumns(uint32_t width, uint32_t tileW) {
    return static_cast<uint32_t>((uint64_t(width) + tileW - 1) / tileW);
}

void launchDct8Gray(const ForwardDctArgs& a) {
    launchTiles<0, 0, 128, 32>("DCTGrayKernel_v2", a, tileColumns(a.width, 128), 0);
}
void launchDct16Gray(const ForwardDctArgs& a) {
    launchTiles<2, 0, 64, 32>("DCTGrayKernel_16bit", a, tileColumns(a.width, 64), 0);
}
void launchDct8Colour(const ForwardDctArgs& a) {
    const uint32_t t = tileColumns(a.width, 128);
    switch (a.jpegFmt) {
        case 1: launchTiles<5, 1, 128, 8>("DCT444Kernel", a, t, 0); break;
        case 2: launchTiles<5, 2, 128, 8>("DCT422Kernel", a, t, 0); break;
        case 3:
            if (t > 1) launchTiles<5, 3, 128, 16>("DCT420Kernel_g", a, t - 1, 0);
            launchTiles<5, 3, 128, 16>("DCT420Kernel_hv", a, 1, t - 1);
            break;
        default: break;
    }
}
void launchDct16Colour(const ForwardDctArgs& a) {
    const uint32_t t = tileColumns(a.width, 128);
    switch (a.jpegFmt) {
        case 1: launchTiles<13, 1, 128, 8>("DCT444Kernel_16bit", a, t, 0); break;
        case 2: launchTiles<13, 2, 128, 8>("DCT422Kernel_16bit", a, t, 0); break;
        case 3: launchTiles<13, 3, 128, 16>("DCT420Kernel_16bit", a, t, 0); break;
        default: break;
    }
}

}  // namespace

template <int N>
void forwardDct(const ForwardDctArgs& args) {
    if constexpr (N == 0) launchDct8Gray(args);
    else if constexpr (N == 2) launchDct16Gray(args);
    else if constexpr (N == 5) launchDct8Colour(args);
    else launchDct16Colour(args);
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, "dctforward", 250, "forwardDct");
}

template void forwardDct<0>(const ForwardDctArgs&);
template void forwardDct<2>(const ForwardDctArgs&);
template void forwardDct<5>(const ForwardDctArgs&);
template void forwardDct<13>(const ForwardDctArgs&);
