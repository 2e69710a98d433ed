// ORVA_HISTOGRAM_BAYER and ORVA_HISTOGRAM_BAYER_G1G2: a Bayer mosaic stored
// as gray, counted by colour site.
#include "core/trace.h"
#include "histogram.h"

// Counts a one-channel Bayer mosaic into three histograms, or four when the two greens are kept
// apart. init checks the type and pattern, fills launch and runs the base init, while planMemory
// sizes the result and partial buffers. calculate then trims the region to whole cells, clears the
// partials, runs the 8- or 16-bit launcher and copies the counters to the host. It reads launch
// and bayerPattern, so init has to come first.
void orvaHistogramBayer::init(uint32_t type_, const void* staticParameters, uint32_t bins_, uint32_t maxWidth_,
                              uint32_t maxHeight_, orvaDeviceSurfaceBuffer* source_) {
    if (type_ != ORVA_HISTOGRAM_BAYER && type_ != ORVA_HISTOGRAM_BAYER_G1G2)
        orvaRaise(ORVA_INTERNAL_ERROR, "histogrambayer", 32);
    if (!staticParameters) {
        traceLine("Static Parameters have not to be NULL");
        orvaRaise(ORVA_INVALID_VALUE, "histogrambayer", 36);
    }
    bayerPattern = static_cast<const orvaHistogramBayer_t*>(staticParameters)->bayerPattern;
    if (bayerPattern == ORVA_BAYER_NONE) {
        traceLine("Wrong bayer pattern");
        orvaRaise(ORVA_INVALID_FORMAT, "histogrambayer", 42);
    }
    launchConfig(type_, bins_, source_, &launch);
    orvaHistogramBase::init(type_, staticParameters, bins_, maxWidth_, maxHeight_, source_);
}

void orvaHistogramBayer::planMemory() {
    reserve(memSpace, result, uint64_t(type == ORVA_HISTOGRAM_BAYER_G1G2 ? 4 : 3) * bins);
    reserve(memSpace, partials, partialCounters);
}

void orvaHistogramBayer::launchConfig(uint32_t type_, uint32_t bins_, const orvaDeviceSurfaceBuffer*,
                                      HistogramLaunchConfig* out) {
    // Each of the 16 x 16 blocks yields ch histograms. With separate greens and 256 bins that is
    // 1024 partial histograms, 4096 shared bytes and divUp(1024, 128) = 8 merge blocks.
    const uint32_t ch = type_ == ORVA_HISTOGRAM_BAYER_G1G2 ? 4 : 3;
    *out = HistogramLaunchConfig{256 * ch, 32, 4, 16, 16, bins_ * 4 * ch, 128, 1, divUp(ch * bins_, 128), 1, 0};
}

void orvaHistogramBayer::calculate(const void*, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                   uint32_t* host) {
    checkResultPointer(host, "histogrambayer", 90);
    // The region keeps its right and bottom edges and starts on a whole
    // 2 x 2 cell; a region left without columns or rows is empty.
    checkRegion(x, y, width, height, "histogrambayer", 95);
    // Keeps the caller's width, because the trim below may shorten width before the host copy.
    const uint32_t roiWidth = width;
    // x = 5, width = 10 becomes x = 6, width = 9, so the right edge stays at 15. The kernel takes
    // parities from region coordinates, so an odd start would swap the colour sites. The width
    // test keeps 0 from wrapping.
    if (x & 1) {
        ++x;
        width = width > 0 ? width - 1 : 0;
    }
    if (y & 1) {
        ++y;
        height = height > 0 ? height - 1 : 0;
    }
    clearPartialHistograms(partials);
    const uint32_t format = source->surfaceFmt;
    const HistogramRegion r = region(x, y, width, height);
    if (format == ORVA_I8)
        launchHistogramBayer8(type, bayerPattern, r, bins, launch, partials.data(), result.data());
    else
        launchHistogramBayer16(format, type, bayerPattern, r, bins, launch, partials.data(), result.data());
    copyHistogramToHost(roiWidth, 0, host);
}
