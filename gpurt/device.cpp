// Device table, current device, versions and device-wide synchronisation.
#include "gpurt/internal.h"

namespace gpurt {
using namespace internal;
using control::Call;

// With no device the count of 0 is still written, and the call then returns ErrorNoDevice.
Error getDeviceCount(int* count) {
    if (Error e = injected(Call::GetDeviceCount)) return fail(e);
    if (!count) return fail(ErrorInvalidValue);
    int n = state().deviceCount.load(std::memory_order_acquire);
    *count = n;
    return n > 0 ? Success : fail(ErrorNoDevice);
}

Error getDevice(int* device) {
    if (Error e = injected(Call::GetDevice)) return fail(e);
    if (!device) return fail(ErrorInvalidValue);
    // Tested before the write, so the caller's variable keeps its value when there is no device.
    if (state().deviceCount.load(std::memory_order_acquire) <= 0) return fail(ErrorNoDevice);
    *device = currentDevice();
    return Success;
}

namespace {
// Having no device takes precedence over a bad ordinal. With a count of 2, ordinals 0 and 1 pass,
// while -1 and 2 give ErrorInvalidDevice.
Error checkOrdinal(int device) {
    int count = state().deviceCount.load(std::memory_order_acquire);
    if (count <= 0) return ErrorNoDevice;
    if (device < 0 || device >= count) return ErrorInvalidDevice;
    return Success;
}
}  // namespace

Error setDevice(int device) {
    if (Error e = injected(Call::SetDevice)) return fail(e);
    // The ordinal is checked before the switch, so a refused call leaves the current device as it
    // was.
    if (Error e = checkOrdinal(device)) return fail(e);
    setCurrentDevice(device);
    return Success;
}

Error getDeviceProperties(DeviceProp* prop, int device) {
    if (Error e = injected(Call::GetDeviceProperties)) return fail(e);
    if (!prop) return fail(ErrorInvalidValue);
    State& s = state();
    // Taken before the ordinal is checked. setDeviceCount and reset change the count under this
    // mutex, so the count and the entry read below belong to the same configuration.
    std::lock_guard<std::mutex> lock(s.configMutex);
    if (Error e = checkOrdinal(device)) return fail(e);
    *prop = s.props[static_cast<size_t>(device)];
    return Success;
}

// Does not look at the device count, so the version can be read on a configuration without
// devices.
Error driverGetVersion(int* version) {
    if (Error e = injected(Call::DriverGetVersion)) return fail(e);
    if (!version) return fail(ErrorInvalidValue);
    *version = state().driverVersion.load();
    return Success;
}

Error runtimeGetVersion(int* version) {
    if (Error e = injected(Call::RuntimeGetVersion)) return fail(e);
    if (!version) return fail(ErrorInvalidValue);
    *version = state().runtimeVersion.load();
    return Success;
}

Error glSetGLDevice(int device) {
    if (Error e = injected(Call::GLSetGLDevice)) return fail(e);
    // Missing OpenGL is reported ahead of a bad ordinal. Otherwise this selects the device just as
    // setDevice does.
    if (!state().openGL.load()) return fail(ErrorNotSupported);
    if (Error e = checkOrdinal(device)) return fail(e);
    setCurrentDevice(device);
    return Success;
}

Error deviceSynchronize() {
    if (Error e = injected(Call::DeviceSynchronize)) return fail(e);
    // Work runs when it is queued: all that can be pending is a device fault.
    return fail(deviceGuard());
}

// A pending device fault is reported before the handle is checked, so after a fault even an
// invalid stream gets the fault's error.
Error streamSynchronize(Stream stream) {
    if (Error e = injected(Call::StreamSynchronize)) return fail(e);
    if (Error e = deviceGuard()) return fail(e);
    if (!validStream(stream)) return fail(ErrorInvalidResourceHandle);
    return Success;
}

}  // namespace gpurt
