// The per-thread stream and the check after every kernel launch.
#include "runtime_fixture.h"
#include "streamglobal.h"
#include "trace.h"

namespace {

// Checks how a bad launch or a kernel fault reaches the caller as a library exception and the
// trace as a failure block. The error tests provoke one error, run launches through raised, and
// compare the exception's status. Those that read the trace keep one order: openTrace, the
// launches, traceFlushBlock, closeTrace. The last test has no error in it and checks instead that
// a thread kernel and a block kernel run in launch order on the per-thread stream.
class Launch : public Runtime {
protected:
    // Runs f and returns the library exception it raised (status 0 if none).
    template <class F>
    static orvaException raised(F&& f) {
        try {
            f();
        } catch (const orvaException& e) {
            return e;
        }
        return orvaException(0, "", 0);
    }
    // Builds the lines expected for one failed launch. Callers append threadLine(), because the
    // flushed block ends with the thread id.
    static std::string failureLines(const char* label, gpurt::Error e) {
        return std::string("\t") + label + " failure: " + gpurt::getErrorString(e) + "\n\n";
    }
};

const auto noop = [](const gpurt::ThreadIdx&) {};

TEST_F(Launch, ZeroGridIsReportedWithTheLabel) {
    openTrace();
    // The grid has a zero extent, so the launch itself is refused and no kernel trace is needed to
    // see the error.
    orvaException e = raised([] { launchKernel("GPUZeroGrid", gpurt::Dim3(0, 1), gpurt::Dim3(32), noop); });
    EXPECT_EQ(e.status(), 14u);
    EXPECT_STREQ(e.file(), "cudahelpers");
    EXPECT_EQ(e.line(), 26u);
    traceFlushBlock();
    EXPECT_EQ(closeTrace(), failureLines("GPUZeroGrid", gpurt::ErrorInvalidConfiguration) + threadLine());
    // The check cleared the error: the next launch is fine.
    EXPECT_EQ(raised([] { launchKernel("GPUFine", gpurt::Dim3(1), gpurt::Dim3(1), noop); }).status(), 0u);
}

TEST_F(Launch, KernelTraceReportsAFaultUnderTheFaultingKernelsLabel) {
    // With this switch on, the fault is reported by the launch that caused it. With it off, the
    // same launch returns status 0, as the next test shows.
    ASSERT_EQ(orvaEnableKernelTrace(true), ORVA_OK);
    openTrace();
    gpurt::control::faultNextKernel();
    orvaException e = raised([] { launchKernel("GPUFaulting", gpurt::Dim3(2), gpurt::Dim3(8), noop); });
    EXPECT_EQ(e.status(), 14u);
    traceFlushBlock();
    EXPECT_EQ(closeTrace(), failureLines("GPUFaulting", gpurt::ErrorIllegalAddress) + threadLine());
}

TEST_F(Launch, WithoutKernelTraceAFaultIsMetLater) {
    gpurt::control::faultNextKernel();
    EXPECT_EQ(raised([] { launchKernel("GPUFaulting", gpurt::Dim3(2), gpurt::Dim3(8), noop); }).status(), 0u);
    // The fault surfaces only when the stream is waited for, with status 13 instead of 14, and the
    // exception then carries the runtime's error code and function name.
    orvaException e = raised([] { synchronizeGlobalStream(); });
    EXPECT_EQ(e.status(), 13u);
    EXPECT_STREQ(e.file(), "StreamGlobal");
    EXPECT_EQ(e.line(), 15u);
    EXPECT_EQ(e.cudaError(), static_cast<uint32_t>(gpurt::ErrorIllegalAddress));
    EXPECT_STREQ(e.cudaFunction(), "cudaStreamSynchronize");
}

TEST_F(Launch, APendingErrorIsReportedAndClearedByTheNextCheck) {
    // A launch made without its check leaves its error pending.
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchOutOfResources);
    // Launches through the runtime directly, which bypasses the check that launchKernel makes
    // afterwards.
    gpurt::launchPerThread(gpurt::LaunchConfig{gpurt::Dim3(1), gpurt::Dim3(1), 0, globalStream(), "GPUUnchecked"},
                           noop);
    openTrace();
    // GPUNext is a valid launch, yet it takes the blame for the error left by GPUUnchecked: the
    // check can't tell which launch an error came from.
    EXPECT_EQ(raised([] { launchKernel("GPUNext", gpurt::Dim3(1), gpurt::Dim3(1), noop); }).status(), 14u);
    EXPECT_EQ(raised([] { launchKernel("GPUAfter", gpurt::Dim3(1), gpurt::Dim3(1), noop); }).status(), 0u);
    traceFlushBlock();
    EXPECT_EQ(closeTrace(), failureLines("GPUNext", gpurt::ErrorLaunchOutOfResources) + threadLine());
}

TEST_F(Launch, KernelsRunOnThePerThreadStreamInOrder) {
    EXPECT_EQ(globalStream(), gpurt::streamPerThread);
    void* d = nullptr;
    ASSERT_EQ(gpurt::malloc(&d, 4), gpurt::Success);
    auto* p = static_cast<uint32_t*>(d);
    launchKernel("GPUFirst", gpurt::Dim3(1), gpurt::Dim3(1), [p](const gpurt::ThreadIdx&) { *p = 7; });
    // Reads what the first kernel wrote: 7 * 3 = 21. In the opposite order the final value would
    // be 7.
    launchBlockKernel("GPUSecond", gpurt::Dim3(1), gpurt::Dim3(1), 16,
                      [p](const gpurt::BlockIdx&) { *p = *p * 3; });
    synchronizeGlobalStream();
    uint32_t v = 0;
    ASSERT_EQ(gpurt::memcpy(&v, d, 4, gpurt::MemcpyDeviceToHost), gpurt::Success);
    EXPECT_EQ(v, 21u);
    gpurt::free(d);
}

}  // namespace
