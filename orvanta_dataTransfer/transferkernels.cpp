#include "transferkernels.h"

#include <algorithm>
#include <cstring>

#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceformat.h"

namespace {

// Every kernel here covers 128 pixels of a row per block column; the words
// a block moves per row follow from the formats' pixel sizes.
constexpr uint32_t kTilePixels = 128;

// Rows of block by of a launch with rowsPerBlock rows a block; only the last
// block row can reach past the image.
inline uint32_t blockRows(const gpurt::BlockIdx& b, uint32_t rowsPerBlock, uint32_t height) {
    uint32_t first = b.blockIdx.y * rowsPerBlock;
    return first >= height ? 0 : std::min(rowsPerBlock, height - first);
}
// Words of a row segment starting at word `first` that lie within a pitch of
// pitchWords words; only the last block column can reach past it.
inline uint32_t segmentWords(uint32_t first, uint32_t words, uint32_t pitchWords) {
    return first >= pitchWords ? 0 : std::min(words, pitchWords - first);
}

// Loads `words` 32-bit words of a row into the block's shared segment,
// clearing the words beyond the pitch (they are never stored back beyond it).
inline void loadSegment(uint8_t* shared, const uint32_t* row, uint32_t valid, uint32_t words) {
    std::memcpy(shared, row, valid * 4u);
    if (valid < words) std::memset(shared + valid * 4u, 0, (words - valid) * 4u);
}

// Swaps channels 0 and 2 of every pixel of Trait's 3-channel 8-bit layout.
// Block 32 x 16 covers 96 words of 32 rows; words of the pitch beyond the
// width are processed like pixels.
template <class Trait>
struct ColorChannelReplaceKernel {
    static_assert(Trait::channels == 3 && Trait::bytesPerChannel == 1, "3-byte pixels");
    static constexpr uint32_t kWords = kTilePixels * Trait::channels / 4;  // 96
    static constexpr uint32_t kRows = 32;

    uint32_t* dst;
    uint32_t dstPitchWords;
    const uint32_t* src;
    uint32_t srcPitchWords;
    uint32_t width;  // not read
    uint32_t height;

    void operator()(const gpurt::BlockIdx& b) const {
        auto* seg = static_cast<uint8_t*>(b.shared);
        const uint32_t rows = blockRows(b, kRows, height);
        const uint32_t first = b.blockIdx.x * kWords;
        const uint32_t loadWords = segmentWords(first, kWords, srcPitchWords);
        const uint32_t storeWords = segmentWords(first, kWords, dstPitchWords);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint64_t row = uint64_t(b.blockIdx.y) * kRows + r;
            loadSegment(seg, src + row * srcPitchWords + first, loadWords, kWords);
            for (uint32_t k = 0; k < kWords * 4; k += Trait::channels) std::swap(seg[k], seg[k + 2]);
            std::memcpy(dst + row * dstPitchWords + first, seg, storeWords * 4u);
        }
    }
};

// Packs 4-byte B, G, R, X pixels (Src) into 3-byte R, G, B pixels (Dst).
// Block 32 x 16 covers 128 source and 96 destination words of 32 rows.
template <class Src, class Dst>
struct BGRXPackerKernel {
    static_assert(Src::channels == 4 && Dst::channels == 3, "BGRX to RGB");
    static constexpr uint32_t kSrcWords = kTilePixels * Src::channels / 4;  // 128
    static constexpr uint32_t kDstWords = kTilePixels * Dst::channels / 4;  // 96
    static constexpr uint32_t kRows = 32;

    uint32_t* dst;
    uint32_t dstPitchWords;
    const uint32_t* src;
    uint32_t srcPitchWords;
    uint32_t width;  // not read
    uint32_t height;

    void operator()(const gpurt::BlockIdx& b) const {
        auto* in = static_cast<uint8_t*>(b.shared);
        uint8_t out[kDstWords * 4];
        const uint32_t rows = blockRows(b, kRows, height);
        const uint32_t loadWords = segmentWords(b.blockIdx.x * kSrcWords, kSrcWords, srcPitchWords);
        const uint32_t storeWords = segmentWords(b.blockIdx.x * kDstWords, kDstWords, dstPitchWords);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint64_t row = uint64_t(b.blockIdx.y) * kRows + r;
            loadSegment(in, src + row * srcPitchWords + b.blockIdx.x * kSrcWords, loadWords, kSrcWords);
            for (uint32_t p = 0; p < kTilePixels; ++p) {
                out[3 * p + 0] = in[4 * p + 2];
                out[3 * p + 1] = in[4 * p + 1];
                out[3 * p + 2] = in[4 * p + 0];
            }
            std::memcpy(dst + row * dstPitchWords + b.blockIdx.x * kDstWords, out, storeWords * 4u);
        }
    }
};

// Blocks of one row of the grid tend to run one after the other on a
// worker, and their short row segments defeat the hardware prefetcher:
// start fetching the segment of the next block column (a hint only; it
// never faults, also past the end of a buffer).
inline void prefetchNext(const uint32_t* segment, uint32_t words, bool forWrite) {
    const uintptr_t next = reinterpret_cast<uintptr_t>(segment) + uintptr_t(words) * 4;
    for (uintptr_t k = 0; k < uintptr_t(words) * 4; k += 64) {
        if (forWrite)
            __builtin_prefetch(reinterpret_cast<const void*>(next + k), 1);
        else
            __builtin_prefetch(reinterpret_cast<const void*>(next + k), 0);
    }
}

// Four pixels of 16-bit samples: the four R, G and B samples (one 64-bit
// word of each plane, lower-addressed sample in the low bits) become the
// three words R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3.
inline void interleave4(uint16_t* out, const uint16_t* r, const uint16_t* g, const uint16_t* b) {
    uint64_t R, G, B;
    std::memcpy(&R, r, 8);
    std::memcpy(&G, g, 8);
    std::memcpy(&B, b, 8);
    auto s = [](uint64_t w, int k) { return (w >> (16 * k)) & 0xFFFFu; };
    const uint64_t w[3] = {
        s(R, 0) | s(G, 0) << 16 | s(B, 0) << 32 | s(R, 1) << 48,
        s(G, 1) | s(B, 1) << 16 | s(R, 2) << 32 | s(G, 2) << 48,
        s(B, 2) | s(R, 3) << 16 | s(G, 3) << 32 | s(B, 3) << 48,
    };
    std::memcpy(out, w, sizeof w);
}

// Interleaves three planes of samples into Trait's R, G, B pixels.  Block
// 32 x 8 covers 64 words of each plane (128 pixels) and 192 destination words
// of 16 rows; plane words of the pitch beyond the width are merged too.
template <class Trait>
struct ColorChannelMergeKernel {
    using sample_t = typename Trait::sample_t;
    static_assert(Trait::channels == 3 && sizeof(sample_t) == 2, "three 16-bit planes");
    static constexpr uint32_t kPlaneWords = kTilePixels * sizeof(sample_t) / 4;        // 64
    static constexpr uint32_t kDstWords = kTilePixels * 3 * sizeof(sample_t) / 4;     // 192
    static constexpr uint32_t kRows = 16;

    uint32_t* dst;
    uint32_t dstPitchWords;
    const uint32_t* plane[3];
    uint32_t srcPitchWords;
    uint32_t width;  // not read
    uint32_t height;

    void operator()(const gpurt::BlockIdx& b) const {
        sample_t in[3][kTilePixels];
        const uint32_t rows = blockRows(b, kRows, height);
        const uint32_t loadWords = segmentWords(b.blockIdx.x * kPlaneWords, kPlaneWords, srcPitchWords);
        const uint32_t storeWords = segmentWords(b.blockIdx.x * kDstWords, kDstWords, dstPitchWords);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint64_t row = uint64_t(b.blockIdx.y) * kRows + r;
            // Whole segments are read from the planes and written to the
            // destination row directly; the edges of the last block column
            // go through the block's shared segment.
            const sample_t* __restrict p[3];
            for (int c = 0; c < 3; ++c) {
                const uint32_t* words = plane[c] + row * srcPitchWords + b.blockIdx.x * kPlaneWords;
                prefetchNext(words, kPlaneWords, false);
                if (loadWords == kPlaneWords) {
                    p[c] = reinterpret_cast<const sample_t*>(words);
                } else {
                    loadSegment(reinterpret_cast<uint8_t*>(in[c]), words, loadWords, kPlaneWords);
                    p[c] = in[c];
                }
            }
            uint32_t* target = dst + row * dstPitchWords + b.blockIdx.x * kDstWords;
            prefetchNext(target, kDstWords, true);
            sample_t* __restrict out =
                storeWords == kDstWords ? reinterpret_cast<sample_t*>(target) : static_cast<sample_t*>(b.shared);
            for (uint32_t i = 0; i < kTilePixels; i += 4) interleave4(out + 3 * i, p[0] + i, p[1] + i, p[2] + i);
            if (storeWords != kDstWords) std::memcpy(target, b.shared, storeWords * 4u);
        }
    }
};

template <class Trait>
void launchMerge(void* dst, uint32_t dstPitch, const void* p0, const void* p1, const void* p2,
                 uint32_t srcPitch, uint32_t width, uint32_t height) {
    using K = ColorChannelMergeKernel<Trait>;
    K k{static_cast<uint32_t*>(dst),
        dstPitch / 4,
        {static_cast<const uint32_t*>(p0), static_cast<const uint32_t*>(p1),
         static_cast<const uint32_t*>(p2)},
        srcPitch / 4,
        width,
        height};
    launchBlockKernel("Color Channel Merger", gpurt::Dim3(divUp(srcPitch / 4, K::kPlaneWords), divUp(height, K::kRows)),
                      gpurt::Dim3(32, 8), 6144, k);
}

}  // namespace

int launchColorChannelReplace(uint32_t /*format*/, const void* src, uint32_t srcPitch, void* dst,
                              uint32_t dstPitch, uint32_t width, uint32_t height) {
    using K = ColorChannelReplaceKernel<SurfaceTrait<ORVA_RGB8>>;
    K k{static_cast<uint32_t*>(dst), dstPitch / 4, static_cast<const uint32_t*>(src), srcPitch / 4, width, height};
    launchBlockKernel("GPUColorChannelReplace", gpurt::Dim3(divUp(width, kTilePixels), divUp(height, K::kRows)),
                      gpurt::Dim3(32, 16), 6144, k);
    return 0;
}

int launchBGRXPacker(uint32_t format, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch,
                     uint32_t width, uint32_t height) {
    if (format != ORVA_BGRX8) orvaRaise(ORVA_INTERNAL_ERROR, "BGRXPacker", 130);
    using K = BGRXPackerKernel<SurfaceTrait<ORVA_BGRX8>, SurfaceTrait<ORVA_RGB8>>;
    K k{static_cast<uint32_t*>(dst), dstPitch / 4, static_cast<const uint32_t*>(src), srcPitch / 4, width, height};
    launchBlockKernel("GPUBGRXPacker", gpurt::Dim3(divUp(width, kTilePixels), divUp(height, K::kRows)),
                      gpurt::Dim3(32, 16), 8192, k);
    return 0;
}

int launchColorChannelMerge(uint32_t format, void* dst, uint32_t dstPitch, const void* plane0,
                            const void* plane1, const void* plane2, uint32_t srcPitch, uint32_t width,
                            uint32_t height) {
    switch (format) {
        case ORVA_RGB12: launchMerge<SurfaceTrait<ORVA_RGB12>>(dst, dstPitch, plane0, plane1, plane2, srcPitch, width, height); break;
        case ORVA_RGB16: launchMerge<SurfaceTrait<ORVA_RGB16>>(dst, dstPitch, plane0, plane1, plane2, srcPitch, width, height); break;
        default: orvaRaise(ORVA_INTERNAL_ERROR, "ColorChannelsMerge", 124);
    }
    return 0;
}
