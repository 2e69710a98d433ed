// Colour transform and level shift kernels.
#include "colortransform.h"

#include <algorithm>

#include "denoiselaunch.h"
#include "surfaceformat.h"

namespace {

// Walks the elements [i0, i1) of a width-wide image as runs within one row:
// f(i, x, y, n) for the n elements from element i at column x of row y.
template <class F>
inline void forRuns(uint64_t i0, uint64_t i1, uint32_t width, F&& f) {
    // Only the first run can start inside a row and only the last can stop short of a row's end.
    // With width 10 and the range [7, 25), f gets (7, 7, 0, 3), (10, 0, 1, 10) and (20, 0, 2, 5).
    // The width must not be 0, because it divides i0.
    uint64_t y = i0 / width;
    uint32_t x = static_cast<uint32_t>(i0 % width);
    for (uint64_t i = i0; i < i1;) {
        // The run ends at the row's end or at i1, whichever comes first, so f can step through its
        // n elements without checking for a row change.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(width - x, i1 - i));
        f(i, x, y, n);
        i += n;
        x = 0;
        ++y;
    }
}

// Links two layouts of the same image: the float planes are dense, with count elements and no gap
// between rows, while the surface rows lie pitch samples apart.
struct Geometry {
    uint64_t count;
    uint32_t width;
    uint64_t pitch;  // row pitch of the surface in samples
    float shift, maximum;
};

// Derives the layout and the sample range from the format. For 12 bits the shift is 2048, half the
// range, and the maximum is 4095.
Geometry geometry(uint32_t format, int32_t width, int32_t height) {
    const uint32_t bits = surfaceBitsPerChannel(format);
    const uint32_t bpc = surfaceBytesPerChannel(format);
    Geometry g;
    g.width = static_cast<uint32_t>(width);
    // Widened before multiplying, since a 70000 x 70000 image has 4.9 billion elements, more than
    // 32 bits hold. Width and height must not be negative, as the casts would turn them into huge
    // counts.
    g.count = uint64_t(g.width) * static_cast<uint32_t>(height);
    // surfacePitch64 is divided by the bytes of a channel so that the result can index typed
    // sample pointers directly. The test keeps a zero channel size from being a divisor.
    g.pitch = bpc ? surfacePitch64(format, g.width) / bpc : 0;
    g.shift = static_cast<float>(uint64_t(1) << (bits - 1));
    g.maximum = static_cast<float>((uint64_t(1) << bits) - 1);
    return g;
}

}  // namespace

// Above 8 bits the source is three separate 16-bit planes, one per pointer. Otherwise it is one
// interleaved image at src0, and src1 and src2 are not read. The output order is Y, Cr, Cb, with
// Cr before Cb, and the inverse expects its planes in that same order.
void launchForwardColorTransform(uint32_t format, float* const planes[3], const uint8_t* src0, const uint8_t* src1,
                                 const uint8_t* src2, int32_t width, int32_t height) {
    const Geometry g = geometry(format, width, height);
    float *Y = planes[0], *Cr = planes[1], *Cb = planes[2];
    if (surfaceBitsPerChannel(format) > 8) {
        const auto* R = reinterpret_cast<const uint16_t*>(src0);
        const auto* G = reinterpret_cast<const uint16_t*>(src1);
        const auto* B = reinterpret_cast<const uint16_t*>(src2);
        // The kernel body captures by value, so it carries its own copies of the pointers and the
        // geometry. The inner lambda can capture by reference because forRuns calls it before
        // returning.
        launchElementwise("kernel_forward_ICT_16bit", g.count, [=](uint64_t i0, uint64_t i1) {
            forRuns(i0, i1, g.width, [&](uint64_t i, uint32_t x, uint64_t y, uint32_t n) {
                // The surface is indexed through the pitch, the float planes by the element number
                // alone. With width 100 and pitch 128, element 205 is column 5 of row 2, so it
                // reads sample 261 and writes float 205.
                const uint64_t at = y * g.pitch + x;
                const uint16_t *r = R + at, *gg = G + at, *b = B + at;
                float *py = Y + i, *pcr = Cr + i, *pcb = Cb + i;
                for (uint32_t j = 0; j < n; ++j) {
                    // Subtracting half the range centres the samples around zero before the
                    // transform: 12-bit values 0 to 4095 become -2048 to 2047.
                    const Ycc c = forwardIct(r[j] - g.shift, gg[j] - g.shift, b[j] - g.shift);
                    py[j] = c.y;
                    pcr[j] = c.cr;
                    pcb[j] = c.cb;
                }
            });
        });
    } else {
        launchElementwise("kernel_forward_ICT", g.count, [=](uint64_t i0, uint64_t i1) {
            forRuns(i0, i1, g.width, [&](uint64_t i, uint32_t x, uint64_t y, uint32_t n) {
                // Three interleaved samples make a pixel, so the column is multiplied by 3. The
                // row offset is not, because the pitch already counts samples of the whole row.
                const uint8_t* p = src0 + y * g.pitch + 3 * uint64_t(x);
                float *py = Y + i, *pcr = Cr + i, *pcb = Cb + i;
                for (uint32_t j = 0; j < n; ++j) {
                    const Ycc c = forwardIct(p[3 * j] - 128.0f, p[3 * j + 1] - 128.0f, p[3 * j + 2] - 128.0f);
                    py[j] = c.y;
                    pcr[j] = c.cr;
                    pcb[j] = c.cb;
                }
            });
        });
    }
}

// Mirrors the forward transform's layouts: three 16-bit planes above 8 bits, otherwise interleaved
// pixels written through dst0 alone, leaving dst1 and dst2 untouched.
void launchInverseColorTransform(uint32_t format, uint8_t* dst0, uint8_t* dst1, uint8_t* dst2,
                                 float* const planes[3], int32_t width, int32_t height) {
    const Geometry g = geometry(format, width, height);
    const float *Y = planes[0], *Cr = planes[1], *Cb = planes[2];
    if (surfaceBitsPerChannel(format) > 8) {
        auto* R = reinterpret_cast<uint16_t*>(dst0);
        auto* G = reinterpret_cast<uint16_t*>(dst1);
        auto* B = reinterpret_cast<uint16_t*>(dst2);
        launchElementwise("kernel_inverse_ICT_16bit", g.count, [=](uint64_t i0, uint64_t i1) {
            forRuns(i0, i1, g.width, [&](uint64_t i, uint32_t x, uint64_t y, uint32_t n) {
                const uint64_t at = y * g.pitch + x;
                uint16_t *r = R + at, *gg = G + at, *b = B + at;
                const float *py = Y + i, *pcr = Cr + i, *pcb = Cb + i;
                for (uint32_t j = 0; j < n; ++j) {
                    const Rgb c = inverseIct(py[j], pcr[j], pcb[j]);
                    // The shift is added back before rounding, so the limit passed along is in the
                    // sample's own range, for example 4095 for 12 bits. The narrowing cast does
                    // not saturate, so it depends on roundToSample returning a value that fits.
                    r[j] = static_cast<uint16_t>(roundToSample(c.r + g.shift, g.maximum));
                    gg[j] = static_cast<uint16_t>(roundToSample(c.g + g.shift, g.maximum));
                    b[j] = static_cast<uint16_t>(roundToSample(c.b + g.shift, g.maximum));
                }
            });
        });
    } else {
        launchElementwise("kernel_inverse_ICT", g.count, [=](uint64_t i0, uint64_t i1) {
            forRuns(i0, i1, g.width, [&](uint64_t i, uint32_t x, uint64_t y, uint32_t n) {
                uint8_t* p = dst0 + y * g.pitch + 3 * uint64_t(x);
                const float *py = Y + i, *pcr = Cr + i, *pcb = Cb + i;
                for (uint32_t j = 0; j < n; ++j) {
                    const Rgb c = inverseIct(py[j], pcr[j], pcb[j]);
                    p[3 * j] = static_cast<uint8_t>(roundToSample(c.r + 128.0f, 255.0f));
                    p[3 * j + 1] = static_cast<uint8_t>(roundToSample(c.g + 128.0f, 255.0f));
                    p[3 * j + 2] = static_cast<uint8_t>(roundToSample(c.b + 128.0f, 255.0f));
                }
            });
        });
    }
}

// Single-plane counterpart of the forward colour transform: it only centres the samples, with no
// mixing of channels. The surface is read through the pitch and the plane is written densely.
void launchForwardLevelShift(uint32_t format, float* plane, const uint8_t* src, int32_t width, int32_t height) {
    const Geometry g = geometry(format, width, height);
    if (surfaceBitsPerChannel(format) > 8) {
        const auto* s = reinterpret_cast<const uint16_t*>(src);
        launchElementwise("kernel_forward_shift_16bit", g.count, [=](uint64_t i0, uint64_t i1) {
            forRuns(i0, i1, g.width, [&](uint64_t i, uint32_t x, uint64_t y, uint32_t n) {
                const uint16_t* in = s + y * g.pitch + x;
                // The offset is a constant here, not g.shift, and the inverse adds the same 32768.
                // The two must change together or the round trip no longer restores the sample.
                // For instance, 40000 is stored as 7232 and comes back as 40000.
                for (uint32_t j = 0; j < n; ++j) plane[i + j] = in[j] - 32768.0f;
            });
        });
    } else {
        launchElementwise("kernel_forward_shift", g.count, [=](uint64_t i0, uint64_t i1) {
            forRuns(i0, i1, g.width, [&](uint64_t i, uint32_t x, uint64_t y, uint32_t n) {
                const uint8_t* in = src + y * g.pitch + x;
                for (uint32_t j = 0; j < n; ++j) plane[i + j] = in[j] - 128.0f;
            });
        });
    }
}

// Undoes the forward level shift with the same choice of sample width, so both calls need the same
// format for a plane to return to its original values.
void launchInverseLevelShift(uint32_t format, uint8_t* dst, const float* plane, int32_t width, int32_t height) {
    const Geometry g = geometry(format, width, height);
    if (surfaceBitsPerChannel(format) > 8) {
        auto* d = reinterpret_cast<uint16_t*>(dst);
        launchElementwise("kernel_inverse_shift_16bit", g.count, [=](uint64_t i0, uint64_t i1) {
            forRuns(i0, i1, g.width, [&](uint64_t i, uint32_t x, uint64_t y, uint32_t n) {
                uint16_t* o = d + y * g.pitch + x;
                // The offset does not depend on the bit depth, but the upper limit does: g.maximum
                // comes from the format.
                for (uint32_t j = 0; j < n; ++j)
                    o[j] = static_cast<uint16_t>(roundToSample(plane[i + j] + 32768.0f, g.maximum));
            });
        });
    } else {
        launchElementwise("kernel_inverse_shift", g.count, [=](uint64_t i0, uint64_t i1) {
            forRuns(i0, i1, g.width, [&](uint64_t i, uint32_t x, uint64_t y, uint32_t n) {
                uint8_t* o = dst + y * g.pitch + x;
                for (uint32_t j = 0; j < n; ++j) o[j] = static_cast<uint8_t>(roundToSample(plane[i + j] + 128.0f, 255.0f));
            });
        });
    }
}
