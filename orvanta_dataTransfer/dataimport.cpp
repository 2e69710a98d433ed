#include "dataimport.h"

#include "copies.h"
#include "colorchannelssplit.h"
#include "trace.h"
#include "transferkernels.h"

namespace {

// The destination format a Copy delivers for an import format, and whether
// the source is first copied into a staging surface of its own format.
struct ImportPlan {
    bool supported;
    uint32_t destination;
    bool staged;
};

ImportPlan importPlan(uint32_t format) {
    switch (format) {
        case ORVA_BGR8: return {true, ORVA_RGB8, false};
        case ORVA_RGB12: return {true, ORVA_RGB12_PLANAR, true};
        case ORVA_RGB16: return {true, ORVA_RGB16_PLANAR, true};
        case ORVA_BGRX8: return {true, ORVA_RGB8, true};
        case ORVA_I8: case ORVA_I10: case ORVA_I12: case ORVA_I14: case ORVA_I16: case ORVA_RGB8:
            return {true, format, false};
        // 10 to 12 have no import; rows of the planar formats 13 and 14 do
        // not fit their plane pitch, so no Copy could ever succeed.
        default: return {false, 0, false};
    }
}

}  // namespace

DataImport::DataImport(uint32_t format, uint32_t maxWidth, uint32_t maxHeight, bool host)
    : MemoryAdapter(format, maxWidth, maxHeight, host) {
    const ImportPlan plan = importPlan(format);
    if (!plan.supported) {
        traceSurfaceFormat("Unsupported surface format", format);
        orvaRaise(ORVA_UNSUPPORTED_SURFACE, "dataimport", 30);
    }
    if (plan.staged) first = new orvaDeviceSurfaceBuffer(maxWidth, maxHeight, format);
    second = new orvaDeviceSurfaceBuffer(maxWidth, maxHeight, plan.destination);
    // 64-bit plan: a plan beyond the 32-bit allocation size is refused here.
    if (first) first->placeIn(memSpace);
    second->placeIn(memSpace);
    allocate();
}

void DataImport::copy(const void* src, uint32_t width, uint32_t pitch, uint32_t height) {
    orvaDeviceSurfaceBuffer& dst = *second;
    if (width > dst.maxWidth || height > dst.maxHeight) orvaRaise(ORVA_INVALID_SIZE, "orvadevicesurfacebuffer", 99);
    const size_t rowBytes = size_t(channels) * bytesPerChannel * width;
    checkCopyPitch(pitch, rowBytes);

    dst.setSize(width, height);
    if (first) first->setSize(width, height);
    orvaDeviceSurfaceBuffer& target = first ? *first : dst;
    copy2DAsync(target.data(), target.pitch, src, pitch, rowBytes, height,
                isHost ? gpurt::MemcpyHostToDevice : gpurt::MemcpyDeviceToDevice);

    switch (surfaceFormat) {
        case ORVA_BGR8:
            launchColorChannelReplace(surfaceFormat, dst.data(), dst.pitch, dst.data(), dst.pitch, width, height);
            break;
        case ORVA_RGB12:
        case ORVA_RGB16:
            launchColorChannelSplit(surfaceFormat, dst.data(), dst.plane1(), dst.plane2(), dst.pitch,
                                    first->data(), first->pitch, width, height);
            break;
        case ORVA_BGRX8:
            launchBGRXPacker(surfaceFormat, first->data(), first->pitch, dst.data(), dst.pitch, width, height);
            break;
        default:
            break;
    }
}
