// Splits interleaved 16-bit R, G, B samples into three planes.
#include "colorchannelssplit.h"

#include <algorithm>

#include "orvaexception.h"
#include "streamglobal.h"

int launchColorChannelSplit(uint32_t format, void* plane0, void* plane1, void* plane2, uint32_t planePitch,
                            const void* src, uint32_t srcPitch, uint32_t width, uint32_t height) {
    if (format != ORVA_RGB12 && format != ORVA_RGB16) orvaRaise(ORVA_INTERNAL_ERROR, "ColorChannelsSplit", 119);
    uint8_t* planes[3] = {static_cast<uint8_t*>(plane0), static_cast<uint8_t*>(plane1),
                          static_cast<uint8_t*>(plane2)};
    const uint8_t* source = static_cast<const uint8_t*>(src);
    // A block covers 64 pixels (32 words of each plane) of 16 rows.  Every
    // plane word within the plane pitch is written; a sample whose pixel does
    // not lie within the source pitch is written as 0.
    launchBlockKernel(
        "Color channel Splitter", gpurt::Dim3(divUp(width, 64), divUp(height, 16)), gpurt::Dim3(32, 8), 0,
        [=](const gpurt::BlockIdx& b) {
            const uint64_t planeWords = planePitch / 4;
            const uint64_t sourcePixels = srcPitch / 6;
            const uint64_t r0 = uint64_t(b.blockIdx.y) * 16, r1 = std::min<uint64_t>(r0 + 16, height);
            const uint64_t q0 = uint64_t(b.blockIdx.x) * 32, q1 = std::min<uint64_t>(q0 + 32, planeWords);
            if (q0 >= q1) return;
            const uint64_t px0 = 2 * q0, px1 = 2 * q1;
            const uint64_t copied = std::max(px0, std::min(px1, sourcePixels));
            for (uint64_t r = r0; r < r1; ++r) {
                const uint16_t* __restrict s = reinterpret_cast<const uint16_t*>(source + r * srcPitch);
                uint16_t* __restrict p0 = reinterpret_cast<uint16_t*>(planes[0] + r * planePitch);
                uint16_t* __restrict p1 = reinterpret_cast<uint16_t*>(planes[1] + r * planePitch);
                uint16_t* __restrict p2 = reinterpret_cast<uint16_t*>(planes[2] + r * planePitch);
                for (uint64_t px = px0; px < copied; ++px) {
                    p0[px] = s[3 * px];
                    p1[px] = s[3 * px + 1];
                    p2[px] = s[3 * px + 2];
                }
                for (uint64_t px = copied; px < px1; ++px) p0[px] = p1[px] = p2[px] = 0;
            }
        });
    return 0;
}
