// The crop kernels and their launcher.
#include <cstring>

#include "core/orvaexception.h"
#include "core/streamglobal.h"
#include "core/surfaceformat.h"
#include "crop.h"
#include "orvanta_affine/geometrylaunch.h"
#include "orvanta_affine/rowcopy.h"

namespace {

struct CropArgs {
    const uint8_t* src;
    uint32_t sPW;  // source pitch in words
    uint8_t* dst;
    uint32_t dPW;  // destination pitch in words: the row length copied
    uint64_t left;  // first source byte of the rectangle's rows
    uint32_t top;   // first source row
    uint32_t rows;
};

// Destination word j of row r is the 4 source bytes from byte left + 4j of
// row top + r: the whole destination pitch is copied, so the bytes after
// the rectangle are those that follow it in its source row.  Bytes past the
// end of the source pitch read as 0.  A block covers WORDS words of ROWS
// rows.
template <unsigned WORDS, unsigned ROWS, size_t SHARED>
struct CropRowsKernel {
    static constexpr unsigned wordsPerBlock = WORDS, rowsPerBlock = ROWS;
    static constexpr size_t sharedBytes = SHARED;
    CropArgs a;
    // The blocks [bx, bx + count) of one grid row, row by row.
    void operator()(const gpurt::BlockIdx& b, unsigned count) const {
        const uint64_t j0 = uint64_t(b.blockIdx.x) * WORDS;
        if (j0 >= a.dPW) return;
        const uint64_t j1 = j0 + uint64_t(count) * WORDS < a.dPW ? j0 + uint64_t(count) * WORDS : a.dPW;
        const uint64_t sP = uint64_t(a.sPW) * 4, dP = uint64_t(a.dPW) * 4;
        const uint64_t from = a.left + 4 * j0, to = a.left + 4 * j1;  // source bytes of the span
        const uint64_t inRow = to < sP ? to : sP;  // end of the bytes inside the source pitch
        const uint64_t zeroFrom = inRow > from ? inRow : from;
        const bool stream = dP * a.rows >= kStreamOutputBytes;
        const uint32_t r0 = b.blockIdx.y * ROWS;
        const uint32_t r1 = r0 + ROWS < a.rows ? r0 + ROWS : a.rows;
        for (uint32_t r = r0; r < r1; ++r) {
            const uint8_t* s = a.src + uint64_t(a.top + r) * sP;
            uint8_t* d = a.dst + uint64_t(r) * dP + 4 * j0;
            if (from < inRow) copyRow(d, s + from, size_t(inRow - from), stream);
            if (zeroFrom < to) std::memset(d + (zeroFrom - from), 0, size_t(to - zeroFrom));
        }
        if (stream) streamFence();
    }
};

// The three kernels, <block width, block height, words per thread>: the
// aligned copy covers 128 words a block, the realigning ones 124.
template <unsigned BX, unsigned BY, unsigned WPT>
using CropKernel = CropRowsKernel<BX * WPT, BY, 0>;
template <unsigned BX, unsigned BY, unsigned WPT>
using CropKernelRem = CropRowsKernel<(BX - 1) * WPT, BY, BY * 32 * 4>;
template <unsigned BX, unsigned BY, unsigned WPT>
using CropKernelRem16 = CropRowsKernel<(BX - 1) * WPT, BY, BY * 32 * 4>;

template <class Kernel>
void queueCrop(const char* name, const CropArgs& a) {
    const gpurt::Dim3 grid(divUp(a.dPW, Kernel::wordsPerBlock), divUp(a.rows, Kernel::rowsPerBlock));
    gpurt::launchPerBlockRun(
        gpurt::LaunchConfig{grid, gpurt::Dim3(32, 32), Kernel::sharedBytes, globalStream(), name}, Kernel{a});
}

}  // namespace

void launchCrop(uint32_t format, const GeometryPlanes& planes, uint32_t srcPitch, uint32_t, uint32_t x, uint32_t y,
                uint32_t dPW, uint32_t croppedHeight) {
    uint32_t n = 0;
    if (format <= ORVA_RGB8) n = 1;
    else if (surfaceIsPlanar(format)) n = 3;
    else orvaRaise(ORVA_INTERNAL_ERROR, "cropKernelCode", 364);
    const uint32_t sPW = srcPitch / 4;
    for (uint32_t i = 0; i < n; ++i) {
        CropArgs a{planes.src[i], sPW, planes.dst[i], dPW, 0, y, croppedHeight};
        if (format == ORVA_I8 || format == ORVA_RGB8) {
            a.left = uint64_t(x) * surfaceChannels(format);  // bytes
            if (a.left % 4 == 0) queueCrop<CropKernel<32, 32, 4>>("CropKernel", a);
            else queueCrop<CropKernelRem<32, 32, 4>>("CropKernelRem", a);
        } else {
            a.left = uint64_t(x) * 2;
            if (x % 2 == 0) queueCrop<CropKernel<32, 32, 4>>("CropKernel", a);
            else queueCrop<CropKernelRem16<32, 32, 4>>("CropKernelRem16", a);
        }
    }
    checkKernelLaunch("Crop");
}
