#include "encoderentropy.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVA_ENTROPY_AVX2 1
#endif

#include "copies.h"
#include "cpudispatch.h"
#include "orvaexception.h"
#include "streamglobal.h"

namespace {

// Per-format block roles within a restart interval.
template <uint32_t Fmt>
struct SamplingTrait;
template <>
struct SamplingTrait<0> {
    static constexpr uint32_t blocksPerMcu = 1;
    static constexpr uint8_t predictor[1] = {1};
    static constexpr bool luma(uint32_t) { return true; }
};
template <>
struct SamplingTrait<1> {
    static constexpr uint32_t blocksPerMcu = 3;
    static constexpr uint8_t predictor[3] = {3, 3, 3};
    static constexpr bool luma(uint32_t p) { return p == 0; }
};
template <>
struct SamplingTrait<2> {
    static constexpr uint32_t blocksPerMcu = 4;
    static constexpr uint8_t predictor[4] = {3, 1, 4, 4};
    static constexpr bool luma(uint32_t p) { return p < 2; }
};
template <>
struct SamplingTrait<3> {
    static constexpr uint32_t blocksPerMcu = 6;
    static constexpr uint8_t predictor[6] = {3, 1, 1, 1, 6, 6};
    static constexpr bool luma(uint32_t p) { return p < 4; }
};

// Bit mask of the nonzero coefficients of a block (bit k: zigzag position k).
inline uint64_t nonzeroMask(const int16_t* c) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t zeros = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 16 * i + 8));
        const __m128i p = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(p)) & 0xFFFFu) << (16 * i);
    }
    return ~zeros;
#else
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k)
        if (c[k] != 0) m |= uint64_t(1) << k;
    return m;
#endif
}

#if ORVA_ENTROPY_AVX2
// nonzeroMask of count consecutive blocks, 32 coefficients to a compare.
__attribute__((target("avx2"))) void nonzeroMasksAvx2(const int16_t* c, uint32_t count, uint64_t* masks) {
    const __m256i zero = _mm256_setzero_si256();
    for (uint32_t b = 0; b < count; ++b, c += 64) {
        uint64_t zeros = 0;
        for (int h = 0; h < 2; ++h) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 32 * h));
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 32 * h + 16));
            // The byte pack works within the 128-bit halves: put the quarters back in order.
            const __m256i p = _mm256_permute4x64_epi64(
                _mm256_packs_epi16(_mm256_cmpeq_epi16(x, zero), _mm256_cmpeq_epi16(y, zero)), 0xD8);
            zeros |= uint64_t(uint32_t(_mm256_movemask_epi8(p))) << (32 * h);
        }
        masks[b] = ~zeros;
    }
}
#endif

// Stream: the tokens go past the caches (a large frame's, which the caches
// would not keep for the Huffman kernel anyway).
template <uint32_t Fmt, bool Stream>
struct RleKernel {
    const int16_t* coefficients;
    const int16_t* dc;
    uint32_t blocks;
    uint32_t groupBlocks;
    uint32_t* tokens;
    uint32_t* tokenCounts;

    static inline void putToken(uint32_t* at, uint32_t token) {
#if defined(__SSE2__)
        if constexpr (Stream) return _mm_stream_si32(reinterpret_cast<int*>(at), static_cast<int>(token));
#endif
        *at = token;
    }

    void operator()(const gpurt::BlockIdx& bi) const {
        using S = SamplingTrait<Fmt>;
        for (uint32_t w = 0; w < bi.blockDim.y; ++w) {
            const uint64_t g = uint64_t(bi.blockIdx.x) * bi.blockDim.y + w;
            const uint64_t start = g * groupBlocks;
            if (start >= blocks) return;
            uint32_t* out = tokens + g * groupBlocks * 64;
            uint32_t n = 0;
            // The block's first interval asks for its own coefficients and
            // the next one's; then each block coded asks for its two lines
            // of the interval after next, so that the requests come spread
            // out rather than a whole interval's at once.
            if (w == 0) {
                const uint64_t end = std::min<uint64_t>(start + 2 * uint64_t(groupBlocks), blocks);
                const char* c0 = reinterpret_cast<const char*>(coefficients + start * 64);
                for (uint64_t o = 0; o < (end - start) * 128; o += 64) __builtin_prefetch(c0 + o);
            }
            const uint64_t ahead = start + 2 * uint64_t(groupBlocks);
            const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(groupBlocks, blocks - start));
            uint64_t masks[64];  // at most 32 blocks to a group; a longer one takes its masks a block at a time
            const bool batched = count <= 64;
#if ORVA_ENTROPY_AVX2
            if (batched && cpuHasAvx2())
                nonzeroMasksAvx2(coefficients + start * 64, count, masks);
            else
#endif
            if (batched)
                for (uint32_t b = 0; b < count; ++b) masks[b] = nonzeroMask(coefficients + (start + b) * 64);
            for (uint32_t b = 0; b < count; ++b) {
                const uint32_t pos = b % S::blocksPerMcu;
                const uint32_t lumaBit = S::luma(pos) ? kTokenLuma : 0u;
                const uint32_t back = S::predictor[pos];
                const int16_t pred = b >= back ? dc[start + b - back] : int16_t(0);
                const uint16_t diff = static_cast<uint16_t>(dc[start + b] - pred);
                putToken(out + n++, kTokenDc | lumaBit | diff);
                if (ahead + b < blocks) {
                    __builtin_prefetch(coefficients + (ahead + b) * 64);
                    __builtin_prefetch(coefficients + (ahead + b) * 64 + 32);
                }
                const int16_t* c = coefficients + (start + b) * 64;
                uint64_t mask = (batched ? masks[b] : nonzeroMask(c)) & ~uint64_t(1);
                uint32_t prev = 0;
                while (mask) {
                    const uint32_t k = static_cast<uint32_t>(__builtin_ctzll(mask));
                    mask &= mask - 1;
                    uint32_t run = k - prev - 1;
                    while (run >= 16) {
                        putToken(out + n++, lumaBit | (15u << 16));
                        run -= 16;
                    }
                    putToken(out + n++, lumaBit | (run << 16) | static_cast<uint16_t>(c[k]));
                    prev = k;
                }
                if (prev != 63) putToken(out + n++, lumaBit);  // EOB
            }
            tokenCounts[g] = n;
        }
#if defined(__SSE2__)
        if constexpr (Stream) _mm_sfence();  // the streamed stores complete before the block does
#endif
    }
};

template <uint32_t Fmt>
void launchRleFor(const int16_t* coefficients, const int16_t* dc, uint32_t blocks, uint32_t g, uint32_t* tokens,
                  uint32_t* counts) {
    const uint32_t grid = divUp(blocks, uint64_t(g) * 8);
    const gpurt::LaunchConfig cfg{gpurt::Dim3(grid), gpurt::Dim3(32, 8), 0, globalStream(), "RleBalancedKernel"};
    // The tokens of more than 8 MiB of coefficients are streamed.
    if (uint64_t(blocks) * 128 > (uint64_t(8) << 20))
        gpurt::launchPerBlock(cfg, RleKernel<Fmt, true>{coefficients, dc, blocks, g, tokens, counts});
    else
        gpurt::launchPerBlock(cfg, RleKernel<Fmt, false>{coefficients, dc, blocks, g, tokens, counts});
}

// Big-endian bit writer with byte stuffing into a bounded segment.  Fewer
// than 32 bits wait in acc (below the bits already written); a code of up to
// 32 bits is appended, and once 32 are waiting they go out as four bytes,
// with a zero after every 0xFF.
struct BitWriter {
    uint8_t* out;
    uint32_t pos = 0;
    uint64_t acc = 0;
    uint32_t bits = 0;

    static inline bool hasFF(uint32_t w) {
        const uint32_t t = ~w;
        return ((t - 0x01010101u) & ~t & 0x80808080u) != 0;
    }
    static inline void storeBigEndian(uint8_t* p, uint32_t w) {
        w = __builtin_bswap32(w);
        std::memcpy(p, &w, 4);
    }
    // At least 8 bytes of room at pos: the four bytes at pos are written
    // whether or not 32 bits are waiting (later bytes overwrite them), so the
    // common case takes no branch.
    inline void putRoomy(uint32_t value, uint32_t n) {
        acc = (acc << n) | value;
        bits += n;
        const uint32_t full = bits >> 5;  // 0 or 1
        bits &= 31;
        const uint32_t w = static_cast<uint32_t>(acc >> bits);
        const uint32_t t = ~w;
        if (((t - 0x01010101u) & ~t & 0x80808080u & (0u - full)) != 0) {
            for (int s = 24; s >= 0; s -= 8) emitByte(uint8_t(w >> s));
            return;
        }
        storeBigEndian(out + pos, w);
        pos += full << 2;
    }
    inline void put(uint32_t value, uint32_t n) {
        acc = (acc << n) | value;
        bits += n;
        if (bits >= 32) {
            bits -= 32;
            emit32(static_cast<uint32_t>(acc >> bits));
        }
    }
    inline void emit32(uint32_t w) {
        if (!hasFF(w)) {
            storeBigEndian(out + pos, w);
            pos += 4;
        } else {
            for (int s = 24; s >= 0; s -= 8) emitByte(uint8_t(w >> s));
        }
    }
    inline void emitByte(uint8_t b) {
        out[pos++] = b;
        if (b == 0xFF) out[pos++] = 0;
    }
    // The last byte is completed with 0-bits.
    inline void flush() {
        while (bits >= 8) {
            bits -= 8;
            emitByte(uint8_t(acc >> bits));
        }
        if (bits > 0) emitByte(uint8_t(acc << (8 - bits)));
        bits = 0;
    }
};

#if ORVA_ENTROPY_AVX2
// The codes of eight tokens (codeOf on 8-wide vectors: the value's size from
// the exponent of its magnitude as a float, exact below 2^24), joined in
// pairs in 64-bit lanes (token 2 j first, at most 54 bits): the four pair
// codes to codes, their lengths to the bytes of *lens.
__attribute__((target("avx2"), always_inline)) inline void codePairsAvx2(const uint32_t* t, const uint32_t* huffman,
                                                                         uint64_t* codes, uint32_t* lens) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i runMask = _mm256_set1_epi32(15), dcBase = _mm256_set1_epi32(240), bias = _mm256_set1_epi32(126);
    const __m256i luma = _mm256_set1_epi32(int32_t(kTokenLuma)), zero = _mm256_setzero_si256();
    const __m256i low16 = _mm256_set1_epi32(0xFFFF), low32 = _mm256_set1_epi64x(0xFFFFFFFFll);
    const __m256i tok = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    const __m256i v = _mm256_srai_epi32(_mm256_slli_epi32(tok, 16), 16);
    const __m256i sign = _mm256_srai_epi32(v, 31);
    const __m256i mag = _mm256_sub_epi32(_mm256_xor_si256(v, sign), sign);
    const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(mag)), 23);
    const __m256i size = _mm256_max_epi32(_mm256_sub_epi32(exponent, bias), zero);
    const __m256i extra =
        _mm256_and_si256(_mm256_add_epi32(v, sign), _mm256_sub_epi32(_mm256_sllv_epi32(one, size), one));
    const __m256i run = _mm256_and_si256(_mm256_srli_epi32(tok, 16), runMask);
    const __m256i ac = _mm256_or_si256(_mm256_slli_epi32(size, 4), run);  // size and run below 16
    const __m256i half = _mm256_srli_epi32(_mm256_andnot_si256(tok, luma), 22);
    // A DC token (bit 31 set) takes its index from its size.
    const __m256 dcIndex = _mm256_castsi256_ps(_mm256_add_epi32(size, dcBase));
    const __m256i index = _mm256_add_epi32(
        _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(ac), dcIndex, _mm256_castsi256_ps(tok))), half);
    const __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(huffman), index, 4);
    const __m256i code = _mm256_or_si256(_mm256_sllv_epi32(_mm256_and_si256(word, low16), size), extra);
    const __m256i len = _mm256_add_epi32(_mm256_srli_epi32(word, 16), size);
    const __m256i nextLen = _mm256_srli_epi64(len, 32);
    _mm256_store_si256(reinterpret_cast<__m256i*>(codes),
                       _mm256_or_si256(_mm256_sllv_epi64(_mm256_and_si256(code, low32), nextLen),
                                       _mm256_srli_epi64(code, 32)));
    const __m256i pairLen = _mm256_add_epi64(_mm256_and_si256(len, low32), nextLen);
    const __m128i packed = _mm_or_si128(_mm256_castsi256_si128(pairLen),
                                        _mm_slli_epi64(_mm256_extracti128_si256(pairLen, 1), 16));
    *lens = uint32_t(_mm_cvtsi128_si64(packed)) | (uint32_t(_mm_extract_epi64(packed, 1)) << 8);
}

// Appends an n-bit code (at most 54 bits) after fewer than 8 waiting bits,
// unstuffed: the whole bytes go out as one 8-byte store (the bytes past them
// are overwritten later).
inline void packBits(uint8_t* raw, uint32_t& at, uint64_t& acc, uint32_t& bits, uint64_t value, uint32_t n) {
    acc = (acc << n) | value;  // bits above the waiting ones are stale
    bits += n;                 // 2 .. 61: a code is at least one bit long, a pair two
    const uint64_t be = __builtin_bswap64(acc << (64 - bits));
    std::memcpy(raw + at, &be, 8);
    at += bits >> 3;
    bits &= 7;
}

// Copies n bytes to out + pos with a zero after every 0xFF; returns the new
// position.  32 bytes go at a time up to the next 0xFF (the copy may write
// up to 32 bytes past the end, later overwritten).
__attribute__((target("avx2"))) inline uint32_t stuffBytes(const uint8_t* raw, uint32_t n, uint8_t* out,
                                                           uint32_t pos) {
    const __m256i ff = _mm256_set1_epi8(char(0xFF));
    uint32_t k = 0;
    while (k < n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + k));
        const uint32_t left = n - k;
        const uint32_t valid = left >= 32 ? ~0u : (1u << left) - 1u;
        const uint32_t marks = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, ff))) & valid;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + pos), v);
        const uint32_t step = marks ? uint32_t(__builtin_ctz(marks)) + 1 : std::min(left, 32u);
        pos += step;
        k += step;
        if (marks) out[pos++] = 0;
    }
    return pos;
}

// The tokens in chunks of up to 64 (a multiple of 8): their pair codes first,
// with nothing waiting on the bit writer, then packed into whole bytes, then
// stuffed into the segment.  Runs while a chunk fits the slot; returns the
// tokens written.
__attribute__((target("avx2"))) uint32_t codeTokensAvx2(const uint32_t* t, uint32_t n, const uint32_t* huffman,
                                                        BitWriter& writer, uint32_t slotBytes) {
    constexpr uint32_t kChunk = 64;
    alignas(32) uint64_t pairCodes[kChunk / 2];
    uint32_t pairLens[kChunk / 8];
    alignas(32) uint8_t raw[kChunk * 4 + 40];  // 54 bits for two tokens; room for the 8- and 32-byte accesses
    if (n < 8) return 0;
    while (writer.bits >= 8) {  // fewer than 8 bits waiting
        writer.bits -= 8;
        writer.emitByte(uint8_t(writer.acc >> writer.bits));
    }
    // The writer's state in locals: the byte stores could otherwise alias it.
    uint64_t acc = writer.acc;
    uint32_t bits = writer.bits, pos = writer.pos;
    uint8_t* const out = writer.out;
    uint32_t i = 0;
    while (n - i >= 8) {
        const uint32_t c = std::min(kChunk, (n - i) & ~7u);
        // A token codes into at most 27 bits, 7 bytes once stuffed.
        if (uint64_t(pos) + 8 * c + 48 > slotBytes) break;
        for (uint32_t k = 0; k < c / 8; ++k) codePairsAvx2(t + i + 8 * k, huffman, pairCodes + 4 * k, pairLens + k);
        uint32_t r = 0;
        for (uint32_t k = 0; k < c / 8; ++k) {
            const uint32_t l = pairLens[k];
            packBits(raw, r, acc, bits, pairCodes[4 * k], l & 255u);
            packBits(raw, r, acc, bits, pairCodes[4 * k + 1], (l >> 8) & 255u);
            packBits(raw, r, acc, bits, pairCodes[4 * k + 2], (l >> 16) & 255u);
            packBits(raw, r, acc, bits, pairCodes[4 * k + 3], l >> 24);
        }
        pos = stuffBytes(raw, r, out, pos);
        i += c;
    }
    writer.acc = acc;
    writer.bits = bits;
    writer.pos = pos;
    return i;
}
#endif

struct HuffmanKernel {
    const uint32_t* tokens;
    uint32_t* lengths;
    uint32_t groups;
    uint32_t slotWords;
    uint8_t* segments;
    uint32_t segmentSlotBytes;
    const HuffmanDcAcDenseTables_t* tables;

    // The code and its length (code bits, then the value's extra bits) of one token.
    static inline uint32_t codeOf(const uint32_t* huffman, uint32_t tok, uint32_t& length) {
        const int32_t v = static_cast<int16_t>(tok & 0xFFFF);
        const uint32_t mag = static_cast<uint32_t>(v < 0 ? -v : v);
        // Bits of mag (0 for 0) without a branch on zero values (EOB, ZRL).
        const uint32_t size = 31u - static_cast<uint32_t>(__builtin_clz(2u * mag + 1u));
        const uint32_t extra = static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1u);
        const uint32_t half = ((tok & kTokenLuma) ^ kTokenLuma) >> 22;  // 0 luminance, 256 chrominance
        const uint32_t run = (tok >> 16) & 15u;
        const uint32_t dc = 0u - (tok >> 31);                           // all ones for a DC token
        const uint32_t index = ((240u + size) & dc) | ((((size << 4) | run) & 255u) & ~dc);
        const uint32_t word = huffman[half + index];
        length = (word >> 16) + size;
        return ((word & 0xFFFFu) << size) | extra;
    }

    static inline void prefetchInterval(const uint32_t* t, uint32_t n, uint8_t* segment) {
        for (uint64_t o = 0; o < uint64_t(n) * 4; o += 64) __builtin_prefetch(reinterpret_cast<const char*>(t) + o);
        // The segment takes about a byte for two tokens.
        for (uint64_t o = 0; o < uint64_t(n) / 2; o += 64) __builtin_prefetch(segment + o, 1);
    }

    void operator()(const gpurt::BlockIdx& bi) const {
        uint32_t huffman[512];
        std::memcpy(huffman, tables->word, sizeof(huffman));
        for (uint32_t w = 0; w < bi.blockDim.y; ++w) {
            const uint64_t g = uint64_t(bi.blockIdx.x) * bi.blockDim.y + w;
            if (g >= groups) return;
            const uint32_t n = lengths[g];
            const uint32_t* t = tokens + g * slotWords;
            BitWriter bw{segments + g * segmentSlotBytes};
            // This interval's tokens (the block's first), and the next one's
            // of the block with the first lines of its segment, which arrive
            // while this one is coded.
            if (w == 0) prefetchInterval(t, n, segments + g * segmentSlotBytes);
            if (w + 1 < bi.blockDim.y && g + 1 < groups)
                prefetchInterval(t + slotWords, lengths[g + 1], segments + (g + 1) * segmentSlotBytes);
            // A token adds at most 8 bytes (four, each stuffed), so the
            // roomy writer runs while 16 bytes of the slot are left.
            const uint32_t roomyEnd = segmentSlotBytes >= 16 ? segmentSlotBytes - 16 : 0;
            uint32_t i = 0;
#if ORVA_ENTROPY_AVX2
            if (cpuHasAvx2()) i = codeTokensAvx2(t, n, huffman, bw, segmentSlotBytes);
#endif
            for (; i < n && bw.pos <= roomyEnd; ++i) {
                uint32_t len;
                const uint32_t code = codeOf(huffman, t[i], len);
                bw.putRoomy(code, len);
            }
            for (; i < n; ++i) {
                uint32_t len;
                const uint32_t code = codeOf(huffman, t[i], len);
                bw.put(code, len);
            }
            bw.flush();
            lengths[g] = bw.pos;
        }
    }
};

struct Scan64Kernel {
    const uint32_t* lengths;
    uint32_t n;
    uint32_t* offsets;
    uint32_t* chunkSums;
    void operator()(const gpurt::BlockIdx& bi) const {
        for (uint32_t w = 0; w < bi.blockDim.y; ++w) {
            const uint64_t q = uint64_t(bi.blockIdx.x) * bi.blockDim.y + w;
            const uint64_t first = q * 64;
            if (first >= n) return;
            uint32_t sum = 0;
            for (uint64_t e = first; e < first + 64 && e < n; ++e) {
                offsets[e] = sum;
                sum += lengths[e];
            }
            chunkSums[q] = sum;
        }
    }
};

struct SumUpdatesKernel {
    uint32_t chunks;
    uint32_t* chunkSums;
    uint32_t* total;
    void operator()(const gpurt::BlockIdx&) const {
        uint32_t carry = 0;
        for (uint32_t q = 0; q < chunks; ++q) {
            const uint32_t s = chunkSums[q];
            chunkSums[q] = carry;
            carry += s;
        }
        *total = carry;
    }
};

struct ApplySumKernel {
    uint32_t n;
    uint32_t* offsets;
    const uint32_t* chunkSums;
    void operator()(const gpurt::BlockIdx& bi) const {
        for (uint32_t w = 0; w < bi.blockDim.y; ++w) {
            const uint64_t q = uint64_t(bi.blockIdx.x) * bi.blockDim.y + w;
            const uint64_t first = q * 64;
            if (first >= n) return;
            const uint32_t add = chunkSums[q];
            for (uint64_t e = first; e < first + 64 && e < n; ++e) offsets[e] += add;
        }
    }
};

struct ConcatKernel {
    const uint8_t* segments;
    const uint32_t* lengths;
    const uint32_t* offsets;
    uint32_t groups;
    uint32_t segmentSlotBytes;
    uint8_t* output;
    void operator()(const gpurt::BlockIdx& bi) const {
        for (uint32_t w = 0; w < bi.blockDim.y; ++w) {
            const uint64_t g = uint64_t(bi.blockIdx.x) * bi.blockDim.y + w;
            if (g >= groups) return;
            const uint64_t d = uint64_t(offsets[g]) + 2 * g;
            const uint32_t len = lengths[g];
            std::memcpy(output + d, segments + g * segmentSlotBytes, len);
            output[d + len] = 0xFF;
            output[d + len + 1] = g + 1 == groups ? uint8_t(0xD9) : uint8_t(0xD0 + (g % 8));
        }
    }
};

gpurt::LaunchConfig config(uint32_t grid, gpurt::Dim3 block, const char* label) {
    return gpurt::LaunchConfig{gpurt::Dim3(grid), block, 0, globalStream(), label};
}

}  // namespace

void launchRle(uint32_t jpegFmt, const int16_t* coefficients, const int16_t* dc, uint32_t blocks,
               uint32_t groupBlocks, uint32_t* tokens, uint32_t* tokenCounts) {
    switch (jpegFmt) {
        case 0: launchRleFor<0>(coefficients, dc, blocks, groupBlocks, tokens, tokenCounts); break;
        case 1: launchRleFor<1>(coefficients, dc, blocks, groupBlocks, tokens, tokenCounts); break;
        case 2: launchRleFor<2>(coefficients, dc, blocks, groupBlocks, tokens, tokenCounts); break;
        case 3: launchRleFor<3>(coefficients, dc, blocks, groupBlocks, tokens, tokenCounts); break;
        default: break;
    }
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, "Rle", 82, "RleBalancedKernel");
}

void launchHuffmanAndStuffing(const uint32_t* tokens, uint32_t* lengths, uint32_t groups, uint32_t slotWords,
                              uint8_t* segments, uint32_t segmentSlotBytes, const HuffmanDcAcDenseTables_t* tables) {
    HuffmanKernel k{tokens, lengths, groups, slotWords, segments, segmentSlotBytes, tables};
    gpurt::launchPerBlock(config(divUp(groups, 16), gpurt::Dim3(32, 16), "Huffman and stuffing test"), k);
    checkKernelLaunch("Huffman and stuffing test");
}

void launchGlobalScan(const uint32_t* lengths, uint32_t n, uint32_t* offsets, uint32_t* chunkSums,
                      uint32_t* total, uint32_t* hostTotal, gpurt::Event event) {
    const uint32_t chunks = divUp(n, 64);
    gpurt::launchPerBlock(config(divUp(n, 1024), gpurt::Dim3(32, 16), "Scan64Kernel"),
                          Scan64Kernel{lengths, n, offsets, chunkSums});
    gpurt::launchPerBlock(config(1, gpurt::Dim3(32), "SumUpdatesKernel"), SumUpdatesKernel{chunks, chunkSums, total});
    copyAsync(hostTotal, total, 1, gpurt::MemcpyDeviceToHost);
    const gpurt::Error e = gpurt::eventRecord(event, globalStream());
    if (e != gpurt::Success) raiseRuntimeFailure(ORVA_EXECUTION_FAILURE, "memspace", 476, e, "cudaEventRecord");
    gpurt::launchPerBlock(config(divUp(n, 1024), gpurt::Dim3(32, 16), "ApplySumKernel"),
                          ApplySumKernel{n, offsets, chunkSums});
    checkKernelLaunch("GlobalScan");
}

void launchConcatBytestream(const uint8_t* segments, const uint32_t* lengths, uint32_t groups,
                            uint32_t segmentSlotBytes, uint32_t* offsets, uint32_t* chunkSums, uint8_t* output,
                            uint32_t* total, uint32_t* hostTotal, gpurt::Event event) {
    launchGlobalScan(lengths, groups, offsets, chunkSums, total, hostTotal, event);
    ConcatKernel k{segments, lengths, offsets, groups, segmentSlotBytes, output};
    gpurt::launchPerBlock(config(divUp(groups, 16), gpurt::Dim3(32, 16), "ConcatBytestream"), k);
    checkKernelLaunch("ConcatBytestream");
}
