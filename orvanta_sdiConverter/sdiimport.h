// SDI import components: one frame of an SDI or video layout, from host or
// device memory, into the component's RGB destination surface.
#pragma once

#include <cstdint>
#include <memory>

#include "component.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta/orva_sdi_types.h"
#include "ycbcrdevicebufferbase.h"

class SDIImportBase : public BaseComponent {
public:
    // Own part of each class first, then the common part: size limits, the
    // destination surface (written to *outDst) and the one allocation.
    virtual void init(bool hostSource, uint32_t code, uint32_t maxWidth, uint32_t maxHeight,
                      orvaDeviceSurfaceBuffer** outDst);
    virtual void copy3(const orvaChannelDescriptor_t* y, const orvaChannelDescriptor_t* u,
                       const orvaChannelDescriptor_t* v);
    virtual void copy(const void* src, uint32_t width, uint32_t height) = 0;

    orvaDeviceSurfaceBuffer* destination() const { return destination_.get(); }

protected:
    void planMemory() override;
    // Host-source staging, reserved before the destination.
    virtual void planStaging() {}
    // Frame size against the destination's maximum.
    void checkFrameSize(uint32_t width, uint32_t height, const char* file, uint32_t lineW, uint32_t lineH) const;
    void setDestinationSize(uint32_t width, uint32_t height);

    bool hostSource_ = false;
    uint32_t code_ = 0;
    std::unique_ptr<orvaDeviceSurfaceBuffer> destination_;
};

// Planar 4:4:4 and planar or semi-planar 4:2:0: staged planes and Copy3.
class YCbCrPlanarImport : public SDIImportBase {
public:
    void copy(const void* src, uint32_t width, uint32_t height) override;
    void copy3(const orvaChannelDescriptor_t* y, const orvaChannelDescriptor_t* u,
               const orvaChannelDescriptor_t* v) override;

protected:
    void planStaging() override;
    uint32_t bytesPerSample() const;
    bool hasThirdPlane() const;
    virtual bool is420() const = 0;

    std::unique_ptr<YCbCrDeviceBufferBase> staging_;
};

class YCbCr420Import : public YCbCrPlanarImport {
public:
    void init(bool hostSource, uint32_t code, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer** outDst) override;

protected:
    bool is420() const override { return true; }
};

class YCbCr444Import : public YCbCrPlanarImport {
public:
    void init(bool hostSource, uint32_t code, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer** outDst) override;

protected:
    bool is420() const override { return false; }
};

class YCbCr422Import : public SDIImportBase {
public:
    void init(bool hostSource, uint32_t code, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer** outDst) override;
    void copy(const void* src, uint32_t width, uint32_t height) override;

protected:
    void planStaging() override;
    DeviceBuffer<uint8_t> staging_;
    uint32_t stagingPitch_ = 0;
};

class RGBAImport : public SDIImportBase {
public:
    void copy(const void* src, uint32_t width, uint32_t height) override;

protected:
    void planStaging() override;
    DeviceBuffer<uint8_t> staging_;
    uint32_t stagingPitch_ = 0;
};

// The component of the class for code (0..24), initialised; a code outside
// 0..24 raises 17 with the caller's source location.
std::unique_ptr<SDIImportBase> createSDIImport(bool hostSource, uint32_t code, uint32_t maxWidth,
                                               uint32_t maxHeight, orvaDeviceSurfaceBuffer** outDst,
                                               const char* file, uint32_t line);
