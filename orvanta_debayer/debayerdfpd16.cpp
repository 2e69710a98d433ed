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

// Green kernel: a block covers kCellRows x kCells cells of each kind, read
// from a window of 2 kCells + 8 by 2 kCellRows + 8 padded samples at
// (2 kCells bx, 2 kCellRows by).
template <uint64_t tileWidth, uint64_t tileHeight, uint64_t x, uint64_t y, uint64_t halo, uint32_t format>
struct MenonGpuGrGbKernel16 {
    static_assert(tileWidth == 64 && tileHeight == 32 && halo == 4, "DFPD green tile");
    static constexpr int L = int(SurfaceTrait<format>::maxValue);
    static constexpr int kCells = 32, kCellRows = 16;
    // Tile pair 4 + c holds the red site of cell column kCells bx + c, pair
    // 4 - x + c its blue site; kCells + 8 pairs cover the window.  The block
    // walks down its rows, every stage one row a step, in a ring of the 8
    // rows the stages still read.
    static constexpr int TP = kCells + 8;
    using Tile = DfpdPairTile<uint16_t, L, TP, 8, true>;
    MenonGpuGrGbKernel16Args a;
    MirroredImage<uint16_t> image;  // the padded source as the block reads it

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b.blockIdx.x, b.blockIdx.y); });
    }
    inline ORVA_BODY_INLINE void body(uint64_t bx, uint64_t by) const {
        const uint64_t i0 = kCellRows * by, j0 = kCells * bx;
        const uint64_t iEnd = std::min<uint64_t>(i0 + kCellRows, a.greenAtRed.height);
        const uint64_t jEnd = std::min<uint64_t>(j0 + kCells, std::min(a.greenAtRed.pitch, a.directionAtRed.pitch));
        if (i0 >= iEnd || j0 >= jEnd) return;

        Tile t;
        t.clearEdges();
        t.tx0 = int64_t(2 * kCells * bx + x) - 4;
        t.ty0 = int64_t(2 * kCellRows * by);
        t.redColumn = int(x);
        const bool fullRow = jEnd - j0 == kCells;
        // Green and direction of the sites of tile row j from pair q.
        auto cells = [&](int j, int q, uint16_t* g, uint8_t* d) ORVA_BODY_INLINE {
            if (fullRow) {
                for (int c = 0; c < kCells; c += Tile::N) {
                    const vi32x8 green = Tile::at(t.Sx, j, q + c) - Tile::at(t.dd, j, q + c);
                    storeVector(g + c, __builtin_convertvector(green, vu16x8));
                    // Narrowed in two steps (one step takes the lanes apart).
                    const vu16x8 d16 = __builtin_convertvector(Tile::at(t.dm, j, q + c) & 1, vu16x8);
                    storeVector(d + c, __builtin_convertvector(d16, vu8x8));
                }
                return;
            }
            for (uint64_t c = 0; c < jEnd - j0; ++c) {
                g[c] = uint16_t(Tile::cell(t.Sx, j, q + int(c)) - Tile::cell(t.dd, j, q + int(c)));
                d[c] = uint8_t(Tile::cell(t.dm, j, q + int(c)) & 1);
            }
        };
        // Cell row i0 + k takes its red sites from tile row 2 k + 4 and its
        // blue sites from the next.  Step s loads tile row s; the stages then
        // compute the estimates of row s - 2, hH of s - 3, hV of s - 4 and
        // the direction of s - 6 (reading the rows beside their own only
        // from earlier steps), over rows [2, n - 2), [2, n - 2), [2, n - 4)
        // and [4, n - 4) of the n rows the cells need.
        const int n = int(2 * (iEnd - i0) + 8);
        constexpr int kAhead = 8;  // source rows prefetched ahead of the load
        for (int s = 0; s < n + 2; ++s) {
            if (s < n) {
                if (s + kAhead < n)
                    prefetchImageRows(image, t.ty0 + s + kAhead, t.ty0 + s + kAhead + 1, t.tx0, 4 * TP);
                t.load(image, s, s + 1);
            }
            if (s >= 4 && s < n) t.estimates(s - 2, s - 1);
            if (s >= 5 && s < n + 1) t.rowGradients(s - 3, s - 2);
            if (s >= 6 && s < n) t.columnGradients(s - 4, s - 3);
            if (s < 10) continue;
            const int j = s - 6;
            t.classify(j, j + 1);
            const uint64_t i = i0 + uint64_t(j - 4) / 2;
            if (((j - 4) & 1) == 0)
                cells(j, 4, a.greenAtRed.data + i * a.greenAtRed.pitch + j0,
                      a.directionAtRed.data + i * a.directionAtRed.pitch + j0);
            else
                cells(j, int(4 - x), a.greenAtBlue.data + i * a.greenAtBlue.pitch + j0,
                      a.directionAtBlue.data + i * a.directionAtBlue.pitch + j0);
        }
    }
};

// Colour kernel: output pixels kPixels bx .. kPixels bx + kPixels - 1 of rows
// kRows by - y .. kRows by + kRows - 1 - y.
template <uint64_t tileWidth, uint64_t tileHeight, uint64_t x, uint64_t y, uint64_t halo, uint32_t format>
struct MenonGpuRgbKernel16 {
    static_assert(tileWidth == 64 && tileHeight == 32 && halo == 2, "DFPD colour tile");
    static constexpr int L = int(SurfaceTrait<format>::maxValue);
    static constexpr int kPixels = 64, kRows = 32;
    // Tile pairs: 4 of margin, the block's kPixels / 2, and the stages'
    // margins in whole vectors.  The block walks down its rows, every stage
    // one row a step, in a ring of the 4 rows the stages still read.
    static constexpr int kMargin = 4, TP = kPixels / 2 + 8;
    using Tile = DfpdPairTile<uint16_t, L, TP, 4, true>;
    MenonGpuRgbKernel16Args a;
    MirroredImage<uint16_t> image;  // the padded source as the block reads it

    void operator()(const gpurt::BlockIdx& b) const {
        runForCpu([&]() ORVA_BODY_INLINE { body(b.blockIdx.x, b.blockIdx.y); });
    }
    inline ORVA_BODY_INLINE void body(int64_t bx, int64_t by) const {
        const int64_t width = int64_t(a.red.width), height = int64_t(a.red.height);
        const int64_t X0 = kPixels * bx, X1 = std::min<int64_t>(kPixels * bx + kPixels, width);
        const int64_t Y0 = std::max<int64_t>(kRows * by - int64_t(y), 0);
        const int64_t Y1 = std::min<int64_t>(kRows * by + kRows - int64_t(y), height);
        if (X0 >= X1 || Y0 >= Y1) return;

        // Pixel (X, Y) is padded (X + 6, Y + 6 + y).
        Tile t;
        t.clearEdges();
        t.tx0 = kPixels * bx + 6 - 2 * kMargin;
        t.ty0 = kRows * by + 4;
        t.redColumn = int(x);
        const int dy = int(6 + int64_t(y) - t.ty0);
        const int j0 = int(Y0) + dy, j1 = int(Y1) + dy;
        // The source view starts at padded column 4; its width and height bound
        // the padded columns and rows below 4 + width and 4 + height.
        MirroredImage<uint16_t> view = image;
        view.W = 4 + int64_t(a.source.width);
        view.H = 4 + int64_t(a.source.height);

        // Chosen differences and directions of the sites of row j from the
        // planes: the site of pair q in a row of cells is cell column
        // kPixels / 2 bx - 3 + q.
        const int64_t cj0 = kPixels / 2 * bx - 3;
        auto cellRow = [&](int j, const uint16_t*& gRow, const uint8_t*& dRow, uint64_t& cells) ORVA_BODY_INLINE {
            const int64_t n = t.ty0 + j;
            const bool red = (n & 1) == 0;
            const uint64_t ci = uint64_t(red ? (n - 4) >> 1 : (n - 5) >> 1);
            const PlaneView<uint16_t>& g = red ? a.greenAtRed : a.greenAtBlue;
            const PlaneView<uint8_t>& dv = red ? a.directionAtRed : a.directionAtBlue;
            gRow = g.data + ci * g.pitch;
            dRow = dv.data + ci * dv.pitch;
            cells = std::min(g.pitch, dv.pitch);
        };
        auto differences = [&](int j) ORVA_BODY_INLINE {
            const uint16_t* gRow;
            const uint8_t* dRow;
            uint64_t cells;
            cellRow(j, gRow, dRow, cells);
            // Vectors of cells inside the planes' rows straight from them,
            // the others cell by cell (cells outside read as 0).
            for (int q = 0; q < TP; q += Tile::N) {
                if (cj0 + q >= 0 && uint64_t(cj0 + q + Tile::N) <= cells) {
                    const vi32x8 green = __builtin_convertvector(loadVector<vu16x8>(gRow + cj0 + q), vi32x8);
                    const vu16x8 d16 = __builtin_convertvector(loadVector<vu8x8>(dRow + cj0 + q), vu16x8);
                    const vi32x8 d = __builtin_convertvector(d16, vi32x8);
                    Tile::put(t.dd, j, q, Tile::at(t.Sx, j, q) - green);
                    Tile::put(t.dm, j, q, -d);
                    continue;
                }
                for (int k = q; k < q + Tile::N; ++k) {
                    const int64_t c = cj0 + k;
                    const bool inside = c >= 0 && uint64_t(c) < cells;
                    const int32_t green = inside ? gRow[c] : 0, d = inside ? dRow[c] : 0;
                    Tile::cell(t.dd, j, k) = Tile::cell(t.Sx, j, k) - green;
                    Tile::cell(t.dm, j, k) = -d;
                }
            }
        };
        // Cells of a row ahead, for prefetches (rows past the planes' last
        // row are not fetched).
        auto prefetchCells = [&](int j) ORVA_BODY_INLINE {
            const uint16_t* gRow;
            const uint8_t* dRow;
            uint64_t cells;
            cellRow(j, gRow, dRow, cells);
            const int64_t c = std::max<int64_t>(cj0, 0);
            prefetchRows(gRow + c, 0, 0, 1, 0, 2 * TP);
            prefetchRows(dRow + c, 0, 0, 1, 0, TP);
        };

        // Vectors of the row whose pixels lie inside the image, the first
        // kb, go straight to the planes (streamed for large frames); the rest
        // through a line.
        constexpr int P = 2 * Tile::N;
        const int kb = int(X1 - X0) / P;
        const int64_t rest = X0 + int64_t(P) * kb;
        const bool stream = streams();
        const uint64_t pitch = a.red.pitch;
        alignas(32) uint16_t line[3][kPixels];
        auto output = [&](int j) ORVA_BODY_INLINE {
            const uint64_t at = uint64_t(j - dy) * pitch + uint64_t(X0);
            uint16_t* d[3] = {a.red.data + at, a.green.data + at, a.blue.data + at};
            t.byKind(j, [&](auto first, auto red) ORVA_BODY_INLINE {
                for (int k = 0; k < kPixels / P; ++k) {
                    vi32x8 r1, g1, b1, r2, g2, b2;
                    t.template output<decltype(first)::value, decltype(red)::value>(j, kMargin + k * Tile::N, r1, g1,
                                                                                    b1, r2, g2, b2);
                    auto pack = [](const vi32x8& lo, const vi32x8& hi) ORVA_BODY_INLINE {
                        return (vu32x8)lo | ((vu32x8)hi << 16);
                    };
                    const bool inside = k < kb;
                    uint16_t* o[3] = {inside ? d[0] : line[0], inside ? d[1] : line[1], inside ? d[2] : line[2]};
                    const int e = P * k;
                    if (stream && inside) {
                        streamVector(o[0] + e, pack(r1, r2));
                        streamVector(o[1] + e, pack(g1, g2));
                        streamVector(o[2] + e, pack(b1, b2));
                    } else {
                        storeVector(o[0] + e, pack(r1, r2));
                        storeVector(o[1] + e, pack(g1, g2));
                        storeVector(o[2] + e, pack(b1, b2));
                    }
                }
            });
            if (rest < X1)
                for (int c = 0; c < 3; ++c)
                    std::memcpy(d[c] + (rest - X0), line[c] + (rest - X0), 2 * size_t(X1 - rest));
        };

        // Step s loads tile row s with its differences; the hats of row
        // s - 1 and the output of row s - 2 follow (reading the rows beside
        // their own only from earlier steps).  Over the block: rows
        // [j0 - 2, j1 + 2) loaded, [j0 - 1, j1 + 1) hats, [j0, j1) output.
        constexpr int kAhead = 8;  // rows prefetched ahead of the load
        const int cellRowsEnd = int(2 * a.greenAtRed.height + 4 - t.ty0);  // tile rows with cells
        for (int s = j0 - 2; s < j1 + 2; ++s) {
            const int ahead = s + kAhead;
            if (ahead < j1 + 2) {
                prefetchImageRows(view, t.ty0 + ahead, std::min<int64_t>(t.ty0 + ahead + 1, view.H), t.tx0, 4 * TP);
                if (ahead < cellRowsEnd) prefetchCells(ahead);
            }
            t.load(view, s, s + 1);
            differences(s);
            if (s < j0) continue;
            t.hats(s - 1, s);
            if (s < j0 + 2) continue;
            output(s - 2);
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
    using Green = MenonGpuGrGbKernel16<64, 32, x, y, 4, format>;
    launchBlockKernel("GPUMenonDebayer 1",
                      gpurt::Dim3(divUp(width + 8, 2 * Green::kCells), divUp(height + 9, 2 * Green::kCellRows)),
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
    using Colour = MenonGpuRgbKernel16<64, 32, x, y, 2, format>;
    Colour colour{ca, p.image};
    launchBlockKernel("GPUMenonDebayer 2", gpurt::Dim3(divUp(width, Colour::kPixels), divUp(height + 1, Colour::kRows)),
                      gpurt::Dim3(256), 7960, colour);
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
