// DFPD for 8-bit sources: one kernel keeps every intermediate value of a
// block in its own tile.
#include <algorithm>

#include "core/streamglobal.h"
#include "debayerdfpd.h"
#include "dfpd.h"

// Placement tag of the 8-bit kernel's block tile.
struct BottomLeftBlock {};

// A block computes a strip of blockWidth x blockRows output pixels with a 6-pixel
// margin; J is the byte shift of the output row (3 when the pattern's red
// column is odd).
template <class Placement, uint64_t blockWidth, uint64_t blockRows, uint64_t halo, uint32_t J>
struct menonKernelBGR {
    static_assert(halo == 6 && (J == 0 || J == 3), "DFPD tile");
    static constexpr int x = J == 3 ? 1 : 0;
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
    // The tile's pairs: 4 of margin, then the block's pairs, and 12 more
    // (the stages' margins in whole vectors).  The block walks down its
    // rows, every stage one row a step; the tile is a ring of the 8 rows
    // the stages still read
    // (16 of the samples).
    static constexpr int kMargin = 4, TP = int(blockWidth) / 2 + 16;
    static_assert(blockWidth % 32 == 0, "whole vectors of pairs");
    using Tile = DfpdPairTile<uint8_t, 255, TP, 8, true, 16>;

    inline ORVA_BODY_INLINE void body(int64_t bx, int64_t by) const {
        const int64_t width = int64_t(W) - 12 - x, height = int64_t(H) - 12 - y;
        // Output pixel (X, Y) is padded (X + 6 + x, Y + 6 + y); the block's
        // pixels start at padded column blockWidth bx + 6, row blockRows by + 6.
        const int64_t Xb = int64_t(blockWidth) * bx - x;
        const int64_t X0 = std::max<int64_t>(Xb, 0), X1 = std::min<int64_t>(Xb + int64_t(blockWidth), width);
        const int64_t Y0 = std::max<int64_t>(int64_t(blockRows) * by - y, 0);
        const int64_t Y1 = std::min<int64_t>(int64_t(blockRows) * (by + 1) - y, height);
        if (X0 >= X1 || Y0 >= Y1) return;

        Tile t;
        t.clearEdges();
        t.tx0 = int64_t(blockWidth) * bx + 6 - 2 * kMargin;
        t.ty0 = int64_t(blockRows) * by;
        t.redColumn = 0;
        const int dy = int(6 + y - t.ty0);
        const int j0 = int(Y0) + dy, j1 = int(Y1) + dy;  // output rows of the tile
        constexpr int q0 = kMargin;

        // Vectors [ka, kb) of a row, whose P pixels lie inside the image, go
        // straight to the destination (streamed for large frames when the
        // red column is even); those at the image's edges through a line.
        constexpr int P = 2 * Tile::N, K = int(blockWidth) / P;
        const int ka = int(X0 - Xb + P - 1) / P, kb = std::max(ka, int(X1 - Xb) / P);
        const int64_t leftEnd = std::min<int64_t>(Xb + int64_t(P) * ka, X1);
        const int64_t rightBegin = std::max<int64_t>(Xb + int64_t(P) * kb, leftEnd);
        const bool stream = x == 0 && streams();
        alignas(32) uint8_t line[3 * blockWidth];
        auto output = [&](int j) ORVA_BODY_INLINE {
            uint8_t* d = dst + uint64_t(j - dy) * dstPitch;
            t.byKind(j, [&](auto first, auto red) ORVA_BODY_INLINE {
                for (int k = 0; k < K; ++k) {
                    vi16x16 r1, g1, b1, r2, g2, b2;
                    t.template output<decltype(first)::value, decltype(red)::value>(j, q0 + k * Tile::N, r1, g1, b1,
                                                                                    r2, g2, b2);
                    auto pack = [](const vi16x16& a, const vi16x16& c) ORVA_BODY_INLINE {
                        return (vu16x16)a | ((vu16x16)c << 8);
                    };
                    const bool inside = k >= ka && k < kb;
                    uint8_t* p = inside ? d + 3 * (Xb + int64_t(P) * k) : line + 3 * P * k;
                    if (stream && inside) storeRgbPairs<true>(p, pack(r1, g1), pack(b1, r2), pack(g2, b2));
                    else storeRgbPairs<false>(p, pack(r1, g1), pack(b1, r2), pack(g2, b2));
                }
            });
            if (X0 < leftEnd) std::memcpy(d + 3 * X0, line + 3 * (X0 - Xb), 3 * size_t(leftEnd - X0));
            if (rightBegin < X1) std::memcpy(d + 3 * rightBegin, line + 3 * (rightBegin - Xb), 3 * size_t(X1 - rightBegin));
        };

        // Step s loads tile row s; each stage then computes the one row whose
        // inputs are complete, reading the rows beside its own (whose vectors
        // straddle the stores) only from earlier steps: the estimates of row
        // s - 2, hH of s - 3, hV of s - 4, the direction of s - 6, the hats
        // of s - 7, the output of s - 8.  Over the block the stages cover
        // rows [j0 - 4, j1 + 4) (estimates, hH), [j0 - 4, j1 + 2) (hV),
        // [j0 - 2, j1 + 2) (direction), [j0 - 1, j1 + 1) (hats) and [j0, j1).
        constexpr int kAhead = 8;  // source rows prefetched ahead of the load
        for (int s = j0 - 6; s < j1 + 8; ++s) {
            if (s < j1 + 6) {
                if (s + kAhead < j1 + 6)
                    prefetchImageRows(image, t.ty0 + s + kAhead, t.ty0 + s + kAhead + 1, t.tx0, 2 * TP);
                t.load(image, s, s + 1);
            }
            if (s >= j0 - 2 && s < j1 + 6) t.estimates(s - 2, s - 1);
            if (s >= j0 - 1 && s < j1 + 7) t.rowGradients(s - 3, s - 2);
            if (s >= j0 && s < j1 + 6) t.columnGradients(s - 4, s - 3);
            if (s >= j0 + 4 && s < j1 + 8) t.classify(s - 6, s - 5);
            if (s >= j0 + 6 && s < j1 + 8) t.hats(s - 7, s - 6);
            if (s >= j0 + 8) output(s - 8);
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

// The output tile of a block: 128 pixels by 16 rows, with the six rows of
// margin above and below it computed once per tile.
constexpr uint64_t kDfpd8BlockWidth = 128, kDfpd8BlockRows = 16;

struct Dfpd8Launch {
    DebayerImageDesc src;
    DebayerImageDesc dst;
    MirroredImage<uint8_t> image;
};

template <uint32_t J>
void launchDfpd8(const Dfpd8Launch& p, uint32_t y) {
    using K = menonKernelBGR<BottomLeftBlock, kDfpd8BlockWidth, kDfpd8BlockRows, 6, J>;
    const gpurt::Dim3 grid(divUp(p.src.width - 12, kDfpd8BlockWidth), divUp(p.src.height - 12, kDfpd8BlockRows));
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
