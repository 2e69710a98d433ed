// YCbCr and RGBA to RGB kernels of the SDI imports.
#include "ycbcrtorgb.h"

#include <algorithm>

#include "orvaexception.h"
#include "sdikernelcommon.h"
#include "ycbcrmath.h"

namespace {

// A chroma plane of a 4:2:0 frame read per chroma unit (one sample of a
// planar plane, one Cb/Cr pair of an interleaved plane). Reads beyond the
// units present use the last column and row.
struct ChromaPlane {
    // Samples are assembled from single bytes, so neither the base address nor the pitch needs
    // 2-byte alignment.
    const uint8_t* p;
    uint64_t pitchBytes;
    // Must be at least 1, as must rows: at() clamps to cols - 1 in unsigned arithmetic, where 0
    // would wrap to 4294967295 and the clamp would no longer limit anything.
    uint32_t cols;  // units per row
    uint32_t rows;

    // Clamps the unit, then forms its address. With cols = 960, a request for column 963 reads
    // column 959, so threads past the chroma data repeat the edge colour instead of leaving the
    // plane. The indices are 64-bit, which keeps r * pitchBytes from overflowing on large frames.
    const uint8_t* at(uint64_t c, uint64_t r, unsigned unitBytes) const {
        c = std::min<uint64_t>(c, cols - 1);
        r = std::min<uint64_t>(r, rows - 1);
        return p + r * pitchBytes + c * unitBytes;
    }
    uint32_t u8(uint64_t c, uint64_t r) const { return *at(c, r, 1); }
    // Little-endian 16-bit sample, low byte first.
    uint32_t u16(uint64_t c, uint64_t r) const {
        const uint8_t* q = at(c, r, 2);
        return uint32_t(q[0]) | (uint32_t(q[1]) << 8);
    }
    // Interleaved pair: the first and second sample of unit c.
    uint32_t pair8(uint64_t c, uint64_t r, unsigned k) const { return at(c, r, 2)[k]; }
    // k must be 0 or 1. A unit is two 16-bit samples, so at() steps by 4 bytes and sample k starts
    // 2 * k bytes into the unit.
    uint32_t pair16(uint64_t c, uint64_t r, unsigned k) const {
        const uint8_t* q = at(c, r, 4) + 2 * k;
        return uint32_t(q[0]) | (uint32_t(q[1]) << 8);
    }
};

// Each channel saturates on its own, so sums outside the range are cut rather than wrapped.
// Limited-range luma 235 with neutral chroma gives 219 * 1.1644 = 255.004 and is stored as 255.
void setRgb(uint8_t* px, const RgbF& c) {
    px[0] = roundToU8(c.r);
    px[1] = roundToU8(c.g);
    px[2] = roundToU8(c.b);
}

struct Rgb12 {
    uint32_t r, g, b;
};
// Expects a colour on the 10-bit scale. Limited-range luma 940 with neutral chroma gives 876 *
// 1.1644 = 1020.01, which rounds to 1020 and is stored as 4080; anything above 1023 is stored as
// 4092.
Rgb12 toRgb12(const RgbF& c) { return Rgb12{roundTo12(c.r), roundTo12(c.g), roundTo12(c.b)}; }

struct PlanesOut {
    WordPlaneOut r, g, b;
    // Writes two neighbouring pixels, p0 then p1, as one word in each plane. x counts words, so it
    // is half the pixel column.
    void store(uint64_t x, uint64_t y, const Rgb12& p0, const Rgb12& p1) const {
        r.store(x, y, pack2(p0.r, p1.r));
        g.store(x, y, pack2(p0.g, p1.g));
        b.store(x, y, pack2(p0.b, p1.b));
    }
};

// ---------------------------------------------------------------- 4:2:2

// Thread: 8-byte group x (4 pixels) of rows 2r and 2r+1.
template <class Traits, int BX, int BY, int ROWS>
struct YCbCr422toRgbKernel {
    const uint32_t* src;
    // Source pitch in 8-byte groups. It is both the step from row to row and the limit that keeps
    // x inside a source row.
    uint32_t srcPitchGroups;
    WordPlaneOut dst;
    uint32_t height;

    // Unpacks one 8-byte group per row into 12 bytes of RGB. The grid is rounded up to whole
    // blocks, so threads exist to the right of and below the picture and have to be stopped by the
    // checks on x and row.
    void operator()(const gpurt::ThreadIdx& t) const {
        constexpr int T = Traits::type;
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        for (unsigned k = 0; k < ROWS; ++k) {
            // With ROWS = 2, thread row 5 handles picture rows 10 and 11. Rows only rise within
            // the loop, so the first one past the height ends it.
            const uint64_t row = ROWS * r + k;
            if (row >= height) break;
            // Groups past the source pitch are not read. They count as zero bytes, which still
            // pass through the conversion and the store below.
            uint32_t w[2] = {0, 0};
            if (x < srcPitchGroups) {
                const uint32_t* g = src + 2 * (row * srcPitchGroups + x);
                w[0] = g[0];
                w[1] = g[1];
            }
            uint8_t px[12];
            for (unsigned h = 0; h < 2; ++h) {
                // Each word holds two pixels: chroma in bytes 0 and 2, luma in bytes 1 and 3. The
                // format only decides which chroma byte is Cb.
                const uint32_t c1 = byteOf(w[h], 0), c2 = byteOf(w[h], 2);
                const uint32_t cb = Traits::format == YCBCR422_CBYCRY ? c1 : c2;
                const uint32_t cr = Traits::format == YCBCR422_CBYCRY ? c2 : c1;
                // Computed once per word because both of its pixels share the chroma pair; 128 is
                // the neutral chroma level for 8-bit samples.
                const ChromaTerms ct = chromaTerms<T>(float(cb), float(cr), 128.0f);
                setRgb(px + 6 * h, applyChroma(lumaTerm<T>(float(byteOf(w[h], 1)), 16.0f), ct));
                setRgb(px + 6 * h + 3, applyChroma(lumaTerm<T>(float(byteOf(w[h], 3)), 16.0f), ct));
            }
            // Four RGB pixels take 12 bytes, or three words, so group x starts at destination word
            // 3 * x.
            storeRgb4(dst, 3 * x, row, px);
        }
    }
};

// ---------------------------------------------------------------- RGBA

// Thread: rows y and y + 16 of its 32-row band; source words 4x .. 4x+3.
struct RGBAImportKernel {
    WordPlaneOut dst;
    WordPlane src;

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        // The block is only 16 threads high but covers 32 rows, so the row is built from the block
        // index here and not taken from threadY. Thread row 5 of block 3 handles rows 101 and 117.
        const uint64_t y0 = uint64_t(t.blockIdx.y) * 32 + t.threadIdx.y;
        for (uint64_t y : {y0, y0 + 16}) {
            if (y >= src.height) continue;
            uint8_t px[12];
            for (unsigned i = 0; i < 4; ++i) {
                // Four source words become three destination words: bytes 0 to 2 of each pixel are
                // copied unchanged and byte 3 is dropped.
                const uint32_t w = src.load(4 * x + i, y);
                px[3 * i] = uint8_t(byteOf(w, 0));
                px[3 * i + 1] = uint8_t(byteOf(w, 1));
                px[3 * i + 2] = uint8_t(byteOf(w, 2));
            }
            storeRgb4(dst, 3 * x, y, px);
        }
    }
};

// ---------------------------------------------------------------- 4:4:4

// Thread: word x (4 pixels) of row y in each plane.
template <int T>
struct YCbCr444ToRgbKernel {
    WordPlane y, cb, cr;
    WordPlaneOut dst;

    // The chroma planes have full resolution, so byte i of the same word in all three planes
    // belongs to the same pixel. Testing the row against the Y plane alone is enough because the
    // launcher gives all three planes the same height.
    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t row = threadY(t);
        if (row >= y.height) return;
        const uint32_t wy = y.load(x, row), wb = cb.load(x, row), wr = cr.load(x, row);
        uint8_t px[12];
        for (unsigned i = 0; i < 4; ++i) {
            const ChromaTerms ct = chromaTerms<T>(float(byteOf(wb, i)), float(byteOf(wr, i)), 128.0f);
            setRgb(px + 3 * i, applyChroma(lumaTerm<T>(float(byteOf(wy, i)), 16.0f), ct));
        }
        storeRgb4(dst, 3 * x, row, px);
    }
};

// Thread: word x (2 pixels) of row y in each plane; 10-bit samples in the top
// bits of containerBits-wide words.
template <int T, int BITS, bool HIGH>
struct YCbCr444ToRgb_16Kernel {
    // Must be at least BITS when HIGH is set, since the shift is their unsigned difference.
    uint32_t containerBits;
    WordPlane y, cb, cr;
    PlanesOut dst;

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t row = threadY(t);
        if (row >= y.height) return;
        // Brings the sample down to the 10-bit scale that the offsets 64 and 512 belong to. In a
        // 16-bit container the shift is 6, so 0xFFC0 becomes 1023.
        const unsigned shift = HIGH ? containerBits - BITS : 0;
        const uint32_t wy = y.load(x, row), wb = cb.load(x, row), wr = cr.load(x, row);
        Rgb12 p[2];
        for (unsigned i = 0; i < 2; ++i) {
            const ChromaTerms ct =
                chromaTerms<T>(float(halfOf(wb, i) >> shift), float(halfOf(wr, i) >> shift), 512.0f);
            p[i] = toRgb12(applyChroma(lumaTerm<T>(float(halfOf(wy, i) >> shift), 64.0f), ct));
        }
        // Two 16-bit samples fill a word, so unlike the packed 8-bit output the destination word
        // index equals the source word index.
        dst.store(x, row, p[0], p[1]);
    }
};

// ---------------------------------------------------------------- 4:2:0, 10 bits

// Thread: Y word x (2 pixels) of rows 2r and 2r+1, CbCr pair x of chroma row r.
template <int T, int BITS, bool HIGH>
struct P010ToRgb_16Kernel {
    uint32_t containerBits;
    WordPlane y;
    ChromaPlane cbcr;
    PlanesOut dst;

    // One CbCr pair colours a 2 by 2 pixel square: both halves of Y word x in two rows.
    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        const unsigned shift = HIGH ? containerBits - BITS : 0;
        // Read before any row check. That is possible because ChromaPlane clamps, so a thread
        // below the picture still gets a valid address.
        const ChromaTerms ct = chromaTerms<T>(float(cbcr.pair16(x, r, 0) >> shift),
                                              float(cbcr.pair16(x, r, 1) >> shift), 512.0f);
        for (unsigned k = 0; k < 2; ++k) {
            const uint64_t row = 2 * r + k;
            if (row >= y.height) break;
            const uint32_t wy = y.load(x, row);
            const Rgb12 p0 = toRgb12(applyChroma(lumaTerm<T>(float(halfOf(wy, 0) >> shift), 64.0f), ct));
            const Rgb12 p1 = toRgb12(applyChroma(lumaTerm<T>(float(halfOf(wy, 1) >> shift), 64.0f), ct));
            dst.store(x, row, p0, p1);
        }
    }
};

// Thread: Cb and Cr samples 2x, 2x+1 of chroma row r, Y words 2x and 2x+1
// (4 pixels) of rows 2r and 2r+1. Samples are the 16-bit values as stored.
template <int T, int BITS, bool HIGH>
struct YCbCr420ToRgb_16Kernel {
    WordPlane y;
    ChromaPlane cb, cr;
    PlanesOut dst;

    // Chroma sample 2x + i belongs to the two pixels of Y word 2x + i, so one index serves chroma,
    // luma and output. A thread covers 4 pixels across, twice as many as in the interleaved
    // kernel, which is why the launcher halves the number of blocks per row.
    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        // Kept outside the row loop because both luma rows use the same chroma row.
        ChromaTerms ct[2];
        for (unsigned i = 0; i < 2; ++i)
            ct[i] = chromaTerms<T>(float(cb.u16(2 * x + i, r)), float(cr.u16(2 * x + i, r)), 512.0f);
        for (unsigned k = 0; k < 2; ++k) {
            const uint64_t row = 2 * r + k;
            if (row >= y.height) break;
            for (unsigned i = 0; i < 2; ++i) {
                const uint32_t wy = y.load(2 * x + i, row);
                const Rgb12 p0 = toRgb12(applyChroma(lumaTerm<T>(float(halfOf(wy, 0)), 64.0f), ct[i]));
                const Rgb12 p1 = toRgb12(applyChroma(lumaTerm<T>(float(halfOf(wy, 1)), 64.0f), ct[i]));
                dst.store(2 * x + i, row, p0, p1);
            }
        }
    }
};

// ---------------------------------------------------------------- 4:2:0, 8 bits

// Thread: Y word x (4 pixels) of rows 2r and 2r+1, CbCr pairs 2x, 2x+1 of
// chroma row r.
template <int T>
struct NV12ToRgbKernel {
    WordPlaneOut dst;
    WordPlane y;
    ChromaPlane cbcr;

    // A Y word spans 4 pixels and therefore two CbCr pairs; pixels 0 and 1 use ct[0], pixels 2 and
    // 3 use ct[1].
    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        ChromaTerms ct[2];
        for (unsigned i = 0; i < 2; ++i)
            ct[i] = chromaTerms<T>(float(cbcr.pair8(2 * x + i, r, 0)), float(cbcr.pair8(2 * x + i, r, 1)), 128.0f);
        for (unsigned k = 0; k < 2; ++k) {
            const uint64_t row = 2 * r + k;
            if (row >= y.height) break;
            const uint32_t wy = y.load(x, row);
            uint8_t px[12];
            for (unsigned i = 0; i < 4; ++i)
                setRgb(px + 3 * i, applyChroma(lumaTerm<T>(float(byteOf(wy, i)), 16.0f), ct[i / 2]));
            storeRgb4(dst, 3 * x, row, px);
        }
    }
};

// Thread: Cb and Cr samples 4x .. 4x+3 of chroma row r, Y words 2x and 2x+1
// (8 pixels) of rows 2r and 2r+1.
template <int T>
struct YUV420ToRgbKernel {
    WordPlaneOut dst;
    WordPlane y;
    ChromaPlane cb, cr;

    void operator()(const gpurt::ThreadIdx& t) const {
        const uint64_t x = threadX(t);
        const uint64_t r = threadY(t);
        // Eight RGB pixels take 24 bytes, or six words. A block spans 256 pixels, so the last one
        // can reach well past the row; with a pitch of 1440 words, threads from x = 240 on stop
        // here.
        if (6 * x >= dst.pitchWords) return;
        ChromaTerms ct[4];
        for (unsigned i = 0; i < 4; ++i)
            ct[i] = chromaTerms<T>(float(cb.u8(4 * x + i, r)), float(cr.u8(4 * x + i, r)), 128.0f);
        for (unsigned k = 0; k < 2; ++k) {
            const uint64_t row = 2 * r + k;
            if (row >= y.height) break;
            uint8_t px[24];
            // Pixel 4 * wi + i takes chroma entry 2 * wi + i / 2. Pixel 5 has wi = 1 and i = 1, so
            // it uses ct[2], which is chroma sample 4x + 2.
            for (unsigned wi = 0; wi < 2; ++wi) {
                const uint32_t wy = y.load(2 * x + wi, row);
                for (unsigned i = 0; i < 4; ++i)
                    setRgb(px + 3 * (4 * wi + i),
                           applyChroma(lumaTerm<T>(float(byteOf(wy, i)), 16.0f), ct[2 * wi + i / 2]));
            }
            // The 24 bytes go out as two stores of 4 pixels, the second one three words further
            // on.
            storeRgb4(dst, 6 * x, row, px);
            storeRgb4(dst, 6 * x + 3, row, px + 12);
        }
    }
};

// The three output planes share one pitch and one height.
PlanesOut outPlanes(void* r, void* g, void* b, uint32_t pitchBytes, uint32_t height) {
    return PlanesOut{outPlane(r, pitchBytes, height), outPlane(g, pitchBytes, height),
                     outPlane(b, pitchBytes, height)};
}
// units counts samples for a planar plane and Cb/Cr pairs for an interleaved one. Callers with
// interleaved data must therefore pass half the chroma width, or the clamp would allow reads past
// the row.
ChromaPlane chromaPlane(const void* p, uint32_t pitchBytes, uint32_t units, uint32_t rows) {
    return ChromaPlane{static_cast<const uint8_t*>(p), pitchBytes, units, rows};
}


}  // namespace

int launchYCbCr422ToRgb(uint32_t code, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch,
                        uint32_t width, uint32_t height) {
    if (code < 12 || code > 17) orvaRaise(ORVA_INTERNAL_ERROR, "YCbCr422toRGBKernelCode", 184);
    // A block is 32 groups of 4 pixels wide and 8 threads of 2 rows high, so 128 by 16 pixels. A
    // 1920 by 1080 frame needs 15 by 68 blocks.
    const gpurt::Dim3 grid{divUp(divUp(width, 4), 32), divUp(height, 16)};
    // Turns the runtime code into a compile-time conversion type, so the kernels pick their
    // coefficients with if constexpr instead of branching per pixel.
    withConvertType(code, [&](auto type) {
        constexpr int T = decltype(type)::value;
        auto run = [&](auto kernel) {
            kernel.src = static_cast<const uint32_t*>(src);
            // Row starts are computed from this count, so the source pitch has to be a multiple of
            // 8 bytes for rows to line up.
            kernel.srcPitchGroups = srcPitch / 8;
            kernel.dst = outPlane(dst, dstPitch, height);
            kernel.height = height;
            launchKernel("YCbCr422 to RGB", grid, block32x8, kernel);
        };
        // Codes 12 to 14 hold Cb before Cr, codes 15 to 17 Cr before Cb; each range has one code
        // per conversion type.
        if (code <= 14)
            run(YCbCr422toRgbKernel<YCbCr422PixelTraits<YCBCR422_CBYCRY, T>, 32, 8, 2>{});
        else
            run(YCbCr422toRgbKernel<YCbCr422PixelTraits<YCBCR422_CRYCBY, T>, 32, 8, 2>{});
    });
    return 0;
}

int launchRgbaImport(uint32_t code, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch,
                     uint32_t width, uint32_t height) {
    if (code != 24) orvaRaise(ORVA_INTERNAL_ERROR, "RGBAImportKernelCode", 135);
    // Must match the kernel: 32 threads of 4 pixels and 16 threads of 2 rows make a block of 128
    // by 32 pixels.
    const gpurt::Dim3 grid{divUp(width, 128), divUp(height, 32)};
    RGBAImportKernel kernel{outPlane(dst, dstPitch, height), inPlane(src, srcPitch, height)};
    launchKernel("GPURGBAImport", grid, gpurt::Dim3{32, 16}, kernel);
    return 0;
}

int launchYCbCr444ToRgb(uint32_t code, const void* y, uint32_t yPitch, const void* cb, const void* cr,
                        uint32_t chromaPitch, void* dst, uint32_t dstPitch, uint32_t width, uint32_t height) {
    if (code < 18 || code > 20) orvaRaise(ORVA_INTERNAL_ERROR, "YCbCrToRgb444", 173);
    // One row per thread here, so a block covers 8 rows.
    const gpurt::Dim3 grid{divUp(width, 128), divUp(height, 8)};
    withConvertType(code, [&](auto type) {
        YCbCr444ToRgbKernel<decltype(type)::value> kernel{inPlane(y, yPitch, height),
                                                          inPlane(cb, chromaPitch, height),
                                                          inPlane(cr, chromaPitch, height),
                                                          outPlane(dst, dstPitch, height)};
        launchKernel("GPUYCbCr444ToRgb", grid, block32x8, kernel);
    });
    return 0;
}

int launchYCbCr444ToRgb16(uint32_t code, uint32_t containerBits, const void* y, uint32_t yPitch, const void* cb,
                          const void* cr, uint32_t chromaPitch, void* r, void* g, void* b, uint32_t dstPitch,
                          uint32_t width, uint32_t height) {
    if (code < 21 || code > 23) orvaRaise(ORVA_INTERNAL_ERROR, "YCbCrToRgb444_16", 173);
    // A word holds only 2 pixels at 16 bits, so 32 threads span 64 pixels.
    const gpurt::Dim3 grid{divUp(width, 64), divUp(height, 8)};
    withConvertType(code, [&](auto type) {
        YCbCr444ToRgb_16Kernel<decltype(type)::value, 10, true> kernel{
            containerBits, inPlane(y, yPitch, height), inPlane(cb, chromaPitch, height),
            inPlane(cr, chromaPitch, height), outPlanes(r, g, b, dstPitch, height)};
        launchKernel("GPUYCbCr444ToRgb_16", grid, block32x8, kernel);
    });
    return 0;
}

int launchYCbCr420ToRgb16(uint32_t code, uint32_t containerBits, const void* y, uint32_t yPitch, const void* second,
                          const void* third, uint32_t chromaPitch, void* r, void* g, void* b, uint32_t dstPitch,
                          uint32_t width, uint32_t height, uint32_t chromaWidth, uint32_t chromaHeight) {
    if (code < 6 || code > 11) orvaRaise(ORVA_INTERNAL_ERROR, "YCbCr420ToRgb_16", 414);
    // Codes 6 to 8 have interleaved chroma in second and leave third unread. Codes 9 to 11 are
    // planar, with Cb in second and Cr in third.
    const bool p010 = code <= 8;
    const gpurt::Dim3 grid{divUp(width, p010 ? 64 : 128), divUp(height, 16)};
    withConvertType(code, [&](auto type) {
        constexpr int T = decltype(type)::value;
        if (p010) {
            // chromaWidth counts Cb and Cr samples together, so 1920 samples are 960 pairs.
            P010ToRgb_16Kernel<T, 10, true> kernel{containerBits, inPlane(y, yPitch, height),
                                                   chromaPlane(second, chromaPitch, chromaWidth / 2, chromaHeight),
                                                   outPlanes(r, g, b, dstPitch, height)};
            launchKernel("GPUYCbCr420ToRgb_16", grid, block32x8, kernel);
        } else {
            YCbCr420ToRgb_16Kernel<T, 10, true> kernel{
                inPlane(y, yPitch, height), chromaPlane(second, chromaPitch, chromaWidth, chromaHeight),
                chromaPlane(third, chromaPitch, chromaWidth, chromaHeight), outPlanes(r, g, b, dstPitch, height)};
            launchKernel("GPUYCbCr420ToRgb_16", grid, block32x8, kernel);
        }
    });
    return 0;
}

int launchYCbCr420ToRgb(uint32_t code, void* dst, uint32_t dstPitch, const void* y, uint32_t yPitch,
                        const void* second, const void* third, uint32_t chromaPitch, uint32_t width,
                        uint32_t height, uint32_t chromaWidth, uint32_t chromaHeight) {
    // The code is unsigned, so this one test bounds it to 0 to 5.
    if (code > 5) orvaRaise(ORVA_INTERNAL_ERROR, "YCbCr420ToRgb", 367);
    const bool yv12 = code <= 2;
    // The planar kernel handles 8 pixels per thread and the interleaved one 4, hence 256 or 128
    // pixels per block. Changing a kernel's step without this divisor would leave columns
    // unconverted or launch idle blocks.
    const gpurt::Dim3 grid{divUp(width, yv12 ? 256 : 128), divUp(height, 16)};
    withConvertType(code, [&](auto type) {
        constexpr int T = decltype(type)::value;
        if (yv12) {
            // Y, Cr, Cb: the third plane is Cb.
            YUV420ToRgbKernel<T> kernel{outPlane(dst, dstPitch, height), inPlane(y, yPitch, height),
                                        chromaPlane(third, chromaPitch, chromaWidth, chromaHeight),
                                        chromaPlane(second, chromaPitch, chromaWidth, chromaHeight)};
            launchKernel("GPUYCbCr420ToRgb", grid, block32x8, kernel);
        } else {
            // third is not used for interleaved chroma.
            NV12ToRgbKernel<T> kernel{outPlane(dst, dstPitch, height), inPlane(y, yPitch, height),
                                      chromaPlane(second, chromaPitch, chromaWidth / 2, chromaHeight)};
            launchKernel("GPUYCbCr420ToRgb", grid, block32x8, kernel);
        }
    });
    return 0;
}
