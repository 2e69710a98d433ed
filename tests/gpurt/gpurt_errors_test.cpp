// Error texts, devices, versions, and the per-thread last error with the
// sticky device fault.
#include <cstring>
#include <thread>

#include "gpurt_fixture.h"

using namespace gpurt;

// Checks what callers can learn from the runtime: error texts and names, device and version
// queries, and the last error. The device tests read the defaults, then change them through the
// control functions and read them again. The last-error tests separate two kinds of state: an
// ordinary error belongs to the thread that met it and is cleared by getLastError, while a kernel
// fault belongs to the device, is met by other threads too and stays until reset.
TEST(GpurtErrors, TextsAndNamesAreTheRuntimes) {
    // Codes are ints so that the table can hold values that name no error; 4, -1 and 100000 must
    // give the same fallback string for text and name.
    struct Case {
        int code;
        const char* text;
        const char* name;
    } cases[] = {
        {0, "no error", "cudaSuccess"},
        {1, "invalid argument", "cudaErrorInvalidValue"},
        {2, "out of memory", "cudaErrorMemoryAllocation"},
        {3, "initialization error", "cudaErrorInitializationError"},
        {9, "invalid configuration argument", "cudaErrorInvalidConfiguration"},
        {12, "invalid pitch argument", "cudaErrorInvalidPitchValue"},
        {17, "invalid device pointer", "cudaErrorInvalidDevicePointer"},
        {21, "invalid copy direction for memcpy", "cudaErrorInvalidMemcpyDirection"},
        {35, "CUDA driver version is insufficient for CUDA runtime version", "cudaErrorInsufficientDriver"},
        {100, "no CUDA-capable device is detected", "cudaErrorNoDevice"},
        {101, "invalid device ordinal", "cudaErrorInvalidDevice"},
        {400, "invalid resource handle", "cudaErrorInvalidResourceHandle"},
        {600, "device not ready", "cudaErrorNotReady"},
        {700, "an illegal memory access was encountered", "cudaErrorIllegalAddress"},
        {719, "unspecified launch failure", "cudaErrorLaunchFailure"},
        {999, "unknown error", "cudaErrorUnknown"},
        {4, "unrecognized error code", "unrecognized error code"},
        {-1, "unrecognized error code", "unrecognized error code"},
        {100000, "unrecognized error code", "unrecognized error code"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(getErrorString(static_cast<Error>(c.code)), c.text) << c.code;
        EXPECT_STREQ(getErrorName(static_cast<Error>(c.code)), c.name) << c.code;
    }
}

using GpurtDevice = Gpurt;

TEST_F(GpurtDevice, DefaultDevice) {
    // The start values differ from the expected ones, so a query that succeeds without writing its
    // result fails the test.
    int count = -1, device = -1, driver = 0, runtime = 0;
    EXPECT_EQ(getDeviceCount(&count), Success);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(getDevice(&device), Success);
    EXPECT_EQ(device, 0);
    DeviceProp p;
    ASSERT_EQ(getDeviceProperties(&p, 0), Success);
    EXPECT_STREQ(p.name, "gpurt emulated device");
    EXPECT_EQ(p.major, 7);
    EXPECT_EQ(p.minor, 5);
    EXPECT_EQ(p.integrated, 0);
    EXPECT_EQ(p.pciDeviceID, 0);
    // The cast comes before the shift because 8 << 30 does not fit in a 32-bit int.
    EXPECT_EQ(p.totalGlobalMem, size_t(8) << 30);
    EXPECT_EQ(p.sharedMemPerBlock, 48u * 1024);
    EXPECT_EQ(p.sharedMemPerMultiprocessor, 64u * 1024);
    EXPECT_GE(p.multiProcessorCount, 1);
    EXPECT_EQ(p.maxThreadsPerBlock, 1024);
    EXPECT_EQ(p.warpSize, 32);
    EXPECT_EQ(driverGetVersion(&driver), Success);
    EXPECT_EQ(runtimeGetVersion(&runtime), Success);
    EXPECT_EQ(driver, 10010);
    EXPECT_EQ(runtime, 10010);
    EXPECT_EQ(getLastError(), Success);
}

TEST_F(GpurtDevice, OrdinalsAndNoDevice) {
    DeviceProp p;
    EXPECT_EQ(setDevice(1), ErrorInvalidDevice);
    EXPECT_EQ(setDevice(-1), ErrorInvalidDevice);
    EXPECT_EQ(getDeviceProperties(&p, 1), ErrorInvalidDevice);
    EXPECT_EQ(glSetGLDevice(1), ErrorInvalidDevice);
    EXPECT_EQ(getLastError(), ErrorInvalidDevice);

    control::setDeviceCount(0);
    int count = -1, device = -1;
    void* d = nullptr;
    EXPECT_EQ(getDeviceCount(&count), ErrorNoDevice);
    // The count is written as 0 even though the call reports an error; it started at -1.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(getDevice(&device), ErrorNoDevice);
    // Ordinal 0 was valid before; with no devices the answer is ErrorNoDevice, not
    // ErrorInvalidDevice.
    EXPECT_EQ(setDevice(0), ErrorNoDevice);
    EXPECT_EQ(gpurt::malloc(&d, 16), ErrorNoDevice);
    EXPECT_EQ(deviceSynchronize(), ErrorNoDevice);
}

TEST_F(GpurtDevice, CurrentDeviceIsPerThread) {
    control::setDeviceCount(2);
    control::setComputeCapability(1, 5, 2);
    ASSERT_EQ(setDevice(1), Success);
    int mine = -1, other = -1;
    // A new thread starts on device 0 whatever this thread selected. The join comes before other
    // is read, so there is no race.
    std::thread([&] { getDevice(&other); }).join();
    getDevice(&mine);
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(other, 0);
    DeviceProp p;
    ASSERT_EQ(getDeviceProperties(&p, 1), Success);
    EXPECT_EQ(p.major, 5);
    EXPECT_EQ(p.minor, 2);

    EXPECT_EQ(glSetGLDevice(0), Success);  // selects the device like setDevice
    getDevice(&mine);
    EXPECT_EQ(mine, 0);
    control::setOpenGLAvailable(false);
    // Only failure is required here; the error code is left open.
    EXPECT_NE(glSetGLDevice(0), Success);
}

TEST_F(GpurtDevice, ConfiguredPropertiesAndVersions) {
    // Starting from the defaults keeps the fields not set below at usable values.
    DeviceProp custom = control::defaultProperties();
    std::strcpy(custom.name, "second");
    custom.integrated = 1;
    custom.pciDeviceID = 0x1234;
    control::setDeviceCount(2);
    control::setDeviceProperties(1, custom);
    control::setDriverVersion(9020);
    control::setRuntimeVersion(10020);
    DeviceProp p;
    ASSERT_EQ(getDeviceProperties(&p, 1), Success);
    EXPECT_STREQ(p.name, "second");
    EXPECT_EQ(p.integrated, 1);
    EXPECT_EQ(p.pciDeviceID, 0x1234);
    int v = 0;
    driverGetVersion(&v);
    EXPECT_EQ(v, 9020);
    runtimeGetVersion(&v);
    EXPECT_EQ(v, 10020);
    // reset puts back the versions and the single device, not just errors.
    control::reset();
    driverGetVersion(&v);
    EXPECT_EQ(v, 10010);
    int count = 0;
    getDeviceCount(&count);
    EXPECT_EQ(count, 1);
}

using GpurtLastError = Gpurt;

TEST_F(GpurtLastError, PerThreadReadAndClear) {
    void* d = nullptr;
    EXPECT_EQ(gpurt::malloc(nullptr, 16), ErrorInvalidValue);
    // peekAtLastError leaves the error in place, which the later peek relies on.
    EXPECT_EQ(peekAtLastError(), ErrorInvalidValue);
    Error otherThread = ErrorUnknown;
    std::thread([&] { otherThread = getLastError(); }).join();
    EXPECT_EQ(otherThread, Success);
    // A later success does not clear the last error; a later failure replaces it.
    ASSERT_EQ(gpurt::malloc(&d, 16), Success);
    EXPECT_EQ(peekAtLastError(), ErrorInvalidValue);
    // A pointer one byte into the block is refused, as it is not the start of an allocation. The
    // block survives this and is freed through its own pointer below.
    EXPECT_EQ(gpurt::free(reinterpret_cast<char*>(d) + 1), ErrorInvalidValue);
    EXPECT_EQ(setDevice(3), ErrorInvalidDevice);
    EXPECT_EQ(getLastError(), ErrorInvalidDevice);
    // The first getLastError returned the error and cleared it; the second finds nothing.
    EXPECT_EQ(getLastError(), Success);
    EXPECT_EQ(gpurt::free(d), Success);
    // reset clears the last error of every thread.
    EXPECT_EQ(setDevice(3), ErrorInvalidDevice);
    control::reset();
    EXPECT_EQ(peekAtLastError(), Success);
}

TEST_F(GpurtLastError, KernelFaultIsStickyUntilReset) {
    char host[64] = {};
    void* d = nullptr;
    ASSERT_EQ(gpurt::malloc(&d, sizeof host), Success);
    int ran = 0;
    control::faultNextKernel();
    LaunchConfig cfg{Dim3(1), Dim3(1), 0, streamPerThread, "faulty"};
    // The kernel runs and its launch succeeds; the fault is met afterwards.
    EXPECT_EQ(launchPerThread(cfg, [&](const ThreadIdx&) { ++ran; }), Success);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(getLastError(), Success);
    // This is the first call to meet the fault, and it gets the kernel's error although its own
    // arguments are valid.
    EXPECT_EQ(gpurt::memcpy(d, host, sizeof host, MemcpyHostToDevice), ErrorIllegalAddress);
    EXPECT_EQ(getLastError(), ErrorIllegalAddress);
    // A second read gives the same answer: getLastError does not clear a device fault as it clears
    // an ordinary error.
    EXPECT_EQ(getLastError(), ErrorIllegalAddress);
    EXPECT_EQ(streamSynchronize(streamPerThread), ErrorIllegalAddress);
    EXPECT_EQ(deviceSynchronize(), ErrorIllegalAddress);
    // The launch is refused before its body runs, so ran stays at 1.
    EXPECT_EQ(launchPerThread(cfg, [&](const ThreadIdx&) { ++ran; }), ErrorIllegalAddress);
    EXPECT_EQ(ran, 1);
    // The device is faulted for every thread.
    Error otherThread = Success;
    std::thread([&] { otherThread = streamSynchronize(streamPerThread); }).join();
    EXPECT_EQ(otherThread, ErrorIllegalAddress);
    // Cleanup still works.
    EXPECT_EQ(gpurt::free(d), Success);
    control::reset();
    EXPECT_EQ(getLastError(), Success);
    EXPECT_EQ(deviceSynchronize(), Success);
}

TEST_F(GpurtLastError, FaultMetBySynchronisation) {
    control::faultNextKernel();
    LaunchConfig cfg{Dim3(2), Dim3(4)};
    // The launch reports success though the fault is armed; here deviceSynchronize is the first to
    // report it, where the test above met it in a copy.
    EXPECT_EQ(launchPerThread(cfg, [](const ThreadIdx&) {}), Success);
    EXPECT_EQ(deviceSynchronize(), ErrorIllegalAddress);
    EXPECT_EQ(getLastError(), ErrorIllegalAddress);
}
