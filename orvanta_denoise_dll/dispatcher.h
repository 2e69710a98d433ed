// The component behind a denoise handle: one device allocation holding the
// destination image and the float work area, and the denoise pipeline for
// whole images and for the stacked planes of a Bayer mosaic.
#pragma once

#include <cstdint>
#include <memory>

#include "component.h"
#include "orvanta_denoise.h"

class Dispatcher : public AttachableComponent {
public:
    explicit Dispatcher(orvaDeviceSurfaceBuffer* source) : AttachableComponent(source) {}
    ~Dispatcher() override;

    void transform(const denoise_parameters_t* parameters, uint32_t width, uint32_t height);
    void transformBayerPlanes(const denoise_parameters_t* parameters, uint32_t width, uint32_t height);
    // The pipeline of one image of width x height: colour stage, per plane
    // forward transform, shrinking and inverse transform, inverse colour
    // stage.  Null source and destination planes 1 and 2 for one-plane images.
    void denoisePlanes(const denoise_parameters_t& parameters, const uint8_t* const src[3], uint8_t* const dst[3],
                       uint32_t width, uint32_t height);

    const orvaDeviceSurfaceBuffer* destination() const { return dstBuffer.get(); }
    // Floats of the work area for a source of the given size and channels.
    static uint64_t workAreaFloats(uint32_t maxWidth, uint32_t maxHeight, uint32_t channels);

    denoise_static_parameters_t staticParameters{};
    float* planes[3] = {nullptr, nullptr, nullptr};
    float* coefficients = nullptr;
    float* sparePlane = nullptr;
    float* quarterPlane = nullptr;
    DeviceBuffer<float> workArea;
    std::unique_ptr<orvaDeviceSurfaceBuffer> dstBuffer;

protected:
    void planMemory() override;
};

// The level count used for an image: the request reduced while
// 2^L >= 2 * max(width, height).
int32_t reducedLevels(int32_t levels, uint32_t width, uint32_t height);

// Geometry of the four planes of a Bayer mosaic stacked in one surface.
struct BayerStack {
    uint32_t planeWidth;    // pw
    uint32_t evenRows;      // e: rows of the first two planes
    uint32_t oddRows;       // d: rows of the last two planes
    uint32_t evenPadding;   // pe
    uint32_t oddPadding;    // pd
    uint64_t stackHeight;   // S
    uint64_t rowOffset[4];  // first row of each plane
};
BayerStack bayerStack(uint32_t width, uint32_t height);

// Builds the component for createDispatcher's steps 2 to 7; dst receives
// the destination record (owned by the component).
std::unique_ptr<Dispatcher> createDispatcher(const denoise_static_parameters_t* staticParameters, uint32_t maxWidth,
                                             uint32_t maxHeight, orvaDeviceSurfaceBuffer* source,
                                             orvaDeviceSurfaceBuffer*& dst);
