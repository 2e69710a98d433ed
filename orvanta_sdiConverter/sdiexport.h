// SDI export components: the current image of an RGB source surface into one
// frame of an SDI or video layout in host or device memory.
#pragma once

#include <cstdint>
#include <memory>

#include "component.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta/orva_sdi_types.h"
#include "ycbcrdevicebufferbase.h"

class SDIExportBase : public AttachableComponent {
public:
    explicit SDIExportBase(orvaDeviceSurfaceBuffer* src) : AttachableComponent(src) {}

    // Own part of each class first, then the common part: size limits, the
    // source check and the one allocation.
    virtual void init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
                      uint32_t maxHeight, orvaDeviceSurfaceBuffer* src);
    virtual void copy3(orvaChannelDescriptor_t* y, orvaChannelDescriptor_t* u, orvaChannelDescriptor_t* v);
    virtual void copy(void* dst, uint32_t* width, uint32_t* height) = 0;

protected:
    // Runs after the source check, before the allocation.
    virtual void checkParameters() {}
    void checkMaxSize(uint32_t maxWidth, uint32_t maxHeight, const orvaDeviceSurfaceBuffer* src, const char* file,
                      uint32_t lineW, uint32_t lineH) const;

    bool hostDestination_ = false;
    uint32_t code_ = 0;
};

// 4:4:4 and 4:2:0: staged planes and the significant bits of the source.
class YCbCrExportBase : public SDIExportBase {
public:
    using SDIExportBase::SDIExportBase;
    void init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
              uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) override;

protected:
    void planMemory() override;
    void checkParameters() override;
    // Staging planes at the current frame size; the addresses the kernel
    // writes (staging or the caller's buffer).
    void framePlanes(void* dst, uint8_t** planes);
    // Packs the staged planes into the caller's host buffer.
    void copyPlanesToHost(void* dst);

    uint32_t sourceBits_ = 0;
    std::unique_ptr<YCbCrDeviceBufferBase> staging_;
};

class YCbCr444Export : public YCbCrExportBase {
public:
    using YCbCrExportBase::YCbCrExportBase;
    void init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
              uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) override;
    void copy(void* dst, uint32_t* width, uint32_t* height) override;
    void copy3(orvaChannelDescriptor_t* y, orvaChannelDescriptor_t* u, orvaChannelDescriptor_t* v) override;

private:
    void launch(uint8_t** planes, uint32_t dstPitch);
};

class YCbCr420Export : public YCbCrExportBase {
public:
    using YCbCrExportBase::YCbCrExportBase;
    void init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
              uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) override;
    void copy(void* dst, uint32_t* width, uint32_t* height) override;
    void copy3(orvaChannelDescriptor_t* y, orvaChannelDescriptor_t* u, orvaChannelDescriptor_t* v) override;
};

// Packed layouts written without row padding.
class PackedExportBase : public SDIExportBase {
public:
    using SDIExportBase::SDIExportBase;

protected:
    void planMemory() override;
    // Kernel target, launch, and for a host destination the copy back.
    void copyFrame(void* dst, uint32_t* width, uint32_t* height, uint32_t bytesPerPixel);
    virtual void launch(void* target, uint32_t targetPitch, uint32_t width, uint32_t height) = 0;

    DeviceBuffer<uint8_t> staging_;
    uint64_t stagingBytes_ = 0;
};

class YCbCr422Export : public PackedExportBase {
public:
    using PackedExportBase::PackedExportBase;
    void init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
              uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) override;
    void copy(void* dst, uint32_t* width, uint32_t* height) override;

protected:
    void launch(void* target, uint32_t targetPitch, uint32_t width, uint32_t height) override;
};

class RGBAExport : public PackedExportBase {
public:
    using PackedExportBase::PackedExportBase;
    void init(bool hostDestination, uint32_t code, const uint32_t* staticParameters, uint32_t maxWidth,
              uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) override;
    void copy(void* dst, uint32_t* width, uint32_t* height) override;

protected:
    void launch(void* target, uint32_t targetPitch, uint32_t width, uint32_t height) override;
    uint32_t alpha_ = 0;
};

// The component of the class for code, initialised; a code outside 0..24
// raises 17 with the caller's source location.
std::unique_ptr<SDIExportBase> createSDIExport(bool hostDestination, uint32_t code, const uint32_t* staticParameters,
                                               uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* src,
                                               const char* file, uint32_t line);
