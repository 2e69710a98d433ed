// The surface converter: bit depth, channel select, RGB to gray, gray to RGB
// and Bayer to RGB conversions of a source surface into a destination.
#pragma once

#include <cstdint>
#include <memory>

#include "component.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta/orva_convert_types.h"

class ISurfaceConverter : public virtual IAttachable {
public:
    virtual void init(uint32_t converterType, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
                      orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) = 0;
    virtual void transform(const void* parameters, uint32_t width, uint32_t height) = 0;
};

class SurfaceConverterBase : public virtual ISurfaceConverter, public AttachableComponent {
public:
    SurfaceConverterBase() : AttachableComponent(nullptr) {}
    ~SurfaceConverterBase() override;

    // Runs the common part with the source's format as the destination's.
    void init(uint32_t converterType, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) override;
    // attach after checking the new source's maximum size against width, height.
    virtual void attachWithSize(uint32_t width, uint32_t height, orvaDeviceSurfaceBuffer* newSource);

    uint32_t converterType = 0;
    orvaDeviceSurfaceBuffer* destination = nullptr;  // owned

protected:
    void initBase(uint32_t dstFormat, uint32_t type, uint32_t maxWidth, uint32_t maxHeight,
                  orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst);
    void planMemory() override;
    void reserveDestination();
    // Common first steps of every transform: trace the source, compare the
    // size with its current size (9 at file, widthLine / heightLine), set the
    // destination's current size.
    void beginTransform(uint32_t width, uint32_t height, const char* file, uint32_t widthLine, uint32_t heightLine);
};

class orvaBitDepthConverter : public SurfaceConverterBase {
public:
    void init(uint32_t converterType, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) override;
    void transform(const void* parameters, uint32_t width, uint32_t height) override;
};

class orvaSelectChannel : public SurfaceConverterBase {
public:
    void init(uint32_t converterType, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) override;
    void transform(const void* parameters, uint32_t width, uint32_t height) override;

    orvaChannelType_t channel = ORVA_CHANNEL_R;

protected:
    void planMemory() override;
};

class orvaRgbToGray : public SurfaceConverterBase {
public:
    void init(uint32_t converterType, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) override;
    void transform(const void* parameters, uint32_t width, uint32_t height) override;

    orvaRgbToGrayscale_t coefficients{};

protected:
    void planMemory() override { reserveDestination(); }
};

class GrayToRgb : public SurfaceConverterBase {
public:
    void init(uint32_t converterType, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) override;
    void transform(const void* parameters, uint32_t width, uint32_t height) override;

protected:
    void planMemory() override { reserveDestination(); }
};

class BayerToRgb : public SurfaceConverterBase {
public:
    void init(uint32_t converterType, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer*& dst) override;
    void transform(const void* parameters, uint32_t width, uint32_t height) override;

    orvaBayerPattern_t pattern = ORVA_BAYER_NONE;

protected:
    void planMemory() override { reserveDestination(); }
};

// Gray (0, 2, 4) and colour (5, 13, 14) formats of 8, 12 and 16 bits a
// channel; any other depth gives the 8-bit format.
uint32_t grayFormatOfDepth(uint32_t bits);
uint32_t colourFormatOfDepth(uint32_t bits);

// Destination format of a bit-depth conversion, and whether a kernel exists
// for the pair.
uint32_t bitDepthDestinationFormat(uint32_t srcFormat, uint32_t bitsPerChannel);
bool bitDepthPairSupported(uint32_t srcFormat, uint32_t dstFormat);

// The factory behind orvaSurfaceConverterCreate.
std::unique_ptr<ISurfaceConverter> createSurfaceConverterComponent(uint32_t type, const void* staticParameters,
                                                                     uint32_t maxWidth, uint32_t maxHeight,
                                                                     orvaDeviceSurfaceBuffer* src,
                                                                     orvaDeviceSurfaceBuffer*& dst);
