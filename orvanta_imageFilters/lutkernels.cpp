// The one-dimensional look-up-table kernels and their launchers.
#include "lutkernels.h"

#include "cpudispatch.h"

#include <immintrin.h>

#include <cstring>

#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceformat.h"
#include "wordrows.h"

namespace {

// Kernels are named after the device code they stand for, with its template
// arguments: the block's x and y extent, the rows a thread handles, then the
// kernel's own.  Each is a block walk of the word-row helper: a block copies
// its tables into block-shared memory where the kernel keeps them there,
// then converts its part of each of its rows.  Spans come clamped to the
// row length the grid is sized for; every body further keeps to the
// bounds of its kernel (the pitches of the surfaces it touches).

uint32_t limitOf(uint32_t w1, uint32_t bound) { return w1 < bound ? w1 : bound; }

const uint8_t* bytesOf(const void* base, uint32_t pitchW, uint32_t y) {
    return reinterpret_cast<const uint8_t*>(wordRow(base, pitchW, y));
}
uint8_t* bytesOf(void* base, uint32_t pitchW, uint32_t y) {
    return reinterpret_cast<uint8_t*>(wordRow(base, pitchW, y));
}
const uint16_t* samplesOf(const void* base, uint32_t pitchW, uint32_t y) {
    return reinterpret_cast<const uint16_t*>(wordRow(base, pitchW, y));
}
uint16_t* samplesOf(void* base, uint32_t pitchW, uint32_t y) {
    return reinterpret_cast<uint16_t*>(wordRow(base, pitchW, y));
}

// ------------------------------------------------------------ 8-bit sources

// Every byte of word x through one 256-entry table; words below both pitches.
template <unsigned BX, unsigned BY, unsigned ROWS>
void Lut8Kernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                uint32_t height, const uint8_t* table) {
    const uint32_t bound = std::min(srcPitchW, dstPitchW);
    launchStagedWordRows(
        "GPULut", WordRowsGrid{gpurt::Dim3(BX, BY), BX, BY * ROWS, words, height}, 256,
        [=](void* shared) { std::memcpy(shared, table, 256); },
        [=](void* shared, uint32_t y, uint32_t w0, uint32_t w1) {
            w1 = limitOf(w1, bound);
            if (w0 >= w1) return;
            const uint8_t* T = static_cast<const uint8_t*>(shared);
            const uint8_t* in = bytesOf(src, srcPitchW, y) + size_t(w0) * 4;
            uint8_t* out = bytesOf(dst, dstPitchW, y) + size_t(w0) * 4;
            const size_t n = size_t(w1 - w0) * 4;
            size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                uint64_t v, o = 0;
                std::memcpy(&v, in + i, 8);
                for (int k = 0; k < 8; ++k) o |= uint64_t(T[(v >> (8 * k)) & 0xFF]) << (8 * k);
                std::memcpy(out + i, &o, 8);
            }
            for (; i < n; ++i) out[i] = T[in[i]];
        });
}

// Interleaved RGB8 through lutR, lutG and lutB by byte position: a block
// covers 96 words (a multiple of three, so it starts on a red byte); a word
// is converted below the row's words and below both pitches.
template <unsigned BX, unsigned BY, unsigned ROWS>
void LutColorKernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                    uint32_t height, const uint8_t* table) {
    const uint32_t bound = std::min(srcPitchW, dstPitchW);
    launchStagedWordRows(
        "GPULut", WordRowsGrid{gpurt::Dim3(BX, BY), 3 * BX, BY * ROWS, words, height}, 768,
        [=](void* shared) { std::memcpy(shared, table, 768); },
        [=](void* shared, uint32_t y, uint32_t w0, uint32_t w1) {
            w1 = limitOf(w1, bound);
            if (w0 >= w1) return;
            const uint8_t* TR = static_cast<const uint8_t*>(shared);
            const uint8_t* TG = TR + 256;
            const uint8_t* TB = TR + 512;
            const uint8_t* in = bytesOf(src, srcPitchW, y) + size_t(w0) * 4;
            uint8_t* out = bytesOf(dst, dstPitchW, y) + size_t(w0) * 4;
            const size_t n = size_t(w1 - w0) * 4;
            size_t i = 0;
            for (; i + 3 <= n; i += 3) {
                out[i] = TR[in[i]];
                out[i + 1] = TG[in[i + 1]];
                out[i + 2] = TB[in[i + 2]];
            }
            if (i < n) out[i] = TR[in[i]];
            if (i + 1 < n) out[i + 1] = TG[in[i + 1]];
        });
}

// Gray 8 to 16 bits: input word x (below the source pitch) gives output
// words 2x and 2x + 1, each written only below the destination pitch; byte j
// of the row becomes sample j of the output row.
template <unsigned BX, unsigned BY, unsigned ROWS>
void Lut8to16GrayKernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                        uint32_t height, const uint16_t* table) {
    launchStagedWordRows(
        "GPULut", WordRowsGrid{gpurt::Dim3(BX, BY), BX, BY * ROWS, words, height}, 512,
        [=](void* shared) { std::memcpy(shared, table, 512); },
        [=](void* shared, uint32_t y, uint32_t w0, uint32_t w1) {
            const uint16_t* T = static_cast<const uint16_t*>(shared);
            const size_t j0 = size_t(w0) * 4;
            const size_t j1 = std::min<size_t>(size_t(limitOf(w1, srcPitchW)) * 4, size_t(dstPitchW) * 2);
            const uint8_t* in = bytesOf(src, srcPitchW, y);
            uint16_t* out = samplesOf(dst, dstPitchW, y);
            for (size_t j = j0; j < j1; ++j) out[j] = T[in[j]];
        });
}

// Interleaved RGB8 to three 16-bit planes: thread x takes input words 3x to
// 3x + 2 (four pixels; those at or past the source pitch are not read and
// count as 0, and a thread with none does nothing) and writes words 2x and
// 2x + 1 of each plane below the destination pitch.  One table for all
// planes, or lutR, lutG and lutB.
template <bool THREE, unsigned BX, unsigned BY, unsigned ROWS>
void Lut8to16ColorKernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dstR, uint8_t* dstG, uint8_t* dstB,
                         uint32_t dstPitchW, uint32_t words, uint32_t height, const uint16_t* table) {
    constexpr size_t bytes = THREE ? 1536 : 512;
    launchStagedWordRows(
        "GPULut", WordRowsGrid{gpurt::Dim3(BX, BY), 3 * BX, BY * ROWS, words, height}, bytes,
        [=](void* shared) { std::memcpy(shared, table, bytes); },
        [=](void* shared, uint32_t y, uint32_t w0, uint32_t w1) {
            const uint16_t* T = static_cast<const uint16_t*>(shared);
            const uint16_t* tables[3] = {T, THREE ? T + 256 : T, THREE ? T + 512 : T};
            uint8_t* const planes[3] = {dstR, dstG, dstB};
            const uint8_t* in = bytesOf(src, srcPitchW, y);
            const uint32_t g1 = std::min((w1 + 2) / 3, (srcPitchW + 2) / 3);  // threads with a word to read
            for (uint32_t g = w0 / 3; g < g1; ++g) {
                uint8_t px[12] = {};
                std::memcpy(px, in + size_t(g) * 12, std::min<size_t>(3, srcPitchW - 3 * g) * 4);
                for (int c = 0; c < 3; ++c) {
                    const uint16_t* Tc = tables[c];
                    uint32_t* out = wordRow(planes[c], dstPitchW, y);
                    if (2 * g < dstPitchW) out[2 * g] = wordOf16(Tc[px[c]], Tc[px[3 + c]]);
                    if (2 * g + 1 < dstPitchW) out[2 * g + 1] = wordOf16(Tc[px[6 + c]], Tc[px[9 + c]]);
                }
            }
        });
}

// ----------------------------------------------------------- 16-bit sources

// Each sample s of a word below both pitches becomes T[s & (2^BITS - 1)].
// The masked index never leaves the table, so a block reads it where it
// lies rather than copying up to 32 KB for a 16 KB span; the launch keeps
// the device kernel's block-shared memory.
template <unsigned BX, unsigned BY, unsigned ROWS, unsigned BITS>
void Lut12Kernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                 uint32_t height, const uint16_t* table) {
    constexpr uint32_t mask = (1u << BITS) - 1;
    const uint32_t bound = std::min(srcPitchW, dstPitchW);
    launchStagedWordRows(
        "GPULut16", WordRowsGrid{gpurt::Dim3(BX, BY), BX, BY * ROWS, words, height}, (mask + 1) * 2, [](void*) {},
        [=](void*, uint32_t y, uint32_t w0, uint32_t w1) {
            const uint16_t* in = samplesOf(src, srcPitchW, y);
            uint16_t* out = samplesOf(dst, dstPitchW, y);
            for (size_t j = size_t(w0) * 2, end = size_t(limitOf(w1, bound)) * 2; j < end; ++j)
                out[j] = table[in[j] & mask];
        });
}

// The interpolated 16384-entry table: s gives i = s >> 2 and f = s & 3 and
// becomes (T[i](4 - f) + T[i + 1] f) >> 2.  T is the block's copy with a
// guard entry 16384 equal to entry 16383, so the two entries of any sample
// are one 32-bit read at T + i.
uint16_t interpolate(const uint16_t* T, uint32_t s) {
    const uint32_t i = s >> 2, f = s & 3;
    return static_cast<uint16_t>((T[i] * (4 - f) + T[i + 1] * f) >> 2);
}

// Eight samples at a time where the processor has AVX2: one gather of the
// entry pairs; the same integers as interpolate.  Returns the samples done.
__attribute__((target("avx2"))) size_t interpolateRowAvx2(const uint16_t* T, const uint16_t* in, uint16_t* out,
                                                          size_t n) {
    const __m256i three = _mm256_set1_epi32(3), four = _mm256_set1_epi32(4), low = _mm256_set1_epi32(0xFFFF);
    size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i s = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j)));
        const __m256i f = _mm256_and_si256(s, three);
        const __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(T), _mm256_srli_epi32(s, 2), 2);
        const __m256i a = _mm256_and_si256(pair, low), b = _mm256_srli_epi32(pair, 16);
        const __m256i r = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(a, _mm256_sub_epi32(four, f)), _mm256_mullo_epi32(b, f)), 2);
        const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), packed);
    }
    return j;
}

// A block covers WPT x BX words.
template <unsigned BX, unsigned BY, unsigned ROWS, unsigned WPT>
void Lut16Kernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                 uint32_t height, const uint16_t* table) {
    const uint32_t bound = std::min(srcPitchW, dstPitchW);
    const bool avx2 = cpuHasAvx2();
    launchStagedWordRows(
        "GPULut16", WordRowsGrid{gpurt::Dim3(BX, BY), WPT * BX, BY * ROWS, words, height}, 16385 * 2,
        [=](void* shared) {
            uint16_t* T = static_cast<uint16_t*>(shared);
            std::memcpy(T, table, 16384 * 2);
            T[16384] = T[16383];
        },
        [=](void* shared, uint32_t y, uint32_t w0, uint32_t w1) {
            const uint16_t* T = static_cast<const uint16_t*>(shared);
            const uint16_t* in = samplesOf(src, srcPitchW, y);
            uint16_t* out = samplesOf(dst, dstPitchW, y);
            size_t j = size_t(w0) * 2;
            const size_t end = size_t(limitOf(w1, bound)) * 2;
            if (avx2 && j < end) j += interpolateRowAvx2(T, in + j, out + j, end - j);
            for (; j < end; ++j) out[j] = interpolate(T, in[j]);
        });
}

// The full-range table: sample s becomes element s of a 16-bit linear texture.
template <unsigned BX, unsigned BY, unsigned ROWS, unsigned WPT>
void Lut16_fr_Kernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                     uint32_t height, gpurt::TextureObject texture) {
    const uint32_t bound = std::min(srcPitchW, dstPitchW);
    launchWordRows("GPULut16 (texture)", WordRowsGrid{gpurt::Dim3(BX, BY), WPT * BX, BY * ROWS, words, height},
                   [=](uint32_t y, uint32_t w0, uint32_t w1) {
                       const uint16_t* in = samplesOf(src, srcPitchW, y);
                       uint16_t* out = samplesOf(dst, dstPitchW, y);
                       for (size_t j = size_t(w0) * 2, end = size_t(limitOf(w1, bound)) * 2; j < end; ++j)
                           out[j] = gpurt::tex1Dfetch<uint16_t>(texture, in[j]);
                   });
}

// ------------------------------------------------------------ 8-bit output

// The index of a 12-bit sample (its low 12 bits) or a 16-bit one (s >> 2).
template <bool SIXTEEN>
uint32_t to8Index(uint32_t s) {
    return SIXTEEN ? (s >> 2) : (s & 4095);
}

// Thread x reads input words 2x and 2x + 1, the second clamped to the row's
// last word (callers keep 2x below the source pitch): four table indices.
template <bool SIXTEEN>
void readFour(const uint32_t* in, uint32_t srcPitchW, uint32_t x, uint32_t index[4]) {
    const uint32_t a = in[2 * x];
    const uint32_t c = in[std::min(2 * x + 1, srcPitchW - 1)];
    index[0] = to8Index<SIXTEEN>(wordLow16(a));
    index[1] = to8Index<SIXTEEN>(wordHigh16(a));
    index[2] = to8Index<SIXTEEN>(wordLow16(c));
    index[3] = to8Index<SIXTEEN>(wordHigh16(c));
}

// One 16-bit plane to 8-bit gray: output word x holds T of the four samples;
// a thread whose first input word is at or past the source pitch does
// nothing, word x is written only below the destination pitch.  Blocks
// cover 2 x BX input words.
template <bool SIXTEEN, unsigned BX, unsigned BY, unsigned ROWS>
struct LutTo8GrayKernel {
    static void launch(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                       uint32_t height, const uint8_t* table);
};
template <bool SIXTEEN, unsigned BX, unsigned BY, unsigned ROWS>
void LutTo8GrayKernel<SIXTEEN, BX, BY, ROWS>::launch(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst,
                                                     uint32_t dstPitchW, uint32_t words, uint32_t height,
                                                     const uint8_t* table) {
    constexpr size_t bytes = SIXTEEN ? 16384 : 4096;
    launchStagedWordRows(
        "GPULutTo8", WordRowsGrid{gpurt::Dim3(BX, BY), 2 * BX, BY * ROWS, words, height}, bytes,
        [=](void* shared) { std::memcpy(shared, table, bytes); },
        [=](void* shared, uint32_t y, uint32_t w0, uint32_t w1) {
            const uint8_t* T = static_cast<const uint8_t*>(shared);
            const uint32_t* in = wordRow(src, srcPitchW, y);
            uint32_t* out = wordRow(dst, dstPitchW, y);
            const uint32_t x1 = std::min({(w1 + 1) / 2, (srcPitchW + 1) / 2, dstPitchW});
            for (uint32_t x = w0 / 2; x < x1; ++x) {
                uint32_t s[4];
                readFour<SIXTEEN>(in, srcPitchW, x, s);
                out[x] = wordOf8(T[s[0]], T[s[1]], T[s[2]], T[s[3]]);
            }
        });
}

// Three 16-bit planes to interleaved RGB8: thread x writes output words 3x
// to 3x + 2 (R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3), those below the
// destination pitch; one table for all channels, or lutR, lutG and lutB.
template <bool SIXTEEN, bool THREE, unsigned BX, unsigned BY, unsigned ROWS>
struct LutTo8ColorKernel {
    static void launch(const uint8_t* srcR, const uint8_t* srcG, const uint8_t* srcB, uint32_t srcPitchW, uint8_t* dst,
                       uint32_t dstPitchW, uint32_t words, uint32_t height, const uint8_t* tableR,
                       const uint8_t* tableG, const uint8_t* tableB);
};
template <bool SIXTEEN, bool THREE, unsigned BX, unsigned BY, unsigned ROWS>
void LutTo8ColorKernel<SIXTEEN, THREE, BX, BY, ROWS>::launch(const uint8_t* srcR, const uint8_t* srcG,
                                                             const uint8_t* srcB, uint32_t srcPitchW, uint8_t* dst,
                                                             uint32_t dstPitchW, uint32_t words, uint32_t height,
                                                             const uint8_t* tableR, const uint8_t* tableG,
                                                             const uint8_t* tableB) {
    constexpr size_t bytes = SIXTEEN ? 16384 : 4096;
    launchStagedWordRows(
        "GPULutTo8", WordRowsGrid{gpurt::Dim3(BX, BY), 2 * BX, BY * ROWS, words, height}, (THREE ? 3 : 1) * bytes,
        [=](void* shared) {
            uint8_t* T = static_cast<uint8_t*>(shared);
            std::memcpy(T, tableR, bytes);
            if (THREE) {
                std::memcpy(T + bytes, tableG, bytes);
                std::memcpy(T + 2 * bytes, tableB, bytes);
            }
        },
        [=](void* shared, uint32_t y, uint32_t w0, uint32_t w1) {
            const uint8_t* T = static_cast<const uint8_t*>(shared);
            const uint8_t* tables[3] = {T, THREE ? T + bytes : T, THREE ? T + 2 * bytes : T};
            const uint32_t* in[3] = {wordRow(srcR, srcPitchW, y), wordRow(srcG, srcPitchW, y),
                                     wordRow(srcB, srcPitchW, y)};
            uint8_t* out = bytesOf(dst, dstPitchW, y);
            const uint32_t x1 = std::min({(w1 + 1) / 2, (srcPitchW + 1) / 2, (dstPitchW + 2) / 3});
            for (uint32_t x = w0 / 2; x < x1; ++x) {
                uint8_t px[12];
                for (int c = 0; c < 3; ++c) {
                    uint32_t s[4];
                    readFour<SIXTEEN>(in[c], srcPitchW, x, s);
                    for (int k = 0; k < 4; ++k) px[3 * k + c] = tables[c][s[k]];
                }
                std::memcpy(out + size_t(x) * 12, px, std::min<size_t>(3, dstPitchW - 3 * x) * 4);
            }
        });
}

template <unsigned BX, unsigned BY, unsigned ROWS>
using Lut12to8GrayKernel = LutTo8GrayKernel<false, BX, BY, ROWS>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using Lut16to8GrayKernel = LutTo8GrayKernel<true, BX, BY, ROWS>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using Lut12to8ColorKernel = LutTo8ColorKernel<false, false, BX, BY, ROWS>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using Lut16to8ColorKernel = LutTo8ColorKernel<true, false, BX, BY, ROWS>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using Lut12to8Lut3Kernel = LutTo8ColorKernel<false, true, BX, BY, ROWS>;
template <unsigned BX, unsigned BY, unsigned ROWS>
using Lut16to8Lut3Kernel = LutTo8ColorKernel<true, true, BX, BY, ROWS>;

uint32_t pitchWords(uint32_t pitchBytes) { return pitchBytes >> 2; }

}  // namespace

int GPULut(uint32_t srcFormat, uint32_t type, const uint8_t* src, uint32_t srcPitch, uint8_t* dst0, uint8_t* dst1,
           uint8_t* dst2, uint32_t dstPitch, uint32_t width, uint32_t height, const void* table) {
    if (!table) orvaRaise(ORVA_INTERNAL_ERROR, "GPULut", 47);
    const uint32_t words = surfaceChannels(srcFormat) * divUp(width, 4);
    if (type < 2 || type > 7) orvaRaise(ORVA_INTERNAL_ERROR, "GPULut", 182);
    const uint32_t sp = pitchWords(srcPitch), dp = pitchWords(dstPitch);
    const auto* t8 = static_cast<const uint8_t*>(table);
    const auto* t16 = static_cast<const uint16_t*>(table);
    if (type == 2)
        Lut8Kernel<256, 1, 8>(src, sp, dst0, dp, words, height, t8);
    else if (type == 3)
        LutColorKernel<32, 4, 8>(src, sp, dst0, dp, words, height, t8);
    else if ((type == 4 || type == 6) && surfaceChannels(srcFormat) == 1)
        Lut8to16GrayKernel<256, 1, 8>(src, sp, dst0, dp, words, height, t16);
    else if (type == 4 || type == 6)
        Lut8to16ColorKernel<false, 32, 4, 8>(src, sp, dst0, dst1, dst2, dp, words, height, t16);
    else
        Lut8to16ColorKernel<true, 32, 4, 8>(src, sp, dst0, dst1, dst2, dp, words, height, t16);
    return 0;
}

int GPULut16(uint32_t srcFormat, uint32_t type, const uint8_t* src0, const uint8_t* src1, const uint8_t* src2,
             uint32_t srcPitch, uint8_t* dst0, uint8_t* dst1, uint8_t* dst2, uint32_t dstPitch, uint32_t width,
             uint32_t height, const uint16_t* table0, const uint16_t* table1, const uint16_t* table2) {
    if (!table0 || surfaceBytesPerChannel(srcFormat) != 2) orvaRaise(ORVA_INTERNAL_ERROR, "GPULut16", 48);
    if ((type == 14 || type == 16 || type == 21 || type == 26) && (!table1 || !table2))
        orvaRaise(ORVA_INTERNAL_ERROR, "GPULut16", 53);
    if (!((srcFormat >= 1 && srcFormat <= 4) || srcFormat == 13 || srcFormat == 14))
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, "GPULut16", 61);
    const uint32_t words = divUp(2ull * width, 4);
    const uint32_t sp = pitchWords(srcPitch), dp = pitchWords(dstPitch);
    const uint8_t* srcs[3] = {src0, src1, src2};
    uint8_t* dsts[3] = {dst0, dst1, dst2};
    const uint16_t* tables[3] = {table0, table1 ? table1 : table0, table2 ? table2 : table0};
    // Planes 1 and 2 for the planar source of the type's kernel only.
    const int planes12 = srcFormat == 13 ? 3 : 1, planes16 = srcFormat == 14 ? 3 : 1;
    if (type == 9) {
        Lut12Kernel<32, 16, 8, 10>(src0, sp, dst0, dp, words, height, table0);
    } else if (type >= 13 && type <= 16) {
        for (int p = 0; p < planes12; ++p)
            Lut12Kernel<32, 16, 8, 12>(srcs[p], sp, dsts[p], dp, words, height, tables[p]);
    } else if (type == 18) {
        Lut12Kernel<32, 16, 8, 14>(src0, sp, dst0, dp, words, height, table0);
    } else if (type == 20 || type == 21) {
        for (int p = 0; p < planes16; ++p)
            Lut16Kernel<32, 32, 8, 4>(srcs[p], sp, dsts[p], dp, words, height, tables[p]);
    } else {
        orvaRaise(ORVA_INTERNAL_ERROR, "GPULut16", 232);
    }
    return 0;
}

int GPULut16Texture(uint32_t srcFormat, uint32_t type, const uint8_t* src0, const uint8_t* src1, const uint8_t* src2,
                    uint32_t srcPitch, uint8_t* dst0, uint8_t* dst1, uint8_t* dst2, uint32_t dstPitch, uint32_t width,
                    uint32_t height, const gpurt::TextureObject textures[3]) {
    if (srcFormat != 14 && srcFormat != 4) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "GPULut16Texture", 45);
    const uint32_t words = divUp(2ull * width, 4);
    if (type != 25 && type != 26) orvaRaise(ORVA_INTERNAL_ERROR, "GPULut16Texture", 115);
    const uint32_t sp = pitchWords(srcPitch), dp = pitchWords(dstPitch);
    const uint8_t* srcs[3] = {src0, src1, src2};
    uint8_t* dsts[3] = {dst0, dst1, dst2};
    const int planes = srcFormat == 14 ? 3 : 1;
    for (int p = 0; p < planes; ++p)
        Lut16_fr_Kernel<32, 32, 8, 4>(srcs[p], sp, dsts[p], dp, words, height, textures[p] ? textures[p] : textures[0]);
    return 0;
}

int GPULutTo8(uint32_t srcFormat, uint32_t type, const uint8_t* src0, const uint8_t* src1, const uint8_t* src2,
              uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width, uint32_t height,
              const uint8_t* table0, const uint8_t* table1, const uint8_t* table2) {
    if (!table0) orvaRaise(ORVA_INTERNAL_ERROR, "GPULutTo8", 47);
    const uint32_t words = divUp(2ull * width, 4);
    const uint32_t sp = pitchWords(srcPitch), dp = pitchWords(dstPitch);
    // A source format that does not match its type launches nothing.
    if (type == 11) {
        if (srcFormat == 13)
            Lut12to8ColorKernel<32, 8, 8>::launch(src0, src1, src2, sp, dst, dp, words, height, table0, table0, table0);
        else if (srcFormat == 2)
            Lut12to8GrayKernel<32, 8, 8>::launch(src0, sp, dst, dp, words, height, table0);
    } else if (type == 12) {
        if (!table1 || !table2) orvaRaise(ORVA_INTERNAL_ERROR, "GPULutTo8", 102);
        if (srcFormat == 13)
            Lut12to8Lut3Kernel<32, 32, 8>::launch(src0, src1, src2, sp, dst, dp, words, height, table0, table1, table2);
    } else if (type == 22) {
        if (srcFormat == 14)
            Lut16to8ColorKernel<32, 32, 8>::launch(src0, src1, src2, sp, dst, dp, words, height, table0, table0,
                                                   table0);
        else if (srcFormat == 4)
            Lut16to8GrayKernel<32, 32, 8>::launch(src0, sp, dst, dp, words, height, table0);
    } else if (type == 23) {
        if (!table1 || !table2) orvaRaise(ORVA_INTERNAL_ERROR, "GPULutTo8", 172);
        if (srcFormat == 14)  // 48 KiB of tables: the whole shared memory of a block
            Lut16to8Lut3Kernel<32, 32, 8>::launch(src0, src1, src2, sp, dst, dp, words, height, table0, table1, table2);
    } else {
        orvaRaise(ORVA_INTERNAL_ERROR, "GPULutTo8", 198);
    }
    return 0;
}
