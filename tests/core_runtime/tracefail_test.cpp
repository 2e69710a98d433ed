// A trace file whose rotation fails in the middle of a call: the call still
// returns its own status, and a Create still hands out a working handle.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime_fixture.h"
#include "test_component.h"

namespace {

using namespace testcomponent;

class TraceFailure : public Runtime {
protected:
    const std::string dir_ = "tracefail_dir";
    const std::string file_ = dir_ + "/run.log";

    // Opens numbered files of 10 blocks, writes `blocks` blocks, then takes
    // the directory away so that the next rotation cannot open its file.
    void openThenBreak(int blocks) {
        ::mkdir(dir_.c_str(), 0755);
        ASSERT_EQ(orvaTraceCreate(file_.c_str()), ORVA_OK);
        traceFlushBlock();  // the header lines: block 1
        for (int i = 1; i < blocks; ++i) {
            traceLine("filler");
            traceFlushBlock();
        }
        std::filesystem::remove_all(dir_);
    }
};

TEST_F(TraceFailure, RotationFailingAtAnyFlushOfACall) {
    ASSERT_EQ(orvaTraceEnableMultipleFiles(10), ORVA_OK);
    orvaDeviceSurfaceBuffer src{16, 4, ORVA_I8};
    // Blocks before the call: 10 fails at the first flush inside Create (in
    // the allocation), 9 at the second, 8 at the exit flush; a pending line
    // makes the entry flush the one that fails.
    for (int blocks = 7; blocks <= 11; ++blocks) {
        SCOPED_TRACE(blocks);
        openThenBreak(blocks > 10 ? 10 : blocks);
        if (blocks == 11) traceLine("pending");
        void* h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        EXPECT_EQ(testCreate(&h, 16, 4, 0, &src, &dst), ORVA_OK);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(testProcess(h, 8), ORVA_OK);
        int notAHandle = 0;
        EXPECT_EQ(testProcess(&notAHandle, 8), ORVA_INVALID_HANDLE);
        EXPECT_EQ(testDestroy(h), ORVA_OK);
        EXPECT_FALSE(traceIsOpen());  // the failed rotation closed the trace
        orvaTraceClose();
    }
    // Processing and bad-handle calls whose exit flush fails.
    for (int blocks = 9; blocks <= 10; ++blocks) {
        void* h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ASSERT_EQ(testCreate(&h, 16, 4, 0, &src, &dst), ORVA_OK);
        openThenBreak(blocks);
        EXPECT_EQ(testProcess(h, 8), ORVA_OK);
        EXPECT_EQ(testProcess(nullptr, 8), ORVA_INVALID_HANDLE);
        EXPECT_EQ(testDestroy(h), ORVA_OK);
        EXPECT_FALSE(traceIsOpen());
        orvaTraceClose();
    }
}

}  // namespace
