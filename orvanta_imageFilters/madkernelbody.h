// The block body of the SAM kernels, instantiated by the 8-bit and 16-bit
// kernel sources.
#pragma once

#include <cstring>

#include "madkernelcode.h"

template <class T, class B, uint32_t Bits>
void madRow(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
            const uint8_t* blackShift, uint32_t blackPitch, const float* correction, uint32_t y, uint32_t x0,
            uint32_t x1) {
    constexpr uint32_t S = Bits >= 16 ? 0xFFFFu : ((1u << Bits) - 1u);
    const bool shift = blackShift != nullptr, gain = correction != nullptr;
    const T* s = reinterpret_cast<const T*>(src + size_t(y) * srcPitch);
    T* d = reinterpret_cast<T*>(dst + size_t(y) * dstPitch);
    const B* b = shift ? reinterpret_cast<const B*>(blackShift + size_t(y) * blackPitch) : nullptr;
    const float* g = gain ? correction + size_t(y) * width : nullptr;
    runFilterBody([&]() ORVA_LAMBDA_INLINE {
        for (uint32_t x = x0; x < x1; ++x) {
            const bool inside = x < width;
            d[x] = T(madSample(s[x], S, shift, shift ? int32_t(b[x]) : 0, gain, gain && inside ? g[x] : 1.0f,
                               sizeof(T) == 1));
        }
    });
}
