// GPU timers around work on the per-thread stream.
#include <chrono>
#include <thread>

#include "runtime_fixture.h"
#include "streamglobal.h"

namespace {

using gpurt::control::Call;
using gpurt::control::failCall;

// Takes GPU timers through creation, start, stop, reading and destruction, on the normal path and
// with runtime event calls made to fail. A timer rests on two events: start and stop record them,
// and reading the time needs both recorded. The failure tests check two rules: a failed call
// leaves the caller's output untouched, and a destroyed handle is refused from then on.
class Timer : public Runtime {};

TEST_F(Timer, MeasuresTheWorkBetweenStartAndStop) {
    orvaGpuTimerHandle_t t = nullptr;
    ASSERT_EQ(orvaGpuTimerCreate(&t), ORVA_OK);
    ASSERT_NE(t, nullptr);

    ASSERT_EQ(orvaGpuTimerStart(t), ORVA_OK);
    ASSERT_EQ(orvaGpuTimerStop(t), ORVA_OK);
    // A negative start value shows that the call really wrote a time.
    float ms = -1.0f;
    ASSERT_EQ(orvaGpuTimerGetTime(t, &ms), ORVA_OK);
    EXPECT_GE(ms, 0.0f);
    EXPECT_LT(ms, 20.0f);

    // The same timer is started again; the new pair of records replaces the first measurement.
    ASSERT_EQ(orvaGpuTimerStart(t), ORVA_OK);
    launchBlockKernel("GPUBusy", gpurt::Dim3(1), gpurt::Dim3(1), 0, [](const gpurt::BlockIdx&) {
        // The sleep runs as stream work between the two records. The bound of 29 ms leaves 1 ms
        // for rounding, and there's no upper bound because a loaded machine may sleep longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    ASSERT_EQ(orvaGpuTimerStop(t), ORVA_OK);
    ASSERT_EQ(orvaGpuTimerGetTime(t, &ms), ORVA_OK);
    EXPECT_GE(ms, 29.0f);
    EXPECT_EQ(orvaGpuTimerDestroy(t), ORVA_OK);
}

TEST_F(Timer, BadHandlesAndOutPointers) {
    // Destroying null succeeds, while a null output pointer for Create is an error.
    EXPECT_EQ(orvaGpuTimerDestroy(nullptr), ORVA_OK);
    EXPECT_EQ(orvaGpuTimerCreate(nullptr), ORVA_INVALID_VALUE);

    orvaGpuTimerHandle_t t = nullptr;
    ASSERT_EQ(orvaGpuTimerCreate(&t), ORVA_OK);
    EXPECT_EQ(orvaGpuTimerGetTime(t, nullptr), ORVA_INVALID_VALUE);
    // GetTime with no recorded Stop reports the event failure.
    float ms = 5.0f;
    EXPECT_EQ(orvaGpuTimerGetTime(t, &ms), ORVA_INTERNAL_ERROR);
    EXPECT_EQ(ms, 5.0f);
    ASSERT_EQ(orvaGpuTimerDestroy(t), ORVA_OK);

    // Destroyed: neither read nor freed again.
    EXPECT_EQ(orvaGpuTimerStart(t), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaGpuTimerStop(t), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaGpuTimerGetTime(t, &ms), ORVA_INVALID_HANDLE);
    EXPECT_EQ(ms, 5.0f);
    EXPECT_EQ(orvaGpuTimerDestroy(t), ORVA_INVALID_HANDLE);
    int notATimer[8] = {};
    // A pointer that never came from Create is refused like a destroyed timer.
    EXPECT_EQ(orvaGpuTimerDestroy(reinterpret_cast<orvaGpuTimerHandle_t>(notATimer)), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaGpuTimerStart(reinterpret_cast<orvaGpuTimerHandle_t>(notATimer)), ORVA_INVALID_HANDLE);
}

TEST_F(Timer, EventFailures) {
    // A marker value: if it's still there after both failed creations, Create didn't write the
    // handle.
    orvaGpuTimerHandle_t t = reinterpret_cast<orvaGpuTimerHandle_t>(0x99);
    failCall(Call::EventCreate, 1, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGpuTimerCreate(&t), ORVA_INTERNAL_ERROR);
    // The count selects which call fails. Here the first event is created and the second is not.
    failCall(Call::EventCreate, 2, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGpuTimerCreate(&t), ORVA_INTERNAL_ERROR);
    EXPECT_EQ(t, reinterpret_cast<orvaGpuTimerHandle_t>(0x99));

    ASSERT_EQ(orvaGpuTimerCreate(&t), ORVA_OK);
    failCall(Call::EventRecord, 1, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGpuTimerStart(t), ORVA_INTERNAL_ERROR);
    // An armed failure strikes once, so the same timer can be started on the next try.
    ASSERT_EQ(orvaGpuTimerStart(t), ORVA_OK);
    failCall(Call::EventRecord, 1, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGpuTimerStop(t), ORVA_INTERNAL_ERROR);
    ASSERT_EQ(orvaGpuTimerStop(t), ORVA_OK);
    float ms = -1.0f;
    failCall(Call::EventElapsedTime, 1, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGpuTimerGetTime(t, &ms), ORVA_INTERNAL_ERROR);
    EXPECT_EQ(ms, -1.0f);

    // A failed destroy keeps the timer; a second destroy finishes it, also
    // when the first one got as far as the second event.
    failCall(Call::EventDestroy, 1, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGpuTimerDestroy(t), ORVA_INTERNAL_ERROR);
    // Start still works, so the failed destroy left the handle valid and the events usable.
    EXPECT_EQ(orvaGpuTimerStart(t), ORVA_OK);
    // Now the first event is destroyed and the second fails. The destroy that follows has to
    // finish from this half-done state.
    failCall(Call::EventDestroy, 2, gpurt::ErrorUnknown);
    EXPECT_EQ(orvaGpuTimerDestroy(t), ORVA_INTERNAL_ERROR);
    EXPECT_EQ(orvaGpuTimerDestroy(t), ORVA_OK);
    EXPECT_EQ(orvaGpuTimerStart(t), ORVA_INVALID_HANDLE);
}

TEST_F(Timer, TimersOfSeveralThreads) {
    auto work = [] {
        for (int i = 0; i < 50; ++i) {
            orvaGpuTimerHandle_t t = nullptr;
            // An assertion that fails here ends only this thread's lambda; the joins below still
            // run.
            ASSERT_EQ(orvaGpuTimerCreate(&t), ORVA_OK);
            ASSERT_EQ(orvaGpuTimerStart(t), ORVA_OK);
            ASSERT_EQ(orvaGpuTimerStop(t), ORVA_OK);
            float ms = -1;
            ASSERT_EQ(orvaGpuTimerGetTime(t, &ms), ORVA_OK);
            ASSERT_EQ(orvaGpuTimerDestroy(t), ORVA_OK);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
}

}  // namespace
