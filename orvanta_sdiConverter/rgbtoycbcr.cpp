// RGB to YCbCr and RGBA kernels of the SDI exports.
#include "rgbtoycbcr.h"

#include "orvaexception.h"
#include "sdikernelcommon.h"
#include "ycbcrmath.h"

namespace {

enum YCbCr420Format_t : int { YCBCR420_SEMI_PLANAR = 0, YCBCR420_PLANAR = 1 };

// Turns the layout into a compile-time flag, so each 4:2:0 kernel contains only the store branch
// of its own layout.
template <int L>
struct YCbCr420FormatTraits {
    static constexpr bool planar = L == YCBCR420_PLANAR;
};

// Three 16-bit source planes reduced to 10 bits.
struct SourcePlanes16 {
    WordPlane r, g, b;
    // Source bits above 10, dropped from the low end: 6 for 16-bit samples, where 65535 becomes
    // 1023, and 0 for 10-bit ones.
    unsigned shift;
    // Sample k (0 or 1) of word x in row y of each plane.
    void load(uint64_t x, uint64_t y, float (*px)[3]) const {
        // A 32-bit word holds two samples of one channel, so one word from each plane makes two
        // whole pixels.
        const uint32_t wr = r.load(x, y), wg = g.load(x, y), wb = b.load(x, y);
        for (unsigned k = 0; k < 2; ++k) {
            px[k][0] = float(halfOf(wr, k) >> shift);
            px[k][1] = float(halfOf(wg, k) >> shift);
            px[k][2] = float(halfOf(wb, k) >> shift);
        }
    }
};

// Four packed pixels of 3 bytes fill exactly 12 bytes, or three words, which is why callers step
// firstWord in multiples of 3. Pixel i has its channels at bytes 3i to 3i + 2.
void loadRgb4f(const WordPlane& in, uint64_t firstWord, uint64_t y, float (*px)[3]) {
    uint8_t b[12];
    loadRgb4(in, firstWord, y, b);
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned c = 0; c < 3; ++c) px[i][c] = float(b[3 * i + c]);
}

// Chroma of a 2 x 2 block from the mean of its RGB values.
template <int T, int BITS>
void blockChroma(const float* p00, const float* p01, const float* p10, const float* p11, uint32_t& cb,
                 uint32_t& cr) {
    float m[3];
    // The mean stays in floating point and is not rounded before the conversion: reds of 100, 101,
    // 102 and 104 give 101.75. The brackets fix the order of the additions, and with it the last
    // bits of the result.
    for (unsigned c = 0; c < 3; ++c) m[c] = (((p00[c] + p01[c]) + p10[c]) + p11[c]) * 0.25f;
    cb = finishChroma<T, BITS>(rgbToCb<T>(m[0], m[1], m[2], chromaOffset<BITS>()));
    cr = finishChroma<T, BITS>(rgbToCr<T>(m[0], m[1], m[2], chromaOffset<BITS>()));
}

// Expects channels already in the range of BITS, 0 to 255 or 0 to 1023, since only the offset and
// the finishing step depend on it.
template <int T, int BITS>
uint32_t lumaOf(const float* p) {
    return finishLuma<T, BITS>(rgbToY<T>(p[0], p[1], p[2], lumaOffset<BITS>()));
}

// ---------------------------------------------------------------- 4:4:4

// Thread: source words 3x .. 3x+2 (4 pixels) of row r; word x of Y, Cb, Cr.
template <int T>
struct RgbToYCbCr444Planar8Kernel {
    WordPlane src;
    WordPlaneOut y, cb, cr;

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        // The grid is rounded up to whole blocks of 8 rows, so the last block can reach below the
        // image: height 1082 launches 1088 thread rows, and the last 6 return here.
        if (r >= src.height) return;
        float px[4][3];
        loadRgb4f(src, 3 * x, r, px);
        uint32_t vy[4], vb[4], vr[4];
        for (unsigned i = 0; i < 4; ++i) {
            vy[i] = lumaOf<T, 8>(px[i]);
            // Chroma is made for each pixel with no averaging, as 4:4:4 keeps full resolution. 128
            // is the 8-bit value of zero colour difference.
            vb[i] = finishChroma<T, 8>(rgbToCb<T>(px[i][0], px[i][1], px[i][2], 128.0f));
            vr[i] = finishChroma<T, 8>(rgbToCr<T>(px[i][0], px[i][1], px[i][2], 128.0f));
        }
        // Each output plane takes one byte a pixel, so three source words become one word in each
        // of the three planes at the same x.
        y.store(x, r, pack4(vy[0], vy[1], vy[2], vy[3]));
        cb.store(x, r, pack4(vb[0], vb[1], vb[2], vb[3]));
        cr.store(x, r, pack4(vr[0], vr[1], vr[2], vr[3]));
    }
};

// Thread: word x (2 pixels) of row r of each source plane; word x of Y, Cb,
// Cr with the 10-bit values in bits 15..6.
template <int T, int BITS, bool HIGH>
struct RgbToYCbCr444Planar16Kernel {
    SourcePlanes16 src;
    WordPlaneOut y, cb, cr;

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        if (r >= src.r.height) return;
        // Moves the value to the top of its 16-bit sample: 10 bits shift by 6, so 1023 is stored
        // as 65472. Without HIGH the value stays in the low bits.
        constexpr unsigned up = HIGH ? 16 - BITS : 0;
        float px[2][3];
        src.load(x, r, px);
        uint32_t vy[2], vb[2], vr[2];
        for (unsigned i = 0; i < 2; ++i) {
            vy[i] = lumaOf<T, BITS>(px[i]) << up;
            // 512 is the 10-bit midpoint, the counterpart of 128 in the 8-bit kernel. The shift
            // comes after finishing, so rounding and range work on the plain 10-bit value.
            vb[i] = finishChroma<T, BITS>(rgbToCb<T>(px[i][0], px[i][1], px[i][2], 512.0f)) << up;
            vr[i] = finishChroma<T, BITS>(rgbToCr<T>(px[i][0], px[i][1], px[i][2], 512.0f)) << up;
        }
        y.store(x, r, pack2(vy[0], vy[1]));
        cb.store(x, r, pack2(vb[0], vb[1]));
        cr.store(x, r, pack2(vr[0], vr[1]));
    }
};

// ---------------------------------------------------------------- RGBA

// Thread: rows y and y + 16 of its 32-row band; source words 3x .. 3x+2 to
// destination words 4x .. 4x+3.
template <int BX, int BY, int ROWS, uint32_t A>
struct RGBAExportKernel {
    WordPlaneOut dst;
    WordPlane src;

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        // A block owns BY x ROWS rows, and each thread takes ROWS of them, BY apart. With 16 and
        // 2, thread row 3 of block row 1 starts at 35 and also handles 51.
        const uint64_t y0 = uint64_t(t.blockIdx.y) * (BY * ROWS) + t.threadIdx.y;
        for (unsigned k = 0; k < ROWS; ++k) {
            const uint64_t y = y0 + uint64_t(k) * BY;
            // Tested for each row, because a thread's first row can lie inside the image while its
            // second lies below it.
            if (y >= src.height) continue;
            uint8_t px[12];
            // Every pixel grows from 3 to 4 bytes, so three source words become four. The fourth
            // byte is packed as 0 and then filled by A, which is either all ones in that byte or
            // nothing.
            loadRgb4(src, 3 * x, y, px);
            for (unsigned i = 0; i < 4; ++i)
                dst.store(4 * x + i, y, pack4(px[3 * i], px[3 * i + 1], px[3 * i + 2], 0) | A);
        }
    }
};

// ---------------------------------------------------------------- 4:2:2

// Thread: source words 3x .. 3x+2 (4 pixels) of row r; destination words 2x
// and 2x+1.
template <class Traits, int BX, int BY>
struct RgbToYCbCr422Kernel {
    WordPlane src;
    WordPlaneOut dst;

    void operator()(const gpurt::ThreadIdx& t) const {
        constexpr int T = Traits::type;
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        if (r >= src.height) return;
        float px[4][3];
        loadRgb4f(src, 3 * x, r, px);
        // Each pair of neighbouring pixels makes one word: two lumas and one shared Cb and Cr.
        for (unsigned h = 0; h < 2; ++h) {
            const float* a = px[2 * h];
            const float* b = px[2 * h + 1];
            // Here each pixel is converted first and the unrounded chroma values are averaged,
            // whereas the 4:2:0 kernels average RGB and convert once. Finishing before the average
            // would round twice.
            const float cbL = rgbToCb<T>(a[0], a[1], a[2], 128.0f), cbR = rgbToCb<T>(b[0], b[1], b[2], 128.0f);
            const float crL = rgbToCr<T>(a[0], a[1], a[2], 128.0f), crR = rgbToCr<T>(b[0], b[1], b[2], 128.0f);
            const uint32_t cb = finishChroma<T, 8>((cbL + cbR) * 0.5f);
            const uint32_t cr = finishChroma<T, 8>((crL + crR) * 0.5f);
            // The format only swaps the two chroma bytes; luma stays in the second and fourth
            // place either way.
            const uint32_t c1 = Traits::format == YCBCR422_CBYCRY ? cb : cr;
            const uint32_t c2 = Traits::format == YCBCR422_CBYCRY ? cr : cb;
            dst.store(2 * x + h, r, pack4(c1, lumaOf<T, 8>(a), c2, lumaOf<T, 8>(b)));
        }
    }
};

// ---------------------------------------------------------------- 4:2:0, 10 bits

// Thread: source words 2x and 2x+1 (4 pixels) of rows 2r and 2r+1 of each
// plane; Y words 2x, 2x+1 of both rows; chroma row r: P010 CbCr words 2x and
// 2x+1, planar Cb and Cr word x.
template <int T, int BITS, bool HIGH, class Format>
struct RgbToYCbCr420_16Kernel {
    SourcePlanes16 src;
    WordPlaneOut y, c1, c2;  // c1: CbCr (semi-planar) or Cb, c2: Cr

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        // r counts chroma rows, each standing for two luma rows, so the test uses 2r: height 1080
        // lets r run from 0 to 539. The Y plane's height is the image's height.
        if (2 * r >= y.height) return;
        constexpr unsigned up = HIGH ? 16 - BITS : 0;
        float px[2][4][3];
        for (unsigned k = 0; k < 2; ++k) {
            src.load(2 * x, 2 * r + k, px[k]);
            // The second word of each plane fills pixels 2 and 3, hence the offset of 2 pixels
            // into the row's array.
            src.load(2 * x + 1, 2 * r + k, px[k] + 2);
            for (unsigned w = 0; w < 2; ++w)
                y.store(2 * x + w, 2 * r + k,
                        pack2(lumaOf<T, BITS>(px[k][2 * w]) << up, lumaOf<T, BITS>(px[k][2 * w + 1]) << up));
        }
        // Chroma waits until both rows are loaded, since block b takes columns 2b and 2b + 1 from
        // each of them.
        uint32_t cb[2], cr[2];
        for (unsigned b = 0; b < 2; ++b)
            blockChroma<T, BITS>(px[0][2 * b], px[0][2 * b + 1], px[1][2 * b], px[1][2 * b + 1], cb[b], cr[b]);
        if constexpr (Format::planar) {
            // Planar chroma has half the samples a row, so the two blocks fit one word of each
            // plane.
            c1.store(x, r, pack2(cb[0] << up, cb[1] << up));
            c2.store(x, r, pack2(cr[0] << up, cr[1] << up));
        } else {
            // Interleaved chroma puts Cb and Cr of one block in one word, so a chroma row has as
            // many words as a luma row and c2 is not touched.
            for (unsigned b = 0; b < 2; ++b) c1.store(2 * x + b, r, pack2(cb[b] << up, cr[b] << up));
        }
    }
};

// ---------------------------------------------------------------- 4:2:0, 8 bits

// Thread: source words 6x .. 6x+5 (8 pixels) of rows 2r and 2r+1; Y words 2x,
// 2x+1 of both rows; chroma row r: planar Cb and Cr word x, NV12 CbCr words
// 2x and 2x+1.
template <int T, class Format>
struct RgbToYCbCr420Kernel {
    WordPlane src;
    WordPlaneOut y, c1, c2;  // c1: CbCr (semi-planar) or Cb, c2: Cr

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        if (2 * r >= y.height) return;
        float px[2][8][3];
        // Eight pixels are 24 bytes, six source words, taken as two groups of three; the second
        // group fills pixels 4 to 7. Eight is the smallest count that gives a full word of planar
        // Cb and of planar Cr.
        for (unsigned k = 0; k < 2; ++k) {
            loadRgb4f(src, 6 * x, 2 * r + k, px[k]);
            loadRgb4f(src, 6 * x + 3, 2 * r + k, px[k] + 4);
            for (unsigned w = 0; w < 2; ++w)
                y.store(2 * x + w, 2 * r + k,
                        pack4(lumaOf<T, 8>(px[k][4 * w]), lumaOf<T, 8>(px[k][4 * w + 1]),
                              lumaOf<T, 8>(px[k][4 * w + 2]), lumaOf<T, 8>(px[k][4 * w + 3])));
        }
        uint32_t cb[4], cr[4];
        // Four 2 x 2 blocks side by side: b = 3 averages columns 6 and 7 of both rows.
        for (unsigned b = 0; b < 4; ++b)
            blockChroma<T, 8>(px[0][2 * b], px[0][2 * b + 1], px[1][2 * b], px[1][2 * b + 1], cb[b], cr[b]);
        if constexpr (Format::planar) {
            c1.store(x, r, pack4(cb[0], cb[1], cb[2], cb[3]));
            c2.store(x, r, pack4(cr[0], cr[1], cr[2], cr[3]));
        } else {
            // Cb comes before Cr for each block, and the four pairs need two words where the
            // planar layout needs one in each plane.
            c1.store(2 * x, r, pack4(cb[0], cr[0], cb[1], cr[1]));
            c1.store(2 * x + 1, r, pack4(cb[2], cr[2], cb[3], cr[3]));
        }
    }
};

// sourceBits must be at least 10, because the subtraction is unsigned and a smaller value would
// wrap to a huge shift.
SourcePlanes16 sourcePlanes(uint32_t sourceBits, const void* s0, const void* s1, const void* s2, uint32_t pitch,
                            uint32_t height) {
    return SourcePlanes16{inPlane(s0, pitch, height), inPlane(s1, pitch, height), inPlane(s2, pitch, height),
                          sourceBits - 10};
}
// An odd height keeps a chroma row for its last luma row: 1081 gives 541. The sum is made in 64
// bits so that adding 1 cannot overflow.
uint32_t chromaRows(uint32_t height) { return uint32_t((uint64_t(height) + 1) / 2); }


}  // namespace

int launchRgbToYCbCr444(uint32_t code, uint32_t sourceBits, const void* src0, const void* src1, const void* src2,
                        uint32_t srcPitch, void* y, void* second, void* third, uint32_t dstPitch, uint32_t width,
                        uint32_t height) {
    if (code < 18 || code > 23) orvaRaise(ORVA_INTERNAL_ERROR, "RGBtoYCbCr444PlanarKernelCode", 389);
    // Codes 18 to 20 read packed 8-bit RGB from src0 alone; 21 to 23 read three 16-bit planes and
    // are the only ones to use src1, src2 and sourceBits.
    const bool tenBit = code >= 21;
    // A block is 32 threads wide with one output word each: 2 pixels a word at 10 bits, 4 at 8
    // bits. Width 1920 takes 30 or 15 blocks.
    const gpurt::Dim3 grid{divUp(width, tenBit ? 64 : 128), divUp(height, 8)};
    // Turns the run-time code into a type whose value is a constant, so that the conversion can be
    // a template argument of the kernel.
    withConvertType(code, [&](auto type) {
        constexpr int T = decltype(type)::value;
        if (tenBit) {
            RgbToYCbCr444Planar16Kernel<T, 10, true> kernel{
                sourcePlanes(sourceBits, src0, src1, src2, srcPitch, height), outPlane(y, dstPitch, height),
                outPlane(second, dstPitch, height), outPlane(third, dstPitch, height)};
            launchKernel("RGB to YCbCr444", grid, block32x8, kernel);
        } else {
            RgbToYCbCr444Planar8Kernel<T> kernel{inPlane(src0, srcPitch, height), outPlane(y, dstPitch, height),
                                                 outPlane(second, dstPitch, height),
                                                 outPlane(third, dstPitch, height)};
            launchKernel("RGB to YCbCr444", grid, block32x8, kernel);
        }
    });
    return 0;
}

int launchRgbaExport(uint32_t code, uint32_t alphaFlag, const void* src, uint32_t srcPitch, void* dst,
                     uint32_t dstPitch, uint32_t width, uint32_t height) {
    if (code != 24) orvaRaise(ORVA_INTERNAL_ERROR, "RGBAExportKernelCode", 141);
    // 32 threads of 4 pixels by 16 threads of 2 rows: 1920 x 1080 gives 15 x 34 blocks. These
    // numbers must agree with the kernel's template arguments.
    const gpurt::Dim3 grid{divUp(width, 128), divUp(height, 32)};
    const WordPlaneOut out = outPlane(dst, dstPitch, height);
    const WordPlane in = inPlane(src, srcPitch, height);
    // Alpha is a template constant, so there is one launch for each value; a flag other than 1
    // leaves the alpha byte 0.
    if (alphaFlag == 1)
        launchKernel("GPURGBAExport", grid, gpurt::Dim3{32, 16}, RGBAExportKernel<32, 16, 2, 0xFF000000u>{out, in});
    else
        launchKernel("GPURGBAExport", grid, gpurt::Dim3{32, 16}, RGBAExportKernel<32, 16, 2, 0u>{out, in});
    return 0;
}

int launchRgbToYCbCr422(uint32_t code, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch,
                        uint32_t width, uint32_t height) {
    (void)width;
    if (code < 12 || code > 17) orvaRaise(ORVA_INTERNAL_ERROR, "RGBtoYCbCr422KernelCode", 186);
    // The columns come from the source pitch and not from the width: 32 threads of 3 words are 96
    // words, so a pitch of 5760 bytes, 1440 words, gives 15 blocks. Padding at the end of a row is
    // therefore covered too.
    const gpurt::Dim3 grid{divUp(srcPitch / 4, 96), divUp(height, 8)};
    withConvertType(code, [&](auto type) {
        constexpr int T = decltype(type)::value;
        const WordPlane in = inPlane(src, srcPitch, height);
        const WordPlaneOut out = outPlane(dst, dstPitch, height);
        // Codes 12 to 14 put Cb first and 15 to 17 put Cr first.
        if (code <= 14)
            launchKernel("RGB to YCbCr422", grid, block32x8,
                         RgbToYCbCr422Kernel<YCbCr422PixelTraits<YCBCR422_CBYCRY, T>, 32, 8>{in, out});
        else
            launchKernel("RGB to YCbCr422", grid, block32x8,
                         RgbToYCbCr422Kernel<YCbCr422PixelTraits<YCBCR422_CRYCBY, T>, 32, 8>{in, out});
    });
    return 0;
}

int launchRgbToYCbCr420_16(uint32_t code, uint32_t sourceBits, const void* src0, const void* src1,
                           const void* src2, uint32_t srcPitch, void* y, uint32_t yPitch, void* second,
                           void* third, uint32_t chromaPitch, uint32_t width, uint32_t height) {
    if (code < 6 || code > 11) orvaRaise(ORVA_INTERNAL_ERROR, "RgbToYCbCr420_16", 333);
    // Each thread covers 4 pixels by 2 rows, so a block of 32 x 8 threads covers 128 x 16 pixels.
    const gpurt::Dim3 grid{divUp(width, 128), divUp(height, 16)};
    const SourcePlanes16 in = sourcePlanes(sourceBits, src0, src1, src2, srcPitch, height);
    const WordPlaneOut outY = outPlane(y, yPitch, height);
    // Chroma planes are bounded by their own row count, about half the image's height, while the Y
    // plane keeps the full one.
    const WordPlaneOut out2 = outPlane(second, chromaPitch, chromaRows(height));
    const WordPlaneOut out3 = outPlane(third, chromaPitch, chromaRows(height));
    withConvertType(code, [&](auto type) {
        constexpr int T = decltype(type)::value;
        // Codes 6 to 8 write interleaved chroma with the values in the high bits; 9 to 11 write
        // separate planes with the values in the low bits. The interleaved kernel never stores to
        // c2, so it gets an empty plane.
        if (code <= 8)
            launchKernel("GPURgbToYCbCr420_16", grid, block32x8,
                         RgbToYCbCr420_16Kernel<T, 10, true, YCbCr420FormatTraits<YCBCR420_SEMI_PLANAR>>{
                             in, outY, out2, WordPlaneOut{nullptr, 0, 0}});
        else
            launchKernel("GPURgbToYCbCr420_16", grid, block32x8,
                         RgbToYCbCr420_16Kernel<T, 10, false, YCbCr420FormatTraits<YCBCR420_PLANAR>>{
                             in, outY, out2, out3});
    });
    return 0;
}

int launchRgbToYCbCr420(uint32_t code, const void* src, uint32_t srcPitch, void* y, uint32_t yPitch, void* second,
                        void* third, uint32_t chromaPitch, uint32_t width, uint32_t height) {
    (void)width;
    // The code is unsigned, so this one test limits it to 0 to 5.
    if (code > 5) orvaRaise(ORVA_INTERNAL_ERROR, "RgbToYCbCr420", 381);
    // Six source words a thread make 192 a block: a pitch of 5760 bytes is 1440 words, 7.5 blocks,
    // rounded up to 8.
    const gpurt::Dim3 grid{divUp(srcPitch / 4, 192), divUp(height, 16)};
    const WordPlane in = inPlane(src, srcPitch, height);
    const WordPlaneOut outY = outPlane(y, yPitch, height);
    const WordPlaneOut out2 = outPlane(second, chromaPitch, chromaRows(height));
    const WordPlaneOut out3 = outPlane(third, chromaPitch, chromaRows(height));
    withConvertType(code, [&](auto type) {
        constexpr int T = decltype(type)::value;
        // Here the lower codes, 0 to 2, are the planar ones and 3 to 5 the interleaved ones, the
        // reverse of the 10-bit launcher.
        if (code <= 2)
            // Y, Cr, Cb: the kernel's Cb plane is the third.
            launchKernel("GPURgbToYCbCr420 2", grid, block32x8,
                         RgbToYCbCr420Kernel<T, YCbCr420FormatTraits<YCBCR420_PLANAR>>{in, outY, out3, out2});
        else
            launchKernel("GPURgbToYCbCr420 2", grid, block32x8,
                         RgbToYCbCr420Kernel<T, YCbCr420FormatTraits<YCBCR420_SEMI_PLANAR>>{
                             in, outY, out2, WordPlaneOut{nullptr, 0, 0}});
    });
    return 0;
}
