// The non-template parts of the exported-call frame.
#include "frame.h"

#include <string>

#include "trace.h"

// Runs the steps shared by exported calls that swap a component's source, destroy it or report its
// memory. The exported functions are noexcept and return a status; their bodies are lambdas,
// handed to a call wrapper, that raise on bad input. A destroy takes the handle out of the
// registry, reads the size for the trace, deletes the component, then its record, and only then
// reports a failed release.
void traceComponentMemory(uint32_t allocatedBytes) {
    if (!traceIsOpen()) return;
    // The shift rounds down: 1536 bytes are traced as 1 KB.
    if (allocatedBytes != 0)
        traceParamInt("allocated component memory, KB", static_cast<int32_t>(allocatedBytes >> 10));
    traceAvailableMemory();
}

orvaStatus_t tracedChangeSrcBuffer(const char* label, const void* handle,
                                   orvaDeviceSurfaceBufferHandle_t src) noexcept {
    return tracedCall(label, [&] {
        traceParamPointer("handle", handle);
        traceDeviceSurfaceBuffer("source buffer", src);
        IAttachable* component = componentOf<IAttachable>(handle);
        // Tested after the handle, so a bad handle is reported first when both are wrong.
        if (!src) orvaRaise(ORVA_INVALID_VALUE, "frame", 22);
        component->attach(src, libraryTraceHandle());
    });
}

namespace {
// The steps of a Destroy after its label line.
void destroyComponentHandle(const char* name, void* handle, bool traceHandle) {
    if (traceHandle) traceParamPointer("handle", handle);
    // Taken out of the registry first: of two racing destroys of one
    // handle only one gets past this line.
    if (!takeLiveHandle(handle, HandleKind::Component)) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
    ComponentHandle* rec = static_cast<ComponentHandle*>(handle);
    rec->signature.check();
    uint32_t bytes = 0;
    if (rec->object) rec->object->getAllocatedGpuMemorySize(&bytes);
    traceComponentMemory(bytes);
    // The flag is per thread and may still be set from an earlier release; clearing it ties the
    // result to this delete.
    BaseComponent::releaseFailed = false;
    bool failed = false;
    try {
        delete rec->object;
    } catch (...) {
        failed = true;  // a destructor that raised anyway: the record still goes
    }
    failed = failed || BaseComponent::releaseFailed;
    BaseComponent::releaseFailed = false;
    rec->object = nullptr;
    rec->signature.invalidate();
    delete rec;
    traceQuietly([&] {
        traceLine((std::string(name) + ". Destroyed.").c_str());
        if (traceIsOpen()) traceAvailableMemory();
    });
    // Raised last, so the component and its record are gone even when the call returns this error,
    // and the handle must not be used again.
    if (failed) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 54);
}
}  // namespace

orvaStatus_t tracedDestroy(const char* label, const char* name, void* handle) noexcept {
    return tracedCall(label, [&] { destroyComponentHandle(name, handle, true); });
}

orvaStatus_t tracedDestroyInPendingBlock(const char* label, const char* name, void* handle) noexcept {
    return untracedCall([&] {
        traceLine(label);
        destroyComponentHandle(name, handle, false);
    });
}

orvaStatus_t componentGetAllocatedGpuMemorySize(const void* handle, uint32_t* bytes) noexcept {
    return untracedCall([&] {
        IAllocatable* component = componentOf<IAllocatable>(handle);
        if (!bytes) orvaRaise(ORVA_INVALID_VALUE, "frame", 58);
        component->getAllocatedGpuMemorySize(bytes);
    });
}
