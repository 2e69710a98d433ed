// HQLI kernels and launchers.
#include "debayermalvar.h"

#include <algorithm>

#include "core/streamglobal.h"
#include "debayerkernels.h"

namespace {

// HQLI of padded row pr at padded columns c0 .. c0 + n - 1 (red samples at
// even columns of even rows).  All sums are signed 32-bit, shifts truncate
// toward minus infinity.
template <int L, class S>
inline void malvarRow(const S* src, uint64_t pitch, int64_t pr, int64_t c0, int n, int* R, int* G, int* B) {
    const S* r0 = rowOf(src, pitch, pr - 2);
    const S* r1 = rowOf(src, pitch, pr - 1);
    const S* r2 = rowOf(src, pitch, pr);
    const S* r3 = rowOf(src, pitch, pr + 1);
    const S* r4 = rowOf(src, pitch, pr + 2);
    const int iEven = int(c0 & 1);  // first index at an even column
    const int iOdd = 1 - iEven;
    // cross: green at red/blue; diag: blue at red / red at blue;
    // alongRow / alongCol: the colour whose samples lie left-right / above-below of a green site.
#define ORVA_MALVAR_TAPS                                                                       \
    const int64_t c = c0 + i;                                                                  \
    const int Q = r2[c], N = r1[c], S_ = r3[c], W = r2[c - 1], E = r2[c + 1];                 \
    const int N2 = r0[c], S2 = r4[c], W2 = r2[c - 2], E2 = r2[c + 2];                          \
    const int D = int(r1[c - 1]) + r1[c + 1] + r3[c - 1] + r3[c + 1];                          \
    const int A1 = N + S_ + W + E, A2 = N2 + S2 + W2 + E2;                                     \
    (void)A1;                                                                                  \
    (void)A2;
    if ((pr & 1) == 0) {
        for (int i = iEven; i < n; i += 2) {  // red site
            ORVA_MALVAR_TAPS
            R[i] = Q;
            G[i] = clampSample<L>((4 * Q + 2 * A1 - A2) >> 3);
            B[i] = clampSample<L>((12 * Q + 4 * D - 3 * A2) >> 4);
        }
        for (int i = iOdd; i < n; i += 2) {  // green site in a red row
            ORVA_MALVAR_TAPS
            R[i] = clampSample<L>((10 * Q + 8 * (W + E) - 2 * (W2 + E2) - 2 * D + (N2 + S2)) >> 4);
            G[i] = Q;
            B[i] = clampSample<L>((10 * Q + 8 * (N + S_) - 2 * (N2 + S2) - 2 * D + (W2 + E2)) >> 4);
        }
    } else {
        for (int i = iEven; i < n; i += 2) {  // green site in a blue row
            ORVA_MALVAR_TAPS
            R[i] = clampSample<L>((10 * Q + 8 * (N + S_) - 2 * (N2 + S2) - 2 * D + (W2 + E2)) >> 4);
            G[i] = Q;
            B[i] = clampSample<L>((10 * Q + 8 * (W + E) - 2 * (W2 + E2) - 2 * D + (N2 + S2)) >> 4);
        }
        for (int i = iOdd; i < n; i += 2) {  // blue site
            ORVA_MALVAR_TAPS
            R[i] = clampSample<L>((12 * Q + 4 * D - 3 * A2) >> 4);
            G[i] = clampSample<L>((4 * Q + 2 * A1 - A2) >> 3);
            B[i] = Q;
        }
    }
#undef ORVA_MALVAR_TAPS
}

// One block's output: pixels X0 .. X0 + nx - 1 of rows Y0 .. Y0 + ny - 1
// (clipped to the image), read around padded (X + 2 + x, Y + 2 + y).
template <int L, class S, class Out>
inline void malvarBlock(const S* src, uint64_t pitch, const Out& out, uint32_t width, uint32_t height, uint32_t x,
                        uint32_t y, uint32_t X0, uint32_t nx, int64_t Y0, uint32_t ny) {
    if (X0 >= width) return;
    const uint32_t n = std::min<uint32_t>(nx, width - X0);
    int R[128], G[128], B[128];
    const int64_t yEnd = std::min<int64_t>(Y0 + ny, height);
    for (int64_t Y = std::max<int64_t>(Y0, 0); Y < yEnd; ++Y) {
        malvarRow<L>(src, pitch, Y + 2 + y, int64_t(X0) + 2 + x, int(n), R, G, B);
        out.row(uint32_t(Y), X0, n, R, G, B);
    }
}

}  // namespace

// 8-bit source, interleaved RGB8 output.  A block covers blockRows rows and
// blockWidth pixels (blockWidth - 4 when the pattern's red column is odd).
template <uint64_t blockWidth, uint64_t blockRows, uint32_t x, uint32_t y, uint32_t halo, uint32_t format>
struct MalvarKernel {
    static_assert(format == 0 && halo == 2, "8-bit sources");
    static constexpr uint32_t step = uint32_t(x ? blockWidth - 4 : blockWidth);
    const uint32_t* src;
    uint64_t srcPitch;  // bytes
    uint8_t* dst;
    uint64_t dstPitch;  // bytes
    uint32_t W, H;
    void operator()(const gpurt::BlockIdx& b) const {
        const InterleavedRgb8Out out{dst, dstPitch};
        malvarBlock<255>(reinterpret_cast<const uint8_t*>(src), srcPitch, out, W - 4 - x, H - 4 - y, x, y,
                         step * b.blockIdx.x, step, int64_t(blockRows) * b.blockIdx.y - y, uint32_t(blockRows));
    }
};

// 12/16-bit source, three 16-bit planes.
template <uint64_t blockWidth, uint64_t blockRows, uint32_t x, uint32_t y, uint32_t halo, uint32_t format>
struct MalvarKernel16 {
    static_assert((format == 2 || format == 4) && halo == 2, "12/16-bit sources");
    static constexpr uint32_t step = uint32_t(x ? blockWidth - 2 : blockWidth);
    const uint32_t* src;
    uint64_t srcPitch;  // samples
    uint16_t* red;
    uint16_t* green;
    uint16_t* blue;
    uint64_t dstPitch;  // samples
    uint32_t W, H;
    void operator()(const gpurt::BlockIdx& b) const {
        const PlanarRgb16Out out{red, green, blue, dstPitch};
        malvarBlock<SurfaceTrait<format>::maxValue>(reinterpret_cast<const uint16_t*>(src), srcPitch, out,
                                                    W - 4 - x, H - 4 - y, x, y, step * b.blockIdx.x, step,
                                                    int64_t(blockRows) * b.blockIdx.y - y, uint32_t(blockRows));
    }
};

namespace {

struct MalvarLaunch {
    DebayerImageDesc src;
    DebayerImageDesc dst;
};

constexpr const char* kMalvarLabel = "GPUMalvarDebayer";

template <uint32_t format, uint32_t x, uint32_t y>
void launchMalvar(const MalvarLaunch& p) {
    const gpurt::Dim3 block(128, 1, 1);
    if constexpr (format == 0) {
        using K = MalvarKernel<128, 8, x, y, 2, format>;
        const gpurt::Dim3 grid(divUp(p.src.width - 4, K::step), divUp(p.src.height - 4, 8));
        K k{reinterpret_cast<const uint32_t*>(p.src.data), p.src.pitch, p.dst.data, p.dst.pitch,
            p.src.width, p.src.height};
        launchBlockKernel(kMalvarLabel, grid, block, 4144, k);
    } else {
        using K = MalvarKernel16<64, 16, x, y, 2, format>;
        const gpurt::Dim3 grid(divUp(p.src.width - 4, K::step), divUp(p.src.height - 4, 16));
        K k{reinterpret_cast<const uint32_t*>(p.src.data),
            p.src.pitch / 2,
            reinterpret_cast<uint16_t*>(p.dst.plane0),
            reinterpret_cast<uint16_t*>(p.dst.plane1),
            reinterpret_cast<uint16_t*>(p.dst.plane2),
            p.dst.pitch / 2,
            p.src.width,
            p.src.height};
        launchBlockKernel(kMalvarLabel, grid, block, 4256, k);
    }
}

}  // namespace

template <class Trait, int M>
void orvaDebayerMalvar<Trait, M>::runKernels(uint32_t pattern, const DebayerImageDesc* src,
                                             const DebayerImageDesc* dst) {
    const MalvarLaunch p{*src, *dst};
    constexpr uint32_t f = Trait::format;
    switch (pattern) {
        case ORVA_BAYER_RGGB: launchMalvar<f, 0, 0>(p); break;
        case ORVA_BAYER_BGGR: launchMalvar<f, 1, 1>(p); break;
        case ORVA_BAYER_GBRG: launchMalvar<f, 0, 1>(p); break;
        case ORVA_BAYER_GRBG: launchMalvar<f, 1, 0>(p); break;
        default:
            traceLine("Unsupported bayer format");
            orvaRaise(ORVA_UNSUPPORTED_FORMAT, "debayermalvar", 28);
    }
}

template class orvaDebayerMalvar<SurfaceTrait<0>, ORVA_HQLI>;
template class orvaDebayerMalvar<SurfaceTrait<2>, ORVA_HQLI>;
template class orvaDebayerMalvar<SurfaceTrait<4>, ORVA_HQLI>;
