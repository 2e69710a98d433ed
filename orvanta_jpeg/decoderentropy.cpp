/*
 * Turns the stuffed, marker-separated byte stream of a JPEG scan into coefficient blocks and
 * absolute DC values, as kernel launches on the global stream. launchUnstuff strips stuffing and
 * markers from the bytes and records in segmentEnds, in bits, where each segment stops.
 * launchHuffmanDecode needs that output and writes up to 64 packed tokens per block, and
 * launchRleDecode spreads those tokens over cleared blocks and copies the DC differences into a
 * plane of their own. launchDCRestore comes last and sums that plane in place. The work areas hold
 * the scratch arrays and check their capacity at launch, so they must be built for the largest
 * stream, segment count and MCU count they will meet.
 */
#include "decoderentropy.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>
#include <immintrin.h>

#include "component.h"
#include "jpegtables.h"
#include "copies.h"
#include "cpudispatch.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "trace.h"

namespace {

// Launch of a stage that reports a failing launch as 13 without a label.
template <class Body>
void launchStage(const char* kernel, gpurt::Dim3 grid, uint32_t block, Body&& body, const char* file,
                 uint32_t line) {
    // The body is called with a block index, not a thread index, so each kernel body loops over
    // the items of its block itself.
    gpurt::launchPerBlock(gpurt::LaunchConfig{grid, gpurt::Dim3(block), 0, globalStream(), kernel}, body);
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, file, line, kernel);
}

template <class Body>
void launchLabelled(const char* kernel, const char* label, gpurt::Dim3 grid, uint32_t block, Body&& body) {
    gpurt::launchPerBlock(gpurt::LaunchConfig{grid, gpurt::Dim3(block), 0, globalStream(), kernel}, body);
    checkKernelLaunch(label);
}

// Bytes counted and copied as one unit. launchUnstuff also writes this size as a shift by 7 and a
// mask of 127, so all three have to change together.
constexpr uint32_t kChunk = 128;

// The codes that end a segment: the restart markers 0xD0 to 0xD7 and the end-of-image marker 0xD9.
// Any other non-zero code after 0xFF is dropped without being counted.
inline bool isMarkerCode(uint8_t b) { return (b >= 0xD0 && b <= 0xD7) || b == 0xD9; }

// One byte of the count pass and of the copy pass: prevFF says the byte
// before was 0xFF, and becomes whether this one is.
inline void countByte(uint8_t b, bool& prevFF, uint32_t& mk, uint32_t& kp) {
    // An 0xFF is not counted when it is met; the byte after it decides. FF 00 gives one kept byte,
    // FF D0 one marker and no kept byte. In FF FF D9 the second 0xFF is dropped and leaves prevFF
    // set, so the D9 still counts as a marker.
    if (prevFF) {
        mk += isMarkerCode(b);
        kp += b == 0x00;
    } else {
        kp += b != 0xFF;
    }
    prevFF = b == 0xFF;
}
inline void copyByte(uint8_t b, bool& prevFF, uint8_t* out, uint64_t& outPos, uint32_t& markerIndex,
                     uint32_t* segmentEnds, uint32_t segmentCount) {
    // The decisions must match countByte exactly: the scanned counts fix where each range writes,
    // so one extra or missing byte here would run into the next range's output.
    if (prevFF) {
        if (isMarkerCode(b)) {
            // Kept bytes times 8 gives the end in bits: a marker met after 100 kept bytes stores
            // 800. Markers beyond segmentCount are still numbered but not stored, so a stream with
            // too many cannot write past the array.
            if (markerIndex < segmentCount) segmentEnds[markerIndex] = static_cast<uint32_t>(outPos * 8);
            ++markerIndex;
        } else if (b == 0x00) {
            out[outPos++] = 0xFF;
        }
    } else if (b != 0xFF) {
        out[outPos++] = b;
    }
    prevFF = b == 0xFF;
}

// Marker codes and kept bytes of raw[first, last).
// True when none of the 16 bytes at p is 0xFF.
inline bool noFF16(const uint8_t* p) {
    // Equal bytes compare to 0xFF and set their bit in the 16-bit mask, so a zero mask means that
    // no byte matched.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(-1))) == 0;
}

inline void markup(const uint8_t* raw, uint64_t first, uint64_t last, uint32_t& markers, uint32_t& kept) {
    // Looking one byte back lets ranges be handled in any order. A pair FF 00 split over two
    // ranges is counted in the range that holds the 00.
    bool prevFF = first > 0 && raw[first - 1] == 0xFF;
    uint32_t mk = 0, kp = 0;
    for (uint64_t i = first; i < last; ++i) {
        // 16 plain bytes at once.
        while (!prevFF && i + 16 <= last && noFF16(raw + i)) {
            kp += 16;
            i += 16;
        }
        // The skipping loop can move i right up to last, and the for condition is not tested again
        // before raw[i] is read.
        if (i >= last) break;
        countByte(raw[i], prevFF, mk, kp);
    }
    markers = mk;
    kept = kp;
}

// markerIndex and outPos are this range's entries in the exclusive scans of the counts from
// markup: the markers and kept bytes of all ranges before it.
inline void unstuffRange(const uint8_t* raw, uint64_t first, uint64_t last, uint32_t markerIndex, uint64_t outPos,
                         uint8_t* out, uint32_t* segmentEnds, uint32_t segmentCount) {
    bool prevFF = first > 0 && raw[first - 1] == 0xFF;
    for (uint64_t i = first; i < last; ++i) {
        while (!prevFF && i + 16 <= last && noFF16(raw + i)) {
            // All 16 bytes are known to be kept, so the copy stays inside the range's own output.
            std::memcpy(out + outPos, raw + i, 16);
            outPos += 16;
            i += 16;
        }
        if (i >= last) break;
        copyByte(raw[i], prevFF, out, outPos, markerIndex, segmentEnds, segmentCount);
    }
}

// The same two passes sixteen or thirty-two bytes at a time where the
// processor has AVX2, from byte masks: F the 0xFF bytes, P the bytes after
// one (the carry the last byte before the range), Z the zero bytes, K the
// marker codes.  A byte is kept where P and Z or where neither P nor F, a
// marker counted where P and K: the scalar loop's decisions for every byte.
struct LeftPackTable {
    // Used as a byte shuffle control. For the mask 00000101 the row is 0, 2 and then six times
    // 0x80, which moves bytes 0 and 2 to the front and fills the rest with zeros.
    alignas(16) uint8_t m[256][8];  // for an 8-bit mask: the indices of its set bits, then 0x80
    constexpr LeftPackTable() : m{} {
        for (int k = 0; k < 256; ++k) {
            int n = 0;
            for (int b = 0; b < 8; ++b)
                if (k & (1 << b)) m[k][n++] = static_cast<uint8_t>(b);
            for (; n < 8; ++n) m[k][n] = 0x80;
        }
    }
};
constexpr LeftPackTable kLeftPack{};

__attribute__((target("avx2,popcnt"), always_inline)) inline uint32_t markerCodeMask(__m256i v) {
    // The subtraction wraps, so only 0xD0 to 0xD7 land in 0 to 7 and survive the unsigned minimum
    // with 7 unchanged: 0xCF becomes 0xFF and fails. 0xD9 becomes 9, fails as well and needs its
    // own comparison.
    const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(0xD0)));
    const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(7)), d);
    const __m256i eoi = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xD9)));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(low, eoi)));
}
__attribute__((target("avx2,popcnt"), always_inline)) inline uint32_t markerCodeMask(__m128i v) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xD0)));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(7)), d);
    const __m128i eoi = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD9)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, eoi)));
}

// Must return the same counts as markup for every range, because launchUnstuff picks one of the
// two at run time.
__attribute__((target("avx2,popcnt"))) void markupAvx2(const uint8_t* raw, uint64_t first, uint64_t last,
                                                        uint32_t& markers, uint32_t& kept) {
    uint32_t carry = first > 0 && raw[first - 1] == 0xFF;
    uint32_t mk = 0, kp = 0;
    uint64_t i = first;
    const __m256i ff = _mm256_set1_epi8(-1);
    for (; i + 32 <= last; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + i));
        const uint32_t f = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, ff)));
        const uint32_t z = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
        // Bit i says that byte i - 1 was 0xFF, with carry filling bit 0. The bit shifted out at
        // the top is saved in carry for the next 32 bytes.
        const uint32_t p = (f << 1) | carry;
        // For the bytes FF 00 41 the low bits are f = 001, z = 010 and p = 010. The 00 is kept
        // through p and z, the 41 through neither p nor f, and the FF not at all: two kept bytes.
        kp += static_cast<uint32_t>(__builtin_popcount((p & z) | (~p & ~f)));
        mk += static_cast<uint32_t>(__builtin_popcount(p & markerCodeMask(v)));
        carry = f >> 31;
    }
    bool prevFF = carry != 0;
    // Fewer than 32 bytes are left here. A full chunk of 128 divides evenly, so the loop only has
    // work in the last, partial chunk.
    for (; i < last; ++i) {
        countByte(raw[i], prevFF, mk, kp);
    }
    markers = mk;
    kept = kp;
}

// Works like unstuffRange, with outEnd added: the first output byte that belongs to the next
// range. The wide stores below need it to know how far they may spill.
__attribute__((target("avx2,popcnt"))) void unstuffRangeAvx2(const uint8_t* raw, uint64_t first, uint64_t last,
                                                              uint32_t markerIndex, uint64_t outPos, uint64_t outEnd,
                                                              uint8_t* out, uint32_t* segmentEnds,
                                                              uint32_t segmentCount) {
    uint32_t carry = first > 0 && raw[first - 1] == 0xFF;
    uint64_t i = first;
    const __m128i ff = _mm_set1_epi8(-1);
    for (; i + 16 <= last; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i));
        const __m128i fv = _mm_cmpeq_epi8(v, ff);
        const uint32_t f = static_cast<uint32_t>(_mm_movemask_epi8(fv));
        const uint32_t z = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        // The mask drops bit 16, which the shift can set. That bit belongs to the next 16 bytes
        // and reaches them through carry.
        const uint32_t p = ((f << 1) | carry) & 0xFFFF;
        const uint32_t keep = ((p & z) | (~p & ~f)) & 0xFFFF;
        // Takes the markers from the lowest bit up, clearing one bit per turn, so that they are
        // numbered in stream order.
        for (uint32_t mks = p & markerCodeMask(v); __builtin_expect(mks != 0, 0); mks &= mks - 1) {
            // The end lies after the kept bytes below bit j. With outPos 10, an 0xFF at byte 4 and
            // its code at byte 5, four bytes are kept before it, giving (10 + 4) * 8 = 112.
            const uint32_t j = static_cast<uint32_t>(__builtin_ctz(mks));
            if (markerIndex < segmentCount)
                segmentEnds[markerIndex] =
                    static_cast<uint32_t>((outPos + uint64_t(__builtin_popcount(keep & ((1u << j) - 1)))) * 8);
            ++markerIndex;
        }
        // A kept byte after an 0xFF is a stuffed zero: it becomes the 0xFF.
        const __m128i pv = _mm_or_si128(_mm_slli_si128(fv, 1), _mm_cvtsi32_si128(carry ? 0xFF : 0));
        // A marker code after an 0xFF also turns into 0xFF here, which does not matter because
        // keep leaves it out.
        const __m128i val = _mm_or_si128(v, pv);
        const uint32_t lo = keep & 255, hi = keep >> 8;
        const uint32_t nlo = static_cast<uint32_t>(__builtin_popcount(lo));
        const uint32_t n = nlo + static_cast<uint32_t>(__builtin_popcount(hi));
        // Each half is packed to the left on its own, since a table row covers 8 mask bits. The
        // upper half is then stored nlo bytes further on, over the zero filling of the lower one.
        const __m128i plo = _mm_shuffle_epi8(val, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLeftPack.m[lo])));
        const __m128i phi = _mm_shuffle_epi8(_mm_srli_si128(val, 8),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLeftPack.m[hi])));
        // The two stores reach at most nlo + 8 bytes, never more than 16. Past outEnd they could
        // destroy bytes the neighbouring range has already written.
        if (outPos + 16 <= outEnd) {
            // Bytes past the kept ones are written over by the range's next
            // ones: outEnd is the end of its output.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + outPos), plo);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + outPos + nlo), phi);
        } else {
            // Near the end of the range's output: no byte past its own.
            alignas(16) uint8_t t[24];
            // The same two overlapping stores go to a local buffer, and only the n kept bytes are
            // copied out.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(t), plo);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(t + nlo), phi);
            std::memcpy(out + outPos, t, n);
        }
        outPos += n;
        carry = f >> 15;
    }
    bool prevFF = carry != 0;
    for (; i < last; ++i) {
        copyByte(raw[i], prevFF, out, outPos, markerIndex, segmentEnds, segmentCount);
    }
}

// 64 coefficients to a block of the coefficient planes, past the caches
// when the block is 16-byte aligned: the planes are read back only by the
// inverse transform, after the whole image.
inline void storeBlock(int16_t* dst, const int16_t* blk) {
    // blk must be 16-byte aligned for the aligned loads; dst may have any alignment. Streamed
    // stores are weakly ordered, so the caller has to issue a store fence afterwards, as
    // launchRleDecode does at the end of its body.
    const __m128i* s = reinterpret_cast<const __m128i*>(blk);
    if ((reinterpret_cast<uintptr_t>(dst) & 15) == 0) {
        __m128i* d = reinterpret_cast<__m128i*>(dst);
        for (int k = 0; k < 8; ++k) _mm_stream_si128(d + k, _mm_load_si128(s + k));
    } else {
        std::memcpy(dst, blk, 128);
    }
}

// storeBlock and the clearing of the staging blocks 32 bytes at a time.
__attribute__((target("avx2"))) void storeBlocksAvx2(int16_t* dst, int16_t* blk, uint64_t blocks) {
    for (uint64_t p = 0; p < blocks; ++p) {
        int16_t* d = dst + p * 64;
        // The source must be 32-byte aligned, which the staging array in launchRleDecode
        // guarantees. Blocks are 128 bytes apart, so each has the alignment of the first.
        __m256i* s = reinterpret_cast<__m256i*>(blk + p * 64);
        if ((reinterpret_cast<uintptr_t>(d) & 31) == 0) {
            for (int k = 0; k < 4; ++k) _mm256_stream_si256(reinterpret_cast<__m256i*>(d) + k, _mm256_load_si256(s + k));
        } else {
            std::memcpy(d, s, 128);
        }
    }
}
__attribute__((target("avx2"))) void clearBlocksAvx2(int16_t* blk, uint64_t slots) {
    // Clears 16 coefficients a step, so slots must be a multiple of 16 and blk 32-byte aligned.
    // Whole blocks of 64 meet the first condition.
    for (uint64_t k = 0; k < slots; k += 16) _mm256_store_si256(reinterpret_cast<__m256i*>(blk + k), _mm256_setzero_si256());
}

// Bit reader of one segment: bits at or past end read as 0 and count as missing.
struct SegmentReader {
    const uint8_t* p;
    // bytePos is the next byte to load into the window, not the byte being decoded. endByte is
    // rounded up so that a last partial byte is still loaded.
    uint64_t bytePos, endByte;
    // The next unread bit is the top bit of buf. Below the nb counted bits there may already be
    // some bits of the following byte.
    uint64_t buf = 0;
    uint32_t nb = 0;
    uint64_t left;  // bits of the segment not yet read

    SegmentReader(const uint8_t* data, uint64_t startBit, uint64_t endBit)
        : p(data), bytePos(startBit >> 3), endByte((endBit + 7) >> 3),
          left(endBit > startBit ? endBit - startBit : 0) {
        refill();
        // Drops the bits of the first byte that lie before the segment. left was worked out from
        // startBit and already leaves them out.
        const uint32_t skip = static_cast<uint32_t>(startBit & 7);
        buf <<= skip;
        nb -= skip;
        if (nb == 64) {
            // refillAhead takes at most 63 bits: the last byte is read again.
            buf &= ~uint64_t(255);
            nb = 56;
            --bytePos;
        }
    }
    void refill() {
        // The fast path loads eight bytes at once and is taken only while all of them lie inside
        // the segment.
        if (bytePos + 8 <= endByte) {
            uint64_t w;
            std::memcpy(&w, p + bytePos, 8);
            w = __builtin_bswap64(w);
            // Only whole bytes are counted, although part of a further byte may enter buf. A later
            // refill puts the same bits in the same place, so the OR changes nothing. With nb 20,
            // five bytes are counted and nb becomes 60.
            buf |= w >> nb;
            const uint32_t n = (63 - nb) >> 3;
            bytePos += n;
            nb += n * 8;
        } else {
            while (nb <= 56) {
                // Past the segment zeros are shifted in and bytePos still advances, which keeps nb
                // and bytePos in step.
                const uint64_t b = bytePos < endByte ? p[bytePos] : 0;
                ++bytePos;
                buf |= b << (56 - nb);
                nb += 8;
            }
        }
    }
    uint64_t remaining() const { return left; }
    // Tops the window up to 56 bits or more without a branch.  Up to 16
    // bytes past the segment's end may be read (the unstuffed stream is
    // followed by the decoder's other buffers in its device space), but they
    // never decide a token: every token is checked against the bits left,
    // and a code that fits them is the same whatever follows it.
    inline __attribute__((always_inline)) void refillAhead() {
        // Needs nb below 64, as a shift by 64 is undefined; the constructor makes sure of that.
        uint64_t w;
        std::memcpy(&w, p + bytePos, 8);
        buf |= __builtin_bswap64(w) >> nb;
        bytePos += (63 - nb) >> 3;
        // Equal to adding the bytes just counted: from nb 20 five bytes make 60, and 20 | 56 is 60
        // too.
        nb |= 56;
    }
    // One symbol and its value bits as a token; false on a decoding error.
    // Refill false: the window holds 32 bits or more already.
    template <bool Refill = true>
    inline __attribute__((always_inline)) bool token(const HuffmanDecodeTable& t, uint32_t& tok, uint32_t& symbol) {
        // Refill is a template argument so that the caller can take two AC tokens from one refill
        // without a run-time test.
        if constexpr (Refill) refillAhead();
        const uint64_t rem = remaining();
        // Short codes with their value bits: the token in one look-up.
        const uint32_t e = t.token[buf >> (64 - kHuffmanFastBits)];
        if (e) {
            const uint32_t bits = e >> 24;
            // The window may hold bits from beyond the segment, so an entry longer than the bits
            // left is an error. It is rejected before any state changes.
            if (bits > rem) return false;
            buf <<= bits;
            nb -= bits;
            left -= bits;
            symbol = e & 255;
            tok = e;
            return true;
        }
        // Reached when the fast table has no entry for these bits, as for codes too long for its
        // index. The code length then comes from decodeHuffmanSymbol.
        if (rem == 0) return false;
        uint32_t len = 0;
        const int s = decodeHuffmanSymbol(t, static_cast<uint32_t>(buf >> 32), &len);
        if (s < 0) return false;
        // The low four bits of a symbol give the number of value bits that follow the code. In an
        // AC symbol the upper four are the run of zeros before the coefficient.
        const uint32_t size = static_cast<uint32_t>(s) & 15;
        if (len + size > rem) return false;
        buf <<= len;
        uint32_t raw = 0;
        // Without this test a size of 0 would shift by 64, which is undefined.
        if (size) {
            raw = static_cast<uint32_t>(buf >> (64 - size));
            buf <<= size;
        }
        nb -= len + size;
        left -= len + size;
        symbol = static_cast<uint32_t>(s);
        // Symbol in bits 0 to 7, value in 8 to 23, total length from 24 up. Symbol 0x23 with a
        // 12-bit code and the value 5 packs to 0x0F000523. The cast to 16 bits keeps the sign bits
        // of a negative value out of the length.
        tok = symbol | (uint32_t(static_cast<uint16_t>(extendValueBits(raw, size))) << 8) | ((len + size) << 24);
        return true;
    }
};

}  // namespace

// --------------------------------------------------------------- work areas

void allocateTraced(MemSpace& space) {
    // Call this after the last reserve on the space, as the size traced and allocated is what the
    // reservations have added up to. The factor is 1/1024.
    traceParamFloat("cudaMalloc. Requested size, KB", static_cast<float>(space.size) * 0.0009765625f);
    space.allocate();
    traceLine("\tcudaMalloc: SUCCESS");
}

template <class T>
ScanWorkspace<T>::ScanWorkspace(uint32_t n) : capacity(n) {
    // One partial sum for each block of 512 entries, rounded up, and one more: 1000 entries give
    // 3.
    reserve(space, sums, (uint64_t(n) + 511) / 512 + 1);
    allocateTraced(space);
}
template <class T>
ScanWorkspace<T>::~ScanWorkspace() {
    releaseInDestructor(space);
}
// The template bodies live in this source file, so each element type in use has to be instantiated
// here.
template struct ScanWorkspace<uint32_t>;
template struct ScanWorkspace<int16_t>;

namespace {
uint32_t chunkEntries(uint64_t capacityBytes) {
    // Rounded up plus one spare: 1000 bytes give 9 entries, of which launchUnstuff uses at most 8.
    const uint64_t n = (capacityBytes + kChunk - 1) / kChunk + 1;
    if (n > UINT32_MAX) orvaRaise(ORVA_INVALID_SIZE, "ByteStuffing", 40);
    return static_cast<uint32_t>(n);
}
}  // namespace

StreamWorkArea::StreamWorkArea(uint64_t capacityBytes, bool checkBytestream)
    : capacity(capacityBytes), entries(chunkEntries(capacityBytes)), scan(entries), check(checkBytestream) {
    reserve(device, markerCounts, entries);
    reserve(device, keptCounts, entries);
    // totals[0] is the number of markers and totals[1] the number of kept bytes. hostTotals
    // mirrors both in pinned memory for the host's check.
    reserve(device, totals, 2);
    allocateTraced(device);
    reserve(pinned, hostTotals, 2);
    pinned.allocate();
    const gpurt::Error e = gpurt::eventCreate(&event);
    if (e != gpurt::Success) {
        // A null event marks that there is nothing to destroy; the destructor tests for it.
        event = nullptr;
        raiseRuntimeFailure(ORVA_EXECUTION_FAILURE, "ByteStuffing", 52, e, "cudaEventCreate");
    }
}

StreamWorkArea::~StreamWorkArea() {
    // A destructor must not throw, so a failure here is cleared instead of raised.
    if (event && gpurt::eventDestroy(event) != gpurt::Success) forgetRuntimeError();
    releaseInDestructor(pinned);
    releaseInDestructor(device);
}

DcWorkArea::DcWorkArea(uint64_t prefixCount, uint32_t segmentCapacity, uint32_t mcuCapacity)
    : capacity(segmentCapacity), scan(mcuCapacity) {
    // launchDCRestore lays this out as one row of stride entries for each block of an MCU, so
    // prefixCount has to cover all the rows. segmentSums is reused by one component after the
    // other.
    reserve(space, prefix, prefixCount);
    reserve(space, segmentSums, segmentCapacity);
    reserve(space, total, 64);
    allocateTraced(space);
}

DcWorkArea::~DcWorkArea() { releaseInDestructor(space); }

gpurt::Dim3 foldedGrid(uint64_t blocks) {
    if (blocks == 0) blocks = 1;
    // Spreads the blocks over rows so that neither grid dimension exceeds 65535: 100000 blocks
    // become 50000 by 2. The grid can be larger than asked for, 65537 giving 32769 by 2, so every
    // body has to bound its own index range.
    const uint64_t g = (blocks + 65534) / 65535;
    return gpurt::Dim3(static_cast<unsigned>((blocks + g - 1) / g), static_cast<unsigned>(g));
}

// -------------------------------------------------------------------- scans

template <class T>
void launchScan(ScanWorkspace<T>& ws, T* output, T* total, const T* input, uint32_t count) {
    // The element type picks the kind of scan. For 3, 5, 2 the exclusive uint32_t form gives the
    // offsets 0, 3, 8, and the inclusive int16_t form the running sums 3, 8, 10; the total is 10
    // in both.
    constexpr bool inclusive = std::is_same_v<T, int16_t>;
    if (count > ws.capacity) orvaRaise(ORVA_INTERNAL_ERROR, "ScanOperation", 98);
    // With no input the total is left unwritten, so a caller that reads it has to set it itself,
    // as launchUnstuff does.
    if (count == 0) return;
    const uint32_t nb = (count + 511) / 512;
    T* sums = ws.sums.data();
    launchStage("BlockScanKernel", gpurt::Dim3(nb), 512, [=](const gpurt::BlockIdx& b) {
        const uint64_t first = uint64_t(b.blockIdx.x) * 512;
        const uint64_t last = std::min<uint64_t>(first + 512, count);
        int32_t run = 0;
        for (uint64_t i = first; i < last; ++i) {
            // The input is read before the output is written, so both may be the same array.
            // launchUnstuff scans its counts in place.
            const int32_t v = static_cast<int32_t>(input[i]);
            if (inclusive) {
                // Sums wrap at 16 bits. launchDCRestore only uses differences of them, which come
                // out right as long as the result itself fits.
                run = static_cast<T>(run + v);
                output[i] = static_cast<T>(run);
            } else {
                output[i] = static_cast<T>(run);
                run = static_cast<int32_t>(static_cast<T>(uint32_t(run) + uint32_t(v)));
            }
        }
        sums[b.blockIdx.x] = static_cast<T>(run);
    }, "ScanOperation", 110);
    // Turns the block sums into the sum of all blocks before each one. It runs between the other
    // two stages because it needs every block's sum, and the update needs its result.
    launchStage("TopScanKernel", gpurt::Dim3(1), 512, [=](const gpurt::BlockIdx&) {
        T carry = 0;
        for (uint32_t i = 0; i < nb; ++i) {
            const T v = sums[i];
            sums[i] = carry;
            carry = static_cast<T>(carry + v);
        }
        *total = carry;
    }, "ScanOperation", 120);
    launchStage("UpdateScanKernel", gpurt::Dim3(nb), 512, [=](const gpurt::BlockIdx& b) {
        const uint64_t first = uint64_t(b.blockIdx.x) * 512;
        const uint64_t last = std::min<uint64_t>(first + 512, count);
        const T add = sums[b.blockIdx.x];
        // Block 0 always ends here, since nothing comes before it.
        if (add == 0) return;
        for (uint64_t i = first; i < last; ++i) output[i] = static_cast<T>(output[i] + add);
    }, "ScanOperation", 128);
}
template void launchScan<uint32_t>(ScanWorkspace<uint32_t>&, uint32_t*, uint32_t*, const uint32_t*, uint32_t);
template void launchScan<int16_t>(ScanWorkspace<int16_t>&, int16_t*, int16_t*, const int16_t*, uint32_t);

// --------------------------------------------------------------- unstuffing

void launchUnstuff(StreamWorkArea& work, uint8_t* unstuffed, uint32_t* segmentEnds, const uint8_t* raw,
                   uint64_t size, uint32_t segmentCount) {
    if (size > work.capacity) orvaRaise(ORVA_INVALID_SIZE, "ByteStuffing", 240);
    // A stream of 300 bytes has two full chunks, a rest of 44 bytes and three entries; the rest
    // uses the entry after the last full chunk.
    const uint64_t chunks = size >> 7;
    const uint64_t rest = size & 127;
    const uint32_t entries = static_cast<uint32_t>((size + kChunk - 1) / kChunk);
    uint32_t* markers = work.markerCounts.data();
    uint32_t* kept = work.keptCounts.data();
    uint32_t* totals = work.totals.data();
    // Sixteen chunks go to a thread block, so 100 chunks take 7 blocks.
    const uint64_t threadBlocks = (chunks * 16 + 255) / 256;
    // Both passes on AVX2 where the processor has it (asked at every launch).
    const bool avx2 = cpuHasAvx2();
    if (chunks > 0) {
        launchStage("BytestreamMarkupMarkerAndFFKernel", foldedGrid(threadBlocks), 256, [=](const gpurt::BlockIdx& b) {
            const uint64_t c0 = foldedBlockIndex(b) * 16;
            // In surplus blocks of the folded grid c0 is already past chunks and the loop does not
            // run.
            const uint64_t c1 = std::min<uint64_t>(c0 + 16, chunks);
            for (uint64_t c = c0; c < c1; ++c) {
                if (avx2)
                    markupAvx2(raw, c * kChunk, c * kChunk + kChunk, markers[c], kept[c]);
                else
                    markup(raw, c * kChunk, c * kChunk + kChunk, markers[c], kept[c]);
            }
        }, "ByteStuffing", 230);
    }
    if (rest > 0) {
        launchStage("BytestreamMarkupMarkerAndFFRestKernel", gpurt::Dim3(1), 1, [=](const gpurt::BlockIdx&) {
            if (avx2)
                markupAvx2(raw, chunks * kChunk, size, markers[chunks], kept[chunks]);
            else
                markup(raw, chunks * kChunk, size, markers[chunks], kept[chunks]);
        }, "ByteStuffing", 236);
    }
    if (entries == 0) {
        // An empty stream: no markers, no data.
        launchStage("BytestreamMarkupMarkerAndFFRestKernel", gpurt::Dim3(1), 1, [=](const gpurt::BlockIdx&) {
            totals[0] = 0;
            totals[1] = 0;
        }, "ByteStuffing", 236);
    } else {
        // From here on markers[c] and kept[c] no longer hold the chunk's own counts but its first
        // marker number and its first output byte. The counting launches must come before this and
        // the copying ones after.
        launchScan(work.scan, markers, totals, markers, entries);
        launchScan(work.scan, kept, totals + 1, kept, entries);
    }
    if (work.check) {
        // The copy is queued before the unstuffing and followed by an event, so the host can later
        // wait for the two totals alone and not for the whole stream of work.
        copyAsync(work.hostTotals.data(), totals, 2, gpurt::MemcpyDeviceToHost);
        const gpurt::Error e = gpurt::eventRecord(work.event, globalStream());
        if (e != gpurt::Success) raiseRuntimeFailure(ORVA_EXECUTION_FAILURE, "ByteStuffing", 262, e, "cudaEventRecord");
    }
    if (chunks > 0) {
        launchStage("BytestreamUnstuffKernel", foldedGrid(threadBlocks), 256, [=](const gpurt::BlockIdx& b) {
            const uint64_t c0 = foldedBlockIndex(b) * 16;
            const uint64_t c1 = std::min<uint64_t>(c0 + 16, chunks);
            for (uint64_t c = c0; c < c1; ++c) {
                if (avx2)
                    unstuffRangeAvx2(raw, c * kChunk, c * kChunk + kChunk, markers[c], kept[c],
                                     c + 1 < entries ? kept[c + 1] : totals[1], unstuffed, segmentEnds, segmentCount);
                else
                    unstuffRange(raw, c * kChunk, c * kChunk + kChunk, markers[c], kept[c], unstuffed, segmentEnds,
                                 segmentCount);
            }
        }, "ByteStuffing", 250);
    }
    if (rest > 0) {
        launchStage("BytestreamUnstuffRestKernel", gpurt::Dim3(1), 1, [=](const gpurt::BlockIdx&) {
            if (avx2)
                unstuffRangeAvx2(raw, chunks * kChunk, size, markers[chunks], kept[chunks], totals[1], unstuffed,
                                 segmentEnds, segmentCount);
            else
                unstuffRange(raw, chunks * kChunk, size, markers[chunks], kept[chunks], unstuffed, segmentEnds,
                             segmentCount);
        }, "ByteStuffing", 256);
    }
    // Segments whose end marker is missing end with the stream.
    launchStage("BytestreamSegmentEndFillKernel", gpurt::Dim3(1), 1, [=](const gpurt::BlockIdx&) {
        const uint32_t end = static_cast<uint32_t>(uint64_t(totals[1]) * 8);
        // Starts at the number of markers found, so ends already stored are left alone. With more
        // markers than segments nothing is filled.
        for (uint32_t i = std::min(totals[0], segmentCount); i < segmentCount; ++i) segmentEnds[i] = end;
    }, "ByteStuffing", 259);
    if (work.check) {
        // hostTotals may be read only after this wait, because the copy into it is asynchronous.
        const gpurt::Error e = gpurt::eventSynchronize(work.event);
        if (e != gpurt::Success) raiseRuntimeFailure(ORVA_EXECUTION_FAILURE, "ByteStuffing", 265, e, "cudaEventSynchronize");
        // The end-of-image marker ends the last segment.
        if (work.hostTotals.data()[0] != segmentCount) orvaRaise(ORVA_BITSTREAM_CORRUPT, "ByteStuffing", 268);
    }
}

// ---------------------------------------------------------- Huffman decoding

void launchHuffmanDecode(uint32_t components, rleToken_t* tokens, decoderError_t* error, const uint8_t* unstuffed,
                         const uint32_t* segmentEnds, const uint32_t* streamTotals, const huffmanState_t* tables,
                         uint32_t dcSelectors, uint32_t acSelectors, uint32_t mcuCount, uint32_t interval,
                         uint32_t stride, McuDesc scan) {
    // Rounded up, as the last segment may be short: 1000 MCUs at an interval of 300 make 4
    // segments. interval must not be 0.
    const uint32_t segments = (mcuCount + interval - 1) / interval;
    uint64_t blocksPerMcu = 0;
    for (uint32_t i = 0; i < components; ++i) blocksPerMcu += scan.blocks[i];
    (void)stride;
    launchLabelled("HuffmanDecodeKernel", "Huffman", foldedGrid((segments + 255) / 256), 256,
                   [=](const gpurt::BlockIdx& b) {
        // Read inside the body, so that it is the value present when the kernel runs.
        const uint64_t streamBits = uint64_t(streamTotals[1]) * 8;
        const uint64_t s0 = foldedBlockIndex(b) * 256;
        for (uint64_t s = s0; s < s0 + 256 && s < segments; ++s) {
            const uint64_t firstMcu = s * interval;
            uint64_t start = s == 0 ? 0 : segmentEnds[s - 1];
            uint64_t end = segmentEnds[s];
            // Both limits are forced into the stream and into order, so damaged segment ends give
            // at worst an empty segment. Its first token then fails and sets the error.
            start = std::min(start, streamBits);
            end = std::min(std::max(end, start), streamBits);
            SegmentReader r(unstuffed, start, end);
            // Decoding goes on after an error, so that each block still gets a DC token and an
            // ended list of AC tokens. launchRleDecode walks these lists without knowing of the
            // failure.
            bool failed = false;
            const uint64_t lastMcu = std::min<uint64_t>(firstMcu + interval, mcuCount);
            for (uint64_t m = firstMcu; m < lastMcu; ++m) {
                for (uint32_t i = 0; i < components; ++i) {
                    // Each component has one byte in the selectors, whose low bit chooses the
                    // table. Tables 0 and 1 are for DC, 2 and 3 for AC.
                    const HuffmanDecodeTable& dc = tables->table[(dcSelectors >> (8 * i)) & 1];
                    const HuffmanDecodeTable& ac = tables->table[2 + ((acSelectors >> (8 * i)) & 1)];
                    for (uint32_t bk = 0; bk < scan.blocks[i]; ++bk) {
                        // Every block owns 64 slots whatever it uses. With 6 blocks per MCU, MCU 2
                        // and a first block of 4, the slots begin at (2 * 6 + 4) * 64 = 1024.
                        rleToken_t* t = tokens + (m * blocksPerMcu + scan.first[i] + bk) * 64;
                        uint32_t tok = 0, sym = 0;
                        if (!r.token(dc, tok, sym)) {
                            failed = true;
                            tok = 0;
                        }
                        t[0] = tok;
                        // k is the next coefficient position and j the next token slot. Each token
                        // moves k by at least one, so j never passes k, and as no token is read
                        // once k reaches 64, j stays within the block's slots.
                        uint32_t k = 1, j = 1;
                        // One AC token at slot j; true when it ends the block.
                        auto acToken = [&]() ORVA_BODY_INLINE {
                            if (!r.token<false>(ac, tok, sym)) {
                                failed = true;
                                t[j] = 0;  // ends the block
                                return true;
                            }
                            t[j] = tok;
                            if (sym == 0) return true;
                            // Symbol 0x23 skips two zeros and fills one position, moving k by 3. A
                            // block filled up to position 63 has no end token, and the run-length
                            // stage stops on its position instead.
                            k += (sym >> 4) + 1;
                            ++j;
                            return k >= 64;
                        };
                        // Two tokens to a refill where the first leaves the
                        // second's 32 bits (a code of up to 11 bits does).
                        for (;;) {
                            r.refillAhead();
                            if (acToken()) break;
                            if (r.nb >= 32 && acToken()) break;
                        }
                    }
                }
            }
            // Segments share one error word, so the bits are merged atomically. Relaxed order is
            // enough because no other data depends on it.
            if (failed) __atomic_fetch_or(error, 4097u, __ATOMIC_RELAXED);
        }
    });
}

// ------------------------------------------------------- run-length decoding

void launchRleDecode(uint32_t components, int16_t* coefficients, int16_t* dcPlane, const rleToken_t* tokens,
                     uint32_t componentOrder, uint32_t mcuCount, uint32_t stride, McuDesc frame, McuDesc scan) {
    constexpr uint32_t kMaxBlocksPerMcu = 6;  // 4:2:0
    uint64_t blocksPerMcu = 0;
    for (uint32_t i = 0; i < components; ++i) blocksPerMcu += scan.blocks[i];
    // The staging array in the body has room for only this many blocks.
    if (blocksPerMcu > kMaxBlocksPerMcu) orvaRaise(ORVA_INTERNAL_ERROR, "RleDecode", 1);
    // Staging cleared and written out 32 bytes at a time where the processor
    // has AVX2 (asked at every launch).
    const bool avx2 = cpuHasAvx2();
    launchLabelled("RleDecodeKernel", "RLE", foldedGrid((mcuCount + 127) / 128), 128, [=](const gpurt::BlockIdx& b) {
        const uint64_t m0 = foldedBlockIndex(b) * 128;
        const uint64_t m1 = std::min<uint64_t>(m0 + 128, mcuCount);
        const uint64_t mcuSlots = blocksPerMcu * 64;
        // Two MCUs of blocks: one MCU is written out while the next one is
        // decoded, so that its stores have left the core before it is read.
        alignas(32) int16_t blocks[2][kMaxBlocksPerMcu * 64];
        auto writeOut = [&](uint64_t m) {
            int16_t* src = blocks[m & 1];
            int16_t* dst = coefficients + m * mcuSlots;
            if (avx2)
                storeBlocksAvx2(dst, src, blocksPerMcu);
            else
                for (uint64_t p = 0; p < blocksPerMcu; ++p) storeBlock(dst + p * 64, src + p * 64);
        };
        for (uint64_t m = m0; m < m1; ++m) {
            const rleToken_t* mcuTokens = tokens + m * mcuSlots;
            int16_t* cur = blocks[m & 1];
            if (avx2)
                clearBlocksAvx2(cur, mcuSlots);
            else
                for (uint64_t k = 0; k < mcuSlots; k += 8)
                    _mm_store_si128(reinterpret_cast<__m128i*>(cur + k), _mm_setzero_si128());
            for (uint32_t i = 0; i < components; ++i) {
                // Byte i names the frame component that scan component i belongs to. Tokens are
                // read at the scan's block position and written at the frame's, so coefficients
                // lie in frame order whatever the order of the scan.
                const uint32_t k = (componentOrder >> (8 * i)) & 255;
                for (uint32_t bk = 0; bk < scan.blocks[i]; ++bk) {
                    const rleToken_t* src = mcuTokens + uint64_t(scan.first[i] + bk) * 64;
                    // The same block of a later MCU.
                    __builtin_prefetch(src + 8 * mcuSlots);
                    __builtin_prefetch(src + 8 * mcuSlots + 16);
                    const uint32_t pos = frame.first[k] + bk;
                    int16_t* blk = cur + pos * 64;
                    const uint32_t dcTok = src[0];
                    // The cast drops the length byte above the value: 0x0F000523 becomes 5, and
                    // negative values get their sign back.
                    const int16_t dc = static_cast<int16_t>(dcTok >> 8);
                    // This is still the difference to the previous DC. launchDCRestore corrects
                    // the copy in dcPlane only, not the one in the coefficient block.
                    blk[0] = dc;
                    uint32_t z = 1;
                    for (uint32_t j = 1; j < 64; ++j) {
                        const uint32_t t = src[j];
                        const uint32_t sym = t & 255;
                        if (sym == 0) break;
                        // Symbol 0x23 as the first AC token moves z from 1 to 3, stores there and
                        // goes on at 4, in step with k in launchHuffmanDecode. The test after it
                        // keeps a run that is too long from indexing past the block.
                        z += sym >> 4;
                        if (z > 63) break;
                        blk[kJpegNaturalOrder[z]] = static_cast<int16_t>(t >> 8);
                        if (++z > 63) break;
                    }
                    // One row for each block position of the MCU and one column per MCU, so stride
                    // must be at least mcuCount.
                    dcPlane[uint64_t(pos) * stride + m] = dc;
                }
            }
            // Writes the MCU before this one, whose half of the staging array is cleared on the
            // next turn.
            if (m > m0) writeOut(m - 1);
        }
        // The loop always leaves its last MCU unwritten. A surplus block of the folded grid has
        // none, hence the test.
        if (m1 > m0) writeOut(m1 - 1);
        _mm_sfence();  // the streamed stores before the end of the block
    });
}

// ------------------------------------------------------------ DC restoration

void launchDCRestore(uint32_t components, DcWorkArea& work, int16_t* dcPlane, uint32_t mcuCount,
                     uint32_t stride, uint32_t interval, McuDesc frame) {
    const uint32_t segments = (mcuCount + interval - 1) / interval;
    if (segments > work.capacity) orvaRaise(ORVA_INTERNAL_ERROR, "DCRestore", 80);
    int16_t* prefix = work.prefix.data();
    int16_t* sums = work.segmentSums.data();
    for (uint32_t i = 0; i < components; ++i) {
        const uint32_t n = frame.blocks[i];
        const uint32_t first = frame.first[i];
        // The inclusive scans run along the MCUs, one for each block position of the component.
        // dcPlane is only read here and keeps its differences for the restore kernel.
        for (uint32_t k = 0; k < n; ++k)
            launchScan(work.scan, prefix + uint64_t(first + k) * stride, work.total.data(),
                       dcPlane + uint64_t(first + k) * stride, mcuCount);
        const int16_t* rows = prefix + uint64_t(first) * stride;
        launchStage("DCSumKernel", foldedGrid((segments + 255) / 256), 256, [=](const gpurt::BlockIdx& b) {
            const uint64_t s0 = foldedBlockIndex(b) * 256;
            for (uint64_t s = s0; s < s0 + 256 && s < segments; ++s) {
                int32_t sum = 0;
                // Adds up all differences of the component before the segment's first MCU, over
                // its block positions. Prediction restarts at each segment, so this share has to
                // come off again; segment 0 has none.
                if (s > 0)
                    for (uint32_t k = 0; k < n; ++k) sum += rows[uint64_t(k) * stride + s * interval - 1];
                sums[s] = static_cast<int16_t>(sum);
            }
        }, "DCRestore", 99);
        int16_t* dcs = dcPlane + uint64_t(first) * stride;
        launchStage("DCRestoreKernel", foldedGrid((mcuCount + 255) / 256), 256, [=](const gpurt::BlockIdx& b) {
            const uint64_t m0 = foldedBlockIndex(b) * 256;
            for (uint64_t m = m0; m < m0 + 256 && m < mcuCount; ++m) {
                int32_t base = 0;
                if (m > 0)
                    for (uint32_t k = 0; k < n; ++k) base += rows[uint64_t(k) * stride + m - 1];
                const int32_t segSum = sums[m / interval];
                for (uint32_t k = 0; k < n; ++k) {
                    int16_t* dc = dcs + uint64_t(k) * stride + m;
                    // Blocks of one MCU are predicted one from another, so base grows from block
                    // to block. With one block per MCU, interval 2 and differences 5, 3, 4, 1, the
                    // segment sums are 0 and 8, and the results 5, 8, 4, 5.
                    base += *dc;
                    *dc = static_cast<int16_t>(base - segSum);
                }
            }
        }, "DCRestore", 110);
        checkKernelLaunch("DPCM");
    }
}
