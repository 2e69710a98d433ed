/*
 * Turns a single-plane Bayer image into RGB8 on the device. init checks and stores the pattern,
 * and transform passes it to the kernel launcher with the current source and destination, so init
 * has to succeed first.
 */
#include "orvaexception.h"
#include "surfaceconverter.h"
#include "surfaceconverterkernels.h"
#include "trace.h"

void BayerToRgb::init(uint32_t type, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                      orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) {
    if (staticParameters == nullptr) {
        traceLine("Static Parameters have not to be NULL");
        orvaRaise(ORVA_INVALID_VALUE, "bayertorgb", 38);
    }
    initBase(ORVA_RGB8, type, maxWidth, maxHeight, src, dst);
    const uint32_t value = *static_cast<const uint32_t*>(staticParameters);
    // Relies on ORVA_BAYER_GRBG being the highest valid pattern value.
    if (value == ORVA_BAYER_NONE || value > ORVA_BAYER_GRBG) {
        traceLine("Wrong bayer pattern");
        orvaRaise(ORVA_INVALID_FORMAT, "bayertorgb", 51);
    }
    pattern = static_cast<orvaBayerPattern_t>(value);
}

// The per-call parameters are ignored; the pattern is fixed at creation.
void BayerToRgb::transform(const void*, uint32_t width, uint32_t height) {
    beginTransform(width, height, "bayertorgb", 63, 67);
    const orvaDeviceSurfaceBuffer& s = *source;
    orvaDeviceSurfaceBuffer& d = *destination;
    launchBayerToRgb(s.surfaceFmt, pattern, s.data(), s.pitch, d.data(), d.pitch, width, height);
}
