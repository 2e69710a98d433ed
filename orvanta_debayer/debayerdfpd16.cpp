// DFPD for 12- and 16-bit sources: the green kernel stores the chosen green
// and direction of every red and blue site in half-resolution planes, the
// colour kernel builds the three output planes from them.
#include <algorithm>
#include <cstring>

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
    // Tile pair 4 + c holds the red site of cell column 32 bx + c, pair
    // 4 - x + c its blue site; 40 pairs cover the window.
    static constexpr int TP = 40, TR = int(tileHeight + 2 * halo);
    using Tile = DfpdPairTile<uint16_t, L, TP, TR>;
    MenonGpuGrGbKernel16Args a;
    MirroredImage<uint16_t> image;  // the padded source as the block reads it

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b.blockIdx.x, b.blockIdx.y); });
    }
    inline ORVA_BODY_INLINE void body(uint64_t bx, uint64_t by) const {
        const uint64_t i0 = 16 * by, j0 = 32 * bx;
        const uint64_t iEnd = std::min<uint64_t>(i0 + 16, a.greenAtRed.height);
        const uint64_t jEnd = std::min<uint64_t>(j0 + 32, std::min(a.greenAtRed.pitch, a.directionAtRed.pitch));
        if (i0 >= iEnd || j0 >= jEnd) return;

        Tile t;
        t.tx0 = int64_t(64 * bx + x) - 4;
        t.ty0 = int64_t(32 * by);
        t.redColumn = int(x);
        // The 128 bytes the next block adds to each row: three lines unless aligned.
        prefetchImageRows(image, t.ty0, std::min<int64_t>(t.ty0 + TR, image.H), t.tx0 + 2 * TP, 129);
        t.load(image, 0, TR);
        t.estimates(2, TR - 2);
        t.gradients(2, TR - 2, TR - 4);
        const bool fullRow = jEnd - j0 == 32;
        const int n = int(jEnd - j0);
        // Each row of cells straight from the decisions of its sites: the
        // green (the sample less the chosen difference) and the direction.
        auto cells = [&](int j, int q0, uint16_t* g, uint8_t* d) ORVA_BODY_INLINE {
            alignas(32) uint16_t line[32];
            uint16_t* o = fullRow ? g : line;
            uint32_t bits = 0;
            t.classifyRow(j, q0, q0 + 32, [&](int q, const vi32x8& vertical, const vi32x8& dd) ORVA_BODY_INLINE {
                const vi32x8 green = Tile::at(t.Sx, j, q) - dd;
                storeVector(o + (q - q0), __builtin_convertvector(green, vu16x8));
                bits |= dfpdLaneBits(vertical) << (q - q0);
            });
            if (fullRow) {
                dfpdStoreBits(d, bits, 4);
                return;
            }
            std::memcpy(g, line, 2 * size_t(n));
            dfpdStoreBits(d, bits & ((uint32_t(2) << (n - 1)) - 1), (n + 7) / 8);
        };
        for (uint64_t i = i0; i < iEnd; ++i) {
            const int rr = int(2 * (i - i0) + 4), br = rr + 1;
            cells(rr, 4, a.greenAtRed.data + i * a.greenAtRed.pitch + j0,
                  a.directionAtRed.data + i * a.directionAtRed.pitch + j0 / 8);
            cells(br, int(4 - x), a.greenAtBlue.data + i * a.greenAtBlue.pitch + j0,
                  a.directionAtBlue.data + i * a.directionAtBlue.pitch + j0 / 8);
        }
    }
};

// Colour kernel: output pixels 64 bx .. 64 bx + 63 of rows 32 by - y .. 32 by + 31 - y.
template <uint64_t tileWidth, uint64_t tileHeight, uint64_t x, uint64_t y, uint64_t halo, uint32_t format>
struct MenonGpuRgbKernel16 {
    static_assert(tileWidth == 64 && tileHeight == 32 && halo == 2, "DFPD colour tile");
    static constexpr int L = int(SurfaceTrait<format>::maxValue);
    // Tile pairs: 4 of margin, the block's 32, and the stages' margins in
    // whole vectors; rows: 2 of margin around the block's 32.
    static constexpr int kMargin = 4, TP = 40, TR = int(tileHeight + 2 * halo);
    using Tile = DfpdPairTile<uint16_t, L, TP, TR>;
    MenonGpuRgbKernel16Args a;
    MirroredImage<uint16_t> image;  // the padded source as the block reads it

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b.blockIdx.x, b.blockIdx.y); });
    }
    inline ORVA_BODY_INLINE void body(int64_t bx, int64_t by) const {
        const int64_t width = int64_t(a.red.width), height = int64_t(a.red.height);
        const int64_t X0 = 64 * bx, X1 = std::min<int64_t>(64 * bx + 64, width);
        const int64_t Y0 = std::max<int64_t>(32 * by - int64_t(y), 0);
        const int64_t Y1 = std::min<int64_t>(32 * by + 32 - int64_t(y), height);
        if (X0 >= X1 || Y0 >= Y1) return;

        // Pixel (X, Y) is padded (X + 6, Y + 6 + y).
        Tile t;
        t.tx0 = 64 * bx + 6 - 2 * kMargin;
        t.ty0 = 32 * by + 4;
        t.redColumn = int(x);
        const int dy = int(6 + int64_t(y) - t.ty0);
        const int j0 = int(Y0) + dy, j1 = int(Y1) + dy;
        // The source view starts at padded column 4; its width and height bound
        // the padded columns and rows below 4 + width and 4 + height.
        MirroredImage<uint16_t> view = image;
        view.W = 4 + int64_t(a.source.width);
        view.H = 4 + int64_t(a.source.height);
        // The 128 bytes the next block adds to each row: three lines unless aligned.
        prefetchImageRows(view, t.ty0 + j0 - 2, std::min<int64_t>(t.ty0 + j1 + 2, view.H), t.tx0 + 2 * TP, 129);
        t.load(view, j0 - 2, j1 + 2);

        // Chosen differences of the sites from the planes, and their
        // directions as bits, bit q for pair q: the site of pair q in a row
        // of cells is cell column 32 bx - 3 + q.
        constexpr int qa = 0, qb = TP;
        static_assert(qb - qa <= 56, "the directions of a row from one load");
        const int64_t cj0 = 32 * bx - 3;
        uint64_t directions[TR];
        for (int j = j0 - 2; j < j1 + 2; ++j) {
            const int64_t n = t.ty0 + j;
            const bool red = (n & 1) == 0;
            const uint64_t ci = uint64_t(red ? (n - 4) >> 1 : (n - 5) >> 1);
            const PlaneView<uint16_t>& g = red ? a.greenAtRed : a.greenAtBlue;
            const PlaneView<uint8_t>& dv = red ? a.directionAtRed : a.directionAtBlue;
            const uint16_t* gRow = g.data + ci * g.pitch;
            const uint8_t* dRow = dv.data + ci * dv.pitch;
            Tile::edges(t.dd, j);
            // The next block's cells.
            __builtin_prefetch(gRow + cj0 + qb);
            __builtin_prefetch(gRow + cj0 + qb + 32);
            __builtin_prefetch(dRow + ((cj0 + qb) >> 3));
            const uint64_t cells = std::min(g.pitch, dv.pitch);
            if (cj0 + qa >= 0 && uint64_t(cj0 + qb) <= cells && uint64_t(((cj0 + qa) >> 3) + 8) <= dv.pitch) {
                directions[j] = dfpdLoadBits(dRow + ((cj0 + qa) >> 3)) >> ((cj0 + qa) & 7);
                for (int q = qa; q < qb; q += Tile::N) {
                    const vi32x8 green = __builtin_convertvector(loadVector<vu16x8>(gRow + cj0 + q), vi32x8);
                    Tile::put(t.dd, j, q, Tile::at(t.Sx, j, q) - green);
                }
                continue;
            }
            uint64_t bits = 0;
            for (int q = qa; q < qb; ++q) {
                const int64_t c = cj0 + q;
                const bool inside = c >= 0 && uint64_t(c) < cells;
                const int32_t green = inside ? gRow[c] : 0, d = inside ? (dRow[c >> 3] >> (c & 7)) & 1 : 0;
                t.dd[j][q + Tile::N] = t.Sx[j][q + Tile::N] - green;
                bits |= uint64_t(d) << (q - qa);
            }
            directions[j] = bits;
        }
        t.hats(j0 - 1, j1 + 1);

        const bool full = X1 - X0 == 64;
        const bool stream = full && streams();
        const uint64_t pitch = a.red.pitch;
        alignas(32) uint16_t line[3][tileWidth];
        for (int j = j0; j < j1; ++j) {
            const uint64_t at = uint64_t(j - dy) * pitch + uint64_t(X0);
            uint16_t* d[3] = {a.red.data + at, a.green.data + at, a.blue.data + at};
            uint16_t* o[3] = {full ? d[0] : line[0], full ? d[1] : line[1], full ? d[2] : line[2]};
            t.byKind(j, [&](auto first, auto red) ORVA_BODY_INLINE {
                for (int q = kMargin; q < kMargin + 32; q += Tile::N) {
                    vi32x8 r1, g1, b1, r2, g2, b2;
                    const vi32x8 d = dfpdBitLanes(uint32_t(directions[j] >> (q - qa)) & 0xFF);
                    t.template output<decltype(first)::value, decltype(red)::value>(j, q, d, r1, g1, b1, r2, g2, b2);
                    auto pack = [](const vi32x8& lo, const vi32x8& hi) ORVA_BODY_INLINE {
                        return (vu32x8)lo | ((vu32x8)hi << 16);
                    };
                    const int k = 2 * (q - kMargin);
                    if (stream) {
                        streamVector(o[0] + k, pack(r1, r2));
                        streamVector(o[1] + k, pack(g1, g2));
                        streamVector(o[2] + k, pack(b1, b2));
                    } else {
                        storeVector(o[0] + k, pack(r1, r2));
                        storeVector(o[1] + k, pack(g1, g2));
                        storeVector(o[2] + k, pack(b1, b2));
                    }
                }
            });
            if (!full)
                for (int c = 0; c < 3; ++c) std::memcpy(d[c], line[c], 2 * size_t(X1 - X0));
        }
        if (stream) streamFence();
    }
    // Large frames with 16-byte aligned rows in all three planes.
    bool streams() const {
        const uint64_t bytes = 6 * a.red.pitch * a.red.height;
        const uintptr_t p = reinterpret_cast<uintptr_t>(a.red.data) | reinterpret_cast<uintptr_t>(a.green.data) |
                            reinterpret_cast<uintptr_t>(a.blue.data) | uintptr_t(2 * a.red.pitch);
        return bytes >= kStreamOutputBytes && (p & 15) == 0;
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
    MirroredImage<uint16_t> image;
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
    MenonGpuGrGbKernel16<64, 32, x, y, 4, format> green{ga, p.image};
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
    MenonGpuRgbKernel16<64, 32, x, y, 2, format> colour{ca, p.image};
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
                         {geometry_.halfW(), geometry_.halfH(), geometry_.directionPitch()},
                         this->image_};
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
