// Staging planes of a planar or semi-planar YCbCr frame in a component's
// device memory: the Y plane, then the second plane, then (planar) the third
// plane of the same size, in one block.
#pragma once

#include <cstdint>

#include "memspace.h"

class YCbCrDeviceBufferBase {
public:
    YCbCrDeviceBufferBase(uint32_t maxWidth, uint32_t maxHeight, uint32_t bytesPerSample);
    virtual ~YCbCrDeviceBufferBase() = default;

    virtual uint32_t chromaPitch(uint32_t width) const = 0;
    virtual uint32_t chromaWidth(uint32_t width) const = 0;
    virtual uint32_t chromaHeight(uint32_t height) const = 0;
    virtual uint64_t totalBytes() const = 0;
    virtual bool planar() const = 0;  // has a third plane

    // Sets the current frame; above the planned size raises 9.
    void resize(uint32_t width, uint32_t height);
    // Chroma fields for the planned size, then the block in space.
    void plan(MemSpace& space);

    uint8_t* yPlane() const { return memory.data(); }
    uint8_t* secondPlane() const { return memory.data() + uint64_t(yPitch) * height; }
    uint8_t* thirdPlane() const { return secondPlane() + uint64_t(cPitch) * cHeight; }

    uint32_t maxWidth, maxHeight;
    uint32_t width, cWidth, height, cHeight;
    uint32_t yPitch, cPitch;
    DeviceBuffer<uint8_t> memory;
    uint32_t bytesPerSample;
};

class YCbCr444DeviceBufferPlanar : public YCbCrDeviceBufferBase {
public:
    using YCbCrDeviceBufferBase::YCbCrDeviceBufferBase;
    uint32_t chromaPitch(uint32_t w) const override;
    uint32_t chromaWidth(uint32_t w) const override { return w; }
    uint32_t chromaHeight(uint32_t h) const override { return h; }
    uint64_t totalBytes() const override;
    bool planar() const override { return true; }
};

class YCbCr420DeviceBufferPlanar : public YCbCrDeviceBufferBase {
public:
    using YCbCrDeviceBufferBase::YCbCrDeviceBufferBase;
    uint32_t chromaPitch(uint32_t w) const override;
    uint32_t chromaWidth(uint32_t w) const override { return w / 2; }
    uint32_t chromaHeight(uint32_t h) const override { return h / 2; }
    uint64_t totalBytes() const override;
    bool planar() const override { return true; }
};

// NV12 and P010: the second plane interleaves Cb and Cr, so a chroma row has
// as many samples as a Y row.
class YCbCr420DeviceBufferMixed : public YCbCrDeviceBufferBase {
public:
    using YCbCrDeviceBufferBase::YCbCrDeviceBufferBase;
    uint32_t chromaPitch(uint32_t w) const override;
    uint32_t chromaWidth(uint32_t w) const override { return w; }
    uint32_t chromaHeight(uint32_t h) const override { return uint32_t((uint64_t(h) + 1) / 2); }
    uint64_t totalBytes() const override;
    bool planar() const override { return false; }
};
