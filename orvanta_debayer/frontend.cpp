// Exported calls of the debayer component and its factory.
#include <memory>

#include "core/frame.h"
#include "core/tracerecords.h"
#include "debayer.h"
#include "debayerdfpd.h"
#include "debayermalvar.h"
#include "debayermg16.h"
#include "orvanta_sdk.h"

namespace {

// ctor: the class's construction arguments (the 12/16-bit DFPD class gets
// the region of one green-kernel block).
template <class C, class... Ctor>
IDebayer* build(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source,
                orvaDeviceSurfaceBuffer** dst, Ctor... ctor) {
    // The unique_ptr owns the object while init runs, so an exception out of init destroys the
    // half-built component. Only after init returns does release hand the raw pointer to the
    // caller, who then owns it.
    std::unique_ptr<C> c(new C(ctor...));
    c->init(maxWidth, maxHeight, source, dst);
    return c.release();
}

}  // namespace

// Chooses the concrete class from the algorithm and the source buffer's surface format. The format
// becomes a template argument, so it is fixed for the life of the component built here. The result
// is an owning raw pointer, and dst is passed on to the class's init as its destination argument.
IDebayer* createDebayerComponent(uint32_t debayerType, uint32_t maxWidth, uint32_t maxHeight,
                                 orvaDeviceSurfaceBuffer* source, orvaDeviceSurfaceBuffer** dst) {
    // Must come before the format is read through source on the next line.
    if (!source) orvaRaise(ORVA_INVALID_VALUE, "frontend", 52);
    const uint32_t f = source->surfaceFmt;
    // No case has a break: each one ends in orvaRaise and relies on it not returning. Otherwise
    // format 3 under ORVA_HQLI would run on into the ORVA_DFPD tests.
    switch (debayerType) {
        case ORVA_HQLI:
            if (f == 0) return build<orvaDebayerMalvar<SurfaceTrait<0>, ORVA_HQLI>>(maxWidth, maxHeight, source, dst);
            if (f == 2) return build<orvaDebayerMalvar<SurfaceTrait<2>, ORVA_HQLI>>(maxWidth, maxHeight, source, dst);
            if (f == 4) return build<orvaDebayerMalvar<SurfaceTrait<4>, ORVA_HQLI>>(maxWidth, maxHeight, source, dst);
            orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 59);
        // Format 0 has a class of its own and is constructed without arguments. Formats 2 and 4
        // share a template, and their 64 and 32 travel through build's parameter pack to its
        // constructor.
        case ORVA_DFPD:
            if (f == 0) return build<orvaDFPD8<SurfaceTrait<0>, ORVA_DFPD>>(maxWidth, maxHeight, source, dst);
            if (f == 2) return build<orvaDFPD16<SurfaceTrait<2>, ORVA_DFPD>>(maxWidth, maxHeight, source, dst, 64u, 32u);
            if (f == 4) return build<orvaDFPD16<SurfaceTrait<4>, ORVA_DFPD>>(maxWidth, maxHeight, source, dst, 64u, 32u);
            orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 68);
        // There is no class for format 0 here, so an 8-bit source that works with the other two
        // algorithms is refused as an unsupported surface.
        case ORVA_MG:
            if (f == 2) return build<orvaMG16<SurfaceTrait<2>, ORVA_MG>>(maxWidth, maxHeight, source, dst);
            if (f == 4) return build<orvaMG16<SurfaceTrait<4>, ORVA_MG>>(maxWidth, maxHeight, source, dst);
            orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 75);
        default:
            orvaRaise(ORVA_INVALID_VALUE, "frontend", 77);
    }
}

ORVA_API orvaStatus_t orvaDebayerCreate(orvaDebayerHandle_t* handle, orvaDebayerType_t debayerType,
                                        unsigned maxWidth, unsigned maxHeight,
                                        orvaDeviceSurfaceBufferHandle_t srcBuffer,
                                        orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return tracedCreate<IDebayer>(
        "Debayer. Create", handle, dstBuffer,
        [&] {
            traceDebayerType(uint32_t(debayerType));
            traceDeviceSurfaceBuffer("source buffer", srcBuffer);
        },
        [&](orvaDeviceSurfaceBuffer*& dst) {
            // The raw pointer is wrapped at once, so ownership is never left open on the way back
            // to tracedCreate. dst is a reference, and its address goes down to init.
            return std::unique_ptr<IDebayer>(
                createDebayerComponent(uint32_t(debayerType), maxWidth, maxHeight, srcBuffer, &dst));
        });
}

ORVA_API orvaStatus_t orvaDebayerChangeSrcBuffer(orvaDebayerHandle_t handle,
                                                 orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return tracedChangeSrcBuffer("Debayer. Change source buffer", handle, srcBuffer);
}

ORVA_API orvaStatus_t orvaDebayerTransform(orvaDebayerHandle_t handle, orvaBayerPattern_t pattern,
                                           unsigned width, unsigned height) {
    // The arguments are traced before the handle is resolved, so they have already been passed to
    // the trace when the lookup or the transform raises.
    return tracedProcess("Debayer. Transform", [&] {
        traceParamPointer("handle", handle);
        traceBayerPattern("bayer pattern", uint32_t(pattern));
        traceParamUInt("width", width);
        traceParamUInt("height", height);
        componentOf<IDebayer>(handle)->transform(uint32_t(pattern), width, height);
    });
}

ORVA_API orvaStatus_t orvaDebayerGetAllocatedGpuMemorySize(orvaDebayerHandle_t handle,
                                                           unsigned* allocatedGpuSize) {
    return componentGetAllocatedGpuMemorySize(handle, allocatedGpuSize);
}

ORVA_API orvaStatus_t orvaDebayerDestroy(orvaDebayerHandle_t handle) {
    return tracedDestroy("Debayer. Destroy", "Debayer", handle);
}

