// Colour-matrix kernels.  Each block copies the matrix (and the white
// levels) once, then converts its rows; edge blocks stop at the bounds the
// launcher gives.  An RGB8 row is processed pixel by pixel up to the last
// whole pixel inside the pitch, so a row whose width is not a multiple of 4
// is never read or written past its pitch.
#include "filtermath.h"  // first: no floating-point contraction in this file
#include "basecolorcorrectionkernelcode.h"

#include <algorithm>
#include <cmath>

#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceformat.h"

namespace {

struct Matrix {
    float m[12];
    uint32_t white[3];  // compared unsigned: a negative level clips nothing
};

Matrix loadMatrix(const float* matrix, const int32_t* whiteLevel, bool colour) {
    Matrix p{};
    for (int i = 0; i < 12; ++i) p.m[i] = matrix[i];
    for (int i = 0; i < 3; ++i) p.white[i] = colour ? static_cast<uint32_t>(whiteLevel[i]) : 0u;
    return p;
}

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

// n interleaved RGB8 pixels.
ORVA_FILTER_INLINE void rgb8Row(const uint8_t* s, uint8_t* d, uint32_t n, const Matrix& p) {
    for (uint32_t i = 0; i < n; ++i) {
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

// n samples of each of three planes; 12-bit samples are masked to 12 bits
// and the results limited to 4095.
template <uint32_t Bits>
ORVA_FILTER_INLINE void planarRow(const uint16_t* const s[3], uint16_t* const d[3], uint32_t n, const Matrix& p) {
    constexpr uint32_t mask = Bits == 12 ? 0x0FFFu : 0xFFFFu;
    for (uint32_t i = 0; i < n; ++i) {
        const float r = float(clip(s[0][i] & mask, p.white[0]));
        const float g = float(clip(s[1][i] & mask, p.white[1]));
        const float b = float(clip(s[2][i] & mask, p.white[2]));
        uint16_t o[3];
        for (int k = 0; k < 3; ++k) {
            uint16_t v = toU16(sumColour(p.m + 4 * k, r, g, b));
            if (Bits == 12) v = v < 4095 ? v : 4095;
            o[k] = v;
        }
        d[0][i] = o[0];
        d[1][i] = o[1];
        d[2][i] = o[2];
    }
}

// n gray samples; a 12-bit source is read with all 16 bits and limited to
// 4095 after the conversion.
template <class T, uint32_t Bits>
ORVA_FILTER_INLINE void grayRow(const T* s, T* d, uint32_t n, const Matrix& p) {
    for (uint32_t i = 0; i < n; ++i) {
        const float v = sumGray(p.m, float(s[i]));
        if constexpr (sizeof(T) == 1) {
            d[i] = toU8(v);
        } else {
            uint16_t o = toU16(v);
            if (Bits == 12) o = o < 4095 ? o : 4095;
            d[i] = o;
        }
    }
}

template <int BX, int BY, int ROWS>
struct BaseColorCorrectionKernel {
    static_assert(BX == 32 && BY == 4, "the RGB8 layout of 96 words a block");
    const uint8_t* src;
    uint32_t srcPitchWords;
    uint8_t* dst;
    uint32_t dstPitchWords;
    uint32_t pixelsPerRow;  // whole pixels inside both pitches
    uint32_t height;
    const float* matrix;
    const int32_t* white;

    void operator()(const gpurt::BlockIdx& b) const {
        const Matrix p = loadMatrix(matrix, white, true);
        const uint32_t x0 = b.blockIdx.x * 4 * BX;  // 96 words, 128 pixels, a block
        if (x0 >= pixelsPerRow) return;
        const uint32_t n = std::min<uint32_t>(128u, pixelsPerRow - x0);
        const uint32_t y0 = b.blockIdx.y * BY * ROWS;
        const uint32_t y1 = std::min<uint32_t>(y0 + BY * ROWS, height);
        runFilterBody([&]() ORVA_LAMBDA_INLINE {
            for (uint32_t y = y0; y < y1; ++y)
                rgb8Row(src + size_t(y) * srcPitchWords * 4 + 3 * x0, dst + size_t(y) * dstPitchWords * 4 + 3 * x0, n, p);
        });
    }
};

template <class Trait, int BX, int BY, int ROWS>
struct ColorCorrection16Kernel {
    const uint16_t* src[3];
    uint32_t srcPitchWords;
    uint16_t* dst[3];
    uint32_t dstPitchWords;
    uint32_t height;
    const float* matrix;
    const int32_t* white;

    void operator()(const gpurt::BlockIdx& b) const {
        const Matrix p = loadMatrix(matrix, white, true);
        const uint32_t words = std::min(srcPitchWords, dstPitchWords);
        const uint32_t w0 = b.blockIdx.x * BX;
        if (w0 >= words) return;
        const uint32_t n = 2 * std::min<uint32_t>(BX, words - w0);  // samples
        const uint32_t y0 = b.blockIdx.y * BY * ROWS;
        const uint32_t y1 = std::min<uint32_t>(y0 + BY * ROWS, height);
        runFilterBody([&]() ORVA_LAMBDA_INLINE {
            for (uint32_t y = y0; y < y1; ++y) {
                const uint16_t* s[3];
                uint16_t* d[3];
                for (int k = 0; k < 3; ++k) {
                    s[k] = src[k] + size_t(y) * srcPitchWords * 2 + 2 * w0;
                    d[k] = dst[k] + size_t(y) * dstPitchWords * 2 + 2 * w0;
                }
                planarRow<Trait::bits>(s, d, n, p);
            }
        });
    }
};

template <class Trait, int BX, int BY, int ROWS>
struct ColorCorrectionGrayKernel {
    using T = typename Trait::sample_t;
    static constexpr uint32_t samplesPerWord = 4 / sizeof(T);
    const T* src;
    uint32_t srcPitchWords;
    T* dst;
    uint32_t dstPitchWords;
    uint32_t wordsPerRow;
    uint32_t height;
    const float* matrix;

    void operator()(const gpurt::BlockIdx& b) const {
        const Matrix p = loadMatrix(matrix, nullptr, false);
        const uint32_t w0 = b.blockIdx.x * BX;
        if (w0 >= wordsPerRow) return;
        const uint32_t n = samplesPerWord * std::min<uint32_t>(BX, wordsPerRow - w0);
        const uint32_t y0 = b.blockIdx.y * BY * ROWS;
        const uint32_t y1 = std::min<uint32_t>(y0 + BY * ROWS, height);
        runFilterBody([&]() ORVA_LAMBDA_INLINE {
            for (uint32_t y = y0; y < y1; ++y)
                grayRow<T, Trait::bits>(src + size_t(y) * srcPitchWords * samplesPerWord + samplesPerWord * w0,
                                        dst + size_t(y) * dstPitchWords * samplesPerWord + samplesPerWord * w0, n, p);
        });
    }
};
template <class Trait, int BX, int BY, int ROWS>
using ColorCorrectionGray8Kernel = ColorCorrectionGrayKernel<Trait, BX, BY, ROWS>;
template <class Trait, int BX, int BY, int ROWS>
using ColorCorrectionGray16Kernel = ColorCorrectionGrayKernel<Trait, BX, BY, ROWS>;

constexpr const char* kLabel = "GPUColorCorrection";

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
    if constexpr (N == 5) {
        const uint32_t groups = divUp(width, 4);
        const uint32_t wordsPerRow = 3 * groups;
        const uint32_t pixels = std::min(std::min(srcPitch, dstPitch) / 3, 4 * groups);
        BaseColorCorrectionKernel<32, 4, 8> k{src[0], sw, dst[0], dw, pixels, height, matrix, whiteLevel};
        launchBlockKernel(kLabel, gpurt::Dim3(divUp(wordsPerRow, 96), divUp(height, 32)), gpurt::Dim3(32, 4), 0, k);
    } else if constexpr (Trait::planar) {
        ColorCorrection16Kernel<Trait, 32, 16, 8> k{};
        for (int p = 0; p < 3; ++p) {
            k.src[p] = reinterpret_cast<const uint16_t*>(src[p]);
            k.dst[p] = reinterpret_cast<uint16_t*>(dst[p]);
        }
        k.srcPitchWords = sw;
        k.dstPitchWords = dw;
        k.height = height;
        k.matrix = matrix;
        k.white = whiteLevel;
        launchBlockKernel(kLabel, gpurt::Dim3(divUp(divUp(width, 2), 32), divUp(height, 128)), gpurt::Dim3(32, 16), 0, k);
    } else {
        using T = typename Trait::sample_t;
        const uint32_t wordsPerRow = divUp(width, 4 / sizeof(T));
        ColorCorrectionGrayKernel<Trait, 256, 1, 8> k{reinterpret_cast<const T*>(src[0]), sw,
                                                      reinterpret_cast<T*>(dst[0]), dw, wordsPerRow, height, matrix};
        launchBlockKernel(kLabel, gpurt::Dim3(divUp(wordsPerRow, 256), divUp(height, 8)), gpurt::Dim3(256, 1), 0, k);
    }
}

#define ORVA_CC_INSTANCE(N)                                                                                   \
    template void GPUColorCorrection<N>(const uint8_t* const[3], uint32_t, uint8_t* const[3], uint32_t, uint32_t, \
                                        uint32_t, const float*, const int32_t*);
ORVA_CC_INSTANCE(0)
ORVA_CC_INSTANCE(2)
ORVA_CC_INSTANCE(4)
ORVA_CC_INSTANCE(5)
ORVA_CC_INSTANCE(13)
ORVA_CC_INSTANCE(14)
#undef ORVA_CC_INSTANCE
