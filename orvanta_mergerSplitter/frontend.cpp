// Exports of the Bayer splitter and merger, and their factories.
#include <memory>

#include "bayersplitter.h"
#include "frame.h"
#include "orvaexception.h"
#include "orvanta_sdk.h"
#include "trace.h"

namespace {
// Gate shared by both factories, so that another format is refused before a component is built.
// The kernel launches handle one-byte and two-byte samples only.
bool isSplittable(uint32_t format) { return format == ORVA_I8 || format == ORVA_I12 || format == ORVA_I16; }
}  // namespace

// Builds a ready splitter or raises. On return dst points to the surface that the splitter owns
// and deletes in its destructor, so it is valid only as long as the splitter lives.
std::unique_ptr<BayerSplitter> createBayerSplitterComponent(uint32_t maxSrcWidth, uint32_t maxSrcHeight,
                                                            uint32_t* maxDstWidth, uint32_t* maxDstHeight,
                                                            orvaDeviceSurfaceBuffer* src,
                                                            orvaDeviceSurfaceBuffer*& dst) {
    // init writes through both size pointers and reads src without checking them, and the format
    // test below already dereferences src, so null has to be refused first.
    if (src == nullptr || maxDstWidth == nullptr || maxDstHeight == nullptr)
        orvaRaise(ORVA_INVALID_VALUE, "frontendsplitter", 40);
    if (!isSplittable(src->surfaceFmt)) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontendsplitter", 44);
    auto splitter = std::make_unique<BayerSplitter>();
    // The unique_ptr already owns the splitter here, so an exception from init also frees a
    // destination surface created before the failure. A 1920 x 1080 maximum reports 960 x 2172:
    // 544 + 544 + 544 rows for the padded planes and 540 for the last.
    splitter->init(maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight, src, dst);
    return splitter;
}

// The maxima are those of the merged frame, so unlike the splitter there is no derived size to
// report back. Whether the planes surface is large enough is not tested here but in each merge
// call.
std::unique_ptr<BayerMerger> createBayerMergerComponent(uint32_t maxDstWidth, uint32_t maxDstHeight,
                                                        orvaDeviceSurfaceBuffer* planes,
                                                        orvaDeviceSurfaceBuffer*& dst) {
    if (planes == nullptr) orvaRaise(ORVA_INVALID_VALUE, "frontendmerger", 37);
    if (!isSplittable(planes->surfaceFmt)) orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontendmerger", 41);
    auto merger = std::make_unique<BayerMerger>();
    merger->init(maxDstWidth, maxDstHeight, planes, dst);
    return merger;
}

ORVA_API orvaStatus_t orvaBayerSplitterCreate(orvaBayerSplitterHandle_t* handle, uint32_t maxSrcWidth,
                                              uint32_t maxSrcHeight, uint32_t* maxDstWidth, uint32_t* maxDstHeight,
                                              orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                              orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCreate<BayerSplitter>(
        "Bayer splitter. Create", handle, dstBuffer,
        [&] {
            // The casts affect the trace only, where a value above 2147483647 shows as negative;
            // the factory receives the unsigned values.
            traceParamInt("max source width", static_cast<int32_t>(maxSrcWidth));
            traceParamInt("max source height", static_cast<int32_t>(maxSrcHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            return createBayerSplitterComponent(maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight, srcBuffer,
                                                dst);
        },
        [&] {
            // These pointers are dereferenced unchecked, which relies on the factory having
            // refused null and init having filled them in before this step runs.
            traceParamInt("max destination width", static_cast<int32_t>(*maxDstWidth));
            traceParamInt("max destination height", static_cast<int32_t>(*maxDstHeight));
        });
}

ORVA_API orvaStatus_t orvaBayerSplitterChangeSrcBuffer(orvaBayerSplitterHandle_t handle,
                                                       orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("Bayer splitter. Change source buffer", handle, srcBuffer);
}

// The reported height is that of the stacked planes, padding included: a 7 x 5 frame yields width
// 4 and height 16 + 8 + 2 = 26.
ORVA_API orvaStatus_t orvaBayerSplitterSplit(orvaBayerSplitterHandle_t handle, uint32_t srcWidth, uint32_t srcHeight,
                                             uint32_t* dstWidth, uint32_t* dstHeight) {
    return tracedProcess("Bayer splitter. Split", [&] {
        traceParamPointer("handle", handle);
        traceParamInt("source width", static_cast<int32_t>(srcWidth));
        traceParamInt("source height", static_cast<int32_t>(srcHeight));
        BayerSplitter* splitter = componentOf<BayerSplitter>(handle);
        // split stores through both pointers without testing them, so the check has to come before
        // the call.
        if (dstWidth == nullptr || dstHeight == nullptr) orvaRaise(ORVA_INVALID_VALUE, "frontendsplitter", 95);
        splitter->split(srcWidth, srcHeight, dstWidth, dstHeight);
        // Read only after split has returned, because the results do not exist before.
        traceParamInt("destination width", static_cast<int32_t>(*dstWidth));
        traceParamInt("destination height", static_cast<int32_t>(*dstHeight));
    });
}

// The surface handed out by create belongs to the splitter, so its handle must not be used once
// the splitter is gone.
ORVA_API orvaStatus_t orvaBayerSplitterDestroy(orvaBayerSplitterHandle_t handle) {
    return tracedDestroy("Bayer splitter. Destroy", "Bayer splitter", handle);
}

ORVA_API orvaStatus_t orvaBayerSplitterGetAllocatedGpuMemorySize(orvaBayerSplitterHandle_t handle,
                                                                 uint32_t* requestedGpuSizeInBytes) {
    return componentGetAllocatedGpuMemorySize(handle, requestedGpuSizeInBytes);
}

ORVA_API orvaStatus_t orvaBayerMergerCreate(orvaBayerMergerHandle_t* handle, uint32_t maxDstWidth,
                                            uint32_t maxDstHeight, orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                            orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCreate<BayerMerger>(
        "Bayer merger. Create", handle, dstBuffer,
        [&] {
            traceParamInt("max destination width", static_cast<int32_t>(maxDstWidth));
            traceParamInt("max destination height", static_cast<int32_t>(maxDstHeight));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            return createBayerMergerComponent(maxDstWidth, maxDstHeight, srcBuffer, dst);
        });
}

ORVA_API orvaStatus_t orvaBayerMergerChangeSrcBuffer(orvaBayerMergerHandle_t handle,
                                                     orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("Bayer merger. Change source buffer", handle, srcBuffer);
}

// width and height describe the merged frame, not the planes: merging 7 x 5 needs a planes surface
// at least 4 wide and 26 high, and both values must also fit the maxima given at creation.
ORVA_API orvaStatus_t orvaBayerMergerMerge(orvaBayerMergerHandle_t handle, uint32_t width, uint32_t height) {
    return tracedProcess("Bayer merger. Merge", [&] {
        traceParamPointer("handle", handle);
        traceParamInt("width", static_cast<int32_t>(width));
        traceParamInt("height", static_cast<int32_t>(height));
        componentOf<BayerMerger>(handle)->merge(width, height);
    });
}

// As with the splitter, the destination surface goes with its component, so callers must be done
// with the merged frame first.
ORVA_API orvaStatus_t orvaBayerMergerDestroy(orvaBayerMergerHandle_t handle) {
    return tracedDestroy("Bayer merger. Destroy", "Bayer merger", handle);
}

ORVA_API orvaStatus_t orvaBayerMergerGetAllocatedGpuMemorySize(orvaBayerMergerHandle_t handle,
                                                               uint32_t* requestedGpuSizeInBytes) {
    return componentGetAllocatedGpuMemorySize(handle, requestedGpuSizeInBytes);
}
