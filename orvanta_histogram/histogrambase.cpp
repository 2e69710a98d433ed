// The common base of the histogram classes: checks of creation, the device
// buffers' clearing and the copy of the result to the host.
#include "core/copies.h"
#include "core/streamglobal.h"
#include "core/trace.h"
#include "histogram.h"

void orvaHistogramBase::init(uint32_t type_, const void*, uint32_t bins_, uint32_t maxWidth_, uint32_t maxHeight_,
                             orvaDeviceSurfaceBuffer* source_) {
    type = type_;
    bins = bins_;
    const uint32_t bits = surfaceBitsPerChannel(source_->surfaceFmt);
    // Besides the 2^b limit: 8-bit kernels count exactly 256 bins, and a
    // partial kernel must find its counters in one block's shared memory.
    const bool served = bins != 0 && uint64_t(bins) <= (uint64_t(1) << bits) && (bits != 8 || bins == 256) &&
                        launch.sharedBytes <= kHistogramMaxSharedBytes;
    if (!served) {
        traceFormatInt("Incorrect number of bins was provided for histogram calculation of %d-bit image.\n", bits);
        orvaRaise(ORVA_INVALID_SIZE, "histogrambase", 37);
    }
    checkMaxComponentSize(maxWidth_, maxHeight_, "histogrambase", 42, 46);
    checkSizeMatches(source_->maxWidth, maxWidth_, source_->maxHeight, maxHeight_, ORVA_INVALID_VALUE,
                     "histogrambase", 51, 55);
    const uint64_t counters = uint64_t(launch.partialSets) * bins;
    if (counters > UINT32_MAX) orvaRaise(ORVA_INVALID_SIZE, "histogrambase", 58);
    partialCounters = static_cast<uint32_t>(counters);
    maxWidth = maxWidth_;
    source = source_;
    resultType = type;
    resultBins = bins;
    allocate(libraryTraceHandle());
}

void orvaHistogramBase::checkResultPointer(const uint32_t* host, const char* file, uint32_t line) {
    if (!host) orvaRaise(ORVA_INVALID_VALUE, file, line);
}

void orvaHistogramBase::checkRegion(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const char* file,
                                    uint32_t line) const {
    if (uint64_t(x) + width > source->width || uint64_t(y) + height > source->height)
        orvaRaise(ORVA_INVALID_SIZE, file, line);
}

HistogramRegion orvaHistogramBase::region(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
    const uint32_t format = source->surfaceFmt;
    const uint32_t bytesPerPixel = surfaceBytesPerChannel(format) * surfaceChannels(format);
    const uint8_t* data = source->data();
    // An empty region reads nothing; its address stays inside the surface.
    if (width != 0 && height != 0) data += size_t(y) * source->pitch + size_t(x) * bytesPerPixel;
    return HistogramRegion{data, source->pitch, width, height};
}

uint64_t orvaHistogramBase::counterCount(uint32_t roiWidth, uint32_t columnWidth) const {
    switch (resultType) {
        case ORVA_HISTOGRAM_BAYER: return 3 * uint64_t(resultBins);
        case ORVA_HISTOGRAM_BAYER_G1G2: return 4 * uint64_t(resultBins);
        case ORVA_HISTOGRAM_PARADE: return 3 * uint64_t(resultBins) * paradeGroups(roiWidth, columnWidth);
        default: return uint64_t(resultBins) * surfaceChannels(source->surfaceFmt);
    }
}

void orvaHistogramBase::clearPartialHistograms(const DeviceBuffer<uint32_t>& partials) {
    if (!partials.placed()) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 166);
    // On the legacy default stream, which orders itself before the kernels
    // that follow on this thread's stream.
    clearBytesAsync(partials.data(), uint64_t(partialCounters) * sizeof(uint32_t), gpurt::streamLegacy);
}

void orvaHistogramBase::copyHistogramToHost(uint32_t roiWidth, uint32_t columnWidth, uint32_t* host) {
    const uint64_t count = counterCount(roiWidth, columnWidth);
    if (!result.placed()) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 166);
    if (count > result.count) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 557);
    if (count != 0) copyAsync<uint32_t>(host, result.data(), count, gpurt::MemcpyDeviceToHost);
    synchronizeGlobalStream();
}
