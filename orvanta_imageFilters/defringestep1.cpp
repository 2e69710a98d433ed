// Defringe step 1: the weight and weighted chroma of every pixel, summed per
// tile into tile-local summed-area tables (image tiles and the ring of apron
// tiles), the fringe mask and the tiles' edge tables.
#include <algorithm>
#include <limits>

#include "defringekernels.h"
#include "streamglobal.h"

namespace defringe {

FringeTest::FringeTest(uint32_t bits, float fringeHue, float hueTolerance, float chromaThreshold)
    : hue(fringeHue),
      tolerance(hueTolerance),
      threshold(chromaThreshold),
      full(float(1u << bits)),
      half(float(1u << (bits - 1))) {
    // Pixel hues lie in -90 .. 90.  A hue is within the tolerance when it
    // lies strictly between hue - tolerance and hue + tolerance; with a margin
    // far above the arctangent's rounding, a ratio cr / cb outside the tangents
    // of the widened interval is beyond the tolerance for certain.
    constexpr double margin = 0.01;
    const double low = double(hue) - double(tolerance) - margin;
    const double high = double(hue) + double(tolerance) + margin;
    anyHue = tolerance > 0.0f && std::isfinite(hue) && low < 90.0 && high > -90.0;
    const double toRadians = 3.14159265358979323846 / 180.0;
    const float infinity = std::numeric_limits<float>::infinity();
    ratioLow = low <= -90.0 ? -infinity : float(std::tan(low * toRadians));
    ratioHigh = high >= 90.0 ? infinity : float(std::tan(high * toRadians));
    if (ratioLow != -infinity) ratioLow = std::nextafter(ratioLow, -infinity);
    if (ratioHigh != infinity) ratioHigh = std::nextafter(ratioHigh, infinity);
}

namespace {

// Summed-area values local to one tile (cols x rows, in image coordinates,
// possibly in the apron), written to the sum planes and the tile's edge
// tables; for image tiles also the fringe bits.  Sums are formed in double
// and rounded once when stored.
template <int bits, bool apron>
void tileSums(const uint16_t* R, const uint16_t* G, const uint16_t* B, uint32_t pitch, int width, int height, int r,
              TileSpan cols, TileSpan rows, uint32_t ring, const DefringeBuffers& buf, const FringeTest& test) {
    if (cols.size <= 0 || rows.size <= 0) return;
    double below[3][kTileWidth] = {};  // summed-area values of the row above
    uint32_t maskBits[kTileWidth] = {};
    int column[kTileWidth];            // source column of each apron column
    if (apron)
        for (int i = 0; i < cols.size; ++i) column[i] = reflect(cols.first + i, width);
    float* edge[3] = {buf.edge[0] + size_t(ring) * buf.edgeStride, buf.edge[1] + size_t(ring) * buf.edgeStride,
                      buf.edge[2] + size_t(ring) * buf.edgeStride};
    for (int j = 0; j < rows.size; ++j) {
        const int y = rows.first + j;
        const size_t sy = size_t(apron ? reflect(y, height) : y) * pitch;
        float sR[kTileWidth], sG[kTileWidth], sB[kTileWidth];
        if (apron) {
            for (int i = 0; i < cols.size; ++i) {
                const size_t x = sy + size_t(column[i]);
                sR[i] = R[x];
                sG[i] = G[x];
                sB[i] = B[x];
            }
        } else {
            const uint16_t *r0 = R + sy + cols.first, *g0 = G + sy + cols.first, *b0 = B + sy + cols.first;
            for (int i = 0; i < cols.size; ++i) {
                sR[i] = r0[i];
                sG[i] = g0[i];
                sB[i] = b0[i];
            }
        }
        float w[kTileWidth], wCb[kTileWidth], wCr[kTileWidth];
        uint8_t fringe[kTileWidth];
        test.row(sR, sG, sB, cols.size, w, wCb, wCr, fringe);
        const size_t out = size_t(y + r + 1) * buf.planePitch + size_t(cols.first + r + 1);
        float* s0 = buf.sum[0] + out;
        float* s1 = buf.sum[1] + out;
        float* s2 = buf.sum[2] + out;
        double run0 = 0.0, run1 = 0.0, run2 = 0.0;
        for (int i = 0; i < cols.size; ++i) {
            run0 += w[i];
            run1 += wCb[i];
            run2 += wCr[i];
            below[0][i] += run0;
            below[1][i] += run1;
            below[2][i] += run2;
            s0[i] = float(below[0][i]);
            s1[i] = float(below[1][i]);
            s2[i] = float(below[2][i]);
        }
        if (!apron) {
            const int bit = 4 * (j % kGroupRows);
            for (int i = 0; i < cols.size; ++i) maskBits[i] |= uint32_t(fringe[i]) << bit;
        }
        for (int k = 0; k < 3; ++k) edge[k][kTileWidth + j] = float(below[k][cols.size - 1]);
        if (!apron && (j % kGroupRows == kGroupRows - 1 || j == rows.size - 1)) {
            uint32_t* m = buf.mask + size_t(y / kGroupRows) * buf.maskPitch + size_t(cols.first);
            std::copy(maskBits, maskBits + cols.size, m);
            std::fill(maskBits, maskBits + cols.size, 0u);
        }
    }
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < cols.size; ++i) edge[k][i] = float(below[k][i]);
}

}  // namespace

template <int bits>
void DefringeStep1_16<bits>::operator()(const gpurt::BlockIdx& block) const {
    const int r = int(offsetX) - 1;
    const int tx = int(block.blockIdx.x), ty = int(block.blockIdx.y);
    const int gx = int(block.gridDim.x);
    const TileSpan cols = tileSpan(tx, gx, kTileWidth, int(width), r);
    const TileSpan rows = tileSpan(ty, int(block.gridDim.y), kTileHeight, int(height), r);
    const uint32_t ring = uint32_t((ty + 1) * (gx + 2) + tx + 1);
    tileSums<bits, false>(R, G, B, pitch, int(width), int(height), r, cols, rows, ring, buffers, test);
    // The zero base row and column of the sum planes: each tile of the first
    // tile row (column) clears the base row (column) above (left of) it, the
    // first and last tiles also over the apron.
    const int gy = int(block.gridDim.y);
    const size_t P = buffers.planePitch;
    if (ty == 0) {
        const int from = tx == 0 ? 0 : cols.first + r + 1;
        const int to = cols.first + cols.size + r + 1 + (tx == gx - 1 ? r : 0);
        for (int k = 0; k < 3; ++k) std::fill(buffers.sum[k] + from, buffers.sum[k] + to, 0.0f);
    }
    if (tx == 0) {
        const int from = ty == 0 ? 0 : rows.first + r + 1;
        const int to = rows.first + rows.size + r + 1 + (ty == gy - 1 ? r : 0);
        for (int k = 0; k < 3; ++k)
            for (int row = from; row < to; ++row) buffers.sum[k][size_t(row) * P] = 0.0f;
    }
}

template <int bits>
void DefringeStep1_Edge_16<bits>::operator()(const gpurt::BlockIdx& block) const {
    const int r = int(offsetX) - 1;
    if (r <= 0) return;
    const int gx = int(tilesX), gy = int(tilesY);
    // Blocks: the ring row above (corners included), the ring row below, then
    // the tiles left and right of each image tile row.
    int b = int(block.blockIdx.x), tx, ty;
    if (b < gx + 2) {
        tx = b - 1;
        ty = -1;
    } else if ((b -= gx + 2) < gx + 2) {
        tx = b - 1;
        ty = gy;
    } else if ((b -= gx + 2) < gy) {
        tx = -1;
        ty = b;
    } else {
        tx = gx;
        ty = b - gy;
    }
    const TileSpan cols = tileSpan(tx, gx, kTileWidth, int(width), r);
    const TileSpan rows = tileSpan(ty, gy, kTileHeight, int(height), r);
    const uint32_t ring = uint32_t((ty + 1) * (gx + 2) + tx + 1);
    tileSums<bits, true>(R, G, B, pitch, int(width), int(height), r, cols, rows, ring, buffers, test);
}

template struct DefringeStep1_16<12>;
template struct DefringeStep1_16<16>;
template struct DefringeStep1_Edge_16<12>;
template struct DefringeStep1_Edge_16<16>;

}  // namespace defringe

namespace {

template <int bits>
void launchStep1(const uint16_t* R, const uint16_t* G, const uint16_t* B, uint32_t pitch, uint32_t radius,
                 const defringe::DefringeBuffers& buffers, uint32_t width, uint32_t height,
                 const defringe::FringeTest& test) {
    using namespace defringe;
    const uint32_t gx = divUp(width, kTileWidth), gy = divUp(height, kTileHeight);
    const DefringeStep1_16<bits> tiles{R, G, B, pitch, radius + 1, radius + 1, width, height, buffers, test};
    launchBlockKernel("Step 1", gpurt::Dim3(gx, gy), gpurt::Dim3(256, 1), kStep1SharedBytes, tiles);
    const DefringeStep1_Edge_16<bits> ring{R, G, B, pitch, radius + 1, radius + 1, width, height, gx, gy,
                                           buffers, test};
    launchBlockKernel("Step 1", gpurt::Dim3(2 * (gx + gy + 2)), gpurt::Dim3(256, 1), kStep1SharedBytes, ring);
}

}  // namespace

void launchDefringeStep1(uint32_t format, const void* R, const void* G, const void* B, uint32_t srcPitch,
                         uint32_t radius, const defringe::DefringeBuffers& buffers, uint32_t width, uint32_t height,
                         float fringeHue, float hueTolerance, float chromaThreshold) {
    const uint32_t bits = format == 13 ? 12 : 16;
    const defringe::FringeTest test(bits, fringeHue, hueTolerance, chromaThreshold);
    const auto* r = static_cast<const uint16_t*>(R);
    const auto* g = static_cast<const uint16_t*>(G);
    const auto* b = static_cast<const uint16_t*>(B);
    if (bits == 12) launchStep1<12>(r, g, b, srcPitch / 2, radius, buffers, width, height, test);
    else launchStep1<16>(r, g, b, srcPitch / 2, radius, buffers, width, height, test);
}
