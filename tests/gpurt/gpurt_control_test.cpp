// Fault injection: every call kind can be made to fail on its nth call,
// launches fail by label, and counters follow the work.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gpurt_fixture.h"

using namespace gpurt;
using control::Call;

using GpurtControl = Gpurt;

// Arms failures through the control functions, then makes ordinary runtime calls and checks what
// they return, what getLastError says and what state is left. The large test holds a table pairing
// a call kind with a closure that makes one such call and, where something is left to release, a
// closure that releases it. One loop takes each entry through success, failure and success again.
// The other tests check that a failed call has no effect, that a launch can be picked by its
// label, and that threads share armed failures. An armed failure fires once; reset removes one
// still pending.
TEST_F(GpurtControl, EveryCallKindFailsOnItsNthCall) {
    // Each entry makes one call of its kind; resources are set up around it.
    void* dev = nullptr;
    // Shared by the Malloc and HostAlloc entries, which release it in undo before it is
    // overwritten.
    void* pinned = nullptr;
    Event ev = nullptr, ev2 = nullptr;
    ASSERT_EQ(gpurt::malloc(&dev, 256), Success);
    ASSERT_EQ(eventCreate(&ev), Success);
    ASSERT_EQ(eventRecord(ev), Success);
    char host[256] = {};
    int i = 0;
    size_t a = 0, b = 0;
    DeviceProp prop;
    std::vector<void*> keptBlocks;  // made by a call whose free failed
    std::vector<Event> keptEvents;
    TextureObject tex = 0;
    std::vector<TextureObject> keptTextures;
    struct Case {
        Call call;
        std::function<Error()> make;
        std::function<void()> undo;  // releases what a successful call made
    };
    // The closures capture the locals by reference and run in table order. An entry that calls
    // other kinds on the way, as Free does with malloc, relies on their failures having been spent
    // or not yet armed.
    std::vector<Case> cases = {
        {Call::GetDeviceCount, [&] { return getDeviceCount(&i); }, {}},
        {Call::GetDevice, [&] { return getDevice(&i); }, {}},
        {Call::SetDevice, [&] { return setDevice(0); }, {}},
        {Call::GetDeviceProperties, [&] { return getDeviceProperties(&prop, 0); }, {}},
        {Call::DriverGetVersion, [&] { return driverGetVersion(&i); }, {}},
        {Call::RuntimeGetVersion, [&] { return runtimeGetVersion(&i); }, {}},
        {Call::GLSetGLDevice, [&] { return glSetGLDevice(0); }, {}},
        {Call::DeviceSynchronize, [&] { return deviceSynchronize(); }, {}},
        {Call::StreamSynchronize, [&] { return streamSynchronize(streamPerThread); }, {}},
        {Call::Malloc, [&] { return gpurt::malloc(&pinned, 16); }, [&] { gpurt::free(pinned); }},
        {Call::Free,
         [&] {
             void* p = nullptr;
             gpurt::malloc(&p, 8);
             Error e = gpurt::free(p);
             // A failed free leaves the block allocated, so its pointer is kept and freed after
             // the loop.
             if (e != Success) keptBlocks.push_back(p);
             return e;
         },
         {}},
        {Call::HostAlloc, [&] { return mallocHost(&pinned, 16); }, [&] { freeHost(pinned); }},
        {Call::FreeHost, [&] { return freeHost(nullptr); }, {}},
        {Call::MemGetInfo, [&] { return memGetInfo(&a, &b); }, {}},
        {Call::Memcpy, [&] { return memcpy2DAsync(dev, 16, host, 16, 16, 4, MemcpyHostToDevice); }, {}},
        {Call::Memset, [&] { return memsetAsync(dev, 0, 256); }, {}},
        {Call::EventCreate, [&] { return eventCreate(&ev2); }, [&] { eventDestroy(ev2); }},
        {Call::EventRecord, [&] { return eventRecord(ev); }, {}},
        {Call::EventSynchronize, [&] { return eventSynchronize(ev); }, {}},
        {Call::EventElapsedTime, [&] { float ms; return eventElapsedTime(&ms, ev, ev); }, {}},
        {Call::EventDestroy,
         [&] {
             Event e2 = nullptr;
             eventCreate(&e2);
             Error e = eventDestroy(e2);
             if (e != Success) keptEvents.push_back(e2);
             return e;
         },
         {}},
        {Call::CreateTextureObject,
         [&] {
             ResourceDesc r;
             // resType keeps its default; only the linear fields are filled in, here 256 elements
             // of 8 bits.
             r.linear.devPtr = dev;
             r.linear.desc.x = 8;
             r.linear.desc.f = ChannelFormatKindUnsigned;
             r.linear.sizeInBytes = 256;
             TextureDesc t;
             return createTextureObject(&tex, &r, &t);
         },
         [&] { destroyTextureObject(tex); }},
        {Call::DestroyTextureObject,
         [&] {
             ResourceDesc r;
             r.linear.devPtr = dev;
             r.linear.desc.x = 16;
             r.linear.desc.f = ChannelFormatKindSigned;
             r.linear.sizeInBytes = 256;
             TextureDesc t;
             TextureObject t2 = 0;
             createTextureObject(&t2, &r, &t);
             Error e = destroyTextureObject(t2);
             if (e != Success) keptTextures.push_back(t2);
             return e;
         },
         {}},
    };
    for (const Case& c : cases) {
        const std::string what = "call kind " + std::to_string(static_cast<int>(c.call));
        control::failCall(c.call, 2, ErrorUnknown);
        ASSERT_EQ(c.make(), Success) << what;
        // The first result must go before the next make reuses its handle variable. The failing
        // call gets no undo, because it made nothing.
        if (c.undo) c.undo();
        EXPECT_EQ(c.make(), ErrorUnknown) << what;
        EXPECT_EQ(getLastError(), ErrorUnknown) << what;
        ASSERT_EQ(c.make(), Success) << what;  // one failure only
        if (c.undo) c.undo();
    }
    // A failed free or destroy keeps its block or event.
    ASSERT_EQ(keptBlocks.size(), 1u);
    ASSERT_EQ(keptEvents.size(), 1u);
    EXPECT_EQ(gpurt::free(keptBlocks[0]), Success);
    EXPECT_EQ(eventDestroy(keptEvents[0]), Success);
    ASSERT_EQ(keptTextures.size(), 1u);
    // The texture object refers to dev's memory, so it goes before dev is freed.
    EXPECT_EQ(destroyTextureObject(keptTextures[0]), Success);
    EXPECT_EQ(control::liveTextureObjects(), 0u);
    EXPECT_EQ(eventDestroy(ev), Success);
    EXPECT_EQ(gpurt::free(dev), Success);
}

TEST_F(GpurtControl, InjectedFailureDoesNothing) {
    const size_t allocs = control::liveDeviceAllocations();
    void* p = nullptr;
    control::failCall(Call::Malloc, 1, ErrorMemoryAllocation);
    EXPECT_EQ(gpurt::malloc(&p, 64), ErrorMemoryAllocation);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(control::liveDeviceAllocations(), allocs);
    // mallocHost counts as a page-locked allocation.
    control::failCall(Call::HostAlloc, 1, ErrorMemoryAllocation);
    EXPECT_EQ(mallocHost(&p, 4), ErrorMemoryAllocation);
    EXPECT_EQ(p, nullptr);
    // A failed free keeps the block: it can be freed afterwards.
    ASSERT_EQ(gpurt::malloc(&p, 64), Success);
    control::failCall(Call::Free, 1, ErrorInvalidDevicePointer);
    EXPECT_EQ(gpurt::free(p), ErrorInvalidDevicePointer);
    // The one extra allocation is the 64-byte block whose free was refused.
    EXPECT_EQ(control::liveDeviceAllocations(), allocs + 1);
    EXPECT_EQ(gpurt::free(p), Success);
    // reset disarms.
    control::failCall(Call::Malloc, 1, ErrorMemoryAllocation);
    control::reset();
    ASSERT_EQ(gpurt::malloc(&p, 8), Success);
    gpurt::free(p);
}

TEST_F(GpurtControl, FailNextLaunchByLabel) {
    int ran = 0;
    auto launch = [&](const char* label) {
        LaunchConfig cfg{Dim3(2), Dim3(2), 0, streamPerThread, label};
        // The body runs once per block, so a launch of two blocks adds 2 to ran, however many
        // threads a block has.
        return launchPerBlock(cfg, [&](const BlockIdx&) { ++ran; });
    };
    // ran is a plain int that the blocks increment; with one worker they don't race on it.
    control::setWorkerThreads(1);
    const unsigned long long base = control::launchCount();
    control::failNextLaunch(ErrorInvalidKernelImage, "B");
    // The armed failure waits for label B, so a launch with another label passes and leaves it
    // armed.
    EXPECT_EQ(launch("A"), Success);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(launch("B"), ErrorInvalidKernelImage);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(getLastError(), ErrorInvalidKernelImage);
    EXPECT_EQ(launch("B"), Success);
    EXPECT_EQ(ran, 4);
    control::failNextLaunch(ErrorLaunchOutOfResources);
    EXPECT_EQ(launch("A"), ErrorLaunchOutOfResources);
    EXPECT_EQ(launch("A"), Success);
    EXPECT_EQ(ran, 6);
    // Of the five launches two were refused; only the three that ran are counted, and 3 * 2 blocks
    // give the 6 above.
    EXPECT_EQ(control::launchCount() - base, 3u);
    control::reset();
    EXPECT_EQ(control::launchCount(), 0u);
}

TEST_F(GpurtControl, ArmingFromAnotherThread) {
    // The fault table is shared: armed on one thread, met on another.
    std::thread([] { control::failCall(Call::MemGetInfo, 1, ErrorInitializationError); }).join();
    size_t f = 0, t = 0;
    // The arming thread made no memGetInfo call and was joined first, so the failure is in place
    // and unspent here. The second call shows that it fires once.
    EXPECT_EQ(memGetInfo(&f, &t), ErrorInitializationError);
    EXPECT_EQ(memGetInfo(&f, &t), Success);
}
