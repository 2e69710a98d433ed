// The emulated device's state, the per-thread last error and current device,
// and the error texts.
#include <cstring>
#include <thread>

#include "gpurt/internal.h"

namespace gpurt {
namespace internal {

// Holds the process-wide state and decides which error a call reports. A call typically runs
// injected, which counts it and may return an armed error, then deviceGuard, which checks the
// device selection and any lasting fault, and passes its result through fail. The last error and
// current device are kept per thread and stamped with the state's generation, so a change of
// generation resets them lazily, when a thread next reads them. A sticky error is shared by all
// threads and takes precedence over the per-thread one.
DeviceProp defaultProps() {
    DeviceProp p{};
    // p is zeroed and at most size - 1 characters are copied, so the name stays terminated.
    std::strncpy(p.name, "gpurt emulated device", sizeof(p.name) - 1);
    p.totalGlobalMem = kDefaultCapacity;
    p.sharedMemPerBlock = 48 * 1024;
    p.sharedMemPerMultiprocessor = 64 * 1024;
    p.major = 7;
    p.minor = 5;
    p.integrated = 0;
    p.pciDeviceID = 0;
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; at least one processor is
    // reported.
    p.multiProcessorCount = cores ? static_cast<int>(cores) : 1;
    p.maxThreadsPerBlock = 1024;
    p.warpSize = 32;
    p.maxThreadsPerMultiProcessor = 1024;
    p.textureAlignment = kDeviceAlignment;
    p.maxTexture3D[0] = p.maxTexture3D[1] = p.maxTexture3D[2] = 16384;
    return p;
}

// Starts with one device and no bytes in use. Both containers are indexed by device number and
// need an entry for each device.
State::State() : props(1, defaultProps()), allocatedBytes(1, 0) {}

State& state() {
    // Never destroyed: libraries unloading after this one may still free.
    static State* s = new State;
    return *s;
}

namespace {
// Each value has its own generation stamp, so refreshing one does not make a stale value of the
// other look current.
struct ThreadSlots {
    unsigned errorGeneration = 0;
    Error lastError = Success;
    unsigned deviceGeneration = 0;
    int device = 0;
};
thread_local ThreadSlots tls;

Error& lastErrorSlot() {
    unsigned g = state().generation.load(std::memory_order_acquire);
    if (tls.errorGeneration != g) {
        tls.errorGeneration = g;
        tls.lastError = Success;
    }
    return tls.lastError;
}
}  // namespace

// Success leaves the recorded error alone, so an earlier failure stays readable until getLastError
// clears it.
Error fail(Error e) {
    if (e != Success) lastErrorSlot() = e;
    return e;
}

Error injected(control::Call call) {
    State& s = state();
    s.callCounts[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed);
    // Avoids the mutex while nothing is armed. The call has been counted by then either way.
    if (!s.anyCallArmed.load(std::memory_order_acquire)) return Success;
    std::lock_guard<std::mutex> lock(s.faultMutex);
    State::Armed& a = s.calls[static_cast<int>(call)];
    // Counts down to the failing call: with remaining at 3, two calls succeed and the third
    // returns the error. At 0 the entry is spent and later calls pass.
    if (a.remaining <= 0 || --a.remaining > 0) return Success;
    Error e = a.error;
    bool any = false;
    // The flag may drop only when no other call is still armed, or those would be skipped by the
    // early return above.
    for (const State::Armed& c : s.calls) any = any || c.remaining > 0;
    s.anyCallArmed.store(any, std::memory_order_release);
    return e;
}

Error stickyError() {
    State& s = state();
    int pending = s.pendingFault.load(std::memory_order_acquire);
    if (pending != Success) {
        int expected = Success;
        // Stores the fault only if none is stored yet, so the first one wins.
        s.stickyError.compare_exchange_strong(expected, pending);
        // Cleared after the sticky error is set; the other order would let another thread find
        // both empty and carry on.
        s.pendingFault.store(Success, std::memory_order_release);
    }
    return static_cast<Error>(s.stickyError.load(std::memory_order_acquire));
}

Error contextError() {
    int count = state().deviceCount.load(std::memory_order_acquire);
    if (count <= 0) return ErrorNoDevice;
    // Device numbers run from 0 to count - 1, so with one device only 0 passes.
    if (currentDevice() >= count) return ErrorInvalidDevice;
    return Success;
}

Error deviceGuard() {
    // The selection is checked first, so a missing or invalid device is reported ahead of a sticky
    // fault.
    if (Error e = contextError()) return e;
    return stickyError();
}

int currentDevice() {
    unsigned g = state().generation.load(std::memory_order_acquire);
    if (tls.deviceGeneration != g) {
        tls.deviceGeneration = g;
        tls.device = 0;
    }
    return tls.device;
}

void setCurrentDevice(int device) {
    // Brings the generation stamp up to date first. Without it, the next currentDevice could see
    // an old stamp and reset the new choice to 0.
    currentDevice();
    tls.device = device;
}

}  // namespace internal

using namespace internal;

Error getLastError() {
    // A sticky error is returned without being cleared, so repeated calls keep reporting it, on
    // every thread.
    if (Error sticky = static_cast<Error>(state().stickyError.load(std::memory_order_acquire)))
        return sticky;
    Error& slot = lastErrorSlot();
    Error e = slot;
    // Reading clears the thread's own error: a second call returns Success unless something failed
    // in between.
    slot = Success;
    return e;
}

// Same precedence as getLastError, but the thread's error stays in place.
Error peekAtLastError() {
    if (Error sticky = static_cast<Error>(state().stickyError.load(std::memory_order_acquire)))
        return sticky;
    return lastErrorSlot();
}

namespace {
struct ErrorText {
    Error code;
    const char* name;
    const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {Success, "cudaSuccess", "no error"},
    {ErrorInvalidValue, "cudaErrorInvalidValue", "invalid argument"},
    {ErrorMemoryAllocation, "cudaErrorMemoryAllocation", "out of memory"},
    {ErrorInitializationError, "cudaErrorInitializationError", "initialization error"},
    {ErrorInvalidConfiguration, "cudaErrorInvalidConfiguration", "invalid configuration argument"},
    {ErrorInvalidPitchValue, "cudaErrorInvalidPitchValue", "invalid pitch argument"},
    {ErrorInvalidSymbol, "cudaErrorInvalidSymbol", "invalid device symbol"},
    {ErrorInvalidHostPointer, "cudaErrorInvalidHostPointer", "invalid host pointer"},
    {ErrorInvalidDevicePointer, "cudaErrorInvalidDevicePointer", "invalid device pointer"},
    {ErrorInvalidTexture, "cudaErrorInvalidTexture", "invalid texture reference"},
    {ErrorInvalidChannelDescriptor, "cudaErrorInvalidChannelDescriptor", "invalid channel descriptor"},
    {ErrorInvalidMemcpyDirection, "cudaErrorInvalidMemcpyDirection", "invalid copy direction for memcpy"},
    {ErrorInsufficientDriver, "cudaErrorInsufficientDriver",
     "CUDA driver version is insufficient for CUDA runtime version"},
    {ErrorNoDevice, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
    {ErrorInvalidDevice, "cudaErrorInvalidDevice", "invalid device ordinal"},
    {ErrorInvalidKernelImage, "cudaErrorInvalidKernelImage", "device kernel image is invalid"},
    {ErrorInvalidResourceHandle, "cudaErrorInvalidResourceHandle", "invalid resource handle"},
    {ErrorNotReady, "cudaErrorNotReady", "device not ready"},
    {ErrorIllegalAddress, "cudaErrorIllegalAddress", "an illegal memory access was encountered"},
    {ErrorLaunchOutOfResources, "cudaErrorLaunchOutOfResources", "too many resources requested for launch"},
    {ErrorLaunchFailure, "cudaErrorLaunchFailure", "unspecified launch failure"},
    {ErrorNotSupported, "cudaErrorNotSupported", "operation not supported"},
    {ErrorUnknown, "cudaErrorUnknown", "unknown error"},
};
// Returns null for a code outside the table; both callers replace that with a fixed text, so they
// never return null.
const ErrorText* findText(Error e) {
    for (const ErrorText& t : kErrorTexts)
        if (t.code == e) return &t;
    return nullptr;
}
}  // namespace

const char* getErrorString(Error e) {
    const ErrorText* t = findText(e);
    return t ? t->text : "unrecognized error code";
}

const char* getErrorName(Error e) {
    const ErrorText* t = findText(e);
    return t ? t->name : "unrecognized error code";
}

}  // namespace gpurt
