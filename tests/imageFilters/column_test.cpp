// Column filter: in place on the source's memory, one sample a row replaced
// by the one two columns to its left; the offset checks and the source
// change.
#include <string>
#include <vector>

#include "imageFilters/filter_fixture.h"

namespace {

using filtertest::Filter;
using orvatest::OwnedSurface;

// The destination shares the source's memory, so expected values must be read from the source
// before a Transform runs.
class ColumnFilter : public orvatest::DeviceTest {};

std::vector<uint16_t> ramp(uint32_t w, uint32_t h) {
    std::vector<uint16_t> f(uint64_t(w) * h);
    // Samples two apart differ by 74 modulo 4096, so a copied sample can't pass for an untouched
    // one. In the first row sample 8 is 301 and sample 10 is 375.
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint16_t>((i * 37 + 5) % 4096);
    return f;
}

TEST_F(ColumnFilter, RepairsOneColumnInPlace) {
    struct Case {
        uint32_t w, h, offset;
    };
    // 63 wide: rows 128 bytes apart, addressed by the pitch.
    const Case cases[] = {{64, 4, 10}, {63, 5, 2}, {63, 5, 62}, {1000, 1030, 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", offset " << c.offset);
        OwnedSurface src(ORVA_I12, c.w, c.h);
        filtertest::writeFrame<uint16_t>(src.surface, ramp(c.w, c.h), c.w, c.h, 4000);
        const std::vector<uint16_t> before = filtertest::readPlane<uint16_t>(src.surface);
        const orvaColumnFilter_t rec{static_cast<int32_t>(c.offset)};
        Filter f(ORVA_COLUMN_FILTER, &rec, c.w, c.h, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        EXPECT_EQ(f.dst->data(), src.surface.data());
        // Starts at 1 so that the 0 expected below must have been written by the call.
        unsigned bytes = 1;
        EXPECT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, &bytes), ORVA_OK);
        EXPECT_EQ(bytes, 0u);
        // The Create record stays in force: the loop below still expects the change at c.offset,
        // not at column 5.
        const orvaColumnFilter_t ignored{5};
        ASSERT_EQ(f.transform(&ignored, c.w, c.h), ORVA_OK);
        const std::vector<uint16_t> after = filtertest::readPlane<uint16_t>(src.surface);
        const uint32_t perRow = src.surface.pitch / 2;
        for (size_t i = 0; i < after.size(); ++i) {
            const uint32_t x = static_cast<uint32_t>(i % perRow), y = static_cast<uint32_t>(i / perRow);
            // Accepted offsets are at least 2, so i - 2 stays in the same row. Padding samples and
            // rows past the height must keep their old values.
            const uint16_t want = (y < c.h && x == c.offset) ? before[i - 2] : before[i];
            ASSERT_EQ(after[i], want) << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(ColumnFilter, OffsetChecks) {
    OwnedSurface src(ORVA_I12, 64, 4);
    struct Case {
        const char* what;
        bool record;
        int32_t offset;
        const char* message;  // null: none expected
    };
    const Case cases[] = {
        {"no record", false, 0, "Column filter is not initialized\n"},
        {"offset 1", true, 1, "columnOffset < 2\n"},
        {"offset 0", true, 0, "columnOffset < 2\n"},
        {"offset -5", true, -5, "columnOffset < 2\n"},
        {"offset at the maximum width", true, 64, nullptr},
        {"offset past the maximum width", true, 1000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const orvaColumnFilter_t rec{c.offset};
        // Opened before the filter is made, because the messages come from Create.
        orvatest::TraceCapture trace("column");
        Filter f(ORVA_COLUMN_FILTER, c.record ? &rec : nullptr, 64, 4, src.handle());
        EXPECT_EQ(f.status, ORVA_INVALID_VALUE);
        const std::string text = trace.text();
        if (c.message) {
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        }
    }
    // An offset inside the maximum width but not inside the current width
    // is refused at Transform, before anything runs.
    const orvaColumnFilter_t rec{40};
    Filter f(ORVA_COLUMN_FILTER, &rec, 64, 4, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    // Width 40 has columns 0 to 39, so offset 40 is just outside; at width 41 below it is the last
    // column and the same filter works again.
    src.surface.setSize(40, 4);
    const unsigned long long launches = gpurt::control::launchCount();
    EXPECT_EQ(f.transform(nullptr, 40, 4), ORVA_INVALID_VALUE);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    // A refused Transform leaves the destination at its earlier width.
    EXPECT_EQ(f.dst->width, 64u);
    src.surface.setSize(41, 4);
    EXPECT_EQ(f.transform(nullptr, 41, 4), ORVA_OK);
}

TEST_F(ColumnFilter, DestinationFollowsTheNewSource) {
    OwnedSurface a(ORVA_I12, 32, 3), b(ORVA_I12, 32, 3);
    filtertest::writeFrame<uint16_t>(a.surface, ramp(32, 3), 32, 3);
    filtertest::writeFrame<uint16_t>(b.surface, ramp(32, 3), 32, 3);
    const orvaColumnFilter_t rec{4};
    Filter f(ORVA_COLUMN_FILTER, &rec, 32, 3, a.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    // The destination handle obtained at Create stays in use; only the memory behind it changes to
    // that of b.
    ASSERT_EQ(orvaImageFiltersChangeSrcBuffer(f.handle, b.handle()), ORVA_OK);
    EXPECT_EQ(f.dst->data(), b.surface.data());
    // Taken after the switch and before the Transform, so a later difference could only come from
    // the filter writing to its former source.
    const std::vector<uint16_t> aBefore = filtertest::readPlane<uint16_t>(a.surface);
    ASSERT_EQ(f.transform(nullptr, 32, 3), ORVA_OK);
    EXPECT_EQ(filtertest::readPlane<uint16_t>(a.surface), aBefore);
    const std::vector<uint16_t> bAfter = filtertest::readPlane<uint16_t>(b.surface);
    // The ramp puts 79 at sample 2 and 153 at sample 4, so they are equal only once the column has
    // been replaced. The next line checks the same in row 1, 32 samples on.
    EXPECT_EQ(bAfter[4], bAfter[2]);
    EXPECT_EQ(bAfter[32 + 4], bAfter[32 + 2]);
}

}  // namespace
