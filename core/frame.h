// The exported-call frame: every exported component call goes through these
// helpers, so a component writes only its own steps.
//
//   orvaStatus_t orvaDebayerTransform(orvaDebayerHandle_t h, ...) {
//       return tracedProcess("Debayer. Transform", [&] {
//           traceParamPointer("handle", h);            // argument lines first
//           traceParamInt("width", width);
//           componentOf<IDebayer>(h)->transform(...);  // handle check, work
//       });
//   }
//
// Failures inside the body are orvaException (its status is returned) or any
// other exception (23); both are traced as "Status" and never leave the call.
// A failing trace file (a rotation that cannot open its file) never leaves
// the call either: at the entry and exit flushes it is ignored and the call
// returns its own status.
//
// Handles that are records of their own (data-transfer objects, the
// multiplexer, timers) use tracedCall / untracedCall with
// liveHandle<Record>(handle, kind) (handlesignature.h) and publishHandle /
// takeLiveHandle for their Create and Destroy.
#pragma once

#include <memory>
#include <type_traits>

#include "component.h"
#include "handlesignature.h"
#include "orvaexception.h"
#include "trace.h"

// Runs f; any exception it raises is dropped.  For trace lines whose failure
// must not change the outcome of a call (flushes, lines after a handle was
// handed out or freed).
template <class F>
void traceQuietly(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

// The conversion of the outermost layer: orvaException -> its status, any
// other exception -> 23.  Nothing is traced (core calls, timers,
// GetAllocatedGpuMemorySize).
template <class Body>
orvaStatus_t untracedCall(Body&& body) noexcept {
    try {
        body();
        return ORVA_OK;
    } catch (const orvaException& e) {
        return static_cast<orvaStatus_t>(e.status());
    } catch (...) {
        return static_cast<orvaStatus_t>(ORVA_STATUS_UNEXPECTED);
    }
}

// entry flush, label line, body, "Status" line, exit flush.
template <class Body>
orvaStatus_t tracedCall(const char* label, Body&& body) noexcept {
    traceQuietly([] { traceFlushBlock(); });
    uint32_t status = ORVA_OK;
    try {
        traceLine(label);
        body();
    } catch (const orvaException& e) {
        status = e.status();
    } catch (...) {
        status = ORVA_STATUS_UNEXPECTED;
    }
    traceQuietly([status] { traceStatus(status); });
    traceQuietly([] { traceFlushBlock(); });
    return static_cast<orvaStatus_t>(status);
}

// Interface-synchronisation wait of processing calls (14, globalmethods, 11).
void interfaceSynchronize();

// tracedCall, then (when interface synchronisation is on) a device wait whose
// failure is 14 (globalmethods, 11).
template <class Body>
orvaStatus_t tracedProcess(const char* label, Body&& body) noexcept {
    return tracedCall(label, [&] {
        body();
        interfaceSynchronize();
    });
}

// The live ComponentHandle's object as the interface I; a handle that is not
// a live component handle, or whose component does not implement I, raises
// 6 (handlesignature, 28).
template <class I>
I* componentOf(const void* handle) {
    ComponentHandle* rec = liveHandle<ComponentHandle>(handle, HandleKind::Component);
    if constexpr (std::is_same_v<I, IAllocatable>) {
        if (!rec->object) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
        return rec->object;
    } else {
        I* obj = dynamic_cast<I*>(rec->object);
        if (!obj) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
        return obj;
    }
}

// Registers a new handle and writes it to the caller's out pointer.
template <class H, class R>
void publishHandle(H* outHandle, R* record, HandleKind kind) {
    registerHandle(record, kind);
    *outHandle = reinterpret_cast<H>(record);
}

// "allocated component memory, KB" (when not 0) and the free device memory,
// while a trace file is open.
void traceComponentMemory(uint32_t allocatedBytes);

// Create of a component behind a ComponentHandle.
//   traceArgs(): prints the argument lines.
//   build(orvaDeviceSurfaceBuffer*& dst) -> std::unique_ptr<C> (C derived
//     from I): validates, constructs (calling BaseComponent::allocate) and
//     names the destination surface (left null for components without one).
// A null outHandle, or a null outDst where the component has a destination,
// is ORVA_INVALID_VALUE.  On any failure nothing is left allocated and the
// out pointers are not written.  outDst may be null for components without
// a destination; the "destination buffer" line is printed when it is not.
// traceResult(), when given, prints the component's own result lines after
// "destination buffer" (before the memory lines) of a successful Create.
struct NoTraceLines {
    void operator()() const {}
};
template <class I, class TraceArgs, class Build, class H, class TraceResult = NoTraceLines>
orvaStatus_t tracedCreate(const char* label, H* outHandle, orvaDeviceSurfaceBufferHandle_t* outDst,
                          TraceArgs&& traceArgs, Build&& build, TraceResult&& traceResult = TraceResult{}) noexcept {
    return tracedCall(label, [&] {
        traceArgs();
        if (!outHandle) orvaRaise(ORVA_INVALID_VALUE, "frame", 130);
        traceAvailableMemory();
        std::unique_ptr<ComponentHandle> rec(new ComponentHandle);
        orvaDeviceSurfaceBuffer* dst = nullptr;
        uint32_t bytes = 0;
        try {
            auto object = build(dst);
            if (!object) orvaRaise(ORVA_INTERNAL_ERROR, "frame", 137);
            I* iface = object.get();
            rec->object = static_cast<IAllocatable*>(iface);
            object.release();
            if (dst && !outDst) orvaRaise(ORVA_INVALID_VALUE, "frame", 141);
            rec->object->getAllocatedGpuMemorySize(&bytes);
            registerHandle(rec.get(), HandleKind::Component);  // last step that can fail
        } catch (...) {
            delete rec->object;
            rec->object = nullptr;
            rec->signature.invalidate();
            BaseComponent::releaseFailed = false;
            throw;
        }
        ComponentHandle* h = rec.release();
        *outHandle = reinterpret_cast<H>(h);
        if (outDst && dst) *outDst = dst;
        // The handle is the caller's now: the remaining lines cannot fail the call.
        traceQuietly([&] {
            traceParamPointer("handle", h);
            if (outDst) traceDeviceSurfaceBuffer("destination buffer", dst);
            traceResult();
            traceComponentMemory(bytes);
        });
    });
}

// ChangeSrcBuffer: "handle", "source buffer", check, IAttachable::attach.
// A null source surface is ORVA_INVALID_VALUE.
orvaStatus_t tracedChangeSrcBuffer(const char* label, const void* handle, orvaDeviceSurfaceBufferHandle_t src) noexcept;

// Destroy: name is the component's name ("Debayer"); label its Destroy label.
// A failed device free inside the component's destruction is reported as
// ORVA_INTERNAL_ERROR after the destruction has finished.
orvaStatus_t tracedDestroy(const char* label, const char* name, void* handle) noexcept;
// As tracedDestroy, but the lines join the calling thread's pending trace
// block: no block of its own, no "handle" and no "Status" line.
orvaStatus_t tracedDestroyInPendingBlock(const char* label, const char* name, void* handle) noexcept;

// The shared GetAllocatedGpuMemorySize body (not traced).  A null bytes
// pointer is ORVA_INVALID_VALUE.
orvaStatus_t componentGetAllocatedGpuMemorySize(const void* handle, uint32_t* bytes) noexcept;
