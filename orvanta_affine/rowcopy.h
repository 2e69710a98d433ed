// Row copies of the geometry kernels.  Outputs from kStreamOutputBytes on
// are written with streaming stores, which bypass the caches: such frames
// would only push the rows still to be read out of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

constexpr uint64_t kStreamOutputBytes = uint64_t(4) << 20;

// n bytes from s to d; with stream, the 16-byte aligned middle of d goes
// by streaming stores (a block that streamed ends with streamFence).
inline void copyRow(uint8_t* d, const uint8_t* s, size_t n, bool stream) {
#if defined(__x86_64__)
    if (stream && n >= 64) {
        const size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
        std::memcpy(d, s, head);
        d += head, s += head, n -= head;
        for (; n >= 64; n -= 64, d += 64, s += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
        }
        for (; n >= 16; n -= 16, d += 16, s += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    }
#else
    (void)stream;
#endif
    std::memcpy(d, s, n);
}

inline void streamFence() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}
