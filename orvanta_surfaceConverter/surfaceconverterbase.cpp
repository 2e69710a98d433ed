/*
 * Holds the steps the converters share: checking sizes, creating the destination surface and
 * starting a transform. initBase has to run before beginTransform, which dereferences the
 * destination it creates. The destination belongs to the converter and is deleted with it, so the
 * pointer handed out through dst must not be used after that.
 */
#include "orvaexception.h"
#include "surfaceconverter.h"
#include "trace.h"

SurfaceConverterBase::~SurfaceConverterBase() { delete destination; }

void SurfaceConverterBase::init(uint32_t type, const void*, uint32_t maxWidth, uint32_t maxHeight,
                                orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) {
    initBase(src->surfaceFmt, type, maxWidth, maxHeight, src, dst);
}

void SurfaceConverterBase::initBase(uint32_t dstFormat, uint32_t type, uint32_t maxWidth, uint32_t maxHeight,
                                    orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) {
    checkMaxComponentSize(maxWidth, maxHeight, "surfaceconverterbase", 33, 37);
    checkSizeMatches(src->maxWidth, maxWidth, src->maxHeight, maxHeight, ORVA_INVALID_VALUE, "surfaceconverterbase", 42, 46);
    // planMemory reads converterType and destination, so both are set before allocate.
    converterType = type;
    source = src;
    destination = new orvaDeviceSurfaceBuffer(src->maxWidth, src->maxHeight, dstFormat);
    dst = destination;
    allocate(libraryTraceHandle());
}

void SurfaceConverterBase::planMemory() {
    // A channel selection may end as a view of the source, so no memory is placed for it here;
    // orvaSelectChannel decides by format in its own override.
    if (converterType != ORVA_CONVERTER_SELECT_CHANNEL) destination->placeIn(memSpace);
}

// Places memory whatever the converter type; the gray, RGB and Bayer converters forward planMemory
// to it.
void SurfaceConverterBase::reserveDestination() { destination->placeIn(memSpace); }

void SurfaceConverterBase::attachWithSize(uint32_t width, uint32_t height, orvaDeviceSurfaceBuffer* newSource) {
    checkSizeMatches(newSource->maxWidth, width, newSource->maxHeight, height, ORVA_INVALID_SIZE, "surfaceconverterbase", 88, 92);
    attach(newSource, libraryTraceHandle());
}

void SurfaceConverterBase::beginTransform(uint32_t width, uint32_t height, const char* file, uint32_t widthLine,
                                          uint32_t heightLine) {
    traceDeviceSurfaceBuffer("source buffer", source);
    checkSizeMatches(width, source->width, height, source->height, ORVA_INVALID_SIZE, file, widthLine, heightLine);
    destination->setSize(width, height);
}

uint32_t grayFormatOfDepth(uint32_t bits) { return bits == 12 ? ORVA_I12 : bits == 16 ? ORVA_I16 : ORVA_I8; }
uint32_t colourFormatOfDepth(uint32_t bits) {
    return bits == 12 ? ORVA_RGB12_PLANAR : bits == 16 ? ORVA_RGB16_PLANAR : ORVA_RGB8;
}
