// Every core-runtime test starts on the default emulated device with both
// switches off and no trace file, and must not leak device or page-locked
// memory.
#pragma once

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_sdk.h"
#include "sdkparameters.h"
#include "trace.h"

// Puts the emulated runtime into a known state before a test and checks afterwards that device
// allocations and page-locked blocks are back at their starting counts. SetUp takes the baselines
// and TearDown compares them, adding expectedDeviceLeak_ and expectedPinnedLeak_ for tests that
// leak on purpose. Trace tests call openTrace, which stores the path and the header text, and
// later closeTrace, which reads the file back and cuts that header off.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override {
        gpurt::control::reset();
        (void)gpurt::getLastError();
        orvaEnableInterfaceSynchronization(false);
        orvaEnableKernelTrace(false);
        // Baselines are compared instead of zero, so memory already held before the test doesn't
        // count as its leak.
        allocs_ = gpurt::control::liveDeviceAllocations();
        pinned_ = gpurt::control::livePinnedBlocks();
    }
    void TearDown() override {
        // Closes the trace before the file is removed below, also when a test stopped early.
        orvaTraceClose();
        orvaEnableInterfaceSynchronization(false);
        orvaEnableKernelTrace(false);
        gpurt::control::reset();
        (void)gpurt::getLastError();
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), allocs_ + expectedDeviceLeak_);
        EXPECT_EQ(gpurt::control::livePinnedBlocks(), pinned_ + expectedPinnedLeak_);
        if (!tracePath_.empty()) std::remove(tracePath_.c_str());
    }

    // Opens a fresh trace file for this test and drops its header block.
    void openTrace() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        tracePath_ = std::string("trace_") + info->test_suite_name() + "_" + info->name() + ".log";
        // Names of parameterized tests contain slashes, which would turn the file name into a path
        // through directories that don't exist.
        for (char& c : tracePath_)
            if (c == '/') c = '_';
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_EQ(orvaTraceCreate(tracePath_.c_str()), ORVA_OK);
        traceFlushBlock();
        headerBlock_ = "Product Name: Orvanta Image & Video Processing SDK\nProduct Version: 0.15.0.0\n" + threadLine();
    }
    // Closes the trace and returns what was written after the header block.
    std::string closeTrace() {
        orvaTraceClose();
        std::ifstream in(tracePath_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // A header that doesn't match stays in the text, so the caller's comparison fails and
        // shows it.
        if (text.compare(0, headerBlock_.size(), headerBlock_) == 0) text.erase(0, headerBlock_.size());
        return text;
    }

    static std::string threadLine() {
        // The id is that of the calling thread, so call this on the thread that writes the trace.
        return "thread id: " + std::to_string(static_cast<long>(syscall(SYS_gettid))) + "\n\n";
    }
    static std::string ptr(const void* p) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%p", p);
        return buf;
    }
    static long availableKB() {
        size_t freeBytes = 0, total = 0;
        gpurt::memGetInfo(&freeBytes, &total);
        return static_cast<long>(freeBytes >> 10);
    }

    size_t expectedDeviceLeak_ = 0, expectedPinnedLeak_ = 0;
    std::string tracePath_, headerBlock_;

private:
    size_t allocs_ = 0, pinned_ = 0;
};
