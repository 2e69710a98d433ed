// Defringe kernels: per-pixel weights and chroma, tile-local summed-area
// tables of 256 x 128 tiles and their ring of apron tiles (step 1), and the
// window means that rebuild the chroma of fringe pixels (step 2).
//
// Coordinates.  With W x H the image and r the radius, image pixel (x, y)
// sits at column x + r + 1 and row y + r + 1 of the padded sum planes; the
// apron of r columns and rows on each side holds the image reflected about
// its edges with the edge pixel repeated (column -1 is column 0, W is W - 1),
// folded again and again for frames narrower or lower than r.  The image
// tiles of 256 x 128 pixels are surrounded by a ring of apron tiles, r deep;
// tile (tx, ty), tx in -1 .. gx and ty in -1 .. gy, has the ring index
// (ty + 1) * (gx + 2) + tx + 1.  Every position of the sum planes holds the
// summed-area value local to its own tile; the edge tables hold, per ring
// index, the tile's bottom row (entries 0 .. 255) and right column (entries
// 256 .. 383) of those values.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "gpurt/gpurt.h"

namespace defringe {

constexpr int kTileWidth = 256;
constexpr int kTileHeight = 128;
constexpr int kGroupRows = 8;              // rows of one fringe-mask word
constexpr uint32_t kEdgeEntries = 384;     // bottom row, then right column
constexpr size_t kStep1SharedBytes = 2208;
constexpr size_t kStep2SharedBytes = 11088;

// The edge-repeating reflection of index i into 0 .. n - 1 (period 2n), as
// numpy's pad mode 'symmetric'.
inline int reflect(int i, int n) {
    const int period = 2 * n;
    int m = i % period;
    if (m < 0) m += period;
    return m < n ? m : period - 1 - m;
}

// The first column (row) in image coordinates and the width (height) of
// tile t along one direction: t = -1 is the apron before the image, t =
// tiles the apron after it, both r deep.
struct TileSpan {
    int first;
    int size;
};
inline TileSpan tileSpan(int t, int tiles, int tileSize, int extent, int r) {
    if (t < 0) return TileSpan{-r, r};
    if (t >= tiles) return TileSpan{extent, r};
    const int first = t * tileSize;
    return TileSpan{first, extent - first < tileSize ? extent - first : tileSize};
}

// Four floats side by side, and the helpers that the per-pixel formulas
// share between one float and four.
typedef float Floats4 __attribute__((vector_size(16)));
template <class V>
inline V splat(float c) {
    return V{} + c;
}
template <class V>
inline V absolute(const V& x) {
    return x < 0.0f ? -x : x;
}

// The weight and the two weighted offset chroma values of one pixel, and
// whether it is a fringe pixel.  In single precision.
struct PixelQuantities {
    float w, wCb, wCr;
    bool fringe;
};

// The fringe test of one source: hue, tolerance and chroma threshold, with
// the bounds of cr / cb outside which a hue lies beyond the tolerance for
// certain (so that the arctangent is taken only near the fringe hue).
struct FringeTest {
    float hue, tolerance, threshold;
    float full, half;  // 2^bits and 2^(bits - 1)
    bool anyHue;       // false: no pixel can lie within the tolerance
    float ratioLow, ratioHigh;  // may be infinite

    FringeTest(uint32_t bits, float fringeHue, float hueTolerance, float chromaThreshold);

    // The pieces of the computation, shared by the pixel and row forms.
    struct Chroma {
        float Cb, Cr, cb, cr, S;
    };
    Chroma chroma(float sR, float sG, float sB) const {
        const float Cb = 0.5f * sB - 0.3313f * sG - 0.1687f * sR + half;
        const float Cr = 0.5f * sR - 0.4187f * sG - 0.0813f * sB + half;
        const float cb = Cb - half, cr = Cr - half;
        return Chroma{Cb, Cr, cb, cr, std::fabs(cb) + std::fabs(cr)};
    }
    // Whether the hue of (cb, cr) may lie within the tolerance (when anyHue
    // holds); branch-free, so that a row of pixels is tested in vectors.
    bool mayBeNear(float cb, float cr) const {
        const float q = cr / cb;  // infinite or no number for cb = 0, which passes anyway
        return (int(cb == 0.0f) | (int(q >= ratioLow) & int(q <= ratioHigh))) != 0;
    }
    // The similarity s of a hue that may lie within the tolerance, for one
    // float or four side by side (the same operations, the same results).
    // The arctangent is the single-precision one of Cephes (reduction to
    // |x| <= tan(pi / 8), odd polynomial; within 2e-5 degrees), written
    // without branches.
    template <class V>
    V similarityOf(const V& cb, const V& cr) const {
        const V q = cr / cb;  // for cb = 0 the hue is +-90 below
        const V a = absolute(q);
        const V inverse = -1.0f / a, reduced = (a - 1.0f) / (a + 1.0f);
        const V x = a > 2.414213562373095f ? inverse : (a > 0.4142135623730950f ? reduced : a);
        const V base = a > 2.414213562373095f ? splat<V>(1.5707963267948966f)
                                              : (a > 0.4142135623730950f ? splat<V>(0.7853981633974483f) : splat<V>(0.0f));
        const V z = x * x;
        const V y =
            base + ((((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * x + x);
        const V arctan = (q < 0.0f ? -y : y) * 57.2957763671875f;
        const V h = cb == 0.0f ? (cr > 0.0f ? splat<V>(90.0f) : splat<V>(-90.0f)) : arctan;
        const V d = absolute(h - hue);
        return (tolerance - (d < tolerance ? d : splat<V>(tolerance))) / tolerance;
    }
    float similarity(float cb, float cr) const { return similarityOf(cb, cr); }
    float weight(float S, float s) const { return (full - S) * (2.0f - s); }
    bool isFringe(float S, float s) const { return (int(s > 0.0f) & int(S >= threshold * full)) != 0; }
    PixelQuantities quantities(const Chroma& c, float s) const {
        const float w = weight(c.S, s);
        return PixelQuantities{w, w * c.Cb, w * c.Cr, isFringe(c.S, s)};
    }

    PixelQuantities operator()(float sR, float sG, float sB) const {
        const Chroma c = chroma(sR, sG, sB);
        return quantities(c, anyHue && mayBeNear(c.cb, c.cr) ? similarity(c.cb, c.cr) : 0.0f);
    }

    // The quantities of n pixels (n at most 256) of one row, in three passes
    // that the compiler can vectorise but for the arctangents near the
    // fringe hue.
    void row(const float* __restrict sR, const float* __restrict sG, const float* __restrict sB, int n,
             float* __restrict w, float* __restrict wCb, float* __restrict wCr, uint8_t* __restrict fringe) const {
        float Cb[256], Cr[256], cb[256], cr[256], S[256], s[256];
        uint8_t near[256];
        for (int i = 0; i < n; ++i) {
            const Chroma c = chroma(sR[i], sG[i], sB[i]);
            Cb[i] = c.Cb;
            Cr[i] = c.Cr;
            cb[i] = c.cb;
            cr[i] = c.cr;
            S[i] = c.S;
            near[i] = anyHue && mayBeNear(c.cb, c.cr);
        }
        const int whole = (n + 3) / 4 * 4;
        for (int i = n; i < whole; ++i) cb[i] = cr[i] = 0.0f;
        for (int i = 0; i < whole; i += 4) {
            Floats4 b, r;
            std::memcpy(&b, cb + i, sizeof b);
            std::memcpy(&r, cr + i, sizeof r);
            const Floats4 v = similarityOf(b, r);
            std::memcpy(s + i, &v, sizeof v);
        }
        for (int i = 0; i < n; ++i) s[i] = near[i] ? s[i] : 0.0f;
        for (int i = 0; i < n; ++i) {
            const float wi = weight(S[i], s[i]);
            w[i] = wi;
            wCb[i] = wi * Cb[i];
            wCr[i] = wi * Cr[i];
            fringe[i] = uint8_t(isFringe(S[i], s[i]));
        }
    }
};

// The planes and tables the kernels share.
struct DefringeBuffers {
    float* sum[3];        // weight, weight x Cb', weight x Cr'
    uint32_t planePitch;  // floats
    float* edge[3];
    uint32_t edgeStride;  // floats per ring index (384)
    uint32_t* mask;
    uint32_t maskPitch;   // words per group of 8 rows: W rounded up to 4
};

// Step 1 over the image tiles (grid gx x gy, blocks 256 x 1): the quantities
// of every pixel, their tile-local summed-area values into the sum planes,
// the fringe bits and the tiles' edge-table entries.
template <int bits>
struct DefringeStep1_16 {
    const uint16_t* R;
    const uint16_t* G;
    const uint16_t* B;
    uint32_t pitch;  // samples
    uint32_t offsetX, offsetY;  // r + 1
    uint32_t width, height;
    DefringeBuffers buffers;
    FringeTest test;
    void operator()(const gpurt::BlockIdx& block) const;
};

// Step 1 over the ring tiles (2 x (gx + gy + 2) blocks of 256 x 1): the same
// for the apron, from the reflected pixels; no fringe bits.
template <int bits>
struct DefringeStep1_Edge_16 {
    const uint16_t* R;
    const uint16_t* G;
    const uint16_t* B;
    uint32_t pitch;
    uint32_t offsetX, offsetY;
    uint32_t width, height;
    uint32_t tilesX, tilesY;  // gx, gy
    DefringeBuffers buffers;
    FringeTest test;
    void operator()(const gpurt::BlockIdx& block) const;
};

// Step 2 over the image tiles: fringe pixels get their luma with the window's
// weighted mean chroma, all others are copied.
template <int bits>
struct DefringeStep2_16 {
    const uint16_t* srcR;
    const uint16_t* srcG;
    const uint16_t* srcB;
    uint32_t srcPitch;  // samples
    uint16_t* dstR;
    uint16_t* dstG;
    uint16_t* dstB;
    uint32_t dstPitch;
    uint32_t width, height;
    DefringeBuffers buffers;
    uint32_t radius;
    // Recomputes a pixel's own quantities for the one-pixel window.
    FringeTest test;
    void operator()(const gpurt::BlockIdx& block) const;
};

}  // namespace defringe

// The launchers: both kernels of step 1, each launch checked under the label
// "Step 1", the kernel of step 2 under "Step 2" (a failed launch traces
// "\t<label> failure: ..." and raises ORVA_INTERNAL_ERROR).  format 13 runs
// the 12-bit instances, others the 16-bit ones; pitches in bytes.
void launchDefringeStep1(uint32_t format, const void* R, const void* G, const void* B, uint32_t srcPitch,
                         uint32_t radius, const defringe::DefringeBuffers& buffers, uint32_t width, uint32_t height,
                         float fringeHue, float hueTolerance, float chromaThreshold);
void launchDefringeStep2(uint32_t format, const void* srcR, const void* srcG, const void* srcB, uint32_t srcPitch,
                         void* dstR, void* dstG, void* dstB, uint32_t dstPitch,
                         const defringe::DefringeBuffers& buffers, uint32_t width, uint32_t height, uint32_t radius,
                         float fringeHue, float hueTolerance, float chromaThreshold);
