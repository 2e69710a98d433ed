// The debayer component: common part of the three demosaic algorithms
// (argument checks, destination surface, the padded source with its
// mirrored border as the kernels read it, memory plan).  Each algorithm
// adds its kernel launches.
#pragma once

#include <cstdint>

#include "bayertraits.h"
#include "core/appron.h"
#include "core/component.h"
#include "core/memspace.h"
#include "core/orvadevicesurfacebuffer.h"
#include "core/orvaexception.h"
#include "core/surfaceformat.h"
#include "core/trace.h"
#include "orvanta/orva_debayer_types.h"

// Image descriptor handed from the transform to an algorithm's launches.
struct DebayerImageDesc {
    uint32_t width;   // pixels
    uint32_t height;  // rows
    uint32_t pitch;   // bytes
    uint8_t* data;
    uint8_t* plane0;
    uint8_t* plane1;
    uint8_t* plane2;
};

class IDebayer : public virtual IAttachable {
public:
    virtual void init(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source,
                      orvaDeviceSurfaceBuffer** destination) = 0;
    virtual void transform(uint32_t pattern, uint32_t width, uint32_t height) = 0;
};

inline uint64_t align128(uint64_t v) { return (v + 127) & ~uint64_t(127); }

template <class Trait>
struct DebayerOutput;
template <>
struct DebayerOutput<SurfaceTrait<0>> { static constexpr uint32_t format = 5; };
template <>
struct DebayerOutput<SurfaceTrait<2>> { static constexpr uint32_t format = 13; };
template <>
struct DebayerOutput<SurfaceTrait<4>> { static constexpr uint32_t format = 14; };

template <class Trait, int M>
class orvaDebayer : public IDebayer, public AttachableComponent {
public:
    // Width of the mirrored border around the image in the padded copy.
    static constexpr uint32_t apron = M == ORVA_HQLI ? 2 : (M == ORVA_DFPD ? 6 : 12);
    static constexpr uint32_t outputFormat = DebayerOutput<Trait>::format;
    static constexpr uint32_t sampleBytes = Trait::bytesPerChannel;
    using Sample = typename Trait::sample_t;

    orvaDebayer() : AttachableComponent(nullptr) {}
    ~orvaDebayer() override {
        delete destination_;
        releaseInDestructor(pinned_);
    }

    void init(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* src,
              orvaDeviceSurfaceBuffer** dst) override {
        checkMaxComponentSize(maxWidth, maxHeight, "debayer", 45, 49);
        checkSizeMatches(src->maxWidth, maxWidth, src->maxHeight, maxHeight, ORVA_INVALID_VALUE, "debayer", 54, 58);
        if (maxHeight < 64) fail(ORVA_INVALID_SIZE, "Output image height less than minimal height of component", 63);
        if (maxWidth < 64) fail(ORVA_INVALID_SIZE, "Output image width less than minimal width of component", 67);

        source = src;
        destination_ = new orvaDeviceSurfaceBuffer(src->maxWidth, src->maxHeight, outputFormat);
        destination_->pitchAlignment = 4;
        *dst = destination_;

        paddedWidth_ = uint64_t(maxWidth) + 2 * apron + 1;
        paddedPitch_ = align128(paddedWidth_ * sampleBytes);
        paddedHeight_ = uint64_t(maxHeight) + 2 * apron + 1;
        paddedRows_ = (paddedHeight_ + 31) & ~uint64_t(31);
        paddedBytes_ = paddedPitch_ * paddedRows_;
        // The padded copy must be addressable by the 32-bit sizes of the plan.
        if (paddedBytes_ > UINT32_MAX) fail(ORVA_INVALID_SIZE, "MaxWidth exceeds max component width", 72);

        allocate(libraryTraceHandle());
        pinned_.allocate();
    }

    void transform(uint32_t pattern, uint32_t width, uint32_t height) override {
        traceDeviceSurfaceBuffer("source buffer", source);
        checkSizeMatches(width, source->width, height, source->height, ORVA_INVALID_SIZE, "debayer", 158, 162);
        // Frames smaller than the border get it by repeated mirroring (the
        // padded copy reads nothing outside the image); an empty frame has
        // nothing to demosaic.
        if (width == 0) fail(ORVA_INVALID_SIZE, "Output image width less than minimal width of component", 165);
        if (height == 0) fail(ORVA_INVALID_SIZE, "Output image height less than minimal height of component", 167);
        const BayerTraits phase = bayerTraits(pattern);
        destination_->setSize(width, height);

        const uint32_t sx = hostShiftX(phase), sy = hostShiftY(phase);
        const uint64_t W = uint64_t(width) + 2 * apron + sx;
        const uint64_t H = uint64_t(height) + 2 * apron + sy;
        const uint64_t P = align128(W * sampleBytes);
        uint8_t* paddedData = padded_.data();
        // The kernels read the padded image straight from the source: blocks
        // inside the image read its rows, blocks at an edge mirror the rows
        // they need into their own tiles.  The padded buffer keeps its place
        // in the plan.
        image_ = MirroredImage<Sample>{reinterpret_cast<const Sample*>(source->data()),
                                       source->pitch / sampleBytes,
                                       int64_t(width),
                                       int64_t(height),
                                       int64_t(apron + sx),
                                       int64_t(apron + sy),
                                       int64_t(W),
                                       int64_t(H)};

        DebayerImageDesc srcDesc{uint32_t(W), uint32_t(H), uint32_t(P), paddedData, nullptr, nullptr, nullptr};
        uint8_t* d = destination_->data();
        DebayerImageDesc dstDesc{width, height, destination_->pitch, d, d, destination_->plane1(),
                                 destination_->plane2()};
        runKernels(pattern, &srcDesc, &dstDesc);
    }

    orvaDeviceSurfaceBuffer* destinationSurface() const { return destination_; }
    uint64_t paddedBytes() const { return paddedBytes_; }

protected:
    virtual void runKernels(uint32_t pattern, const DebayerImageDesc* src, const DebayerImageDesc* dst) = 0;

    void planMemory() override {
        reserve(memSpace, padded_, paddedBytes_);
        destination_->placeIn(memSpace);
    }

    static uint32_t hostShiftX(const BayerTraits& p) {
        if (M == ORVA_MG) return 0;
        if (M == ORVA_DFPD && Trait::format != 0) return 0;
        return p.x;
    }
    static uint32_t hostShiftY(const BayerTraits& p) { return M == ORVA_MG ? 0 : p.y; }

    [[noreturn]] static void fail(uint32_t status, const char* message, uint32_t line) {
        traceLine(message);
        orvaRaise(status, "debayer", line);
    }

    // The padded source of the current transform, as the kernels read it.
    MirroredImage<Sample> image_;
    uint64_t paddedWidth_ = 0, paddedPitch_ = 0, paddedHeight_ = 0, paddedRows_ = 0, paddedBytes_ = 0;
    DeviceBuffer<uint8_t> padded_;
    PinnedMemSpace pinned_;
    orvaDeviceSurfaceBuffer* destination_ = nullptr;
};

// Built by orvaDebayerCreate: the implementation class for the algorithm and
// the source format, initialised.  dst receives the destination surface.
IDebayer* createDebayerComponent(uint32_t debayerType, uint32_t maxWidth, uint32_t maxHeight,
                                 orvaDeviceSurfaceBuffer* source, orvaDeviceSurfaceBuffer** dst);
