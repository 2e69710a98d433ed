// The per-format table and the functions derived from it.
#include "surfaceformat.h"

namespace {

// bytesPerChannel, channels, bitsPerChannel, pitchBytesPerPixel, roundPitchTo4, planes, traceText
const SurfaceFormatInfo kFormats[15] = {
    {1, 1, 8, 1, true, 1, "I8"},       // 0
    {2, 1, 10, 2, true, 1, "I10"},     // 1
    {2, 1, 12, 2, true, 1, "I12"},     // 2
    {2, 1, 14, 2, true, 1, "I14"},     // 3
    {2, 1, 16, 2, true, 1, nullptr},   // 4
    {1, 3, 8, 3, true, 1, "RGB8"},     // 5
    {1, 3, 8, 3, true, 1, "BGR8"},     // 6
    {2, 3, 12, 6, true, 1, "RGB12"},   // 7
    {2, 3, 16, 6, true, 1, "RGB16"},   // 8
    {1, 4, 8, 4, false, 1, nullptr},   // 9
    {1, 3, 8, 3, true, 1, "CrCbY"},    // 10
    {1, 3, 8, 3, true, 1, "YCbCr"},    // 11
    {4, 3, 32, 12, false, 1, nullptr}, // 12
    {2, 3, 12, 2, true, 3, nullptr},   // 13
    {2, 3, 16, 2, true, 3, nullptr},   // 14
};
// Zero bytes per pixel and zero planes make the pitch and image size of an unknown format come out
// as 0, so callers need no separate range test.
const SurfaceFormatInfo kUnknown = {0, 0, 0, 0, false, 0, nullptr};

}  // namespace

const SurfaceFormatInfo& surfaceFormatInfo(uint32_t format) {
    return format < 15 ? kFormats[format] : kUnknown;
}

uint64_t surfacePitch64(uint32_t format, uint32_t width) {
    const SurfaceFormatInfo& f = surfaceFormatInfo(format);
    uint64_t p = uint64_t(width) * f.pitchBytesPerPixel;
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: format 5 at width 5
    // gives 15, then 18, then 16, while 16 stays 16.
    if (f.roundPitchTo4) p = (p + 3) & ~uint64_t(3);
    return p;
}

uint32_t surfacePitch(uint32_t format, uint32_t width) {
    uint64_t p = surfacePitch64(format, width);
    return p > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(p);
}

uint32_t surfaceBytesPerChannel(uint32_t format) { return surfaceFormatInfo(format).bytesPerChannel; }
uint32_t surfaceChannels(uint32_t format) { return surfaceFormatInfo(format).channels; }
uint32_t surfaceBitsPerChannel(uint32_t format) { return surfaceFormatInfo(format).bitsPerChannel; }

uint64_t surfaceImageBytes(uint32_t format, uint32_t width, uint32_t height) {
    // The first factor is already 64 bits wide, so the whole product is too. Format 13 at 5 x 4
    // has rows of 10 bytes padded to 12, giving 12 * 4 * 3 = 144.
    return surfacePitch64(format, width) * height * surfaceFormatInfo(format).planes;
}

uint32_t surfacePlanePitch(uint32_t format, uint32_t width) {
    // Wider than the planar formats 13 and 14: codes 10 to 12, which have one plane in the table,
    // also get their pitch here.
    return format >= 10 && format <= 14 ? surfacePitch(format, width) : 0;
}
