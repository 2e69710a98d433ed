// The row body of the SAM kernels, instantiated by the 8-bit and 16-bit
// kernel sources.
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "madkernelcode.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVA_MAD_VECTOR 1
// Eight samples of type T (or black shifts of type B) as 32-bit lanes.
template <class T>
__attribute__((target("avx2,fma"), always_inline)) inline __m256i madLoad8(const T* p) {
    if constexpr (std::is_same_v<T, uint8_t>)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else if constexpr (std::is_same_v<T, int8_t>)
        return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else if constexpr (std::is_same_v<T, uint16_t>)
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Samples x .. of one row, eight at a time while eight remain before end
// (with gains, before the width too); returns the first sample not done.
// The same operations as madSample, lane by lane.
template <class T, class B, uint32_t Bits>
__attribute__((target("avx2,fma"))) uint32_t madRowAvx2(const T* s, T* d, const B* b, const float* g, uint32_t x,
                                                        uint32_t end) {
    constexpr uint32_t S = Bits >= 16 ? 0xFFFFu : ((1u << Bits) - 1u);
    const __m256i saturated = _mm256_set1_epi32(int(S));
    const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(sizeof(T) == 1 ? 255.0f : 65535.0f);
    for (; x + 8 <= end; x += 8) {
        const __m256i v = madLoad8(s + x);
        __m256 f = _mm256_cvtepi32_ps(v);
        if (b) {
            const __m256 shifted = _mm256_sub_ps(f, _mm256_cvtepi32_ps(madLoad8(b + x)));
            // A sample at the saturation value is not shifted.
            f = _mm256_blendv_ps(shifted, f, _mm256_castsi256_ps(_mm256_cmpeq_epi32(v, saturated)));
        }
        if (g) f = _mm256_mul_ps(f, _mm256_loadu_ps(g + x));
        f = _mm256_add_ps(f, half);
        // Above the container to its maximum; NaN (INT_MIN after the
        // truncation) and negative values become 0 in the unsigned pack.
        const __m256i o = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_min_ps(top, f)), saturated);
        const __m256i w = _mm256_permute4x64_epi64(_mm256_packus_epi32(o, o), 0x08);
        if constexpr (sizeof(T) == 1)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x),
                             _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_castsi256_si128(w)));
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm256_castsi256_si128(w));
    }
    return x;
}
#endif

template <class T, class B, uint32_t Bits>
void madRow(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
            const uint8_t* blackShift, uint32_t blackPitch, const float* correction, uint32_t y, uint32_t x0,
            uint32_t x1) {
    constexpr uint32_t S = Bits >= 16 ? 0xFFFFu : ((1u << Bits) - 1u);
    const bool shift = blackShift != nullptr, gain = correction != nullptr;
    const T* s = reinterpret_cast<const T*>(src + size_t(y) * srcPitch);
    T* d = reinterpret_cast<T*>(dst + size_t(y) * dstPitch);
    const B* b = shift ? reinterpret_cast<const B*>(blackShift + size_t(y) * blackPitch) : nullptr;
    const float* g = gain ? correction + size_t(y) * width : nullptr;
    uint32_t x = x0;
#ifdef ORVA_MAD_VECTOR
    if (cpuHasAvx2Fma()) x = madRowAvx2<T, B, Bits>(s, d, b, g, x, gain ? std::min(x1, width) : x1);
#endif
    runFilterBody([&]() ORVA_LAMBDA_INLINE {
        for (; x < x1; ++x) {
            const bool inside = x < width;
            d[x] = T(madSample(s[x], S, shift, shift ? int32_t(b[x]) : 0, gain, gain && inside ? g[x] : 1.0f,
                               sizeof(T) == 1));
        }
    });
}
