// SAM launchers: 256 threads a block, four samples by eight rows a thread.
#include "madkernelcode.h"

#include "filtermath.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceformat.h"
#include "wordrows.h"

namespace {

// Four samples by eight rows a thread, 256 threads a block: 1024 samples
// of each of eight rows.
template <class T, class B, uint32_t Bits>
struct MadRows {
    // A 32-bit word holds four 8-bit or two 16-bit samples.
    static constexpr uint32_t samplesPerWord = 4 / sizeof(T);
    const uint8_t *src, *blackShift;
    uint8_t* dst;
    uint32_t srcPitch, dstPitch, width, blackPitch;
    const float* correction;
    void operator()(uint32_t y, uint32_t w0, uint32_t w1) const {
        // The grid hands out words while madRow counts samples: words 256 up to 512 of a 16-bit
        // row are samples 512 to 1023.
        madRow<T, B, Bits>(src, srcPitch, dst, dstPitch, width, blackShift, blackPitch, correction, y,
                           w0 * samplesPerWord, w1 * samplesPerWord);
    }
};
using Mad8Kernel = MadRows<uint8_t, int8_t, 8>;
// Wide selects 16-bit black shifts, as GPUMad16 takes them; otherwise they are signed bytes.
template <uint32_t Bits, bool Wide>
using Mad16Kernel = MadRows<uint16_t, std::conditional_t<Wide, int16_t, int8_t>, Bits>;

template <class Kernel>
void launchMad(const Kernel& k, uint32_t height, const char* label) {
    // An empty image queues nothing, but the launch is still checked under the caller's label.
    if (k.width == 0 || height == 0) return checkKernelLaunch(label);
    // The words of a row inside both pitches.
    const uint32_t words = std::min(k.srcPitch, k.dstPitch) / 4;
    // A block spans 1024 samples for either container: 256 words of 8-bit or 512 words of 16-bit
    // samples. The row length comes from the pitches, not the width, so padding is processed too:
    // with width 1000 and both pitches 1024, an 8-bit row has 256 words and samples 1000 to 1023
    // are included, with a gain of 1.
    const WordRowsGrid g{gpurt::Dim3(256, 1), 1024 / Kernel::samplesPerWord, 8, words, height};
    // The kernel is captured by value, so the queued work does not refer to the caller's
    // temporary.
    launchStagedWordRows(label, g, 0, [](void*) {}, [k](void*, uint32_t y, uint32_t w0, uint32_t w1) { k(y, w0, w1); });
}

template <uint32_t Bits, bool Wide>
void launch16(const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width, uint32_t height,
              const void* blackShift, uint32_t blackPitch, const float* correction, const char* label) {
    // The initialisers follow the field order of MadRows, with blackShift before dst. The four
    // pitch and width values share one type, so swapping them would still compile. A null
    // blackShift stays null through the cast, and madRow then skips the shift.
    launchMad(Mad16Kernel<Bits, Wide>{static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(blackShift),
                                      static_cast<uint8_t*>(dst), srcPitch, dstPitch, width, blackPitch, correction},
              height, label);
}

}  // namespace

void GPUMad(uint32_t format, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width,
            uint32_t height, const int8_t* blackShift, const float* correction) {
    // Checked before the switch, so a source of several channels raises rather than reaching the
    // default case.
    if (surfaceChannels(format) != 1) orvaRaise(ORVA_INVALID_VALUE, "MadKernelCode", 39);
    // Signed-byte rows rounded up to whole words: width 1001 gives 1004 bytes. Only the 16-bit
    // containers use this pitch.
    const uint32_t blackPitch = divUp(width, 4) * 4;
    switch (format) {
        case 0:
            // The black-shift matrix has the source's pitch.
            launchMad(Mad8Kernel{static_cast<const uint8_t*>(src), reinterpret_cast<const uint8_t*>(blackShift),
                                 static_cast<uint8_t*>(dst), srcPitch, dstPitch, width, srcPitch, correction},
                      height, "GPUMad");
            break;
        // The format picks the bit depth at compile time, and with it the value that is left
        // unshifted and caps the result.
        case 1: launch16<10, false>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction, "GPUMad"); break;
        case 2: launch16<12, false>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction, "GPUMad"); break;
        case 3: launch16<14, false>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction, "GPUMad"); break;
        case 4: launch16<16, false>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackPitch, correction, "GPUMad"); break;
        default: checkKernelLaunch("GPUMad"); break;  // nothing launched
    }
}

// Unlike GPUMad, the pitch of the black-shift rows comes from the caller and is passed on
// unchanged, in bytes.
void GPUMad16(uint32_t format, const void* src, uint32_t srcPitch, void* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height, const int16_t* blackShift, uint32_t blackShiftPitch, const float* correction) {
    if (surfaceChannels(format) != 1) orvaRaise(ORVA_INVALID_VALUE, "MadKernelCode", 157);
    switch (format) {
        case 1: launch16<10, true>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackShiftPitch, correction, "GPUMad16"); break;
        case 2: launch16<12, true>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackShiftPitch, correction, "GPUMad16"); break;
        case 3: launch16<14, true>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackShiftPitch, correction, "GPUMad16"); break;
        case 4: launch16<16, true>(src, srcPitch, dst, dstPitch, width, height, blackShift, blackShiftPitch, correction, "GPUMad16"); break;
        // Format 0 ends here as well, since 8-bit samples have no variant with 16-bit shifts.
        default: orvaRaise(ORVA_UNSUPPORTED_SURFACE, "MadKernelCode", 238);
    }
}
