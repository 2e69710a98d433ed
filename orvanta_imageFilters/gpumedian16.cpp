// The 3 x 3 median kernel of 16-bit-container planes and its launcher.
//
// Every window row is sorted with three compare-exchanges into (min, mid,
// max); the median of the nine samples is then the median of (maximum of the
// three minima, median of the three middles, minimum of the three maxima).
// A sorted row serves the three output rows around it, so each source row is
// sorted once per word column.
#include "gpumedian16.h"

// The vector helpers below are inlined, never called across files, so the
// vector calling convention does not matter.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif


#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "streamglobal.h"

namespace {

#if defined(__GNUC__)
#define MEDIAN_INLINE __attribute__((always_inline)) inline
#else
#define MEDIAN_INLINE inline
#endif

// Sixteen samples side by side (one register where the processor has 32-byte
// vectors; the compiler splits it elsewhere, with the same results).  The
// helpers take them by reference: they are inlined, never called by value.
typedef uint16_t Samples __attribute__((vector_size(32)));
constexpr int kLanes = 16;

MEDIAN_INLINE Samples lesser(const Samples& a, const Samples& b) { return b < a ? b : a; }
MEDIAN_INLINE Samples greater(const Samples& a, const Samples& b) { return a < b ? b : a; }
MEDIAN_INLINE Samples median3(const Samples& a, const Samples& b, const Samples& c) {
    return greater(lesser(a, b), lesser(greater(a, b), c));
}
MEDIAN_INLINE Samples load(const uint16_t* p) {
    Samples v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Stores sixteen samples; with stream set (p 16-byte aligned), past the caches.
MEDIAN_INLINE void store(uint16_t* p, const Samples& v, bool stream) {
#if defined(__x86_64__)
    if (stream) {
        __m128i lo, hi;
        std::memcpy(&lo, &v, 16);
        std::memcpy(&hi, reinterpret_cast<const char*>(&v) + 16, 16);
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), lo);
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + 8), hi);
        return;
    }
#endif
    (void)stream;
    std::memcpy(p, &v, sizeof v);
}

// Sorted window rows of a chunk of columns: for every lane the minimum,
// middle and maximum of (left, centre, right) of one source row.
constexpr int kChunk = 512;  // samples of a chunk walked down together
constexpr int kVectors = kChunk / kLanes;
constexpr int kPrefetchRows = 4;  // source rows read ahead of the sorted row
// Planes of at least this size are written past the caches.
constexpr size_t kStreamBytes = size_t(8) << 20;
struct SortedRows {
    Samples lo[kVectors], mid[kVectors], hi[kVectors];
};

// Sorts the window row of samples c .. c + 15 of one source row into vector v
// of rows: sample i's neighbours are i - 1 and i + 1, indices clamped to the
// row (the padding sample of an odd width reads as the last sample).
MEDIAN_INLINE void sortRow(const uint16_t* row, int c, int width, SortedRows& rows, int v) {
    Samples left, centre, right;
    if (c > 0 && c + kLanes < width) {
        left = load(row + c - 1);
        centre = load(row + c);
        right = load(row + c + 1);
    } else {
        uint16_t buf[kLanes + 2];
        for (int i = 0; i < kLanes + 2; ++i) buf[i] = row[std::clamp(c - 1 + i, 0, width - 1)];
        left = load(buf);
        centre = load(buf + 1);
        right = load(buf + 2);
    }
    const Samples t1 = lesser(centre, right), t2 = greater(centre, right);
    const Samples t3 = greater(left, t1);
    rows.lo[v] = lesser(left, t1);
    rows.mid[v] = lesser(t3, t2);
    rows.hi[v] = greater(t3, t2);
}

// Samples c0 .. c0 + n - 1 (n at most kChunk) of rows y0 .. y1 - 1, walked
// down with the sorted rows above and at the current row kept, so that each
// source row is sorted once.
MEDIAN_INLINE void medianChunk(const uint16_t* src, uint16_t* dst, size_t pitch, int width, int height, int c0,
                               int n, int y0, int y1, bool stream) {
    SortedRows ring[3];
    const int vectors = (n + kLanes - 1) / kLanes;
    auto rowOf = [&](int y) { return src + size_t(std::clamp(y, 0, height - 1)) * pitch; };
    for (int v = 0; v < vectors; ++v) sortRow(rowOf(y0 - 1), c0 + v * kLanes, width, ring[0], v);
    for (int v = 0; v < vectors; ++v) sortRow(rowOf(y0), c0 + v * kLanes, width, ring[1], v);
    SortedRows* above = &ring[0];
    SortedRows* here = &ring[1];
    SortedRows* below = &ring[2];
    for (int y = y0; y < y1; ++y) {
        const uint16_t* next = rowOf(y + 1);
        uint16_t* to = dst + size_t(y) * pitch + c0;
        const bool streamRow = stream && (reinterpret_cast<uintptr_t>(to) & 15) == 0;
        const uint16_t* ahead = rowOf(y + 1 + kPrefetchRows) + c0;
        for (int v = 0; v < vectors; v += 2) __builtin_prefetch(ahead + v * kLanes);
        for (int v = 0; v < vectors; ++v) {
            sortRow(next, c0 + v * kLanes, width, *below, v);
            const Samples m1 = greater(greater(above->lo[v], here->lo[v]), below->lo[v]);
            const Samples m2 = median3(above->mid[v], here->mid[v], below->mid[v]);
            const Samples m3 = lesser(lesser(above->hi[v], here->hi[v]), below->hi[v]);
            const Samples out = median3(m1, m2, m3);
            const int left = n - v * kLanes;
            if (left >= kLanes) store(to + v * kLanes, out, streamRow);
            else std::memcpy(to + v * kLanes, &out, sizeof(uint16_t) * size_t(left));
        }
        SortedRows* const t = above;
        above = here;
        here = below;
        below = t;
    }
}

// The tiles of a run of blocks of one block row: samples s0 .. s1 - 1 of
// rows y0 .. y1 - 1, in chunks of columns.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void medianRun(const uint16_t* src, uint16_t* dst, size_t pitch, int width, int height, int s0, int s1, int y0,
               int y1) {
    const bool stream = size_t(height) * pitch * sizeof(uint16_t) >= kStreamBytes;
    for (int c = s0; c < s1; c += kChunk)
        medianChunk(src, dst, pitch, width, height, c, std::min(kChunk, s1 - c), y0, y1, stream);
#if defined(__x86_64__)
    if (stream) _mm_sfence();
#endif
}

}  // namespace

void MedianFilter16::operator()(const gpurt::BlockIdx& first, unsigned count) const {
    // Samples of whole words: the padding sample of an odd width is written.
    const int rowSamples = 2 * ((width + 1) / 2);
    const int s0 = int(first.blockIdx.x) * kTileSamples;
    const int s1 = std::min(rowSamples, s0 + int(count) * kTileSamples);
    const int y0 = int(first.blockIdx.y) * kTileRows;
    const int y1 = std::min(height, y0 + kTileRows);
    if (s0 >= s1 || y0 >= y1) return;
    medianRun(reinterpret_cast<const uint16_t*>(source), reinterpret_cast<uint16_t*>(destination),
              size_t(pitchWords) * 2, width, height, s0, s1, y0, y1);
}

void GPUMedian16(const void* src0, const void* src1, const void* src2, void* dst0, void* dst1, void* dst2,
                 uint32_t pitch, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return;  // nothing to filter, nothing launched
    const gpurt::LaunchConfig config{gpurt::Dim3(divUp(width, 64), divUp(height, 64)), gpurt::Dim3(32, 8), 0,
                                     globalStream(), "GPUMedian16"};
    auto launchPlane = [&](const void* s, void* d) {
        const MedianFilter16 kernel{static_cast<const uint32_t*>(s), static_cast<uint32_t*>(d),
                                    int32_t(pitch / 4), int32_t(width), int32_t(height)};
        gpurt::launchPerBlockRun(config, kernel);
    };
    launchPlane(src0, dst0);
    if (src1 && src2 && dst1 && dst2) {
        launchPlane(src1, dst1);
        launchPlane(src2, dst2);
    }
    checkKernelLaunch("GPUMedian16");
}
