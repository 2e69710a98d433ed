// The exported-call frame: every exported component call goes through these
// helpers, so a component writes only its own steps.
//
//   orvaStatus_t orvaDebayerTransform(orvaDebayerHandle_t h, ...) {
//       return tracedProcess("Debayer. Transform", [&] {
//           traceParamPointer("handle", h);            // argument lines first
//           traceParamInt("width", width);
//           componentOf<IDebayer>(h)->transform(...);  // signature check, work
//       });
//   }
//
// Failures inside the body are orvaException (its status is returned) or any
// other exception (23); both are traced as "Status" and never leave the call.
#pragma once

#include <memory>

#include "component.h"
#include "orvaexception.h"
#include "trace.h"

// entry flush, label line, body, "Status" line, exit flush.
template <class Body>
orvaStatus_t tracedCall(const char* label, Body&& body);

// tracedCall, then (when interface synchronisation is on) a device wait whose
// failure is 14 (globalmethods, 11).
template <class Body>
orvaStatus_t tracedProcess(const char* label, Body&& body);

// The live ComponentHandle's object as the interface I; a handle that is not
// a live component handle raises 6 (handlesignature, 28).
template <class I>
I* componentOf(const void* handle);

// Create of a component behind a ComponentHandle.
//   traceArgs(): prints the argument lines.
//   build(orvaDeviceSurfaceBuffer*& dst) -> std::unique_ptr<I>: validates,
//     constructs (calling BaseComponent::allocate) and names the destination
//     surface (left null for components without one).
// A null outHandle (or a null outDst where the component has a destination)
// is ORVA_INVALID_VALUE.  On any failure nothing is left allocated and the
// out pointers are not written.
template <class I, class TraceArgs, class Build>
orvaStatus_t tracedCreate(const char* label, void** outHandle, orvaDeviceSurfaceBufferHandle_t* outDst,
                          TraceArgs&& traceArgs, Build&& build);

// ChangeSrcBuffer: "handle", "source buffer", check, IAttachable::attach.
orvaStatus_t tracedChangeSrcBuffer(const char* label, const void* handle, orvaDeviceSurfaceBufferHandle_t src);

// Destroy: name is the component's name ("Debayer"); label its Destroy label.
orvaStatus_t tracedDestroy(const char* label, const char* name, void* handle);

// The shared GetAllocatedGpuMemorySize body (not traced).
orvaStatus_t componentGetAllocatedGpuMemorySize(const void* handle, uint32_t* bytes);

// Interface-synchronisation wait of processing calls (14, globalmethods, 11).
void interfaceSynchronize();
