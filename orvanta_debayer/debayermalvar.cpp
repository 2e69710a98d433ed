// HQLI kernels and launchers.
#include "debayermalvar.h"

#include <algorithm>
#include <type_traits>

#include "core/streamglobal.h"
#include "debayerkernels.h"

namespace {

// One block's output: pixels X0 .. X0 + nx - 1 of rows Y0 .. Y0 + ny - 1
// (clipped to the image), each computed around padded (X + 2 + x, Y + 2 + y)
// where red samples lie at even columns of even rows.
//
// The block's source rows are first split into even and odd columns, so that
// every filter tap is a unit-stride read; one loop step then yields an even
// and an odd column with the two filters each of them needs.  Sums are
// signed (16-bit suffices for 8-bit samples, 32-bit otherwise), shifts
// truncate toward minus infinity.
template <int L, class S, class Out>
inline ORVA_BODY_INLINE void malvarBlock(const S* src, uint64_t pitch, const Out& out, uint32_t width,
                                         uint32_t height, uint32_t x, uint32_t y, uint32_t X0, uint32_t nx,
                                         int64_t Y0, uint32_t ny) {
    using A = std::conditional_t<sizeof(S) == 1, int16_t, int32_t>;
    using V = typename Out::value_type;
    constexpr int kRows = 20, kPairs = 72, kCols = 2 * kPairs;
    if (X0 >= width) return;
    const int n = int(std::min<uint32_t>(nx, width - X0));
    const int64_t yBegin = std::max<int64_t>(Y0, 0), yEnd = std::min<int64_t>(Y0 + ny, height);
    if (yBegin >= yEnd) return;

    const int64_t c0 = int64_t(X0) + 2 + x;  // padded column of the first pixel
    const int64_t cb = (c0 - 2) & ~int64_t(1);
    const int K = int((c0 + n + 1 - cb) / 2) + 2;  // pairs read: columns cb .. cb + 2K - 1
    const int64_t W = int64_t(width) + 4 + x;     // padded width
    const int64_t rFirst = yBegin + y;           // padded row of the first row read
    const int rows = int(yEnd - yBegin) + 4;
    A E[kRows][kPairs], O[kRows][kPairs];
    for (int j = 0; j < rows; ++j) {
        const S* row = src + uint64_t(rFirst + j) * pitch;
        const int inside = int(std::clamp<int64_t>((W - cb + 1) / 2, 0, K));  // pairs with an even column inside
        for (int k = 0; k < inside; ++k) E[j][k] = A(row[cb + 2 * k]);
        for (int k = inside; k < K; ++k) E[j][k] = 0;
        const int insideOdd = int(std::clamp<int64_t>((W - cb) / 2, 0, K));
        for (int k = 0; k < insideOdd; ++k) O[j][k] = A(row[cb + 2 * k + 1]);
        for (int k = insideOdd; k < K; ++k) O[j][k] = 0;
    }

    V R[kCols], G[kCols], B[kCols];  // indexed by padded column - cb
    for (int64_t Y = yBegin; Y < yEnd; ++Y) {
        const int j = int(Y - yBegin) + 2;  // row of the centre in E and O
        const A* __restrict e0 = E[j - 2];
        const A* __restrict e1 = E[j - 1];
        const A* __restrict e2 = E[j];
        const A* __restrict e3 = E[j + 1];
        const A* __restrict e4 = E[j + 2];
        const A* __restrict o0 = O[j - 2];
        const A* __restrict o1 = O[j - 1];
        const A* __restrict o2 = O[j];
        const A* __restrict o3 = O[j + 1];
        const A* __restrict o4 = O[j + 2];
        auto pairs = [&](auto redTag) ORVA_BODY_INLINE {
            for (int k = 1; k < K - 1; ++k) {
                // Even column: centre e2[k].
                const A qe = e2[k];
                const A nsE = A(e1[k] + e3[k]), weE = A(o2[k - 1] + o2[k]);
                const A ns2E = A(e0[k] + e4[k]), we2E = A(e2[k - 1] + e2[k + 1]);
                const A dE = A((o1[k - 1] + o1[k]) + (o3[k - 1] + o3[k]));
                // Odd column: centre o2[k].
                const A qo = o2[k];
                const A nsO = A(o1[k] + o3[k]), weO = A(e2[k] + e2[k + 1]);
                const A ns2O = A(o0[k] + o4[k]), we2O = A(o2[k - 1] + o2[k + 1]);
                const A dO = A((e1[k] + e1[k + 1]) + (e3[k] + e3[k + 1]));
                A er, eg, eb, orr, og, ob;
                if constexpr (decltype(redTag)::value) {  // red site at the even column, green at the odd one
                    er = qe;
                    eg = A(clampSample<L>(A(4 * qe + 2 * (nsE + weE) - (ns2E + we2E)) >> 3));
                    eb = A(clampSample<L>(A(12 * qe + 4 * dE - 3 * (ns2E + we2E)) >> 4));
                    orr = A(clampSample<L>(A(10 * qo + 8 * weO - 2 * we2O - 2 * dO + ns2O) >> 4));
                    og = qo;
                    ob = A(clampSample<L>(A(10 * qo + 8 * nsO - 2 * ns2O - 2 * dO + we2O) >> 4));
                } else {  // green at the even column, blue site at the odd one
                    er = A(clampSample<L>(A(10 * qe + 8 * nsE - 2 * ns2E - 2 * dE + we2E) >> 4));
                    eg = qe;
                    eb = A(clampSample<L>(A(10 * qe + 8 * weE - 2 * we2E - 2 * dE + ns2E) >> 4));
                    orr = A(clampSample<L>(A(12 * qo + 4 * dO - 3 * (ns2O + we2O)) >> 4));
                    og = A(clampSample<L>(A(4 * qo + 2 * (nsO + weO) - (ns2O + we2O)) >> 3));
                    ob = qo;
                }
                R[2 * k] = V(er), G[2 * k] = V(eg), B[2 * k] = V(eb);
                R[2 * k + 1] = V(orr), G[2 * k + 1] = V(og), B[2 * k + 1] = V(ob);
            }
        };
        if (((Y + 2 + y) & 1) == 0) pairs(std::true_type{});
        else pairs(std::false_type{});
        const int o = int(c0 - cb);
        out.row(uint32_t(Y), X0, uint32_t(n), R + o, G + o, B + o);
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
