// The filter base and the exported calls, on the white balance filter: size
// limits, the destination record, the memory plan, source changes, stale
// handles and injected device failures.
#include <string>
#include <vector>

#include "imageFilters/filter_fixture.h"

namespace {

using filtertest::Filter;
using orvatest::OwnedSurface;

// Drives the exported filter calls through the `Filter` fixture, mostly with white balance, and
// checks statuses, the destination record and trace text. A test makes its source surface first
// and builds the filter on it, so the source is destroyed after the filter; `f.status` holds the
// result of Create and `f.dst` the destination. The `gpurt::control` counters for launches,
// allocations and bytes are read before and after a call, which shows what a refused or failed
// call did on the device. The same interface arms the injected failures, which must be set just
// before the call they are meant to hit. The gains below turn a red sample of 1000 into 1500.
const orvaWhiteBalance_t kGains{1.5f, 1, 1, 2, ORVA_BAYER_RGGB};

class FilterBase : public orvatest::DeviceTest {};

TEST_F(FilterBase, MaximumSizes) {
    {
        // 65535 is the last width accepted; the table below shows 65536 refused in either
        // direction.
        OwnedSurface wide(ORVA_I12, 65535, 4);
        Filter f(ORVA_WHITE_BALANCE, &kGains, 65535, 4, wide.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        EXPECT_EQ(f.dst->maxWidth, 65535u);
        EXPECT_EQ(f.transform(nullptr, 65535, 4), ORVA_OK);
    }
    OwnedSurface src(ORVA_I12, 100, 50);
    struct Case {
        const char* what;
        unsigned maxW, maxH;
        orvaStatus_t want;
        const char* message;
    };
    // The limits are probed one step off: the source is 100 x 50, so maxima of 99 and 49 are each
    // too small by one. The message matters as well as the status, because width and height errors
    // share a status.
    const Case cases[] = {
        {"width 65536", 65536, 50, ORVA_INVALID_SIZE, "MaxWidth exceeds max component width\n"},
        {"height 65536", 100, 65536, ORVA_INVALID_SIZE, "MaxHeight exceeds max component height\n"},
        // A source larger than the maximum is an invalid value, not a size.
        {"source wider", 99, 50, ORVA_INVALID_VALUE, "Input width does not match surface width\n"},
        {"source higher", 100, 49, ORVA_INVALID_VALUE, "Input height does not match surface height\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orvatest::TraceCapture trace("base");
        // A null record is accepted at Create, as the 200 x 60 filter below shows, so the refusals
        // here come from the sizes.
        Filter f(ORVA_WHITE_BALANCE, nullptr, c.maxW, c.maxH, src.handle());
        EXPECT_EQ(f.status, c.want);
        const std::string text = trace.text();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    // A larger maximum is fine: the destination has the source's size.
    Filter f(ORVA_WHITE_BALANCE, nullptr, 200, 60, src.handle());
    // ASSERT rather than EXPECT, because `f.dst` is dereferenced next and a failed Create gives no
    // destination to look at.
    ASSERT_EQ(f.status, ORVA_OK);
    EXPECT_EQ(f.dst->maxWidth, 100u);
    EXPECT_EQ(f.dst->maxHeight, 50u);
    EXPECT_EQ(f.dst->surfaceFmt, uint32_t(ORVA_I12));
}

// Checks the planned size twice: as the filter reports it and as the growth of live device bytes
// across Create.
TEST_F(FilterBase, AllocatedBytesAreTheRoundedPlan) {
    struct Case {
        uint32_t format, w, h;
        orvaImageFilterType_t type;
    };
    // Rows are rounded up first, then the whole plane to a multiple of 128. For example, 63
    // samples of 2 bytes make 126, rounded to 128; 10000 lies between 78 * 128 = 9984 and 79 * 128
    // = 10112; 896 is exactly 7 * 128 and stays.
    const Case cases[] = {{ORVA_I8, 5, 3, ORVA_WHITE_BALANCE},       // 8 x 3 = 24 -> 128
                          {ORVA_I12, 100, 50, ORVA_WHITE_BALANCE},   // 200 x 50 = 10000 -> 10112
                          {ORVA_I16, 63, 7, ORVA_BAYER_BLACK_SHIFT}}; // 128 x 7 = 896 -> 896
    // Paired with `cases` by index, so both arrays and the loop bound have to change together.
    const unsigned want[] = {128, 10112, 896};
    for (size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        OwnedSurface src(c.format, c.w, c.h);
        // Read after the source exists, so the difference below holds the filter's memory alone.
        const size_t bytes = gpurt::control::liveDeviceBytes();
        Filter f(c.type, nullptr, c.w, c.h, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        unsigned got = 0;
        EXPECT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, &got), ORVA_OK);
        EXPECT_EQ(got, want[i]) << i;
        EXPECT_EQ(gpurt::control::liveDeviceBytes() - bytes, want[i]) << i;
        EXPECT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, nullptr), ORVA_INVALID_VALUE);
    }
}

TEST_F(FilterBase, TransformSizeMustBeTheSourcesCurrentSize) {
    OwnedSurface src(ORVA_I12, 64, 32);
    Filter f(ORVA_WHITE_BALANCE, &kGains, 64, 32, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    // Shrinks only the current size; the filter was created for 64 x 32, which from here on is a
    // wrong size for Transform.
    src.surface.setSize(40, 20);
    const unsigned long long launches = gpurt::control::launchCount();
    struct Case {
        unsigned w, h;
        const char* message;
    };
    // Width is checked before height: 64 x 32 is wrong in both but reports the width, and 40 x 32
    // reaches the height check. 41 x 20 is off by a single column.
    const Case cases[] = {{64, 32, "Input width does not match surface width\n"},
                          {40, 32, "Input height does not match surface height\n"},
                          {41, 20, "Input width does not match surface width\n"}};
    for (const Case& c : cases) {
        orvatest::TraceCapture trace("size");
        EXPECT_EQ(f.transform(nullptr, c.w, c.h), ORVA_INVALID_SIZE);
        const std::string text = trace.text();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    // The refused calls launched nothing, and the destination still has its size from Create.
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_EQ(f.dst->width, 64u);
    EXPECT_EQ(f.dst->height, 32u);
    ASSERT_EQ(f.transform(nullptr, 40, 20), ORVA_OK);
    EXPECT_EQ(f.dst->width, 40u);
    EXPECT_EQ(f.dst->height, 20u);
    // The pitch follows the current width, 40 samples * 2 bytes = 80, not the maximum width of 64.
    EXPECT_EQ(f.dst->pitch, 80u);
}

// A replacement source must match the maximum size and the format. `narrow` and `low` miss by one
// column or row, and `other` differs in format only.
TEST_F(FilterBase, ChangeSourceBuffer) {
    OwnedSurface src(ORVA_I12, 64, 32), same(ORVA_I12, 64, 32), narrow(ORVA_I12, 63, 32), low(ORVA_I12, 64, 31),
        other(ORVA_I16, 64, 32);
    Filter f(ORVA_WHITE_BALANCE, &kGains, 64, 32, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    EXPECT_EQ(orvaImageFiltersChangeSrcBuffer(f.handle, narrow.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaImageFiltersChangeSrcBuffer(f.handle, low.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaImageFiltersChangeSrcBuffer(f.handle, other.handle()), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(orvaImageFiltersChangeSrcBuffer(f.handle, nullptr), ORVA_INVALID_VALUE);
    // Same maximum size and format, smaller current size: the next Transform
    // gives that size and reads the new source.
    std::vector<uint16_t> frame(32 * 16, 1000);
    same.surface.setSize(32, 16);
    filtertest::writeFrame<uint16_t>(same.surface, frame, 32, 16);
    ASSERT_EQ(orvaImageFiltersChangeSrcBuffer(f.handle, same.handle()), ORVA_OK);
    // The old size is refused now, so the new source's current size is the one that counts.
    EXPECT_EQ(f.transform(nullptr, 64, 32), ORVA_INVALID_SIZE);
    ASSERT_EQ(f.transform(nullptr, 32, 16), ORVA_OK);
    // 1000 * 1.5 = 1500: the first sample is red in the RGGB pattern. This test writes a frame to
    // `same` only, so the value also shows which source was read.
    EXPECT_EQ(filtertest::readPlane<uint16_t>(*f.dst)[0], 1500);
}

// Uses the exported calls directly, since the handle has to be used again after its Destroy.
TEST_F(FilterBase, StaleAndForeignHandles) {
    OwnedSurface src(ORVA_I12, 16, 8);
    orvaImageFiltersHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaImageFilterCreate(&h, ORVA_WHITE_BALANCE, nullptr, 16, 8, src.handle(), &dst), ORVA_OK);
    ASSERT_EQ(orvaImageFiltersDestroy(h), ORVA_OK);
    uint32_t foreign[4] = {0xDEADBEEFu, 0, 0, 0};
    auto* forged = reinterpret_cast<orvaImageFiltersHandle_t>(foreign);
    // A marker value: the refused size queries must leave the output untouched.
    unsigned bytes = 7;
    // A destroyed handle, a pointer to memory that is no filter, and null get the same answer from
    // the four calls, a second Destroy included.
    for (orvaImageFiltersHandle_t bad : {h, forged, static_cast<orvaImageFiltersHandle_t>(nullptr)}) {
        EXPECT_EQ(orvaImageFiltersChangeSrcBuffer(bad, src.handle()), ORVA_INVALID_HANDLE);
        EXPECT_EQ(orvaImageFiltersTransform(bad, nullptr, 16, 8), ORVA_INVALID_HANDLE);
        EXPECT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(bad, &bytes), ORVA_INVALID_HANDLE);
        EXPECT_EQ(orvaImageFiltersDestroy(bad), ORVA_INVALID_HANDLE);
    }
    EXPECT_EQ(bytes, 7u);
}

TEST_F(FilterBase, InjectedDeviceFailures) {
    OwnedSurface src(ORVA_I12, 64, 32);
    const size_t before = gpurt::control::liveDeviceAllocations();
    {
        // Armed after the source is made, so the failure falls on the filter's own allocation.
        // Create must then leave both outputs null and no allocation behind.
        gpurt::control::failCall(gpurt::control::Call::Malloc, 1, gpurt::ErrorMemoryAllocation);
        orvaImageFiltersHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        EXPECT_EQ(orvaImageFilterCreate(&h, ORVA_WHITE_BALANCE, nullptr, 64, 32, src.handle(), &dst),
                  ORVA_INSUFFICIENT_DEVICE_MEMORY);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(dst, nullptr);
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
    }
    struct Case {
        orvaImageFilterType_t type;
        const void* record;
        const char* label;
    };
    // These records are valid, so Create succeeds and the launch is what fails. `cases` keeps
    // pointers to them, so they must outlive the loop.
    const orvaBayerBlackShift_t shift{{1, 1, 1}, ORVA_BAYER_RGGB};
    const orvaBinning_t binning{ORVA_BINNING_MODE_SUM, 2, 2};
    const orvaColumnFilter_t column{3};
    const Case cases[] = {{ORVA_WHITE_BALANCE, &kGains, "GPUWhiteBalance"},
                          {ORVA_BAYER_BLACK_SHIFT, &shift, "GPUBayerBlackShift16"},
                          {ORVA_BINNING, &binning, "GPUBinning"},
                          {ORVA_COLUMN_FILTER, &column, "GPUColumnFilter"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Filter f(c.type, c.record, 64, 32, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        // The failure is tied to the launch label, and the same label must appear in the traced
        // message.
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
        orvatest::TraceCapture trace("launch");
        EXPECT_EQ(f.transform(nullptr, 64, 32), ORVA_INTERNAL_ERROR);
        const std::string text = trace.text();
        EXPECT_NE(text.find(std::string("\t") + c.label + " failure: unspecified launch failure\n"),
                  std::string::npos)
            << text;
        // The filter stays usable.
        EXPECT_EQ(f.transform(nullptr, 64, 32), ORVA_OK);
    }
    // The filters are out of scope by now, so the count shows that failed launches leaked nothing.
    EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
}

TEST_F(FilterBase, SourceWithoutMemory) {
    // A record that was never given device memory.
    orvaDeviceSurfaceBuffer bare(32, 8, ORVA_I12);
    bare.setSize(16, 8);
    const orvaColumnFilter_t column{4};
    for (orvaImageFilterType_t type : {ORVA_WHITE_BALANCE, ORVA_COLUMN_FILTER}) {
        SCOPED_TRACE(type);
        // The cast gives both branches of the conditional a common type, `const void*`.
        Filter f(type, type == ORVA_COLUMN_FILTER ? static_cast<const void*>(&column) : &kGains, 32, 8, &bare);
        ASSERT_EQ(f.status, ORVA_OK);
        const unsigned long long launches = gpurt::control::launchCount();
        // 16 x 8 is the current size, so the size checks pass and the absent memory is what stops
        // the call, before a launch. The destination keeps its width of 32 from Create.
        EXPECT_EQ(f.transform(nullptr, 16, 8), ORVA_INTERNAL_ERROR);
        EXPECT_EQ(gpurt::control::launchCount(), launches);
        EXPECT_EQ(f.dst->width, 32u);
    }
}

TEST_F(FilterBase, InterfaceSynchronisation) {
    OwnedSurface src(ORVA_I12, 16, 8);
    Filter f(ORVA_WHITE_BALANCE, &kGains, 16, 8, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    // The switch takes no handle, so it is not bound to `f` and is turned off again below.
    ASSERT_EQ(orvaEnableInterfaceSynchronization(true), ORVA_OK);
    EXPECT_EQ(f.transform(nullptr, 16, 8), ORVA_OK);
    // Transform waits for the device: a failing wait is its status.
    gpurt::control::failCall(gpurt::control::Call::DeviceSynchronize, 1, gpurt::ErrorLaunchFailure);
    EXPECT_EQ(f.transform(nullptr, 16, 8), ORVA_INTERNAL_ERROR);
    ASSERT_EQ(orvaEnableInterfaceSynchronization(false), ORVA_OK);
    // The same failure no longer shows in the status, because Transform does not wait for the
    // device with the switch off.
    gpurt::control::failCall(gpurt::control::Call::DeviceSynchronize, 1, gpurt::ErrorLaunchFailure);
    EXPECT_EQ(f.transform(nullptr, 16, 8), ORVA_OK);
}

TEST_F(FilterBase, TransformTrace) {
    OwnedSurface src(ORVA_I12, 16, 8);
    // Created without a record, so the gains in the trace can only come from the Transform call.
    Filter f(ORVA_WHITE_BALANCE, nullptr, 16, 8, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    orvatest::TraceCapture trace("transform");
    ASSERT_EQ(f.transform(&kGains, 16, 8), ORVA_OK);
    const std::string text = trace.text();
    EXPECT_NE(text.find("Image filter. Transform\n\thandle: "), std::string::npos) << text;
    EXPECT_NE(text.find("\twidth: 16\n\theight: 8\n\tsource buffer:\n"), std::string::npos) << text;
    // The gains are printed in record order with three decimals, so 1.5f reads 1.500.
    EXPECT_NE(text.find("\torvaWhiteBalance_t:\n\t\tR: 1.500\n\t\tG1: 1.000\n\t\tG2: 1.000\n\t\tB: 2.000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tStatus: ORVA_OK\n"), std::string::npos) << text;
}

}  // namespace
