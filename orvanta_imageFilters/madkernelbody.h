// The block body of the SAM kernels, instantiated by the 8-bit and 16-bit
// kernel sources.
#pragma once

#include <cstring>

#include "madkernelcode.h"

template <class T, class B, uint32_t Bits>
void madBlock(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width, uint32_t height,
              const uint8_t* blackShift, uint32_t blackPitch, const float* correction, uint32_t x0, uint32_t y0) {
    constexpr uint32_t S = Bits >= 16 ? 0xFFFFu : ((1u << Bits) - 1u);
    // Samples inside both rows' pitch are processed; the gain is 1 past the width.
    const uint32_t samples = std::min(srcPitch, dstPitch) / sizeof(T);
    if (x0 >= samples) return;
    const uint32_t x1 = std::min<uint32_t>(x0 + 1024, samples);
    const uint32_t y1 = std::min<uint32_t>(y0 + 8, height);
    const bool shift = blackShift != nullptr, gain = correction != nullptr;
    runFilterBody([&]() ORVA_LAMBDA_INLINE {
        for (uint32_t y = y0; y < y1; ++y) {
            const T* s = reinterpret_cast<const T*>(src + size_t(y) * srcPitch);
            T* d = reinterpret_cast<T*>(dst + size_t(y) * dstPitch);
            const B* b = shift ? reinterpret_cast<const B*>(blackShift + size_t(y) * blackPitch) : nullptr;
            const float* g = gain ? correction + size_t(y) * width : nullptr;
            for (uint32_t x = x0; x < x1; ++x) {
                const bool inside = x < width;
                d[x] = T(madSample(s[x], S, shift, shift ? int32_t(b[x]) : 0, gain, gain && inside ? g[x] : 1.0f,
                                   sizeof(T) == 1));
            }
        }
    });
}
