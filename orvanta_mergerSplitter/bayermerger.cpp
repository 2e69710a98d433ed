/*
 * Rebuilds a mosaic frame from its four stacked planes in a device surface that the merger owns.
 * init creates that surface in the format of the planes and must run before merge, which checks
 * the requested size against both surfaces and then launches the kernel.
 */
#include "orvaexception.h"
#include "bayersplitter.h"
#include "trace.h"

BayerMerger::~BayerMerger() { delete destination; }

void BayerMerger::init(uint32_t maxDstWidth, uint32_t maxDstHeight, orvaDeviceSurfaceBuffer* planes,
                       orvaDeviceSurfaceBuffer*& dst) {
    checkMaxComponentSize(maxDstWidth, maxDstHeight, "bayermerger", 32, 36);
    source = planes;
    destination = new orvaDeviceSurfaceBuffer(maxDstWidth, maxDstHeight, planes->surfaceFmt);
    dst = destination;
    allocate(libraryTraceHandle());
}

void BayerMerger::merge(uint32_t width, uint32_t height) {
    if (width > destination->maxWidth) {
        traceLine("Surface width greater than MaxWidth");
        orvaRaise(ORVA_INVALID_SIZE, "bayermerger", 62);
    }
    if (height > destination->maxHeight) {
        traceLine("Surface height greater than MaxHeight");
        orvaRaise(ORVA_INVALID_SIZE, "bayermerger", 66);
    }
    // The planes surface must hold the stacked planes of a width x height frame.
    if (source->width < (uint64_t(width) + 1) / 2 || source->height < stackedPlanesHeight(height))
        orvaRaise(ORVA_INVALID_SIZE, "bayermerger", 70);
    destination->setSize(width, height);

    const uint32_t perWord = 4 / surfaceBytesPerChannel(source->surfaceFmt);
    // The kernel writes whole 32-bit words, so 5 samples become 8 with one-byte samples and 6 with
    // two-byte ones. Unrounded, its word count 5 / 4 = 1 would lose the fifth sample.
    const uint32_t paddedWidth = static_cast<uint32_t>((uint64_t(width) + perWord - 1) / perWord * perWord);
    launchBayerMerge(source->surfaceFmt, destination->data(), destination->pitch, source->data(), source->pitch,
                     paddedWidth, height, (height + 1) / 2, height / 2);
}
