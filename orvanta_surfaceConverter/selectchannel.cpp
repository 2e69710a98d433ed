/*
 * Extracts one colour channel as a gray surface of the source's depth. For a planar source
 * transform runs no kernel and makes the destination a view of the chosen plane; interleaved RGB8
 * goes through a kernel that writes the destination's own memory.
 */
#include "apienum.h"
#include "orvaexception.h"
#include "surfaceconverter.h"
#include "surfaceconverterkernels.h"
#include "trace.h"
#include "tracerecords.h"

void orvaSelectChannel::init(uint32_t type, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                             orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) {
    if (staticParameters == nullptr) {
        traceLine("Static Parameters have not to be NULL");
        orvaRaise(ORVA_INVALID_VALUE, "selectchannel", 36);
    }
    const auto* params = static_cast<const orvaSelectChannel_t*>(staticParameters);
    traceSelectChannel(params);
    const uint32_t value = apiEnumValue(params->channel);
    // Values above B are refused before they are stored, because transform multiplies the channel
    // into a plane offset.
    if (value > ORVA_CHANNEL_B) orvaRaise(ORVA_INVALID_VALUE, "selectchannel", 41);
    channel = static_cast<orvaChannelType_t>(value);
    initBase(grayFormatOfDepth(surfaceBitsPerChannel(src->surfaceFmt)), type, maxWidth, maxHeight, src, dst);
}

// Only an RGB8 source needs pixel memory; on a planar source the destination
// is a view of one of the source's planes.
void orvaSelectChannel::planMemory() {
    if (source->surfaceFmt == ORVA_RGB8) destination->placeIn(memSpace);
}

void orvaSelectChannel::transform(const void*, uint32_t width, uint32_t height) {
    beginTransform(width, height, "selectchannel", 75, 79);
    const orvaDeviceSurfaceBuffer& s = *source;
    orvaDeviceSurfaceBuffer& d = *destination;
    if (surfaceIsPlanar(s.surfaceFmt)) {
        // Planes are spaced by the maximum size, not by the current one: maxPitch 512, maxHeight
        // 100 and channel 2 give an offset of 102400.
        const uint64_t plane = uint64_t(s.maxPitch) * s.maxHeight;
        d.makeView(&s, d.surfaceFmt, plane * static_cast<uint32_t>(channel));
    } else {
        launchSelectChannel(s.surfaceFmt, channel, s.data(), s.pitch, d.data(), d.pitch, width, height);
    }
}
