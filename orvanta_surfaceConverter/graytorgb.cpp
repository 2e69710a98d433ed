#include "copies.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceconverter.h"
#include "surfaceconverterkernels.h"

void GrayToRgb::init(uint32_t type, const void*, uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* src,
                     orvaDeviceSurfaceBuffer*& dst) {
    initBase(colourFormatOfDepth(surfaceBitsPerChannel(src->surfaceFmt)), type, maxWidth, maxHeight, src, dst);
}

void GrayToRgb::transform(const void*, uint32_t width, uint32_t height) {
    beginTransform(width, height, "graytorgb", 56, 60);
    const orvaDeviceSurfaceBuffer& s = *source;
    orvaDeviceSurfaceBuffer& d = *destination;
    if (s.surfaceFmt == ORVA_I8) {
        launchGrayToRgb(s.surfaceFmt, s.data(), s.pitch, d.data(), d.pitch, width, height);
        return;
    }
    // 12- and 16-bit gray and one plane of the planar formats share their
    // pitch, so each plane is one whole-image copy of the source.
    const uint64_t bytes = surfaceImageBytes(s.surfaceFmt, width, height);
    uint8_t* planes[3] = {d.data(), d.plane1(), d.plane2()};
    for (uint8_t* plane : planes) {
        copyAsync<uint8_t>(plane, s.data(), bytes, gpurt::MemcpyDeviceToDevice);
        synchronizeGlobalStream();
    }
}
