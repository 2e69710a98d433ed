// Raw12UnpackKernel: one block covers 96 source words (256 pixels) of each of
// 16 rows; every pixel pair b0 b1 b2 becomes one 32-bit destination word
// (even pixel in the low half).
#include <cstdint>

#include "orvaexception.h"
#include "rawunpacker.h"
#include "streamglobal.h"

namespace {

// The four constants belong together: 32 threads with three loads each read 96 words, or 384
// bytes, which hold 256 pixels, and with four stores each write 128 words. Changing one alone
// would make the grid and the kernel's column ranges disagree.
constexpr unsigned kBlockW = 32;
constexpr unsigned kBlockH = 16;
constexpr unsigned kSrcWordsPerBlock = 96;   // three loads per thread
constexpr unsigned kDstWordsPerBlock = 128;  // four stores per thread

// Example with bytes 0x12 0x34 0x56: the XIMEA branch gives p0 = 0x412 and p1 = 0x563, so the word
// is 0x05630412. The other branch gives 0x123 and 0x564, so 0x05640123. They differ in which
// nibble of the middle byte goes to which pixel and in whether it is the high or the low part.
template <uint32_t Format>
inline uint32_t unpackPair(const uint8_t* b) {
    uint32_t p0, p1;
    if constexpr (Format == ORVA_RAW_XIMEA_12) {
        p0 = b[0] | (uint32_t(b[1] & 0x0F) << 8);
        p1 = (b[1] >> 4) | (uint32_t(b[2]) << 4);
    } else {
        p0 = (uint32_t(b[0]) << 4) | (b[1] >> 4);
        p1 = (uint32_t(b[2]) << 4) | (b[1] & 0x0F);
    }
    return p0 | (p1 << 16);
}

// Both pitches are counted in 32-bit words, not bytes; width and height are in pixels.
template <uint32_t Format>
struct Raw12UnpackKernel {
    uint32_t* dst;
    uint32_t dstPitchWords;
    const uint32_t* src;
    uint32_t srcPitchWords;
    uint32_t width;
    uint32_t height;

    void operator()(const gpurt::BlockIdx& b) const {
        // Example: width 640 gives 320 words, so blocks 0 and 1 write 128 each and block 2 writes
        // words 256 to 319.
        const uint64_t rowWords = width / 2;  // destination words of a row
        const uint64_t first = uint64_t(b.blockIdx.x) * kDstWordsPerBlock;
        if (first >= rowWords) return;
        const uint64_t last = first + kDstWordsPerBlock < rowWords ? first + kDstWordsPerBlock : rowWords;
        for (unsigned ty = 0; ty < kBlockH; ++ty) {
            const uint64_t r = uint64_t(b.blockIdx.y) * kBlockH + ty;
            // The last block row may reach below the image, as for height 1080, where 68 blocks
            // cover 1088 rows.
            if (r >= height) break;
            const uint8_t* in = reinterpret_cast<const uint8_t*>(src + r * srcPitchWords);
            uint32_t* out = dst + r * dstPitchWords;
            // Word j comes from bytes 3j to 3j + 2, so the reads end with the packed row and do
            // not use its padding.
            for (uint64_t j = first; j < last; ++j) out[j] = unpackPair<Format>(in + 3 * j);
        }
    }
};

template <uint32_t Format>
void launchInstance(gpurt::Dim3 grid, uint32_t* dst, uint32_t dstPitch, const uint32_t* src, uint32_t srcPitch,
                    uint32_t width, uint32_t height) {
    // The division drops any remainder, so both byte pitches have to be multiples of 4.
    Raw12UnpackKernel<Format> k{dst, dstPitch / 4, src, srcPitch / 4, width, height};
    launchBlockKernel("Raw12Unpack", grid, gpurt::Dim3(kBlockW, kBlockH), 0, k);
}

}  // namespace

int launchRaw12Unpack(uint32_t rawFormat, void* dst, uint32_t dstPitch, const void* src, uint32_t srcPitch,
                      uint32_t width, uint32_t height) {
    // An odd width has an incomplete last pair, and width / 2 in the kernel would drop that pixel.
    if (width % 2 != 0) orvaRaise(ORVA_INVALID_VALUE, "Raw12Unpacker", 216);
    // The grid is sized by source words: width 640 is 960 bytes, 240 words and so 3 blocks, the
    // same number that its 320 destination words need.
    const uint64_t srcWords = ((rawRowBytes(width) + 3) & ~uint64_t(3)) / 4;
    const gpurt::Dim3 grid(divUp(srcWords, kSrcWordsPerBlock), divUp(height, kBlockH));
    auto* d = static_cast<uint32_t*>(dst);
    auto* s = static_cast<const uint32_t*>(src);
    // Turns the run-time format into a template argument, so the kernel does not branch on it for
    // each pixel.
    switch (rawFormat) {
        case ORVA_RAW_XIMEA_12: launchInstance<ORVA_RAW_XIMEA_12>(grid, d, dstPitch, s, srcPitch, width, height); break;
        case ORVA_RAW_POINT_GRAY_12:
            launchInstance<ORVA_RAW_POINT_GRAY_12>(grid, d, dstPitch, s, srcPitch, width, height);
            break;
        default: orvaRaise(ORVA_INTERNAL_ERROR, "Raw12Unpacker", 259);
    }
    return 0;
}
