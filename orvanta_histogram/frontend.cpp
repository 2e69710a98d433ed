// Exported calls of the histogram component and its factory.
#include <memory>

#include "core/apienum.h"
#include "core/frame.h"
#include "core/tracerecords.h"
#include "histogram.h"
#include "orvanta_sdk.h"

namespace {

// The class for the type; the type is tested before the source's format.
std::unique_ptr<IHistogram> createHistogramComponent(uint32_t type, const orvaDeviceSurfaceBuffer* source) {
    // Reading the format is delayed until a known type asks for it: an unknown type with a null
    // source raises ORVA_UNSUPPORTED_FORMAT, a known type with a null source ORVA_INVALID_VALUE.
    const auto format = [source] {
        if (!source) orvaRaise(ORVA_INVALID_VALUE, "frontend", 50);
        return source->surfaceFmt;
    };
    switch (type) {
        case ORVA_HISTOGRAM_COMMON: {
            const uint32_t f = format();
            if (f != ORVA_I8 && f != ORVA_I12 && f != ORVA_I16 && f != ORVA_RGB8)
                orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 56);
            return std::make_unique<orvaHistogramDefault>();
        }
        case ORVA_HISTOGRAM_BAYER:
        // Both Bayer types share one class; the type handed to init later decides between 3 and 4
        // histograms per result.
        case ORVA_HISTOGRAM_BAYER_G1G2: {
            const uint32_t f = format();
            if (f != ORVA_I8 && f != ORVA_I12 && f != ORVA_I16) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 68);
            return std::make_unique<orvaHistogramBayer>();
        }
        case ORVA_HISTOGRAM_PARADE: {
            if (format() != ORVA_RGB8) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 76);
            auto parade = std::make_unique<orvaHistogramParade>();
            // paradeGroups divides by this width, so it must be at least 1; at 1 each region
            // column is its own group.
            parade->columnWidth = 1;
            return parade;
        }
        default:
            // No return follows the switch, so this call must not come back.
            orvaRaise(ORVA_UNSUPPORTED_FORMAT, "frontend", 82);
    }
}

}  // namespace

ORVA_API orvaStatus_t orvaHistogramCreate(orvaHistogramHandle_t* handle, orvaHistogramType_t type,
                                          void* staticParameters, unsigned bins, unsigned maxWidth,
                                          unsigned maxHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    const uint32_t kind = apiEnumValue(type);
    return tracedCreate<IHistogram>(
        "Histogram. Create", handle, nullptr,
        [&] {
            traceHistogramType(kind);
            traceParamPointer("histogram parameters", staticParameters);
            // The casts affect the trace only: a count above INT32_MAX shows as negative, while
            // init receives the unsigned value.
            traceParamInt("bin count ", int32_t(bins));
            traceParamInt("max width", int32_t(maxWidth));
            traceParamInt("max height", int32_t(maxHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*&) {
            // The factory has to run before init: it rejects a null source, which the base init
            // dereferences without a test of its own. If init throws, the unique_ptr destroys the
            // half-made object.
            std::unique_ptr<IHistogram> histogram = createHistogramComponent(kind, srcBuffer);
            histogram->init(kind, staticParameters, bins, maxWidth, maxHeight, srcBuffer);
            return histogram;
        });
}

// The result array must hold as many counters as counterCount gives: bins for gray, 3 * bins for
// RGB8 or Bayer, 4 * bins for G1G2, and 3 * bins per column group for the parade. With 256 bins
// and 100 groups that is 76800.
ORVA_API orvaStatus_t orvaHistogramCalculate(orvaHistogramHandle_t handle, void* parameters, unsigned roiLeftTopX,
                                             unsigned roiLeftTopY, unsigned roiWidth, unsigned roiHeight,
                                             unsigned* result) {
    return tracedProcess("Histogram. Calculate", [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("Histogram parameters", parameters);
        traceParamInt("roiLeftTopX", int32_t(roiLeftTopX));
        traceParamInt("roiLeftTopY", int32_t(roiLeftTopY));
        traceParamInt("roiWidth", int32_t(roiWidth));
        traceParamInt("roiHeight", int32_t(roiHeight));
        // The arguments are traced before the handle is resolved, so they are recorded even when
        // this step fails. The virtual call then reaches the class chosen at creation.
        componentOf<IHistogram>(handle)->calculate(parameters, roiLeftTopX, roiLeftTopY, roiWidth, roiHeight,
                                                   result);
    });
}

// Regions are checked against the source attached at the time of the calculation, so limits may
// differ after a change.
ORVA_API orvaStatus_t orvaHistogramChangeSrcBuffer(orvaHistogramHandle_t handle,
                                                   orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("Histogram. Change source buffer", handle, srcBuffer);
}

ORVA_API orvaStatus_t orvaHistogramGetAllocatedGpuMemorySize(orvaHistogramHandle_t handle,
                                                             unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

ORVA_API orvaStatus_t orvaHistogramDestroy(orvaHistogramHandle_t handle) {
    return tracedDestroyInPendingBlock("Histogram. Destroy", "Histogram", handle);
}
