// Allocation accounting and capacity, and the argument checks of every copy.
#include <cstdint>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "gpurt_fixture.h"

using namespace gpurt;

using GpurtMemory = Gpurt;

TEST_F(GpurtMemory, AllocationAccounting) {
    // Counts and bytes are compared with these starting values, so the test does not assume that
    // the device is empty.
    const size_t allocs = control::liveDeviceAllocations(), bytes = control::liveDeviceBytes();
    size_t freeBefore = 0, total = 0;
    ASSERT_EQ(memGetInfo(&freeBefore, &total), Success);
    EXPECT_EQ(total, size_t(8) << 30);

    void *a = nullptr, *b = nullptr;
    ASSERT_EQ(gpurt::malloc(&a, 1000), Success);
    ASSERT_EQ(gpurt::malloc(&b, 3), Success);
    DeviceProp prop;
    ASSERT_EQ(getDeviceProperties(&prop, 0), Success);
    EXPECT_EQ(prop.textureAlignment, 512u);
    // Alignment must not depend on size: the 3-byte block has to start on a 512-byte boundary just
    // like the 1000-byte one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % prop.textureAlignment, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % prop.textureAlignment, 0u);
    EXPECT_EQ(control::liveDeviceAllocations(), allocs + 2);
    // Accounting uses the requested sizes, 1000 + 3, and not sizes rounded up to the alignment.
    EXPECT_EQ(control::liveDeviceBytes(), bytes + 1003);
    size_t freeNow = 0;
    memGetInfo(&freeNow, &total);
    // Free memory must shrink by the same 1003 bytes, so both ways of reading the accounting
    // agree.
    EXPECT_EQ(freeBefore - freeNow, 1003u);

    EXPECT_EQ(gpurt::free(static_cast<char*>(a) + 8), ErrorInvalidValue);  // inside, not the base
    int onStack = 0;
    EXPECT_EQ(gpurt::free(&onStack), ErrorInvalidValue);
    EXPECT_EQ(freeHost(a), ErrorInvalidValue);  // a device block is not page-locked
    EXPECT_EQ(gpurt::free(a), Success);
    // Nothing is allocated between the two calls, so the address cannot have been handed out again
    // and the second free must be refused.
    EXPECT_EQ(gpurt::free(a), ErrorInvalidValue);  // twice
    EXPECT_EQ(gpurt::free(b), Success);
    EXPECT_EQ(control::liveDeviceAllocations(), allocs);
    EXPECT_EQ(control::liveDeviceBytes(), bytes);

    // Zero bytes: success and a null pointer; freeing null is harmless.
    void* z = &onStack;
    // The pointer starts out non-null, so the null check below proves that the call wrote it.
    EXPECT_EQ(gpurt::malloc(&z, 0), Success);
    EXPECT_EQ(z, nullptr);
    EXPECT_EQ(gpurt::free(nullptr), Success);
    EXPECT_EQ(freeHost(nullptr), Success);
    EXPECT_EQ(control::liveDeviceAllocations(), allocs);
}

TEST_F(GpurtMemory, Capacity) {
    control::setMemoryCapacity(1 << 20);
    size_t freeBytes = 0, total = 0;
    memGetInfo(&freeBytes, &total);
    EXPECT_EQ(total, size_t(1) << 20);
    DeviceProp p;
    getDeviceProperties(&p, 0);
    EXPECT_EQ(p.totalGlobalMem, size_t(1) << 20);

    void *a = nullptr, *b = nullptr;
    // This leaves exactly 100 bytes. The request for 101 must then fail and the one for 100 must
    // fit, which pins the limit to the byte.
    ASSERT_EQ(gpurt::malloc(&a, (1 << 20) - 100), Success);
    EXPECT_EQ(gpurt::malloc(&b, 101), ErrorMemoryAllocation);
    EXPECT_EQ(getLastError(), ErrorMemoryAllocation);
    ASSERT_EQ(gpurt::malloc(&b, 100), Success);
    memGetInfo(&freeBytes, &total);
    EXPECT_EQ(freeBytes, 0u);
    // Adding this size to the bytes in use would wrap: 1048576 + SIZE_MAX gives 1048575, which
    // looks as if it fits. The failed call must also leave the pointer alone, because the first
    // block is freed through it below.
    EXPECT_EQ(gpurt::malloc(&a, SIZE_MAX), ErrorMemoryAllocation);
    gpurt::free(a);
    gpurt::free(b);
    memGetInfo(&freeBytes, &total);
    // The results of the two frees are not checked on their own. The full capacity being free
    // again shows that both worked.
    EXPECT_EQ(freeBytes, size_t(1) << 20);
}

TEST_F(GpurtMemory, PageLocked) {
    const size_t pinned = control::livePinnedBlocks();
    void *h = nullptr, *h2 = nullptr;
    ASSERT_EQ(hostAlloc(&h, 4096, 0), Success);
    ASSERT_EQ(mallocHost(&h2, 4), Success);
    EXPECT_EQ(control::livePinnedBlocks(), pinned + 2);
    // The unknown flag must be refused without writing the pointer, which still has to name the
    // first block when it is freed below.
    EXPECT_EQ(hostAlloc(&h, 16, 0x100), ErrorInvalidValue);
    EXPECT_EQ(gpurt::free(h), ErrorInvalidValue);  // page-locked is not device memory
    // Starting from a non-null address shows that a zero-byte request really stores null.
    void* z = h;
    EXPECT_EQ(mallocHost(&z, 0), Success);
    EXPECT_EQ(z, nullptr);
    EXPECT_EQ(freeHost(h), Success);
    EXPECT_EQ(freeHost(h), ErrorInvalidValue);
    EXPECT_EQ(freeHost(h2), Success);
    EXPECT_EQ(control::livePinnedBlocks(), pinned);
}

// Buffers every copy case uses: two device blocks, a page-locked block and
// pageable host memory, each 1024 bytes.
class GpurtCopy : public Gpurt {
protected:
    // 1024 bytes can be read as 16 rows of 64, which is how the pitched cases fill a block
    // exactly.
    static constexpr size_t N = 1024;
    void SetUp() override {
        // The base fixture runs first so that its baseline is taken before these blocks exist.
        // Allocating earlier would make its leak check compare against the wrong counts.
        Gpurt::SetUp();
        ASSERT_EQ(gpurt::malloc(&d1, N), Success);
        ASSERT_EQ(gpurt::malloc(&d2, N), Success);
        ASSERT_EQ(mallocHost(&pinned, N), Success);
        host.assign(N, 0);
        // The fill is neither 0 nor a value the tests write, so changed bytes can be told from
        // untouched ones.
        std::vector<unsigned char> fill(N, 0xAB);
        ASSERT_EQ(gpurt::memcpy(d1, fill.data(), N, MemcpyHostToDevice), Success);
        ASSERT_EQ(gpurt::memcpy(d2, fill.data(), N, MemcpyHostToDevice), Success);
    }
    void TearDown() override {
        // The blocks go before the base fixture compares the live counts, or they would be
        // reported as leaks. If SetUp stopped early, the pointers still null are harmless to free.
        gpurt::free(d1);
        gpurt::free(d2);
        freeHost(pinned);
        Gpurt::TearDown();
    }
    // True when no byte of the device block changed from the 0xAB fill.
    bool untouched(void* d) {
        // The buffer starts as zeros, so if the copy back failed the answer would be false and not
        // a false pass.
        std::vector<unsigned char> back(N);
        gpurt::memcpy(back.data(), d, N, MemcpyDeviceToHost);
        for (unsigned char c : back)
            if (c != 0xAB) return false;
        return true;
    }
    // Does no range check, since the cases need addresses from which a copy runs past the end of a
    // block.
    static char* at(void* p, size_t off) { return static_cast<char*>(p) + off; }
    void *d1 = nullptr, *d2 = nullptr, *pinned = nullptr;
    std::vector<unsigned char> host;
};

TEST_F(GpurtCopy, LinearArgumentChecks) {
    int onStack[4] = {};
    // The rows check range and direction apart. Four bytes at offset 1020 end exactly at 1024 and
    // pass, while five are refused. A pointer in the wrong kind of memory for the stated direction
    // is refused even when the size fits, and a zero-byte copy succeeds with null pointers.
    struct Case {
        const char* what;
        void* dst;
        const void* src;
        size_t bytes;
        // The kind is kept as an int so that rows can hold values outside the enumeration, such as
        // 5 and -1, and is cast just before the call.
        int kind;
        Error expected;
    } cases[] = {
        {"h2d whole", d1, host.data(), N, MemcpyHostToDevice, Success},
        {"h2d from page-locked", d1, pinned, N, MemcpyHostToDevice, Success},
        {"h2d tail", at(d1, N - 4), onStack, 4, MemcpyHostToDevice, Success},
        {"h2d one past", at(d1, N - 4), onStack, 5, MemcpyHostToDevice, ErrorInvalidValue},
        {"h2d to host", host.data(), onStack, 4, MemcpyHostToDevice, ErrorInvalidValue},
        {"h2d to page-locked", pinned, onStack, 4, MemcpyHostToDevice, ErrorInvalidValue},
        {"h2d source is device", d1, d2, 4, MemcpyHostToDevice, ErrorInvalidValue},
        {"h2d null", d1, nullptr, 4, MemcpyHostToDevice, ErrorInvalidValue},
        {"d2h", host.data(), d1, N, MemcpyDeviceToHost, Success},
        {"d2h over", host.data(), at(d1, 1), N, MemcpyDeviceToHost, ErrorInvalidValue},
        {"d2h destination is device", d2, d1, 4, MemcpyDeviceToHost, ErrorInvalidValue},
        {"d2h from host", host.data(), onStack, 4, MemcpyDeviceToHost, ErrorInvalidValue},
        {"d2d", d2, d1, N, MemcpyDeviceToDevice, Success},
        {"d2d same block", d1, at(d1, 512), 512, MemcpyDeviceToDevice, Success},
        {"d2d over", at(d2, 512), d1, 513, MemcpyDeviceToDevice, ErrorInvalidValue},
        {"d2d from host", d2, host.data(), 4, MemcpyDeviceToDevice, ErrorInvalidValue},
        {"h2h", host.data(), onStack, 4, MemcpyHostToHost, Success},
        {"default h2d", d1, host.data(), N, MemcpyDefault, Success},
        {"default d2d", d1, d2, N, MemcpyDefault, Success},
        {"default over", at(d1, 1), host.data(), N, MemcpyDefault, ErrorInvalidValue},
        {"default h2h", onStack, host.data(), 4, MemcpyDefault, Success},
        {"bad kind 5", d1, host.data(), 4, 5, ErrorInvalidMemcpyDirection},
        {"bad kind -1", d1, host.data(), 4, -1, ErrorInvalidMemcpyDirection},
        {"zero bytes", nullptr, nullptr, 0, MemcpyHostToDevice, Success},
    };
    for (const Case& c : cases) {
        // Each row goes through both the plain and the async call, which must report the same
        // error at once. Rows must therefore stay valid when run twice in a row.
        for (bool async : {false, true}) {
            auto kind = static_cast<MemcpyKind>(c.kind);
            Error e = async ? memcpyAsync(c.dst, c.src, c.bytes, kind, streamPerThread)
                            : gpurt::memcpy(c.dst, c.src, c.bytes, kind);
            EXPECT_EQ(e, c.expected) << c.what << (async ? " (async)" : "");
            EXPECT_EQ(getLastError(), c.expected) << c.what;
        }
    }
    EXPECT_EQ(memcpyAsync(d1, host.data(), 4, MemcpyHostToDevice, reinterpret_cast<Stream>(0x40)),
              ErrorInvalidResourceHandle);
}

TEST_F(GpurtCopy, FailedCopiesTouchNothing) {
    // The host source is twice the block size, so only the device range is too small in these
    // calls. Its value differs from the fill, so a copy cut short at the limit would leave a
    // trace.
    std::vector<unsigned char> src(2 * N, 0x11);
    EXPECT_EQ(gpurt::memcpy(d1, src.data(), N + 1, MemcpyHostToDevice), ErrorInvalidValue);
    // 17 rows of 64 bytes need 1088 bytes, one row more than the block holds. None of the 16 rows
    // that would fit may be written.
    EXPECT_EQ(memcpy2D(d1, 64, src.data(), 64, 64, 17, MemcpyHostToDevice), ErrorInvalidValue);
    EXPECT_EQ(gpurt::memcpy(d2, d1, N + 1, MemcpyDeviceToDevice), ErrorInvalidValue);
    EXPECT_EQ(gpurt::memset(d1, 0, N + 1), ErrorInvalidValue);
    EXPECT_TRUE(untouched(d1));
    EXPECT_TRUE(untouched(d2));
}

TEST_F(GpurtCopy, PitchedArgumentChecks) {
    // A pitched copy reaches (height - 1) * pitch + width bytes from its start. Eight rows of 64
    // at pitch 128 need 7 * 128 + 64 = 960, so they fit from offset 64 and fail from offset 65. A
    // width above either pitch has its own error. With the huge pitch, three strides exceed what
    // size_t can hold, and the copy must still be refused.
    struct Case {
        const char* what;
        void* dst;
        size_t dpitch;
        const void* src;
        size_t spitch, width, height;
        int kind;
        Error expected;
    } cases[] = {
        // 16 rows of 64 bytes exactly fill a block; the last row may be short.
        {"h2d full", d1, 64, host.data(), 64, 64, 16, MemcpyHostToDevice, Success},
        {"h2d last row short", at(d1, 64), 128, host.data(), 64, 64, 8, MemcpyHostToDevice, Success},
        {"h2d row past", d1, 64, host.data(), 64, 64, 17, MemcpyHostToDevice, ErrorInvalidValue},
        {"h2d end past", at(d1, 65), 128, host.data(), 64, 64, 8, MemcpyHostToDevice, ErrorInvalidValue},
        {"width over dpitch", d1, 32, host.data(), 64, 64, 2, MemcpyHostToDevice, ErrorInvalidPitchValue},
        {"width over spitch", d1, 64, host.data(), 32, 64, 2, MemcpyHostToDevice, ErrorInvalidPitchValue},
        {"d2h", host.data(), 64, d1, 64, 64, 16, MemcpyDeviceToHost, Success},
        {"d2h source past", host.data(), 32, d1, 64, 32, 17, MemcpyDeviceToHost, ErrorInvalidValue},
        {"d2d", d2, 32, d1, 64, 32, 16, MemcpyDeviceToDevice, Success},
        {"d2d destination past", d2, 64, d1, 32, 32, 17, MemcpyDeviceToDevice, ErrorInvalidValue},
        {"d2h destination is device", d2, 64, d1, 64, 64, 1, MemcpyDeviceToHost, ErrorInvalidValue},
        {"huge pitch", d1, SIZE_MAX / 2, host.data(), 64, 64, 4, MemcpyHostToDevice, ErrorInvalidValue},
        {"bad kind", d1, 64, host.data(), 64, 64, 1, 7, ErrorInvalidMemcpyDirection},
        {"zero rows", d1, 64, host.data(), 64, 64, 0, MemcpyHostToDevice, Success},
    };
    for (const Case& c : cases) {
        for (bool async : {false, true}) {
            auto kind = static_cast<MemcpyKind>(c.kind);
            Error e = async ? memcpy2DAsync(c.dst, c.dpitch, c.src, c.spitch, c.width, c.height, kind,
                                            streamPerThread)
                            : memcpy2D(c.dst, c.dpitch, c.src, c.spitch, c.width, c.height, kind);
            EXPECT_EQ(e, c.expected) << c.what << (async ? " (async)" : "");
            EXPECT_EQ(getLastError(), c.expected) << c.what;
        }
    }
}

TEST_F(GpurtCopy, PitchedCopyMovesRows) {
    // 5 rows of 10 bytes from a 16-byte pitch on the host to a 24-byte pitch
    // on the device and back to a dense buffer.
    std::vector<unsigned char> src(16 * 5);
    // Each source byte holds its own index, 0 to 79, so a byte from a wrong row or column is
    // recognised by its value.
    std::iota(src.begin(), src.end(), 0);
    ASSERT_EQ(memcpy2DAsync(d1, 24, src.data(), 16, 10, 5, MemcpyHostToDevice, streamPerThread),
              Success);
    // The read-back covers 5 full pitches, 120 bytes, so the gap after the last row is checked as
    // well.
    std::vector<unsigned char> back(24 * 5);
    ASSERT_EQ(gpurt::memcpy(back.data(), d1, back.size(), MemcpyDeviceToHost), Success);
    std::vector<unsigned char> dense(10 * 5);
    ASSERT_EQ(memcpy2D(dense.data(), 10, d1, 24, 10, 5, MemcpyDeviceToHost), Success);
    for (size_t r = 0; r < 5; ++r)
        for (size_t c = 0; c < 24; ++c) {
            if (c < 10) {
                // For row 2, column 3, source byte 35 must appear at 51 in the device layout and
                // at 23 in the dense copy.
                EXPECT_EQ(back[r * 24 + c], src[r * 16 + c]);
                EXPECT_EQ(dense[r * 10 + c], src[r * 16 + c]);
            } else {
                EXPECT_EQ(back[r * 24 + c], 0xAB);  // between rows: untouched
            }
        }
}

TEST_F(GpurtCopy, Memset) {
    // Bytes 100 to 123 become 7 and the last byte, 1023, becomes 9. The loop below checks the
    // whole block, so a write one byte too early or too long would be seen.
    EXPECT_EQ(gpurt::memset(at(d1, 100), 7, 24), Success);
    EXPECT_EQ(memsetAsync(at(d1, N - 1), 9, 1, streamPerThread), Success);
    std::vector<unsigned char> back(N);
    gpurt::memcpy(back.data(), d1, N, MemcpyDeviceToHost);
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(back[i], i == N - 1 ? 9 : (i >= 100 && i < 124 ? 7 : 0xAB)) << i;
    // Only device memory may be set, so pageable and page-locked host pointers are refused. A null
    // pointer passes only with zero bytes.
    struct Case {
        void* p;
        size_t bytes;
        Error expected;
    } cases[] = {
        {at(d1, N - 1), 2, ErrorInvalidValue},
        {host.data(), 4, ErrorInvalidValue},
        {pinned, 4, ErrorInvalidValue},
        {nullptr, 4, ErrorInvalidValue},
        {nullptr, 0, Success},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gpurt::memset(c.p, 0, c.bytes), c.expected);
        EXPECT_EQ(memsetAsync(c.p, 0, c.bytes, streamLegacy), c.expected);
    }
    // Neither the valid calls nor the one running past the end of the first block may reach the
    // second block.
    EXPECT_TRUE(untouched(d2));
}

TEST_F(GpurtMemory, ConcurrentAllocationsBalance) {
    const size_t allocs = control::liveDeviceAllocations(), bytes = control::liveDeviceBytes();
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            // Each thread fills its data with its own number. If two threads were handed
            // overlapping blocks, the comparison could find the other thread's number.
            std::vector<unsigned char> host(4096, static_cast<unsigned char>(t));
            std::vector<unsigned char> back(4096);
            for (int i = 0; i < 200; ++i) {
                void *d = nullptr, *h = nullptr;
                // Sizes vary between 1 and 4096 and are never 0, which would yield a null pointer:
                // round 0 asks for 1 byte, round 110 for 4071, and round 111 wraps round to 12.
                size_t n = 1 + (i * 37) % 4096;
                if (gpurt::malloc(&d, n) != Success || mallocHost(&h, 64) != Success) ++failures[t];
                if (gpurt::memcpy(d, host.data(), n, MemcpyHostToDevice) != Success) ++failures[t];
                if (gpurt::memcpy(back.data(), d, n, MemcpyDeviceToHost) != Success) ++failures[t];
                if (std::memcmp(back.data(), host.data(), n) != 0) ++failures[t];
                if (gpurt::free(d) != Success || freeHost(h) != Success) ++failures[t];
            }
        });
    for (auto& t : threads) t.join();
    for (int f : failures) EXPECT_EQ(f, 0);
    // Counts and bytes are read after the joins, when each of the 8 * 200 rounds has freed what it
    // took. An update lost between threads would leave a difference.
    EXPECT_EQ(control::liveDeviceAllocations(), allocs);
    EXPECT_EQ(control::liveDeviceBytes(), bytes);
}
