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
    const uint32_t bits = surfaceBitsPerChannel(src->surfaceFmt);
    initBase(bits == 12 ? ORVA_I12 : bits == 16 ? ORVA_I16 : ORVA_I8, type, maxWidth, maxHeight, src, dst);
    coefficients = *params;
}

void orvaRgbToGray::transform(const void*, uint32_t width, uint32_t height) {
    beginTransform(width, height, "rgbtogray", 67, 71);
    const orvaDeviceSurfaceBuffer& s = *source;
    orvaDeviceSurfaceBuffer& d = *destination;
    launchRgbToGray(s.surfaceFmt, &coefficients, s.data(), s.plane1(), s.plane2(), s.pitch, d.data(), d.pitch, width,
                    height);
}
