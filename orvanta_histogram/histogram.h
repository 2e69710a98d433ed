// The objects behind a histogram handle: the interface, the common base with
// its launch configuration and buffers, and the three classes (common,
// Bayer, parade).
#pragma once

#include <cstdint>

#include "core/component.h"
#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "core/streamglobal.h"
#include "orvanta/orva_histogram.h"

// Grid, block and shared memory of the partial kernel and of the merge.
struct HistogramLaunchConfig {
    uint32_t partialSets;  // partial histograms of one channel each, over all channels
    uint32_t blockX, blockY, gridX, gridY, sharedBytes;
    uint32_t mergeBlockX, mergeBlockY, mergeGridX, mergeGridY, mergeSharedBytes;
};
static_assert(sizeof(HistogramLaunchConfig) == 11 * sizeof(uint32_t), "eleven 32-bit fields");

// Shared memory one thread block may use: partial kernels that would need
// more cannot be launched, so such bin counts are refused at creation.
constexpr uint32_t kHistogramMaxSharedBytes = 48 * 1024;

// The region of one calculation: the address of its top-left sample, the
// source pitch in bytes and its size (after the Bayer corner move).
struct HistogramRegion {
    const uint8_t* data;
    uint32_t pitch;
    uint32_t width, height;
};

class IHistogram : public virtual IAttachable {
public:
    virtual void init(uint32_t type, const void* staticParameters, uint32_t bins, uint32_t maxWidth,
                      uint32_t maxHeight, orvaDeviceSurfaceBuffer* source) = 0;
    virtual void calculate(const void* parameters, uint32_t roiLeftTopX, uint32_t roiLeftTopY, uint32_t roiWidth,
                           uint32_t roiHeight, uint32_t* result) = 0;
    virtual void launchConfig(uint32_t type, uint32_t bins, const orvaDeviceSurfaceBuffer* source,
                              HistogramLaunchConfig* out) = 0;
};

class orvaHistogramBase : public IHistogram, public AttachableComponent {
public:
    orvaHistogramBase() : AttachableComponent(nullptr) {}

    // After the derived class has filled `launch`: the bin count and size
    // checks, then the plan and the one device allocation.
    void init(uint32_t type, const void* staticParameters, uint32_t bins, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* source) override;

    uint32_t type = 0;
    uint32_t bins = 0;
    uint32_t partialCounters = 0;
    uint32_t maxWidth = 0;
    HistogramLaunchConfig launch{};
    DeviceBuffer<uint32_t> result;
    uint32_t resultType = 0, resultBins = 0;

protected:
    // A null host array (file, line of the class).
    static void checkResultPointer(const uint32_t* host, const char* file, uint32_t line);
    // roiLeftTopX + roiWidth and roiLeftTopY + roiHeight within the source's
    // current size, else ORVA_INVALID_SIZE from file at line.
    void checkRegion(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const char* file,
                     uint32_t line) const;
    // The region of a call on the source (region test made).
    HistogramRegion region(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const;
    // Counters one call returns (the parade's for its region's width).
    uint64_t counterCount(uint32_t roiWidth, uint32_t columnWidth) const;
    void clearPartialHistograms(const DeviceBuffer<uint32_t>& partials);
    void copyHistogramToHost(uint32_t roiWidth, uint32_t columnWidth, uint32_t* host);
};

// ORVA_HISTOGRAM_COMMON: gray 8/12/16-bit and RGB8.
class orvaHistogramDefault : public orvaHistogramBase {
public:
    void init(uint32_t type, const void* staticParameters, uint32_t bins, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* source) override;
    void calculate(const void* parameters, uint32_t roiLeftTopX, uint32_t roiLeftTopY, uint32_t roiWidth,
                   uint32_t roiHeight, uint32_t* result) override;
    void launchConfig(uint32_t type, uint32_t bins, const orvaDeviceSurfaceBuffer* source,
                      HistogramLaunchConfig* out) override;

    DeviceBuffer<uint32_t> partials;

protected:
    void planMemory() override;
};

// ORVA_HISTOGRAM_BAYER and ORVA_HISTOGRAM_BAYER_G1G2.
class orvaHistogramBayer : public orvaHistogramBase {
public:
    void init(uint32_t type, const void* staticParameters, uint32_t bins, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* source) override;
    void calculate(const void* parameters, uint32_t roiLeftTopX, uint32_t roiLeftTopY, uint32_t roiWidth,
                   uint32_t roiHeight, uint32_t* result) override;
    void launchConfig(uint32_t type, uint32_t bins, const orvaDeviceSurfaceBuffer* source,
                      HistogramLaunchConfig* out) override;

    uint32_t bayerPattern = 0;
    DeviceBuffer<uint32_t> partials;

protected:
    void planMemory() override;
};

// ORVA_HISTOGRAM_PARADE: RGB8, one histogram per column group.
class orvaHistogramParade : public orvaHistogramBase {
public:
    void init(uint32_t type, const void* staticParameters, uint32_t bins, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* source) override;
    void calculate(const void* parameters, uint32_t roiLeftTopX, uint32_t roiLeftTopY, uint32_t roiWidth,
                   uint32_t roiHeight, uint32_t* result) override;
    void launchConfig(uint32_t type, uint32_t bins, const orvaDeviceSurfaceBuffer* source,
                      HistogramLaunchConfig* out) override;

    uint32_t columnWidth = 1;

protected:
    void planMemory() override;
};

// Column groups of a region: ceil(width / columnWidth), columnWidth >= 1.
inline uint32_t paradeGroups(uint32_t width, uint32_t columnWidth) { return divUp(width, columnWidth); }

// ---------------------------------------------------------------- launchers
// Each queues its partial and merge kernels (the parade its one kernel) on
// the calling thread's stream and checks the launch under its label.


// Formats 0 and 5.
void launchHistogramDefault8(uint32_t format, const HistogramRegion& region, uint32_t bins,
                             HistogramLaunchConfig config, uint32_t* partials, uint32_t* result);
// Formats 2 and 4.
void launchHistogramDefault16(uint32_t format, const HistogramRegion& region, uint32_t bins,
                              HistogramLaunchConfig config, uint32_t* partials, uint32_t* result);
// Format 0.
void launchHistogramBayer8(uint32_t type, uint32_t pattern, const HistogramRegion& region, uint32_t bins,
                           HistogramLaunchConfig config, uint32_t* partials, uint32_t* result);
// Formats 2 and 4.
void launchHistogramBayer16(uint32_t format, uint32_t type, uint32_t pattern, const HistogramRegion& region,
                            uint32_t bins, HistogramLaunchConfig config, uint32_t* partials, uint32_t* result);
// Format 5; the grid covers the region's column groups.
void launchHistogramParade(const HistogramRegion& region, uint32_t bins, uint32_t columnWidth,
                           HistogramLaunchConfig config, uint32_t* result);

// The merges of the partial histograms into the result counters, shared by
// the launchers (kernels in histogrammerge.cpp); grid and block along x.
// Sum over sets of partials[k * stride + i] into result[i], i < channels * bins.
void queueMergeHistogram(const char* label, uint32_t gridX, uint32_t blockX, uint32_t sharedBytes,
                         const uint32_t* partials, uint32_t* result, uint32_t bins, uint32_t channels,
                         uint32_t sets, uint32_t stride);
// One block per bin: sum over sets of partials[k * bins + bin] into result[bin].
void queueMergeHistogram1C(const char* label, uint32_t gridX, uint32_t blockX, uint32_t sharedBytes,
                           uint32_t* result, const uint32_t* partials, uint32_t sets, uint32_t bins);
