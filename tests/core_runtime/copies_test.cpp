// Guarded copies between host and device buffers.
#include <cstring>
#include <vector>

#include "copies.h"
#include "runtime_fixture.h"
#include "streamglobal.h"

namespace {

// Fixture helpers: raised turns an exception into a value whose fields can be checked one by one,
// and read brings device contents back for comparison.
class Copies : public Runtime {
protected:
    template <class F>
    static orvaException raised(F&& f) {
        try {
            f();
        } catch (const orvaException& e) {
            return e;
        }
        return orvaException(0, "", 0);
    }
    template <class T>
    static std::vector<T> read(const DeviceBuffer<T>& b) {
        std::vector<T> v(b.count);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_EQ(gpurt::memcpy(v.data(), b.data(), b.bytes(), gpurt::MemcpyDeviceToHost), gpurt::Success);
        return v;
    }
};

TEST_F(Copies, CountedCopiesCopyAtMostTheBuffer) {
    MemSpace space;
    DeviceBuffer<uint32_t> b, unplaced;
    reserve(space, b, 4);
    // The buffer has no address until allocate runs, so reserve comes first and data() after.
    space.allocate();
    ASSERT_EQ(gpurt::memset(b.data(), 0, b.bytes()), gpurt::Success);
    // One element more than the buffer holds, so a count of 5 oversteps the buffer but not this
    // array.
    const uint32_t host[5] = {1, 2, 3, 4, 5};

    copyFromHostCount(b, host, 4);
    synchronizeGlobalStream();
    EXPECT_EQ(read(b), (std::vector<uint32_t>{1, 2, 3, 4}));

    const uint32_t other[5] = {9, 9, 9, 9, 9};
    orvaException e = raised([&] { copyFromHostCount(b, other, 5); });
    EXPECT_EQ(e.status(), 14u);
    EXPECT_STREQ(e.file(), "memspace");
    EXPECT_EQ(e.line(), 606u);
    EXPECT_EQ(read(b), (std::vector<uint32_t>{1, 2, 3, 4}));  // nothing copied

    copyFromHostCount(b, other, 2);
    EXPECT_EQ(read(b), (std::vector<uint32_t>{9, 9, 3, 4}));
    // The uncounted form takes its length from the buffer: 4 elements from host + 1 end exactly at
    // the last of the five.
    copyFromHost(b, host + 1);
    EXPECT_EQ(read(b), (std::vector<uint32_t>{2, 3, 4, 5}));

    // unplaced was never reserved in a space, and both forms refuse it at the same place.
    EXPECT_EQ(raised([&] { copyFromHost(unplaced, host); }).line(), 166u);
    EXPECT_EQ(raised([&] { copyFromHostCount(unplaced, host, 1); }).line(), 166u);
    space.release();
}

// An element of 2052 bytes shows that counts are scaled by the element size.
struct Record {
    uint8_t bytes[2052];
};

TEST_F(Copies, CopiesFromPageLockedBuffers) {
    MemSpace space;
    PinnedMemSpace pinned;
    DeviceBuffer<uint32_t> dev, devShort;
    DeviceBuffer<uint32_t> host;
    DeviceBuffer<Record> devRecord, hostRecord;
    reserve(space, dev, 8);
    // One element short of the eight in host, for the refusals further down.
    reserve(space, devShort, 7);
    reserve(space, devRecord, 1);
    reserve(pinned, host, 8);
    reserve(pinned, hostRecord, 1);
    space.allocate();
    pinned.allocate();
    for (uint32_t i = 0; i < 8; ++i) host.data()[i] = 100 + i;
    std::memset(hostRecord.data(), 0x5A, sizeof(Record));

    copyFromHostBuffer(dev, host, true);  // waiting form
    EXPECT_EQ(read(dev), (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 107}));
    copyFromHostBuffer(devRecord, hostRecord, false);
    // The form with false does not wait, so the stream is synchronised before reading.
    synchronizeGlobalStream();
    EXPECT_EQ(read(devRecord)[0].bytes[2051], 0x5A);

    EXPECT_EQ(raised([&] { copyFromHostBuffer(devShort, host, true); }).line(), 518u);
    EXPECT_EQ(raised([&] { copyFromHostBuffer(devShort, host, false); }).line(), 574u);
    DeviceBuffer<uint32_t> unplaced;
    EXPECT_EQ(raised([&] { copyFromHostBuffer(unplaced, host, true); }).line(), 166u);
    EXPECT_EQ(raised([&] { copyFromHostBuffer(dev, unplaced, true); }).line(), 166u);
    pinned.release();
    space.release();
}

TEST_F(Copies, FailedCopiesRaise13) {
    void* d = nullptr;
    ASSERT_EQ(gpurt::malloc(&d, 64), gpurt::Success);
    uint8_t host[64] = {};
    int notDevice[16] = {};

    // 65 bytes into an allocation of 64.
    orvaException e = raised([&] { copyAsync<uint8_t>(static_cast<uint8_t*>(d), host, 65, gpurt::MemcpyHostToDevice); });
    EXPECT_EQ(e.status(), 13u);
    EXPECT_STREQ(e.file(), "memspace");
    EXPECT_EQ(e.line(), 476u);
    EXPECT_EQ(gpurt::peekAtLastError(), gpurt::Success);  // not reported again by a later check
    e = raised([&] { copyAsync<int>(notDevice, notDevice + 8, 4, gpurt::MemcpyDeviceToDevice); });
    EXPECT_EQ(e.line(), 476u);

    e = raised([&] { copy2DAsync(d, 4, host, 8, 8, 2, gpurt::MemcpyHostToDevice); });  // pitch below the row
    EXPECT_EQ(e.status(), 13u);
    EXPECT_EQ(e.line(), 332u);
    EXPECT_NE(e.cudaError(), 0u);
    EXPECT_STREQ(e.cudaFunction(), "cudaMemcpy2DAsync");
    EXPECT_EQ(gpurt::peekAtLastError(), gpurt::Success);

    // The pitches are valid in the next call, so the error it carries must be the injected one.
    gpurt::control::failCall(gpurt::control::Call::Memcpy, 1, gpurt::ErrorUnknown);
    e = raised([&] { copy2DAsync(d, 8, host, 8, 8, 2, gpurt::MemcpyHostToDevice); });
    EXPECT_EQ(e.cudaError(), static_cast<uint32_t>(gpurt::ErrorUnknown));

    // Eight rows of 8 bytes fill the 64 exactly, and the injected failure is already used up.
    copy2DAsync(d, 8, host, 8, 8, 8, gpurt::MemcpyHostToDevice);
    gpurt::free(d);
}

}  // namespace
