// ORVA_HISTOGRAM_COMMON: one histogram per channel of a gray or RGB8 source.
#include <cmath>

#include "core/trace.h"
#include "histogram.h"

// Counts each channel of a one- or three-channel surface into its own histogram. init checks the
// type, lets launchConfig choose the grids and then runs the base init. calculate clears the
// partial sets, launches the 8- or 16-bit kernels with that configuration and copies the result to
// the host.
void orvaHistogramDefault::init(uint32_t type_, const void* staticParameters, uint32_t bins_, uint32_t maxWidth_,
                                uint32_t maxHeight_, orvaDeviceSurfaceBuffer* source_) {
    if (type_ != ORVA_HISTOGRAM_COMMON) orvaRaise(ORVA_INTERNAL_ERROR, "histogramdefault", 36);
    launchConfig(type_, bins_, source_, &launch);
    orvaHistogramBase::init(type_, staticParameters, bins_, maxWidth_, maxHeight_, source_);
}

void orvaHistogramDefault::planMemory() {
    reserve(memSpace, result, uint64_t(bins) * surfaceChannels(source->surfaceFmt));
    reserve(memSpace, partials, partialCounters);
}

namespace {

// The RGB8 grid: about four times the 128-thread blocks the device holds at
// once (Q), in a near-square shape for the image's aspect ratio.
void rgbGrid(uint32_t width, uint32_t height, uint32_t* gridX, uint32_t* gridY) {
    int device = 0;
    gpurt::DeviceProp prop{};
    if (gpurt::getDevice(&device) != gpurt::Success || gpurt::getDeviceProperties(&prop, device) != gpurt::Success) {
        (void)gpurt::getLastError();
        orvaRaise(ORVA_INTERNAL_ERROR, "histogramdefault", 160);
    }
    // 1024 threads per multiprocessor and 10 multiprocessors give q = 8 * 10 = 80. Negative
    // properties are raised to 0 first, since the cast to unsigned would make them huge.
    const uint64_t q = uint64_t(std::max(prop.maxThreadsPerMultiProcessor, 0) / 128) *
                       uint64_t(std::max(prop.multiProcessorCount, 0));
    // The square of the wanted grid width. A 1920 x 1080 source with q = 80 gives 153600 / 1080 =
    // 142; a height of 0 skips the division.
    const uint64_t v = height == 0 ? 0 : (uint64_t(width / 4) * 4 * q) / height;
    // The floating-point root may land beside the true one, so the two loops settle it on the
    // exact integer floor: 11 for v = 142.
    uint64_t s = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
    while (s * s > v) --s;
    while ((s + 1) * (s + 1) <= v) ++s;
    // The width goes up to a power of two, 11 to 16, and the height is rounded up to (320 + 15) /
    // 16 = 20, so the grid holds at least 4 * q blocks.
    uint64_t gx = 1;
    while (gx < s) gx <<= 1;
    *gridX = static_cast<uint32_t>(gx);
    *gridY = static_cast<uint32_t>((4 * q + gx - 1) / gx);
}

}  // namespace

void orvaHistogramDefault::launchConfig(uint32_t, uint32_t bins_, const orvaDeviceSurfaceBuffer* source_,
                                        HistogramLaunchConfig* out) {
    const uint32_t channels = source_->channels;
    // Gray uses a fixed 240 blocks of 16 x 16 threads, and the merge has one block per bin.
    if (channels == 1) {
        *out = HistogramLaunchConfig{240, 16, 16, 1, 240, bins_ * 32, 256, 1, bins_, 1, 1024};
        return;
    }
    if (channels != 3) {
        traceFormatInt("Unsupported number of channels per pixel: %d\n", channels);
        orvaRaise(ORVA_INTERNAL_ERROR, "histogramdefault", 186);
    }
    uint32_t gx = 1, gy = 1;
    // The grid follows the whole source, not the region later given to calculate. A 16 x 20 grid
    // makes 3 * 320 = 960 partial histograms, and 256 bins need divUp(768, 128) = 6 merge blocks.
    rgbGrid(source_->width, source_->height, &gx, &gy);
    *out = HistogramLaunchConfig{3 * gx * gy, 32, 4, gx, gy, (bins_ + 1) * 12, 128, 1, divUp(3 * bins_, 128),
                                 1, 0};
}

void orvaHistogramDefault::calculate(const void*, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                     uint32_t* host) {
    checkResultPointer(host, "histogramdefault", 70);
    checkRegion(x, y, width, height, "histogramdefault", 74);
    clearPartialHistograms(partials);
    const uint32_t format = source->surfaceFmt;
    const HistogramRegion r = region(x, y, width, height);
    if (surfaceBitsPerChannel(format) == 8)
        launchHistogramDefault8(format, r, bins, launch, partials.data(), result.data());
    else
        launchHistogramDefault16(format, r, bins, launch, partials.data(), result.data());
    copyHistogramToHost(width, 0, host);
}
