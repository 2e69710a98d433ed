// White balance launchers and kernels.
#include "filtermath.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bayergains.h"
#include "imagefilterwhitebalance.h"
#include "surfaceformat.h"
#include "wordrows.h"

namespace {

// v * g + 0.5 rounded once to float (the exact double sum of a 16-bit value
// times a float fits the double, so this is the fused multiply-add),
// truncated and saturated to 0 .. Max.
template <uint32_t Max>
inline uint32_t balanced(uint32_t v, float g) {
    // Adding 0.5 before truncation rounds to nearest: v = 3, g = 1.5 gives 5.0 and so 5. A float
    // product followed by a float sum would round twice, and the tail words of a row could then
    // differ from those done by the vector code.
    const float r = static_cast<float>(static_cast<double>(static_cast<int32_t>(v)) * static_cast<double>(g) + 0.5);
    return saturateToUnsigned(r, static_cast<float>(Max));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The target attribute needs a GNU-style compiler. Where this is not defined, the scalar loops do
// whole rows.
#define ORVA_WB_VECTOR 1
// 16-bit samples of one row, sixteen at a time (eight words): fused multiply-add, clamp
// to 0 .. top (NaN to 0), truncation; the tail of fewer than eight words
// is left to the caller.  Returns the words done.
__attribute__((target("avx2,fma"))) uint32_t balanceRow16Avx2(const uint32_t* s, uint32_t* d, uint32_t words,
                                                              float ge, float go, float top) {
    // Vectors start on a word and a word starts on an even column, so even lanes take ge and odd
    // lanes go throughout.
    const __m256 g = _mm256_setr_ps(ge, go, ge, go, ge, go, ge, go);
    const __m256 half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps(), limit = _mm256_set1_ps(top);
    uint32_t w = 0;
    // With 19 words the loop does 16 and leaves 3 to the caller.
    for (; w + 8 <= words; w += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + w));
        // Conversion to float works on 32-bit lanes, so the sixteen samples are widened in two
        // halves of eight.
        const __m256i lo = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v));
        const __m256i hi = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1));
        __m256 a = _mm256_fmadd_ps(_mm256_cvtepi32_ps(lo), g, half);
        __m256 b = _mm256_fmadd_ps(_mm256_cvtepi32_ps(hi), g, half);
        // max_ps returns its second operand when one is NaN, so zero has to stay second. The clamp
        // must also precede the conversion to integer: a float beyond the int range would become
        // INT_MIN, which the pack below turns into 0 instead of top.
        a = _mm256_min_ps(_mm256_max_ps(a, zero), limit);
        b = _mm256_min_ps(_mm256_max_ps(b, zero), limit);
        // The pack works within 128-bit lanes and leaves the quarters as a low, b low, a high, b
        // high. The permute 0xD8 takes quarters 0, 2, 1, 3 and so restores column order.
        const __m256i packed = _mm256_packus_epi32(_mm256_cvttps_epi32(a), _mm256_cvttps_epi32(b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + w), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return w;
}
// 8-bit samples of one row, sixteen at a time (four words), as above.
__attribute__((target("avx2,fma"))) uint32_t balanceRow8Avx2(const uint32_t* s, uint32_t* d, uint32_t words,
                                                             float ge, float go) {
    const __m256 g = _mm256_setr_ps(ge, go, ge, go, ge, go, ge, go);
    const __m256 half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps(), limit = _mm256_set1_ps(255.0f);
    uint32_t w = 0;
    for (; w + 4 <= words; w += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + w));
        __m256 a = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v)), g, half);
        // The widening reads only the low eight bytes, so the upper eight are shifted down first.
        __m256 b = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(v, 8))), g, half);
        a = _mm256_min_ps(_mm256_max_ps(a, zero), limit);
        b = _mm256_min_ps(_mm256_max_ps(b, zero), limit);
        // 32 -> 16 bits (lanes back in order), then 16 -> 8 bits.
        const __m256i shorts =
            _mm256_permute4x64_epi64(_mm256_packus_epi32(_mm256_cvttps_epi32(a), _mm256_cvttps_epi32(b)), 0xD8);
        // Packing shorts with itself leaves the wanted bytes in quarters 0 and 2; 0x08 brings both
        // into the low half, which is what gets stored.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(shorts, shorts), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + w), _mm256_castsi256_si128(bytes));
    }
    return w;
}
#endif

// Rows of words of four 8-bit samples (columns even, odd, even, odd).
template <uint32_t Pattern, unsigned BlockX, unsigned BlockY, unsigned RowPairs>
struct WhiteBalanceGray8Kernel : BayerWordRows {
    static constexpr unsigned blockWords = BlockX;
    // A thread handles RowPairs pairs of rows, so BlockY = 1 and RowPairs = 8 make 16 rows a
    // block.
    static constexpr unsigned blockRows = BlockY * RowPairs * 2;

    void operator()(uint32_t y, uint32_t w0, uint32_t w1) const {
        const uint32_t* s = sourceRow(y);
        uint32_t* d = destinationRow(y);
        // Row parity picks the pair of gains, and the byte position in the word then settles the
        // column parity.
        const float ge = values.even[y & 1], go = values.odd[y & 1];
        uint32_t w = w0;
#ifdef ORVA_WB_VECTOR
        // The CPU is asked at run time, because the vector routine uses instructions it may lack.
        // For w0 = 0 and w1 = 10 it returns 8, and the scalar loop finishes words 8 and 9.
        if (cpuHasAvx2Fma()) w += balanceRow8Avx2(s + w0, d + w0, w1 - w0, ge, go);
#endif
        for (; w < w1; ++w) {
            const uint32_t v = s[w];
            d[w] = wordOf8(balanced<255>(wordByte(v, 0), ge), balanced<255>(wordByte(v, 1), go),
                           balanced<255>(wordByte(v, 2), ge), balanced<255>(wordByte(v, 3), go));
        }
    }
};

// Rows of words of two 16-bit samples (columns even, odd).
template <class Trait, uint32_t Pattern, unsigned BlockX, unsigned BlockY, unsigned RowPairs>
struct WhiteBalanceGray16Kernel : BayerWordRows {
    static constexpr unsigned blockWords = BlockX;
    static constexpr unsigned blockRows = BlockY * RowPairs * 2;
    // Both the vector and the scalar path clamp to this limit, so a sample's result does not
    // depend on which one handles it.
    static constexpr uint32_t top = Trait::maxValue;

    void operator()(uint32_t y, uint32_t w0, uint32_t w1) const {
        const uint32_t* s = sourceRow(y);
        uint32_t* d = destinationRow(y);
        const float ge = values.even[y & 1], go = values.odd[y & 1];
        uint32_t w = w0;
#ifdef ORVA_WB_VECTOR
        if (cpuHasAvx2Fma()) w += balanceRow16Avx2(s + w0, d + w0, w1 - w0, ge, go, static_cast<float>(top));
#endif
        for (; w < w1; ++w) {
            const uint32_t v = s[w];
            d[w] = wordOf16(balanced<top>(wordLow16(v), ge), balanced<top>(wordHigh16(v), go));
        }
    }
};

template <class Kernel>
void launch(const Kernel& k, uint32_t rowWords, uint32_t height) {
    const WordRowsGrid grid{gpurt::Dim3(256, 1), Kernel::blockWords, Kernel::blockRows, rowWords, height};
    launchWordRows("GPUWhiteBalance", grid, k);
}

}  // namespace

void checkWhiteBalancePattern(uint32_t format, uint32_t pattern) {
    // The format only selects the code reported with the error.
    if (!bayerPatternValid(pattern)) orvaRaise(ORVA_INVALID_VALUE, "WhiteBalanceKernelCode", format == ORVA_I8 ? 123 : 207);
}

template <uint32_t Format>
void GPUWhiteBalance(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                     uint32_t height, const WhiteBalanceGains& gains, uint32_t pattern) {
    checkWhiteBalancePattern(Format, pattern);
    // The row length comes from the width and not from a pitch, so source and destination may have
    // different pitches. Pitches are passed on in words, so they need to be multiples of four
    // bytes.
    const uint32_t rowWords = surfacePitch(Format, width) / 4;
    // Turns the run-time pattern into a compile-time constant, as the kernels take it as a
    // template argument.
    withBayerPattern(pattern, [&](auto p) {
        constexpr uint32_t P = decltype(p)::value;
        // Spreads the four gains over even and odd rows and columns for this pattern; the kernels
        // look them up by y & 1.
        const BayerRowValues g = bayerRowValues<P>(gains.R, gains.G1, gains.G2, gains.B);
        if constexpr (Format == ORVA_I8)
            launch(WhiteBalanceGray8Kernel<P, 256, 1, 8>{{src, srcPitch / 4, dst, dstPitch / 4, g}}, rowWords, height);
        else
            launch(WhiteBalanceGray16Kernel<SurfaceTrait<Format>, P, 256, 1, 8>{{src, srcPitch / 4, dst, dstPitch / 4, g}},
                   rowWords, height);
    });
}

// The template body lives in this source file, so other sources can link only to the formats
// instantiated here.
template void GPUWhiteBalance<ORVA_I8>(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t,
                                       const WhiteBalanceGains&, uint32_t);
template void GPUWhiteBalance<ORVA_I12>(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t,
                                        const WhiteBalanceGains&, uint32_t);
template void GPUWhiteBalance<ORVA_I16>(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t,
                                        const WhiteBalanceGains&, uint32_t);
