// Rotations by 90 degrees of one image plane, left or right, optionally with
// every output row reversed ("flopped", the two transposes).  The kernels are
// templates visible to every component that rotates planes: the affine
// component's rotations and the resizer's transposes between its passes are
// instances of the same routine.
//
// A block of BX x BY threads moves a tile of 4 BX x 4 BY source pixels:
// tile (blockIdx.x, blockIdx.y) holds source columns 4 BX blockIdx.x ...
// Each block writes whole destination words only, so no two blocks write the
// same word: the tile rows are counted from the top (left rotation) or the
// bottom (right rotation) of the image, and the flopped forms shift them so
// that the groups of pixels sharing a destination word end at the image's
// last row.  The bytes of a destination row after its last pixel, up to the
// end of its pitch, are written as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/streamglobal.h"

// Source pixel (x, y) of a w x h plane goes to destination (column, row):
//   left (y, w-1-x), left flopped (h-1-y, w-1-x),
//   right (h-1-y, x), right flopped (y, x).
// The destination rows are h pixels long, dPW words apart.
struct Rotate90Args {
    const uint8_t* src;
    uint32_t sPW;  // source pitch in 32-bit words
    uint8_t* dst;
    uint32_t dPW;  // destination pitch in 32-bit words
    uint32_t width;   // source width in pixels
    uint32_t height;  // source height in rows
};

namespace rotate90detail {

template <unsigned E>
struct Pixel {
    uint8_t b[E];
};

// Copies n pixels of E bytes, reading src with a stride of srcStep bytes
// (positive or negative) and writing dst contiguously.
template <unsigned E>
inline void gatherColumn(const uint8_t* src, ptrdiff_t srcStep, uint8_t* dst, uint32_t n) {
    if constexpr (E == 1) {
        for (uint32_t i = 0; i < n; ++i) dst[i] = src[ptrdiff_t(i) * srcStep];
    } else if constexpr (E == 2) {
        for (uint32_t i = 0; i < n; ++i) std::memcpy(dst + 2 * i, src + ptrdiff_t(i) * srcStep, 2);
    } else {
        for (uint32_t i = 0; i < n; ++i) std::memcpy(dst + E * i, src + ptrdiff_t(i) * srcStep, E);
    }
}

}  // namespace rotate90detail

// The tile of block (bx, by).  E: bytes per pixel (1, 2 or 3).
template <unsigned E, bool Right, bool Flopped, unsigned TileW, unsigned TileH>
inline void rotate90Tile(const gpurt::BlockIdx& b, const Rotate90Args& a) {
    static_assert(E == 1 || E == 2 || E == 3, "1-, 2- or 3-byte pixels");
    const uint32_t w = a.width, h = a.height;
    const uint64_t sP = uint64_t(a.sPW) * 4, dP = uint64_t(a.dPW) * 4;
    // Source columns of the tile, i.e. destination rows.
    const uint32_t x0 = b.blockIdx.x * TileW;
    if (x0 >= w) return;
    const uint32_t x1 = x0 + TileW < w ? x0 + TileW : w;
    // Destination columns of the tile.  Pixels sharing a destination word:
    // 4 of 1 byte, 2 of 2 bytes, 4 of 3 bytes (3 words).
    constexpr uint32_t group = E == 2 ? 2 : 4;
    int64_t c0, c1;
    if (!Flopped) {
        c0 = int64_t(b.blockIdx.y) * TileH;
        c1 = c0 + TileH;
    } else {
        const uint32_t shift = (group - h % group) % group;
        c1 = int64_t(h) + shift - int64_t(b.blockIdx.y) * TileH;
        c0 = c1 - TileH;
    }
    if (c0 < 0) c0 = 0;
    if (c1 > int64_t(h)) c1 = h;
    if (c0 >= c1) return;
    const uint32_t n = uint32_t(c1 - c0);
    // Destination column c takes source row c (left, right flopped) or
    // h-1-c (left flopped, right).
    constexpr bool reversed = Right != Flopped;
    const uint32_t yFirst = reversed ? h - 1 - uint32_t(c0) : uint32_t(c0);
    const ptrdiff_t step = reversed ? -ptrdiff_t(sP) : ptrdiff_t(sP);
    // The tile holding the row's last pixel also writes the row's padding.
    const uint64_t padFrom = uint64_t(h) * E;
    const bool writesPad = uint32_t(c1) == h && padFrom < dP;
    for (uint32_t x = x0; x < x1; ++x) {
        const uint32_t row = Right ? x : w - 1 - x;
        uint8_t* d = a.dst + uint64_t(row) * dP;
        rotate90detail::gatherColumn<E>(a.src + uint64_t(yFirst) * sP + uint64_t(x) * E, step,
                                        d + uint64_t(c0) * E, n);
        if (writesPad) std::memset(d + padFrom, 0, size_t(dP - padFrom));
    }
}

// One kernel type per pixel size and direction; the names below are the
// instances the affine launchers use.  A pass of another component that
// rotates a plane of E-byte pixels names its own instance, e.g.
//   template <unsigned BX, unsigned BY, unsigned E>
//   using TransposeLeft = Rotate90Kernel<E, false, BX, BY, false>;
// and queues it with queueRotate90<TransposeLeft<16, 16, 1>>(name,
// {input, input pitch / 4, output, output pitch / 4, a, b}), a x b being
// the input's width and height, then checks with its own label.
template <unsigned E, bool Right, unsigned BX, unsigned BY, bool Flopped>
struct Rotate90Kernel {
    static constexpr unsigned tileW = 4 * BX, tileH = 4 * BY;
    // The shared tile of the kernel: one spare word per row.
    static constexpr size_t sharedBytes = E == 3 ? size_t(tileH) * 49 * 4 : size_t(tileH) * 33 * 4;
    Rotate90Args args;
    void operator()(const gpurt::BlockIdx& b) const { rotate90Tile<E, Right, Flopped, tileW, tileH>(b, args); }
};

template <unsigned BX, unsigned BY, bool flopped>
using Rotate90LeftGrayKernel = Rotate90Kernel<1, false, BX, BY, flopped>;
template <unsigned BX, unsigned BY, bool flopped>
using Rotate90RightGrayKernel = Rotate90Kernel<1, true, BX, BY, flopped>;
template <unsigned BX, unsigned BY, bool flopped>
using Rotate90Left16Kernel = Rotate90Kernel<2, false, BX, BY, flopped>;
template <unsigned BX, unsigned BY, bool flopped>
using Rotate90Right16Kernel = Rotate90Kernel<2, true, BX, BY, flopped>;
template <unsigned BX, unsigned BY, bool flopped>
using Rotate90LeftColorKernel = Rotate90Kernel<3, false, BX, BY, flopped>;
template <unsigned BX, unsigned BY, bool flopped>
using Rotate90RightColorKernel = Rotate90Kernel<3, true, BX, BY, flopped>;

// Queues one rotation kernel on the calling thread's stream: grid
// ceil(width / tileW) x ceil(height / tileH) blocks of BX x BY threads.  The
// launch is not checked here: the caller checks after its last launch
// (checkKernelLaunch with its own label).  name is the kernel's name.
template <class Kernel>
inline void queueRotate90(const char* name, const Rotate90Args& args) {
    const gpurt::Dim3 grid(divUp(args.width, Kernel::tileW), divUp(args.height, Kernel::tileH));
    const gpurt::Dim3 block(Kernel::tileW / 4, Kernel::tileH / 4);
    gpurt::launchPerBlock(gpurt::LaunchConfig{grid, block, Kernel::sharedBytes, globalStream(), name},
                          Kernel{args});
}
