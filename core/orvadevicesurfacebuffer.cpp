// The surface record and orvaGetDeviceSurfaceBufferInfo.
#include "orvadevicesurfacebuffer.h"

#include "orvanta/orva_core.h"

namespace {

// The record keeps pitches in 32 bits: a width whose pitch does not fit is
// refused where the record is made.
uint32_t checkedPitch(uint32_t format, uint32_t width) {
    // Computed in 64 bits so that the range test sees the true value; a pitch of 4294967296 would
    // otherwise narrow to 0.
    uint64_t p = surfacePitch64(format, width);
    if (p > UINT32_MAX) orvaRaise(ORVA_INVALID_SIZE, "orvadevicesurfacebuffer", 20);
    return static_cast<uint32_t>(p);
}

}  // namespace

// The current size starts at the maximum. pitch copies maxPitch, which relies on maxPitch being
// declared before pitch in the struct, since members are initialised in declaration order. The
// memory stays unplaced until placeIn or makeView.
orvaDeviceSurfaceBuffer::orvaDeviceSurfaceBuffer(uint32_t maxW, uint32_t maxH, uint32_t format)
    : surfaceFmt(format),
      maxWidth(maxW),
      maxHeight(maxH),
      maxPitch(checkedPitch(format, maxW)),
      pitchAlignment(4),
      width(maxW),
      height(maxH),
      pitch(maxPitch),
      bytesPerChannel(static_cast<float>(surfaceBytesPerChannel(format))),
      channels(surfaceChannels(format)) {}

// Takes over the maximum size and format only: the new record starts at full size, whatever like's
// current size is, and has no memory yet.
orvaDeviceSurfaceBuffer::orvaDeviceSurfaceBuffer(const orvaDeviceSurfaceBuffer* like)
    : orvaDeviceSurfaceBuffer(like->maxWidth, like->maxHeight, like->surfaceFmt) {}

orvaDeviceSurfaceBuffer::orvaDeviceSurfaceBuffer(const orvaDeviceSurfaceBuffer* like, uint32_t maxW,
                                                 uint32_t maxH)
    : orvaDeviceSurfaceBuffer(maxW, maxH, like->surfaceFmt) {}

// Changes only the visible size and its pitch; the memory and the plane positions stay as planned
// for the maximum. The test comes first, so a refused size leaves the record unchanged.
void orvaDeviceSurfaceBuffer::setSize(uint32_t w, uint32_t h) {
    if (w > maxWidth || h > maxHeight) orvaRaise(ORVA_INVALID_SIZE, "orvadevicesurfacebuffer", 99);
    width = w;
    height = h;
    pitch = surfacePitch(surfaceFmt, w);
}

// Until the owning space is allocated its base is 0, so the result is then just the offset and no
// usable address.
uint8_t* orvaDeviceSurfaceBuffer::data() const { return memory.data(); }

uint8_t* orvaDeviceSurfaceBuffer::plane1() const {
    if (!surfaceIsPlanar(surfaceFmt)) return nullptr;
    // Planes are spaced by the maximum size, so setSize does not move them: maxPitch 2048 and
    // maxHeight 1080 put plane 1 at byte 2211840. The cast keeps the product from wrapping at 32
    // bits.
    return memory.data() + uint64_t(maxPitch) * maxHeight;
}

uint8_t* orvaDeviceSurfaceBuffer::plane2() const {
    if (!surfaceIsPlanar(surfaceFmt)) return nullptr;
    return memory.data() + 2 * uint64_t(maxPitch) * maxHeight;
}

// The view shares the source's base cell and owns nothing, so it can be made before the space is
// allocated, and the space must outlive it. extraOffset is in bytes.
void orvaDeviceSurfaceBuffer::makeView(const orvaDeviceSurfaceBuffer* source, uint32_t format,
                                       uint64_t extraOffset) {
    if (!source->memory.cell) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 180);
    // Both pitches are computed before any field changes, so an oversized one raises with this
    // record still intact.
    uint32_t newPitch = checkedPitch(format, source->width);
    uint32_t newMaxPitch = checkedPitch(format, source->maxWidth);
    surfaceFmt = format;
    channels = surfaceChannels(format);
    bytesPerChannel = static_cast<float>(surfaceBytesPerChannel(format));
    width = source->width;
    height = source->height;
    maxWidth = source->maxWidth;
    maxHeight = source->maxHeight;
    pitch = newPitch;
    maxPitch = newMaxPitch;
    memory.cell = source->memory.cell;
    memory.offset = source->memory.offset + extraOffset;
    memory.count = uint64_t(newMaxPitch) * maxHeight;
}

void orvaDeviceSurfaceBuffer::placeIn(MemSpace& space) { reserve(space, memory, imageBytes()); }

uint64_t orvaDeviceSurfaceBuffer::imageBytes() const {
    return surfaceImageBytes(surfaceFmt, maxWidth, maxHeight);
}

ORVA_API orvaStatus_t orvaGetDeviceSurfaceBufferInfo(orvaDeviceSurfaceBufferHandle_t surface,
                                                     orvaDeviceSurfaceBufferInfo_t* info) {
    if (!info) return ORVA_INVALID_VALUE;
    // A null surface is not an error: it reports an all-zero description.
    if (!surface) {
        *info = orvaDeviceSurfaceBufferInfo_t{};
        return ORVA_OK;
    }
    info->surfaceFmt = surface->surfaceFmt;
    info->width = surface->width;
    info->height = surface->height;
    info->pitch = surface->pitch;
    info->maxWidth = surface->maxWidth;
    info->maxHeight = surface->maxHeight;
    info->maxPitch = surface->maxPitch;
    return ORVA_OK;
}
