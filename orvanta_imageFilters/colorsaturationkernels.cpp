// Colour saturation kernels.  Each pixel goes to hue, saturation and
// lightness (type 36) or value (type 37); three 1024-entry curves, each
// indexed by a component of the pixel's choice and read with linear
// interpolation, replace, add to or multiply the components; the pixel goes
// back to RGB.  ColorSaturation8Kernel: a thread takes three words (four
// RGB pixels) of four rows; ColorSaturation16Kernel: one word (two samples)
// of each plane in eight rows.  Every thread tests its words and rows,
// which gives blocks inside the image the same output as running them
// untested.
#include "colorsaturationkernels.h"

#include <type_traits>

#include "gpurt/gpurt.h"
#include "hsvcolor.h"
#include "orvaexception.h"
#include "orvanta/orva_filters.h"
#include "streamglobal.h"

namespace {

constexpr unsigned kEntries = 1024;

struct Curves {
    const float* c[3];
    uint32_t op[3];
    uint32_t ch[3];
};

// Curve value at x in [0, 1] (clamped): entry j stands for j / 1023.
inline float curveAt(const float* c, float x) {
    const float q = hsvcolor::clamp01(x) * float(kEntries - 1);
    const unsigned j = static_cast<unsigned>(q);
    if (j >= kEntries - 1) return c[kEntries - 1];
    const float phi = q - static_cast<float>(j);
    return c[j] * (1.0f - phi) + c[j + 1] * phi;
}

inline float combine(uint32_t op, float a, float e) {
    if (op == ORVA_OP_ADD) return a + e;
    if (op == ORVA_OP_MULTIPLY) return a * e;
    return e;
}

// One pixel, samples as fractions of 2^bits.
template <uint32_t Type>
inline hsvcolor::Rgb saturate(float r, float g, float b, const Curves& k) {
    const hsvcolor::Range c = hsvcolor::rangeOf(r, g, b);
    const float h = hsvcolor::hueOf(r, g, b, c);
    float s, x;
    if constexpr (Type == ORVA_COLOR_SATURATION_HSL) {
        x = hsvcolor::hslLightness(c);
        s = hsvcolor::hslSaturation(c, x);
    } else {
        x = c.max;
        s = hsvcolor::hsvSaturation(c);
    }
    const float comp[3] = {h, s, x};
    float e[3];
    for (int i = 0; i < 3; ++i) e[i] = curveAt(k.c[i], k.ch[i] < 3 ? comp[k.ch[i]] : 0.0f);
    const float h2 = hsvcolor::wrapDegrees(combine(k.op[0], 360.0f * h, e[0]));
    const float s2 = hsvcolor::clamp01(combine(k.op[1], s, e[1]));
    const float x2 = hsvcolor::clamp01(combine(k.op[2], x, e[2]));
    if constexpr (Type == ORVA_COLOR_SATURATION_HSL)
        return hsvcolor::hslToRgb(h2, s2, x2);
    else
        return hsvcolor::hsvToRgb(h2, s2, x2);
}

template <unsigned Bits, uint32_t Type>
inline void saturateCodes(uint32_t& R, uint32_t& G, uint32_t& B, const Curves& k) {
    constexpr float norm = 1.0f / float(1u << Bits), scale = float(1u << Bits);
    constexpr unsigned maxCode = (1u << Bits) - 1u;
    const hsvcolor::Rgb o = saturate<Type>(float(R) * norm, float(G) * norm, float(B) * norm, k);
    R = hsvcolor::toCode(o.r * scale, maxCode);
    G = hsvcolor::toCode(o.g * scale, maxCode);
    B = hsvcolor::toCode(o.b * scale, maxCode);
}

struct Rows {
    const uint32_t* src[3];
    uint32_t* dst[3];
    uint64_t srcPitch, dstPitch;  // words
};

// Interleaved RGB8: words 96 bx + 3 tx .. + 2 of rows (16 by + ty) * 4 .. + 3.
template <unsigned BlockW, unsigned BlockH, unsigned RowsPerThread, unsigned Entries, uint32_t Type>
struct ColorSaturation8Kernel {
    static_assert(Entries == kEntries, "1024-entry curves");
    Rows r;
    uint32_t words, height;
    Curves k;

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t first = uint64_t(t.blockIdx.x) * (3 * BlockW) + 3 * t.threadIdx.x;
        const uint64_t y0 = (uint64_t(t.blockIdx.y) * BlockH + t.threadIdx.y) * RowsPerThread;
        if (first >= words) return;
        for (uint64_t y = y0; y < y0 + RowsPerThread && y < height; ++y) {
            const uint32_t* in = r.src[0] + y * r.srcPitch;
            uint32_t* out = r.dst[0] + y * r.dstPitch;
            uint32_t w[3];
            for (unsigned i = 0; i < 3; ++i) w[i] = first + i < words ? in[first + i] : 0u;
            uint8_t b[12];
            for (unsigned i = 0; i < 12; ++i) b[i] = static_cast<uint8_t>(w[i / 4] >> (8 * (i % 4)));
            for (unsigned p = 0; p < 4; ++p) {
                uint32_t R = b[3 * p], G = b[3 * p + 1], B = b[3 * p + 2];
                saturateCodes<8, Type>(R, G, B, k);
                b[3 * p] = static_cast<uint8_t>(R);
                b[3 * p + 1] = static_cast<uint8_t>(G);
                b[3 * p + 2] = static_cast<uint8_t>(B);
            }
            for (unsigned i = 0; i < 3; ++i)
                if (first + i < words)
                    out[first + i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                                     uint32_t(b[4 * i + 3]) << 24;
        }
    }
};

// Planar 12- and 16-bit: word 32 bx + tx of each plane in rows
// (16 by + ty) * 8 .. + 7.  Samples of the 12-bit planes are read as their
// low 12 bits.
template <unsigned BlockW, unsigned BlockH, unsigned RowsPerThread, unsigned Entries, unsigned Bits, uint32_t Type>
struct ColorSaturation16Kernel {
    static_assert(Entries == kEntries, "1024-entry curves");
    Rows r;
    uint32_t words, height;
    Curves k;

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = uint64_t(t.blockIdx.x) * BlockW + t.threadIdx.x;
        const uint64_t y0 = (uint64_t(t.blockIdx.y) * BlockH + t.threadIdx.y) * RowsPerThread;
        if (x >= words || y0 >= height) return;
        constexpr uint32_t mask = (1u << Bits) - 1u;
        for (uint64_t y = y0; y < y0 + RowsPerThread && y < height; ++y) {
            uint32_t lo[3], hi[3];
            for (int c = 0; c < 3; ++c) {
                const uint32_t w = r.src[c][y * r.srcPitch + x];
                lo[c] = w & mask;
                hi[c] = (w >> 16) & mask;
            }
            saturateCodes<Bits, Type>(lo[0], lo[1], lo[2], k);
            saturateCodes<Bits, Type>(hi[0], hi[1], hi[2], k);
            for (int c = 0; c < 3; ++c) r.dst[c][y * r.dstPitch + x] = lo[c] | (hi[c] << 16);
        }
    }
};

// The launch's failure is 13 without a trace line, and it does not wait for
// the device when kernel trace is on.
template <class Kernel>
void run(const char* label, gpurt::Dim3 grid, const Kernel& kernel) {
    gpurt::launchPerThread(gpurt::LaunchConfig{grid, gpurt::Dim3(32, 16), 0, globalStream(), label}, kernel);
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, "ColorSaturationKernelCode", 221, label);
}

template <class Launch>
void byType(uint32_t filterType, Launch&& launch) {
    if (filterType == ORVA_COLOR_SATURATION_HSL)
        launch(std::integral_constant<uint32_t, ORVA_COLOR_SATURATION_HSL>{});
    else
        launch(std::integral_constant<uint32_t, ORVA_COLOR_SATURATION_HSV>{});
}

}  // namespace

template <uint32_t Format>
void launchColorSaturation(const ColorSaturationLaunch& a) {
    static_assert(Format == 5 || Format == 13 || Format == 14, "RGB8 and planar 12- and 16-bit sources");
    if constexpr (Format == 13) {
        if (!a.src[1] || !a.src[2]) orvaRaise(ORVA_INTERNAL_ERROR, "ColorSaturationKernelCode", 59);
        if (!a.dst[1] || !a.dst[2]) orvaRaise(ORVA_INTERNAL_ERROR, "ColorSaturationKernelCode", 63);
    }
    Rows rows{};
    for (int c = 0; c < 3; ++c) {
        rows.src[c] = static_cast<const uint32_t*>(a.src[c]);
        rows.dst[c] = static_cast<uint32_t*>(a.dst[c]);
    }
    rows.srcPitch = a.srcPitch / 4;
    rows.dstPitch = a.dstPitch / 4;
    const Curves k{{a.curves[0], a.curves[1], a.curves[2]},
                   {a.operations[0], a.operations[1], a.operations[2]},
                   {a.channels[0], a.channels[1], a.channels[2]}};
    byType(a.filterType, [&](auto type) {
        constexpr uint32_t T = decltype(type)::value;
        if constexpr (Format == 5) {
            const uint32_t words = divUp(3ull * a.width, 4);
            run("ColorSaturation8Kernel", gpurt::Dim3(divUp(words, 96), divUp(a.height, 64)),
                ColorSaturation8Kernel<32, 16, 4, 1024, T>{rows, words, a.height, k});
        } else {
            constexpr unsigned bits = Format == 13 ? 12 : 16;
            const uint32_t words = divUp(2ull * a.width, 4);
            run("ColorSaturation16Kernel", gpurt::Dim3(divUp(words, 32), divUp(a.height, 128)),
                ColorSaturation16Kernel<32, 16, 8, 1024, bits, T>{rows, words, a.height, k});
        }
    });
}

template void launchColorSaturation<5>(const ColorSaturationLaunch&);
template void launchColorSaturation<13>(const ColorSaturationLaunch&);
template void launchColorSaturation<14>(const ColorSaturationLaunch&);
