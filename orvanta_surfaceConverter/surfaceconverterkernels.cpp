// Kernels of the surface converter.  Images are addressed as 32-bit words
// (little-endian samples within a word).  A thread handles one word column x
// over four rows starting at y0 (two rows for the RGB8 -> planar kernel);
// blocks are 32 x 8 threads.  Each kernel tests its columns and rows, which
// gives interior blocks, that lie wholly inside the image, the same output as
// running them untested.
#include <cmath>
#include <cstdint>

#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceconverterkernels.h"
#include "surfaceformat.h"

namespace {

// A block spans 32 words by 8 * 4 = 32 rows. The 128 and 64 that kernels pass to gridFor are these
// 32 words times four or two samples a word, so they have to change together with kBlockW.
constexpr unsigned kBlockW = 32;
constexpr unsigned kBlockH = 8;
constexpr unsigned kRowsPerThread = 4;
constexpr gpurt::Dim3 kBlock(kBlockW, kBlockH);

// Grid of the kernels whose thread covers colsPerThread pixels of four rows.
inline gpurt::Dim3 gridFor(uint64_t columnsPerBlock, uint32_t w, uint32_t h) {
    // Rounding up keeps the partial blocks at the right and bottom edges: 130 x 33 pixels at 128
    // columns a block give a 2 x 2 grid. Threads that fall outside the image are dropped by the
    // tests in the kernels.
    return gpurt::Dim3(divUp(w, columnsPerBlock), divUp(h, kBlockH * kRowsPerThread));
}

struct Pos {
    uint64_t x;
    uint64_t y0;
};
// Block 1, thread 3 in x gives word 35; block 1, thread 2 in y gives y0 = 4 * (8 + 2) = 40. The
// indices are widened before the multiplication so that the products are formed in 64 bits.
inline Pos posOf(const gpurt::ThreadIdx& t, unsigned rows = kRowsPerThread) {
    return {uint64_t(t.blockIdx.x) * kBlockW + t.threadIdx.x,
            uint64_t(rows) * (uint64_t(t.blockIdx.y) * kBlockH + t.threadIdx.y)};
}

// Word view of an image with its pitch in words.
struct Words {
    uint32_t* base;
    uint64_t pitch;
    uint32_t* row(uint64_t y) const { return base + y * pitch; }
};
// Drops const so that one view type serves sources and destinations; kernels must therefore store
// through destination views only. The division truncates, so rows line up only if the pitch is a
// multiple of 4 bytes.
inline Words wordsOf(const void* p, uint32_t pitchBytes) {
    return {static_cast<uint32_t*>(const_cast<void*>(p)), pitchBytes / 4u};
}

// Byte 0 is the lowest and the leftmost sample: byteOf(0x44332211, 1) is 0x22. pack4 is the
// inverse and keeps that order.
inline uint32_t byteOf(uint32_t word, unsigned i) { return (word >> (8 * i)) & 0xFFu; }
inline uint32_t pack4(const uint8_t* b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
// Loads three words, which are four RGB8 pixels, as 12 bytes. Words past the pitch count as 0, so
// the last thread of a row does not read into the next row: with a pitch of 64 words and first =
// 63, word 63 is read and bytes 4 to 11 become 0.
inline void unpack12(const uint32_t* row, uint64_t first, uint64_t pitchWords, uint8_t* bytes) {
    for (unsigned k = 0; k < 3; ++k) {
        const uint32_t v = first + k < pitchWords ? row[first + k] : 0;
        for (unsigned i = 0; i < 4; ++i) bytes[4 * k + i] = static_cast<uint8_t>(byteOf(v, i));
    }
}

// Channel (0 R, 1 G, 2 B) of a mosaic pixel by the row and column parity.
constexpr unsigned bayerChannel(uint32_t pattern, unsigned rowOdd, unsigned colOdd) {
    constexpr unsigned table[4][2][2] = {{{0, 1}, {1, 2}},   // RGGB
                                         {{2, 1}, {1, 0}},   // BGGR
                                         {{1, 2}, {0, 1}},   // GBRG
                                         {{1, 0}, {2, 1}}};  // GRBG
    // Patterns count from 1, so 0 would wrap the index; launchExpandToRgb does not call this for
    // Pattern 0. RGGB at an odd row and even column reads table[0][1][0] = 1, green.
    return table[pattern - 1][rowOdd][colOdd];
}

// GrayToRgb (Pattern 0) and BayerToRgb (Pattern 1..4): x is a source word,
// four pixels become destination words 3x..3x+2.
template <uint32_t Pattern>
void launchExpandToRgb(const char* label, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch,
                       uint32_t w, uint32_t h) {
    const Words s = wordsOf(src, srcPitch), d = wordsOf(dst, dstPitch);
    launchKernel(
        label, gridFor(128, w, h), kBlock,
        [=](const gpurt::ThreadIdx& t) {
            const Pos p = posOf(t);
            // Tests only the first of the thread's three destination words; the other two are
            // tested one by one at the store.
            if (3 * p.x >= d.pitch || p.y0 >= h) return;
            // The second condition cuts the last group of rows short: with h = 33 the thread at y0
            // = 32 handles one row.
            for (uint64_t y = p.y0; y < p.y0 + kRowsPerThread && y < h; ++y) {
                // The source row may end before the destination row does; the missing samples are
                // then taken as 0.
                const uint32_t v = p.x < s.pitch ? s.row(y)[p.x] : 0;
                uint8_t out[12];
                for (unsigned i = 0; i < 4; ++i) {
                    const uint8_t sample = static_cast<uint8_t>(byteOf(v, i));
                    for (unsigned c = 0; c < 3; ++c) {
                        // Bayer samples are not interpolated: each stays in its own channel and
                        // the other two become 0. A word starts at a multiple of four pixels, so i
                        // & 1 is the parity of the image column. Sample 90 at y = 0, i = 1 gives
                        // 0, 90, 0 for RGGB and 90, 90, 90 for gray.
                        if constexpr (Pattern == 0)
                            out[3 * i + c] = sample;
                        else
                            out[3 * i + c] = c == bayerChannel(Pattern, y & 1, i & 1) ? sample : 0;
                    }
                }
                // Four pixels of three bytes fill three words exactly, the first holding R0 G0 B0
                // R1. The stores are bounded by the pitch, not by w, so padding to the right of
                // the image can be overwritten.
                uint32_t* row = d.row(y);
                for (unsigned k = 0; k < 3; ++k)
                    if (3 * p.x + k < d.pitch) row[3 * p.x + k] = pack4(out + 4 * k);
            }
        },
        gpurt::streamLegacy);
}

// SelectChannel8 (Channel 0..2) and RgbToGray8 (Channel 3): x is a
// destination word, read from source words 3x..3x+2.
template <unsigned Channel>
void launchRgb8ToGray(const char* label, const orvaRgbToGrayscale_t& c, const void* src, uint32_t srcPitch,
                      void* dst, uint32_t dstPitch, uint32_t w, uint32_t h) {
    const Words s = wordsOf(src, srcPitch), d = wordsOf(dst, dstPitch);
    launchKernel(
        label, gridFor(128, w, h), kBlock,
        [=](const gpurt::ThreadIdx& t) {
            const Pos p = posOf(t);
            // Source and destination rows advance at different rates, three words against one, so
            // each is tested against its own pitch.
            if (3 * p.x >= s.pitch || p.y0 >= h || p.x >= d.pitch) return;
            for (uint64_t y = p.y0; y < p.y0 + kRowsPerThread && y < h; ++y) {
                uint8_t in[12], out[4];
                unpack12(s.row(y), 3 * p.x, s.pitch, in);
                for (unsigned i = 0; i < 4; ++i) {
                    if constexpr (Channel < 3) {
                        // Pixels are interleaved, so channel 1 of pixel 2 is in[7].
                        out[i] = in[3 * i + Channel];
                    } else {
                        // The terms are fused in the order R, G, B, with one rounding a step;
                        // regrouping them can change the last bit and so a result close to a
                        // rounding border. Weights 0.25, 0.5, 0.25 and the pixel 100, 200, 40 give
                        // 25 + 100 + 10 = 135.
                        const float g = std::fma(c.coefficientB, float(in[3 * i + 2]),
                                                 std::fma(c.coefficientG, float(in[3 * i + 1]),
                                                          std::fma(c.coefficientR, float(in[3 * i]), 0.0f)));
                        out[i] = static_cast<uint8_t>(grayRound(g, 255));
                    }
                }
                d.row(y)[p.x] = pack4(out);
            }
        },
        gpurt::streamLegacy);
}

// RgbToGray16: x is a word (two samples) of the three planes and the
// destination; the result is limited to the format's largest value.
template <class Trait>
void launchRgbToGray16(const orvaRgbToGrayscale_t& c, const void* r, const void* g, const void* b,
                       uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t w, uint32_t h) {
    const Words pr = wordsOf(r, srcPitch), pg = wordsOf(g, srcPitch), pb = wordsOf(b, srcPitch);
    const Words d = wordsOf(dst, dstPitch);
    launchKernel(
        "GPURgbToGray", gridFor(64, w, h), kBlock,
        [=](const gpurt::ThreadIdx& t) {
            const Pos p = posOf(t);
            // The three planes share srcPitch, so the test against pr.pitch covers pg and pb too.
            if (p.x >= pr.pitch || p.y0 >= h || p.x >= d.pitch) return;
            for (uint64_t y = p.y0; y < p.y0 + kRowsPerThread && y < h; ++y) {
                const uint32_t vr = pr.row(y)[p.x], vg = pg.row(y)[p.x], vb = pb.row(y)[p.x];
                uint32_t out = 0;
                for (unsigned half = 0; half < 2; ++half) {
                    const unsigned sh = 16 * half;
                    // The green product is rounded on its own, then red and blue are fused onto
                    // it. This order differs from the 8-bit kernel's, and the two are not
                    // interchangeable bit for bit.
                    const float tg = c.coefficientG * float((vg >> sh) & 0xFFFFu);
                    const float v = std::fma(c.coefficientB, float((vb >> sh) & 0xFFFFu),
                                             std::fma(c.coefficientR, float((vr >> sh) & 0xFFFFu), tg));
                    // The OR relies on the limit: a result above 16 bits in the low half would
                    // spill into the sample in the high half.
                    out |= grayRound(v, Trait::maxValue) << sh;
                }
                d.row(y)[p.x] = out;
            }
        },
        gpurt::streamLegacy);
}

// Largest sample of a format, 4095 for 12 bits. Depths of 32 and more are handled apart because
// shifting a 32-bit value by its full width is undefined.
uint32_t maxValueOf(uint32_t format) {
    const uint32_t bits = surfaceBitsPerChannel(format);
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

}  // namespace

int launchBayerToRgb(uint32_t srcFormat, uint32_t pattern, const void* src, uint32_t srcPitch, void* dst,
                     uint32_t dstPitch, uint32_t w, uint32_t h) {
    constexpr const char* label = "GPUBayerToRgb";
    if (srcFormat != ORVA_I8) orvaRaise(ORVA_INTERNAL_ERROR, "BayerToRGBKernelCode", 185);
    // Turns the runtime pattern into a template argument, so that the choice is made once a launch
    // and not for each pixel.
    switch (pattern) {
        case ORVA_BAYER_RGGB: launchExpandToRgb<ORVA_BAYER_RGGB>(label, src, srcPitch, dst, dstPitch, w, h); break;
        case ORVA_BAYER_BGGR: launchExpandToRgb<ORVA_BAYER_BGGR>(label, src, srcPitch, dst, dstPitch, w, h); break;
        case ORVA_BAYER_GBRG: launchExpandToRgb<ORVA_BAYER_GBRG>(label, src, srcPitch, dst, dstPitch, w, h); break;
        case ORVA_BAYER_GRBG: launchExpandToRgb<ORVA_BAYER_GRBG>(label, src, srcPitch, dst, dstPitch, w, h); break;
        default: checkKernelLaunch(label);
    }
    return 0;
}

int launchGrayToRgb(uint32_t srcFormat, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t w,
                    uint32_t h) {
    // GrayToRgb::transform sends only I8 here and copies planes for the deeper formats, so another
    // format means a mistake in the calling code, not in the user's input.
    if (srcFormat != ORVA_I8) orvaRaise(ORVA_INTERNAL_ERROR, "GrayToRGBKernelCode", 105);
    launchExpandToRgb<0>("GPUGrayToRgb", src, srcPitch, dst, dstPitch, w, h);
    return 0;
}

int launchSelectChannel(uint32_t srcFormat, uint32_t channel, const void* src, uint32_t srcPitch, void* dst,
                        uint32_t dstPitch, uint32_t w, uint32_t h) {
    constexpr const char* label = "GPUSelectChannel8";
    // Planar sources are served by a view in orvaSelectChannel::transform and do not come this
    // way.
    if (srcFormat != ORVA_RGB8) orvaRaise(ORVA_INTERNAL_ERROR, "SelectChannelKernelCode", 109);
    // Fills the coefficient parameter of the shared template; the instantiations for channels 0 to
    // 2 do not read it.
    const orvaRgbToGrayscale_t none{};
    switch (channel) {
        case ORVA_CHANNEL_R: launchRgb8ToGray<0>(label, none, src, srcPitch, dst, dstPitch, w, h); break;
        case ORVA_CHANNEL_G: launchRgb8ToGray<1>(label, none, src, srcPitch, dst, dstPitch, w, h); break;
        case ORVA_CHANNEL_B: launchRgb8ToGray<2>(label, none, src, srcPitch, dst, dstPitch, w, h); break;
        default: checkKernelLaunch(label);
    }
    return 0;
}

int launchRgbToGray(uint32_t srcFormat, const orvaRgbToGrayscale_t* coefficients, const void* src0, const void* src1,
                    const void* src2, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t w, uint32_t h) {
    const orvaRgbToGrayscale_t c = *coefficients;  // passed to the kernel by value
    switch (srcFormat) {
        // Interleaved RGB8 keeps its three channels in src0, so src1 and src2 are left unused.
        case ORVA_RGB8: launchRgb8ToGray<3>("GPURgbToGray", c, src0, srcPitch, dst, dstPitch, w, h); break;
        case ORVA_RGB12_PLANAR:
            launchRgbToGray16<SurfaceTrait<13>>(c, src0, src1, src2, srcPitch, dst, dstPitch, w, h);
            break;
        case ORVA_RGB16_PLANAR:
            launchRgbToGray16<SurfaceTrait<14>>(c, src0, src1, src2, srcPitch, dst, dstPitch, w, h);
            break;
        default: orvaRaise(ORVA_INTERNAL_ERROR, "RGBtoGrayKernelCode", 159);
    }
    return 0;
}

// Chooses the kernel by bytes per channel, not by bits, so one narrowing kernel serves 12- and
// 16-bit sources and the shift carries the difference. Conversions that keep two bytes a sample
// belong to launchBitDepthConverter16to16.
int launchBitDepthConverterColor(uint32_t srcFormat, uint32_t dstFormat, const void* src0, const void* src1,
                                 const void* src2, uint32_t srcPitch, void* dst0, void* dst1, void* dst2,
                                 uint32_t dstPitch, uint32_t w, uint32_t h) {
    constexpr const char* label = "GPUBitDepthConverter_Color";
    if (surfaceChannels(srcFormat) != 3 || surfaceChannels(dstFormat) != 3)
        orvaRaise(ORVA_INTERNAL_ERROR, "BitDepthConverterKernelCode_Color_8_16", 210);
    const uint32_t srcBytes = surfaceBytesPerChannel(srcFormat), dstBytes = surfaceBytesPerChannel(dstFormat);
    const uint32_t srcBits = surfaceBitsPerChannel(srcFormat), dstBits = surfaceBitsPerChannel(dstFormat);

    if (srcBytes == 2 && dstBytes == 1) {
        // BitDepthConverter_Color_16_8: planes -> interleaved RGB8.
        const uint32_t shift = srcBits - dstBits, maxOut = maxValueOf(dstFormat);
        // All three source planes are addressed with the one srcPitch, while the interleaved
        // result goes to dst0 alone.
        const Words p[3] = {wordsOf(src0, srcPitch), wordsOf(src1, srcPitch), wordsOf(src2, srcPitch)};
        const Words d = wordsOf(dst0, dstPitch);
        launchKernel(
            label, gridFor(128, w, h), kBlock,
            [=](const gpurt::ThreadIdx& t) {
                const Pos q = posOf(t);
                // x counts groups of four pixels: words 2x and 2x + 1 of each source plane and
                // words 3x to 3x + 2 of the destination. The limit here is the width, not the
                // pitch.
                if (4 * q.x >= w) return;
                // Pixels 4x + 2 and 4x + 3 lie in the second source word, which is read only if
                // the image reaches it. With w = 6 and x = 1, 4x + 2 = 6 is not below 6, so b is
                // 0.
                const bool second = 4 * q.x + 2 < w;
                for (uint64_t y = q.y0; y < q.y0 + kRowsPerThread && y < h; ++y) {
                    uint8_t out[12];
                    for (unsigned c = 0; c < 3; ++c) {
                        const uint32_t* row = p[c].row(y);
                        const uint32_t a = row[2 * q.x], b = second ? row[2 * q.x + 1] : 0;
                        const uint32_t s[4] = {a & 0xFFFFu, a >> 16, b & 0xFFFFu, b >> 16};
                        for (unsigned i = 0; i < 4; ++i)
                            out[3 * i + c] = static_cast<uint8_t>(narrowSample(s[i], shift, maxOut));
                    }
                    uint32_t* row = d.row(y);
                    row[3 * q.x] = pack4(out);
                    // The second word starts with G and B of pixel 4x + 1 and the third with B of
                    // pixel 4x + 2, so each is stored only if that pixel exists. With w = 5 the
                    // thread x = 1 writes word 3 alone, because pixel 4 ends in its third byte.
                    if (4 * q.x + 1 < w) row[3 * q.x + 1] = pack4(out + 4);
                    if (second) row[3 * q.x + 2] = pack4(out + 8);
                }
            },
            gpurt::streamLegacy);
    } else if (srcBytes == 1 && dstBytes == 2) {
        // BitDepthConverter_Color_8_16: interleaved RGB8 -> planes.  A block
        // covers 96 source words (128 pixels) of 16 rows, two rows a thread.
        const uint32_t shift = dstBits - srcBits;
        // The roles are swapped against the branch above: one interleaved source in src0, three
        // destination planes with a common pitch.
        const Words s = wordsOf(src0, srcPitch);
        const Words p[3] = {wordsOf(dst0, dstPitch), wordsOf(dst1, dstPitch), wordsOf(dst2, dstPitch)};
        // The columns come from the source pitch in words, not from w: 32 threads of three words
        // make 96, so a pitch of 200 words gives 3 blocks.
        const gpurt::Dim3 grid(divUp(s.pitch, 96), divUp(h, 16));
        launchKernel(
            label, grid, kBlock,
            [=](const gpurt::ThreadIdx& t) {
                // The row count passed here has to agree with the loop below and with the 16 rows
                // a block in the grid, 8 threads of two rows.
                const Pos q = posOf(t, 2);
                // There is no early exit on x. Past the source pitch unpack12 delivers zeros, and
                // the pitch test at the store keeps the writes inside the plane's row.
                for (uint64_t y = q.y0; y < q.y0 + 2 && y < h; ++y) {
                    uint8_t in[12];
                    unpack12(s.row(y), 3 * q.x, s.pitch, in);
                    for (unsigned c = 0; c < 3; ++c) {
                        uint32_t* row = p[c].row(y);
                        // Each plane word takes two pixels, 2k in the low half and 2k + 1 in the
                        // high half. For k = 1 and c = 2 they come from in[8] and in[11], the blue
                        // of pixels 2 and 3.
                        for (unsigned k = 0; k < 2; ++k) {
                            // Leaving the loop is enough, since a larger k would only lie further
                            // past the end of the row.
                            if (2 * q.x + k >= p[c].pitch) break;
                            row[2 * q.x + k] = widenSample(in[6 * k + c], shift) |
                                               (widenSample(in[6 * k + 3 + c], shift) << 16);
                        }
                    }
                }
            },
            gpurt::streamLegacy);
    } else {
        checkKernelLaunch(label);
    }
    return 0;
}

int launchBitDepthConverterGray(uint32_t srcFormat, uint32_t dstFormat, const void* src, uint32_t srcPitch, void* dst,
                                uint32_t dstPitch, uint32_t w, uint32_t h) {
    constexpr const char* label = "GPUBitDepthConverter_Gray";
    if (surfaceChannels(srcFormat) != 1 && surfaceChannels(dstFormat) != 1)
        orvaRaise(ORVA_INTERNAL_ERROR, "BitDepthConverterKernelCode_Gray_8_16", 125);
    // As for colour, bytes per channel choose the kernel and bits per channel give the shift.
    const uint32_t srcBytes = surfaceBytesPerChannel(srcFormat), dstBytes = surfaceBytesPerChannel(dstFormat);
    const uint32_t srcBits = surfaceBitsPerChannel(srcFormat), dstBits = surfaceBitsPerChannel(dstFormat);
    const Words s = wordsOf(src, srcPitch), d = wordsOf(dst, dstPitch);

    if (srcBytes == 2 && dstBytes == 1) {
        // BitDepthConverter_Gray_16_8: x is a destination word.
        const uint32_t shift = srcBits - dstBits, maxOut = maxValueOf(dstFormat);
        launchKernel(
            label, gridFor(128, w, h), kBlock,
            [=](const gpurt::ThreadIdx& t) {
                const Pos q = posOf(t);
                // A thread turns source words 2x and 2x + 1, two samples each, into the single
                // destination word x.
                if (4 * q.x >= w) return;
                // Guards the read of the second source word: with w = 5 the thread x = 1 reads
                // word 2 but not word 3, and the last two samples enter as 0.
                const bool second = 4 * q.x + 2 < w;
                for (uint64_t y = q.y0; y < q.y0 + kRowsPerThread && y < h; ++y) {
                    const uint32_t* in = s.row(y);
                    const uint32_t a = in[2 * q.x], b = second ? in[2 * q.x + 1] : 0;
                    const uint32_t v[4] = {a & 0xFFFFu, a >> 16, b & 0xFFFFu, b >> 16};
                    uint8_t out[4];
                    for (unsigned i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(narrowSample(v[i], shift, maxOut));
                    // The whole word is stored even at the right edge, so a destination row has to
                    // reach the next multiple of four bytes. With w = 5 the thread x = 1 writes
                    // bytes 4 to 7.
                    d.row(y)[q.x] = pack4(out);
                }
            },
            gpurt::streamLegacy);
    } else if (srcBytes == 1 && dstBytes == 2) {
        // BitDepthConverter_Gray_8_16: x is a source word.
        const uint32_t shift = dstBits - srcBits;
        launchKernel(
            label, gridFor(128, w, h), kBlock,
            [=](const gpurt::ThreadIdx& t) {
                const Pos q = posOf(t);
                // The grid is rounded up to whole blocks, so threads whose first pixel lies beyond
                // the width have to leave before they touch memory.
                if (4 * q.x >= w) return;
                for (uint64_t y = q.y0; y < q.y0 + kRowsPerThread && y < h; ++y) {
                    const uint32_t v = s.row(y)[q.x];
                    uint32_t* out = d.row(y);
                    // One source word widens into two: bytes 0 and 1 go to the low and high half
                    // of word 2x, bytes 2 and 3 to word 2x + 1. Each widened sample has to fit 16
                    // bits for the OR to keep the halves apart.
                    out[2 * q.x] = widenSample(byteOf(v, 0), shift) | (widenSample(byteOf(v, 1), shift) << 16);
                    // Skips the second word if neither of its pixels is in the image: with w = 6
                    // the thread x = 1 writes word 2 and leaves word 3 alone.
                    if (4 * q.x + 2 < w)
                        out[2 * q.x + 1] = widenSample(byteOf(v, 2), shift) | (widenSample(byteOf(v, 3), shift) << 16);
                }
            },
            gpurt::streamLegacy);
    } else {
        checkKernelLaunch(label);
    }
    return 0;
}

// Changes the depth between formats that both use two bytes a sample. Layout stays the same, so
// each plane is an independent word-by-word launch: three for a planar source, one for gray.
int launchBitDepthConverter16to16(uint32_t srcFormat, uint32_t dstFormat, const void* src0, const void* src1,
                                  const void* src2, uint32_t srcPitch, void* dst0, void* dst1, void* dst2,
                                  uint32_t dstPitch, uint32_t w, uint32_t h) {
    constexpr const char* label = "GPUBitDepthConverter16to16";
    const uint32_t srcBits = surfaceBitsPerChannel(srcFormat), dstBits = surfaceBitsPerChannel(dstFormat);
    const bool up = dstBits > srcBits;
    // Takes the difference in the direction that cannot wrap below zero. Equal depths leave up
    // false and give a shift of 0 on the narrowing path.
    const uint32_t shift = up ? dstBits - srcBits : srcBits - dstBits;
    const uint32_t maxOut = maxValueOf(dstFormat);
    // Words in a row at two bytes a sample, rounded up: w = 5 gives (10 + 3) / 4 = 3. The high
    // half of that last word is a sample beyond the image, and it is converted and stored as well.
    const uint64_t rowWords = (2 * uint64_t(w) + 3) / 4;
    const bool planar = surfaceIsPlanar(srcFormat);
    // Tested ahead of the loop, so that a missing plane raises before any plane has been launched.
    // A gray source uses dst0 only and passes without the other two.
    if (planar && (dst1 == nullptr || dst2 == nullptr)) orvaRaise(ORVA_INTERNAL_ERROR, "BitDepthConverter16_16", 90);

    const void* srcs[3] = {src0, src1, src2};
    void* dsts[3] = {dst0, dst1, dst2};
    for (unsigned plane = 0; plane < (planar ? 3u : 1u); ++plane) {
        // The views are made anew for each plane and captured by value, so each launch keeps the
        // pointers of its own plane.
        const Words s = wordsOf(srcs[plane], srcPitch), d = wordsOf(dsts[plane], dstPitch);
        launchKernel(
            label, gridFor(64, w, h), kBlock,
            [=](const gpurt::ThreadIdx& t) {
                const Pos q = posOf(t);
                if (q.x >= rowWords) return;
                for (uint64_t y = q.y0; y < q.y0 + kRowsPerThread && y < h; ++y) {
                    const uint32_t v = s.row(y)[q.x];
                    const uint32_t lo = v & 0xFFFFu, hi = v >> 16;
                    d.row(y)[q.x] = up ? widenSample(lo, shift) | (widenSample(hi, shift) << 16)
                                       : narrowSample(lo, shift, maxOut) | (narrowSample(hi, shift, maxOut) << 16);
                }
            },
            gpurt::streamLegacy);
    }
    return 0;
}
