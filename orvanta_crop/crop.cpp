// The crop component's checks, memory plan and transform.
#include "crop.h"

#include "core/orvaexception.h"
#include "core/surfaceformat.h"
#include "core/trace.h"
#include "orvanta_affine/geometrylaunch.h"

namespace {

// Checks a crop request, then either copies the rectangle into the component's own buffer or
// points the destination at the source's memory. init comes first: it builds the destination
// record, whose size planMemory reserves, and makes the one allocation. transform chooses between
// sharing and copying on each call, so the memory behind the destination can change from call to
// call. A failed check in transform raises before the destination is touched.
[[noreturn]] void fail(uint32_t status, const char* message, uint32_t line) {
    traceLine(message);
    orvaRaise(status, "crop", line);
}

}  // namespace

// The record handed out by init dies here, so no caller may use it after the component is gone.
orvaCrop::~orvaCrop() { delete destination; }

void orvaCrop::init(uint32_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t maxDstWidth,
                    uint32_t maxDstHeight, orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst) {
    checkMaxComponentSize(maxSrcWidth, maxSrcHeight, "crop", 35, 39);
    checkSizeMatches(src->maxWidth, maxSrcWidth, src->maxHeight, maxSrcHeight, ORVA_INVALID_VALUE, "crop", 44, 48);
    if (maxDstWidth > maxSrcWidth) fail(ORVA_INVALID_SIZE, "Invalid size: maxDstWidth > maxSrcWidth", 53);
    if (maxDstHeight > maxSrcHeight) fail(ORVA_INVALID_SIZE, "Invalid size: maxDstHeight > maxSrcHeight", 57);
    maxSrcWidth_ = maxSrcWidth;
    maxSrcHeight_ = maxSrcHeight;
    source = src;
    destination = new orvaDeviceSurfaceBuffer(maxDstWidth, maxDstHeight, format);
    // The destination record must exist by now, because planMemory takes the size to reserve from
    // it.
    allocate(libraryTraceHandle());
    destination->memory = outputBuffer;
    *dst = destination;
}

void orvaCrop::planMemory() { reserve(memSpace, outputBuffer, destination->imageBytes()); }

void orvaCrop::transform(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t croppedWidth,
                         uint32_t croppedHeight) {
    traceDeviceSurfaceBuffer("source buffer", source);
    checkSizeMatches(width, source->width, height, source->height, ORVA_INVALID_SIZE, "crop", 86, 90);
    // Summed in 64 bits: x = 4294967295 with croppedWidth 2 would wrap to 1 in 32 bits and pass.
    if (uint64_t(x) + croppedWidth > width)
        fail(ORVA_INVALID_SIZE, "Invalid crop parameters: (leftTopCoordsX + croppedWidth) > width", 95);
    if (uint64_t(y) + croppedHeight > height)
        fail(ORVA_INVALID_SIZE, "Invalid crop parameters: (leftTopCoordsY + croppedHeight) > height", 99);
    // An empty rectangle has nothing to copy.
    if (croppedWidth == 0 || croppedHeight == 0) orvaRaise(ORVA_INVALID_SIZE, "crop", 101);

    // x and y need no test: once croppedWidth equals width, the range check above has left only x
    // = 0, and likewise for y.
    const bool fullSize = croppedWidth == width && croppedHeight == height;
    // A planar destination finds planes 1 and 2 from its own maximum size:
    // it can show the source's planes only when that equals the source's.
    const bool canAlias = !surfaceIsPlanar(source->surfaceFmt) ||
                          (destination->maxWidth == maxSrcWidth_ && destination->maxHeight == maxSrcHeight_);
    if (fullSize && canAlias) {
        destination->setSize(width, height);
        // No pixels move, so later writes to the source's memory show in the destination too.
        destination->memory = source->memory;
        return;
    }
    destination->setSize(croppedWidth, croppedHeight);
    // Ends the sharing an earlier full-size call may have left; otherwise the kernels would write
    // into that source's memory.
    destination->memory = outputBuffer;
    const GeometryPlanes planes{{source->data(), source->plane1(), source->plane2()},
                                {destination->data(), destination->plane1(), destination->plane2()}};
    // The row length is the whole destination pitch in words: a pitch of 512 bytes gives 128.
    launchCrop(source->surfaceFmt, planes, source->pitch, destination->pitch, x, y, destination->pitch / 4,
               croppedHeight);
}
