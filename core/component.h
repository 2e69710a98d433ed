// Component bases: the common memory plan with its one device allocation,
// and the replaceable source surface.
#pragma once

#include <cstdint>

#include "handlesignature.h"
#include "memspace.h"
#include "orvadevicesurfacebuffer.h"

struct TraceHandle;

class IAllocatable {
public:
    virtual void getAllocatedGpuMemorySize(uint32_t* bytes) = 0;
    virtual ~IAllocatable() = default;
};

class IAttachable : public virtual IAllocatable {
public:
    // Implements every ChangeSrcBuffer export.
    virtual void attach(orvaDeviceSurfaceBuffer* newSource, TraceHandle& trace) = 0;
};

class BaseComponent : public virtual IAllocatable {
public:
    // Plans the buffers, makes the one device allocation (traced), then
    // runs onAllocated.  Called once by each component's construction.
    virtual void allocate(TraceHandle& trace);
    void getAllocatedGpuMemorySize(uint32_t* bytes) override { *bytes = allocatedSize; }
    ~BaseComponent() override;  // releases memSpace; never throws

protected:
    virtual void planMemory() {}
    virtual void onAllocated() {}

public:
    MemSpace memSpace;
    uint32_t allocatedSize = 0;
    // Set when a release in a destructor failed; Destroy then reports 14
    // after finishing the destruction.
    static thread_local bool releaseFailed;
};

// Releases a space from a destructor: a failing free never leaves it, it
// sets BaseComponent::releaseFailed instead.  For every owner of a space
// (components, data-transfer objects, the JPEG decoder's buffer set).
void releaseInDestructor(MemSpace& space) noexcept;
void releaseInDestructor(PinnedMemSpace& space) noexcept;

// The largest maximum width and height a component accepts.
constexpr uint32_t kMaxComponentSize = 65535;

// The maximum-size check of a component's Create: maxWidth above
// kMaxComponentSize traces "MaxWidth exceeds max component width" and raises
// ORVA_INVALID_SIZE from file at widthLine; then maxHeight likewise with
// "MaxHeight exceeds max component height" at heightLine.
void checkMaxComponentSize(uint32_t maxWidth, uint32_t maxHeight, const char* file, uint32_t widthLine,
                           uint32_t heightLine);

// A size that must not exceed a limit: width above maxWidth traces "Input
// width does not match surface width" and raises status from file at
// widthLine, likewise for the height.
void checkSizeWithin(uint32_t width, uint32_t maxWidth, uint32_t height, uint32_t maxHeight, uint32_t status,
                     const char* file, uint32_t widthLine, uint32_t heightLine);

// A size that must equal the expected one: "Input width does not match
// surface width" and status from file at widthLine, likewise for the height.
void checkSizeMatches(uint32_t width, uint32_t expectedWidth, uint32_t height, uint32_t expectedHeight,
                      uint32_t status, const char* file, uint32_t widthLine, uint32_t heightLine);

// The checks of a source change: the new surface must have the current
// one's maxWidth and maxHeight ("Input width/height does not match surface
// width/height", 9) and format ("Unsupported surface format" with
// tracedFormat, 15), raised from file at the given lines.
struct SourceChangeSites {
    const char* file;
    uint32_t widthLine, heightLine, formatLine;
};
void checkSourceChange(const orvaDeviceSurfaceBuffer& current, const orvaDeviceSurfaceBuffer& next,
                       uint32_t tracedFormat, const SourceChangeSites& sites);

class AttachableComponent : public BaseComponent, public virtual IAttachable {
public:
    explicit AttachableComponent(orvaDeviceSurfaceBuffer* src) : source(src) {}
    // Same maxWidth (9, line 22), maxHeight (9, line 26) and format (15, line 31).
    void attach(orvaDeviceSurfaceBuffer* newSource, TraceHandle& trace) override;
    void getAllocatedGpuMemorySize(uint32_t* bytes) override { BaseComponent::getAllocatedGpuMemorySize(bytes); }

    orvaDeviceSurfaceBuffer* source;
};

// Heap record behind the handle of most components.
struct ComponentHandle {
    orvaSignature signature;
    IAllocatable* object = nullptr;  // owned
};
static_assert(sizeof(ComponentHandle) == 16, "signature and pointer");
