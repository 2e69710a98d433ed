// Device selection and enumeration, the global switches, page-locked host
// memory and the SDK-parameters handle.
#include <cstdlib>
#include <cstring>

#include "frame.h"
#include "gpurt/gpurt.h"
#include "orvanta/orva_core.h"
#include "sdkparameters.h"
#include "streamglobal.h"
#include "trace.h"

// Serves the process-wide calls that need no component handle: picking a device, listing devices,
// setting library flags and allocating page-locked host memory. Selection and listing do their
// work in an internal helper, while the exported wrapper turns an exception into a status or
// clears the runtime error a refusal leaves behind. The flag setters write shared state that other
// library calls read, and the SDK-parameters call hands out a record pointing at that same state.
// The asserts pin the byte layout of the record that callers read directly.
static_assert(sizeof(orvaDeviceProperty_t) == 288, "layout of orvaDeviceProperty_t");
static_assert(offsetof(orvaDeviceProperty_t, name) == 0, "layout of orvaDeviceProperty_t");
static_assert(offsetof(orvaDeviceProperty_t, major) == 256, "layout of orvaDeviceProperty_t");
static_assert(offsetof(orvaDeviceProperty_t, minor) == 260, "layout of orvaDeviceProperty_t");
static_assert(offsetof(orvaDeviceProperty_t, integrated) == 264, "layout of orvaDeviceProperty_t");
static_assert(offsetof(orvaDeviceProperty_t, pciDeviceID) == 272, "layout of orvaDeviceProperty_t");
static_assert(offsetof(orvaDeviceProperty_t, totalGlobalMem) == 280, "layout of orvaDeviceProperty_t");

namespace {
std::atomic<uint8_t> g_openGL{0};  // the OpenGL-interoperability byte of orvaInit
}

namespace {

// Checks run from cheap to costly, and the first one that fails decides the status. The device is
// made current only after the count, version and capability checks have passed.
orvaStatus_t selectDevice(uint32_t deviceMask, bool openGL) {
    if (deviceMask == 0) return ORVA_INVALID_DEVICE;
    g_openGL.store(openGL ? 1 : 0);
    // The lowest set bit names the device and higher bits are ignored: mask 6 (binary 110) gives
    // index 1, which is refused when only one device exists. The count of trailing zeros is
    // undefined for 0, hence the test at the top.
    int index = __builtin_ctz(deviceMask);
    int count = 0;
    if (gpurt::getDeviceCount(&count) != gpurt::Success) return ORVA_INVALID_DEVICE;
    if (count <= 0 || index >= count) return ORVA_INVALID_DEVICE;
    int driver = 0, runtime = 0;
    if (gpurt::driverGetVersion(&driver) != gpurt::Success) return ORVA_INVALID_DEVICE;
    if (gpurt::runtimeGetVersion(&runtime) != gpurt::Success) return ORVA_INVALID_DEVICE;
    if (driver < runtime) return static_cast<orvaStatus_t>(ORVA_STATUS_OLD_DRIVER);
    gpurt::DeviceProp prop{};
    if (gpurt::getDeviceProperties(&prop, index) != gpurt::Success) return ORVA_INVALID_DEVICE;
    if (prop.major < 3) return ORVA_INCOMPATIBLE_DEVICE;
    // The OpenGL path binds the device through its own call and returns before setDevice and the
    // allocation probe.
    if (openGL) {
        if (gpurt::glSetGLDevice(index) != gpurt::Success) return ORVA_INVALID_DEVICE;
        return ORVA_OK;
    }
    if (gpurt::setDevice(index) != gpurt::Success) return ORVA_INVALID_DEVICE;
    // A 4-byte page-locked allocation proves that the device just selected can be used, so a
    // failure shows up in orvaInit and not in the caller's first real allocation.
    void* probe = nullptr;
    if (gpurt::mallocHost(&probe, 4) != gpurt::Success) return ORVA_INSUFFICIENT_HOST_MEMORY;
    if (gpurt::freeHost(probe) != gpurt::Success) return ORVA_INTERNAL_ERROR;
    return ORVA_OK;
}

}  // namespace

ORVA_API orvaStatus_t orvaInit(uint32_t deviceMask, bool openGLInterop) {
    orvaStatus_t status = ORVA_INVALID_DEVICE;
    try {
        // If this throws, status keeps its initial ORVA_INVALID_DEVICE, so no exception crosses
        // the exported call.
        status = selectDevice(deviceMask, openGLInterop);
    } catch (...) {
    }
    // A refused selection is reported here, not again by a later launch check.
    if (status != ORVA_OK) forgetRuntimeError();
    return status;
}

namespace {
// Ownership of the calloc block passes to the caller only on success. *count is written as soon as
// the number is known, so it may be set although the call fails; *devices is then left untouched.
orvaStatus_t listDevices(orvaDeviceProperty_t** devices, int* count) {
    orvaDeviceProperty_t* list = nullptr;
    try {
        int n = 0;
        if (gpurt::getDeviceCount(&n) != gpurt::Success) return ORVA_INVALID_DEVICE;
        *count = n;
        if (n <= 0) return ORVA_INVALID_DEVICE;
        // Zero-filled, so no byte handed out is uninitialised.
        list = static_cast<orvaDeviceProperty_t*>(std::calloc(static_cast<size_t>(n), sizeof(orvaDeviceProperty_t)));
        if (!list) return ORVA_INVALID_DEVICE;
        for (int i = 0; i < n; ++i) {
            gpurt::DeviceProp prop{};
            if (gpurt::getDeviceProperties(&prop, i) != gpurt::Success) {
                std::free(list);
                return ORVA_INVALID_DEVICE;
            }
            orvaDeviceProperty_t& d = list[i];
            // The length stops one byte short of the field, so an overlong name is cut and the
            // terminator still fits.
            size_t len = strnlen(prop.name, sizeof(d.name) - 1);
            std::memcpy(d.name, prop.name, len);
            d.name[len] = '\0';
            d.major = prop.major;
            d.minor = prop.minor;
            d.integrated = prop.integrated;
            d.pciDeviceID = prop.pciDeviceID;
            d.totalGlobalMem = static_cast<uint64_t>(prop.totalGlobalMem);
        }
        *devices = list;
        return ORVA_OK;
    } catch (...) {
        // list is still null if the exception came before the allocation, and freeing null does
        // nothing.
        std::free(list);
        return ORVA_INVALID_DEVICE;
    }
}
}  // namespace

ORVA_API orvaStatus_t orvaGetDevices(orvaDeviceProperty_t** devices, int* count) {
    if (!devices || !count) return ORVA_INVALID_VALUE;
    const orvaStatus_t status = listDevices(devices, count);
    if (status != ORVA_OK) forgetRuntimeError();
    return status;
}

ORVA_API orvaStatus_t orvaEnableInterfaceSynchronization(bool enable) {
    setFlag(FLAG_INTERFACE_SYNC, enable);
    return ORVA_OK;
}

ORVA_API orvaStatus_t orvaEnableKernelTrace(bool enable) {
    setFlag(FLAG_KERNEL_TRACE, enable);
    return ORVA_OK;
}

ORVA_API orvaStatus_t orvaGetSdkParametersHandle(void** handle) {
    if (!handle) return ORVA_INVALID_VALUE;
    // The caller receives the address of the library's own record, not a copy, and must not free
    // it. Its pointers are filled in again on each call.
    orvaSdkParameters& record = sdkParametersRecord();
    record.flags = flagBlock();
    record.trace = &libraryTraceHandle();
    *handle = &record;
    return ORVA_OK;
}

ORVA_API orvaStatus_t orvaMalloc(void** p, uint32_t bytes) {
    if (gpurt::mallocHost(p, bytes) == gpurt::Success) return ORVA_OK;
    forgetRuntimeError();
    return ORVA_INSUFFICIENT_HOST_MEMORY;
}

ORVA_API orvaStatus_t orvaFree(void* p) {
    if (gpurt::freeHost(p) == gpurt::Success) return ORVA_OK;
    forgetRuntimeError();
    return ORVA_INTERNAL_ERROR;
}

