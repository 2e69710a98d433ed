#include "idct.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include "decoderentropy.h"
#include "orvaexception.h"
#include "transpose8x8.h"
#include "cpudispatch.h"
#include "streamglobal.h"
#include "surfaceformat.h"

namespace {

constexpr float C1 = 1.3870399f, C2 = 1.3065630f, C3 = 1.1758755f, C5 = 0.78569496f, C6 = 0.54119611f,
                C7 = 0.27589938f, S = 0.35355338f;
constexpr float kLevelShift = 362.03867f;  // 128 / S

// In-place one-dimensional inverse transform of each column of a, four
// columns to a vector.
inline __attribute__((always_inline)) void idctColumns(float (&a)[8][8]) {
    const __m128 c1 = _mm_set1_ps(C1), c2 = _mm_set1_ps(C2), c3 = _mm_set1_ps(C3), c5 = _mm_set1_ps(C5),
                 c6 = _mm_set1_ps(C6), c7 = _mm_set1_ps(C7), s = _mm_set1_ps(S);
    for (int c = 0; c < 8; c += 4) {
        const __m128 x0 = _mm_loadu_ps(&a[0][c]), x1 = _mm_loadu_ps(&a[1][c]), x2 = _mm_loadu_ps(&a[2][c]),
                     x3 = _mm_loadu_ps(&a[3][c]), x4 = _mm_loadu_ps(&a[4][c]), x5 = _mm_loadu_ps(&a[5][c]),
                     x6 = _mm_loadu_ps(&a[6][c]), x7 = _mm_loadu_ps(&a[7][c]);
        const __m128 e0 = _mm_add_ps(x0, x4), e1 = _mm_sub_ps(x0, x4);
        const __m128 e2 = _mm_add_ps(_mm_mul_ps(c2, x2), _mm_mul_ps(c6, x6));
        const __m128 e3 = _mm_sub_ps(_mm_mul_ps(c6, x2), _mm_mul_ps(c2, x6));
        const __m128 o0 = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c1, x1), _mm_mul_ps(c3, x3)), _mm_mul_ps(c5, x5)),
                                     _mm_mul_ps(c7, x7));
        const __m128 o1 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(c1, x7), _mm_mul_ps(c7, x1)), _mm_mul_ps(c5, x3)),
                                     _mm_mul_ps(c3, x5));
        const __m128 o2 = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(c3, x1), _mm_mul_ps(c5, x7)), _mm_mul_ps(c7, x3)),
                                     _mm_mul_ps(c1, x5));
        const __m128 o3 = _mm_add_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(c3, x7), _mm_mul_ps(c5, x1)), _mm_mul_ps(c1, x3)),
                                     _mm_mul_ps(c7, x5));
        _mm_storeu_ps(&a[0][c], _mm_mul_ps(_mm_add_ps(_mm_add_ps(e0, e2), o0), s));
        _mm_storeu_ps(&a[1][c], _mm_mul_ps(_mm_add_ps(_mm_add_ps(e1, e3), o2), s));
        _mm_storeu_ps(&a[2][c], _mm_mul_ps(_mm_add_ps(_mm_sub_ps(e1, e3), o3), s));
        _mm_storeu_ps(&a[3][c], _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(e0, e2), o1), s));
        _mm_storeu_ps(&a[4][c], _mm_mul_ps(_mm_add_ps(_mm_sub_ps(e0, e2), o1), s));
        _mm_storeu_ps(&a[5][c], _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(e1, e3), o3), s));
        _mm_storeu_ps(&a[6][c], _mm_mul_ps(_mm_sub_ps(_mm_add_ps(e1, e3), o2), s));
        _mm_storeu_ps(&a[7][c], _mm_mul_ps(_mm_sub_ps(_mm_add_ps(e0, e2), o0), s));
    }
}

inline __attribute__((always_inline)) void transpose(float (&a)[8][8]) {
    __m128 q[8][2];
    for (int r = 0; r < 8; ++r) {
        q[r][0] = _mm_loadu_ps(&a[r][0]);
        q[r][1] = _mm_loadu_ps(&a[r][4]);
    }
    for (int br = 0; br < 2; ++br)
        for (int bc = 0; bc < 2; ++bc) {
            __m128 r0 = q[4 * br][bc], r1 = q[4 * br + 1][bc], r2 = q[4 * br + 2][bc], r3 = q[4 * br + 3][bc];
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(&a[4 * bc][4 * br], r0);
            _mm_storeu_ps(&a[4 * bc + 1][4 * br], r1);
            _mm_storeu_ps(&a[4 * bc + 2][4 * br], r2);
            _mm_storeu_ps(&a[4 * bc + 3][4 * br], r3);
        }
}

// Dequantisation factors of a table in natural order.
inline void naturalFactors(const float* zigzagFactors, float* out) {
    for (int z = 0; z < 64; ++z) out[kJpegNaturalOrder[z]] = zigzagFactors[z];
}

// Eight coefficients as floats times their factors.
inline void dequantRow(const int16_t* c, const float* f, float* out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128 lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    const __m128 hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
    _mm_storeu_ps(out, _mm_mul_ps(lo, _mm_loadu_ps(f)));
    _mm_storeu_ps(out + 4, _mm_mul_ps(hi, _mm_loadu_ps(f + 4)));
}

// One block: 64 coefficients in natural order (slot 0 unused, the DC value
// given apart), factors in natural order; out[row][column] with the level
// shift, unrounded.
inline void inverseDct(const int16_t* coef, int16_t dc, const float* factor, float (&a)[8][8]) {
    const __m128i* rows = reinterpret_cast<const __m128i*>(coef);
    // Slot 0 left out of the test for AC coefficients.
    __m128i any = _mm_and_si128(_mm_loadu_si128(rows), _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
    for (int r = 1; r < 8; ++r) any = _mm_or_si128(any, _mm_loadu_si128(rows + r));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) == 0xFFFF) {
        // The same operations as the full transform with zero inputs.
        const float v = (float(dc) * factor[0] * S + kLevelShift) * S;
        const __m128 vv = _mm_set1_ps(v);
        for (int r = 0; r < 8; ++r) {
            _mm_storeu_ps(&a[r][0], vv);
            _mm_storeu_ps(&a[r][4], vv);
        }
        return;
    }
    for (int r = 0; r < 8; ++r) dequantRow(coef + 8 * r, factor + 8 * r, a[r]);
    a[0][0] = float(dc) * factor[0];
    idctColumns(a);  // columns: vertical frequencies
    transpose(a);
    for (int k = 0; k < 8; ++k) a[0][k] += kLevelShift;
    idctColumns(a);  // rows
    transpose(a);
}

// Eight values rounded (+0.5, truncation) and saturated to 0..255, in the
// low 8 bytes of the result.
inline __m128i saturate8(__m128 v0, __m128 v1) {
    const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(256.0f), half = _mm_set1_ps(0.5f);
    const __m128 a = _mm_add_ps(_mm_min_ps(_mm_max_ps(v0, lo), hi), half);
    const __m128 b = _mm_add_ps(_mm_min_ps(_mm_max_ps(v1, lo), hi), half);
    const __m128i w = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
    return _mm_packus_epi16(w, w);
}
inline void saturate8(const float* v, uint8_t* out) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), saturate8(_mm_loadu_ps(v), _mm_loadu_ps(v + 4)));
}

inline void toFloat8(const uint8_t* p, float* out) {
    const __m128i z = _mm_setzero_si128();
    const __m128i w = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), z);
    _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(w, z)));
    _mm_storeu_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(w, z)));
}

// bytes from src to dst; the whole 16-byte groups of dst streamed past the
// caches (the output is not read back by the decoder).
inline void streamOut(uint8_t* dst, const uint8_t* src, uint64_t bytes) {
    const uint64_t head = std::min<uint64_t>(bytes, (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15);
    std::memcpy(dst, src, head);
    uint64_t k = head;
    for (; k + 16 <= bytes; k += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)));
    std::memcpy(dst + k, src + k, bytes - k);
}

inline __attribute__((always_inline)) void interleave3(__m128i a, __m128i b, __m128i c, uint8_t* p, uint32_t cols);

// A row of eight pixels of format N from Y, Cb, Cr; cols of them stored.
template <int N>
inline void storeRow8(uint8_t* p, uint32_t cols, const float* y, const float* cb, const float* cr) {
    constexpr uint32_t bpp = decoderPixelBytes(N);
    uint8_t c0[8], c1[8], c2[8];
    if constexpr (N == 0) {
        saturate8(y, c0);
        if (cols == 8)
            std::memcpy(p, c0, 8);
        else
            std::memcpy(p, c0, cols);
        return;
    } else if constexpr (N == 5 || N == 12) {
        const __m128 off = _mm_set1_ps(128.0f), lo = _mm_setzero_ps(), hi = _mm_set1_ps(255.0f);
        // Y, Cb and Cr limited to the sample range before the matrix, unrounded.
        auto sample = [&](const float* p) { return _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), lo), hi); };
        __m128 r[2], g[2], b[2];
        for (int k = 0; k < 2; ++k) {
            const __m128 yy = sample(y + 4 * k);
            const __m128 u = _mm_sub_ps(sample(cb + 4 * k), off), v = _mm_sub_ps(sample(cr + 4 * k), off);
            r[k] = _mm_add_ps(yy, _mm_mul_ps(_mm_set1_ps(1.402f), v));
            g[k] = _mm_sub_ps(_mm_sub_ps(yy, _mm_mul_ps(_mm_set1_ps(0.34414f), u)), _mm_mul_ps(_mm_set1_ps(0.71414f), v));
            b[k] = _mm_add_ps(yy, _mm_mul_ps(_mm_set1_ps(1.772f), u));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(c0), saturate8(r[0], r[1]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(c1), saturate8(g[0], g[1]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(c2), saturate8(b[0], b[1]));
    } else if constexpr (N == 10) {
        saturate8(y, c0);
        saturate8(cb, c1);
        saturate8(cr, c2);
    } else {
        static_assert(N == 11, "output format");
        saturate8(cr, c0);
        saturate8(cb, c1);
        saturate8(y, c2);
    }
    if constexpr (N == 12) {
        uint32_t w[24];
        for (int k = 0; k < 8; ++k) {
            w[3 * k] = c0[k];
            w[3 * k + 1] = c1[k];
            w[3 * k + 2] = c2[k];
        }
        if (cols == 8)
            std::memcpy(p, w, 8 * bpp);
        else
            std::memcpy(p, w, size_t(cols) * bpp);
    } else {
        interleave3(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c0)),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c1)),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c2)), p, cols);
    }
}

// Eight 3-byte pixels from the low 8 bytes of a, b, c (bytes 0, 1, 2 of
// each pixel); cols of them stored.
inline __attribute__((always_inline)) void interleave3(__m128i a, __m128i b, __m128i c, uint8_t* p, uint32_t cols) {
    {
        // 4-byte pixels a b c 0 in two vectors.
        const __m128i ab = _mm_unpacklo_epi8(a, b);
        const __m128i c_ = _mm_unpacklo_epi8(c, _mm_setzero_si128());
        const __m128i lo = _mm_unpacklo_epi16(ab, c_), hi = _mm_unpackhi_epi16(ab, c_);
        // Each 64-bit pair of pixels packed to 6 bytes, the four packed
        // pairs joined into three words in registers.
        auto pack = [](uint64_t q) { return (q & 0xFFFFFFull) | ((q >> 8) & 0xFFFFFF000000ull); };
        const uint64_t q0 = pack(uint64_t(_mm_cvtsi128_si64(lo))), q1 = pack(uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lo, lo))));
        const uint64_t q2 = pack(uint64_t(_mm_cvtsi128_si64(hi))), q3 = pack(uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(hi, hi))));
        const uint64_t o[3] = {q0 | (q1 << 48), (q1 >> 16) | (q2 << 32), (q2 >> 32) | (q3 << 16)};
        if (cols == 8)
            std::memcpy(p, o, 24);
        else
            std::memcpy(p, o, size_t(cols) * 3);
    }
}

// Eight values of an 8-bit plane as floats.
__attribute__((target("avx2"))) inline __m256 toFloat8x(const uint8_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
// As saturate8, eight values to a vector.
__attribute__((target("avx2"))) inline __m128i saturate8x(__m256 v) {
    const __m256 a = _mm256_add_ps(_mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-1.0f)), _mm256_set1_ps(256.0f)),
                                   _mm256_set1_ps(0.5f));
    const __m256i i = _mm256_cvttps_epi32(a);
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
    return _mm_packus_epi16(w, w);
}

// The three channel values of eight pixels before rounding (see
// colour8Avx2).
template <int N>
__attribute__((target("avx2"), always_inline)) inline void channels8Avx2(const uint8_t* y, const uint8_t* cb,
                                                                        const uint8_t* cr, __m256& c0, __m256& c1,
                                                                        __m256& c2) {
    const __m256 yy = toFloat8x(y), fb = toFloat8x(cb), fr = toFloat8x(cr);
    if constexpr (N == 5) {
        const __m256 off = _mm256_set1_ps(128.0f);
        const __m256 u = _mm256_sub_ps(fb, off), v = _mm256_sub_ps(fr, off);
        c0 = _mm256_add_ps(yy, _mm256_mul_ps(_mm256_set1_ps(1.402f), v));
        c1 = _mm256_sub_ps(_mm256_sub_ps(yy, _mm256_mul_ps(_mm256_set1_ps(0.34414f), u)),
                           _mm256_mul_ps(_mm256_set1_ps(0.71414f), v));
        c2 = _mm256_add_ps(yy, _mm256_mul_ps(_mm256_set1_ps(1.772f), u));
    } else if constexpr (N == 10) {
        c0 = yy;
        c1 = fb;
        c2 = fr;
    } else {
        static_assert(N == 11, "output format");
        c0 = fr;
        c1 = fb;
        c2 = yy;
    }
}

// Eight pixels of a colour row of the 3-byte formats as the three bytes of
// each pixel (low 8 bytes of c0, c1, c2): the operations of storeRow8.
template <int N>
__attribute__((target("avx2"), always_inline)) inline void colour8Avx2(const uint8_t* y, const uint8_t* cb,
                                                                      const uint8_t* cr, __m128i& c0, __m128i& c1,
                                                                      __m128i& c2) {
    __m256 f0, f1, f2;
    channels8Avx2<N>(y, cb, cr, f0, f1, f2);
    c0 = saturate8x(f0);
    c1 = saturate8x(f1);
    c2 = saturate8x(f2);
}

// Selectors of the 16-pixel interleave from the packed channels: for output
// vector v, m01 picks channels 0 and 1 from their pack (lane 0: bytes 0-7
// channel 0 of pixels 0-3 and 8-11, bytes 8-15 channel 1 of them; lane 1 the
// same for pixels 4-7 and 12-15), m2 channel 2 from its own pack (bytes 0-7
// of each lane); -1 where the byte comes from the other pack or lane.
struct Interleave16PackedMasks {
    alignas(32) int8_t m01[3][32];
    alignas(32) int8_t m2[3][32];
    constexpr Interleave16PackedMasks() : m01{}, m2{} {
        for (int v = 0; v < 3; ++v)
            for (int lane = 0; lane < 2; ++lane)
                for (int i = 0; i < 16; ++i) {
                    const int k = 16 * v + i, p = k / 3, ch = k % 3;
                    // Lane and place of pixel p within its channel's 8 bytes.
                    const int pl = (p >> 2) & 1, place = (p & 3) | ((p >> 3) << 2);
                    int8_t a = -1, b = -1;
                    if (pl == lane) {
                        if (ch < 2)
                            a = static_cast<int8_t>(8 * ch + place);
                        else
                            b = static_cast<int8_t>(place);
                    }
                    m01[v][16 * lane + i] = a;
                    m2[v][16 * lane + i] = b;
                }
    }
};
constexpr Interleave16PackedMasks kInterleave16Packed{};

// The rounding of saturate8x without its limits.
__attribute__((target("avx2"), always_inline)) inline __m256i roundHalf8x(__m256 v) {
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
}

// Sixteen pixels of a colour row of the 3-byte formats: the values of
// colour8Avx2 (rounded as saturate8x: the limits to -1 and 256 change no
// byte here, the values staying far inside the 32-bit range), interleaved
// into three vectors of 16 bytes.
template <int N>
__attribute__((target("avx2"), always_inline)) inline void colour16Avx2(const uint8_t* y, const uint8_t* cb,
                                                                       const uint8_t* cr, __m128i (&out)[3]) {
    __m256 a0, a1, a2, b0, b1, b2;
    channels8Avx2<N>(y, cb, cr, a0, a1, a2);
    channels8Avx2<N>(y + 8, cb + 8, cr + 8, b0, b1, b2);
    // Lanes of the 16-bit packs: pixels 0-3 and 8-11, then 4-7 and 12-15.
    const __m256i p0 = _mm256_packs_epi32(roundHalf8x(a0), roundHalf8x(b0));
    const __m256i p1 = _mm256_packs_epi32(roundHalf8x(a1), roundHalf8x(b1));
    const __m256i p2 = _mm256_packs_epi32(roundHalf8x(a2), roundHalf8x(b2));
    const __m256i q01 = _mm256_packus_epi16(p0, p1), q2 = _mm256_packus_epi16(p2, p2);
#pragma GCC unroll 3
    for (int v = 0; v < 3; ++v) {
        const __m256i x = _mm256_or_si256(
            _mm256_shuffle_epi8(q01, _mm256_load_si256(reinterpret_cast<const __m256i*>(kInterleave16Packed.m01[v]))),
            _mm256_shuffle_epi8(q2, _mm256_load_si256(reinterpret_cast<const __m256i*>(kInterleave16Packed.m2[v]))));
        out[v] = _mm_or_si128(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
    }
}

// A colour row of the 3-byte formats from the three planes, count pixels
// (a multiple of 8, the last ones possibly past the image) into out:
// sixteen pixels at a time (eight for the last ones), the operations of
// storeRow8, the same bytes.  With stream, out is 16-byte aligned and the
// whole 16-pixel groups go past the caches; the rest are stored as usual.
template <int N>
__attribute__((target("avx2"))) void colourSpanAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                                    uint32_t count, uint8_t* out, bool stream) {
    uint32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        __m128i o[3];
        colour16Avx2<N>(y + x, cb + x, cr + x, o);
        __m128i* d = reinterpret_cast<__m128i*>(out + uint64_t(x) * 3);
        if (stream) {
            _mm_stream_si128(d, o[0]);
            _mm_stream_si128(d + 1, o[1]);
            _mm_stream_si128(d + 2, o[2]);
        } else {
            _mm_storeu_si128(d, o[0]);
            _mm_storeu_si128(d + 1, o[1]);
            _mm_storeu_si128(d + 2, o[2]);
        }
    }
    for (; x < count; x += 8) {
        __m128i c0, c1, c2;
        colour8Avx2<N>(y + x, cb + x, cr + x, c0, c1, c2);
        interleave3(c0, c1, c2, out + uint64_t(x) * 3, 8);
    }
}

// Writes pixel block (bx, by) of an image from three 8 x 8 component blocks
// (only y for format 0), clipped to the image; the bytes after the last
// pixel up to the row's last word are zero.
template <int N>
inline void storeBlock(uint8_t* dst, uint32_t height, uint32_t width, uint32_t pitch, uint32_t bx, uint32_t by,
                       const float (&y)[8][8], const float (&cb)[8][8], const float (&cr)[8][8]) {
    constexpr uint32_t bpp = decoderPixelBytes(N);
    const uint32_t x0 = bx * 8, y0 = by * 8;
    const uint32_t cols = std::min<uint32_t>(8, width - x0);
    const uint32_t rows = std::min<uint32_t>(8, height - y0);
    const uint64_t rowBytes = uint64_t(width) * bpp;
    const uint64_t rowWords = (rowBytes + 3) & ~uint64_t(3);
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* row = dst + uint64_t(y0 + r) * pitch;
        storeRow8<N>(row + uint64_t(x0) * bpp, cols, y[r], cb[r], cr[r]);
        if (x0 + cols == width)
            for (uint64_t k = rowBytes; k < rowWords; ++k) row[k] = 0;
    }
}

void checkDestination(const uint8_t* dst, uint32_t pitch, uint64_t minPitch, const char* file, uint32_t alignLine,
                      uint32_t pitchLine) {
    if ((reinterpret_cast<uintptr_t>(dst) & 3) || (pitch & 3)) orvaRaise(ORVA_UNALIGNED_DATA, file, alignLine);
    if (pitch < minPitch) orvaRaise(ORVA_INVALID_VALUE, file, pitchLine);
}

template <class Body>
void launchStage(const char* kernel, gpurt::Dim3 grid, gpurt::Dim3 block, Body&& body, const char* file,
                 uint32_t line) {
    gpurt::launchPerBlock(gpurt::LaunchConfig{grid, block, 0, globalStream(), kernel}, body);
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, file, line, kernel);
}

// inverseDct with eight columns to a vector (below): the same values.
__attribute__((target("avx2"))) void inverseDctAvx2(const int16_t* coef, int16_t dc, const float* factor,
                                                    float (&out)[8][8]);

}  // namespace

template <class Trait>
void launchInverseDCT(uint8_t* dst, uint32_t height, uint32_t width, uint32_t pitch, const quantState_t* quant,
                      uint32_t quantSelectors, const int16_t* coefficients, const int16_t* dcPlane,
                      uint32_t stride) {
    constexpr int N = Trait::format;
    checkDestination(dst, pitch, uint64_t(width) * decoderPixelBytes(N), "DctInverse", 458, 461);
    const uint32_t cols = (width + 7) / 8;
    const uint64_t blocks = uint64_t(cols) * ((height + 7) / 8);
    const char* kernel = N == 0 ? "InverseDCTGrayKernel" : "InverseDCTColorKernel";
    constexpr uint64_t bpm = N == 0 ? 1 : 3;
    // Eight columns to a vector where the processor has AVX2.
    const bool avx2 = cpuHasAvx2();
    launchStage(kernel, foldedGrid((blocks + 31) / 32), gpurt::Dim3(32, 8), [=](const gpurt::BlockIdx& b) {
        const uint64_t g0 = foldedBlockIndex(b) * 32;
        alignas(16) float f[3][64];
        for (uint32_t c = 0; c < bpm; ++c) naturalFactors(quant->table[(quantSelectors >> (8 * c)) & 3].value, f[c]);
        for (uint64_t g = g0; g < g0 + 32 && g < blocks; ++g) {
            float y[8][8], cb[8][8], cr[8][8];
            const int16_t* blk = coefficients + g * bpm * 64;
            auto transform = [&](const int16_t* c, int16_t dc, const float* factor, float (&a)[8][8]) {
                if (avx2)
                    inverseDctAvx2(c, dc, factor, a);
                else
                    inverseDct(c, dc, factor, a);
            };
            transform(blk, dcPlane[g], f[0], y);
            if constexpr (N != 0) {
                transform(blk + 64, dcPlane[uint64_t(stride) + g], f[1], cb);
                transform(blk + 128, dcPlane[uint64_t(2) * stride + g], f[2], cr);
            }
            storeBlock<N>(dst, height, width, pitch, static_cast<uint32_t>(g % cols), static_cast<uint32_t>(g / cols),
                          y, cb, cr);
        }
    }, "DctInverse", 556);
}

namespace {

// The last step of the eight-column transform: even and odd parts into the
// eight outputs, scaled.
__attribute__((target("avx2"), always_inline)) inline void idctOutputs8(__m256 (&x)[8], __m256 e0, __m256 e1,
                                                                         __m256 e2, __m256 e3, __m256 o0, __m256 o1,
                                                                         __m256 o2, __m256 o3, __m256 s) {
    x[0] = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(e0, e2), o0), s);
    x[1] = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(e1, e3), o2), s);
    x[2] = _mm256_mul_ps(_mm256_add_ps(_mm256_sub_ps(e1, e3), o3), s);
    x[3] = _mm256_mul_ps(_mm256_sub_ps(_mm256_sub_ps(e0, e2), o1), s);
    x[4] = _mm256_mul_ps(_mm256_add_ps(_mm256_sub_ps(e0, e2), o1), s);
    x[5] = _mm256_mul_ps(_mm256_sub_ps(_mm256_sub_ps(e1, e3), o3), s);
    x[6] = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(e1, e3), o2), s);
    x[7] = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(e0, e2), o0), s);
}

// The channel transform with eight columns to a vector: the same operations
// in the same order as the four-column code (no fused multiply-add), so the
// same pixels.
__attribute__((target("avx2"), always_inline)) inline void idctColumns8(__m256 (&x)[8]) {
    const __m256 c1 = _mm256_set1_ps(C1), c2 = _mm256_set1_ps(C2), c3 = _mm256_set1_ps(C3), c5 = _mm256_set1_ps(C5),
                 c6 = _mm256_set1_ps(C6), c7 = _mm256_set1_ps(C7), s = _mm256_set1_ps(S);
    const __m256 x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
    const __m256 e0 = _mm256_add_ps(x0, x4), e1 = _mm256_sub_ps(x0, x4);
    const __m256 e2 = _mm256_add_ps(_mm256_mul_ps(c2, x2), _mm256_mul_ps(c6, x6));
    const __m256 e3 = _mm256_sub_ps(_mm256_mul_ps(c6, x2), _mm256_mul_ps(c2, x6));
    const __m256 o0 = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c1, x1), _mm256_mul_ps(c3, x3)), _mm256_mul_ps(c5, x5)),
        _mm256_mul_ps(c7, x7));
    const __m256 o1 = _mm256_sub_ps(
        _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(c1, x7), _mm256_mul_ps(c7, x1)), _mm256_mul_ps(c5, x3)),
        _mm256_mul_ps(c3, x5));
    const __m256 o2 = _mm256_sub_ps(
        _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(c3, x1), _mm256_mul_ps(c5, x7)), _mm256_mul_ps(c7, x3)),
        _mm256_mul_ps(c1, x5));
    const __m256 o3 = _mm256_add_ps(
        _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(c3, x7), _mm256_mul_ps(c5, x1)), _mm256_mul_ps(c1, x3)),
        _mm256_mul_ps(c7, x5));
    idctOutputs8(x, e0, e1, e2, e3, o0, o1, o2, o3, s);
}

// idctColumns8 for inputs x[4..7] all zero: the terms with them left out,
// which gives the same bits (adding or subtracting a zero product changes
// no sum other than in the sign of a zero, which the rounding to 8 bits
// does not see).
__attribute__((target("avx2"), always_inline)) inline void idctColumns8Low(__m256 (&x)[8]) {
    const __m256 c1 = _mm256_set1_ps(C1), c2 = _mm256_set1_ps(C2), c3 = _mm256_set1_ps(C3), c5 = _mm256_set1_ps(C5),
                 c6 = _mm256_set1_ps(C6), c7 = _mm256_set1_ps(C7), s = _mm256_set1_ps(S);
    const __m256 x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
    const __m256 e0 = x0, e1 = x0;
    const __m256 e2 = _mm256_mul_ps(c2, x2);
    const __m256 e3 = _mm256_mul_ps(c6, x2);
    const __m256 o0 = _mm256_add_ps(_mm256_mul_ps(c1, x1), _mm256_mul_ps(c3, x3));
    const __m256 o1 = _mm256_sub_ps(_mm256_mul_ps(c5, x3), _mm256_mul_ps(c7, x1));
    const __m256 o2 = _mm256_sub_ps(_mm256_mul_ps(c3, x1), _mm256_mul_ps(c7, x3));
    const __m256 o3 = _mm256_sub_ps(_mm256_mul_ps(c5, x1), _mm256_mul_ps(c1, x3));
    idctOutputs8(x, e0, e1, e2, e3, o0, o1, o2, o3, s);
}


// One block as inverseDct, eight columns to a vector: x[r] is row r, or
// with columnsOut (the last transpose left out) x[c] is column c.
template <bool columnsOut = false>
__attribute__((target("avx2"), always_inline)) inline void inverseDct8(const int16_t* coef, int16_t dc,
                                                                      const float* factor, __m256 (&x)[8]) {
    const __m128i* rows = reinterpret_cast<const __m128i*>(coef);
    const __m128i top = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_loadu_si128(rows), _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0)),
                     _mm_loadu_si128(rows + 1)),
        _mm_or_si128(_mm_loadu_si128(rows + 2), _mm_loadu_si128(rows + 3)));
    const __m128i bottom = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(rows + 4), _mm_loadu_si128(rows + 5)),
                                        _mm_or_si128(_mm_loadu_si128(rows + 6), _mm_loadu_si128(rows + 7)));
    const __m128i any = _mm_or_si128(top, bottom);
    // Zero bytes of the AC coefficients: all, those of rows 4-7, those of
    // columns 4-7.
    const uint32_t zero = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())));
    const bool lowRows = _mm_movemask_epi8(_mm_cmpeq_epi16(bottom, _mm_setzero_si128())) == 0xFFFF;
    const bool lowColumns = (zero & 0xFF00u) == 0xFF00u;
    if (zero == 0xFFFF) {
        const float v = (float(dc) * factor[0] * S + kLevelShift) * S;
#pragma GCC unroll 8
        for (int r = 0; r < 8; ++r) x[r] = _mm256_set1_ps(v);
    } else {
#pragma GCC unroll 8
        for (int r = 0; r < 8; ++r)
            x[r] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(rows + r))),
                                 _mm256_loadu_ps(factor + 8 * r));
        x[0] = _mm256_blend_ps(x[0], _mm256_set1_ps(float(dc) * factor[0]), 1);
        // A pass whose inputs 4-7 are zero (rows 4-7 of the coefficients for
        // the first, their columns 4-7 for the second) leaves their terms out.
        if (lowRows)
            idctColumns8Low(x);
        else
            idctColumns8(x);
        transpose8x8(x);
        x[0] = _mm256_add_ps(x[0], _mm256_set1_ps(kLevelShift));
        if (lowColumns)
            idctColumns8Low(x);
        else
            idctColumns8(x);
        if constexpr (!columnsOut) transpose8x8(x);
    }
}

// The same into out[row][column].
__attribute__((target("avx2"))) void inverseDctAvx2(const int16_t* coef, int16_t dc, const float* factor,
                                                    float (&out)[8][8]) {
    __m256 x[8];
    inverseDct8(coef, dc, factor, x);
    for (int r = 0; r < 8; ++r) _mm256_storeu_ps(out[r], x[r]);
}

// Rows of 4-byte groups from columns: byte 4 c + r of a lane to byte 4 r + c.
struct Transpose4x4Bytes {
    alignas(32) int8_t m[32];
    constexpr Transpose4x4Bytes() : m{} {
        for (int i = 0; i < 32; ++i) m[i] = static_cast<int8_t>(4 * (i % 4) + (i % 16) / 4);
    }
};
constexpr Transpose4x4Bytes kTranspose4x4Bytes{};

// One block of a channel (as inverseDct, then rounded as saturate8: the
// lower limit changes no byte, a value below it rounding to at most 0,
// which the packs take to 0) into 8 plane rows: the columns rounded and
// packed to bytes, then turned into rows.
__attribute__((target("avx2"))) void channelBlock8(const int16_t* coef, int16_t dc, const float* factor,
                                                   uint8_t* out, uint64_t pitch) {
    const __m256 hi = _mm256_set1_ps(256.0f), half = _mm256_set1_ps(0.5f);
    __m256 x[8];
    inverseDct8<true>(coef, dc, factor, x);
#define ORVA_ROUND_COLUMN(c) _mm256_cvttps_epi32(_mm256_add_ps(_mm256_min_ps(x[c], hi), half))
    // Lane 0: columns c, c + 1 of rows 0-3; lane 1: of rows 4-7.
    const __m256i p01 = _mm256_packs_epi32(ORVA_ROUND_COLUMN(0), ORVA_ROUND_COLUMN(1));
    const __m256i p23 = _mm256_packs_epi32(ORVA_ROUND_COLUMN(2), ORVA_ROUND_COLUMN(3));
    const __m256i p45 = _mm256_packs_epi32(ORVA_ROUND_COLUMN(4), ORVA_ROUND_COLUMN(5));
    const __m256i p67 = _mm256_packs_epi32(ORVA_ROUND_COLUMN(6), ORVA_ROUND_COLUMN(7));
#undef ORVA_ROUND_COLUMN
    // Bytes 4 c + r of each lane: columns 0-3 (q0) and 4-7 (q1).
    const __m256i m = _mm256_load_si256(reinterpret_cast<const __m256i*>(kTranspose4x4Bytes.m));
    const __m256i q0 = _mm256_shuffle_epi8(_mm256_packus_epi16(p01, p23), m);
    const __m256i q1 = _mm256_shuffle_epi8(_mm256_packus_epi16(p45, p67), m);
    // Rows 0, 1 | 4, 5 and 2, 3 | 6, 7.
    const __m256i lo = _mm256_unpacklo_epi32(q0, q1), hi2 = _mm256_unpackhi_epi32(q0, q1);
    const __m128i r01 = _mm256_castsi256_si128(lo), r45 = _mm256_extracti128_si256(lo, 1);
    const __m128i r23 = _mm256_castsi256_si128(hi2), r67 = _mm256_extracti128_si256(hi2, 1);
    auto row = [&](int r) { return reinterpret_cast<__m128i*>(out + uint64_t(r) * pitch); };
    _mm_storel_epi64(row(0), r01);
    _mm_storeh_pd(reinterpret_cast<double*>(row(1)), _mm_castsi128_pd(r01));
    _mm_storel_epi64(row(2), r23);
    _mm_storeh_pd(reinterpret_cast<double*>(row(3)), _mm_castsi128_pd(r23));
    _mm_storel_epi64(row(4), r45);
    _mm_storeh_pd(reinterpret_cast<double*>(row(5)), _mm_castsi128_pd(r45));
    _mm_storel_epi64(row(6), r67);
    _mm_storeh_pd(reinterpret_cast<double*>(row(7)), _mm_castsi128_pd(r67));
}

void channelBlock4(const int16_t* coef, int16_t dc, const float* factor, uint8_t* out, uint64_t pitch) {
    float a[8][8];
    inverseDct(coef, dc, factor, a);
    for (uint32_t y = 0; y < 8; ++y) saturate8(a[y], out + uint64_t(y) * pitch);
}

}  // namespace

void launchInverseDCTChannel(uint8_t* plane, uint32_t planeHeight, uint32_t planeWidth, uint32_t planePitch,
                             uint32_t v, uint32_t h, const quantState_t* quant, uint32_t table,
                             const int16_t* coefficients, uint32_t blocksPerMcu, const int16_t* dcPlane,
                             uint32_t stride, uint32_t mcuCount) {
    if ((reinterpret_cast<uintptr_t>(plane) & 3) || (planePitch & 3)) orvaRaise(ORVA_UNALIGNED_DATA, "DctInverse", 143);
    const uint32_t blockCols = planeWidth / 8;
    const uint64_t blocks = uint64_t(blockCols) * (planeHeight / 8);
    const uint32_t mcuCols = (blockCols + h - 1) / h;
    // Eight columns to a vector where the processor has AVX2.
    const bool avx2 = cpuHasAvx2();
    launchStage("InverseDCTChannelKernel", foldedGrid((blocks + 31) / 32), gpurt::Dim3(32, 8),
                [=](const gpurt::BlockIdx& b) {
        const uint64_t g0 = foldedBlockIndex(b) * 32;
        if (g0 >= blocks) return;
        alignas(16) float f[64];
        naturalFactors(quant->table[table & 3].value, f);
        // Plane block g as row r, column q; the MCU's row and column and
        // the block within the MCU kept alongside, so that stepping to the
        // next block needs no division.
        struct Cursor {
            uint64_t g;
            uint32_t r, q, qh, qm;  // q = qh x h + qm
            uint64_t rowMcu;        // (r / v) x MCU columns
            uint32_t rowBlk;        // (r mod v) x h
            void at(uint64_t gi, uint32_t cols, uint32_t v_, uint32_t h_, uint32_t mcuCols_) {
                g = gi;
                r = static_cast<uint32_t>(gi / cols);
                q = static_cast<uint32_t>(gi % cols);
                qh = q / h_;
                qm = q % h_;
                rowMcu = uint64_t(r / v_) * mcuCols_;
                rowBlk = (r % v_) * h_;
            }
            void next(uint32_t cols, uint32_t v_, uint32_t h_, uint32_t mcuCols_) {
                ++g;
                if (++q == cols) {
                    ++r;
                    q = qh = qm = 0;
                    rowMcu = uint64_t(r / v_) * mcuCols_;
                    rowBlk = (r % v_) * h_;
                } else if (++qm == h_) {
                    qm = 0;
                    ++qh;
                }
            }
            uint64_t mcu() const { return rowMcu + qh; }
            uint32_t blk() const { return rowBlk + qm; }
        };
        constexpr uint64_t kAhead = 16;  // the block whose coefficients are asked for
        const uint64_t g1 = std::min<uint64_t>(g0 + 32, blocks);
        Cursor c, n;
        c.at(g0, blockCols, v, h, mcuCols);
        n.at(std::min<uint64_t>(g0 + kAhead, blocks - 1), blockCols, v, h, mcuCols);
        for (; c.g < g1; c.next(blockCols, v, h, mcuCols)) {
            {
                // The coefficients and DC value of a later block of the run.
                if (n.g == c.g + kAhead && n.mcu() < mcuCount) {
                    const int16_t* cn = coefficients + (n.mcu() * blocksPerMcu + n.blk()) * 64;
                    __builtin_prefetch(cn);
                    __builtin_prefetch(cn + 32);
                    __builtin_prefetch(dcPlane + uint64_t(n.blk()) * stride + n.mcu());
                }
                if (n.g + 1 < blocks) n.next(blockCols, v, h, mcuCols);
            }
            const uint64_t mcu = c.mcu();
            if (mcu >= mcuCount) continue;
            const uint32_t blk = c.blk();
            const int16_t* cf = coefficients + (mcu * blocksPerMcu + blk) * 64;
            const int16_t dc = dcPlane[uint64_t(blk) * stride + mcu];
            uint8_t* out = plane + uint64_t(c.r * 8) * planePitch + c.q * 8;
            if (avx2)
                channelBlock8(cf, dc, f, out, planePitch);
            else
                channelBlock4(cf, dc, f, out, planePitch);
        }
    }, "DctInverse", 173);
}

namespace {
// groups x 8 chroma bytes doubled into 16 x groups bytes at d (16-byte
// aligned), past the caches: 32 bytes at a time from a 32-byte boundary.
__attribute__((target("avx2"))) void doubleRunAvx2(uint8_t* d, const uint8_t* src, uint32_t groups) {
    uint32_t g = 0;
    if (reinterpret_cast<uintptr_t>(d) & 31) {
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(c, c));
        g = 1;
    }
    for (; g + 2 <= groups; g += 2) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8 * g));
        const __m256i x = _mm256_permute4x64_epi64(_mm256_castsi128_si256(c), 0x50);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 16 * g), _mm256_unpacklo_epi8(x, x));
    }
    if (g < groups) {
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 8 * g));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16 * g), _mm_unpacklo_epi8(c, c));
    }
}
}  // namespace

void launchChromaReconstruction(uint32_t jpegFmt, uint8_t* full, const uint8_t* chroma, uint32_t fullHeight,
                                uint32_t fullWidth, uint32_t fullPitch, uint32_t chromaHeight, uint32_t chromaWidth,
                                uint32_t chromaPitch) {
    if ((fullWidth | fullPitch | chromaWidth | chromaPitch) & 7) orvaRaise(ORVA_INTERNAL_ERROR, "ChromaSubsampling", 71);
    if (jpegFmt != 2 && jpegFmt != 3) return;
    const uint32_t vf = jpegFmt == 3 ? 2 : 1;
    const uint32_t groupsPerRow = chromaWidth / 8;
    const uint64_t groups = uint64_t(groupsPerRow) * chromaHeight;
    const uint64_t blocks = (uint64_t(chromaHeight) * chromaWidth + 255) / 256;
    const char* kernel = jpegFmt == 3 ? "ChromaReconstructionKernel<3>" : "ChromaReconstructionKernel<2>";
    // Whole rows of groups 32 output bytes at a time where the processor has
    // AVX2 (asked at every launch).
    const bool avx2 = cpuHasAvx2();
    launchStage(kernel, foldedGrid(blocks), gpurt::Dim3(256), [=](const gpurt::BlockIdx& b) {
        const uint64_t t0 = foldedBlockIndex(b) * 256;
        if (t0 >= groups) return;
        const uint64_t t1 = std::min<uint64_t>(t0 + 256, groups);
        // The thread block's groups one run of a chroma row at a time.
        for (uint64_t t = t0; t < t1;) {
            const uint32_t r = static_cast<uint32_t>(t / groupsPerRow);
            const uint32_t g0 = static_cast<uint32_t>(t % groupsPerRow);
            const uint32_t g1 = static_cast<uint32_t>(std::min<uint64_t>(groupsPerRow, g0 + (t1 - t)));
            t += g1 - g0;
            const uint8_t* src = chroma + uint64_t(r) * chromaPitch;
            // Groups whose 16 output bytes lie wholly inside the full row.
            const uint32_t whole = std::min<uint32_t>(g1, fullWidth / 16);
            for (uint32_t k = 0; k < vf; ++k) {
                const uint32_t fy = r * vf + k;
                if (fy >= fullHeight) break;
                uint8_t* row = full + uint64_t(fy) * fullPitch;
                uint32_t g = g0;
                if (avx2 && whole > g0 && (reinterpret_cast<uintptr_t>(row + 16 * g0) & 15) == 0) {
                    doubleRunAvx2(row + 16 * g0, src + 8 * g0, whole - g0);
                    g = whole;
                }
                for (; g < g1; ++g) {
                    const uint32_t fx = 16 * g;
                    if (fx >= fullWidth) break;
                    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 8 * g));
                    const __m128i wide = _mm_unpacklo_epi8(c, c);
                    const uint32_t n = std::min<uint32_t>(16, fullWidth - fx);
                    uint8_t* d = row + fx;
                    if (n == 16 && (reinterpret_cast<uintptr_t>(d) & 15) == 0) {
                        // The full plane is read back only by the colour stage.
                        _mm_stream_si128(reinterpret_cast<__m128i*>(d), wide);
                    } else {
                        alignas(16) uint8_t w[16];
                        _mm_store_si128(reinterpret_cast<__m128i*>(w), wide);
                        std::memcpy(d, w, n);
                    }
                }
            }
        }
        _mm_sfence();
    }, "ChromaSubsampling", 90);
}

template <class Trait>
void launchColorTransform(uint8_t* dst, const uint8_t* planes, uint32_t height, uint32_t width, uint32_t pitch) {
    constexpr int N = Trait::format;
    checkDestination(dst, pitch, uint64_t(width) * decoderPixelBytes(N), "ColorTransform", 108, 111);
    const uint32_t cols = (width + 7) / 8;
    const uint64_t blocks = uint64_t(cols) * ((height + 7) / 8);
    const uint64_t pp = (width + 7) & ~7u;
    const uint64_t planeBytes = pp * ((uint64_t(height) + 7) & ~uint64_t(7));
    constexpr uint32_t bpp = decoderPixelBytes(N);
    const uint64_t rowBytes = uint64_t(width) * bpp;
    const uint64_t rowWords = (rowBytes + 3) & ~uint64_t(3);
    const bool avx2 = bpp == 3 && cpuHasAvx2();
    launchStage("ImageProcessing_4", foldedGrid((blocks + 31) / 32), gpurt::Dim3(32, 8), [=](const gpurt::BlockIdx& b) {
        const uint64_t g0 = foldedBlockIndex(b) * 32;
        const uint64_t g1 = std::min<uint64_t>(g0 + 32, blocks);
        // The thread block's pixel blocks, one run of a block row at a time,
        // pixel row by pixel row: each row of a run is one span of the output.
        for (uint64_t ga = g0; ga < g1;) {
            const uint32_t by = static_cast<uint32_t>(ga / cols), bx0 = static_cast<uint32_t>(ga % cols);
            const uint64_t gb = std::min<uint64_t>(g1, uint64_t(by + 1) * cols);
            const uint32_t x0 = bx0 * 8, y0 = by * 8;
            const uint32_t x1 = std::min<uint32_t>(width, static_cast<uint32_t>(bx0 + (gb - ga)) * 8);
            const uint32_t rows = std::min<uint32_t>(8, height - y0);
            for (uint32_t r = 0; r < rows; ++r) {
                alignas(16) uint8_t span[32 * 8 * bpp + 16];
                const uint8_t* src = planes + uint64_t(y0 + r) * pp;
                // The row's spans of the three planes for the thread block
                // after this one, which follows it along the block row: asked
                // for a whole tile ahead, as short rows give the processor's
                // own prefetch too little to go on.
                for (uint32_t x = x1; x < x1 + 256 && x < pp; x += 64)
                    for (uint64_t q = 0; q < 3; ++q) __builtin_prefetch(src + q * planeBytes + x);
                uint8_t* row = dst + uint64_t(y0 + r) * pitch + uint64_t(x0) * bpp;
                // Pixels [x0, xs) and [xe, x1) go through span, [xs, xe) straight
                // to the output: whole 16-pixel groups from a 16-byte boundary.
                uint32_t xs = x0, xe = x0;
                if (avx2) {
                    if constexpr (bpp == 3) {
                        const uint32_t mis = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row) & 15);
                        if ((mis == 0 || mis == 8) && x1 - x0 >= (mis ? 24u : 16u)) {
                            xs = x0 + (mis ? 8 : 0);
                            xe = xs + (x1 - xs) / 16 * 16;
                            if (xs > x0) {
                                colourSpanAvx2<N>(src + x0, src + planeBytes + x0, src + 2 * planeBytes + x0, 8, span,
                                                  false);
                                std::memcpy(row, span, 24);
                            }
                            const uint64_t o = uint64_t(xs - x0) * 3;
                            colourSpanAvx2<N>(src + xs, src + planeBytes + xs, src + 2 * planeBytes + xs, xe - xs,
                                              row + o, true);
                        }
                        colourSpanAvx2<N>(src + xe, src + planeBytes + xe, src + 2 * planeBytes + xe, x1 - xe, span,
                                          false);
                    }
                } else {
                    for (uint32_t x = x0; x < x1; x += 8) {
                        alignas(16) float y[8], cb[8], cr[8];
                        toFloat8(src + x, y);
                        toFloat8(src + planeBytes + x, cb);
                        toFloat8(src + 2 * planeBytes + x, cr);
                        storeRow8<N>(span + uint64_t(x - x0) * bpp, 8, y, cb, cr);
                    }
                }
                uint64_t bytes = uint64_t(x1 - xe) * bpp;
                if (x1 == width)
                    for (uint64_t k = rowBytes; k < rowWords; ++k) span[bytes++] = 0;
                streamOut(row + uint64_t(xe - x0) * bpp, span, bytes);
            }
            ga = gb;
        }
        _mm_sfence();
    }, "ColorTransform", 142);
}

#define ORVA_DECODER_OUTPUT(N)                                                                                  \
    template void launchInverseDCT<SurfaceTrait<N>>(uint8_t*, uint32_t, uint32_t, uint32_t, const quantState_t*, \
                                                    uint32_t, const int16_t*, const int16_t*, uint32_t);          \
    template void launchColorTransform<SurfaceTrait<N>>(uint8_t*, const uint8_t*, uint32_t, uint32_t, uint32_t);
ORVA_DECODER_OUTPUT(0)
ORVA_DECODER_OUTPUT(5)
ORVA_DECODER_OUTPUT(10)
ORVA_DECODER_OUTPUT(11)
ORVA_DECODER_OUTPUT(12)
#undef ORVA_DECODER_OUTPUT
