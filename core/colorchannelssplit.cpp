// Splits interleaved 16-bit R, G, B samples into three planes.
#include "colorchannelssplit.h"

#include "orvaexception.h"
#include "streamglobal.h"

int launchColorChannelSplit(uint32_t format, void* plane0, void* plane1, void* plane2, uint32_t planePitch,
                            const void* src, uint32_t srcPitch, uint32_t width, uint32_t height) {
    if (format != 7 && format != 8) orvaRaise(ORVA_INTERNAL_ERROR, "ColorChannelsSplit", 119);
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
            for (uint64_t r = uint64_t(b.blockIdx.y) * 16; r < uint64_t(b.blockIdx.y) * 16 + 16 && r < height; ++r) {
                const uint16_t* s = reinterpret_cast<const uint16_t*>(source + r * srcPitch);
                uint16_t* p[3];
                for (int c = 0; c < 3; ++c) p[c] = reinterpret_cast<uint16_t*>(planes[c] + r * planePitch);
                for (uint64_t q = uint64_t(b.blockIdx.x) * 32; q < uint64_t(b.blockIdx.x) * 32 + 32 && q < planeWords;
                     ++q) {
                    for (uint64_t px = 2 * q; px < 2 * q + 2; ++px)
                        for (int c = 0; c < 3; ++c) p[c][px] = px < sourcePixels ? s[3 * px + c] : 0;
                }
            }
        });
    return 0;
}
