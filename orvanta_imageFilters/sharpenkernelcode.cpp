// Gaussian sharpen kernels.  A block computes 128 pixels of its rows; rows
// above the first and below the last are the first and last rows, and the
// first and last pixels of a row are their own outer neighbours.
#include "sharpenkernelcode.h"

#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "filtermath.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "wordrows.h"

SharpenWeights computeSharpenCoefficients(int radius, double sigma) {
    const int r = std::max(1, radius);
    const int n = 2 * r + 1;
    const double twoPi = 6.283185307179586;
    const float norm = static_cast<float>(twoPi * sigma * sigma);
    // g[(y + r) * n + (x + r)], y outer.
    std::vector<float> g(size_t(n) * n);
    float sum = 0.0f;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            const float a = static_cast<float>(x * x + y * y);
            const float e = static_cast<float>(std::exp(-static_cast<double>(a) / (2.0 * sigma * sigma)));
            const float v = e / norm;
            g[(y + r) * n + (x + r)] = v;
            sum = sum + v;
        }
    const float g00 = g[r * n + r];
    const float z = static_cast<float>(-2.0 * static_cast<double>(sum));
    float t = z + (sum - g00);
    if (std::fabs(static_cast<double>(t)) <= 1e-12) t = 1.0f;
    const float inv = static_cast<float>(1.0 / static_cast<double>(t));
    g[r * n + r] = z;
    SharpenWeights w;
    w.centre = g[r * n + r] * inv;
    w.edge = g[(r - 1) * n + r] * inv;        // (x = 0, y = -1)
    w.corner = g[(r - 1) * n + (r - 1)] * inv;  // (x = -1, y = -1)
    return w;
}

uint32_t sharpenRowsPerThread(uint32_t width, uint32_t height, uint32_t multiProcessorCount) {
    const uint64_t blocks = uint64_t(divUp(width, 128)) * divUp(height, 16);
    const uint64_t waves = blocks / (9ull * std::max<uint32_t>(multiProcessorCount, 1));
    if (waves > 32) return 16;
    if (waves >= 17) return 8;
    return 4;
}

namespace {

ORVA_FILTER_INLINE float sample(const SharpenWeights& w, float a0, float a1, float a2, float m0, float m1, float m2,
                                float b0, float b1, float b2) {
    const float tA = std::fmaf(w.corner, a2, std::fmaf(w.corner, a0, w.edge * a1));
    const float tM = std::fmaf(w.edge, m0, w.centre * m1) + w.edge * m2;
    const float tB = std::fmaf(w.corner, b2, std::fmaf(w.corner, b0, w.edge * b1));
    return tB + (tA + tM);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVA_SHARPEN_VECTOR 1
__attribute__((target("avx2,fma"), always_inline)) inline __m256 load8(const uint8_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
// Samples i0 .. i1 - 1 of a row whose neighbours lie C samples away, eight
// at a time (the caller keeps every read inside the rows); returns the
// first sample not done.  The same operations as sample(), lane by lane.
template <int C>
__attribute__((target("avx2,fma"))) uint32_t sharpenSamplesAvx2(const uint8_t* A, const uint8_t* M, const uint8_t* B,
                                                                uint8_t* out, uint32_t i0, uint32_t i1,
                                                                const SharpenWeights& w) {
    const __m256 wz = _mm256_set1_ps(w.centre), we = _mm256_set1_ps(w.edge), wk = _mm256_set1_ps(w.corner);
    const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(255.0f);
    uint32_t i = i0;
    for (; i + 8 <= i1; i += 8) {
        const __m256 tA = _mm256_fmadd_ps(wk, load8(A + i + C), _mm256_fmadd_ps(wk, load8(A + i - C), _mm256_mul_ps(we, load8(A + i))));
        const __m256 tM = _mm256_add_ps(_mm256_fmadd_ps(we, load8(M + i - C), _mm256_mul_ps(wz, load8(M + i))),
                                        _mm256_mul_ps(we, load8(M + i + C)));
        const __m256 tB = _mm256_fmadd_ps(wk, load8(B + i + C), _mm256_fmadd_ps(wk, load8(B + i - C), _mm256_mul_ps(we, load8(B + i))));
        __m256 s = _mm256_add_ps(tB, _mm256_add_ps(tA, tM));
        s = _mm256_add_ps(s, half);
        // Above 255 to 255; NaN and negative values become 0 in the
        // truncation and the unsigned packs.
        const __m256i v = _mm256_cvttps_epi32(_mm256_min_ps(top, s));
        const __m256i b = _mm256_packus_epi16(_mm256_packus_epi32(v, v), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_unpacklo_epi32(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1)));
    }
    return i;
}
#endif

// Pixels p0 .. p1 - 1 of one row of a C-channel image of width pixels; A, M
// and B are the rows above, at and below.
template <int C>
ORVA_FILTER_INLINE void sharpenRow(const uint8_t* A, const uint8_t* M, const uint8_t* B, uint8_t* out, uint32_t p0,
                                   uint32_t p1, uint32_t width, const SharpenWeights& w) {
    auto one = [&](uint32_t i, uint32_t l, uint32_t r) ORVA_LAMBDA_INLINE {
        out[i] = toU8(sample(w, A[l], A[i], A[r], M[l], M[i], M[r], B[l], B[i], B[r]) + 0.5f);
    };
    // The edge pixels of the image, whose outer neighbour is the pixel itself.
    auto edgePixel = [&](uint32_t p) ORVA_LAMBDA_INLINE {
        for (uint32_t c = 0; c < C; ++c) {
            const uint32_t i = C * p + c;
            const uint32_t l = p == 0 ? i : i - C;
            const uint32_t r = p + 1 == width ? i : i + C;
            one(i, l, r);
        }
    };
    const uint32_t q0 = std::max<uint32_t>(p0, 1);
    const uint32_t q1 = std::min<uint32_t>(p1, width - 1);
    if (p0 == 0) edgePixel(0);
    uint32_t i = C * q0;
    const uint32_t end = q1 > q0 ? C * q1 : i;
#ifdef ORVA_SHARPEN_VECTOR
    if (cpuHasAvx2Fma()) i = sharpenSamplesAvx2<C>(A, M, B, out, i, end, w);
#endif
    runFilterBody([&]() ORVA_LAMBDA_INLINE {
        for (; i < end; ++i) one(i, i - C, i + C);
    });
    if (p1 == width && width > 1) edgePixel(width - 1);
}

// Rows of a block run: output pixels of words [w0, w1) of row y.
template <int C, int BX, int BY, int ROWS>
struct SharpenKernel {
    static constexpr uint32_t blockWords = C * BX, blockRows = BY * ROWS;
    const uint8_t* src;
    uint32_t srcPitch;
    uint8_t* dst;
    uint32_t dstPitch;
    uint32_t width;
    uint32_t height;
    SharpenWeights w;

    void operator()(void*, uint32_t y, uint32_t w0, uint32_t w1) const {
        const uint32_t p0 = w0 / C * 4, p1 = std::min(w1 / C * 4, width);
        if (p0 >= p1) return;
        const uint8_t* A = src + size_t(y == 0 ? 0 : y - 1) * srcPitch;
        const uint8_t* M = src + size_t(y) * srcPitch;
        const uint8_t* B = src + size_t(y + 1 == height ? y : y + 1) * srcPitch;
        sharpenRow<C>(A, M, B, dst + size_t(y) * dstPitch, p0, p1, width, w);
    }
};
// 1 word (4 pixels) by ROWS rows a thread.
template <int BX, int BY, int ROWS>
using SharpenImageGrayKernel = SharpenKernel<1, BX, BY, ROWS>;
// 3 words (4 pixels) by ROWS rows a thread.
template <int BX, int BY, int ROWS, int C>
using SharpenImageColorKernel = SharpenKernel<C, BX, BY, ROWS>;

constexpr const char* kLabel = "GPUSharpenImage";

template <class Kernel>
void launchSharpen(const Kernel& k, uint32_t rowWords) {
    const WordRowsGrid g{gpurt::Dim3(32, 4), Kernel::blockWords, Kernel::blockRows, rowWords, k.height};
    launchStagedWordRows(kLabel, g, 0, [](void*) {}, k);
}

template <int R>
void launchColour(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t srcPitch, uint32_t dstPitch,
                  uint32_t height, const SharpenWeights& w) {
    launchSharpen(SharpenImageColorKernel<32, 4, R, 3>{src, srcPitch, dst, dstPitch, width, height, w},
                  3 * divUp(width, 4));
}

}  // namespace

float sharpenSample(const SharpenWeights& w, const float a[3], const float m[3], const float b[3]) {
    return sample(w, a[0], a[1], a[2], m[0], m[1], m[2], b[0], b[1], b[2]);
}

void GPUSharpenImage(uint32_t format, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t srcPitch,
                     uint32_t dstPitch, uint32_t height, uint32_t multiProcessorCount, const SharpenWeights& w) {
    if (width == 0 || height == 0) return;
    if (format == 0) {
        launchSharpen(SharpenImageGrayKernel<32, 4, 16>{src, srcPitch, dst, dstPitch, width, height, w},
                      divUp(width, 4));
        return;
    }
    switch (sharpenRowsPerThread(width, height, multiProcessorCount)) {
        case 16: launchColour<16>(src, dst, width, srcPitch, dstPitch, height, w); break;
        case 8: launchColour<8>(src, dst, width, srcPitch, dstPitch, height, w); break;
        default: launchColour<4>(src, dst, width, srcPitch, dstPitch, height, w); break;
    }
}
