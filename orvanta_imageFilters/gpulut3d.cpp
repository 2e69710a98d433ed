// 3D LUT kernels.  The grid is that of threads of 32 x 16 each handling
// one 32-bit word column x (two 16-bit samples, the lower half the even
// column) of each plane in two rows: a block covers 32 words (64 pixels) of
// 32 rows.  The blocks of a run along a grid row walk each image row
// together; each row's span of pixels is
// converted, looked up through the three texture objects (one trilinear
// fetch per table and pixel, a row's fetches of a table as one batch) and
// converted back, as arrays that the compiler turns into vector code.
// No trapping math (it changes no result): the selects of the colour
// arithmetic then become vector blends (clang assumes it already).  Before
// every include, so that all functions of this file are compiled alike.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-trapping-math")
#endif
#include "filtermath.h"  // no contraction in this file

#include "gpulut3d.h"

#include <algorithm>
#include <cstring>

#include "hsvcolor.h"
#include "orvaexception.h"
#include "orvanta/orva_filters.h"
#include "streamglobal.h"
#include "trace.h"
#include "wordrows.h"

namespace {

constexpr unsigned kBlockW = 32, kBlockH = 16, kRowsPerThread = 2;
constexpr unsigned kSpan = 2 * kBlockW;  // pixels of a block's row
constexpr const char* kLabel = "GPULut3D (3D mode)";

// a combined with the table entry e by the operation.
template <uint32_t Op>
ORVA_FILTER_INLINE float combine(float a, float e) {
    if constexpr (Op == ORVA_OP_ADD) return a + e;
    if constexpr (Op == ORVA_OP_MULTIPLY) return a * e;
    return e;
}

// The kernel: Bits 12 or 16, the three operation types, the flat variant
// (no value axis) and the filter type.
template <unsigned Bits, uint32_t Op0, uint32_t Op1, uint32_t Op2, bool Flat, uint32_t Type>
struct Lut3dSub {
    Lut3dLaunch a;

    static constexpr int kMaxCode = (1 << Bits) - 1;
    static constexpr float kNorm = 1.0f / float(1u << Bits);
    static constexpr float kScale = float(1u << Bits);

    // n pixels (n <= kSpan) of sample codes in place: the coordinates (and
    // the HSV components) as vector code, one batch of fetches per table,
    // the results back as vector code.
    ORVA_FILTER_INLINE void span(float* __restrict R, float* __restrict G, float* __restrict B, unsigned n) const {
        const float sx = a.scale[2], sy = a.scale[1], sz = a.scale[0];
        alignas(32) float x[kSpan], y[kSpan], z[kSpan], e[3][kSpan];
        alignas(32) float hsv[3][kSpan];
        for (unsigned i = 0; i < n; ++i) {
            if constexpr (Type == ORVA_RGB_LUT_3D) {
                x[i] = sx * R[i] + 0.5f;
                y[i] = sy * G[i] + 0.5f;
                z[i] = sz * B[i] + 0.5f;
            } else {
                const float r = R[i] * kNorm, g = G[i] * kNorm, b = B[i] * kNorm;
                const hsvcolor::Range c = hsvcolor::rangeOf(r, g, b);
                const float H = 360.0f * hsvcolor::hueOf(r, g, b, c);
                const float S = hsvcolor::hsvSaturation(c);
                const float V = c.max;
                hsv[0][i] = H;
                hsv[1][i] = S;
                hsv[2][i] = V;
                x[i] = Flat ? 0.0f : sx * V + 0.5f;
                y[i] = sy * S + 0.5f;
                z[i] = sz * H + 0.5f;
            }
        }
        for (int k = 0; k < 3; ++k) gpurt::tex3DBatch(a.tex[k], x, y, z, e[k], n);
        for (unsigned i = 0; i < n; ++i) {
            if constexpr (Type == ORVA_RGB_LUT_3D) {
                R[i] = float(hsvcolor::toCode(e[0][i], kMaxCode));
                G[i] = float(hsvcolor::toCode(e[1][i], kMaxCode));
                B[i] = float(hsvcolor::toCode(e[2][i], kMaxCode));
            } else {
                const float h2 = hsvcolor::wrapDegrees(combine<Op0>(hsv[0][i], e[0][i]));
                const float s2 = hsvcolor::clamp01(combine<Op1>(hsv[1][i], e[1][i]));
                const float v2 = hsvcolor::clamp01(combine<Op2>(hsv[2][i], e[2][i]));
                const hsvcolor::Rgb o = hsvcolor::hsvToRgb(h2, s2, v2);
                R[i] = float(hsvcolor::toCode(o.r * kScale, kMaxCode));
                G[i] = float(hsvcolor::toCode(o.g * kScale, kMaxCode));
                B[i] = float(hsvcolor::toCode(o.b * kScale, kMaxCode));
            }
        }
    }

    // Words [w0, w1) of row y, in the blocks' spans of 32 words.  Words at or
    // past the source pitch read as 0, and with an odd width the upper
    // sample of a row's last word is padding read as 0; the span ends at
    // the destination pitch.
    ORVA_FILTER_INLINE void row(uint32_t y, uint32_t w0, uint32_t w1) const {
        alignas(32) float f[3][kSpan];
        uint16_t s[kSpan];
        for (uint32_t x0 = w0; x0 < w1; x0 += kBlockW) {
            const unsigned out = std::min<uint32_t>(kBlockW, w1 - x0);
            const unsigned in = x0 < a.srcPitchWords ? std::min<uint32_t>(out, a.srcPitchWords - x0) : 0;
            const bool oddEnd = (a.width & 1u) && in > 0 && x0 + in == a.srcPitchWords;
            for (int c = 0; c < 3; ++c) {
                std::memcpy(s, static_cast<const uint32_t*>(a.src.p[c]) + uint64_t(y) * a.srcPitchWords + x0, 4 * in);
                std::memset(s + 2 * in, 0, 4 * (kBlockW - in));
                if (oddEnd) s[2 * in - 1] = 0;
                for (unsigned i = 0; i < 2 * out; ++i) f[c][i] = float(s[i]);
            }
            span(f[0], f[1], f[2], 2 * out);
            for (int c = 0; c < 3; ++c) {
                for (unsigned i = 0; i < 2 * out; ++i) s[i] = static_cast<uint16_t>(f[c][i]);
                std::memcpy(static_cast<uint32_t*>(a.dst.p[c]) + uint64_t(y) * a.dstPitchWords + x0, s, 4 * out);
            }
        }
    }
    void operator()(uint32_t y, uint32_t w0, uint32_t w1) const {
        runFilterBody([&]() ORVA_LAMBDA_INLINE { row(y, w0, w1); });
    }
};

template <unsigned Bits, uint32_t Type, bool Flat>
int launchLut3d(const Lut3dLaunch& a) {
    constexpr uint32_t op0 = Type == ORVA_HSV_LUT_3D ? ORVA_OP_ADD : ORVA_OP_REPLACE;
    constexpr uint32_t op12 = Type == ORVA_HSV_LUT_3D ? ORVA_OP_MULTIPLY : ORVA_OP_REPLACE;
    // Rows of the destination pitch in words; 32 x 16 threads of two rows each.
    const WordRowsGrid g{gpurt::Dim3(kBlockW, kBlockH), kBlockW, kBlockH * kRowsPerThread, a.dstPitchWords, a.height};
    launchWordRows(kLabel, g, Lut3dSub<Bits, op0, op12, op12, Flat, Type>{a});
    return 0;
}

}  // namespace

Lut3dLauncher selectLut3dVariant(uint32_t format, uint32_t filterType, uint64_t d2) {
    const bool flat = filterType == ORVA_HSV_LUT_3D && d2 == 1;
    if (format == 13) {
        if (filterType == ORVA_RGB_LUT_3D) return launchLut3d<12, ORVA_RGB_LUT_3D, false>;
        return flat ? launchLut3d<12, ORVA_HSV_LUT_3D, true> : launchLut3d<12, ORVA_HSV_LUT_3D, false>;
    }
    if (filterType == ORVA_RGB_LUT_3D) return launchLut3d<16, ORVA_RGB_LUT_3D, false>;
    return flat ? launchLut3d<16, ORVA_HSV_LUT_3D, true> : launchLut3d<16, ORVA_HSV_LUT_3D, false>;
}

int GPULut3D(uint32_t format, uint32_t filterType, const Lut3dPlanes& src, uint32_t srcPitch,
             const Lut3dPlanesOut& dst, uint32_t dstPitch, uint32_t width, uint32_t height,
             const gpurt::TextureObject textures[3], const uint64_t dims[3], const uint32_t operations[3]) {
    if (filterType != ORVA_HSV_LUT_3D && filterType != ORVA_RGB_LUT_3D) orvaRaise(ORVA_INTERNAL_ERROR, "gpulut3d", 46);
    if (format != 13 && format != 14) orvaRaise(ORVA_INTERNAL_ERROR, "gpulut3d", 50);
    if (filterType == ORVA_HSV_LUT_3D &&
        (operations[0] != ORVA_OP_ADD || operations[1] != ORVA_OP_MULTIPLY || operations[2] != ORVA_OP_MULTIPLY)) {
        traceLine("Unsupported operation type");
        orvaRaise(ORVA_INVALID_VALUE, "gpulut3d", 56);
    }
    Lut3dLaunch a{src, srcPitch / 4, dst, dstPitch / 4, width, height, {textures[0], textures[1], textures[2]}, {}};
    const float range = format == 13 ? 1.0f / 4096.0f : 1.0f / 65536.0f;
    if (filterType == ORVA_RGB_LUT_3D) {
        for (int k = 0; k < 3; ++k) a.scale[k] = static_cast<float>(dims[k] - 1) * range;
    } else {
        a.scale[0] = static_cast<float>(dims[0] - 1) * (1.0f / 360.0f);
        a.scale[1] = static_cast<float>(dims[1] - 1);
        a.scale[2] = static_cast<float>(dims[2] - 1);
    }
    return selectLut3dVariant(format, filterType, dims[2])(a);
}
