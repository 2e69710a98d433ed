// Device selection and enumeration, the switches, the SDK-parameters record
// and page-locked host memory.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "runtime_fixture.h"
#include "sdkparameters.h"
#include "orvadevicesurfacebuffer.h"
#include "streamglobal.h"
#include "trace.h"

namespace {

using gpurt::control::Call;
using gpurt::control::failCall;

class Init : public Runtime {};

// One row of the selection table. setup arms a failure or changes the simulated device, then
// orvaInit runs with mask and openGL.
struct InitCase {
    const char* name;
    std::function<void()> setup;
    uint32_t mask;
    bool openGL;
    // A plain int, because one row expects the bare number 24.
    int expected;
    int device;  // the thread's device afterwards, -1: not checked
};

TEST_F(Init, EveryBranchOfDeviceSelection) {
    // The lowest set bit of the mask names the device: 3 is binary 11 and picks device 0, 6 is
    // binary 110 and picks device 1. With one device present, mask 2 points past the end. The
    // OpenGL rows take another path that makes no probe allocation, so an armed HostAlloc failure
    // does not disturb them.
    const InitCase cases[] = {
        {"mask 0", [] { failCall(Call::GetDeviceCount, 1, gpurt::ErrorUnknown); }, 0, false, ORVA_INVALID_DEVICE, -1},
        {"mask 1", [] {}, 1, false, ORVA_OK, 0},
        {"mask 3 selects device 0", [] {}, 3, false, ORVA_OK, 0},
        {"mask beyond the device count", [] {}, 2, false, ORVA_INVALID_DEVICE, -1},
        {"mask 6 on two devices", [] { gpurt::control::setDeviceCount(2); }, 6, false, ORVA_OK, 1},
        {"high bit", [] {}, 0x80000000u, false, ORVA_INVALID_DEVICE, -1},
        {"no device", [] { gpurt::control::setDeviceCount(0); }, 1, false, ORVA_INVALID_DEVICE, -1},
        {"count fails", [] { failCall(Call::GetDeviceCount, 1, gpurt::ErrorUnknown); }, 1, false,
         ORVA_INVALID_DEVICE, -1},
        {"driver version fails", [] { failCall(Call::DriverGetVersion, 1, gpurt::ErrorUnknown); }, 1, false,
         ORVA_INVALID_DEVICE, -1},
        {"runtime version fails", [] { failCall(Call::RuntimeGetVersion, 1, gpurt::ErrorUnknown); }, 1, false,
         ORVA_INVALID_DEVICE, -1},
        {"old driver", [] { gpurt::control::setDriverVersion(10000); }, 1, false, 24, -1},
        {"newer driver", [] { gpurt::control::setDriverVersion(11000); }, 1, false, ORVA_OK, 0},
        {"properties fail", [] { failCall(Call::GetDeviceProperties, 1, gpurt::ErrorUnknown); }, 1, false,
         ORVA_INVALID_DEVICE, -1},
        {"compute capability 2", [] { gpurt::control::setComputeCapability(0, 2, 1); }, 1, false,
         ORVA_INCOMPATIBLE_DEVICE, -1},
        {"compute capability 3.0", [] { gpurt::control::setComputeCapability(0, 3, 0); }, 1, false, ORVA_OK, 0},
        {"set device fails", [] { failCall(Call::SetDevice, 1, gpurt::ErrorInvalidDevice); }, 1, false,
         ORVA_INVALID_DEVICE, -1},
        {"probe allocation fails", [] { failCall(Call::HostAlloc, 1, gpurt::ErrorMemoryAllocation); }, 1, false,
         ORVA_INSUFFICIENT_HOST_MEMORY, -1},
        {"OpenGL", [] {}, 1, true, ORVA_OK, -1},
        {"OpenGL makes no probe", [] { failCall(Call::HostAlloc, 1, gpurt::ErrorMemoryAllocation); }, 1, true,
         ORVA_OK, -1},
        {"OpenGL unavailable", [] { gpurt::control::setOpenGLAvailable(false); }, 1, true, ORVA_INVALID_DEVICE, -1},
        {"OpenGL device fails", [] { failCall(Call::GLSetGLDevice, 1, gpurt::ErrorUnknown); }, 1, true,
         ORVA_INVALID_DEVICE, -1},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset comes before setup, or it would undo what the row has just arranged. It also drops
        // failures that a row armed but did not use up, such as the HostAlloc one under OpenGL.
        gpurt::control::reset();
        c.setup();
        EXPECT_EQ(orvaInit(c.mask, c.openGL), c.expected);
        if (c.device >= 0) {
            int device = -1;
            ASSERT_EQ(gpurt::getDevice(&device), gpurt::Success);
            EXPECT_EQ(device, c.device);
        }
    }
    // Mask 0 touches nothing: the armed count failure is still waiting.
    gpurt::control::reset();
    failCall(Call::GetDeviceCount, 1, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaInit(0, false), ORVA_INVALID_DEVICE);
    int count = 0;
    // This direct call meets the armed failure, which proves that orvaInit returned before asking
    // for the count.
    EXPECT_NE(gpurt::getDeviceCount(&count), gpurt::Success);
}

TEST_F(Init, FailingProbeFree) {
    failCall(Call::FreeHost, 1, gpurt::ErrorUnknown);
    // The probe block was allocated and only its release fails, so the status is the internal
    // error and not the one for missing host memory.
    EXPECT_EQ(orvaInit(1, false), ORVA_INTERNAL_ERROR);
    expectedPinnedLeak_ = 1;  // the runtime kept the block it failed to free
}

TEST_F(Init, GetDevicesListsEveryDevice) {
    gpurt::control::setDeviceCount(2);
    gpurt::DeviceProp p = gpurt::control::defaultProperties();
    std::memset(p.name, 'x', sizeof p.name);  // a name without a terminator
    p.major = 5;
    p.minor = 2;
    p.integrated = 1;
    p.pciDeviceID = 33;
    // 3 GiB is 3221225472, more than a signed 32-bit integer can hold, so a narrowed size would
    // show up in the comparison.
    p.totalGlobalMem = size_t(3) << 30;
    // Device 0 keeps the defaults, so entries filled from the wrong device would be noticed.
    gpurt::control::setDeviceProperties(1, p);

    orvaDeviceProperty_t* list = nullptr;
    int count = 0;
    ASSERT_EQ(orvaGetDevices(&list, &count), ORVA_OK);
    ASSERT_EQ(count, 2);
    ASSERT_NE(list, nullptr);
    gpurt::DeviceProp d0{};
    ASSERT_EQ(gpurt::getDeviceProperties(&d0, 0), gpurt::Success);
    EXPECT_STREQ(list[0].name, d0.name);
    EXPECT_EQ(list[0].major, d0.major);
    EXPECT_EQ(list[0].totalGlobalMem, d0.totalGlobalMem);
    // The long name: 255 bytes and the terminator.
    EXPECT_EQ(std::strlen(list[1].name), 255u);
    EXPECT_EQ(list[1].name[254], 'x');
    EXPECT_EQ(list[1].major, 5);
    EXPECT_EQ(list[1].minor, 2);
    EXPECT_EQ(list[1].integrated, 1);
    EXPECT_EQ(list[1].pciDeviceID, 33);
    EXPECT_EQ(list[1].totalGlobalMem, uint64_t(3) << 30);
    // No byte handed out is uninitialised.
    const size_t nameLen0 = std::strlen(list[0].name);
    // The rest of the name field must be zero up to its last byte, not just terminated.
    for (size_t i = nameLen0; i < 256; ++i) EXPECT_EQ(list[0].name[i], 0) << i;
    EXPECT_EQ(list[0].reserved0, 0);
    EXPECT_EQ(list[0].reserved1, 0);
    // The caller owns the list and releases it as one block with std::free.
    std::free(list);
}

TEST_F(Init, GetDevicesFailures) {
    // A non-null marker that is never dereferenced; it shows whether a failing call wrote to the
    // list pointer.
    orvaDeviceProperty_t* const sentinel = reinterpret_cast<orvaDeviceProperty_t*>(0x10);
    orvaDeviceProperty_t* list = sentinel;
    int count = -5;

    EXPECT_EQ(orvaGetDevices(nullptr, &count), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaGetDevices(&list, nullptr), ORVA_INVALID_VALUE);
    // Both pointers are checked before either output is written, so the valid one keeps its old
    // value too.
    EXPECT_EQ(count, -5);
    EXPECT_EQ(list, sentinel);

    failCall(Call::GetDeviceCount, 1, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGetDevices(&list, &count), ORVA_INVALID_DEVICE);
    EXPECT_EQ(list, sentinel);

    gpurt::control::setDeviceCount(0);
    EXPECT_EQ(orvaGetDevices(&list, &count), ORVA_INVALID_DEVICE);
    EXPECT_EQ(list, sentinel);

    // A failure on the second device frees the half-filled array (the leak
    // check of a sanitizer build sees it) and leaves the pointer unwritten.
    gpurt::control::setDeviceCount(3);
    // The first device is read normally and the second read fails, with one entry already filled.
    failCall(Call::GetDeviceProperties, 2, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGetDevices(&list, &count), ORVA_INVALID_DEVICE);
    EXPECT_EQ(list, sentinel);
    // The count is written before the properties are read and stays 3 after the failure, so a
    // caller must go by the status and not by the count.
    EXPECT_EQ(count, 3);
}

TEST_F(Init, SwitchesAndTheSdkParametersRecord) {
    void* h = nullptr;
    ASSERT_EQ(orvaGetSdkParametersHandle(&h), ORVA_OK);
    ASSERT_NE(h, nullptr);
    // The record is read as raw bytes to pin its layout: signature at offset 0, flag pointer at 8,
    // trace pointer at 16. memcpy is used so that no typed pointer into the record is needed.
    const auto* bytes = static_cast<const uint8_t*>(h);
    uint32_t signature;
    std::memcpy(&signature, bytes, 4);
    EXPECT_EQ(signature, 0xDEADBEEFu);
    // This points at the live flags and not at a copy, so the switches flipped below become
    // visible through it without fetching the handle again.
    const uint8_t* flags;
    std::memcpy(&flags, bytes + 8, sizeof flags);
    const void* trace;
    std::memcpy(&trace, bytes + 16, sizeof trace);
    EXPECT_EQ(trace, &libraryTraceHandle());
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 0);

    ASSERT_EQ(orvaEnableInterfaceSynchronization(true), ORVA_OK);
    // Interface synchronisation is byte 0 and kernel trace byte 2. Byte 1 belongs to neither
    // switch and must stay 0.
    EXPECT_EQ(flags[0], 1);
    EXPECT_TRUE(interfaceSynchronizationEnabled());
    ASSERT_EQ(orvaEnableKernelTrace(true), ORVA_OK);
    EXPECT_EQ(flags[2], 1);
    EXPECT_TRUE(kernelTraceEnabled());
    EXPECT_EQ(flags[1], 0);
    ASSERT_EQ(orvaEnableInterfaceSynchronization(false), ORVA_OK);
    ASSERT_EQ(orvaEnableKernelTrace(false), ORVA_OK);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[2], 0);
    EXPECT_FALSE(kernelTraceEnabled());

    void* again = nullptr;
    ASSERT_EQ(orvaGetSdkParametersHandle(&again), ORVA_OK);
    // Repeated calls hand out the same record, so a pointer kept by a holder stays current.
    EXPECT_EQ(again, h);
    EXPECT_EQ(orvaGetSdkParametersHandle(nullptr), ORVA_INVALID_VALUE);

    // What the library does at unload: a holder of the record sees a dead handle.
    clearSdkParametersSignature();
    std::memcpy(&signature, bytes, 4);
    EXPECT_EQ(signature, 0u);
    // The record is shared beyond this test, so a fresh signature is put back; otherwise later
    // users would find it cleared.
    sdkParametersRecord().signature = orvaSignature{};
}

TEST_F(Init, FlagsAreReadThroughAnAdoptedBlock) {
    FlagByte other[3] = {};
    adoptFlagBlock(other);
    // Written after the adoption, so the getters must read through the pointer and not from values
    // taken at adoption time.
    other[0] = 1;
    EXPECT_TRUE(interfaceSynchronizationEnabled());
    EXPECT_FALSE(kernelTraceEnabled());
    // Null returns the getters to the library's own flags. This has to happen before the test
    // ends, because other lives on the stack.
    adoptFlagBlock(nullptr);
    EXPECT_FALSE(interfaceSynchronizationEnabled());
}

TEST_F(Init, PageLockedMemory) {
    // A baseline, so that blocks already alive elsewhere do not affect the comparison.
    const size_t blocks = gpurt::control::livePinnedBlocks();
    void* p = nullptr;
    ASSERT_EQ(orvaMalloc(&p, 64), ORVA_OK);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 64);
    EXPECT_EQ(gpurt::control::livePinnedBlocks(), blocks + 1);
    EXPECT_EQ(orvaFree(p), ORVA_OK);

    failCall(Call::HostAlloc, 1, gpurt::ErrorMemoryAllocation);
    EXPECT_EQ(orvaMalloc(&p, 64), ORVA_INSUFFICIENT_HOST_MEMORY);
    ASSERT_EQ(orvaMalloc(&p, 64), ORVA_OK);
    failCall(Call::FreeHost, 1, gpurt::ErrorInvalidValue);
    EXPECT_EQ(orvaFree(p), ORVA_INTERNAL_ERROR);
    // A failed free leaves the block allocated, so the same pointer can be freed again, this time
    // with success.
    EXPECT_EQ(orvaFree(p), ORVA_OK);
    int notPinned = 0;
    EXPECT_EQ(orvaFree(&notPinned), ORVA_INTERNAL_ERROR);
}

TEST(AlignedProduct, RoundsUpToTheMultiple) {
    // 3 * 5 * 7 is 105, which rounds up to 7 * 16 = 112. A product that is already a multiple,
    // like 16 below, stays as it is, and so does 0.
    EXPECT_EQ(alignedProduct(3, 5, 7, 16), 112u);
    EXPECT_EQ(alignedProduct(4, 4, 1, 16), 16u);
    EXPECT_EQ(alignedProduct(0, 5, 7, 16), 0u);
    EXPECT_EQ(alignedProduct(1, 1, 1, 1), 1u);
}

}  // namespace

namespace {

TEST(SurfaceInfo, ANullRecordPointerIsRefused) {
    orvaDeviceSurfaceBuffer s{8, 2, ORVA_I8};
    // The surface itself is valid, so the refusal comes from the missing record alone.
    EXPECT_EQ(orvaGetDeviceSurfaceBufferInfo(&s, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaGetDeviceSurfaceBufferInfo(nullptr, nullptr), ORVA_INVALID_VALUE);
    orvaDeviceSurfaceBufferInfo_t info{};
    EXPECT_EQ(orvaGetDeviceSurfaceBufferInfo(&s, &info), ORVA_OK);
    // A width of 8 in ORVA_I8 gives a pitch of 8 with no padding added.
    EXPECT_EQ(info.maxPitch, 8u);
}

}  // namespace
