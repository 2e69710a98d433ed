// GPU timers: two events on the per-thread stream.
#include "frame.h"
#include "gpurt/gpurt.h"
#include "handlesignature.h"
#include "orvanta/orva_core.h"
#include "streamglobal.h"

// Measures GPU time by recording a start and a stop event on the stream and asking the runtime for
// the time between them. Create builds the record with both events and registers it as a live
// handle; the later calls check that registration before they touch the record. A null event cell
// means there is nothing to destroy, which lets a failed Create clean up and a failed Destroy be
// repeated. Start and Stop must both have been recorded before the time is read.
struct orvaGpuTimer {
    orvaSignature signature;
    gpurt::Event* start = nullptr;  // heap cell, event null until created
    gpurt::Event* stop = nullptr;
};

namespace {

orvaGpuTimer* timerOf(const void* handle) { return liveHandle<orvaGpuTimer>(handle, HandleKind::GpuTimer); }

// Frees host memory only, so the events must be destroyed beforehand. Cells that a partial Create
// left null are fine to delete.
void freeTimer(orvaGpuTimer* t) {
    delete t->start;
    delete t->stop;
    t->signature.invalidate();
    delete t;
}

}  // namespace

ORVA_API orvaStatus_t orvaGpuTimerCreate(orvaGpuTimerHandle_t* handle) {
    if (!handle) return ORVA_INVALID_VALUE;
    // Declared outside the body so that the cleanup below can still reach a half-built timer after
    // an exception.
    orvaGpuTimer* t = nullptr;
    orvaStatus_t status = untracedCall([&] {
        t = new orvaGpuTimer;
        t->start = new gpurt::Event(nullptr);
        t->stop = new gpurt::Event(nullptr);
        if (gpurt::eventCreate(t->start) != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "orvagputimer", 32);
        if (gpurt::eventCreate(t->stop) != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "orvagputimer", 36);
        // Comes last, so the caller's pointer is written only for a complete, registered timer.
        publishHandle(handle, t, HandleKind::GpuTimer);
    });
    if (status != ORVA_OK && t) {
        // Nothing of a failed create stays behind, events included.
        if (t->start && *t->start) (void)gpurt::eventDestroy(*t->start);
        if (t->stop && *t->stop) (void)gpurt::eventDestroy(*t->stop);
        forgetRuntimeError();
        freeTimer(t);
    }
    return status;
}

ORVA_API orvaStatus_t orvaGpuTimerStart(orvaGpuTimerHandle_t handle) {
    return untracedCall([&] {
        orvaGpuTimer* t = timerOf(handle);
        // Recording is queued behind the work already on the stream and does not wait for it. A
        // repeated Start replaces the earlier mark.
        if (gpurt::eventRecord(*t->start, globalStream()) != gpurt::Success)
            raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "orvagputimer", 42);
    });
}

ORVA_API orvaStatus_t orvaGpuTimerStop(orvaGpuTimerHandle_t handle) {
    return untracedCall([&] {
        orvaGpuTimer* t = timerOf(handle);
        if (gpurt::eventRecord(*t->stop, globalStream()) != gpurt::Success)
            raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "orvagputimer", 48);
    });
}

ORVA_API orvaStatus_t orvaGpuTimerGetTime(orvaGpuTimerHandle_t handle, float* milliseconds) {
    return untracedCall([&] {
        orvaGpuTimer* t = timerOf(handle);
        if (!milliseconds) orvaRaise(ORVA_INVALID_VALUE, "orvagputimer", 53);
        // The elapsed time can be read only once the stop event has completed, so this blocks
        // until the GPU reaches it.
        if (gpurt::eventSynchronize(*t->stop) != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "orvagputimer", 55);
        // Read into a local, so the caller's value stays unchanged on failure.
        float ms = 0.0f;
        if (gpurt::eventElapsedTime(&ms, *t->start, *t->stop) != gpurt::Success)
            raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "orvagputimer", 59);
        *milliseconds = ms;
    });
}

ORVA_API orvaStatus_t orvaGpuTimerDestroy(orvaGpuTimerHandle_t handle) {
    // Null counts as already destroyed, whereas Start, Stop and GetTime refuse it with
    // ORVA_INVALID_HANDLE.
    if (!handle) return ORVA_OK;
    return untracedCall([&] {
        // Taken out of the registry first, so that racing destroys cannot
        // both free it; a failed event destroy puts it back.
        if (!takeLiveHandle(handle, HandleKind::GpuTimer)) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
        orvaGpuTimer* t = handle;
        // An event already destroyed by an earlier, failed Destroy is not
        // destroyed again, so the call can be repeated.
        if (*t->start) {
            if (gpurt::eventDestroy(*t->start) != gpurt::Success) {
                registerHandle(t, HandleKind::GpuTimer);
                raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "orvagputimer", 65);
            }
            *t->start = nullptr;
        }
        if (*t->stop) {
            // If this fails, the start cell is already null, so a repeated Destroy goes straight
            // to the stop event.
            if (gpurt::eventDestroy(*t->stop) != gpurt::Success) {
                registerHandle(t, HandleKind::GpuTimer);
                raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "orvagputimer", 69);
            }
            *t->stop = nullptr;
        }
        // Reached only when both events are gone; the handle left the registry above, so no other
        // call can look it up while it is freed.
        freeTimer(t);
    });
}

