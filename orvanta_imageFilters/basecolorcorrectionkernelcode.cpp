// Colour-matrix kernels.  Each block copies the matrix (and the white
// levels) once into its shared memory, then converts its rows.  An RGB8 row
// is processed pixel by pixel up to the last whole pixel inside the pitch,
// so a row whose width is not a multiple of 4 is never read or written past
// its pitch.
#include "basecolorcorrectionkernelcode.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "filtermath.h"
#include "orvaexception.h"
#include "surfaceformat.h"
#include "wordrows.h"

namespace {

struct Matrix {
    float m[12];
    uint32_t white[3];  // compared unsigned: a negative level clips nothing
};

ORVA_FILTER_INLINE float sumColour(const float* row, float r, float g, float b) {
    float s = row[1] * g;
    s = std::fmaf(row[0], r, s);
    s = std::fmaf(row[2], b, s);
    s = s - row[3];
    return s + 0.5f;
}

ORVA_FILTER_INLINE float sumGray(const float* row, float v) {
    float s = row[0] * v;
    s = s - row[3];
    return s + 0.5f;
}

ORVA_FILTER_INLINE uint32_t clip(uint32_t v, uint32_t level) { return v < level ? v : level; }

// Pixels i0 .. n - 1 of an interleaved RGB8 row.
ORVA_FILTER_INLINE void rgb8Pixels(const uint8_t* s, uint8_t* d, uint32_t i0, uint32_t n, const Matrix& p) {
    for (uint32_t i = i0; i < n; ++i) {
        const float r = float(clip(s[3 * i], p.white[0]));
        const float g = float(clip(s[3 * i + 1], p.white[1]));
        const float b = float(clip(s[3 * i + 2], p.white[2]));
        const uint8_t o0 = toU8(sumColour(p.m, r, g, b));
        const uint8_t o1 = toU8(sumColour(p.m + 4, r, g, b));
        const uint8_t o2 = toU8(sumColour(p.m + 8, r, g, b));
        d[3 * i] = o0;
        d[3 * i + 1] = o1;
        d[3 * i + 2] = o2;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVA_CC_VECTOR 1
// The constants of the RGB8 vector steps.
struct Rgb8Consts {
    __m256i pick[3];
    __m256i order;
    __m256 m[12];
    __m256i white;  // the white level of each byte's channel (levels above 255 clip nothing)
    __m256 half, top;
    bool bounded;  // every sum lies well inside the 32-bit integers: no limit needed before the truncation

    __attribute__((target("avx2,fma"), always_inline)) explicit Rgb8Consts(const Matrix& p) {
        // The 16 bytes from pixel 0 in the low lane and from pixel 4 in the
        // high lane: channel c of pixel j of a lane at byte 3 j + c, picked
        // into the low byte of 32-bit element j.
        for (int c = 0; c < 3; ++c) {
            alignas(32) int8_t b[32];
            for (int i = 0; i < 32; ++i) b[i] = (i % 4 == 0) ? int8_t(3 * ((i % 16) / 4) + c) : int8_t(-1);
            pick[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(b));
        }
        // Each lane holds R0..R3 G0..G3 B0..B3 (B again) of its four pixels:
        // reordered to R0 G0 B0 R1 ... B3 in its first 12 bytes.
        alignas(32) int8_t om[32];
        for (int i = 0; i < 32; ++i) {
            const int j = i % 16;
            om[i] = j < 12 ? int8_t(4 * (j % 3) + j / 3) : int8_t(-1);
        }
        order = _mm256_load_si256(reinterpret_cast<const __m256i*>(om));
        for (int k = 0; k < 12; ++k) m[k] = _mm256_set1_ps(p.m[k]);
        // Both lanes start at a red byte.
        alignas(32) uint8_t w[32];
        for (int i = 0; i < 32; ++i) w[i] = uint8_t(std::min<uint32_t>(p.white[(i % 16) % 3], 255u));
        white = _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
        half = _mm256_set1_ps(0.5f);
        top = _mm256_set1_ps(255.0f);
        // Inputs are at most 255.
        bounded = true;
        for (int r = 0; r < 3; ++r) {
            const double bound = 255.0 * (std::fabs(double(p.m[4 * r])) + std::fabs(double(p.m[4 * r + 1])) +
                                          std::fabs(double(p.m[4 * r + 2]))) +
                                 std::fabs(double(p.m[4 * r + 3])) + 1.0;
            if (!(bound < 1073741824.0)) bounded = false;
        }
    }
};

// Pixels 0 .. 7 from s (reading 28 bytes): pixels 0 .. 3 in the first 12
// bytes of the low lane, 4 .. 7 in those of the high lane, zeros after.
// The same operations as rgb8Pixels, lane by lane; Limit: sums above 255
// are limited before the truncation (else they are known to fit it).
template <bool Limit>
__attribute__((target("avx2,fma"), always_inline)) inline __m256i rgb8Step(const uint8_t* s, const Rgb8Consts& k) {
    const __m256i v = _mm256_min_epu8(
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(s + 12), reinterpret_cast<const __m128i*>(s)), k.white);
    __m256 x[3];
    for (int c = 0; c < 3; ++c) x[c] = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, k.pick[c]));
    __m256i o[3];
    for (int r = 0; r < 3; ++r) {
        __m256 t = _mm256_mul_ps(k.m[4 * r + 1], x[1]);
        t = _mm256_fmadd_ps(k.m[4 * r], x[0], t);
        t = _mm256_fmadd_ps(k.m[4 * r + 2], x[2], t);
        t = _mm256_sub_ps(t, k.m[4 * r + 3]);
        t = _mm256_add_ps(t, k.half);
        // Above 255 to 255 (the packs saturate what the truncation keeps
        // in range); NaN stays NaN, which the truncation turns into INT_MIN,
        // and the unsigned packs turn that and every negative value into 0.
        o[r] = _mm256_cvttps_epi32(Limit ? _mm256_min_ps(k.top, t) : t);
    }
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(o[0], o[1]), _mm256_packus_epi32(o[2], o[2]));
    return _mm256_shuffle_epi8(bytes, k.order);
}

// Thirty-two pixels of a row from s to d (d 32-byte aligned) as three whole
// 32-byte stores, streamed past the caches or not.  s is read up to 100
// bytes on.
template <bool Stream, bool Limit>
__attribute__((target("avx2,fma"), always_inline)) inline void rgb8Step32(const uint8_t* s, uint8_t* d,
                                                                          const Rgb8Consts& k) {
    // The valid 32-bit elements of a step: 0, 1, 2 and 4, 5, 6.
    const __m256i a = rgb8Step<Limit>(s, k), b = rgb8Step<Limit>(s + 24, k), c = rgb8Step<Limit>(s + 48, k),
                  e = rgb8Step<Limit>(s + 72, k);
    const __m256i o0 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0)),
                                          _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1)),
                                          0xC0);
    const __m256i o1 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 0)),
                                          _mm256_permutevar8x32_epi32(c, _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 4)),
                                          0xF0);
    const __m256i o2 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(c, _mm256_setr_epi32(5, 6, 0, 0, 0, 0, 0, 0)),
                                          _mm256_permutevar8x32_epi32(e, _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6)),
                                          0xFC);
    __m256i* q = reinterpret_cast<__m256i*>(d);
    if (Stream) {
        _mm256_stream_si256(q, o0);
        _mm256_stream_si256(q + 1, o1);
        _mm256_stream_si256(q + 2, o2);
    } else {
        _mm256_store_si256(q, o0);
        _mm256_store_si256(q + 1, o1);
        _mm256_store_si256(q + 2, o2);
    }
}

// An 8-pixel step writing 28 bytes, the last four zeros.
template <bool Limit>
__attribute__((target("avx2,fma"), always_inline)) inline void rgb8Step8(const uint8_t* s, uint8_t* d,
                                                                         const Rgb8Consts& k) {
    const __m256i px = rgb8Step<Limit>(s, k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(px));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm256_extracti128_si256(px, 1));
}

// An 8-pixel step writing its 24 bytes and no more.
template <bool Limit>
__attribute__((target("avx2,fma"), always_inline)) inline void rgb8Step8Exact(const uint8_t* s, uint8_t* d,
                                                                              const Rgb8Consts& k) {
    const __m256i px =
        _mm256_permutevar8x32_epi32(rgb8Step<Limit>(s, k), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(px));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(px, 1));
}

// Pixels 0 .. n - 1 of a row: up to the first 32-byte aligned pixel of d
// one by one, then by 8-pixel steps writing their bytes only; 32 at a time
// while 34 remain; then 8-pixel steps while ten remain (a step reads and
// writes up to two pixels further, which the next step rewrites), one more
// ending two pixels before the end, and the last ones one by one.  With
// stream the 32-pixel stores bypass the caches and are fenced before the
// return; nothing is written after them into the bytes they wrote but the
// same values.
template <bool Limit>
__attribute__((target("avx2,fma"))) void rgb8RowAvx2(const uint8_t* s, uint8_t* d, uint32_t n, const Matrix& p,
                                                     const Rgb8Consts& k, bool stream) {
    uint32_t i = 0;
    // 3 is invertible modulo 32: some i below 32 puts d + 3 i on a boundary.
    const uint32_t misaligned = uint32_t(reinterpret_cast<uintptr_t>(d) & 31u);
    const uint32_t head = misaligned ? (11u * (32u - misaligned)) & 31u : 0u;  // 3 * 11 = 1 (mod 32)
    if (head + 34 <= n) {
        rgb8Pixels(s, d, 0, head % 8, p);
        for (i = head % 8; i < head; i += 8) rgb8Step8Exact<Limit>(s + 3 * i, d + 3 * i, k);
        if (stream) {
            for (; i + 34 <= n; i += 32) rgb8Step32<true, Limit>(s + 3 * i, d + 3 * i, k);
            _mm_sfence();
        } else {
            for (; i + 34 <= n; i += 32) rgb8Step32<false, Limit>(s + 3 * i, d + 3 * i, k);
        }
    }
    for (; i + 10 <= n; i += 8) rgb8Step8<Limit>(s + 3 * i, d + 3 * i, k);
    if (n >= 10 && i + 2 < n) {
        rgb8Step8<Limit>(s + 3 * (n - 10), d + 3 * (n - 10), k);
        i = n - 2;
    }
    rgb8Pixels(s, d, i, n, p);
}

__attribute__((target("avx2,fma"))) void rgb8RowAvx2(const uint8_t* s, uint8_t* d, uint32_t n, const Matrix& p,
                                                     bool stream) {
    const Rgb8Consts k(p);
    if (k.bounded) rgb8RowAvx2<false>(s, d, n, p, k, stream);
    else rgb8RowAvx2<true>(s, d, n, p, k, stream);
}
#endif

#ifdef ORVA_CC_VECTOR
// Samples i0 .. of three planes, eight at a time while eight remain;
// returns the first sample not done.  The same operations as planarRow,
// lane by lane.
template <uint32_t Bits>
__attribute__((target("avx2,fma"))) uint32_t planarRowAvx2(const uint16_t* const s[3], uint16_t* const d[3],
                                                           uint32_t i, uint32_t n, const Matrix& p) {
    const __m256i mask = _mm256_set1_epi32(Bits == 12 ? 0x0FFF : 0xFFFF);
    const __m128i limit = _mm_set1_epi16(int16_t(Bits == 12 ? 4095 : 0xFFFF));
    __m256i white[3];
    for (int c = 0; c < 3; ++c) white[c] = _mm256_set1_epi32(int(p.white[c]));
    __m256 m[12];
    for (int k = 0; k < 12; ++k) m[k] = _mm256_set1_ps(p.m[k]);
    const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(65535.0f);
    for (; i + 8 <= n; i += 8) {
        __m256 x[3];
        for (int c = 0; c < 3; ++c) {
            const __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s[c] + i)));
            x[c] = _mm256_cvtepi32_ps(_mm256_min_epu32(_mm256_and_si256(v, mask), white[c]));
        }
        for (int k = 0; k < 3; ++k) {
            __m256 t = _mm256_mul_ps(m[4 * k + 1], x[1]);
            t = _mm256_fmadd_ps(m[4 * k], x[0], t);
            t = _mm256_fmadd_ps(m[4 * k + 2], x[2], t);
            t = _mm256_sub_ps(t, m[4 * k + 3]);
            t = _mm256_add_ps(t, half);
            // Above 65535 to 65535; NaN (INT_MIN after the truncation) and
            // negative values become 0 in the unsigned pack.
            const __m256i o = _mm256_cvttps_epi32(_mm256_min_ps(top, t));
            const __m256i w = _mm256_permute4x64_epi64(_mm256_packus_epi32(o, o), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d[k] + i), _mm_min_epu16(_mm256_castsi256_si128(w), limit));
        }
    }
    return i;
}
#endif

// n samples of each of three planes; 12-bit samples are masked to 12 bits
// and the results limited to 4095.
template <uint32_t Bits>
ORVA_FILTER_INLINE void planarRow(const uint16_t* const s[3], uint16_t* const d[3], uint32_t i0, uint32_t n,
                                  const Matrix& p) {
    constexpr uint32_t mask = Bits == 12 ? 0x0FFFu : 0xFFFFu;
    constexpr uint32_t limit = Bits == 12 ? 4095u : 65535u;
    for (uint32_t i = i0; i < n; ++i) {
        const float r = float(clip(s[0][i] & mask, p.white[0]));
        const float g = float(clip(s[1][i] & mask, p.white[1]));
        const float b = float(clip(s[2][i] & mask, p.white[2]));
        const uint32_t o0 = toU16(sumColour(p.m, r, g, b));
        const uint32_t o1 = toU16(sumColour(p.m + 4, r, g, b));
        const uint32_t o2 = toU16(sumColour(p.m + 8, r, g, b));
        d[0][i] = uint16_t(o0 < limit ? o0 : limit);
        d[1][i] = uint16_t(o1 < limit ? o1 : limit);
        d[2][i] = uint16_t(o2 < limit ? o2 : limit);
    }
}

// Gray samples i0 .. n - 1; a 12-bit source is read with all 16 bits and
// limited to 4095 after the conversion.
template <class T, uint32_t Bits>
ORVA_FILTER_INLINE void grayRow(const T* s, T* d, uint32_t i0, uint32_t n, const Matrix& p) {
    for (uint32_t i = i0; i < n; ++i) {
        const float v = sumGray(p.m, float(s[i]));
        if constexpr (sizeof(T) == 1) {
            d[i] = toU8(v);
        } else {
            const uint32_t o = toU16(v);
            d[i] = uint16_t(Bits == 12 && o > 4095 ? 4095 : o);
        }
    }
}

// The block's copy of the parameters.
struct MatrixStage {
    const float* matrix;
    const int32_t* white;  // null for the gray kernels
    void operator()(void* shared) const {
        Matrix* p = static_cast<Matrix*>(shared);
        for (int i = 0; i < 12; ++i) p->m[i] = matrix[i];
        for (int i = 0; i < 3; ++i) p->white[i] = white ? static_cast<uint32_t>(white[i]) : 0u;
    }
};

// Rows of 96 words (128 pixels) a block, 4 pixels (3 words) by ROWS rows a thread.
template <int BX, int BY, int ROWS>
struct BaseColorCorrectionKernel {
    static constexpr uint32_t blockWords = 3 * BX, blockRows = BY * ROWS;
    const uint8_t* src;
    uint32_t srcPitch;
    uint8_t* dst;
    uint32_t dstPitch;
    uint32_t pixels;  // whole pixels inside both pitches
    bool stream;      // destination stores bypass the caches (frames far larger than them)

    void operator()(void* shared, uint32_t y, uint32_t w0, uint32_t w1) const {
        const Matrix& p = *static_cast<const Matrix*>(shared);
        const uint32_t i0 = w0 / 3 * 4, i1 = std::min(w1 / 3 * 4, pixels);
        const uint8_t* s = src + size_t(y) * srcPitch + 3 * size_t(i0);
        uint8_t* d = dst + size_t(y) * dstPitch + 3 * size_t(i0);
        const uint32_t n = i1 > i0 ? i1 - i0 : 0;
#ifdef ORVA_CC_VECTOR
        if (cpuHasAvx2Fma()) return rgb8RowAvx2(s, d, n, p, stream);
#endif
        runFilterBody([&]() ORVA_LAMBDA_INLINE { rgb8Pixels(s, d, 0, n, p); });
    }
};

// One word (2 samples) of each plane by ROWS rows a thread.
template <class Trait, int BX, int BY, int ROWS>
struct ColorCorrection16Kernel {
    static constexpr uint32_t blockWords = BX, blockRows = BY * ROWS;
    const uint16_t* src[3];
    uint32_t srcPitchWords;
    uint16_t* dst[3];
    uint32_t dstPitchWords;

    void operator()(void* shared, uint32_t y, uint32_t w0, uint32_t w1) const {
        const Matrix& p = *static_cast<const Matrix*>(shared);
        const uint16_t* s[3];
        uint16_t* d[3];
        for (int k = 0; k < 3; ++k) {
            s[k] = src[k] + size_t(y) * srcPitchWords * 2;
            d[k] = dst[k] + size_t(y) * dstPitchWords * 2;
        }
        uint32_t i = 2 * w0;
#ifdef ORVA_CC_VECTOR
        if (cpuHasAvx2Fma()) i = planarRowAvx2<Trait::bits>(s, d, i, 2 * w1, p);
#endif
        runFilterBody([&]() ORVA_LAMBDA_INLINE { planarRow<Trait::bits>(s, d, i, 2 * w1, p); });
    }
};

// One word (4 or 2 samples) by ROWS rows a thread.
template <class Trait, int BX, int BY, int ROWS>
struct ColorCorrectionGrayKernel {
    using T = typename Trait::sample_t;
    static constexpr uint32_t samplesPerWord = 4 / sizeof(T);
    static constexpr uint32_t blockWords = BX, blockRows = BY * ROWS;
    const T* src;
    uint32_t srcPitchWords;
    T* dst;
    uint32_t dstPitchWords;

    void operator()(void* shared, uint32_t y, uint32_t w0, uint32_t w1) const {
        const Matrix& p = *static_cast<const Matrix*>(shared);
        const T* s = src + size_t(y) * srcPitchWords * samplesPerWord;
        T* d = dst + size_t(y) * dstPitchWords * samplesPerWord;
        runFilterBody([&]() ORVA_LAMBDA_INLINE {
            grayRow<T, Trait::bits>(s, d, samplesPerWord * w0, samplesPerWord * w1, p);
        });
    }
};
template <class Trait, int BX, int BY, int ROWS>
using ColorCorrectionGray8Kernel = ColorCorrectionGrayKernel<Trait, BX, BY, ROWS>;
template <class Trait, int BX, int BY, int ROWS>
using ColorCorrectionGray16Kernel = ColorCorrectionGrayKernel<Trait, BX, BY, ROWS>;

constexpr const char* kLabel = "GPUColorCorrection";
// Destinations of at least this many bytes are written past the caches: the
// frame would not stay in them for its reader anyway.
constexpr size_t kStreamBytes = size_t(16) << 20;

template <class Kernel>
void launch(gpurt::Dim3 block, uint32_t rowWords, uint32_t rows, const MatrixStage& stage, const Kernel& k) {
    const WordRowsGrid g{block, Kernel::blockWords, Kernel::blockRows, rowWords, rows};
    launchStagedWordRows(kLabel, g, sizeof(Matrix), stage, k);
}

}  // namespace

float colorCorrectionSum(const float* row, float r, float g, float b) { return sumColour(row, r, g, b); }
float grayCorrectionSum(const float* row, float v) { return sumGray(row, v); }

template <int N>
void GPUColorCorrection(const uint8_t* const src[3], uint32_t srcPitch, uint8_t* const dst[3], uint32_t dstPitch,
                        uint32_t width, uint32_t height, const float* matrix, const int32_t* whiteLevel) {
    using Trait = SurfaceTrait<N>;
    constexpr int planes = Trait::planar ? 3 : 1;
    for (int k = 0; k < planes; ++k)
        if (!src[k] || !dst[k]) orvaRaise(ORVA_INTERNAL_ERROR, "BaseColorCorrectionKernelCode", 47);
    if (width == 0 || height == 0) return;
    const uint32_t sw = srcPitch / 4, dw = dstPitch / 4;
    if constexpr (N == ORVA_RGB8) {
        const uint32_t groups = divUp(width, 4);
        const uint32_t pixels = std::min(std::min(srcPitch, dstPitch) / 3, 4 * groups);
        launch(gpurt::Dim3(32, 4), 3 * groups, height, MatrixStage{matrix, whiteLevel},
               BaseColorCorrectionKernel<32, 4, 8>{src[0], srcPitch, dst[0], dstPitch, pixels,
                                                   size_t(dstPitch) * height >= kStreamBytes});
    } else if constexpr (Trait::planar) {
        ColorCorrection16Kernel<Trait, 32, 16, 8> k{};
        for (int p = 0; p < 3; ++p) {
            k.src[p] = reinterpret_cast<const uint16_t*>(src[p]);
            k.dst[p] = reinterpret_cast<uint16_t*>(dst[p]);
        }
        k.srcPitchWords = sw;
        k.dstPitchWords = dw;
        // The words of a row up to both pitches.
        launch(gpurt::Dim3(32, 16), std::min(sw, dw), height, MatrixStage{matrix, whiteLevel}, k);
    } else {
        using T = typename Trait::sample_t;
        const uint32_t wordsPerRow = divUp(width, 4 / sizeof(T));
        launch(gpurt::Dim3(256, 1), wordsPerRow, height, MatrixStage{matrix, nullptr},
               ColorCorrectionGrayKernel<Trait, 256, 1, 8>{reinterpret_cast<const T*>(src[0]), sw,
                                                           reinterpret_cast<T*>(dst[0]), dw});
    }
}

#define ORVA_CC_INSTANCE(N)                                                                                   \
    template void GPUColorCorrection<N>(const uint8_t* const[3], uint32_t, uint8_t* const[3], uint32_t, uint32_t, \
                                        uint32_t, const float*, const int32_t*);
ORVA_CC_INSTANCE(ORVA_I8)
ORVA_CC_INSTANCE(ORVA_I12)
ORVA_CC_INSTANCE(ORVA_I16)
ORVA_CC_INSTANCE(ORVA_RGB8)
ORVA_CC_INSTANCE(ORVA_RGB12_PLANAR)
ORVA_CC_INSTANCE(ORVA_RGB16_PLANAR)
#undef ORVA_CC_INSTANCE
