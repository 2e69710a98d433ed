/*
 * Converts a colour surface to gray of the same depth by a weighted sum of its channels. init
 * takes the weights and picks the gray format, and transform hands them with three plane pointers
 * to launchRgbToGray, which reads just the first for interleaved RGB8.
 */
#include "orvaexception.h"
#include "surfaceconverter.h"
#include "surfaceconverterkernels.h"
#include "trace.h"
#include "tracerecords.h"

void orvaRgbToGray::init(uint32_t type, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                         orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) {
    if (staticParameters == nullptr) {
        traceLine("Static Parameters have not to be NULL");
        orvaRaise(ORVA_INVALID_VALUE, "rgbtogray", 36);
    }
    const auto* params = static_cast<const orvaRgbToGrayscale_t*>(staticParameters);
    traceRgbToGrayscale(params);
    initBase(grayFormatOfDepth(surfaceBitsPerChannel(src->surfaceFmt)), type, maxWidth, maxHeight, src, dst);
    // Held by value, because transform needs the weights after init has returned.
    coefficients = *params;
}

void orvaRgbToGray::transform(const void*, uint32_t width, uint32_t height) {
    beginTransform(width, height, "rgbtogray", 67, 71);
    const orvaDeviceSurfaceBuffer& s = *source;
    orvaDeviceSurfaceBuffer& d = *destination;
    launchRgbToGray(s.surfaceFmt, &coefficients, s.data(), s.plane1(), s.plane2(), s.pitch, d.data(), d.pitch, width,
                    height);
}
