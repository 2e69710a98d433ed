// The filter base: size checks, destination record, destination plan.
#include "imagefilterbase.h"

#include "trace.h"

using namespace imagefilterbase;

// Gives a filter its destination record and device memory, and later swaps its source. init takes
// the destination size from the source's maximum, while initWithSize lets the caller choose
// another. Both check sizes before any member changes, so a refused call leaves the earlier
// destination record in place.
void ImageFilterBaseCommon::init(uint32_t type, uint32_t outputFormat, uint32_t maxWidth, uint32_t maxHeight,
                                 orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst) {
    initWithSize(type, outputFormat, maxWidth, maxHeight, src->maxWidth, src->maxHeight, src, dst);
}

void ImageFilterBaseCommon::initWithSize(uint32_t type, uint32_t outputFormat, uint32_t maxWidth,
                                         uint32_t maxHeight, uint32_t dstWidth, uint32_t dstHeight,
                                         orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst) {
    checkMaxComponentSize(maxWidth, maxHeight, kFile, kMaxWidthLine, kMaxHeightLine);
    // A source smaller than the maximum is fine; a larger one is not.
    checkSizeWithin(src->maxWidth, maxWidth, src->maxHeight, maxHeight, ORVA_INVALID_VALUE, kFile,
                    kSourceWidthLine, kSourceHeightLine);
    // Cleared so that parameters from an earlier init do not count for this one.
    initialized = false;
    filterType = type;
    source = src;
    delete dstBuffer;
    // Null until the new record exists: if new throws, the destructor deletes null and not the
    // freed record again.
    dstBuffer = nullptr;
    dstBuffer = new orvaDeviceSurfaceBuffer(dstWidth, dstHeight, outputFormat);
    *dst = dstBuffer;
    // Last, because planMemory reads filterType and dstBuffer, both set above.
    allocate(libraryTraceHandle());
}

void ImageFilterBaseCommon::planMemory() {
    if (filterType != ORVA_COLUMN_FILTER) dstBuffer->placeIn(memSpace);
}

void ImageFilterBaseCommon::attachWithSize(uint32_t width, uint32_t height, orvaDeviceSurfaceBuffer* newSource) {
    // The sizes are compared with the source still attached, not with newSource.
    checkSizeMatches(width, source->maxWidth, height, source->maxHeight, ORVA_INVALID_SIZE, kFile,
                     kAttachWidthLine, kAttachHeightLine);
    attach(newSource, libraryTraceHandle());
}
