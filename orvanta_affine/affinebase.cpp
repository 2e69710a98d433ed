// The affine component's checks, memory plan and transform.
#include "affinebase.h"

#include "core/orvaexception.h"
#include "core/trace.h"
#include "geometrylaunch.h"

namespace {

constexpr uint32_t kNinetyDegreeTypes = ORVA_AFFINE_ROTATION_90_LEFT | ORVA_AFFINE_ROTATION_90_LEFT_FLOPPED |
                                        ORVA_AFFINE_ROTATION_90_RIGHT | ORVA_AFFINE_ROTATION_90_RIGHT_FLOPPED;
constexpr uint32_t kSameSizeTypes = ORVA_AFFINE_FLIP | ORVA_AFFINE_FLOP | ORVA_AFFINE_ROTATION_180;
constexpr uint32_t kAllTypes = kNinetyDegreeTypes | kSameSizeTypes;

[[noreturn]] void fail(uint32_t status, const char* message, uint32_t line) {
    traceLine(message);
    orvaRaise(status, "affinebase", line);
}

// Every field but the pitch alignment.
void takeLayout(orvaDeviceSurfaceBuffer& to, const orvaDeviceSurfaceBuffer& from) {
    to.surfaceFmt = from.surfaceFmt;
    to.channels = from.channels;
    to.bytesPerChannel = from.bytesPerChannel;
    to.width = from.width;
    to.maxWidth = from.maxWidth;
    to.height = from.height;
    to.maxHeight = from.maxHeight;
    to.pitch = from.pitch;
    to.maxPitch = from.maxPitch;
    to.memory = from.memory;
}

}  // namespace

AffineBase::~AffineBase() {
    delete destination;
    delete ownDestination;
}

void AffineBase::init(uint32_t mask, uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) {
    checkMaxComponentSize(maxWidth, maxHeight, "affinebase", 48, 52);
    checkSizeMatches(src->maxWidth, maxWidth, src->maxHeight, maxHeight, ORVA_INVALID_VALUE, "affinebase", 57, 61);
    // Only the seven transform bits name anything.
    if (mask & ~kAllTypes) orvaRaise(ORVA_INVALID_VALUE, "affinebase", 64);
    transformMask = mask != 0 ? mask : kSameSizeTypes;
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    source = src;
    allocate(libraryTraceHandle());
    ownDestination->memory = destination->memory;
}

void AffineBase::planMemory() {
    uint32_t w = maxWidth_, h = maxHeight_;
    if (transformMask & kNinetyDegreeTypes) {
        if (transformMask & kSameSizeTypes) {
            w = h = maxWidth_ > maxHeight_ ? maxWidth_ : maxHeight_;
        } else {
            w = maxHeight_;
            h = maxWidth_;
        }
    }
    destination = new orvaDeviceSurfaceBuffer(w, h, source->surfaceFmt);
    ownDestination = new orvaDeviceSurfaceBuffer(w, h, source->surfaceFmt);
    destination->placeIn(memSpace);
}

bool AffineBase::allows(uint32_t type) const {
    if (type == 0) return (transformMask & ORVA_AFFINE_FLIP) != 0;
    // Exactly one transform bit, and one of the mask's.
    return (type & (type - 1)) == 0 && (type & kAllTypes) == type && (type & transformMask) != 0;
}

void AffineBase::transform(uint32_t type, uint32_t width, uint32_t height) {
    traceDeviceSurfaceBuffer("source buffer", source);
    checkSizeMatches(width, source->width, height, source->height, ORVA_INVALID_SIZE, "affinebase", 118, 122);
    if (!allows(type)) fail(ORVA_INVALID_VALUE, "Mismatch transform mask and affine type", 131);
    if (type == 0) {
        takeLayout(*destination, *source);
        return;
    }
    takeLayout(*destination, *ownDestination);
    if (type & kNinetyDegreeTypes) destination->setSize(height, width);
    else destination->setSize(width, height);

    const GeometryPlanes planes{{source->data(), source->plane1(), source->plane2()},
                                {destination->data(), destination->plane1(), destination->plane2()}};
    const uint32_t format = source->surfaceFmt;
    if (type == ORVA_AFFINE_FLIP || type == ORVA_AFFINE_FLOP)
        launchMirror(format, type, planes, source->pitch, destination->pitch, width, height);
    else
        launchRotate(format, type, planes, source->pitch, destination->pitch, width, height);
}
