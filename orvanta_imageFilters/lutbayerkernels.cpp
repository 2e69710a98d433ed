// The Bayer look-up-table kernels and their launchers: every sample goes
// through the table of its colour site.  A thread's word column is x =
// blockIdx.x * 32 + threadIdx.x and its rows run in (even, odd) pairs, so a
// block covers 32 source words of BY x (rows per thread) rows; the pattern
// is a template argument.  Row padding up to the pitch is transformed too.
#include <cstring>
#include <type_traits>

#include "lutkernels.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "wordrows.h"

namespace {

uint32_t pitchWords(uint32_t pitchBytes) { return pitchBytes >> 2; }

// Colour of a Bayer site: 0 red, 1 green, 2 blue, for the patterns 1 RGGB,
// 2 BGGR, 3 GBRG, 4 GRBG, indexed [pattern - 1][row & 1][column & 1].
constexpr uint8_t kBayerSite[4][2][2] = {
    {{0, 1}, {1, 2}},
    {{2, 1}, {1, 0}},
    {{1, 2}, {0, 1}},
    {{1, 0}, {2, 1}},
};

// The tables of the even and the odd columns of row y.
template <unsigned PATTERN, class T>
void rowTables(const T* const tables[3], uint32_t y, T const*& even, T const*& odd) {
    even = tables[kBayerSite[PATTERN - 1][y & 1][0]];
    odd = tables[kBayerSite[PATTERN - 1][y & 1][1]];
}

// The grid over the source words of a row of width samples: blocks of 32
// word columns; the even and odd row of each pair of a thread lie in the
// same block.
WordRowsGrid bayerGrid(unsigned BX, unsigned BY, unsigned rowsPerThread, uint32_t words, uint32_t height) {
    return WordRowsGrid{gpurt::Dim3(BX, BY), BX, BY * rowsPerThread, words, height};
}

// 8-bit mosaic to 16 bits: source word x (columns 4x to 4x + 3) gives output
// words 2x and 2x + 1, each written only below the destination pitch.  The
// three 256-entry tables are copied to the block first.
template <unsigned PATTERN, unsigned BX, unsigned BY, unsigned PAIRS>
void Lut8to16BayerKernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                         uint32_t height, const uint16_t* table) {
    launchStagedWordRows(
        "GPULutBayer", bayerGrid(BX, BY, 2 * PAIRS, words, height), 3 * 256 * 2,
        [=](void* shared) { std::memcpy(shared, table, 3 * 256 * 2); },
        [=](void* shared, uint32_t y, uint32_t w0, uint32_t w1) {
            const uint16_t* T = static_cast<const uint16_t*>(shared);
            const uint16_t* const tables[3] = {T, T + 256, T + 512};
            const uint16_t *even, *odd;
            rowTables<PATTERN>(tables, y, even, odd);
            const uint8_t* in = reinterpret_cast<const uint8_t*>(wordRow(src, srcPitchW, y));
            uint16_t* out = reinterpret_cast<uint16_t*>(wordRow(dst, dstPitchW, y));
            // Byte j of the row becomes sample j; both bounds are even.
            const size_t j1 = std::min<size_t>(size_t(w1) * 4, size_t(dstPitchW) * 2);
            for (size_t j = size_t(w0) * 4; j < j1; j += 2) {
                out[j] = even[in[j]];
                out[j + 1] = odd[in[j + 1]];
            }
        });
}

// 16-bit containers: each sample v of a word below both pitches becomes
// map(site table, v).  The block reads the tables where they lie; the
// launch keeps the block-shared memory of the device kernel (sharedBytes).
template <unsigned PATTERN, class Map>
void bayer16(const char* label, const WordRowsGrid& g, size_t sharedBytes, const uint8_t* src, uint32_t srcPitchW,
             uint8_t* dst, uint32_t dstPitchW, const uint16_t* table, uint32_t entries, Map map) {
    const uint32_t bound = std::min(srcPitchW, dstPitchW);
    launchStagedWordRows(
        label, g, sharedBytes, [](void*) {},
        [=](void*, uint32_t y, uint32_t w0, uint32_t w1) {
            const uint16_t* const tables[3] = {table, table + entries, table + 2 * entries};
            const uint16_t *even, *odd;
            rowTables<PATTERN>(tables, y, even, odd);
            const uint16_t* in = reinterpret_cast<const uint16_t*>(wordRow(src, srcPitchW, y));
            uint16_t* out = reinterpret_cast<uint16_t*>(wordRow(dst, dstPitchW, y));
            for (size_t j = size_t(w0) * 2, end = size_t(std::min(w1, bound)) * 2; j < end; j += 2) {
                out[j] = map(even, in[j]);
                out[j + 1] = map(odd, in[j + 1]);
            }
        });
}

// 10- and 12-bit mosaics: v becomes T_site[v & (2^BITS - 1)].  The masked
// index never leaves the table, so a block reads it where it lies.
template <unsigned PATTERN, unsigned BX, unsigned BY, unsigned PAIRS, unsigned BITS>
void Lut12BayerKernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                      uint32_t height, const uint16_t* table) {
    constexpr uint32_t mask = (1u << BITS) - 1;
    bayer16<PATTERN>("GPULutBayer", bayerGrid(BX, BY, 2 * PAIRS, words, height), 3 * (mask + 1) * 2, src, srcPitchW,
                     dst, dstPitchW, table, mask + 1, [](const uint16_t* T, uint32_t v) { return T[v & mask]; });
}

// 14- and 16-bit mosaics with 16384-entry tables: the 14-bit kernel takes
// T_site[v & 16383]; the 16-bit one interpolates, i = v >> 2, f = v & 3,
// (T[i](4 - f) + T[i + 1] f) >> 2, with entry 16384 taken equal to entry
// 16383: the block reads entry min(i + 1, 16383), which is that guard, from
// the tables where they lie.
template <unsigned PATTERN, unsigned BX, unsigned BY, unsigned ROWS, unsigned BITS>
void Lut16BayerKernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                      uint32_t height, const uint16_t* table) {
    bayer16<PATTERN>("GPULutBayer", bayerGrid(BX, BY, ROWS, words, height), 16385 * 2, src, srcPitchW, dst, dstPitchW,
                     table, 16384, [](const uint16_t* T, uint32_t v) -> uint16_t {
                         if (BITS == 14) return T[v & 16383];
                         const uint32_t i = v >> 2, f = v & 3, next = i < 16383 ? i + 1 : 16383;
                         return static_cast<uint16_t>((T[i] * (4 - f) + T[next] * f) >> 2);
                     });
}

// Full-range 16-bit tables: element v fetched through the site's texture.
template <unsigned PATTERN, unsigned BX, unsigned BY, unsigned ROWS, unsigned BITS>
void Lut16Bayer_FR_Kernel(const uint8_t* src, uint32_t srcPitchW, uint8_t* dst, uint32_t dstPitchW, uint32_t words,
                          uint32_t height, const gpurt::TextureObject textures[3]) {
    const uint32_t bound = std::min(srcPitchW, dstPitchW);
    const gpurt::TextureObject t0 = textures[0], t1 = textures[1], t2 = textures[2];
    launchWordRows("GPULutBayer (texture)", bayerGrid(BX, BY, ROWS, words, height),
                   [=](uint32_t y, uint32_t w0, uint32_t w1) {
                       const gpurt::TextureObject site[3] = {t0, t1, t2};
                       const gpurt::TextureObject even = site[kBayerSite[PATTERN - 1][y & 1][0]];
                       const gpurt::TextureObject odd = site[kBayerSite[PATTERN - 1][y & 1][1]];
                       const uint16_t* in = reinterpret_cast<const uint16_t*>(wordRow(src, srcPitchW, y));
                       uint16_t* out = reinterpret_cast<uint16_t*>(wordRow(dst, dstPitchW, y));
                       for (size_t j = size_t(w0) * 2, end = size_t(std::min(w1, bound)) * 2; j < end; j += 2) {
                           out[j] = gpurt::tex1Dfetch<uint16_t>(even, in[j]);
                           out[j + 1] = gpurt::tex1Dfetch<uint16_t>(odd, in[j + 1]);
                       }
                   });
}

// The launcher of one pattern: the kernel by the filter type.
template <unsigned P>
void lutBayerPattern(uint32_t type, const uint8_t* src, uint32_t sp, uint8_t* dst, uint32_t dp, uint32_t w, uint32_t h,
                     const uint16_t* table) {
    if (!table) orvaRaise(ORVA_INTERNAL_ERROR, "GPULutBayer", 45);
    const uint32_t words = type == 8 ? divUp(w, 4) : divUp(w, 2);
    switch (type) {
        case 8: Lut8to16BayerKernel<P, 32, 16, 32>(src, sp, dst, dp, words, h, table); break;
        case 10: Lut12BayerKernel<P, 32, 32, 32, 10>(src, sp, dst, dp, words, h, table); break;
        case 17: Lut12BayerKernel<P, 32, 32, 32, 12>(src, sp, dst, dp, words, h, table); break;
        case 19: Lut16BayerKernel<P, 32, 32, 16, 14>(src, sp, dst, dp, words, h, table); break;
        case 24: Lut16BayerKernel<P, 32, 32, 12, 16>(src, sp, dst, dp, words, h, table); break;
        default: orvaRaise(ORVA_INTERNAL_ERROR, "GPULutBayer", 171);
    }
}

template <unsigned P>
void lutBayerTexturePattern(uint32_t type, const uint8_t* src, uint32_t sp, uint8_t* dst, uint32_t dp, uint32_t w,
                            uint32_t h, const gpurt::TextureObject textures[3]) {
    if (type != 27) orvaRaise(ORVA_INTERNAL_ERROR, "GPULutBayerTexture", 72);
    Lut16Bayer_FR_Kernel<P, 32, 32, 12, 16>(src, sp, dst, dp, divUp(w, 2), h, textures);
}

// f(std::integral_constant<unsigned, pattern>) for the patterns 1 to 4;
// any other pattern is ORVA_UNSUPPORTED_FORMAT from file at line.
template <class F>
void withPattern(uint32_t pattern, const char* file, uint32_t line, F&& f) {
    switch (pattern) {
        case 1: f(std::integral_constant<unsigned, 1>{}); break;
        case 2: f(std::integral_constant<unsigned, 2>{}); break;
        case 3: f(std::integral_constant<unsigned, 3>{}); break;
        case 4: f(std::integral_constant<unsigned, 4>{}); break;
        default: orvaRaise(ORVA_UNSUPPORTED_FORMAT, file, line);
    }
}

}  // namespace

int GPULutBayer(uint32_t pattern, uint32_t type, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                uint32_t width, uint32_t height, const uint16_t* table) {
    withPattern(pattern, "GPULutBayer", 217, [&](auto p) {
        lutBayerPattern<decltype(p)::value>(type, src, pitchWords(srcPitch), dst, pitchWords(dstPitch), width, height,
                                            table);
    });
    return 0;
}

int GPULutBayerTexture(uint32_t pattern, uint32_t type, const uint8_t* src, uint32_t srcPitch, uint8_t* dst,
                       uint32_t dstPitch, uint32_t width, uint32_t height, const gpurt::TextureObject textures[3]) {
    withPattern(pattern, "GPULutBayerTexture", 118, [&](auto p) {
        lutBayerTexturePattern<decltype(p)::value>(type, src, pitchWords(srcPitch), dst, pitchWords(dstPitch), width,
                                                   height, textures);
    });
    return 0;
}
