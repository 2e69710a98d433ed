// Bad-pixel correction kernels: a sample far brighter than all its
// neighbours becomes the largest neighbour, one far darker the smallest.
// The kernels read the frame as its bordered copy (border a = 2 on Bayer
// frames, 1 on gray frames, mirrored about the edges): rows whose
// neighbours all lie inside the frame read it directly, the others fetch
// their mirrored rows into the thread's own tile; nothing outside the frame
// is read.  Only the samples inside the frame's width are written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "appron.h"
#include "filtermath.h"
#include "gpurt/gpurt.h"
#include "streamglobal.h"
#include "surfaceformat.h"
#include "wordrows.h"

// The fixed tolerance table, indexed by the top 8 bits of the sample.
inline float badPixelThreshold(uint32_t index) { return index < 16 ? 0.7f : index < 64 ? 0.2f : 0.1f; }

// A block's copy of the tolerance table, with the table as runs of equal
// entries when it has few (the vector rows pick an entry by comparisons;
// a table of more runs is read sample by sample).
struct BadPixelTable {
    static constexpr uint32_t kMaxRuns = 4;
    float t[256];
    uint32_t runs;  // 0: more than kMaxRuns runs
    uint32_t runStart[kMaxRuns];
    float runValue[kMaxRuns];

    void stage(const float* thresholds) {
        std::memcpy(t, thresholds, sizeof t);
        runs = 0;
        for (uint32_t i = 0; i < 256; ++i) {
            if (i > 0 && std::memcmp(&t[i], &t[i - 1], sizeof(float)) == 0) continue;
            if (runs == kMaxRuns) {
                runs = 0;
                return;
            }
            runStart[runs] = i;
            runValue[runs] = t[i];
            ++runs;
        }
    }
};

// The decision for one sample v with neighbour range lo .. hi and tolerance t.
ORVA_FILTER_INLINE uint32_t badPixelDecide(uint32_t v, uint32_t lo, uint32_t hi, float t) {
    const float fv = static_cast<float>(v);
    if (fv > static_cast<float>(hi) * (1.0f + t)) return hi;
    if (fv < static_cast<float>(lo) * (1.0f - t)) return lo;
    return v;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVA_BPC_VECTOR 1
// Sixteen samples as 16-bit lanes, and back.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i badPixelLoad(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
__attribute__((target("avx2,fma"), always_inline)) inline __m256i badPixelLoad(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__attribute__((target("avx2,fma"), always_inline)) inline void badPixelStore(uint16_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
__attribute__((target("avx2,fma"), always_inline)) inline void badPixelStore(uint8_t* p, __m256i v) {
    const __m256i b = _mm256_packus_epi16(v, v);  // lanes' bytes 0..7 hold the samples
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(_mm256_permute4x64_epi64(b, 0x08)));
}

// The floats of 16-bit lanes 0..3, 8..11 (low) or 4..7, 12..15 (high) of w:
// packing the two halves' 32-bit lanes with _mm256_packs_epi32 (low, high)
// gives back the order of w.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 badPixelLow(__m256i w) {
    return _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(w, _mm256_setzero_si256()));
}
__attribute__((target("avx2,fma"), always_inline)) inline __m256 badPixelHigh(__m256i w) {
    return _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(w, _mm256_setzero_si256()));
}

// Sixteen samples (of 8 or 16 bits) at a time of output row y, columns x .. end - 1
// (the caller keeps every read inside the rows r, whose element 0 is the
// bordered column base), for a table of at most kMaxRuns runs; returns the
// first column not done.  The same decisions as the scalar body, lane by
// lane: the neighbour range in 16-bit lanes, the sample's run by comparing
// its own bits with the runs' first entries, the factors 1 + t and 1 - t of
// its run, the products and comparisons in floats.
//
// OneSided, for tables without negative entries: hi (1 + t) is then at
// least hi and lo (1 - t) at most lo, so a sample above hi can only be hot
// and one up to hi only dead; each lane makes the one product and test
// that can succeed, of hi or of lo.
template <class T, uint32_t Bits, bool Bayer, bool OneSided>
__attribute__((target("avx2,fma"))) uint32_t badPixelRowAvx2(const T* const* r, T* out, uint32_t x,
                                                               uint32_t end, uint32_t base, uint32_t y,
                                                               uint32_t pattern, const BadPixelTable& table) {
    constexpr uint32_t a = Bayer ? 2 : 1;
    constexpr uint32_t mask = Bits >= 16 ? 0xFFFFu : ((1u << Bits) - 1u);
    constexpr uint32_t shift = Bits - 8;
    const __m256i vmask = _mm256_set1_epi16(int16_t(mask));
    // Run k starts at sample value runStart[k] << shift; the comparisons are
    // signed, so 16-bit samples are compared with their top bit flipped.
    constexpr uint16_t flip = Bits >= 16 ? 0x8000u : 0u;
    __m256i start[BadPixelTable::kMaxRuns];
    for (uint32_t k = 1; k < table.runs; ++k)
        start[k] = _mm256_set1_epi16(int16_t(uint16_t(((table.runStart[k] << shift) - 1u) ^ flip)));
    // One sided: the up factors at 0 .. 3 and the down factors at 4 .. 7.
    alignas(32) float upTable[8] = {}, downTable[8] = {};
    for (uint32_t k = 0; k < table.runs; ++k) {
        upTable[k] = 1.0f + table.runValue[k];
        (OneSided ? upTable[4 + k] : downTable[k]) = 1.0f - table.runValue[k];
    }
    const __m256 upFactors = _mm256_load_ps(upTable), downFactors = _mm256_load_ps(downTable);
    const __m256i downRuns = _mm256_set1_epi16(4);
    // Green lanes: columns x + k with (x + k + y) of the pattern's parity;
    // x advances by 16, so they are the same lanes all along the row.
    const bool anyGreen = Bayer && pattern >= 1 && pattern <= 4;
    const uint32_t parity = (pattern == 1 || pattern == 2) ? 1u : 0u;
    const __m256i evenLanes = _mm256_set1_epi32(0x0000FFFF);
    const __m256i green = ((x + y) & 1) == parity ? evenLanes : _mm256_slli_epi32(evenLanes, 16);
    const __m256i notGreen = _mm256_xor_si256(green, _mm256_set1_epi32(-1));
    const T* c = r[a];
    for (; x + 16 <= end; x += 16) {
        const uint32_t j = x - base + a;
        // The same-colour neighbours d columns and rows away.
        constexpr uint32_t d = Bayer ? 2 : 1;
        const T* top = r[0];
        const T* bottom = r[2 * a];
        __m256i lo = badPixelLoad(top + j - d), hi = lo;
        const T* taps[7] = {top + j, top + j + d, c + j - d, c + j + d, bottom + j - d, bottom + j, bottom + j + d};
        for (const T* p : taps) {
            const __m256i s = badPixelLoad(p);
            lo = _mm256_min_epu16(lo, s);
            hi = _mm256_max_epu16(hi, s);
        }
        if (anyGreen) {
            __m256i dlo = badPixelLoad(r[1] + j - 1), dhi = dlo;
            const T* diag[3] = {r[1] + j + 1, r[3] + j - 1, r[3] + j + 1};
            for (const T* p : diag) {
                const __m256i s = badPixelLoad(p);
                dlo = _mm256_min_epu16(dlo, s);
                dhi = _mm256_max_epu16(dhi, s);
            }
            // The other lanes take 0xFFFF into the minimum and 0 into the
            // maximum: no change.
            lo = _mm256_min_epu16(lo, _mm256_or_si256(dlo, notGreen));
            hi = _mm256_max_epu16(hi, _mm256_and_si256(dhi, green));
        }
        const __m256i v = badPixelLoad(c + j);
        // One sided: the lanes up to hi take lo and the down factors.
        const __m256i notAbove = OneSided ? _mm256_cmpeq_epi16(_mm256_max_epu16(v, hi), hi) : _mm256_setzero_si256();
        // The run of each sample from its own bits only.
        __m256i run = OneSided ? _mm256_and_si256(notAbove, downRuns) : _mm256_setzero_si256();
        if (table.runs > 1) {
            __m256i own = Bits >= 16 ? v : _mm256_and_si256(v, vmask);
            if (flip) own = _mm256_xor_si256(own, _mm256_set1_epi16(int16_t(flip)));
            for (uint32_t k = 1; k < table.runs; ++k) run = _mm256_sub_epi16(run, _mm256_cmpgt_epi16(own, start[k]));
        }
        const __m256i runLow = _mm256_unpacklo_epi16(run, _mm256_setzero_si256());
        const __m256i runHigh = _mm256_unpackhi_epi16(run, _mm256_setzero_si256());
        const __m256 fvLow = badPixelLow(v), fvHigh = badPixelHigh(v);
        if (OneSided) {
            const __m256i bound = _mm256_blendv_epi8(hi, lo, notAbove);
            const __m256 pLow = _mm256_mul_ps(badPixelLow(bound), _mm256_permutevar8x32_ps(upFactors, runLow));
            const __m256 pHigh = _mm256_mul_ps(badPixelHigh(bound), _mm256_permutevar8x32_ps(upFactors, runHigh));
            const __m256i above = _mm256_packs_epi32(_mm256_castps_si256(_mm256_cmp_ps(fvLow, pLow, _CMP_GT_OQ)),
                                                     _mm256_castps_si256(_mm256_cmp_ps(fvHigh, pHigh, _CMP_GT_OQ)));
            const __m256i below = _mm256_packs_epi32(_mm256_castps_si256(_mm256_cmp_ps(fvLow, pLow, _CMP_LT_OQ)),
                                                     _mm256_castps_si256(_mm256_cmp_ps(fvHigh, pHigh, _CMP_LT_OQ)));
            __m256i o = _mm256_blendv_epi8(v, bound, _mm256_blendv_epi8(above, below, notAbove));
            if (Bits < 16 && sizeof(T) == 2) o = _mm256_and_si256(o, vmask);
            badPixelStore(out + x, o);
            continue;
        }
        const __m256 upLow = _mm256_mul_ps(badPixelLow(hi), _mm256_permutevar8x32_ps(upFactors, runLow));
        const __m256 upHigh = _mm256_mul_ps(badPixelHigh(hi), _mm256_permutevar8x32_ps(upFactors, runHigh));
        const __m256 downLow = _mm256_mul_ps(badPixelLow(lo), _mm256_permutevar8x32_ps(downFactors, runLow));
        const __m256 downHigh = _mm256_mul_ps(badPixelHigh(lo), _mm256_permutevar8x32_ps(downFactors, runHigh));
        const __m256i isHot = _mm256_packs_epi32(_mm256_castps_si256(_mm256_cmp_ps(fvLow, upLow, _CMP_GT_OQ)),
                                                 _mm256_castps_si256(_mm256_cmp_ps(fvHigh, upHigh, _CMP_GT_OQ)));
        const __m256i isDead =
            _mm256_packs_epi32(_mm256_castps_si256(_mm256_cmp_ps(fvLow, downLow, _CMP_LT_OQ)),
                               _mm256_castps_si256(_mm256_cmp_ps(fvHigh, downHigh, _CMP_LT_OQ)));
        __m256i o = _mm256_blendv_epi8(_mm256_blendv_epi8(v, lo, isDead), hi, isHot);
        if (Bits < 16 && sizeof(T) == 2) o = _mm256_and_si256(o, vmask);
        badPixelStore(out + x, o);
    }
    return x;
}

template <class T, uint32_t Bits, bool Bayer>
__attribute__((target("avx2,fma"))) uint32_t badPixelRowAvx2(const T* const* r, T* out, uint32_t x,
                                                               uint32_t end, uint32_t base, uint32_t y,
                                                               uint32_t pattern, const BadPixelTable& table) {
    bool oneSided = true;
    for (uint32_t k = 0; k < table.runs; ++k) oneSided = oneSided && !(table.runValue[k] < 0.0f);
    return oneSided ? badPixelRowAvx2<T, Bits, Bayer, true>(r, out, x, end, base, y, pattern, table)
                    : badPixelRowAvx2<T, Bits, Bayer, false>(r, out, x, end, base, y, pattern, table);
}
#endif

// The rows of the three kernels: output row y, samples [x0, x1) inside the
// frame, T the sample type, Bits the bit depth, Bayer whether the 5 x 5
// same-colour window is used.
template <class T, uint32_t Bits, bool Bayer>
struct BadPixelRows {
    static constexpr uint32_t samplesPerWord = 4 / sizeof(T);
    static constexpr uint32_t a = Bayer ? 2 : 1;  // border
    static constexpr uint32_t kChunk = 64;        // samples of a fetched span
    MirroredImage<T> image;                        // the frame as its bordered copy
    uint8_t* dst;
    uint32_t dstPitch;  // bytes
    uint32_t width;
    uint32_t pattern;

    // The block's copy of the tolerance table.
    struct Stage {
        const float* thresholds;
        void operator()(void* shared) const { static_cast<BadPixelTable*>(shared)->stage(thresholds); }
    };

    void operator()(void* shared, uint32_t y, uint32_t w0, uint32_t w1) const {
        const BadPixelTable& staged = *static_cast<const BadPixelTable*>(shared);
        const uint32_t x0 = w0 * samplesPerWord, x1 = std::min(w1 * samplesPerWord, width);
        if (x0 >= x1) return;
        T* out = reinterpret_cast<T*>(dst + size_t(y) * dstPitch);
        // Bordered rows y .. y + 2a all inside the frame: the columns whose
        // neighbours lie inside it are read in place.
        uint32_t lo = x1, hi = x1;
        if (image.rowInside(int64_t(y)) && image.rowInside(int64_t(y) + 2 * a) && width > 2 * a) {
            lo = std::clamp(x0, a, x1);
            hi = std::max(lo, std::min(x1, width - a));
        }
        if (lo < hi) {
            const T* r[5];
            for (uint32_t k = 0; k < 2 * a + 1; ++k) r[k] = image.at(int64_t(lo), int64_t(y + k));
            span(staged, r, out, lo, hi, lo, y);
        }
        fetched(staged, out, x0, lo, y);
        fetched(staged, out, hi, x1, y);
    }

    // Samples [x0, x1) from their mirrored rows, kChunk at a time.
    void fetched(const BadPixelTable& staged, T* out, uint32_t x0, uint32_t x1, uint32_t y) const {
        T tile[2 * a + 1][kChunk + 2 * a];
        const T* r[5];
        for (uint32_t k = 0; k < 2 * a + 1; ++k) r[k] = tile[k];
        for (uint32_t x = x0; x < x1; x += kChunk) {
            const uint32_t e = std::min(x1, x + kChunk);
            for (uint32_t k = 0; k < 2 * a + 1; ++k)
                image.fetch(int64_t(y + k), int64_t(x), int64_t(e - x + 2 * a), tile[k]);
            span(staged, r, out, x, e, x, y);
        }
    }

    // Output samples [x, x1) of row y from rows r whose element 0 is the
    // bordered column base.
    void span(const BadPixelTable& staged, const T* const* r, T* out, uint32_t x, uint32_t x1, uint32_t base,
              uint32_t y) const {
        const float* table = staged.t;
        constexpr uint32_t mask = Bits >= 16 ? 0xFFFFu : ((1u << Bits) - 1u);
        constexpr uint32_t shift = Bits - 8;
        const uint32_t greenParity = (pattern == 1 || pattern == 2) ? 1u : 0u;
        const bool anyGreen = pattern >= 1 && pattern <= 4;
#ifdef ORVA_BPC_VECTOR
        if (staged.runs && cpuHasAvx2Fma())
            x = badPixelRowAvx2<T, Bits, Bayer>(r, out, x, x1, base, y, pattern, staged);
#endif
        runFilterBody([&]() ORVA_LAMBDA_INLINE {
            for (; x < x1; ++x) {
                // Bordered column of output column x.
                const uint32_t j = x - base + a;
                const T* c = r[a];
                const uint32_t v = c[j];
                // The same-colour neighbours d columns and rows away.
                constexpr uint32_t d = Bayer ? 2 : 1;
                const T* top = r[0];
                const T* bottom = r[2 * a];
                uint32_t lo = top[j - d], hi = lo;
                auto take = [&](uint32_t s) ORVA_LAMBDA_INLINE {
                    lo = std::min(lo, s);
                    hi = std::max(hi, s);
                };
                take(top[j]);
                take(top[j + d]);
                take(c[j - d]);
                take(c[j + d]);
                take(bottom[j - d]);
                take(bottom[j]);
                take(bottom[j + d]);
                if (Bayer && anyGreen && ((x + y) & 1) == greenParity) {
                    take(r[1][j - 1]);
                    take(r[1][j + 1]);
                    take(r[3][j - 1]);
                    take(r[3][j + 1]);
                }
                if constexpr (sizeof(T) == 1) {
                    out[x] = T(badPixelDecide(v, lo, hi, table[v]));
                } else {
                    // The index from the sample's own bits only.
                    out[x] = T(badPixelDecide(v, lo, hi, table[(v & mask) >> shift]) & mask);
                }
            }
        });
    }
};

// Launches rows of blockWords words by blockRows rows a block over the
// frame's words (ceil(width / samples a word)), label = the kernel's name.
template <class Rows>
void launchBadPixelRows(const char* label, const Rows& rows, uint32_t blockWords, uint32_t blockRows, uint32_t height,
                        const float* thresholds) {
    const WordRowsGrid g{gpurt::Dim3(32, 8), blockWords, blockRows, divUp(rows.width, Rows::samplesPerWord), height};
    if (rows.width == 0 || height == 0) {
        checkKernelLaunch(label);
        return;
    }
    launchStagedWordRows(label, g, sizeof(BadPixelTable), typename Rows::Stage{thresholds}, rows);
}

// The frame (pitch in bytes) as its copy with a border of a.
template <class T>
MirroredImage<T> mirroredFrame(const void* src, uint32_t srcPitch, uint32_t width, uint32_t height, uint32_t a) {
    MirroredImage<T> m;
    m.image = static_cast<const T*>(src);
    m.pitch = srcPitch / sizeof(T);
    m.width = std::max<int64_t>(width, 1);
    m.height = std::max<int64_t>(height, 1);
    m.X = m.Y = a;
    m.W = int64_t(width) + 2 * a;
    m.H = int64_t(height) + 2 * a;
    return m;
}

// The 16-bit kernel instance of a source format (10, 12, 14 or 16 bits);
// another format launches nothing.  Then the launch check under label.
template <template <uint32_t> class Kernel>
void launchBadPixel16(const char* label, uint32_t format, const void* src, uint32_t srcPitch, void* dst,
                      uint32_t dstPitch, uint32_t width, uint32_t height, uint32_t pattern, uint32_t blockRows,
                      const float* thresholds) {
    auto run = [&](auto kernel) {
        kernel = {mirroredFrame<uint16_t>(src, srcPitch, width, height, kernel.a), static_cast<uint8_t*>(dst),
                  dstPitch, width, pattern};
        launchBadPixelRows(label, kernel, 32, blockRows, height, thresholds);
    };
    switch (format) {
        case ORVA_I10: run(Kernel<10>{}); break;
        case ORVA_I12: run(Kernel<12>{}); break;
        case ORVA_I14: run(Kernel<14>{}); break;
        case ORVA_I16: run(Kernel<16>{}); break;
        default: checkKernelLaunch(label); break;
    }
}

// The kernels read the frame src (of pitch srcPitch bytes) as its mirrored
// bordered copy.
int launchBadPixelCorrection8(const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width,
                              uint32_t height, uint32_t bayerPattern, const float* thresholds);
int launchBadPixelCorrectionBayer16(uint32_t format, const void* src, uint32_t srcPitch, void* dst,
                                    uint32_t dstPitch, uint32_t width, uint32_t height, uint32_t bayerPattern,
                                    const float* thresholds);
int launchBadPixelCorrectionGray16(uint32_t format, const void* src, uint32_t srcPitch, void* dst,
                                   uint32_t dstPitch, uint32_t width, uint32_t height, const float* thresholds);
