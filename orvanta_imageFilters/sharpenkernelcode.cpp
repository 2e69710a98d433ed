// Gaussian sharpen kernels.  A block computes 128 pixels of its rows; rows
// above the first and below the last are the first and last rows, and the
// first and last pixels of a row are their own outer neighbours.
#include "filtermath.h"  // first: no floating-point contraction in this file
#include "sharpenkernelcode.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvaexception.h"
#include "streamglobal.h"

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
    for (uint32_t i = C * q0; i < C * q1; ++i) one(i, i - C, i + C);
    if (p1 == width && width > 1) edgePixel(width - 1);
}

template <int C>
struct SharpenBlock {
    const uint8_t* src;
    uint32_t srcPitch;
    uint8_t* dst;
    uint32_t dstPitch;
    uint32_t width;
    uint32_t height;
    uint32_t rowsPerBlock;
    SharpenWeights w;

    void run(const gpurt::BlockIdx& b) const {
        const uint32_t p0 = b.blockIdx.x * 128;
        if (p0 >= width) return;
        const uint32_t p1 = std::min<uint32_t>(p0 + 128, width);
        const uint32_t y0 = b.blockIdx.y * rowsPerBlock;
        const uint32_t y1 = std::min<uint32_t>(y0 + rowsPerBlock, height);
        const SharpenWeights wt = w;
        runFilterBody([&]() ORVA_LAMBDA_INLINE {
            for (uint32_t y = y0; y < y1; ++y) {
                const uint8_t* A = src + size_t(y == 0 ? 0 : y - 1) * srcPitch;
                const uint8_t* M = src + size_t(y) * srcPitch;
                const uint8_t* B = src + size_t(y + 1 == height ? y : y + 1) * srcPitch;
                sharpenRow<C>(A, M, B, dst + size_t(y) * dstPitch, p0, p1, width, wt);
            }
        });
    }
};

template <int BX, int BY, int ROWS>
struct SharpenImageGrayKernel {
    SharpenBlock<1> block;
    void operator()(const gpurt::BlockIdx& b) const { block.run(b); }
};

template <int BX, int BY, int ROWS, int C>
struct SharpenImageColorKernel {
    SharpenBlock<C> block;
    void operator()(const gpurt::BlockIdx& b) const { block.run(b); }
};

constexpr const char* kLabel = "GPUSharpenImage";

template <uint32_t R>
void launchColour(const SharpenBlock<3>& blk, uint32_t width, uint32_t height) {
    SharpenBlock<3> b = blk;
    b.rowsPerBlock = 4 * R;
    launchBlockKernel(kLabel, gpurt::Dim3(divUp(width, 128), divUp(height, 4 * R)), gpurt::Dim3(32, 4), 0,
                      SharpenImageColorKernel<32, 4, R, 3>{b});
}

}  // namespace

float sharpenSample(const SharpenWeights& w, const float a[3], const float m[3], const float b[3]) {
    return sample(w, a[0], a[1], a[2], m[0], m[1], m[2], b[0], b[1], b[2]);
}

void GPUSharpenImage(uint32_t format, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t srcPitch,
                     uint32_t dstPitch, uint32_t height, uint32_t multiProcessorCount, const SharpenWeights& w) {
    if (width == 0 || height == 0) return;
    if (format == 0) {
        SharpenBlock<1> b{src, srcPitch, dst, dstPitch, width, height, 64, w};
        launchBlockKernel(kLabel, gpurt::Dim3(divUp(width, 128), divUp(height, 64)), gpurt::Dim3(32, 4), 0,
                          SharpenImageGrayKernel<32, 4, 16>{b});
        return;
    }
    SharpenBlock<3> b{src, srcPitch, dst, dstPitch, width, height, 0, w};
    switch (sharpenRowsPerThread(width, height, multiProcessorCount)) {
        case 16: launchColour<16>(b, width, height); break;
        case 8: launchColour<8>(b, width, height); break;
        default: launchColour<4>(b, width, height); break;
    }
}
