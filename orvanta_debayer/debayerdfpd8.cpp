// DFPD for 8-bit sources: one kernel keeps every intermediate value of a
// block in its own tile.
#include <algorithm>

#include "core/streamglobal.h"
#include "debayerdfpd.h"
#include "dfpd.h"

// Placement tag of the 8-bit kernel's block tile.
struct BottomLeftBlock {};

// A block computes 128 x 16 output pixels with a 6-pixel margin; J is the
// byte shift of the output row (3 when the pattern's red column is odd).
template <class Placement, uint64_t blockWidth, uint64_t blockRows, uint64_t halo, uint32_t J>
struct menonKernelBGR {
    static_assert(halo == 6 && (J == 0 || J == 3), "DFPD tile");
    static constexpr int x = J == 3 ? 1 : 0;
    static constexpr int TW = int(blockWidth + 2 * halo), TH = int(blockRows + 2 * halo);
    const uint32_t* src;
    uint64_t srcPitch;  // bytes
    uint8_t* dst;
    uint64_t dstPitch;  // bytes
    uint64_t W, H;
    uint32_t y;

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b.blockIdx.x, b.blockIdx.y); });
    }
    inline ORVA_BODY_INLINE void body(int64_t bx, int64_t by) const {
        const int64_t width = int64_t(W) - 12 - x, height = int64_t(H) - 12 - y;
        // Output pixel (X, Y) is padded (X + 6 + x, Y + 6 + y), tile (X + 6 + x - 128 bx, Y + 6 + y - 16 by).
        const int64_t X0 = std::max<int64_t>(int64_t(blockWidth) * bx - x, 0);
        const int64_t X1 = std::min<int64_t>(int64_t(blockWidth) * (bx + 1) - x, width);
        const int64_t Y0 = std::max<int64_t>(int64_t(blockRows) * by - y, 0);
        const int64_t Y1 = std::min<int64_t>(int64_t(blockRows) * (by + 1) - y, height);
        if (X0 >= X1 || Y0 >= Y1) return;

        DfpdTile<255, TW, TH> t;
        t.tx0 = int64_t(blockWidth) * bx;
        t.ty0 = int64_t(blockRows) * by;
        t.redColumn = 0;
        const int dx = int(6 + x - t.tx0), dy = int(6 + y - t.ty0);
        const TileRect out{int(X0) + dx, int(Y0) + dy, int(X1) + dx, int(Y1) + dy};
        t.load(reinterpret_cast<const uint8_t*>(src), srcPitch, W, H, out.grown(6));
        t.estimates(out.grown(4));
        t.classify(out.grown(2));
        t.hats(out.grown(1));

        int R[blockWidth], G[blockWidth], B[blockWidth];
        const InterleavedRgb8Out<> o{dst, dstPitch};
        const int n = out.x1 - out.x0;
        for (int j = out.y0; j < out.y1; ++j) {
            t.outputRow(j, out.x0, n, R, G, B);
            o.row(uint32_t(j - dy), uint32_t(X0), uint32_t(n), R, G, B);
        }
    }
};

namespace {

struct Dfpd8Launch {
    DebayerImageDesc src;
    DebayerImageDesc dst;
};

template <uint32_t J>
void launchDfpd8(const Dfpd8Launch& p, uint32_t y) {
    using K = menonKernelBGR<BottomLeftBlock, 128, 16, 6, J>;
    const gpurt::Dim3 grid(divUp(p.src.width - 12, 128), divUp(p.src.height - 12, 16));
    K k{reinterpret_cast<const uint32_t*>(p.src.data), p.src.pitch, p.dst.data, p.dst.pitch,
        p.src.width, p.src.height, y};
    launchBlockKernel("GPUMenonDebayer8Bit", grid, gpurt::Dim3(256), 12000, k);
}

}  // namespace

template <class Trait, int M>
void orvaDFPD8<Trait, M>::runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) {
    const Dfpd8Launch p{*src, *dst};
    switch (pattern) {
        case ORVA_BAYER_RGGB: launchDfpd8<0>(p, 0); break;
        case ORVA_BAYER_BGGR: launchDfpd8<3>(p, 1); break;
        case ORVA_BAYER_GBRG: launchDfpd8<0>(p, 1); break;
        case ORVA_BAYER_GRBG: launchDfpd8<3>(p, 0); break;
        default:
            traceLine("Unsupported bayer format");
            orvaRaise(ORVA_UNSUPPORTED_FORMAT, "debayerdfpd8", 45);
    }
}

template class orvaDFPD8<SurfaceTrait<0>, ORVA_DFPD>;
