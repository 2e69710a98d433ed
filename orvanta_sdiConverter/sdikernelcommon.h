// Word access helpers shared by the SDI kernels. Images are addressed as
// 32-bit words; a word outside the row's pitch or below the last row reads
// as zero and is not written.
#pragma once

#include <cstdint>
#include <type_traits>

#include "sdiformat.h"
#include "streamglobal.h"

struct WordPlane {
    const uint32_t* p;
    uint32_t pitchWords;
    uint32_t height;

    uint32_t load(uint64_t x, uint64_t y) const {
        return (x < pitchWords && y < height) ? p[y * pitchWords + x] : 0u;
    }
};

struct WordPlaneOut {
    uint32_t* p;
    uint32_t pitchWords;
    uint32_t height;

    void store(uint64_t x, uint64_t y, uint32_t v) const {
        if (x < pitchWords && y < height) p[y * pitchWords + x] = v;
    }
};

inline uint32_t byteOf(uint32_t w, unsigned k) { return (w >> (8 * k)) & 0xFFu; }
inline uint32_t halfOf(uint32_t w, unsigned k) { return (w >> (16 * k)) & 0xFFFFu; }

inline uint32_t pack4(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}
inline uint32_t pack2(uint32_t h0, uint32_t h1) { return h0 | (h1 << 16); }

// Four RGB8 pixels (12 bytes) as three words.
inline void storeRgb4(const WordPlaneOut& out, uint64_t firstWord, uint64_t y, const uint8_t* px) {
    for (unsigned k = 0; k < 3; ++k)
        out.store(firstWord + k, y, pack4(px[4 * k], px[4 * k + 1], px[4 * k + 2], px[4 * k + 3]));
}

// Four interleaved R, G, B pixels from three source words.
inline void loadRgb4(const WordPlane& in, uint64_t firstWord, uint64_t y, uint8_t* px) {
    for (unsigned k = 0; k < 3; ++k) {
        const uint32_t w = in.load(firstWord + k, y);
        for (unsigned b = 0; b < 4; ++b) px[4 * k + b] = static_cast<uint8_t>(byteOf(w, b));
    }
}


// Thread coordinates of a 32-wide block.
inline uint64_t threadX(const gpurt::ThreadIdx& t) {
    return uint64_t(t.blockIdx.x) * t.blockDim.x + t.threadIdx.x;
}
inline uint64_t threadY(const gpurt::ThreadIdx& t) {
    return uint64_t(t.blockIdx.y) * t.blockDim.y + t.threadIdx.y;
}

// Byte order (YCbCr422PixelFormat_t) and conversion type of the 4:2:2 kernels.
template <int F, int T>
struct YCbCr422PixelTraits {
    static constexpr int format = F;
    static constexpr int type = T;
};

// Calls f(std::integral_constant<int, T>) with the conversion type of code.
template <class F>
inline void withConvertType(uint32_t code, F&& f) {
    switch (sdiConvertType(code)) {
    case YCBCR_BT601_LIMITED: f(std::integral_constant<int, YCBCR_BT601_LIMITED>{}); break;
    case YCBCR_BT601_FULL: f(std::integral_constant<int, YCBCR_BT601_FULL>{}); break;
    case YCBCR_BT709_LIMITED: f(std::integral_constant<int, YCBCR_BT709_LIMITED>{}); break;
    }
}

inline uint32_t words(uint32_t pitchBytes) { return pitchBytes / 4; }

// Planes of byte pitch pitchBytes and height rows.
inline WordPlane inPlane(const void* p, uint32_t pitchBytes, uint32_t height) {
    return WordPlane{static_cast<const uint32_t*>(p), words(pitchBytes), height};
}
inline WordPlaneOut outPlane(void* p, uint32_t pitchBytes, uint32_t height) {
    return WordPlaneOut{static_cast<uint32_t*>(p), words(pitchBytes), height};
}

// The 32 x 8 block of most SDI kernels: a block row is one warp.
inline constexpr gpurt::Dim3 block32x8{32, 8};
