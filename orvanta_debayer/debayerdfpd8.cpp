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
    MirroredImage<uint8_t> image;  // the padded source as the block reads it

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b.blockIdx.x, b.blockIdx.y); });
    }
    // The tile's pairs: 4 of margin, then the block's 64 pairs, and 12 more
    // (the stages' margins in whole vectors).
    static constexpr int kMargin = 4, TP = 80, TR = int(blockRows + 2 * halo);
    using Tile = DfpdPairTile<uint8_t, 255, TP, TR>;

    inline ORVA_BODY_INLINE void body(int64_t bx, int64_t by) const {
        const int64_t width = int64_t(W) - 12 - x, height = int64_t(H) - 12 - y;
        // Output pixel (X, Y) is padded (X + 6 + x, Y + 6 + y); the block's
        // pixels start at padded column 128 bx + 6, row 16 by + 6.
        const int64_t Xb = int64_t(blockWidth) * bx - x;
        const int64_t X0 = std::max<int64_t>(Xb, 0), X1 = std::min<int64_t>(Xb + int64_t(blockWidth), width);
        const int64_t Y0 = std::max<int64_t>(int64_t(blockRows) * by - y, 0);
        const int64_t Y1 = std::min<int64_t>(int64_t(blockRows) * (by + 1) - y, height);
        if (X0 >= X1 || Y0 >= Y1) return;

        Tile t;
        t.tx0 = int64_t(blockWidth) * bx + 6 - 2 * kMargin;
        t.ty0 = int64_t(blockRows) * by;
        t.redColumn = 0;
        const int dy = int(6 + y - t.ty0);
        const int j0 = int(Y0) + dy, j1 = int(Y1) + dy;  // output rows of the tile
        constexpr int q0 = kMargin, q1 = kMargin + int(blockWidth) / 2;
        // The 128 bytes the next block adds to each row: three lines unless aligned.
        prefetchImageRows(image, t.ty0 + j0 - 6, t.ty0 + j1 + 6, t.tx0 + 2 * TP, 129);
        t.load(image, j0 - 6, j1 + 6);
        t.estimates(j0 - 4, j1 + 4);
        t.gradients(j0 - 4, j1 + 4, j1 + 2);
        t.classify(j0 - 2, j1 + 2);
        t.hats(j0 - 1, j1 + 1);

        // Whole rows of the block inside the image go straight to the
        // destination; the others through a line.
        const bool full = X0 == Xb && X1 == Xb + int64_t(blockWidth);
        const bool stream = full && x == 0 && streams();
        alignas(32) uint8_t line[3 * blockWidth];
        for (int j = j0; j < j1; ++j) {
            uint8_t* d = dst + uint64_t(j - dy) * dstPitch;
            uint8_t* o = full ? d + 3 * Xb : line;
            t.byKind(j, [&](auto first, auto red) ORVA_BODY_INLINE {
                for (int q = q0; q < q1; q += Tile::N) {
                    vi16x16 r1, g1, b1, r2, g2, b2;
                    t.template output<decltype(first)::value, decltype(red)::value>(j, q, r1, g1, b1, r2, g2, b2);
                    auto pack = [](const vi16x16& a, const vi16x16& c) ORVA_BODY_INLINE {
                        return (vu16x16)a | ((vu16x16)c << 8);
                    };
                    uint8_t* p = o + 6 * (q - q0);
                    if (stream) storeRgbPairs<true>(p, pack(r1, g1), pack(b1, r2), pack(g2, b2));
                    else storeRgbPairs<false>(p, pack(r1, g1), pack(b1, r2), pack(g2, b2));
                }
            });
            if (!full) std::memcpy(d + 3 * X0, line + 3 * (X0 - Xb), 3 * size_t(X1 - X0));
        }
        if (stream) streamFence();
    }
    // Large frames with 16-byte aligned rows.
    bool streams() const {
        const uint64_t bytes = dstPitch * (H - 12 - y);
        const uintptr_t a = reinterpret_cast<uintptr_t>(dst) | uintptr_t(dstPitch);
        return bytes >= kStreamOutputBytes && (a & 15) == 0;
    }
};

namespace {

struct Dfpd8Launch {
    DebayerImageDesc src;
    DebayerImageDesc dst;
    MirroredImage<uint8_t> image;
};

template <uint32_t J>
void launchDfpd8(const Dfpd8Launch& p, uint32_t y) {
    using K = menonKernelBGR<BottomLeftBlock, 128, 16, 6, J>;
    const gpurt::Dim3 grid(divUp(p.src.width - 12, 128), divUp(p.src.height - 12, 16));
    K k{reinterpret_cast<const uint32_t*>(p.src.data), p.src.pitch, p.dst.data, p.dst.pitch,
        p.src.width, p.src.height, y, p.image};
    launchBlockKernel("GPUMenonDebayer8Bit", grid, gpurt::Dim3(256), 12000, k);
}

}  // namespace

template <class Trait, int M>
void orvaDFPD8<Trait, M>::runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) {
    const Dfpd8Launch p{*src, *dst, this->image_};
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
