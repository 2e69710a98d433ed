/*
 * Converts surfaces between bit depths without changing the number of channels. init derives the
 * destination format from the source format and the requested depth, and refuses pairs that no
 * kernel handles before the base class is set up. transform then picks one of three launchers from
 * the formats of the two surfaces.
 */
#include "orvaexception.h"
#include "surfaceconverter.h"
#include "surfaceconverterkernels.h"
#include "trace.h"
#include "tracerecords.h"

uint32_t bitDepthDestinationFormat(uint32_t srcFormat, uint32_t bitsPerChannel) {
    switch (bitsPerChannel) {
        case 8:
        case 12:
        case 16:
            return surfaceChannels(srcFormat) == 1 ? grayFormatOfDepth(bitsPerChannel)
                                                   : colourFormatOfDepth(bitsPerChannel);
        // Depths 10 and 14 give a gray format whatever the source is, so a colour source asking
        // for them fails the channel comparison in bitDepthPairSupported.
        case 10: return ORVA_I10;
        case 14: return ORVA_I14;
        // Any other depth falls back to 8-bit gray: a request for 9 bits on a 16-bit gray source
        // produces ORVA_I8.
        default: return ORVA_I8;
    }
}

// A kernel exists for gray to gray and colour to colour, except between two
// 8-bit formats (16-bit pairs use the 16-to-16 kernel, mixed pairs the gray
// or colour 8/16 kernels).
bool bitDepthPairSupported(uint32_t srcFormat, uint32_t dstFormat) {
    const uint32_t channels = surfaceChannels(srcFormat);
    if (channels != surfaceChannels(dstFormat) || (channels != 1 && channels != 3)) return false;
    return surfaceBytesPerChannel(srcFormat) == 2 || surfaceBytesPerChannel(dstFormat) == 2;
}

void orvaBitDepthConverter::init(uint32_t type, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                                 orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) {
    if (staticParameters == nullptr) {
        traceLine("Static Parameters have not to be NULL");
        orvaRaise(ORVA_INVALID_VALUE, "bitdepthconverter", 41);
    }
    const auto* params = static_cast<const orvaBitDepthConverter_t*>(staticParameters);
    traceBitDepthConverter(params);
    // Reads src before initBase has seen it, so src must not be null;
    // createSurfaceConverterComponent checks that first.
    const uint32_t dstFormat = bitDepthDestinationFormat(src->surfaceFmt, params->bitsPerChannel);
    // Pairs without a kernel (8 to 8 bits, colour to gray) are refused here
    // rather than accepted with an unwritten destination.
    if (!bitDepthPairSupported(src->surfaceFmt, dstFormat)) {
        traceSurfaceFormat("Unsupported surface format", dstFormat);
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, "bitdepthconverter", 57);
    }
    initBase(dstFormat, type, maxWidth, maxHeight, src, dst);
}

void orvaBitDepthConverter::transform(const void*, uint32_t width, uint32_t height) {
    beginTransform(width, height, "bitdepthconverter", 76, 80);
    const orvaDeviceSurfaceBuffer& s = *source;
    orvaDeviceSurfaceBuffer& d = *destination;
    const uint32_t sf = s.surfaceFmt, df = d.surfaceFmt;
    // Tested first because this launcher takes both gray and colour. Past this point at least one
    // side has 8-bit channels, and the channel count picks the kernel.
    if (surfaceBytesPerChannel(sf) == 2 && surfaceBytesPerChannel(df) == 2) {
        launchBitDepthConverter16to16(sf, df, s.data(), s.plane1(), s.plane2(), s.pitch, d.data(), d.plane1(),
                                      d.plane2(), d.pitch, width, height);
    } else if (surfaceChannels(sf) == 1 && surfaceChannels(df) == 1) {
        launchBitDepthConverterGray(sf, df, s.data(), s.pitch, d.data(), d.pitch, width, height);
    } else if (surfaceChannels(sf) == 3 && surfaceChannels(df) == 3) {
        launchBitDepthConverterColor(sf, df, s.data(), s.plane1(), s.plane2(), s.pitch, d.data(), d.plane1(),
                                     d.plane2(), d.pitch, width, height);
    }
}
