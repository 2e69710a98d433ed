// Helpers shared by the demosaic kernel bodies.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/appron.h"
#include "core/cpudispatch.h"
#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The vector helpers below are inlined into the block bodies; none is called
// across translation units, so the vector calling convention does not matter.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// 32-byte integer vectors of the compiler's vector extension.  Inside the
// AVX2 body each is one register; elsewhere the compiler splits them, with
// the same results.
typedef int16_t vi16x16 __attribute__((vector_size(32)));
typedef uint16_t vu16x16 __attribute__((vector_size(32)));
typedef int32_t vi32x8 __attribute__((vector_size(32)));
typedef uint32_t vu32x8 __attribute__((vector_size(32)));
typedef uint16_t vu16x8 __attribute__((vector_size(16)));
typedef uint8_t vu8x8 __attribute__((vector_size(8)));
typedef uint8_t vu8x32 __attribute__((vector_size(32)));

// Instructions of AVX2 bodies only.  They are compiled for AVX2 and are
// inlined into the AVX2 bodies (not into ORVA_BODY_INLINE helpers, which
// are compiled for the baseline), so they are not marked ORVA_BODY_INLINE.
#if defined(__x86_64__) && defined(__GNUC__)
// In each 16-byte half: the 8 words of a, then the 8 words of b, each
// saturated to 0 .. 255, as bytes.
__attribute__((target("avx2"))) inline void packBytesSaturatedAvx2(vu8x32& out, const vi16x16& a,
                                                                   const vi16x16& b) {
    out = (vu8x32)_mm256_packus_epi16((__m256i)a, (__m256i)b);
}
// Store that bypasses the caches, 32-byte aligned p.
__attribute__((target("avx2"))) inline void streamVector32Avx2(void* p, const vu16x16& v) {
    _mm256_stream_si256(static_cast<__m256i*>(p), (__m256i)v);
}
#else
inline void packBytesSaturatedAvx2(vu8x32& out, const vi16x16& a, const vi16x16& b) {
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 8; ++i) {
            const int x = a[8 * h + i], y = b[8 * h + i];
            out[16 * h + i] = uint8_t(x < 0 ? 0 : (x > 255 ? 255 : x));
            out[16 * h + 8 + i] = uint8_t(y < 0 ? 0 : (y > 255 ? 255 : y));
        }
}
inline void streamVector32Avx2(void* p, const vu16x16& v) { std::memcpy(p, &v, sizeof v); }
#endif

// Unaligned vector load and store.
template <class V>
ORVA_BODY_INLINE inline V loadVector(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
ORVA_BODY_INLINE inline void storeVector(void* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}
// Store that bypasses the caches (16-byte aligned p) where the processor
// has one; after such stores a block ends with streamFence.
template <class V>
ORVA_BODY_INLINE inline void streamVector(void* p, const V& v) {
#if defined(__x86_64__)
    static_assert(sizeof(V) % 16 == 0, "whole 16-byte pieces");
    for (size_t i = 0; i < sizeof(V); i += 16) {
        __m128i piece;
        std::memcpy(&piece, reinterpret_cast<const char*>(&v) + i, 16);
        _mm_stream_si128(reinterpret_cast<__m128i*>(static_cast<char*>(p) + i), piece);
    }
#else
    std::memcpy(p, &v, sizeof v);
#endif
}
ORVA_BODY_INLINE inline void streamFence() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}
// Output frames from this size on are written with streaming stores: they
// would only push the source rows out of the caches.
constexpr uint64_t kStreamOutputBytes = uint64_t(4) << 20;

// Prefetch of rows [r0, r1) of a padded source read from its image, bytes
// [c, c + bytes) of each padded row (rows and columns beyond the image fetch
// its nearest ones).  Blocks run along the grid row, so a block fetches what
// the next one reads while it computes.
template <class T>
ORVA_BODY_INLINE inline void prefetchImageRows(const MirroredImage<T>& src, int64_t r0, int64_t r1, int64_t c,
                                               int64_t bytes) {
    for (int64_t r = r0; r < r1; ++r) {
        const char* p = static_cast<const char*>(src.near(c, r));
        for (int64_t k = 0; k < bytes; k += 64) __builtin_prefetch(p + k);
    }
}

// Lane-wise min(max(v, 0), L).
template <int L, class V>
ORVA_BODY_INLINE inline V clampVector(const V& x) {
    const V v = x < 0 ? V{} : x;
    return v > L ? V{} + L : v;
}

// The words of a, b and c that storeRgbPairs stores, moved within the
// halves so that the three 16-byte pieces of output of each half take
// every third word from one of them: word p of piece j of a half is a word
// of a where p - j is 0 mod 3, of b where it is 1, of c where it is 2.
// Gives the 96 bytes of RGB as out[0..2], the halves paired up in output
// order.
ORVA_BODY_INLINE inline void rgbPieces(const vu16x16& A, const vu16x16& B, const vu16x16& C, vu16x16 (&out)[3]) {
    const vu16x16 ab0 = __builtin_shufflevector(A, B, 0, 17, 2, 3, 20, 5, 6, 23, 8, 25, 10, 11, 28, 13, 14, 31);
    const vu16x16 p0 = __builtin_shufflevector(ab0, C, 0, 1, 18, 3, 4, 21, 6, 7, 8, 9, 26, 11, 12, 29, 14, 15);
    const vu16x16 ab1 = __builtin_shufflevector(A, B, 0, 1, 18, 3, 4, 21, 6, 7, 8, 9, 26, 11, 12, 29, 14, 15);
    const vu16x16 p1 = __builtin_shufflevector(ab1, C, 16, 1, 2, 19, 4, 5, 22, 7, 24, 9, 10, 27, 12, 13, 30, 15);
    const vu16x16 ab2 = __builtin_shufflevector(A, B, 16, 1, 2, 19, 4, 5, 22, 7, 24, 9, 10, 27, 12, 13, 30, 15);
    const vu16x16 p2 = __builtin_shufflevector(ab2, C, 0, 17, 2, 3, 20, 5, 6, 23, 8, 25, 10, 11, 28, 13, 14, 31);
    out[0] = __builtin_shufflevector(p0, p1, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    out[1] = __builtin_shufflevector(p2, p0, 0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27, 28, 29, 30, 31);
    out[2] = __builtin_shufflevector(p1, p2, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
}

// rgbPieces stored at d: 32-byte streaming stores (32-byte aligned d)
// where streamBytes is 32, 16-byte ones (16-byte aligned d) where it is
// 16, ordinary ones where it is 0.
template <int streamBytes>
ORVA_BODY_INLINE inline void storeRgbPieces(uint8_t* d, const vu16x16& A, const vu16x16& B, const vu16x16& C) {
    vu16x16 out[3];
    rgbPieces(A, B, C, out);
    for (int j = 0; j < 3; ++j) {
        if constexpr (streamBytes == 32) streamVector32Avx2(d + 32 * j, out[j]);
        else if constexpr (streamBytes == 16) streamVector(d + 32 * j, out[j]);
        else storeVector(d + 32 * j, out[j]);
    }
}

// Stores 16 pixel pairs as 96 bytes of RGB: the six bytes of pair k are the
// 16-bit lanes k of a (red, green of the first pixel), b (blue of the first,
// red of the second) and c (green, blue of the second).  Each 16-byte half
// of the vectors holds 8 pairs, 48 bytes of output.
template <bool stream>
ORVA_BODY_INLINE inline void storeRgbPairs(uint8_t* d, const vu16x16& a, const vu16x16& b, const vu16x16& c) {
    const vu16x16 A = __builtin_shufflevector(a, a, 0, 3, 6, 1, 4, 7, 2, 5, 8, 11, 14, 9, 12, 15, 10, 13);
    const vu16x16 B = __builtin_shufflevector(b, b, 5, 0, 3, 6, 1, 4, 7, 2, 13, 8, 11, 14, 9, 12, 15, 10);
    const vu16x16 C = __builtin_shufflevector(c, c, 2, 5, 0, 3, 6, 1, 4, 7, 10, 13, 8, 11, 14, 9, 12, 15);
    storeRgbPieces<stream ? 16 : 0>(d, A, B, C);
}

// The 96 bytes of RGB of storeRgbPairs (as rgbPieces gives them) from 16
// pixel pairs of values not yet clamped, in an AVX2 body: a byte pack
// saturates them to 0 .. 255 (as clamping would) and one byte shuffle a
// vector both pairs the bytes and moves the words.
ORVA_BODY_INLINE inline void rgbPiecesSaturatedAvx2(const vi16x16& r1, const vi16x16& g1, const vi16x16& b1,
                                                    const vi16x16& r2, const vi16x16& g2, const vi16x16& b2,
                                                    vu16x16 (&out)[3]) {
    // Byte i of a half of the pack is lane i of the first vector, 8 + i of
    // the second: word p of A takes bytes w, 8 + w with w its word of a.
    vu8x32 a, b, c;
    packBytesSaturatedAvx2(a, r1, g1);
    packBytesSaturatedAvx2(b, b1, r2);
    packBytesSaturatedAvx2(c, g2, b2);
    const vu8x32 A = __builtin_shufflevector(a, a, 0, 8, 3, 11, 6, 14, 1, 9, 4, 12, 7, 15, 2, 10, 5, 13, 16, 24, 19,
                                             27, 22, 30, 17, 25, 20, 28, 23, 31, 18, 26, 21, 29);
    const vu8x32 B = __builtin_shufflevector(b, b, 5, 13, 0, 8, 3, 11, 6, 14, 1, 9, 4, 12, 7, 15, 2, 10, 21, 29,
                                             16, 24, 19, 27, 22, 30, 17, 25, 20, 28, 23, 31, 18, 26);
    const vu8x32 C = __builtin_shufflevector(c, c, 2, 10, 5, 13, 0, 8, 3, 11, 6, 14, 1, 9, 4, 12, 7, 15, 18, 26,
                                             21, 29, 16, 24, 19, 27, 22, 30, 17, 25, 20, 28, 23, 31);
    rgbPieces((vu16x16)A, (vu16x16)B, (vu16x16)C, out);
}

// Column pairs of a row read as words of two samples, split into the first
// and the second sample of each pair: 16 pairs of 8-bit samples in 16-bit
// lanes, 8 pairs of 12/16-bit samples in 32-bit lanes.
template <class S>
struct PairLanes;
template <>
struct PairLanes<uint8_t> {
    using Word = vu16x16;
    using Acc = vi16x16;
    using Elem = int16_t;
    static constexpr int pairs = 16, shift = 8;
    static constexpr unsigned mask = 0xFF;
};
template <>
struct PairLanes<uint16_t> {
    using Word = vu32x8;
    using Acc = vi32x8;
    using Elem = int32_t;
    static constexpr int pairs = 8, shift = 16;
    static constexpr unsigned mask = 0xFFFF;
};

// Row r of an image whose rows are pitchElems elements apart.
template <class T>
inline T* rowOf(T* base, uint64_t pitchElems, int64_t r) {
    return base + uint64_t(r) * pitchElems;
}

// Writes a row of computed red, green and blue values to the destination:
// interleaved 8-bit RGB or three 16-bit planes.
template <class V = int>
struct InterleavedRgb8Out {
    using value_type = V;
    uint8_t* data;
    uint64_t pitch;  // bytes
    ORVA_BODY_INLINE inline void row(uint32_t Y, uint32_t X0, uint32_t n, const V* r, const V* g, const V* b) const {
        uint8_t* d = data + uint64_t(Y) * pitch + uint64_t(X0) * 3;
        uint32_t i = 0;
        // Four pixels as three little-endian words.
        for (; i + 4 <= n; i += 4, d += 12) {
            const uint32_t w0 = uint32_t(uint8_t(r[i])) | uint32_t(uint8_t(g[i])) << 8 |
                                uint32_t(uint8_t(b[i])) << 16 | uint32_t(uint8_t(r[i + 1])) << 24;
            const uint32_t w1 = uint32_t(uint8_t(g[i + 1])) | uint32_t(uint8_t(b[i + 1])) << 8 |
                                uint32_t(uint8_t(r[i + 2])) << 16 | uint32_t(uint8_t(g[i + 2])) << 24;
            const uint32_t w2 = uint32_t(uint8_t(b[i + 2])) | uint32_t(uint8_t(r[i + 3])) << 8 |
                                uint32_t(uint8_t(g[i + 3])) << 16 | uint32_t(uint8_t(b[i + 3])) << 24;
            std::memcpy(d, &w0, 4);
            std::memcpy(d + 4, &w1, 4);
            std::memcpy(d + 8, &w2, 4);
        }
        for (d -= 3 * i; i < n; ++i) {
            d[3 * i] = uint8_t(r[i]);
            d[3 * i + 1] = uint8_t(g[i]);
            d[3 * i + 2] = uint8_t(b[i]);
        }
    }
};
template <class V = int>
struct PlanarRgb16Out {
    using value_type = V;
    uint16_t* red;
    uint16_t* green;
    uint16_t* blue;
    uint64_t pitch;  // 16-bit samples
    ORVA_BODY_INLINE inline void row(uint32_t Y, uint32_t X0, uint32_t n, const V* r, const V* g, const V* b) const {
        const uint64_t o = uint64_t(Y) * pitch + X0;
        for (uint32_t i = 0; i < n; ++i) red[o + i] = uint16_t(r[i]);
        for (uint32_t i = 0; i < n; ++i) green[o + i] = uint16_t(g[i]);
        for (uint32_t i = 0; i < n; ++i) blue[o + i] = uint16_t(b[i]);
    }
};
