// The resizer's creation, warm-up and transform.
#include "resizer.h"

#include <cmath>

#include "core/orvaexception.h"
#include "core/streamglobal.h"
#include "core/trace.h"
#include "resizeKernel.h"

namespace {

// Every field but the pitch alignment.
void takeLayout(orvaDeviceSurfaceBuffer& to, const orvaDeviceSurfaceBuffer& from) {
    // The whole-record assignment would overwrite the alignment too, so it is kept aside and put
    // back.
    const uint32_t alignment = to.pitchAlignment;
    to = from;
    to.pitchAlignment = alignment;
}

[[noreturn]] void fail(uint32_t status, const char* message, uint32_t line) {
    traceLine(message);
    orvaRaise(status, "resizer", line);
}

uint32_t roundUp4(uint64_t n) { return uint32_t((n + 3) / 4 * 4); }

ResizeImageView viewOf(const orvaDeviceSurfaceBuffer& s, uint8_t* plane) {
    return ResizeImageView{s.width, s.height, s.pitch, plane};
}

}  // namespace

template <class Trait>
orvaResizer<Trait>::~orvaResizer() {
    // Both records were made by init. The application's pointer from dstBuffer refers to the first
    // one and is dead from here on.
    delete destination;
    delete ownDestination;
    plan.reset();
}

template <class Trait>
void orvaResizer<Trait>::planMemory() {
    // Sized for the largest destination, so a transform never has to allocate. It reads the two
    // maximum members, which init must set before it calls allocate.
    const uint64_t bytes = surfaceImageBytes(Trait::format, maxDstWidth_, maxDstHeight_);
    reserve(memSpace, outputBuffer, bytes);
}

template <class Trait>
void orvaResizer<Trait>::init(uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t maxDstWidth,
                              uint32_t maxDstHeight, double maxScale, float, float, orvaDeviceSurfaceBuffer* src,
                              orvaDeviceSurfaceBuffer** dstBuffer) {
    checkSizeMatches(src->maxWidth, maxSrcWidth, src->maxHeight, maxSrcHeight, ORVA_INVALID_SIZE, "resizer", 37,
                     41);
    // Bytes a pixel of one plane: a planar format counts one channel, a packed one all of them, so
    // packed RGB of 1 byte a channel gives 3.
    constexpr unsigned E = Trait::planar ? Trait::bytesPerChannel : Trait::bytesPerChannel * Trait::channels;
    maxScaleFactor = maxScale;
    // The plan's lower limit lies about 1% under the exact ratio, so rounding cannot refuse a
    // resize at the limit: maxScale 4 gives 1 / 4.04, about 0.2475.
    plan.reset(new ResizePlan(maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight, 1.0 / (maxScale * 1.01)));
    plan->template allocate<E>(maxScale);

    destination = new orvaDeviceSurfaceBuffer(maxDstWidth, maxDstHeight, Trait::format);
    ownDestination = new orvaDeviceSurfaceBuffer(maxDstWidth, maxDstHeight, Trait::format);
    source = src;
    maxDstWidth_ = maxDstWidth;
    maxDstHeight_ = maxDstHeight;
    allocate(libraryTraceHandle());
    // The buffer's address is taken after the allocation. Both records share it: one is handed out
    // and altered by transforms, the other keeps the original layout for restoring.
    destination->memory = outputBuffer;
    ownDestination->memory = outputBuffer;

    // Warm-up: the source's first (at most) 100 x 100 pixels, waited for.
    const double scale = maxScale > 2.0 ? 0.5 : 1.0 / maxScale;
    // With maxScale 4 the scale is 0.5, and a 100 x 100 area becomes 50 x 50. The minimum with the
    // destination's size keeps an enlarging warm-up inside the output buffer.
    const uint32_t w0 = std::min(maxSrcWidth, 100u), h0 = std::min(maxSrcHeight, 100u);
    const uint32_t W0 = std::min(uint32_t(double(w0) * scale), destination->width);
    const uint32_t H0 = std::min(uint32_t(double(h0) * scale), destination->height);
    const ResizeImageView s{w0, h0, roundUp4(uint64_t(E) * w0), src->data()};
    const ResizeImageView d{W0, H0, roundUp4(uint64_t(E) * W0), destination->data()};
    launchResizePipeline<Trait::format>(*plan, s, d, scale, scale);
    // The pipeline only queues its work, so a failure on the device shows up at this wait, before
    // dstBuffer is written.
    const gpurt::Error waited = gpurt::deviceSynchronize();
    if (waited != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "resizer", 80, waited, "cudaDeviceSynchronize");
    *dstBuffer = destination;
}

template <class Trait>
void orvaResizer<Trait>::runPlanes(const orvaDeviceSurfaceBuffer& src, const orvaDeviceSurfaceBuffer& dst,
                                   double scaleX, double scaleY) {
    // The planes of a planar format share lengths and scales, so the weights generated for the
    // first plane serve the other two.
    launchResizePipeline<Trait::format>(*plan, viewOf(src, src.data()), viewOf(dst, dst.data()), scaleX, scaleY);
    if constexpr (Trait::planar) {
        launchResizePipeline<Trait::format>(*plan, viewOf(src, src.plane1()), viewOf(dst, dst.plane1()), scaleX,
                                            scaleY);
        launchResizePipeline<Trait::format>(*plan, viewOf(src, src.plane2()), viewOf(dst, dst.plane2()), scaleX,
                                            scaleY);
    }
}

template <class Trait>
uint32_t orvaResizer<Trait>::transform(uint32_t resizeType, uint32_t width, uint32_t height, uint32_t resizedWidth,
                                       uint32_t resizedHeight) {
    traceDeviceSurfaceBuffer("source buffer", source);
    if (resizeType != 1) fail(ORVA_INVALID_VALUE, "Unsupported algorithm", 141);
    checkSizeMatches(width, source->width, height, source->height, ORVA_INVALID_SIZE, "resizer", 146, 150);
    traceLine("Resize Transform");
    // Equal size, or equal width with height 0: no pixel is copied. The destination takes the
    // source's layout and memory, so later changes to the source's pixels show in it.
    if (resizedWidth == width && (resizedHeight == 0 || resizedHeight == height)) {
        takeLayout(*destination, *source);
        return height;
    }
    traceLine("Resize Transformation Path");
    const double scaleX = double(resizedWidth) / double(width);
    // Rounds to the nearest row: 1920 x 1080 to width 1280 gives 720.5, cut to 720.
    if (resizedHeight == 0) resizedHeight = uint32_t(double(height) * scaleX + 0.5);
    // An earlier call of equal size may have left the destination on the source's memory; without
    // this the resize would write over its own input. It must come before setSize, since it
    // replaces the sizes as well.
    takeLayout(*destination, *ownDestination);
    destination->setSize(resizedWidth, resizedHeight);
    // Source over destination, so shrinking gives ratios above 1: 1920 to 640 is 3 and is refused
    // when the limit is 2.
    if (double(width) / double(resizedWidth) > maxScaleFactor || double(height) / double(resizedHeight) > maxScaleFactor)
        fail(ORVA_INVALID_SIZE, "Current scale factor exceeds max scale factor", 189);
    // The minimum of 32 applies to real resizes only; an equal-size call has already returned.
    if (resizedWidth < 32) fail(ORVA_INVALID_VALUE, "Output image width less than minimal width of component", 194);
    if (resizedHeight < 32)
        fail(ORVA_INVALID_VALUE, "Output image height less than minimal height of component", 198);
    // The vertical scale comes from the final, rounded height, so it can differ slightly from
    // scaleX even when the aspect ratio is kept.
    runPlanes(*source, *destination, scaleX, double(resizedHeight) / double(height));
    return resizedHeight;
}

template <class Trait>
void orvaResizer<Trait>::getAllocatedGpuMemorySize(uint32_t* bytes) {
    *bytes = allocatedSize + (plan ? static_cast<uint32_t>(plan->memory.size) : 0u);
}

template <class Trait>
void orvaResizer<Trait>::attachWithSize(uint32_t width, uint32_t height, orvaDeviceSurfaceBuffer* newSource) {
    checkSizeMatches(newSource->width, width, newSource->height, height, ORVA_INVALID_SIZE, "resizer", 98, 102);
    checkSizeMatches(newSource->width, source->width, newSource->height, source->height, ORVA_INVALID_SIZE, "resizer",
                     107, 111);
    // Replaced only after both checks, so the attached source and the new one have the same
    // current size.
    source = newSource;
}

// These instantiations and the cases of createResizerComponent list the same formats; a new format
// needs an entry in both.
template class orvaResizer<SurfaceTrait<0>>;
template class orvaResizer<SurfaceTrait<2>>;
template class orvaResizer<SurfaceTrait<4>>;
template class orvaResizer<SurfaceTrait<5>>;
template class orvaResizer<SurfaceTrait<13>>;
template class orvaResizer<SurfaceTrait<14>>;

std::unique_ptr<IResizer> createResizerComponent(uint32_t format) {
    switch (format) {
        case 0: return std::make_unique<orvaResizer<SurfaceTrait<0>>>();
        case 2: return std::make_unique<orvaResizer<SurfaceTrait<2>>>();
        case 4: return std::make_unique<orvaResizer<SurfaceTrait<4>>>();
        case 5: return std::make_unique<orvaResizer<SurfaceTrait<5>>>();
        case 13: return std::make_unique<orvaResizer<SurfaceTrait<13>>>();
        case 14: return std::make_unique<orvaResizer<SurfaceTrait<14>>>();
        default: return nullptr;
    }
}
