// Defringe step 2: every fringe pixel keeps its luma and takes the weighted
// mean chroma of its window; all other pixels are copied.
//
// A window sum is the sum over the pieces of the window that lie in
// different tiles (at most three along each direction: the apron, image
// tiles, the apron again, when the frame is smaller than the window).  The
// sum over a piece is the difference of four summed-area values local to the
// piece's tile, at its last row and column and just before its first ones.
// Values on a tile's bottom row and right column are read from the sum
// planes, where step 1 stores them beside the edge tables; a value just
// before a tile's first row or column is zero and is read from the planes'
// zero base row or column.
#include <algorithm>
#include <cstring>

#include "defringekernels.h"
#include "streamglobal.h"

namespace defringe {

namespace {

// The pieces of the window [centre - r, centre + r] along one direction:
// padded indices of each piece's last coordinate and of the coordinate just
// before its first one (0, the zero base, at a tile's start).
struct Pieces {
    int count;
    uint32_t last[3], before[3];
};

inline Pieces windowPieces(int centre, int r, int tileSize, int extent, int tiles) {
    Pieces p{0, {}, {}};
    const int end = centre + r;
    for (int i = centre - r; i <= end;) {
        const int t = i < 0 ? -1 : i >= extent ? tiles : i / tileSize;
        const TileSpan span = tileSpan(t, tiles, tileSize, extent, r);
        const int last = std::min(end, span.first + span.size - 1);
        p.last[p.count] = uint32_t(last + r + 1);
        p.before[p.count] = i == span.first ? 0u : uint32_t(i + r);
        ++p.count;
        i = last + 1;
    }
    return p;
}

inline uint16_t toSample(double v, uint32_t maxValue) {
    v += 0.5;
    if (!(v > 0.0)) return 0;
    if (v >= double(maxValue)) return uint16_t(maxValue);
    return uint16_t(v);
}

}  // namespace

template <int bits>
void DefringeStep2_16<bits>::operator()(const gpurt::BlockIdx& block) const {
    const int r = int(radius);
    const int W = int(width), H = int(height);
    const int tx = int(block.blockIdx.x), ty = int(block.blockIdx.y);
    const int gx = int(block.gridDim.x), gy = int(block.gridDim.y);
    const TileSpan cols = tileSpan(tx, gx, kTileWidth, W, r);
    const TileSpan rows = tileSpan(ty, gy, kTileHeight, H, r);
    const double half = double(1u << (bits - 1));
    const uint32_t maxValue = bits == 12 ? 4095u : 65535u;
    const size_t P = buffers.planePitch;
    const float* sum0 = buffers.sum[0];
    const float* sum1 = buffers.sum[1];
    const float* sum2 = buffers.sum[2];
    Pieces colPieces[kTileWidth];
    if (r > 0)
        for (int i = 0; i < cols.size; ++i) colPieces[i] = windowPieces(cols.first + i, r, kTileWidth, W, gx);
    for (int j = 0; j < rows.size; ++j) {
        const int y = rows.first + j;
        const uint16_t* sr = srcR + size_t(y) * srcPitch;
        const uint16_t* sg = srcG + size_t(y) * srcPitch;
        const uint16_t* sb = srcB + size_t(y) * srcPitch;
        uint16_t* dr = dstR + size_t(y) * dstPitch;
        uint16_t* dg = dstG + size_t(y) * dstPitch;
        uint16_t* db = dstB + size_t(y) * dstPitch;
        const uint32_t* mask = buffers.mask + size_t(y / kGroupRows) * buffers.maskPitch;
        const int bit = 4 * (y % kGroupRows);
        Pieces rowPieces{0, {}, {}};
        size_t rowLast[3] = {}, rowBefore[3] = {};
        if (r > 0) {
            rowPieces = windowPieces(y, r, kTileHeight, H, gy);
            for (int k = 0; k < rowPieces.count; ++k) {
                rowLast[k] = rowPieces.last[k] * P;
                rowBefore[k] = rowPieces.before[k] * P;
            }
        }
        for (int x = cols.first; x < cols.first + cols.size; ++x) {
            const uint16_t R = sr[x], G = sg[x], B = sb[x];
            if (!((mask[x] >> bit) & 1u)) {
                dr[x] = R;
                dg[x] = G;
                db[x] = B;
                continue;
            }
            double Sw, Scb, Scr;
            if (r == 0) {
                // The one-pixel window: the pixel's own quantities.
                const PixelQuantities q = test(float(R), float(G), float(B));
                Sw = q.w;
                Scb = q.wCb;
                Scr = q.wCr;
            } else {
                const Pieces& c = colPieces[x - cols.first];
                Sw = Scb = Scr = 0.0;
                for (int v = 0; v < rowPieces.count; ++v) {
                    for (int u = 0; u < c.count; ++u) {
                        const size_t a = rowLast[v] + c.last[u], b = rowLast[v] + c.before[u];
                        const size_t d = rowBefore[v] + c.last[u], e = rowBefore[v] + c.before[u];
                        Sw += (double(sum0[a]) - double(sum0[b])) - (double(sum0[d]) - double(sum0[e]));
                        Scb += (double(sum1[a]) - double(sum1[b])) - (double(sum1[d]) - double(sum1[e]));
                        Scr += (double(sum2[a]) - double(sum2[b])) - (double(sum2[d]) - double(sum2[e]));
                    }
                }
            }
            const double Y = 0.299 * R + 0.587 * G + 0.114 * B;
            const double cb = Scb / Sw - half, cr = Scr / Sw - half;
            dr[x] = toSample(Y + 1.402 * cr, maxValue);
            dg[x] = toSample(Y - 0.3441 * cb - 0.7141 * cr, maxValue);
            db[x] = toSample(Y + 1.772 * cb, maxValue);
        }
    }
}

template struct DefringeStep2_16<12>;
template struct DefringeStep2_16<16>;

}  // namespace defringe

void launchDefringeStep2(uint32_t format, const void* srcR, const void* srcG, const void* srcB, uint32_t srcPitch,
                         void* dstR, void* dstG, void* dstB, uint32_t dstPitch,
                         const defringe::DefringeBuffers& buffers, uint32_t width, uint32_t height, uint32_t radius,
                         float fringeHue, float hueTolerance, float chromaThreshold) {
    using namespace defringe;
    const uint32_t bits = format == 13 ? 12 : 16;
    const FringeTest test(bits, fringeHue, hueTolerance, chromaThreshold);
    const gpurt::Dim3 grid(divUp(width, kTileWidth), divUp(height, kTileHeight)), block(256, 1);
    const auto* sr = static_cast<const uint16_t*>(srcR);
    const auto* sg = static_cast<const uint16_t*>(srcG);
    const auto* sb = static_cast<const uint16_t*>(srcB);
    auto* dr = static_cast<uint16_t*>(dstR);
    auto* dg = static_cast<uint16_t*>(dstG);
    auto* db = static_cast<uint16_t*>(dstB);
    if (bits == 12)
        launchBlockKernel("Step 2", grid, block, kStep2SharedBytes,
                          DefringeStep2_16<12>{sr, sg, sb, srcPitch / 2, dr, dg, db, dstPitch / 2, width, height,
                                               buffers, radius, test});
    else
        launchBlockKernel("Step 2", grid, block, kStep2SharedBytes,
                          DefringeStep2_16<16>{sr, sg, sb, srcPitch / 2, dr, dg, db, dstPitch / 2, width, height,
                                               buffers, radius, test});
}
