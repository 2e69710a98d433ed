/*
 * Separates a mosaic frame into four stacked planes in a device surface that the splitter owns.
 * init sizes that surface for the largest frame and reports the size to the caller; split then
 * sets it to the actual frame's size and launches the kernel. The frame size passed to split is
 * checked against the current source surface.
 */
#include "bayersplitter.h"

#include "orvaexception.h"
#include "trace.h"

BayerSplitter::~BayerSplitter() { delete destination; }

void BayerSplitter::init(uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t* maxDstWidth,
                         uint32_t* maxDstHeight, orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) {
    checkMaxComponentSize(maxSrcWidth, maxSrcHeight, "bayersplitter", 35, 39);
    if (src->maxWidth < maxSrcWidth) {
        traceLine("Input width does not match surface width");
        orvaRaise(ORVA_INVALID_VALUE, "bayersplitter", 44);
    }
    if (src->maxHeight < maxSrcHeight) {
        traceLine("Input height does not match surface height");
        orvaRaise(ORVA_INVALID_VALUE, "bayersplitter", 48);
    }
    const uint32_t planesWidth = static_cast<uint32_t>((uint64_t(maxSrcWidth) + 1) / 2);
    // The last plane is not padded: 10 rows give h1 = h2 = 5, hence 8 + 8 + 8 + 5 = 29 rows.
    const uint32_t planesHeight = static_cast<uint32_t>(stackedPlanesHeight(maxSrcHeight));
    *maxDstWidth = planesWidth;
    *maxDstHeight = planesHeight;

    source = src;
    // planMemory dereferences destination, so the surface has to exist before allocate is called.
    destination = new orvaDeviceSurfaceBuffer(planesWidth, planesHeight, src->surfaceFmt);
    dst = destination;
    allocate(libraryTraceHandle());
}

void BayerSplitter::split(uint32_t width, uint32_t height, uint32_t* dstWidth, uint32_t* dstHeight) {
    traceDeviceSurfaceBuffer("source buffer", source);
    checkSizeMatches(width, source->width, height, source->height, ORVA_INVALID_SIZE, "bayersplitter", 81, 85);
    // A one-column frame has no odd column to fill the odd-column planes from.
    if (width < 2) orvaRaise(ORVA_INVALID_SIZE, "bayersplitter", 89);

    const uint32_t planesWidth = static_cast<uint32_t>((uint64_t(width) + 1) / 2);
    const uint64_t planesHeight = stackedPlanesHeight(height);
    *dstWidth = planesWidth;
    *dstHeight = static_cast<uint32_t>(planesHeight);
    destination->setSize(planesWidth, static_cast<uint32_t>(planesHeight));

    launchBayerSplit(source->surfaceFmt, destination->data(), destination->pitch, source->data(), source->pitch, width,
                     height, (height + 1) / 2, height / 2);
}
