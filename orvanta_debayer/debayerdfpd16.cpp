// DFPD for 12- and 16-bit sources: the green kernel stores the chosen green
// and direction of every red and blue site in half-resolution planes, the
// colour kernel builds the three output planes from them.
#include <algorithm>

#include "core/streamglobal.h"
#include "debayerdfpd.h"
#include "dfpd.h"

template <class T>
struct PlaneView {
    T* data;
    uint64_t width, height;
    uint64_t pitch;  // elements
};

struct MenonGpuGrGbKernel16Args {
    PlaneView<const uint16_t> source;
    PlaneView<uint16_t> greenAtRed, greenAtBlue;
    PlaneView<uint8_t> directionAtRed, directionAtBlue;
};

struct MenonGpuRgbKernel16Args {
    PlaneView<const uint16_t> source;  // starts 4 samples right of the padded buffer
    PlaneView<uint16_t> greenAtRed, greenAtBlue;
    PlaneView<uint8_t> directionAtRed, directionAtBlue;
    PlaneView<uint16_t> red, blue, green;
    MenonGpuRgbKernel16Args() : source{}, greenAtRed{}, greenAtBlue{}, directionAtRed{}, directionAtBlue{}, red{}, blue{}, green{} {}
};

// Green kernel: a block covers 32 x 16 cells of each kind, read from a
// window of 72 x 40 padded samples at (64 bx, 32 by).
template <uint64_t tileWidth, uint64_t tileHeight, uint64_t x, uint64_t y, uint64_t halo, uint32_t format>
struct MenonGpuGrGbKernel16 {
    static_assert(tileWidth == 64 && tileHeight == 32 && halo == 4, "DFPD green tile");
    static constexpr int L = int(SurfaceTrait<format>::maxValue);
    static constexpr int TW = int(tileWidth + 2 * halo), TH = int(tileHeight + 2 * halo);
    MenonGpuGrGbKernel16Args a;

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b.blockIdx.x, b.blockIdx.y); });
    }
    inline ORVA_BODY_INLINE void body(uint64_t bx, uint64_t by) const {
        const uint64_t i0 = 16 * by, j0 = 32 * bx;
        const uint64_t iEnd = std::min<uint64_t>(i0 + 16, a.greenAtRed.height);
        const uint64_t jEnd = std::min<uint64_t>(j0 + 32, std::min(a.greenAtRed.pitch, a.directionAtRed.pitch));
        if (i0 >= iEnd || j0 >= jEnd) return;

        DfpdTile<L, TW, TH> t;
        t.tx0 = int64_t(64 * bx);
        t.ty0 = int64_t(32 * by);
        t.redColumn = int(x);
        const TileRect sites{4, 4, TW - 4, TH - 4};
        t.load(a.source.data, a.source.pitch, a.source.width, a.source.height, TileRect{0, 0, TW, TH});
        t.estimates(sites.grown(2));
        t.classify(sites);
        for (uint64_t i = i0; i < iEnd; ++i) {
            const int rr = int(2 * (i - i0) + 4), br = rr + 1;
            uint16_t* gr = a.greenAtRed.data + i * a.greenAtRed.pitch;
            uint16_t* gb = a.greenAtBlue.data + i * a.greenAtBlue.pitch;
            uint8_t* dr = a.directionAtRed.data + i * a.directionAtRed.pitch;
            uint8_t* db = a.directionAtBlue.data + i * a.directionAtBlue.pitch;
            for (uint64_t j = j0; j < jEnd; ++j) {
                const int rc = int(2 * (j - j0) + 4 + x), bc = int(2 * (j - j0) + 5 - x);
                gr[j] = t.G[rr][rc];
                dr[j] = t.d[rr][rc];
                gb[j] = t.G[br][bc];
                db[j] = t.d[br][bc];
            }
        }
    }
};

// Colour kernel: output pixels 64 bx .. 64 bx + 63 of rows 32 by - y .. 32 by + 31 - y.
template <uint64_t tileWidth, uint64_t tileHeight, uint64_t x, uint64_t y, uint64_t halo, uint32_t format>
struct MenonGpuRgbKernel16 {
    static_assert(tileWidth == 64 && tileHeight == 32 && halo == 2, "DFPD colour tile");
    static constexpr int L = int(SurfaceTrait<format>::maxValue);
    static constexpr int TW = int(tileWidth + 2 * halo), TH = int(tileHeight + 2 * halo);
    MenonGpuRgbKernel16Args a;

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b.blockIdx.x, b.blockIdx.y); });
    }
    inline ORVA_BODY_INLINE void body(int64_t bx, int64_t by) const {
        const int64_t width = int64_t(a.red.width), height = int64_t(a.red.height);
        const int64_t X0 = 64 * bx, X1 = std::min<int64_t>(64 * bx + 64, width);
        const int64_t Y0 = std::max<int64_t>(32 * by - int64_t(y), 0);
        const int64_t Y1 = std::min<int64_t>(32 * by + 32 - int64_t(y), height);
        if (X0 >= X1 || Y0 >= Y1) return;

        // Tile origin: padded (64 bx + 4, 32 by + 4); pixel (X, Y) is padded (X + 6, Y + 6 + y).
        DfpdTile<L, TW, TH> t;
        t.tx0 = 64 * bx + 4;
        t.ty0 = 32 * by + 4;
        t.redColumn = int(x);
        const int dx = int(6 - t.tx0), dy = int(6 + int64_t(y) - t.ty0);
        const TileRect out{int(X0) + dx, int(Y0) + dy, int(X1) + dx, int(Y1) + dy};
        const TileRect near = out.grown(2);
        // The source view starts at padded column 4; its width and height bound
        // the padded columns and rows below 4 + width and 4 + height.
        const uint16_t* view = a.source.data - 4;
        t.load(view, a.source.pitch, 4 + a.source.width, 4 + a.source.height, near);
        for (int j = near.y0; j < near.y1; ++j) {
            const int64_t n = t.ty0 + j;
            const bool red = (n & 1) == 0;
            // Green positions hold no estimate (never read for the output).
            std::fill(t.G[j] + near.x0, t.G[j] + near.x1, uint16_t(0));
            std::fill(t.d[j] + near.x0, t.d[j] + near.x1, uint16_t(0));
            for (int i = t.siteColumn(j, near.x0); i < near.x1; i += 2) {
                const int64_t m = t.tx0 + i;
                const uint64_t ci = uint64_t(red ? (n - 4) >> 1 : (n - 5) >> 1);
                const uint64_t cj = uint64_t(red ? (m - 4 - int64_t(x)) >> 1 : (m - 5 + int64_t(x)) >> 1);
                const PlaneView<uint16_t>& g = red ? a.greenAtRed : a.greenAtBlue;
                const PlaneView<uint8_t>& dv = red ? a.directionAtRed : a.directionAtBlue;
                t.G[j][i] = g.data[ci * g.pitch + cj];
                t.d[j][i] = dv.data[ci * dv.pitch + cj];
            }
        }
        t.hats(out.grown(1));

        int R[tileWidth], G[tileWidth], B[tileWidth];
        const PlanarRgb16Out<> o{a.red.data, a.green.data, a.blue.data, a.red.pitch};
        const int n = out.x1 - out.x0;
        for (int j = out.y0; j < out.y1; ++j) {
            t.outputRow(j, out.x0, n, R, G, B);
            o.row(uint32_t(j - dy), uint32_t(X0), uint32_t(n), R, G, B);
        }
    }
};

namespace {

struct Dfpd16Launch {
    DebayerImageDesc src;
    DebayerImageDesc dst;
    uint16_t* greenAtRed;
    uint16_t* greenAtBlue;
    uint8_t* directionAtRed;
    uint8_t* directionAtBlue;
    uint64_t greenCells[3];      // halfW, halfH, pitch in bytes
    uint64_t directionCells[3];  // halfW, halfH, pitch in bytes
};

template <uint32_t format, uint64_t x, uint64_t y>
void launchDfpd16(const Dfpd16Launch& p) {
    const uint32_t width = p.dst.width, height = p.dst.height;
    const PlaneView<uint16_t> gr{p.greenAtRed, p.greenCells[0], p.greenCells[1], p.greenCells[2] / 2};
    const PlaneView<uint16_t> gb{p.greenAtBlue, p.greenCells[0], p.greenCells[1], p.greenCells[2] / 2};
    const PlaneView<uint8_t> dr{p.directionAtRed, p.directionCells[0], p.directionCells[1], p.directionCells[2]};
    const PlaneView<uint8_t> db{p.directionAtBlue, p.directionCells[0], p.directionCells[1], p.directionCells[2]};
    const uint16_t* padded = reinterpret_cast<const uint16_t*>(p.src.data);

    MenonGpuGrGbKernel16Args ga{{padded, uint64_t(width) + 12, uint64_t(height) + 12 + y, p.src.pitch / 2u}, gr, gb, dr, db};
    MenonGpuGrGbKernel16<64, 32, x, y, 4, format> green{ga};
    launchBlockKernel("GPUMenonDebayer 1", gpurt::Dim3(divUp(width + 8, 64), divUp(height + 9, 32)),
                      gpurt::Dim3(256), 6240, green);

    MenonGpuRgbKernel16Args ca;
    ca.source = {padded + 4, uint64_t(width) + 4, uint64_t(height) + 5, p.src.pitch / 2u};
    ca.greenAtRed = gr;
    ca.greenAtBlue = gb;
    ca.directionAtRed = dr;
    ca.directionAtBlue = db;
    ca.red = {reinterpret_cast<uint16_t*>(p.dst.plane0), width, height, p.dst.pitch / 2u};
    ca.blue = {reinterpret_cast<uint16_t*>(p.dst.plane2), width, height, p.dst.pitch / 2u};
    ca.green = {reinterpret_cast<uint16_t*>(p.dst.plane1), width, height, p.dst.pitch / 2u};
    MenonGpuRgbKernel16<64, 32, x, y, 2, format> colour{ca};
    launchBlockKernel("GPUMenonDebayer 2", gpurt::Dim3(divUp(width, 64), divUp(height + 1, 32)), gpurt::Dim3(256),
                      7960, colour);
}

}  // namespace

template <class Trait, int M>
void orvaDFPD16<Trait, M>::runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) {
    const BayerTraits phase = bayerTraits(pattern);
    geometry_ = DfpdPlaneGeometry{dst->width, dst->height, phase.y, tile_[0], tile_[1]};
    const Dfpd16Launch p{*src,
                         *dst,
                         greenAtRed_.data(),
                         greenAtBlue_.data(),
                         directionAtRed_.data(),
                         directionAtBlue_.data(),
                         {geometry_.halfW(), geometry_.halfH(), geometry_.greenPitch()},
                         {geometry_.halfW(), geometry_.halfH(), geometry_.directionPitch()}};
    constexpr uint32_t f = Trait::format;
    switch (pattern) {
        case ORVA_BAYER_RGGB: launchDfpd16<f, 0, 0>(p); break;
        case ORVA_BAYER_BGGR: launchDfpd16<f, 1, 1>(p); break;
        case ORVA_BAYER_GBRG: launchDfpd16<f, 0, 1>(p); break;
        case ORVA_BAYER_GRBG: launchDfpd16<f, 1, 0>(p); break;
        default:
            traceLine("Unsupported bayer format");
            orvaRaise(ORVA_UNSUPPORTED_FORMAT, "debayerdfpd16", 73);
    }
}

template class orvaDFPD16<SurfaceTrait<2>, ORVA_DFPD>;
template class orvaDFPD16<SurfaceTrait<4>, ORVA_DFPD>;
