// ORVA_HISTOGRAM_PARADE: one RGB8 histogram per group of image columns.
#include "histogram.h"

// Counts an RGB histogram for each group of columnWidth neighbouring columns. init takes an
// optional column width and refuses 0, then sets up the launch and the base. calculate may bring a
// new width, counts straight into result without partial sets or a merge, and copies the counters
// to the host. A width accepted there stays in columnWidth for later calls.
void orvaHistogramParade::init(uint32_t type_, const void* staticParameters, uint32_t bins_, uint32_t maxWidth_,
                               uint32_t maxHeight_, orvaDeviceSurfaceBuffer* source_) {
    if (type_ != ORVA_HISTOGRAM_PARADE) orvaRaise(ORVA_INTERNAL_ERROR, "histogramparade", 33);
    // Without parameters columnWidth keeps the value it already has.
    if (staticParameters) {
        const uint32_t width = static_cast<const orvaHistogramParade_t*>(staticParameters)->columnWidth;
        if (width == 0) orvaRaise(ORVA_INVALID_VALUE, "histogramparade", 36);
        columnWidth = width;
    }
    launchConfig(type_, bins_, source_, &launch);
    orvaHistogramBase::init(type_, staticParameters, bins_, maxWidth_, maxHeight_, source_);
}

void orvaHistogramParade::planMemory() {
    // Sized for the widest region at the column width in force now.
    reserve(memSpace, result, 3 * uint64_t(bins) * paradeGroups(maxWidth, columnWidth));
}

void orvaHistogramParade::launchConfig(uint32_t, uint32_t bins_, const orvaDeviceSurfaceBuffer* source_,
                                       HistogramLaunchConfig* out) {
    *out = HistogramLaunchConfig{0, 32, 32, divUp(source_->width, 32), 1, bins_ * 128, 0, 0, 0, 0, 0};
}

void orvaHistogramParade::calculate(const void* parameters, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                    uint32_t* host) {
    checkResultPointer(host, "histogramparade", 70);
    checkRegion(x, y, width, height, "histogramparade", 74);
    // A new column width is kept only when the call can serve it.
    uint32_t groupWidth = columnWidth;
    if (parameters) {
        groupWidth = static_cast<const orvaHistogramParade_t*>(parameters)->columnWidth;
        if (groupWidth == 0) orvaRaise(ORVA_INVALID_VALUE, "histogramparade", 80);
    }
    // A narrower column width splits the region into more groups and can outgrow the buffer
    // reserved earlier. The test precedes the assignment, so a refused call leaves the old width
    // in force.
    if (counterCount(width, groupWidth) > result.count) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 557);
    columnWidth = groupWidth;
    launchHistogramParade(region(x, y, width, height), bins, columnWidth, launch, result.data());
    copyHistogramToHost(width, columnWidth, host);
}
