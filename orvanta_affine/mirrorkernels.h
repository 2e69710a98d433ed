// Flop (each row reversed) and rotation by 180 degrees (rows reversed and in
// reverse order) of one image plane: one kernel template for both, and the
// row routine they share.
//
// Destination pixel i of a row is source pixel width-1-i of its row; the
// bytes after the row's last pixel, up to the end of the destination pitch,
// are 0.  The 12-bit instance for even widths keeps only the low 12 bits of
// every sample.
//
// Blocks own whole destination words: block column bx holds the mirror
// image of the source words of its chunk (WordsPerBlock words from word
// WordsPerBlock * bx), so every destination word is written by one block.
// The blocks share nothing, so a run of blocks along a grid row is computed
// row by row across the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "core/cpudispatch.h"
#include "core/orvaexception.h"
#include "core/streamglobal.h"
#include "geometrylaunch.h"

struct MirrorArgs {
    const uint8_t* src;
    uint32_t sPW;  // source pitch in 32-bit words
    uint8_t* dst;
    uint32_t dPW;  // destination pitch in 32-bit words
    uint32_t width;   // pixels
    uint32_t height;  // rows
};

namespace mirrordetail {

#if defined(__x86_64__) && defined(__GNUC__)
using ::cpuHasSsse3;

// Byte-shuffle masks reversing the order of 16 pixels of E bytes held in
// E vectors: output vector j takes from source vector v the lanes of
// masks[j][v] (0x80: none).
template <unsigned E>
struct ReverseMasks {
    alignas(16) uint8_t m[E][E][16];
    constexpr ReverseMasks() : m{} {
        for (unsigned j = 0; j < E; ++j)
            for (unsigned b = 0; b < 16; ++b) {
                const unsigned o = 16 * j + b, from = E * (15 - o / E) + o % E;
                for (unsigned v = 0; v < E; ++v) m[j][v][b] = from / 16 == v ? uint8_t(from % 16) : uint8_t(0x80);
            }
    }
};

// Destination pixels [p0, p1) of a mirrored row, 16 at a time; returns the
// first pixel not written.
template <unsigned E, bool Mask12>
__attribute__((target("ssse3"))) uint32_t mirrorPixelsSsse3(const uint8_t* s, uint32_t width, uint8_t* d, uint32_t p0,
                                                            uint32_t p1) {
    static constexpr ReverseMasks<E> masks{};
    __m128i m[E][E];
    for (unsigned j = 0; j < E; ++j)
        for (unsigned v = 0; v < E; ++v) m[j][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.m[j][v]));
    const __m128i keep12 = _mm_set1_epi16(0x0FFF);
    uint32_t p = p0;
    for (; p + 16 <= p1; p += 16) {
        // Source pixels width-16-p .. width-1-p, in reverse order.
        const uint8_t* from = s + uint64_t(width - 16 - p) * E;
        __m128i in[E];
        for (unsigned v = 0; v < E; ++v) in[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * v));
        for (unsigned j = 0; j < E; ++j) {
            __m128i out = _mm_shuffle_epi8(in[0], m[j][0]);
            for (unsigned v = 1; v < E; ++v) out = _mm_or_si128(out, _mm_shuffle_epi8(in[v], m[j][v]));
            if (Mask12) out = _mm_and_si128(out, keep12);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + uint64_t(p) * E + 16 * j), out);
        }
    }
    return p;
}
#endif

// Destination bytes [b0, b1) of a mirrored row; b0 is pixel-aligned.
template <unsigned E, bool Mask12>
inline void mirrorRowSpan(const uint8_t* s, uint32_t width, uint8_t* d, uint64_t b0, uint64_t b1) {
    const uint64_t pixelEnd = uint64_t(width) * E;
    const uint64_t copyEnd = b1 < pixelEnd ? b1 : pixelEnd;
    if (b0 < copyEnd) {
        uint32_t p0 = uint32_t(b0 / E);
        const uint32_t p1 = uint32_t(copyEnd / E);
#if defined(__x86_64__) && defined(__GNUC__)
        if (cpuHasSsse3()) p0 = mirrorPixelsSsse3<E, Mask12>(s, width, d, p0, p1);
#endif
        const uint8_t* from = s + uint64_t(width - 1) * E;  // source pixel width-1
        for (uint32_t p = p0; p < p1; ++p) {
            const uint8_t* q = from - ptrdiff_t(p) * E;
            uint8_t* o = d + uint64_t(p) * E;
            if constexpr (E == 2) {
                uint16_t v;
                std::memcpy(&v, q, 2);
                if (Mask12) v &= 0x0FFF;
                std::memcpy(o, &v, 2);
            } else {
                for (unsigned k = 0; k < E; ++k) o[k] = q[k];
            }
        }
    }
    const uint64_t z0 = b0 > pixelEnd ? b0 : pixelEnd;
    if (z0 < b1) std::memset(d + z0, 0, size_t(b1 - z0));
}

}  // namespace mirrordetail

// E bytes per pixel (1 gray, 2 16-bit, 3 RGB8); Rotate180 writes row y to
// row height-1-y; a block covers WordsPerBlock source words of RowsPerBlock
// rows.  Shared: the block's shared-memory bytes.
template <unsigned E, bool Mask12, bool Rotate180, unsigned WordsPerBlock, unsigned RowsPerBlock, size_t Shared>
struct MirrorRowsKernel {
    static constexpr unsigned wordsPerBlock = WordsPerBlock, rowsPerBlock = RowsPerBlock;
    static constexpr size_t sharedBytes = Shared;
    MirrorArgs a;

    // The blocks [bx, bx + count) of one grid row: their destination words
    // mirror source words [WordsPerBlock bx, WordsPerBlock (bx + count)).
    void operator()(const gpurt::BlockIdx& b, unsigned count) const {
        // 8- and 16-bit rows end at word dPW; RGB8 rows are mirrored in
        // groups of 3 words (4 pixels), the last group ending at word
        // 3 ceil(width / 4).
        const int64_t end = E == 3 ? 3 * ((int64_t(a.width) + 3) / 4) : int64_t(a.dPW);
        const int64_t firstSource = int64_t(b.blockIdx.x) * WordsPerBlock;
        int64_t j0 = end - firstSource - int64_t(count) * WordsPerBlock, j1 = end - firstSource;
        if (j0 < 0) j0 = 0;
        if (j1 > int64_t(a.dPW)) j1 = a.dPW;
        if (j0 >= j1) return;
        const uint64_t sP = uint64_t(a.sPW) * 4, dP = uint64_t(a.dPW) * 4;
        const uint32_t y0 = b.blockIdx.y * RowsPerBlock;
        const uint32_t y1 = y0 + RowsPerBlock < a.height ? y0 + RowsPerBlock : a.height;
        for (uint32_t y = y0; y < y1; ++y) {
            const uint32_t out = Rotate180 ? a.height - 1 - y : y;
            mirrordetail::mirrorRowSpan<E, Mask12>(a.src + uint64_t(y) * sP, a.width, a.dst + uint64_t(out) * dP,
                                                   uint64_t(j0) * 4, uint64_t(j1) * 4);
        }
    }
};

// The kernels of the flop and rotation-180 launchers.  The Rem forms serve
// rows that do not fill whole words; they never mask.
template <unsigned BX, unsigned BY, unsigned ROWS>
using FlopGrayKernel = MirrorRowsKernel<1, false, false, BX, BY * ROWS, 0>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using FlopGrayRemKernel = MirrorRowsKernel<1, false, false, BX, BY * ROWS, 0>;
template <unsigned BITS, unsigned BX, unsigned BY, unsigned ROWS>
using FlopKernel16 = MirrorRowsKernel<2, BITS == 12, false, BX, BY * ROWS, 0>;
template <unsigned BITS, unsigned BX, unsigned BY, unsigned ROWS>
using FlopRemKernel16 = MirrorRowsKernel<2, false, false, BX, BY * ROWS, 0>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using FlopColorKernel = MirrorRowsKernel<3, false, false, 3 * BX, BY * ROWS, BY * 96 * 4>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using FlopColorRemKernel = MirrorRowsKernel<3, false, false, 3 * BX, BY * ROWS, BY * 99 * 4>;

template <unsigned BX, unsigned BY, unsigned ROWS>
using Rotate180GrayKernel = MirrorRowsKernel<1, false, true, BX, BY * ROWS, 0>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using Rotate180GrayRemKernel = MirrorRowsKernel<1, false, true, BX, BY * ROWS, 0>;
template <unsigned BITS, unsigned BX, unsigned BY, unsigned ROWS>
using Rotate180Kernel16 = MirrorRowsKernel<2, BITS == 12, true, BX, BY * ROWS, 0>;
template <unsigned BITS, unsigned BX, unsigned BY, unsigned ROWS>
using Rotate180RemKernel16 = MirrorRowsKernel<2, false, true, BX, BY * ROWS, 0>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using Rotate180ColorKernel = MirrorRowsKernel<3, false, true, 3 * BX, BY * ROWS, BY * 96 * 4>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using Rotate180ColorRemKernel = MirrorRowsKernel<3, false, true, 3 * BX, BY * ROWS, BY * 99 * 4>;

// Queues one mirror kernel: grid ceil(sPW / wordsPerBlock) x
// ceil(height / rowsPerBlock) blocks of block threads; not checked here.
template <class Kernel>
inline void queueMirror(const char* name, gpurt::Dim3 block, const MirrorArgs& args) {
    const gpurt::Dim3 grid(divUp(args.sPW, Kernel::wordsPerBlock), divUp(args.height, Kernel::rowsPerBlock));
    gpurt::launchPerBlockRun(gpurt::LaunchConfig{grid, block, Kernel::sharedBytes, globalStream(), name},
                             Kernel{args});
}

// The flop and rotation-180 launchers' common dispatch: the kernel by format
// and width, one launch per plane (planes 0, 1, 2 of formats 13 and 14), not
// checked here.  A format without a kernel raises 14 from file at line.
template <bool Rotate180>
void queueMirrorPlanes(uint32_t format, const GeometryPlanes& p, uint32_t sPW, uint32_t dPW, uint32_t width,
                       uint32_t height, const char* file, uint32_t line) {
    const uint32_t planes = geometryPlanes(format);
    if (planes == 0) orvaRaise(ORVA_INTERNAL_ERROR, file, line);
    const bool twelve = format == ORVA_I12 || format == ORVA_RGB12_PLANAR;
    for (uint32_t i = 0; i < planes; ++i) {
        const MirrorArgs a{p.src[i], sPW, p.dst[i], dPW, width, height};
        const gpurt::Dim3 line256(256, 1);
        if (format == ORVA_I8) {
            if (width % 4 == 0) {
                if (Rotate180) queueMirror<Rotate180GrayKernel<256, 1, 8>>("Rotate180GrayKernel", line256, a);
                else queueMirror<FlopGrayKernel<256, 1, 8>>("FlopGrayKernel", line256, a);
            } else {
                if (Rotate180) queueMirror<Rotate180GrayRemKernel<256, 1, 8>>("Rotate180GrayRemKernel", line256, a);
                else queueMirror<FlopGrayRemKernel<256, 1, 8>>("FlopGrayRemKernel", line256, a);
            }
        } else if (format == ORVA_RGB8) {
            if (Rotate180) {
                if (width % 4 == 0)
                    queueMirror<Rotate180ColorKernel<32, 32, 1>>("Rotate180ColorKernel", gpurt::Dim3(32, 32), a);
                else
                    queueMirror<Rotate180ColorRemKernel<32, 32, 1>>("Rotate180ColorRemKernel", gpurt::Dim3(32, 32), a);
            } else {
                if (width % 4 == 0)
                    queueMirror<FlopColorKernel<32, 4, 8>>("FlopColorKernel", gpurt::Dim3(32, 4), a);
                else
                    queueMirror<FlopColorRemKernel<32, 4, 8>>("FlopColorRemKernel", gpurt::Dim3(32, 4), a);
            }
        } else if (width % 2 == 0) {
            if (Rotate180) {
                if (twelve) queueMirror<Rotate180Kernel16<12, 256, 1, 8>>("Rotate180Kernel16", line256, a);
                else queueMirror<Rotate180Kernel16<16, 256, 1, 8>>("Rotate180Kernel16", line256, a);
            } else {
                if (twelve) queueMirror<FlopKernel16<12, 256, 1, 8>>("FlopKernel16", line256, a);
                else queueMirror<FlopKernel16<16, 256, 1, 8>>("FlopKernel16", line256, a);
            }
        } else {
            if (Rotate180) queueMirror<Rotate180RemKernel16<16, 256, 1, 8>>("Rotate180RemKernel16", line256, a);
            else queueMirror<FlopRemKernel16<16, 256, 1, 8>>("FlopRemKernel16", line256, a);
        }
    }
}
