/*
 * Uploads packed 12-bit host frames and has them unpacked on the device into a surface that the
 * component owns. init checks the limits and creates the staging and destination records, and
 * planMemory then gives both their device memory at maximum size. Each decode sets the current
 * size within those limits, queues the host copy into staging and launches the unpacking kernel
 * behind it. init must therefore have succeeded before decode, and each decode overwrites the
 * previous frame.
 */
#include "rawunpacker.h"

#include "copies.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "trace.h"

// Both pointers start as null, so this also works when init raised before creating them.
template <class Trait>
orvaRawUnpacker<Trait>::~orvaRawUnpacker() {
    delete staging;
    delete destination;
}

template <class Trait>
void orvaRawUnpacker<Trait>::init(uint32_t format, uint32_t maxWidth, uint32_t maxHeight,
                                  orvaDeviceSurfaceBuffer*& dst) {
    checkMaxComponentSize(maxWidth, maxHeight, "rawunpacker", 77, 81);
    if (format > ORVA_RAW_POINT_GRAY_12) {
        traceLine("Unsupported RAW format");
        orvaRaise(ORVA_INVALID_VALUE, "rawunpacker", 86);
    }
    // Two pixels share three bytes, so an odd row would end inside a pair.
    if (maxWidth % 2 != 0) {
        traceLine("Unsupported odd image width");
        orvaRaise(ORVA_INVALID_VALUE, "rawunpacker", 91);
    }
    rawFormat = format;

    staging = new RawStagingBuffer;
    staging->maxWidth = staging->width = maxWidth;
    staging->maxHeight = staging->height = maxHeight;
    // Example: width 642 needs 963 bytes a row, rounded up to a pitch of 964 so that the kernel
    // can address rows in whole words.
    staging->maxPitch = staging->pitch = rawStagingPitch(maxWidth);

    // planMemory dereferences both records, so they have to exist before memory is planned.
    destination = new orvaDeviceSurfaceBuffer(maxWidth, maxHeight, Trait::format);
    dst = destination;

    allocate(libraryTraceHandle());
}

template <class Trait>
void orvaRawUnpacker<Trait>::planMemory() {
    reserve(memSpace, staging->memory, uint64_t(staging->maxPitch) * staging->maxHeight);
    destination->placeIn(memSpace);
}

template <class Trait>
void orvaRawUnpacker<Trait>::decode(const void* hostSrc, uint32_t width, uint32_t height) {
    // Every test comes before the first change of state, so a refused call
    // neither copies nor resizes anything.
    if (width == 0 || height == 0) orvaRaise(ORVA_INVALID_SIZE, "rawunpacker", 120);
    if (width > destination->maxWidth || height > destination->maxHeight)
        orvaRaise(ORVA_INVALID_SIZE, "orvadevicesurfacebuffer", 99);
    if (width % 2 != 0) orvaRaise(ORVA_INVALID_VALUE, "Raw12Unpacker", 216);

    staging->width = width;
    staging->height = height;
    // The pitch follows the current width, not the maximum. It cannot exceed maxPitch, so the
    // reserved memory is still enough.
    staging->pitch = rawStagingPitch(width);
    destination->setSize(width, height);

    uint8_t* stage = staging->memory.data();
    // The host frame is read as tightly packed: its pitch equals its row length, 963 bytes for
    // width 642, while staging rows lie 964 apart.
    copy2DAsync(stage, staging->pitch, hostSrc, rawRowBytes(width), rawRowBytes(width), height,
                gpurt::MemcpyHostToDevice);
    launchRaw12Unpack(rawFormat, destination->data(), destination->pitch, stage, staging->pitch, width, height);
}

template class orvaRawUnpacker<SurfaceTrait<2>>;
