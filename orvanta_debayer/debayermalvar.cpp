// HQLI kernels and launchers.
#include "debayermalvar.h"

#include <algorithm>
#include <type_traits>

#include "core/streamglobal.h"
#include "debayerkernels.h"

namespace {

// Red, green and blue at one kind of site from the sample Q, the sums of
// its direct neighbours (ns, we) and of those two steps away (ns2, we2),
// and the sum d of its four diagonal neighbours.  Without clamp the two
// interpolated values are left unclamped, for a store that saturates them.
template <int L, bool redRow, bool redColumn, bool clamp, class A>
ORVA_BODY_INLINE inline void hqliSite(const A& q, const A& ns, const A& we, const A& ns2, const A& we2, const A& d,
                                      A& r, A& g, A& b) {
    // The weighted sums are (4q + 2(ns + we) - (ns2 + we2)) / 8 and
    // (12q + 4d - 3(ns2 + we2)) / 16 at red and blue sites, (10q + 8we -
    // 2we2 - 2d + ns2) / 16 and its transpose at green ones, rounded down;
    // they are grouped so that the two at a site share their terms.  Every
    // partial sum is exact in the lanes (8-bit samples: below 2^13).
    auto limit = [](const A& v) ORVA_BODY_INLINE {
        if constexpr (clamp) return clampVector<L>(v);
        else return v;
    };
    if constexpr (redRow == redColumn) {  // red or blue site
        const A t = 4 * q - (ns2 + we2);
        const A cross = limit((t + 2 * (ns + we)) >> 3);
        const A diag = limit((3 * t + 4 * d) >> 4);
        if constexpr (redRow) r = q, g = cross, b = diag;
        else r = diag, g = cross, b = q;
    } else {  // green site
        const A c = 5 * q - d;
        const A alongRow = limit((2 * (c + 4 * we - we2) + ns2) >> 4);
        const A alongCol = limit((2 * (c + 4 * ns - ns2) + we2) >> 4);
        if constexpr (redRow) r = alongRow, g = q, b = alongCol;
        else r = alongCol, g = q, b = alongRow;
    }
}

// The pixel pairs (c + 2k, c + 2k + 1), k = 0 .. pairs - 1 (a multiple of
// the lanes' pairs), c the column rows[0..4] point at: the rows two and one
// above the centre row, the centre row, and one and two below.  Reads
// columns c - 2 .. c + 2 pairs + 1.  sink(k, r, g, b of the first and of
// the second pixels) receives each vector of pairs (clamped unless clamp is
// false).
template <int L, class S, bool redRow, bool firstRed, bool clamp, class Sink>
ORVA_BODY_INLINE inline void hqliPairs(const S* const* rows, int pairs, const Sink& sink) {
    using Ln = PairLanes<S>;
    using Wd = typename Ln::Word;
    using A = typename Ln::Acc;
    for (int k = 0; k < pairs; k += Ln::pairs) {
        // Sample j of each pair of row r (j = -2 .. 2, relative to the
        // pair's first column), one to a lane: the low sample of the pairs
        // read j columns on.
        auto at = [&](int r, int j) ORVA_BODY_INLINE {
            return (A)(loadVector<Wd>(rows[r] + 2 * k + j) & Ln::mask);
        };
        const A e2m2 = at(2, -2), e2m1 = at(2, -1), e20 = at(2, 0), e21 = at(2, 1), e22 = at(2, 2);
        // Sample 3 is the high one of the pairs read two columns on (one
        // column further would read past c + 2 pairs + 1).
        const A e23 = (A)(loadVector<Wd>(rows[2] + 2 * k + 2) >> Ln::shift);
        // Rows 0 and 4, 1 and 3 enter only as sums.
        const A ns0 = at(0, 0) + at(4, 0), ns1 = at(0, 1) + at(4, 1);
        const A vm1 = at(1, -1) + at(3, -1), v0 = at(1, 0) + at(3, 0), v1 = at(1, 1) + at(3, 1),
                v2 = at(1, 2) + at(3, 2);
        A r1, g1, b1, r2, g2, b2;
        hqliSite<L, redRow, firstRed, clamp>(e20, v0, e2m1 + e21, ns0, e2m2 + e22, vm1 + v1, r1, g1, b1);
        hqliSite<L, redRow, !firstRed, clamp>(e21, v1, e20 + e22, ns1, e2m1 + e23, v0 + v2, r2, g2, b2);
        sink(k, r1, g1, b1, r2, g2, b2);
    }
}

// One block's output: pixels X0 .. X0 + step - 1 of rows Y0 .. Y0 + ny - 1,
// clipped to the image; pixel (X, Y) is padded (X + 2 + x, Y + 2 + y), red
// samples at even columns of even rows.  Every row computes C pixels from
// X0 (C - step of them beyond the block, not written).  Rows whose reads
// lie inside the image are read from it; the others are fetched, mirrored,
// into the block's tile (columns past the padded width read as 0).
// writeRow(Y, n, full, rows, redRow) computes and writes the n pixels of
// row Y (full: n is step).
template <class S, uint32_t x, int C, int step, int ny, class WriteRow>
ORVA_BODY_INLINE inline void hqliBlock(const MirroredImage<S>& src, uint32_t y, uint32_t X0, int64_t Y0,
                                       const WriteRow& writeRow) {
    const uint32_t width = uint32_t(src.width), height = uint32_t(src.height);
    if (X0 >= width) return;
    const int n = int(std::min<uint32_t>(step, width - X0));
    const int64_t yBegin = std::max<int64_t>(Y0, 0), yEnd = std::min<int64_t>(Y0 + ny, height);
    if (yBegin >= yEnd) return;
    const int64_t c0 = int64_t(X0) + 2 + x;
    const bool columnsInside = src.columnsInside(c0 - 2, c0 + C + 2);
    constexpr int TW = C + 4;
    S tile[ny + 4][TW];
    const S* line[ny + 4];
    // Blocks run along the row: fetch the next block's columns meanwhile.
    if (columnsInside && src.rowInside(yBegin + y) && src.rowInside(yEnd + 3 + y)) {
        // All rows inside the image (most blocks).
        const S* at = src.at(c0, yBegin + y);
        const char* next = static_cast<const char*>(src.near(c0 + C + 2, yBegin + y));
        const uint64_t pitchBytes = src.pitch * sizeof(S);
        for (int i = 0; i < int(yEnd + 4 - yBegin); ++i, at += src.pitch, next += pitchBytes) {
            line[i] = at;
            for (size_t b = 0; b < C * sizeof(S); b += 64) __builtin_prefetch(next + b);
        }
        for (int64_t Y = yBegin; Y < yEnd; ++Y)
            writeRow(uint32_t(Y), n, n == step, &line[Y - yBegin], ((Y + y) & 1) == 0);
        return;
    }
    for (int64_t r = yBegin; r < yEnd + 4; ++r) {
        const int64_t p = r + y;  // padded row
        if (columnsInside && src.rowInside(p)) {
            line[r - yBegin] = src.at(c0, p);
            const char* next = static_cast<const char*>(src.near(c0 + C + 2, p));
            for (size_t b = 0; b < C * sizeof(S); b += 64) __builtin_prefetch(next + b);
        } else {
            src.fetch(p, c0 - 2, TW, tile[r - yBegin]);
            line[r - yBegin] = tile[r - yBegin] + 2;
        }
    }
    for (int64_t Y = yBegin; Y < yEnd; ++Y) writeRow(uint32_t(Y), n, n == step, &line[Y - yBegin], ((Y + y) & 1) == 0);
}

}  // namespace

// 8-bit source, interleaved RGB8 output.  A block covers blockRows rows and
// blockWidth pixels (blockWidth - 4 when the pattern's red column is odd).
template <uint64_t blockWidth, uint64_t blockRows, uint32_t x, uint32_t y, uint32_t halo, uint32_t format>
struct MalvarKernel {
    static_assert(format == 0 && halo == 2, "8-bit sources");
    static constexpr int C = int(blockWidth);
    static constexpr uint32_t step = uint32_t(x ? blockWidth - 4 : blockWidth);
    const uint32_t* src;
    uint64_t srcPitch;  // bytes
    uint8_t* dst;
    uint64_t dstPitch;  // bytes
    uint32_t W, H;
    MirroredImage<uint8_t> image;  // the padded source as the block reads it
    // The last 32 bytes a block streams into a row whose cache line the
    // next block of the run begins: held back and streamed by the next block
    // just before its first 32 bytes of the row, so that the line leaves the
    // processor whole (rows that do not start on 64-byte boundaries).
    struct Held {
        vu16x16 v[blockRows];
        uint8_t* at[blockRows] = {};
        void flush() {
            for (uint64_t i = 0; i < blockRows; ++i)
                if (at[i]) streamVector32Avx2(at[i], v[i]), at[i] = nullptr;
        }
    };
    // count blocks of grid row first.blockIdx.y from first.blockIdx.x on,
    // each on its own; a run whose blocks stream their output ends with one
    // fence.
    void operator()(const gpurt::BlockIdx& first, unsigned count) const {
        runForCpuVariant([&](auto avx2) ORVA_BODY_INLINE {
            constexpr bool v = decltype(avx2)::value;
            const int s = streams(v);
            const uint32_t bx = first.blockIdx.x, by = first.blockIdx.y;
            if (s == 0) {
                for (unsigned i = 0; i < count; ++i) body<v, 0>(bx + i, by);
                return;
            }
            if constexpr (v) {
                if (s == 32) {
                    Held held[2];  // by the previous block, by this one
                    for (unsigned i = 0; i < count; ++i) {
                        Held& previous = held[i & 1];
                        body<v, 32>(bx + i, by, &previous, i + 1 < count ? &held[(i + 1) & 1] : nullptr);
                        previous.flush();  // what the block did not take
                    }
                    streamFence();
                    return;
                }
            }
            for (unsigned i = 0; i < count; ++i) body<v, 16>(bx + i, by);
            streamFence();
        });
    }
    // The AVX2 body (avx2) leaves the clamps to the saturating byte pack;
    // whole vectors in the row go to the destination with streamBytes
    // streaming stores (0: ordinary stores; otherwise a fence follows).
    // With 32-byte ones the block streams the halves previous holds and
    // holds its own in hold (if not null: a block follows in the run).
    template <bool avx2, int streamBytes>
    ORVA_BODY_INLINE inline void body(uint32_t bx, uint32_t by, Held* previous = nullptr, Held* hold = nullptr) const {
        const uint32_t X0 = step * bx;
        auto writeRow = [&](uint32_t Y, int n, bool full, const uint8_t* const* rows, bool redRow) ORVA_BODY_INLINE {
            uint8_t* d = dst + uint64_t(Y) * dstPitch + uint64_t(X0) * 3;
            alignas(32) uint8_t line[3 * C];
            // Whole vectors of 32 pixels within the row go straight to the
            // destination (red in even columns: its pixels start on 16-byte
            // boundaries); the rest of the row goes through the line.  Only
            // the vectors covering the n pixels are computed.
            constexpr int G = 2 * PairLanes<uint8_t>::pairs;
            const int pairs = full ? C / 2 : (n + G - 1) / G * (G / 2);
            const int straight = x == 0 ? (full ? C / 2 : n / G * (G / 2)) : 0;
            const uint64_t slot = Y % blockRows;
            bool holdLast = false;
            if constexpr (avx2 && streamBytes == 32) {
                if (previous->at[slot]) {
                    streamVector32Avx2(previous->at[slot], previous->v[slot]);
                    previous->at[slot] = nullptr;
                }
                holdLast = hold && straight > 0 && ((reinterpret_cast<uintptr_t>(d) + 6 * size_t(straight)) & 63) == 32;
            }
            auto sink = [&](int k, const auto& r1, const auto& g1, const auto& b1, const auto& r2, const auto& g2,
                            const auto& b2) ORVA_BODY_INLINE {
                if constexpr (avx2) {
                    vu16x16 o[3];
                    rgbPiecesSaturatedAvx2(r1, g1, b1, r2, g2, b2, o);
                    uint8_t* p = k >= straight ? line + 6 * k : d + 6 * k;
                    if (k >= straight || streamBytes == 0) {
                        for (int j = 0; j < 3; ++j) storeVector(p + 32 * j, o[j]);
                    } else if constexpr (streamBytes == 16) {
                        for (int j = 0; j < 3; ++j) streamVector(p + 32 * j, o[j]);
                    } else {
                        streamVector32Avx2(p, o[0]);
                        streamVector32Avx2(p + 32, o[1]);
                        if (holdLast && k + G / 2 == straight) hold->v[slot] = o[2], hold->at[slot] = p + 64;
                        else streamVector32Avx2(p + 64, o[2]);
                    }
                } else {
                    auto pack = [](const auto& a, const auto& c) ORVA_BODY_INLINE {
                        return (vu16x16)a | ((vu16x16)c << 8);
                    };
                    if (k >= straight) storeRgbPairs<false>(line + 6 * k, pack(r1, g1), pack(b1, r2), pack(g2, b2));
                    else storeRgbPairs<streamBytes != 0>(d + 6 * k, pack(r1, g1), pack(b1, r2), pack(g2, b2));
                }
            };
            if (redRow) hqliPairs<255, uint8_t, true, x == 0, !avx2>(rows, pairs, sink);
            else hqliPairs<255, uint8_t, false, x == 0, !avx2>(rows, pairs, sink);
            const size_t done = 6 * size_t(straight), bytes = 3 * size_t(full ? int(step) : n);
            if (done < bytes) std::memcpy(d + done, line + done, bytes - done);
        };
        hqliBlock<uint8_t, x, C, step, int(blockRows)>(image, y, X0, int64_t(blockRows) * by - y, writeRow);
    }
    // Large frames with 16-byte aligned rows: 0 (ordinary stores), 16 or,
    // for the AVX2 body and 32-byte aligned rows, 32.
    int streams(bool avx2) const {
        const uint64_t bytes = dstPitch * (H - 4 - y);
        const uintptr_t a = reinterpret_cast<uintptr_t>(dst) | uintptr_t(dstPitch);
        if (bytes < kStreamOutputBytes || (a & 15) != 0) return 0;
        return avx2 && (a & 31) == 0 ? 32 : 16;
    }
};

// 12/16-bit source, three 16-bit planes.
template <uint64_t blockWidth, uint64_t blockRows, uint32_t x, uint32_t y, uint32_t halo, uint32_t format>
struct MalvarKernel16 {
    static_assert((format == 2 || format == 4) && halo == 2, "12/16-bit sources");
    static constexpr int C = int(blockWidth);
    static constexpr int L = int(SurfaceTrait<format>::maxValue);
    static constexpr uint32_t step = uint32_t(x ? blockWidth - 2 : blockWidth);
    const uint32_t* src;
    uint64_t srcPitch;  // samples
    uint16_t* red;
    uint16_t* green;
    uint16_t* blue;
    uint64_t dstPitch;  // samples
    uint32_t W, H;
    MirroredImage<uint16_t> image;  // the padded source as the block reads it
    // count blocks of grid row first.blockIdx.y from first.blockIdx.x on;
    // a run whose blocks stream their output ends with one fence.
    void operator()(const gpurt::BlockIdx& first, unsigned count) const {
        runForCpu([&]() ORVA_BODY_INLINE {
            const bool stream = streams();
            for (unsigned i = 0; i < count; ++i) body(first.blockIdx.x + i, first.blockIdx.y, stream);
            if (stream) streamFence();
        });
    }
    ORVA_BODY_INLINE inline void body(uint32_t bx, uint32_t by, bool stream) const {
        const uint32_t X0 = step * bx;
        auto writeRow = [&](uint32_t Y, int n, bool full, const uint16_t* const* rows, bool redRow) ORVA_BODY_INLINE {
            const uint64_t at = uint64_t(Y) * dstPitch + X0;
            uint16_t* d[3] = {red + at, green + at, blue + at};
            alignas(32) uint16_t line[3][C];
            const bool straight = x == 0 && full;  // whole 64-pixel rows go straight to the planes
            uint16_t* o[3] = {straight ? d[0] : line[0], straight ? d[1] : line[1], straight ? d[2] : line[2]};
            auto sink = [&](int k, const auto& r1, const auto& g1, const auto& b1, const auto& r2, const auto& g2,
                            const auto& b2) ORVA_BODY_INLINE {
                auto pack = [](const auto& a, const auto& c) ORVA_BODY_INLINE {
                    return (vu32x8)a | ((vu32x8)c << 16);
                };
                if (straight && stream) {
                    streamVector(o[0] + 2 * k, pack(r1, r2));
                    streamVector(o[1] + 2 * k, pack(g1, g2));
                    streamVector(o[2] + 2 * k, pack(b1, b2));
                    return;
                }
                storeVector(o[0] + 2 * k, pack(r1, r2));
                storeVector(o[1] + 2 * k, pack(g1, g2));
                storeVector(o[2] + 2 * k, pack(b1, b2));
            };
            if (redRow) hqliPairs<L, uint16_t, true, x == 0, true>(rows, C / 2, sink);
            else hqliPairs<L, uint16_t, false, x == 0, true>(rows, C / 2, sink);
            if (straight) return;
            for (int c = 0; c < 3; ++c) {
                if (full) std::memcpy(d[c], line[c], 2 * step);
                else std::memcpy(d[c], line[c], 2 * size_t(n));
            }
        };
        hqliBlock<uint16_t, x, C, step, int(blockRows)>(image, y, X0, int64_t(blockRows) * by - y, writeRow);
    }
    // Large frames with 16-byte aligned rows in all three planes.
    bool streams() const {
        const uint64_t bytes = 6 * dstPitch * (H - 4 - y);
        const uintptr_t a = reinterpret_cast<uintptr_t>(red) | reinterpret_cast<uintptr_t>(green) |
                            reinterpret_cast<uintptr_t>(blue) | uintptr_t(2 * dstPitch);
        return bytes >= kStreamOutputBytes && (a & 15) == 0;
    }
};

namespace {

template <class S>
struct MalvarLaunch {
    DebayerImageDesc src;
    DebayerImageDesc dst;
    MirroredImage<S> image;
};

constexpr const char* kMalvarLabel = "GPUMalvarDebayer";

// launchBlockKernel for bodies that take runs of blocks along grid x:
// body(first, count) writes the output of count blocks from first.
template <class Body>
void launchBlockRunKernel(const char* label, gpurt::Dim3 grid, gpurt::Dim3 block, size_t sharedBytes,
                          const Body& body) {
    gpurt::launchPerBlockRun(gpurt::LaunchConfig{grid, block, sharedBytes, globalStream(), label}, body);
    checkKernelLaunch(label);
}

template <uint32_t format, uint32_t x, uint32_t y, class S>
void launchMalvar(const MalvarLaunch<S>& p) {
    const gpurt::Dim3 block(128, 1, 1);
    if constexpr (format == 0) {
        using K = MalvarKernel<128, 8, x, y, 2, format>;
        const gpurt::Dim3 grid(divUp(p.src.width - 4, K::step), divUp(p.src.height - 4, 8));
        K k{reinterpret_cast<const uint32_t*>(p.src.data), p.src.pitch, p.dst.data, p.dst.pitch,
            p.src.width, p.src.height, p.image};
        launchBlockRunKernel(kMalvarLabel, grid, block, 4144, k);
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
            p.src.height,
            p.image};
        launchBlockRunKernel(kMalvarLabel, grid, block, 4256, k);
    }
}

}  // namespace

template <class Trait, int M>
void orvaDebayerMalvar<Trait, M>::runKernels(uint32_t pattern, const DebayerImageDesc* src,
                                             const DebayerImageDesc* dst) {
    const MalvarLaunch<typename Trait::sample_t> p{*src, *dst, this->image_};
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
