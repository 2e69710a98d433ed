// A small component on the bases with its exports written through the
// frame, as a component family writes them.
#pragma once

#include <memory>

#include "component.h"
#include "frame.h"
#include "streamglobal.h"
#include "trace.h"

namespace testcomponent {

// Supplies a minimal component and the four exports that create, run, re-source and destroy it.
// testCreate builds a TestComponent inside tracedCreate and hands out its dst as the destination
// surface. Later calls turn the handle back into an ITestComponent and work on that same object.
// The destination and the scratch buffer share the component's memSpace, planned in planMemory.
class ITestComponent : public virtual IAttachable {
public:
    virtual void process(uint32_t width) = 0;
};

// A component with a destination surface of its source's format and a
// scratch buffer of extraBytes.
class TestComponent : public ITestComponent, public AttachableComponent {
public:
    TestComponent(orvaDeviceSurfaceBuffer* src, uint32_t maxWidth, uint32_t maxHeight, uint64_t extraBytes)
        : AttachableComponent(src), dst(maxWidth, maxHeight, src->surfaceFmt), extra(extraBytes) {
        // Called from this constructor's body, where dst and extra are already set and a virtual
        // call reaches this class's planMemory. From the base constructor it would do neither.
        allocate(libraryTraceHandle());
    }
    void process(uint32_t width) override {
        // Only the width varies; the height stays at its maximum. A width above the maximum raises
        // ORVA_INVALID_SIZE before any launch.
        dst.setSize(width, dst.maxHeight);
        uint8_t* p = dst.data();
        // The kernel captures the plain address by value, so it holds no reference to this call's
        // locals.
        launchKernel("TestKernel", gpurt::Dim3(1), gpurt::Dim3(1), [p](const gpurt::ThreadIdx&) { p[0] = 1; });
    }

    orvaDeviceSurfaceBuffer dst;
    DeviceBuffer<uint8_t> scratch;

protected:
    void planMemory() override {
        dst.placeIn(memSpace);
        reserve(memSpace, scratch, extra);
    }

private:
    uint64_t extra;
};

// The component's exports, as a component family writes them.
inline orvaStatus_t testCreate(void** handle, uint32_t maxWidth, uint32_t maxHeight, uint64_t extra,
                        orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBufferHandle_t* dst) {
    return tracedCreate<ITestComponent>(
        "Test. Create", handle, dst,
        [&] {
            traceParamInt("max width", static_cast<int32_t>(maxWidth));
            traceDeviceSurfaceBuffer("source buffer", src);
        },
        [&](orvaDeviceSurfaceBuffer*& d) {
            // Runs before anything is built: 65535 passes, 65536 raises.
            if (maxWidth > 65535) orvaRaise(ORVA_INVALID_SIZE, "testcomponent", 1);
            auto c = std::make_unique<TestComponent>(src, maxWidth, maxHeight, extra);
            // The destination points into the component, so it's valid only as long as the
            // component lives. Returning the unique_ptr moves ownership, not the object.
            d = &c->dst;
            return c;
        });
}
inline orvaStatus_t testProcess(void* handle, uint32_t width) {
    return tracedProcess("Test. Transform", [&] {
        traceParamPointer("handle", handle);
        traceParamInt("width", static_cast<int32_t>(width));
        // The lookup happens inside the traced body, so a bad handle comes back as a status and
        // not as an exception.
        componentOf<ITestComponent>(handle)->process(width);
    });
}
inline orvaStatus_t testChange(void* handle, orvaDeviceSurfaceBuffer* src) {
    return tracedChangeSrcBuffer("Test. Change source buffer", handle, src);
}
inline orvaStatus_t testDestroy(void* handle) { return tracedDestroy("Test. Destroy", "Test", handle); }

}  // namespace testcomponent
