// HQLI kernels and launchers.
#include "debayermalvar.h"

#include <algorithm>
#include <type_traits>

#include "core/streamglobal.h"
#include "debayerkernels.h"

namespace {

// HQLI of padded row pr at padded columns c0 .. c0 + n - 1 (red samples at
// even columns of even rows).  The four filters are first evaluated at every
// column from shared partial sums (a unit-stride loop the compiler
// vectorises), then each column keeps the two its site needs.  Sums are
// signed (16-bit suffices for 8-bit samples, 32-bit otherwise), shifts
// truncate toward minus infinity.
template <int L, class S, class V>
inline void malvarRow(const S* src, uint64_t pitch, int64_t pr, int64_t c0, int n, V* R, V* G, V* B) {
    using A = std::conditional_t<sizeof(S) == 1, int16_t, int32_t>;
    constexpr int kMax = 128;
    const S* __restrict r0 = rowOf(src, pitch, pr - 2) + c0;
    const S* __restrict r1 = rowOf(src, pitch, pr - 1) + c0;
    const S* __restrict r2 = rowOf(src, pitch, pr) + c0;
    const S* __restrict r3 = rowOf(src, pitch, pr + 1) + c0;
    const S* __restrict r4 = rowOf(src, pitch, pr + 2) + c0;
    A q[kMax], cross[kMax], diag[kMax], alongRow[kMax], alongCol[kMax];
    // Two passes keep few values live at a time (no spills of wide registers).
    for (int i = 0; i < n; ++i) {
        const A Q = A(r2[i]);
        const A A1 = A((r1[i] + r3[i]) + (r2[i - 1] + r2[i + 1]));
        const A A2 = A((r0[i] + r4[i]) + (r2[i - 2] + r2[i + 2]));
        const A D = A((r1[i - 1] + r1[i + 1]) + (r3[i - 1] + r3[i + 1]));
        q[i] = Q;
        cross[i] = A(clampSample<L>(A(4 * Q + 2 * A1 - A2) >> 3));
        diag[i] = A(clampSample<L>(A(12 * Q + 4 * D - 3 * A2) >> 4));
    }
    for (int i = 0; i < n; ++i) {
        const A Q = A(r2[i]);
        const A NS = A(r1[i] + r3[i]), WE = A(r2[i - 1] + r2[i + 1]);
        const A NS2 = A(r0[i] + r4[i]), WE2 = A(r2[i - 2] + r2[i + 2]);
        const A D = A((r1[i - 1] + r1[i + 1]) + (r3[i - 1] + r3[i + 1]));
        const A common = A(10 * Q - 2 * D);
        alongRow[i] = A(clampSample<L>(A(common + 8 * WE - 2 * WE2 + NS2) >> 4));
        alongCol[i] = A(clampSample<L>(A(common + 8 * NS - 2 * NS2 + WE2) >> 4));
    }
    // Each column keeps the two filters of its site: the row's two kinds of
    // site alternate, m[i] all ones at odd columns.
    alignas(32) static const A kAlternate[kMax + 2] = {
#define ORVA_ALT8 0, A(-1), 0, A(-1), 0, A(-1), 0, A(-1)
        ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8,
        ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, ORVA_ALT8, 0, A(-1)
#undef ORVA_ALT8
    };
    const A* __restrict m = kAlternate + (c0 & 1);
    const bool redRow = (pr & 1) == 0;
    // Even- and odd-column sources of each channel.
    const A* __restrict eR = redRow ? q : alongCol;
    const A* __restrict oR = redRow ? alongRow : diag;
    const A* __restrict eG = redRow ? cross : q;
    const A* __restrict oG = redRow ? q : cross;
    const A* __restrict eB = redRow ? diag : alongRow;
    const A* __restrict oB = redRow ? alongCol : q;
    for (int i = 0; i < n; ++i) {
        R[i] = V((eR[i] & ~m[i]) | (oR[i] & m[i]));
        G[i] = V((eG[i] & ~m[i]) | (oG[i] & m[i]));
        B[i] = V((eB[i] & ~m[i]) | (oB[i] & m[i]));
    }
}

// One block's output: pixels X0 .. X0 + nx - 1 of rows Y0 .. Y0 + ny - 1
// (clipped to the image), read around padded (X + 2 + x, Y + 2 + y).
template <int L, class S, class Out>
inline __attribute__((always_inline)) void malvarBlock(const S* src, uint64_t pitch, const Out& out, uint32_t width, uint32_t height, uint32_t x,
                        uint32_t y, uint32_t X0, uint32_t nx, int64_t Y0, uint32_t ny) {
    if (X0 >= width) return;
    const uint32_t n = std::min<uint32_t>(nx, width - X0);
    using V = typename Out::value_type;
    V R[128], G[128], B[128];
    const int64_t yEnd = std::min<int64_t>(Y0 + ny, height);
    const int64_t yBegin = std::max<int64_t>(Y0, 0);
    // The block's source rows are short runs far apart: ask for them ahead.
    for (int64_t r = yBegin + y; r < yEnd + y + 4; ++r) {
        const char* row = reinterpret_cast<const char*>(src + uint64_t(r) * pitch + X0 + x);
        for (uint32_t o = 0; o < (n + 4) * sizeof(S); o += 64) __builtin_prefetch(row + o);
    }
    for (int64_t Y = yBegin; Y < yEnd; ++Y) {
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
        const InterleavedRgb8Out<uint8_t> out{dst, dstPitch};
        runForCpu([&]() ORVA_BODY_INLINE {
            malvarBlock<255>(reinterpret_cast<const uint8_t*>(src), srcPitch, out, W - 4 - x, H - 4 - y, x, y,
                             step * b.blockIdx.x, step, int64_t(blockRows) * b.blockIdx.y - y, uint32_t(blockRows));
        });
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
        const PlanarRgb16Out<uint16_t> out{red, green, blue, dstPitch};
        runForCpu([&]() ORVA_BODY_INLINE {
            malvarBlock<SurfaceTrait<format>::maxValue>(reinterpret_cast<const uint16_t*>(src), srcPitch, out,
                                                        W - 4 - x, H - 4 - y, x, y, step * b.blockIdx.x, step,
                                                        int64_t(blockRows) * b.blockIdx.y - y, uint32_t(blockRows));
        });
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
