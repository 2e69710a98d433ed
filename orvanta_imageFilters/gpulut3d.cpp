// 3D LUT kernels.  A thread handles one 32-bit word column x (two 16-bit
// samples, the lower half the even column) of each plane in two rows: four
// pixels, each mapped through three trilinear texture fetches.  Blocks are
// 32 x 16 threads over 64 columns and 32 rows.  Every thread tests its word
// and rows, which gives blocks inside the image the same output as running
// them untested.
#include "gpulut3d.h"

#include "hsvcolor.h"
#include "orvaexception.h"
#include "orvanta/orva_filters.h"
#include "streamglobal.h"
#include "trace.h"

namespace {

constexpr unsigned kBlockW = 32, kBlockH = 16, kRowsPerThread = 2;
constexpr const char* kLabel = "GPULut3D (3D mode)";

// a combined with the table entry e by the operation.
template <uint32_t Op>
inline float combine(float a, float e) {
    if constexpr (Op == ORVA_OP_ADD) return a + e;
    if constexpr (Op == ORVA_OP_MULTIPLY) return a * e;
    return e;
}

// The kernel: Bits 12 or 16, the three operation types, the flat variant
// (no value axis) and the filter type.
template <unsigned Bits, uint32_t Op0, uint32_t Op1, uint32_t Op2, bool Flat, uint32_t Type>
struct Lut3dSub {
    Lut3dLaunch a;

    static constexpr unsigned kMaxCode = (1u << Bits) - 1u;
    static constexpr float kNorm = 1.0f / float(1u << Bits);
    static constexpr float kScale = float(1u << Bits);

    // One pixel's three samples in place.
    void pixel(uint32_t& R, uint32_t& G, uint32_t& B) const {
        const float rs = float(R), gs = float(G), bs = float(B);
        if constexpr (Type == ORVA_RGB_LUT_3D) {
            const float x = a.scale[2] * rs + 0.5f, y = a.scale[1] * gs + 0.5f, z = a.scale[0] * bs + 0.5f;
            R = hsvcolor::toCode(gpurt::tex3D<float>(a.tex[0], x, y, z), kMaxCode);
            G = hsvcolor::toCode(gpurt::tex3D<float>(a.tex[1], x, y, z), kMaxCode);
            B = hsvcolor::toCode(gpurt::tex3D<float>(a.tex[2], x, y, z), kMaxCode);
        } else {
            const float r = rs * kNorm, g = gs * kNorm, b = bs * kNorm;
            const hsvcolor::Range c = hsvcolor::rangeOf(r, g, b);
            const float H = 360.0f * hsvcolor::hueOf(r, g, b, c);
            const float S = hsvcolor::hsvSaturation(c);
            const float V = c.max;
            const float x = Flat ? 0.0f : a.scale[2] * V + 0.5f;
            const float y = a.scale[1] * S + 0.5f, z = a.scale[0] * H + 0.5f;
            const float h2 = hsvcolor::wrapDegrees(combine<Op0>(H, gpurt::tex3D<float>(a.tex[0], x, y, z)));
            const float s2 = hsvcolor::clamp01(combine<Op1>(S, gpurt::tex3D<float>(a.tex[1], x, y, z)));
            const float v2 = hsvcolor::clamp01(combine<Op2>(V, gpurt::tex3D<float>(a.tex[2], x, y, z)));
            const hsvcolor::Rgb o = hsvcolor::hsvToRgb(h2, s2, v2);
            R = hsvcolor::toCode(o.r * kScale, kMaxCode);
            G = hsvcolor::toCode(o.g * kScale, kMaxCode);
            B = hsvcolor::toCode(o.b * kScale, kMaxCode);
        }
    }

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = uint64_t(t.blockIdx.x) * kBlockW + t.threadIdx.x;
        const uint64_t y0 = (uint64_t(t.blockIdx.y) * kBlockH + t.threadIdx.y) * kRowsPerThread;
        if (x >= a.dstPitchWords) return;
        // With an odd width the upper sample of a row's last word is padding.
        const uint32_t lastMask = (a.width & 1u) && x + 1 == a.srcPitchWords ? 0xFFFFu : 0xFFFFFFFFu;
        for (uint64_t y = y0; y < y0 + kRowsPerThread && y < a.height; ++y) {
            uint32_t w[3];
            for (int c = 0; c < 3; ++c)
                w[c] = x < a.srcPitchWords ? static_cast<const uint32_t*>(a.src.p[c])[y * a.srcPitchWords + x] & lastMask
                                           : 0u;
            uint32_t lo[3] = {w[0] & 0xFFFFu, w[1] & 0xFFFFu, w[2] & 0xFFFFu};
            uint32_t hi[3] = {w[0] >> 16, w[1] >> 16, w[2] >> 16};
            pixel(lo[0], lo[1], lo[2]);
            pixel(hi[0], hi[1], hi[2]);
            for (int c = 0; c < 3; ++c)
                static_cast<uint32_t*>(a.dst.p[c])[y * a.dstPitchWords + x] = lo[c] | (hi[c] << 16);
        }
    }
};

template <unsigned Bits, uint32_t Type, bool Flat>
int launchLut3d(const Lut3dLaunch& a) {
    constexpr uint32_t op0 = Type == ORVA_HSV_LUT_3D ? ORVA_OP_ADD : ORVA_OP_REPLACE;
    constexpr uint32_t op12 = Type == ORVA_HSV_LUT_3D ? ORVA_OP_MULTIPLY : ORVA_OP_REPLACE;
    const gpurt::Dim3 grid(divUp(a.width, 2 * kBlockW), divUp(a.height, kBlockH * kRowsPerThread));
    launchKernel(kLabel, grid, gpurt::Dim3(kBlockW, kBlockH), Lut3dSub<Bits, op0, op12, op12, Flat, Type>{a});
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
