// The exported-call frame, through a small component built on the bases.
#include <atomic>
#include <memory>
#include <thread>
#include <string>

#include "component.h"
#include "frame.h"
#include "runtime_fixture.h"
#include "test_component.h"
#include "trace.h"

namespace {

using namespace testcomponent;

// A second interface, for a handle of the wrong component kind.
class IOther : public virtual IAttachable {};

// Builds the text the trace should hold for one surface buffer. The surface format is printed as a
// number, so an ORVA_I12 buffer shows 2, and the pointer is the address of the caller's own
// record.
std::string surfaceLines(const char* label, const orvaDeviceSurfaceBuffer* s) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "\t%s:\n\t\tpointer: %p\n\t\tsurface format: %d\n\t\tpitch alignment: %d\n"
                  "\t\tmax size: width = %d, height = %d, pitch = %d\n"
                  "\t\tcurrent size: width = %d, height = %d, pitch = %d\n",
                  label, static_cast<const void*>(s), s->surfaceFmt, s->pitchAlignment, s->maxWidth, s->maxHeight,
                  s->maxPitch, s->width, s->height, s->pitch);
    return buf;
}

// All tests here create components on the same src. A component keeps a pointer to its source
// buffer, so the buffer has to outlive the handle; as a fixture member it does.
class Frame : public Runtime {
protected:
    orvaDeviceSurfaceBuffer src{64, 16, ORVA_I12};  // 128-byte pitch, 2048 bytes
};

TEST_F(Frame, CreateProcessDestroyTraceLines) {
    openTrace();
    // This line closes each block the thread writes, so it is fetched once and appended wherever a
    // block should end.
    const std::string t = threadLine();
    // Read before the create call, because the expected text needs the free memory on both sides
    // of the allocation.
    const long before = availableKB();
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(testCreate(&h, 64, 16, 1000, &src, &dst), ORVA_OK);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(dst, nullptr);
    const long afterCreate = availableKB();
    // Destination 2048 bytes + scratch 1000 rounded to 1024 bytes: 3 KiB.
    uint32_t bytes = 0;
    ASSERT_EQ(componentGetAllocatedGpuMemorySize(h, &bytes), ORVA_OK);
    EXPECT_EQ(bytes, 3072u);
    EXPECT_EQ(before - afterCreate, 3);

    ASSERT_EQ(testProcess(h, 32), ORVA_OK);
    // Processing sets the current width of the destination that testCreate handed out, so dst sees
    // 32 while its maximum stays 64.
    EXPECT_EQ(dst->width, 32u);
    ASSERT_EQ(testDestroy(h), ORVA_OK);
    const std::string text = closeTrace();

    // The create call ends up in several blocks: everything up to the requested size is written
    // out before the allocation, its result follows as a second block, and the rest as a third.
    // Destroy prints the free memory twice, before and after the release, so the value returns
    // from afterCreate to before. h and dst serve just as addresses here, since the component is
    // already destroyed.
    const std::string expected =
        "Test. Create\n\tmax width: 64\n" + surfaceLines("source buffer", &src) +
        "\tavailable memory (CUDA), KB: " + std::to_string(before) + "\n" +
        "\tcudaMalloc. Requested size, KB: 3.000\n" + t +
        "\tcudaMalloc: SUCCESS\n" + t +
        "\thandle: " + ptr(h) + "\n" +
        "\tdestination buffer:\n\t\tpointer: " + ptr(dst) +
        "\n\t\tsurface format: 2\n\t\tpitch alignment: 4\n"
        "\t\tmax size: width = 64, height = 16, pitch = 128\n"
        "\t\tcurrent size: width = 64, height = 16, pitch = 128\n"
        "\tallocated component memory, KB: 3\n"
        "\tavailable memory (CUDA), KB: " + std::to_string(afterCreate) + "\n" +
        "\tStatus: ORVA_OK\n" + t +
        "Test. Transform\n\thandle: " + ptr(h) + "\n\twidth: 32\n\tStatus: ORVA_OK\n" + t +
        "Test. Destroy\n\thandle: " + ptr(h) + "\n" +
        "\tallocated component memory, KB: 3\n"
        "\tavailable memory (CUDA), KB: " + std::to_string(afterCreate) + "\n" +
        "Test. Destroyed.\n"
        "\tavailable memory (CUDA), KB: " + std::to_string(before) + "\n" +
        "\tStatus: ORVA_OK\n" + t;
    EXPECT_EQ(text, expected);
}

TEST_F(Frame, BadAndDestroyedHandlesTraceTheirArgumentsAndReturn6) {
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    // A scratch size of 0 is accepted.
    ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
    ASSERT_EQ(testDestroy(h), ORVA_OK);

    openTrace();
    const std::string t = threadLine();
    // An ordinary non-null address that was never a handle, so a null check alone would not refuse
    // it.
    int notAHandle = 0;
    EXPECT_EQ(testProcess(&notAHandle, 8), ORVA_INVALID_HANDLE);
    EXPECT_EQ(testProcess(h, 8), ORVA_INVALID_HANDLE);       // destroyed: not read after free
    EXPECT_EQ(testDestroy(h), ORVA_INVALID_HANDLE);          // not freed twice
    EXPECT_EQ(testProcess(nullptr, 8), ORVA_INVALID_HANDLE);
    EXPECT_EQ(testChange(h, &src), ORVA_INVALID_HANDLE);
    const std::string text = closeTrace();
    // The arguments are traced before the handle is checked, so a refused call still shows its
    // handle and width. The refused destroy has no memory lines, because there is no component to
    // ask.
    const std::string expected =
        "Test. Transform\n\thandle: " + ptr(&notAHandle) + "\n\twidth: 8\n\tStatus: ORVA_INVALID_HANDLE\n" + t +
        "Test. Transform\n\thandle: " + ptr(h) + "\n\twidth: 8\n\tStatus: ORVA_INVALID_HANDLE\n" + t +
        "Test. Destroy\n\thandle: " + ptr(h) + "\n\tStatus: ORVA_INVALID_HANDLE\n" + t +
        "Test. Transform\n\thandle: " + ptr(nullptr) + "\n\twidth: 8\n\tStatus: ORVA_INVALID_HANDLE\n" + t +
        "Test. Change source buffer\n\thandle: " + ptr(h) + "\n" + surfaceLines("source buffer", &src) +
        "\tStatus: ORVA_INVALID_HANDLE\n" + t;
    EXPECT_EQ(text, expected);

    // 77 marks the output as untouched: a refused call must not write to it.
    uint32_t bytes = 77;
    EXPECT_EQ(componentGetAllocatedGpuMemorySize(h, &bytes), ORVA_INVALID_HANDLE);
    EXPECT_EQ(bytes, 77u);
    // A record that looks like a handle but whose signature was cleared.
    ComponentHandle cleared;
    cleared.signature.invalidate();
    EXPECT_EQ(componentGetAllocatedGpuMemorySize(&cleared, &bytes), ORVA_INVALID_HANDLE);
    EXPECT_EQ(bytes, 77u);
}

TEST_F(Frame, HandleOfAnotherComponentKindIsRefused) {
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
    // The handle is live, but its component does not implement IOther. The next check asks for the
    // wrong handle kind instead of the wrong interface; both give the same status.
    EXPECT_EQ(untracedCall([&] { componentOf<IOther>(h); }), ORVA_INVALID_HANDLE);
    EXPECT_EQ(untracedCall([&] { liveHandle<ComponentHandle>(h, HandleKind::DataTransfer); }), ORVA_INVALID_HANDLE);
    EXPECT_EQ(testDestroy(h), ORVA_OK);
}

TEST_F(Frame, ChangeSrcBufferChecksTheMaximumSizeAndFormat) {
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
    // Each of the first three differs from the 64 by 16 ORVA_I12 source in one property, so each
    // refusal has a single cause.
    orvaDeviceSurfaceBuffer wider{65, 16, ORVA_I12}, taller{64, 17, ORVA_I12}, other{64, 16, ORVA_I8},
        smaller{64, 16, ORVA_I12};
    // Lowers the current size to 10 by 5 and leaves the maximum at 64 by 16, which is what the
    // change call compares.
    smaller.setSize(10, 5);

    openTrace();
    const std::string t = threadLine();
    EXPECT_EQ(testChange(h, &wider), ORVA_INVALID_SIZE);
    EXPECT_EQ(testChange(h, &taller), ORVA_INVALID_SIZE);
    EXPECT_EQ(testChange(h, &other), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(testChange(h, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(testChange(h, &smaller), ORVA_OK);  // the current size is not compared
    const std::string text = closeTrace();
    const std::string head = "Test. Change source buffer\n\thandle: " + ptr(h) + "\n";
    // The two size messages start without a tab, unlike the other lines in a block. A null buffer
    // is traced as one NULL line in place of the surface details.
    const std::string expected =
        head + surfaceLines("source buffer", &wider) + "Input width does not match surface width\n" +
        "\tStatus: ORVA_INVALID_SIZE\n" + t +
        head + surfaceLines("source buffer", &taller) + "Input height does not match surface height\n" +
        "\tStatus: ORVA_INVALID_SIZE\n" + t +
        head + surfaceLines("source buffer", &other) + "\tUnsupported surface format: I12\n" +  // the attached one
        "\tStatus: ORVA_UNSUPPORTED_SURFACE\n" + t +
        head + "\tsource buffer: NULL\n\tStatus: ORVA_INVALID_VALUE\n" + t +
        head + surfaceLines("source buffer", &smaller) + "\tStatus: ORVA_OK\n" + t;
    EXPECT_EQ(text, expected);
    auto* component = dynamic_cast<TestComponent*>(componentOf<ITestComponent>(h));
    // The component holds the address of the caller's buffer and not a copy, so smaller must stay
    // alive until the destroy below.
    EXPECT_EQ(component->source, &smaller);
    EXPECT_EQ(testDestroy(h), ORVA_OK);
}

TEST_F(Frame, FailedCreateLeavesNoHandleAndNoDeviceMemory) {
    // Recognisable values that are never dereferenced. They are compared after the failures to
    // show that a failed create leaves both outputs unwritten.
    void* h = reinterpret_cast<void*>(0x1234);
    orvaDeviceSurfaceBufferHandle_t dst = reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x5678);
    const size_t allocations = gpurt::control::liveDeviceAllocations();

    gpurt::control::failCall(gpurt::control::Call::Malloc, 1, gpurt::ErrorMemoryAllocation);
    EXPECT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_INSUFFICIENT_DEVICE_MEMORY);
    // The destination alone takes 128 bytes times 16 rows, which is 2048 and does not fit in 1024.
    gpurt::control::setMemoryCapacity(1024);  // smaller than the plan
    EXPECT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_INSUFFICIENT_DEVICE_MEMORY);
    // Lifts the capacity limit, so the calls that follow fail because of their arguments and not
    // for lack of memory.
    gpurt::control::reset();
    EXPECT_EQ(testCreate(&h, 65536, 16, 0, &src, &dst), ORVA_INVALID_SIZE);
    EXPECT_EQ(testCreate(nullptr, 64, 16, 0, &src, &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(testCreate(&h, 64, 16, 0, &src, nullptr), ORVA_INVALID_VALUE);  // has a destination
    EXPECT_EQ(h, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(dst, reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x5678));
    EXPECT_EQ(gpurt::control::liveDeviceAllocations(), allocations);

    // The size refusal comes after the free memory has been traced but before any cudaMalloc line,
    // so the block holds no allocation at all.
    openTrace();
    EXPECT_EQ(testCreate(&h, 65536, 16, 0, &src, &dst), ORVA_INVALID_SIZE);
    EXPECT_EQ(closeTrace(), "Test. Create\n\tmax width: 65536\n" + surfaceLines("source buffer", &src) +
                                "\tavailable memory (CUDA), KB: " + std::to_string(availableKB()) + "\n" +
                                "\tStatus: ORVA_INVALID_SIZE\n" + threadLine());
}

TEST_F(Frame, GetAllocatedGpuMemorySizeRefusesANullOutPointer) {
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
    // The handle is live here, so the status can come only from the null output pointer.
    EXPECT_EQ(componentGetAllocatedGpuMemorySize(h, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(testDestroy(h), ORVA_OK);
}

TEST_F(Frame, FailingDeviceFreeFinishesTheDestroyAndReports14) {
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
    // Taken while the component still exists, because after the destroy there is nothing left to
    // read the address from, and the block has to be freed by hand.
    void* base = reinterpret_cast<void*>(
        dynamic_cast<TestComponent*>(componentOf<ITestComponent>(h))->memSpace.base);
    gpurt::control::failCall(gpurt::control::Call::Free, 1, gpurt::ErrorInvalidDevicePointer);
    // The free error is reported, but the destroy still runs to its end: the handle is
    // unregistered, so a caller must not retry with it.
    EXPECT_EQ(testDestroy(h), ORVA_INTERNAL_ERROR);
    EXPECT_EQ(testProcess(h, 8), ORVA_INVALID_HANDLE);  // the handle is gone all the same
    EXPECT_EQ(testDestroy(h), ORVA_INVALID_HANDLE);
    EXPECT_EQ(gpurt::free(base), gpurt::Success);  // what the failed free left behind
    // The next destroy on this thread is not affected.
    ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
    EXPECT_EQ(testDestroy(h), ORVA_OK);
}

TEST_F(Frame, InterfaceSynchronisationWaitsForTheDevice) {
    void* h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
    // A kernel that faults while running: without the wait the call has
    // returned before anyone looks.
    gpurt::control::faultNextKernel();
    // The call returns ORVA_OK although its kernel faults, since without synchronisation it does
    // not wait for the result.
    EXPECT_EQ(testProcess(h, 8), ORVA_OK);
    // Both this and the read of the last error clear the fault; left pending, it would spoil the
    // checks in the second half.
    gpurt::control::reset();
    (void)gpurt::getLastError();

    ASSERT_EQ(orvaEnableInterfaceSynchronization(true), ORVA_OK);
    gpurt::control::faultNextKernel();
    // With the switch on, the call waits for the device before returning and so picks up the fault
    // in its own status.
    EXPECT_EQ(testProcess(h, 8), ORVA_INTERNAL_ERROR);
    // The fault has not been cleared yet, so waiting again reports it again.
    EXPECT_EQ(untracedCall([] { interfaceSynchronize(); }), ORVA_INTERNAL_ERROR);
    gpurt::control::reset();
    (void)gpurt::getLastError();
    EXPECT_EQ(testProcess(h, 8), ORVA_OK);
    EXPECT_EQ(testDestroy(h), ORVA_OK);
}

TEST_F(Frame, UnexpectedExceptionsBecome23) {
    openTrace();
    // The exception type makes no difference: a runtime_error through the traced wrapper and a
    // bad_alloc through the untraced one give the same number.
    EXPECT_EQ(tracedCall("Test. Throw", [] { throw std::runtime_error("x"); }), 23);
    EXPECT_EQ(untracedCall([] { throw std::bad_alloc(); }), 23);
    const std::string text = closeTrace();
    EXPECT_EQ(text.rfind("Test. Throw\n\tStatus: ", 0), 0u) << text;
    // "Test. Throw" and its newline take 12 characters and the status prefix 9 more, so a search
    // from 20 starts inside the status line. The newline it finds must be followed by the thread
    // line and nothing else.
    EXPECT_EQ(text.find('\n', 20) + 1, text.size() - threadLine().size()) << text;  // one status line
}

TEST_F(Frame, FlushModeWritesEveryLineAsItsOwnBlock) {
    openTrace();
    // Without this mode a single thread line follows the whole block; with it, one follows each
    // line.
    ASSERT_EQ(orvaTraceEnableFlush(true), ORVA_OK);
    int notAHandle = 0;
    EXPECT_EQ(testProcess(&notAHandle, 8), ORVA_INVALID_HANDLE);
    // Switched off again before the text is compared. Neither switch call adds lines of its own to
    // the trace.
    ASSERT_EQ(orvaTraceEnableFlush(false), ORVA_OK);
    const std::string t = threadLine();
    EXPECT_EQ(closeTrace(), "Test. Transform\n" + t + "\thandle: " + ptr(&notAHandle) + "\n" + t +
                                "\twidth: 8\n" + t + "\tStatus: ORVA_INVALID_HANDLE\n" + t);
}

TEST_F(Frame, HandlesOfSeveralThreadsAndRacingDestroys) {
    // Three threads run this at once, 120 create and destroy rounds in total. They share src, but
    // each round has its own handle and destination. A failing ASSERT leaves the lambda only, so
    // it ends that thread's loop and the joins below still happen.
    auto work = [this] {
        for (int i = 0; i < 40; ++i) {
            void* h = nullptr;
            orvaDeviceSurfaceBufferHandle_t dst = nullptr;
            ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
            ASSERT_EQ(testProcess(h, 16), ORVA_OK);
            ASSERT_EQ(testDestroy(h), ORVA_OK);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();

    // Two destroys of one handle at once: one wins, the other sees a dead handle.
    for (int i = 0; i < 50; ++i) {
        void* h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ASSERT_EQ(testCreate(&h, 64, 16, 0, &src, &dst), ORVA_OK);
        // Atomic because both destroying threads may count at the same moment. Any status other
        // than ORVA_OK lands in invalid.
        std::atomic<int> ok{0}, invalid{0};
        auto destroy = [&] {
            const orvaStatus_t s = testDestroy(h);
            (s == ORVA_OK ? ok : invalid)++;
        };
        std::thread d1(destroy), d2(destroy);
        d1.join();
        d2.join();
        // Two successes would mean the component was destroyed twice, and none would mean that
        // neither call claimed the handle.
        EXPECT_EQ(ok.load(), 1);
        EXPECT_EQ(invalid.load(), 1);
    }
}

}  // namespace
