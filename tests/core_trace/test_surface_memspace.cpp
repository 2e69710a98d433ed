// Format tables, the surface record and memory spaces.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "gpurt/gpurt_control.h"
#include "memspace.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta/orva_core.h"
#include "surfaceformat.h"

// Checks the format tables, the surface record and the memory spaces that back it. Reserving or
// placing a buffer grows a space's plan and gives the buffer an offset; allocate then makes one
// allocation for the whole plan, and a buffer's address is the space's base plus its offset.
// Buffers keep a pointer to the base and not a copy, which is why they can be placed before the
// allocation. Plans must fit in 32 bits, and refused requests are expected to leave plan and
// record unchanged. Library errors are caught by raisedStatus, which reports status, file and
// line.
static_assert(sizeof(orvaDeviceSurfaceBufferInfo_t) == 28, "info record");
static_assert(offsetof(orvaDeviceSurfaceBufferInfo_t, surfaceFmt) == 0, "");
static_assert(offsetof(orvaDeviceSurfaceBufferInfo_t, width) == 4, "");
static_assert(offsetof(orvaDeviceSurfaceBufferInfo_t, height) == 8, "");
static_assert(offsetof(orvaDeviceSurfaceBufferInfo_t, pitch) == 12, "");
static_assert(offsetof(orvaDeviceSurfaceBufferInfo_t, maxWidth) == 16, "");
static_assert(offsetof(orvaDeviceSurfaceBufferInfo_t, maxHeight) == 20, "");
static_assert(offsetof(orvaDeviceSurfaceBufferInfo_t, maxPitch) == 24, "");

namespace {

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. The parameter is 64 bits wide so that
// products are formed without wrapping, but the result must fit in 32 bits.
uint32_t r4(uint64_t x) { return static_cast<uint32_t>((x + 3) / 4 * 4); }

// Runs f and returns the status it raised, or ORVA_OK. The outputs are written only when something
// was raised. The file pointer is read after the exception is gone, so the name it points to has
// to outlive the exception.
template <class F>
uint32_t raisedStatus(F&& f, const char** file = nullptr, uint32_t* line = nullptr) {
    try {
        f();
    } catch (const orvaException& e) {
        if (file) *file = e.file();
        if (line) *line = e.line();
        return e.status();
    }
    return ORVA_OK;
}

}  // namespace

TEST(SurfaceFormat, TableColumnsPerFormat) {
    // One expected table line. The pitch is a function so that it can be evaluated for several
    // widths, and it covers one plane for the formats with three.
    struct Row {
        uint32_t fmt, bpc, ch, bits;
        uint64_t (*pitch)(uint32_t w);
        uint32_t planes;
    };
    // Packed and planar formats differ in where the three channels go. For width 5, format 7 has a
    // pitch of r4(30) = 32 and one plane. Format 13 has r4(10) = 12 and three planes, so 7 rows
    // take 12 * 7 * 3 = 252 bytes. Formats 9 and 12 need no rounding because their pixels are 4
    // and 12 bytes.
    const Row rows[] = {
        {0, 1, 1, 8, [](uint32_t w) -> uint64_t { return r4(w); }, 1},
        {1, 2, 1, 10, [](uint32_t w) -> uint64_t { return r4(2ull * w); }, 1},
        {2, 2, 1, 12, [](uint32_t w) -> uint64_t { return r4(2ull * w); }, 1},
        {3, 2, 1, 14, [](uint32_t w) -> uint64_t { return r4(2ull * w); }, 1},
        {4, 2, 1, 16, [](uint32_t w) -> uint64_t { return r4(2ull * w); }, 1},
        {5, 1, 3, 8, [](uint32_t w) -> uint64_t { return r4(3ull * w); }, 1},
        {6, 1, 3, 8, [](uint32_t w) -> uint64_t { return r4(3ull * w); }, 1},
        {7, 2, 3, 12, [](uint32_t w) -> uint64_t { return r4(6ull * w); }, 1},
        {8, 2, 3, 16, [](uint32_t w) -> uint64_t { return r4(6ull * w); }, 1},
        {9, 1, 4, 8, [](uint32_t w) -> uint64_t { return 4ull * w; }, 1},
        {10, 1, 3, 8, [](uint32_t w) -> uint64_t { return r4(3ull * w); }, 1},
        {11, 1, 3, 8, [](uint32_t w) -> uint64_t { return r4(3ull * w); }, 1},
        {12, 4, 3, 32, [](uint32_t w) -> uint64_t { return 12ull * w; }, 1},
        {13, 2, 3, 12, [](uint32_t w) -> uint64_t { return r4(2ull * w); }, 3},
        {14, 2, 3, 16, [](uint32_t w) -> uint64_t { return r4(2ull * w); }, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fmt);
        EXPECT_EQ(surfaceBytesPerChannel(r.fmt), r.bpc);
        EXPECT_EQ(surfaceChannels(r.fmt), r.ch);
        EXPECT_EQ(surfaceBitsPerChannel(r.fmt), r.bits);
        // Small odd widths exercise the rounding; 1001 and 65535 check it on wide rows.
        for (uint32_t w : {1u, 2u, 3u, 5u, 17u, 1001u, 65535u}) {
            EXPECT_EQ(surfacePitch(r.fmt, w), r.pitch(w)) << w;
            EXPECT_EQ(surfaceImageBytes(r.fmt, w, 7), r.pitch(w) * 7 * r.planes) << w;
            // Formats below 10 report a plane pitch of 0. Formats 10 to 12 report one although
            // their image size counts a single plane, so this value alone doesn't mean three
            // planes.
            EXPECT_EQ(surfacePlanePitch(r.fmt, w), r.fmt >= 10 ? r.pitch(w) : 0u) << w;
        }
    }
    // Unknown formats yield 0 in the columns instead of raising; 15 is the first number past the
    // table.
    for (uint32_t fmt : {15u, 16u, 100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(surfacePitch(fmt, 10), 0u);
        EXPECT_EQ(surfaceBytesPerChannel(fmt), 0u);
        EXPECT_EQ(surfaceChannels(fmt), 0u);
        EXPECT_EQ(surfaceBitsPerChannel(fmt), 0u);
        EXPECT_EQ(surfaceImageBytes(fmt, 10, 10), 0u);
        EXPECT_EQ(surfacePlanePitch(fmt, 10), 0u);
    }
}

TEST(SurfaceFormat, ListedExamples) {
    EXPECT_EQ(surfacePitch(5, 1), 4u);
    EXPECT_EQ(surfacePitch(7, 1), 8u);
    EXPECT_EQ(surfacePitch(9, 3), 12u);
    EXPECT_EQ(surfacePitch(12, 3), 36u);
    EXPECT_EQ(surfacePitch(13, 3), 8u);
    EXPECT_EQ(surfacePitch(0, 5), 8u);
    // Width 3 takes r4(6) = 8 bytes a row, so 8 * 2 rows * 3 planes = 48.
    EXPECT_EQ(surfaceImageBytes(14, 3, 2), 48u);
    EXPECT_EQ(surfaceImageBytes(10, 2, 2), 16u);
}

TEST(SurfaceFormat, LargeSizesDoNotWrap) {
    // This is 12 GiB; computed in 32 bits it would come out as 0.
    EXPECT_EQ(surfaceImageBytes(12, 32768, 32768), 12ull * 32768 * 32768);
    EXPECT_EQ(surfaceImageBytes(14, 65535, 65535), 3ull * r4(2 * 65535ull) * 65535);
    // A pitch beyond 32 bits saturates rather than wrapping to a small value.
    EXPECT_EQ(surfacePitch64(12, 0x40000000u), 12ull * 0x40000000u);
    // 12 * 2^30 equals 3 * 2^32, whose low 32 bits are 0. Plain truncation would therefore give a
    // pitch of 0, which elsewhere stands for an unknown format.
    EXPECT_EQ(surfacePitch(12, 0x40000000u), UINT32_MAX);
}

TEST(SurfaceBuffer, Constructors) {
    orvaDeviceSurfaceBuffer s(5, 3, 7);
    EXPECT_EQ(s.surfaceFmt, 7u);
    EXPECT_EQ(s.maxWidth, 5u);
    EXPECT_EQ(s.maxHeight, 3u);
    EXPECT_EQ(s.width, 5u);
    EXPECT_EQ(s.height, 3u);
    // Format 7 has 6 bytes per pixel: 5 * 6 = 30, rounded up to 32.
    EXPECT_EQ(s.maxPitch, 32u);
    EXPECT_EQ(s.pitch, 32u);
    EXPECT_EQ(s.pitchAlignment, 4u);
    EXPECT_EQ(s.bytesPerChannel, 2.0f);
    EXPECT_EQ(s.channels, 3u);
    // A null cell marks a surface that hasn't been placed in a memory space.
    EXPECT_EQ(s.memory.cell, nullptr);
    EXPECT_EQ(s.memory.offset, 0u);
    EXPECT_EQ(s.memory.count, 0u);

    s.setSize(2, 1);
    // Copies the format and the maximum size, not the current one: s is 2 wide by now, but the new
    // surface starts at 5.
    orvaDeviceSurfaceBuffer like(&s);
    EXPECT_EQ(like.surfaceFmt, 7u);
    EXPECT_EQ(like.maxWidth, 5u);
    EXPECT_EQ(like.width, 5u);
    EXPECT_EQ(like.pitch, 32u);

    orvaDeviceSurfaceBuffer resized(&s, 9, 4);
    EXPECT_EQ(resized.surfaceFmt, 7u);
    EXPECT_EQ(resized.maxWidth, 9u);
    EXPECT_EQ(resized.maxHeight, 4u);
    // 9 * 6 = 54, rounded up to 56.
    EXPECT_EQ(resized.maxPitch, 56u);

    // An unknown format is accepted here and gives a surface of zero bytes.
    orvaDeviceSurfaceBuffer unknown(4, 4, 77);
    EXPECT_EQ(unknown.maxPitch, 0u);
    EXPECT_EQ(unknown.channels, 0u);
    EXPECT_EQ(unknown.imageBytes(), 0u);
}

TEST(SurfaceBuffer, SetSizeBounds) {
    orvaDeviceSurfaceBuffer s(10, 6, 5);
    // The maximum itself is allowed; only larger values are refused.
    s.setSize(10, 6);
    EXPECT_EQ(s.pitch, 32u);
    s.setSize(3, 2);
    EXPECT_EQ(s.width, 3u);
    EXPECT_EQ(s.height, 2u);
    // The pitch follows the current width: 3 * 3 = 9, rounded up to 12. Rows move closer together
    // after setSize, while maxPitch keeps the planned memory size.
    EXPECT_EQ(s.pitch, 12u);
    EXPECT_EQ(s.maxPitch, 32u);
    const char* file = nullptr;
    uint32_t line = 0;
    EXPECT_EQ(raisedStatus([&] { s.setSize(11, 6); }, &file, &line), ORVA_INVALID_SIZE);
    EXPECT_STREQ(file, "orvadevicesurfacebuffer");
    EXPECT_EQ(line, 99u);
    EXPECT_EQ(raisedStatus([&] { s.setSize(10, 7); }), ORVA_INVALID_SIZE);
    // The refused calls changed nothing, so the size from the last good call still holds.
    EXPECT_EQ(s.width, 3u);
    EXPECT_EQ(s.height, 2u);
    EXPECT_EQ(s.pitch, 12u);
}

TEST(SurfaceBuffer, AddressesAndPlanes) {
    orvaDeviceSurfaceBuffer rgb(4, 4, 5);
    orvaDeviceSurfaceBuffer planar(3, 2, 13);
    const char* file = nullptr;
    uint32_t line = 0;
    EXPECT_EQ(raisedStatus([&] { (void)planar.data(); }, &file, &line), ORVA_INTERNAL_ERROR);
    // The error comes from the buffer underneath, so it names the memory space and not the
    // surface.
    EXPECT_STREQ(file, "memspace");
    EXPECT_EQ(line, 152u);
    EXPECT_EQ(raisedStatus([&] { (void)planar.plane1(); }), ORVA_INTERNAL_ERROR);
    EXPECT_EQ(raisedStatus([&] { (void)planar.plane2(); }), ORVA_INTERNAL_ERROR);
    EXPECT_EQ(rgb.plane1(), nullptr);  // not planar: no check at all

    MemSpace space;
    // One byte is enough to push the next buffer to offset 128.
    space.reserveBytes(1);
    rgb.placeIn(space);
    planar.placeIn(space);
    EXPECT_EQ(rgb.memory.offset, 128u);
    // 12 * 4 = 48 bytes from 128 on; the next buffer starts at the following multiple of 128,
    // which is 256.
    EXPECT_EQ(rgb.memory.count, 48u);
    EXPECT_EQ(planar.memory.offset, 256u);
    // A pitch of 8, 2 rows and 3 planes also make 48 bytes, and the plan ends at 384.
    EXPECT_EQ(planar.memory.count, 48u);
    EXPECT_EQ(space.size, 384u);
    // Before the allocation the address is the bare offset.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(planar.data()), 256u);
    space.allocate();
    uint8_t* base = reinterpret_cast<uint8_t*>(space.base);
    EXPECT_EQ(rgb.data(), base + 128);
    EXPECT_EQ(rgb.plane1(), nullptr);
    EXPECT_EQ(rgb.plane2(), nullptr);
    EXPECT_EQ(planar.data(), base + 256);
    // A plane is pitch times height, 8 * 2 = 16 bytes, so the planes start 0, 16 and 32 bytes into
    // the surface.
    EXPECT_EQ(planar.plane1(), base + 256 + 8 * 2);
    EXPECT_EQ(planar.plane2(), base + 256 + 2 * 8 * 2);
    space.release();
}

TEST(SurfaceBuffer, PlaneOffsetsUse64Bits) {
    // Not placed in an allocated space: the address is the bare offset.
    orvaDeviceSurfaceBuffer s(65535, 65535, 14);
    uint64_t base = 0;
    // A zero base makes the surface count as placed, so the address functions return pure offsets.
    // Nothing is read through them.
    s.memory.cell = &base;
    // r4(131070) = 131072, times 65535 is 8589803520, which needs more than 32 bits.
    const uint64_t plane = uint64_t(r4(2 * 65535ull)) * 65535;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.plane1()), plane);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.plane2()), 2 * plane);
    EXPECT_EQ(s.imageBytes(), 3 * plane);
}

// A surface's memory lives in one component allocation whose size is kept in
// 32 bits: a surface that does not fit is refused when it is placed.
TEST(SurfaceBuffer, OversizedSurfaceIsRefusedNotPlacedShort) {
    const struct {
        uint32_t w, h, fmt;
    } refused[] = {
        {32768, 32768, 12},  // 12 GiB, whose 32-bit size would be 0
        {65535, 65535, 14},  // three planes of 8 GiB
        {26755, 26755, 14},  // just above 4 GiB
        {65535, 65535, 9},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.fmt);
        MemSpace space;
        orvaDeviceSurfaceBuffer s(c.w, c.h, c.fmt);
        const char* file = nullptr;
        EXPECT_EQ(raisedStatus([&] { s.placeIn(space); }, &file), ORVA_INVALID_SIZE);
        EXPECT_STREQ(file, "memspace");
        // The refusal comes before any change: the plan is still empty and the surface still
        // unplaced.
        EXPECT_EQ(space.size, 0u);
        EXPECT_EQ(s.memory.cell, nullptr);
    }
    {
        MemSpace space;
        // The largest square that fits in this format: 53508 * 26754 * 3 = 4294659096, just under
        // 2^32 = 4294967296. One pixel more each way gives 4295140680.
        orvaDeviceSurfaceBuffer fits(26754, 26754, 14);
        fits.placeIn(space);
        EXPECT_EQ(fits.memory.count, 3ull * r4(2 * 26754ull) * 26754);
    }
    // A plan that outgrows 32 bits with several surfaces.
    MemSpace space;
    orvaDeviceSurfaceBuffer a(32768, 32768, 4), b(32768, 32768, 4);  // 2 GiB each
    a.placeIn(space);
    // Each surface fits alone, but 2^31 + 2^31 = 2^32 is one more than 32 bits can hold.
    EXPECT_EQ(raisedStatus([&] { b.placeIn(space); }), ORVA_INVALID_SIZE);
    EXPECT_EQ(space.size, 2ull * 32768 * 32768);
    // A pitch beyond the record's 32-bit fields is refused when the record is made.
    const char* file = nullptr;
    EXPECT_EQ(raisedStatus([] { orvaDeviceSurfaceBuffer s(0x40000000u, 1, 12); }, &file), ORVA_INVALID_SIZE);
    EXPECT_STREQ(file, "orvadevicesurfacebuffer");
}

TEST(SurfaceBuffer, ViewOfPlaneTwo) {
    MemSpace space;
    orvaDeviceSurfaceBuffer planar(5, 3, 13);
    planar.placeIn(space);
    // Makes the current size differ from the maximum, so the test can tell which one the view
    // takes over.
    planar.setSize(4, 2);
    orvaDeviceSurfaceBuffer view(1, 1, 0);
    // An odd marker value that shows makeView leaves the alignment field alone.
    view.pitchAlignment = 17;
    // Two planes of 12 * 3 bytes, so 72. The offset uses the maximum pitch and height because
    // setSize doesn't move the planes.
    const uint64_t extra = 2ull * planar.maxPitch * planar.maxHeight;
    view.makeView(&planar, 2, extra);
    EXPECT_EQ(view.surfaceFmt, 2u);
    EXPECT_EQ(view.channels, 1u);
    EXPECT_EQ(view.bytesPerChannel, 2.0f);
    EXPECT_EQ(view.width, 4u);
    EXPECT_EQ(view.height, 2u);
    EXPECT_EQ(view.maxWidth, 5u);
    EXPECT_EQ(view.maxHeight, 3u);
    EXPECT_EQ(view.pitch, r4(8));
    EXPECT_EQ(view.maxPitch, r4(10));
    EXPECT_EQ(view.pitchAlignment, 17u);
    // The view shares the base pointer of the planar surface's space and reserves nothing itself,
    // so it's usable only while that space exists.
    EXPECT_EQ(view.memory.cell, &space.base);
    // The view covers a single plane: r4(10) = 12 bytes a row by 3 rows.
    EXPECT_EQ(view.memory.count, 12u * 3);
    space.allocate();
    // The view was made before the allocation and still finds the right address, since it looks up
    // the base on use.
    EXPECT_EQ(view.data(), planar.plane2());
    space.release();

    orvaDeviceSurfaceBuffer empty(2, 2, 13);
    const char* file = nullptr;
    uint32_t line = 0;
    // A view needs a placed source; otherwise there would be no base to share.
    EXPECT_EQ(raisedStatus([&] { view.makeView(&empty, 2, 0); }, &file, &line), ORVA_INTERNAL_ERROR);
    EXPECT_STREQ(file, "memspace");
    EXPECT_EQ(line, 180u);
}

TEST(SurfaceBuffer, InfoExport) {
    orvaDeviceSurfaceBufferInfo_t info;
    // Filled with a nonzero pattern so that the zeros below prove the fields were written.
    std::memset(&info, 0xAB, sizeof info);
    // A null surface is not an error and gives a record of zeros.
    EXPECT_EQ(orvaGetDeviceSurfaceBufferInfo(nullptr, &info), ORVA_OK);
    EXPECT_EQ(info.surfaceFmt, 0u);
    EXPECT_EQ(info.width, 0u);
    EXPECT_EQ(info.height, 0u);
    EXPECT_EQ(info.pitch, 0u);
    EXPECT_EQ(info.maxWidth, 0u);
    EXPECT_EQ(info.maxHeight, 0u);
    EXPECT_EQ(info.maxPitch, 0u);

    orvaDeviceSurfaceBuffer s(7, 5, 8);
    s.setSize(3, 2);
    EXPECT_EQ(orvaGetDeviceSurfaceBufferInfo(&s, &info), ORVA_OK);
    EXPECT_EQ(info.surfaceFmt, 8u);
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    // 3 * 6 = 18, rounded up to 20, from the current width; maxPitch below comes from 7 * 6 = 42,
    // rounded up to 44.
    EXPECT_EQ(info.pitch, 20u);
    EXPECT_EQ(info.maxWidth, 7u);
    EXPECT_EQ(info.maxHeight, 5u);
    EXPECT_EQ(info.maxPitch, 44u);
}

// Resets the emulator on both sides of a test so that an armed failure can't strike in another
// one. It doesn't check for leaks; tests that care compare the allocation count themselves.
class MemSpaceTest : public ::testing::Test {
protected:
    void SetUp() override { gpurt::control::reset(); }
    void TearDown() override { gpurt::control::reset(); }
};

TEST_F(MemSpaceTest, ReservationOffsetsAreAligned) {
    MemSpace space;
    DeviceBuffer<uint8_t> a, b;
    DeviceBuffer<uint32_t> c;
    reserve(space, a, 1);
    reserve(space, b, 1);
    EXPECT_EQ(a.offset, 0u);
    // Even a single byte takes a full 128-byte step.
    EXPECT_EQ(b.offset, 128u);
    EXPECT_EQ(space.size, 256u);
    reserve(space, c, 33);  // 132 bytes
    EXPECT_EQ(c.offset, 256u);
    EXPECT_EQ(c.count, 33u);
    EXPECT_EQ(c.bytes(), 132u);
    // 256 + 132 = 388, rounded up to 512.
    EXPECT_EQ(space.size, 512u);
    EXPECT_EQ(c.cell, &space.base);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.data()), 256u);  // bare offset before allocation

    const size_t before = gpurt::control::liveDeviceAllocations();
    space.allocate();
    EXPECT_NE(space.base, 0u);
    EXPECT_EQ(space.allocatedBytes, 512u);
    // Three reservations end up in one allocation.
    EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before + 1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(c.data()), reinterpret_cast<uint8_t*>(space.base) + 256);
    EXPECT_EQ(raisedStatus([&] { space.allocate(); }), ORVA_INTERNAL_ERROR);  // line 85
    space.release();
    EXPECT_EQ(space.base, 0u);
    EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
}

TEST_F(MemSpaceTest, EmptySpaceAllocatesNothing) {
    MemSpace space;
    const size_t before = gpurt::control::liveDeviceAllocations();
    space.allocate();
    // A base of 0 after allocate is the normal result for an empty plan, not a sign of failure.
    EXPECT_EQ(space.base, 0u);
    EXPECT_EQ(space.allocatedBytes, 0u);
    EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
    space.release();
    PinnedMemSpace pinned;
    pinned.allocate();
    pinned.release();
    EXPECT_EQ(pinned.base, 0u);
}

TEST_F(MemSpaceTest, UnplacedBufferRaises) {
    DeviceBuffer<uint16_t> b;
    const char* file = nullptr;
    uint32_t line = 0;
    EXPECT_EQ(raisedStatus([&] { (void)b.data(); }, &file, &line), ORVA_INTERNAL_ERROR);
    EXPECT_STREQ(file, "memspace");
    EXPECT_EQ(line, 152u);
}

TEST_F(MemSpaceTest, PlansBeyond32BitsAreRefused) {
    MemSpace space;
    DeviceBuffer<uint32_t> b;
    // The limit applies to bytes, not elements: 2^31 elements of 4 bytes are 2^33 bytes.
    EXPECT_EQ(raisedStatus([&] { reserve(space, b, 1ull << 31); }), ORVA_INVALID_SIZE);
    EXPECT_EQ(space.size, 0u);
    EXPECT_EQ(b.cell, nullptr);
    DeviceBuffer<uint8_t> half;
    reserve(space, half, 0x80000000ull);
    // The first half fits; the second would bring the plan to exactly 2^32.
    EXPECT_EQ(raisedStatus([&] { reserve(space, half, 0x80000000ull); }), ORVA_INVALID_SIZE);
    EXPECT_EQ(space.size, 0x80000000ull);
    DeviceBuffer<uint64_t> huge;
    // Eight bytes times this count exceeds even 64 bits, so the refusal can't rest on a product
    // that has already wrapped.
    EXPECT_EQ(raisedStatus([&] { reserve(space, huge, UINT64_MAX / 4); }), ORVA_INVALID_SIZE);
}

TEST_F(MemSpaceTest, AlignedReservationsStartOnTheAlignment) {
    MemSpace space;
    DeviceBuffer<uint8_t> a, c;
    DeviceBuffer<uint16_t> b;
    reserve(space, a, 130);  // 256 bytes planned
    // 65536 two-byte elements are 131072 bytes. The plan stood at 256, so the start moves up to
    // 512 and leaves a gap of 256 bytes.
    reserveAligned(space, b, 65536, 512);
    EXPECT_EQ(b.offset, 512u);
    EXPECT_EQ(space.size, 512u + 131072u);
    reserveAligned(space, c, 1, 512);  // already on the boundary: no gap
    EXPECT_EQ(c.offset, 512u + 131072u);
    EXPECT_EQ(space.size, 512u + 131072u + 128u);

    // Refusals leave the plan as it was.
    const uint64_t planned = space.size;
    DeviceBuffer<uint8_t> d;
    EXPECT_EQ(raisedStatus([&] { reserveAligned(space, d, 1, 0); }), ORVA_INTERNAL_ERROR);
    // An alignment of 200 is refused like 0, with an internal error, whereas a plan that grows too
    // large is a size error.
    EXPECT_EQ(raisedStatus([&] { reserveAligned(space, d, 1, 200); }), ORVA_INTERNAL_ERROR);
    EXPECT_EQ(raisedStatus([&] { reserveAligned(space, d, 0xFFFFFF00ull, 512); }), ORVA_INVALID_SIZE);
    EXPECT_EQ(space.size, planned);

    space.allocate();
    int device = 0;
    gpurt::DeviceProp prop{};
    ASSERT_EQ(gpurt::getDevice(&device), gpurt::Success);
    ASSERT_EQ(gpurt::getDeviceProperties(&prop, device), gpurt::Success);
    // Tests the final address because an aligned offset helps only if the base of the allocation
    // is aligned as well.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % prop.textureAlignment, 0u);
    space.release();
}

TEST_F(MemSpaceTest, AllocationFailures) {
    // One row for device memory and one for page-locked memory, so both kinds of space go through
    // the same steps. The line numbers are the ones the exceptions are expected to carry.
    struct Case {
        bool pinned;
        gpurt::control::Call allocCall, freeCall;
        uint32_t allocStatus, allocLine, freeLine;
    };
    const Case cases[] = {
        {false, gpurt::control::Call::Malloc, gpurt::control::Call::Free, ORVA_INSUFFICIENT_DEVICE_MEMORY, 47, 54},
        {true, gpurt::control::Call::HostAlloc, gpurt::control::Call::FreeHost, ORVA_INSUFFICIENT_HOST_MEMORY, 31, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pinned ? "pinned" : "device");
        MemSpace dev;
        PinnedMemSpace pin;
        auto alloc = [&] { c.pinned ? pin.allocate() : dev.allocate(); };
        auto release = [&] { c.pinned ? pin.release() : dev.release(); };
        auto base = [&] { return c.pinned ? pin.base : dev.base; };
        // Only the space selected by the row gets a plan; the other stays empty. The casts give
        // both branches the same type.
        c.pinned ? (void)pin.reserveBytes(1000) : (void)dev.reserveBytes(1000);

        gpurt::control::failCall(c.allocCall, 1, gpurt::ErrorMemoryAllocation);
        const char* file = nullptr;
        uint32_t line = 0;
        EXPECT_EQ(raisedStatus(alloc, &file, &line), c.allocStatus);
        EXPECT_STREQ(file, "memspace");
        EXPECT_EQ(line, c.allocLine);
        EXPECT_EQ(base(), 0u);
        release();  // an unallocated space releases nothing

        // The failure was armed for one call only, and the plan survived it, so the second attempt
        // succeeds without reserving again.
        alloc();
        EXPECT_NE(base(), 0u);
        EXPECT_EQ(raisedStatus(alloc, &file, &line), ORVA_INTERNAL_ERROR);
        EXPECT_EQ(line, 85u);
        EXPECT_NE(base(), 0u);  // the existing allocation stays

        gpurt::control::failCall(c.freeCall, 1, gpurt::ErrorInvalidValue);
        EXPECT_EQ(raisedStatus(release, &file, &line), ORVA_INTERNAL_ERROR);
        EXPECT_EQ(line, c.freeLine);
        // The base is cleared even though the free failed, so a further release has nothing to
        // free.
        EXPECT_EQ(base(), 0u);
    }
}

TEST(Exception, FieldsAndText) {
    orvaException a(ORVA_INVALID_SIZE, "attachablecomponent", 22);
    EXPECT_STREQ(a.what(), "ORVASDK exception");
    EXPECT_EQ(a.status(), 9u);
    EXPECT_STREQ(a.file(), "attachablecomponent");
    EXPECT_EQ(a.line(), 22u);
    // Without the last two arguments the exception carries no runtime error: code 0 and a null
    // function name.
    EXPECT_EQ(a.cudaError(), 0u);
    EXPECT_EQ(a.cudaFunction(), nullptr);
    orvaException b(ORVA_EXECUTION_FAILURE, "memspace", 332, 1, "cudaMemcpy2DAsync");
    // Copies must keep the fields, since an exception may be caught and returned by value.
    orvaException c(b);
    EXPECT_STREQ(c.what(), "ORVASDK exception");
    EXPECT_EQ(c.status(), 13u);
    EXPECT_EQ(c.line(), 332u);
    EXPECT_EQ(c.cudaError(), 1u);
    EXPECT_STREQ(c.cudaFunction(), "cudaMemcpy2DAsync");
    const std::exception& base = c;
    // The text is fixed and the same through the standard base class; status, file and line have
    // to be read from their own accessors.
    EXPECT_STREQ(base.what(), "ORVASDK exception");
}
