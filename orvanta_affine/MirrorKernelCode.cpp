// Flip and flop: the mirror launcher, the flop launcher and the flip kernel.
#include <cstring>

#include "core/orvaexception.h"
#include "core/streamglobal.h"
#include "geometrylaunch.h"
#include "mirrorkernels.h"
#include "rowcopy.h"

namespace {

// Flip: word column x of source row y goes unchanged to destination row
// height-1-y.  Whole pitch words travel, so the bytes after a row's last
// pixel go with it.  A block covers WORDS words of BY x ROWS rows.
template <unsigned BX, unsigned BY, unsigned WORDS, unsigned ROWS>
struct FlipKernel {
    static constexpr unsigned wordsPerBlock = WORDS, rowsPerBlock = BY * ROWS;
    MirrorArgs a;
    // The blocks [bx, bx + count) of one grid row, row by row.
    void operator()(const gpurt::BlockIdx& b, unsigned count) const {
        // Words are copied where both rows have them.
        const uint32_t words = a.sPW < a.dPW ? a.sPW : a.dPW;
        const uint64_t x0 = uint64_t(b.blockIdx.x) * WORDS;
        if (x0 >= words) return;
        const uint64_t x1 = x0 + uint64_t(count) * WORDS < words ? x0 + uint64_t(count) * WORDS : words;
        const uint32_t y0 = b.blockIdx.y * rowsPerBlock;
        const uint32_t y1 = y0 + rowsPerBlock < a.height ? y0 + rowsPerBlock : a.height;
        const bool stream = uint64_t(a.dPW) * 4 * a.height >= kStreamOutputBytes;
        for (uint32_t y = y0; y < y1; ++y)
            copyRow(a.dst + (uint64_t(a.height - 1 - y) * a.dPW + x0) * 4, a.src + (uint64_t(y) * a.sPW + x0) * 4,
                    size_t(x1 - x0) * 4, stream);
        if (stream) streamFence();
    }
};

}  // namespace

void launchFlop(uint32_t format, const GeometryPlanes& planes, uint32_t sPW, uint32_t dPW, uint32_t width,
                uint32_t height) {
    queueMirrorPlanes<false>(format, planes, sPW, dPW, width, height, "MirrorKernelCode", 393);
}

void launchMirror(uint32_t format, uint32_t type, const GeometryPlanes& planes, uint32_t srcPitch,
                  uint32_t dstPitch, uint32_t width, uint32_t height) {
    if (srcPitch % 4 != 0) orvaRaise(ORVA_UNAPPLICABLE_OPERATION, "MirrorKernelCode", 417);
    const uint32_t sPW = srcPitch / 4, dPW = dstPitch / 4;
    if (type == ORVA_AFFINE_FLOP) {
        launchFlop(format, planes, sPW, dPW, width, height);
    } else if (type == ORVA_AFFINE_FLIP) {
        const uint32_t n = geometryPlanes(format);
        if (n == 0) orvaRaise(ORVA_INTERNAL_ERROR, "MirrorKernelCode", 110);
        using Flip = FlipKernel<32, 8, 64, 4>;
        const gpurt::Dim3 grid(divUp(sPW, Flip::wordsPerBlock), divUp(height, Flip::rowsPerBlock));
        for (uint32_t i = 0; i < n; ++i)
            gpurt::launchPerBlockRun(gpurt::LaunchConfig{grid, gpurt::Dim3(32, 8), 0, globalStream(), "FlipKernel"},
                                     Flip{{planes.src[i], sPW, planes.dst[i], dPW, width, height}});
    } else {
        orvaRaise(ORVA_INTERNAL_ERROR, "MirrorKernelCode", 443);
    }
    checkKernelLaunch("Mirror");
}
