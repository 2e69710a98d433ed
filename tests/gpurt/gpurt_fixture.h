// Every gpurt test starts and ends on the default emulated device, without
// leaking device or page-locked memory or arrays.
#pragma once

#include <gtest/gtest.h>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"

class Gpurt : public ::testing::Test {
protected:
    void SetUp() override {
        gpurt::control::reset();
        allocs_ = gpurt::control::liveDeviceAllocations();
        pinned_ = gpurt::control::livePinnedBlocks();
        arrays_ = gpurt::control::liveArrays();
    }
    void TearDown() override {
        gpurt::control::reset();
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), allocs_);
        EXPECT_EQ(gpurt::control::livePinnedBlocks(), pinned_);
        EXPECT_EQ(gpurt::control::liveArrays(), arrays_);
    }

private:
    size_t allocs_ = 0, pinned_ = 0, arrays_ = 0;
};
