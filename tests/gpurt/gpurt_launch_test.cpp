// Kernel launches: configuration checks, block coverage, block-shared memory
// and worker counts; events around work.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "gpurt_fixture.h"

using namespace gpurt;

using GpurtLaunch = Gpurt;

// Each row launches an empty counting kernel. A refused row must run no thread and leave the
// launch count alone, while an accepted row must run grid times block threads and count as one
// launch.
TEST_F(GpurtLaunch, ConfigurationChecks) {
    // The rows sit on both sides of each limit. A block of 64 by 17 is refused although each axis
    // is in range, because 64 * 17 = 1088 threads exceed 1024, while 32 by 32 gives exactly 1024
    // and passes. Likewise 65535 blocks along y pass and 65536 do not, and 48 * 1024 shared bytes
    // pass while one more does not.
    struct Case {
        Dim3 grid, block;
        size_t shared;
        Error expected;
    } cases[] = {
        {Dim3(0), Dim3(32), 0, ErrorInvalidConfiguration},
        {Dim3(1, 0), Dim3(32), 0, ErrorInvalidConfiguration},
        {Dim3(1, 1, 0), Dim3(32), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(0), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(1, 0), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(1, 1, 0), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(1025), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(1, 1025), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(1, 1, 65), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(64, 17), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(1024, 1024, 64), 0, ErrorInvalidConfiguration},
        {Dim3(0x80000000u), Dim3(1), 0, ErrorInvalidConfiguration},
        {Dim3(1, 65536), Dim3(1), 0, ErrorInvalidConfiguration},
        {Dim3(1, 1, 65536), Dim3(1), 0, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(32), 48 * 1024 + 1, ErrorInvalidConfiguration},
        {Dim3(1), Dim3(1024), 48 * 1024, Success},
        {Dim3(1), Dim3(32, 32), 0, Success},
        {Dim3(1), Dim3(1, 1024), 0, Success},
        {Dim3(1), Dim3(16, 1, 64), 0, Success},
        {Dim3(1, 65535), Dim3(1), 0, Success},
        {Dim3(2, 3, 65535), Dim3(1), 16, Success},
    };
    for (const Case& c : cases) {
        std::atomic<uint64_t> threads{0};
        // The launch counter is compared as a difference, so the test does not depend on its
        // starting value.
        const unsigned long long launches = control::launchCount();
        LaunchConfig cfg{c.grid, c.block, c.shared, streamPerThread, "table"};
        // Kernel calls may come from several workers, so the counter is atomic. Relaxed order is
        // enough because only the total matters, and it is read after the launch has returned.
        Error e = launchPerThread(cfg, [&](const ThreadIdx&) { threads.fetch_add(1, std::memory_order_relaxed); });
        std::string what = std::to_string(c.grid.x) + "x" + std::to_string(c.grid.y) + "x" +
                           std::to_string(c.grid.z) + " / " + std::to_string(c.block.x) + "x" +
                           std::to_string(c.block.y) + "x" + std::to_string(c.block.z) + " / " +
                           std::to_string(c.shared);
        EXPECT_EQ(e, c.expected) << what;
        EXPECT_EQ(getLastError(), c.expected) << what;
        // Widening the first factor makes the whole product 64-bit. The last row expects 2 * 3 *
        // 65535 = 393210 threads.
        const uint64_t expectedThreads =
            c.expected == Success ? uint64_t(c.grid.x) * c.grid.y * c.grid.z * c.block.x * c.block.y * c.block.z
                                  : 0;
        EXPECT_EQ(threads.load(), expectedThreads) << what;
        EXPECT_EQ(control::launchCount() - launches, c.expected == Success ? 1u : 0u) << what;
    }
    // Streams other than the defaults are unknown handles.
    LaunchConfig bad{Dim3(1), Dim3(1), 0, reinterpret_cast<Stream>(0x30), "bad stream"};
    // Grid, block and shared size are valid here, so the stream handle is the only thing left to
    // refuse.
    EXPECT_EQ(launchPerBlock(bad, [](const BlockIdx&) {}), ErrorInvalidResourceHandle);
    // The shared limit follows the device's properties.
    DeviceProp p = control::defaultProperties();
    // With the limit lowered to 1024, a request for 1025 bytes must fail even though it is far
    // below the 48 KiB accepted in the table. The fixture's reset restores the default device
    // afterwards.
    p.sharedMemPerBlock = 1024;
    control::setDeviceProperties(0, p);
    LaunchConfig big{Dim3(1), Dim3(1), 1025, nullptr, "shared"};
    EXPECT_EQ(launchPerBlock(big, [](const BlockIdx&) {}), ErrorInvalidConfiguration);
}

TEST_F(GpurtLaunch, EveryThreadOfA3DGridOnce) {
    // Work is split into pieces that cut grid rows; each worker count must
    // still call every thread of every block exactly once.
    const Dim3 grid(37, 5, 3), block(8, 4, 2);
    // Extents of the whole thread space: 296 by 20 by 6, which makes 35520 cells.
    const unsigned w = grid.x * block.x, h = grid.y * block.y, d = grid.z * block.z;
    for (int workers : {1, 0, 3}) {
        control::setWorkerThreads(workers);
        // Plain ints are enough while the runtime keeps its promise of one call per thread, since
        // no two calls then share a cell. The vector is made anew for each worker count so that
        // hits do not add up across rounds.
        std::vector<int> hits(size_t(w) * h * d, 0);
        std::atomic<int> badDims{0};
        LaunchConfig cfg{grid, block, 0, streamLegacy, "coverage"};
        ASSERT_EQ(launchPerThread(cfg,
                                  [&](const ThreadIdx& t) {
                                      if (t.gridDim.y != grid.y || t.blockDim.z != block.z) ++badDims;
                                      // A thread's global position is its block's origin plus its
                                      // place in the block: block 2, thread 3 along x gives 2 * 8
                                      // + 3 = 19.
                                      unsigned x = t.blockIdx.x * t.blockDim.x + t.threadIdx.x;
                                      unsigned y = t.blockIdx.y * t.blockDim.y + t.threadIdx.y;
                                      unsigned z = t.blockIdx.z * t.blockDim.z + t.threadIdx.z;
                                      ++hits[(size_t(z) * h + y) * w + x];  // one writer per cell
                                  }),
                  Success);
        EXPECT_EQ(badDims.load(), 0);
        // ASSERT rather than EXPECT stops at the first wrong cell instead of printing up to 35520
        // failures.
        for (int n : hits) ASSERT_EQ(n, 1) << "workers " << workers;
        std::vector<int> blocks(size_t(grid.x) * grid.y * grid.z, 0);
        // The same configuration launched per block must call the kernel once for each of the 555
        // blocks, whatever the number of threads in a block.
        ASSERT_EQ(launchPerBlock(cfg,
                                 [&](const BlockIdx& b) {
                                     ++blocks[(size_t(b.blockIdx.z) * grid.y + b.blockIdx.y) * grid.x +
                                              b.blockIdx.x];
                                 }),
                  Success);
        for (int n : blocks) ASSERT_EQ(n, 1) << "workers " << workers;
    }
}

namespace {
// A block of 256 threads in phases: load the block's segment into shared
// memory, take the inclusive prefix sum by doubling steps (a barrier
// between steps), then write the sums reversed.  Per-pixel result depends
// only on the block, so any worker count must give the same output.
std::vector<uint32_t> blockScan(const std::vector<uint32_t>& in, int workers) {
    control::setWorkerThreads(workers);
    // The block count rounds up so that a partial segment gets its own block: 24845 values give
    // (24845 + 255) / 256 = 98. An empty input would give a grid of 0, which the runtime refuses.
    const unsigned B = 256, n = static_cast<unsigned>(in.size()), blocks = (n + B - 1) / B;
    // The fill value makes an output cell that no block wrote differ from a plain zero.
    std::vector<uint32_t> out(in.size(), 0xFFFFFFFFu);
    std::atomic<int> misaligned{0};
    // Shared memory holds two arrays of 256 values, 2 * 256 * 4 = 2048 bytes: the running sums and
    // a scratch copy.
    LaunchConfig cfg{Dim3(blocks), Dim3(B), 2 * B * sizeof(uint32_t), streamPerThread, "scan"};
    Error e = launchPerBlock(cfg, [&](const BlockIdx& b) {
        // Each block checks that its segment is 16-byte aligned and has exactly the requested
        // size. Failures are counted atomically, as blocks may run on several workers, and are
        // reported after the launch.
        if (reinterpret_cast<uintptr_t>(b.shared) % 16 != 0 || b.sharedBytes != 2 * B * sizeof(uint32_t))
            misaligned.fetch_add(1);
        auto* a = static_cast<uint32_t*>(b.shared);
        uint32_t* t = a + B;
        const unsigned base = b.blockIdx.x * B;
        // Places past the end of the input are filled with zeros, so the scan can run over a full
        // 256 values. They also overwrite whatever the shared buffer held before.
        for (unsigned i = 0; i < B; ++i) a[i] = base + i < n ? in[base + i] : 0;
        // After the pass with a given step, a[i] holds the sum of up to 2 * step values ending at
        // i, so eight passes, 1 to 128, cover 256 values. For 1, 2, 3, 4 step 1 gives 1, 3, 5, 7
        // and step 2 gives 1, 3, 6, 10.
        for (unsigned step = 1; step < B; step *= 2) {
            // The pass writes to the scratch array because a[i - step] must still be the value
            // from the previous pass. Updating in place in rising order would add values that were
            // already updated.
            for (unsigned i = 0; i < B; ++i) t[i] = a[i] + (i >= step ? a[i - step] : 0);
            for (unsigned i = 0; i < B; ++i) a[i] = t[i];
        }
        // Rounding the block count up keeps base below n, so the unsigned subtraction cannot wrap.
        // The last of 98 blocks has base 24832 and length 13.
        const unsigned len = std::min(B, n - base);  // the short last block is not reversed
        // In a full block the first sum lands at base + 255 and the block's total at base. Blocks
        // write separate ranges of the output, so they need no lock.
        for (unsigned i = 0; i < len; ++i) out[base + (len == B ? B - 1 - i : i)] = a[i];
    });
    EXPECT_EQ(e, Success);
    EXPECT_EQ(misaligned.load(), 0);
    return out;
}
}  // namespace

TEST_F(GpurtLaunch, SharedMemoryPhasesSameWithAnyWorkerCount) {
    // 97 full blocks and a tail of 13 values exercise both the reversed and the unreversed output
    // path.
    std::vector<uint32_t> in(256 * 97 + 13);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint32_t>((i * 2654435761u) >> 20);
    // Scalar reference.
    std::vector<uint32_t> ref(in.size());
    for (size_t base = 0; base < in.size(); base += 256) {
        size_t len = std::min<size_t>(256, in.size() - base);
        // The sum may wrap at 32 bits. Unsigned addition wraps the same way in any order, so this
        // running sum still equals the one the kernel builds by doubling steps.
        uint32_t sum = 0;
        for (size_t i = 0; i < len; ++i) {
            sum += in[base + i];
            size_t j = len == 256 ? 255 - i : i;  // the short last block is not reversed
            ref[base + j] = sum;
        }
    }
    // Each run is compared with the scalar reference rather than with another run, so an error
    // common to all worker counts would still be seen.
    EXPECT_EQ(blockScan(in, 1), ref);
    EXPECT_EQ(blockScan(in, 0), ref);
    EXPECT_EQ(blockScan(in, 3), ref);
}

TEST_F(GpurtLaunch, OneWorkerRunsBlocksInOrderOnTheCaller) {
    control::setWorkerThreads(1);
    const std::thread::id caller = std::this_thread::get_id();
    // The list and the flag have no lock. That relies on a single worker calling the kernel for
    // one block after another.
    std::vector<unsigned> order;
    bool otherThread = false;
    LaunchConfig cfg{Dim3(3, 2, 2), Dim3(8)};
    ASSERT_EQ(launchPerBlock(cfg,
                             [&](const BlockIdx& b) {
                                 otherThread = otherThread || std::this_thread::get_id() != caller;
                                 // Blocks are numbered with x fastest, then y, then z: block (1,
                                 // 1, 1) is (1 * 2 + 1) * 3 + 1 = 10. The recorded numbers must
                                 // therefore come out as 0 to 11 in order.
                                 order.push_back((b.blockIdx.z * 2 + b.blockIdx.y) * 3 + b.blockIdx.x);
                             }),
              Success);
    EXPECT_FALSE(otherThread);
    std::vector<unsigned> expected(12);
    for (unsigned i = 0; i < 12; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST_F(GpurtLaunch, ConcurrentLaunchesFromSeveralThreads) {
    constexpr int T = 6, perThread = 20;
    const unsigned long long before = control::launchCount();
    std::vector<std::thread> threads;
    // Each thread counts failures in its own slot, so no lock is needed, and the main thread
    // checks the slots after joining.
    std::vector<int> bad(T, 0);
    for (int t = 0; t < T; ++t)
        threads.emplace_back([t, &bad] {
            // The buffer belongs to one host thread and matches its launches: 4 * 16 by 8 * 8
            // threads make 64 by 64 cells.
            std::vector<int> v(64 * 64);
            for (int k = 0; k < perThread; ++k) {
                LaunchConfig cfg{Dim3(4, 8), Dim3(16, 8), 64, streamPerThread, "mt"};
                if (launchPerThread(cfg, [&](const ThreadIdx& i) {
                        unsigned x = i.blockIdx.x * 16 + i.threadIdx.x, y = i.blockIdx.y * 8 + i.threadIdx.y;
                        // The value changes with each round, so a cell the current launch missed
                        // still holds the previous round's number and is noticed. Thread 2 writes
                        // 7 in round 5 over the 6 from round 4.
                        v[y * 64 + x] = t + k;
                    }) != Success)
                    ++bad[t];
                for (int x : v)
                    if (x != t + k) {
                        ++bad[t];
                        break;
                    }
            }
        });
    for (auto& th : threads) th.join();
    for (int b : bad) EXPECT_EQ(b, 0);
    // With the threads joined, 6 * 20 = 120 launches must have been counted, so an increment lost
    // between threads would show.
    EXPECT_EQ(control::launchCount() - before, static_cast<unsigned long long>(T * perThread));
}

using GpurtEvents = Gpurt;

TEST_F(GpurtEvents, Timing) {
    Event start = nullptr, stop = nullptr;
    ASSERT_EQ(eventCreate(&start), Success);
    ASSERT_EQ(eventCreate(&stop), Success);
    // The negative start value means the later check for at least 0 passes only if a time was
    // written.
    float ms = -1;
    EXPECT_EQ(eventSynchronize(stop), ErrorInvalidResourceHandle);  // never recorded
    EXPECT_EQ(eventElapsedTime(&ms, start, stop), ErrorInvalidResourceHandle);
    EXPECT_EQ(getLastError(), ErrorInvalidResourceHandle);
    // An event that was never recorded answers a query with Success, although waiting for it and
    // timing with it are refused.
    EXPECT_EQ(eventQuery(stop), Success);

    ASSERT_EQ(eventRecord(start, streamPerThread), Success);
    ASSERT_EQ(eventRecord(stop, streamPerThread), Success);
    EXPECT_EQ(eventElapsedTime(&ms, start, stop), Success);
    EXPECT_GE(ms, 0.0f);
    EXPECT_EQ(eventElapsedTime(&ms, start, start), Success);
    EXPECT_EQ(ms, 0.0f);

    // About 5 ms of busy work in a kernel between the two records.
    ASSERT_EQ(eventRecord(start), Success);
    LaunchConfig cfg{Dim3(1), Dim3(1), 0, streamPerThread, "busy"};
    launchPerBlock(cfg, [](const BlockIdx&) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    ASSERT_EQ(eventRecord(stop, streamPerThread), Success);
    EXPECT_EQ(eventSynchronize(stop), Success);
    EXPECT_EQ(eventQuery(stop), Success);
    ASSERT_EQ(eventElapsedTime(&ms, start, stop), Success);
    // The lower bound sits just under 5 ms to leave room for rounding. There is no upper bound,
    // because a busy machine can stretch the interval.
    EXPECT_GE(ms, 4.9f);
    EXPECT_EQ(eventElapsedTime(nullptr, start, stop), ErrorInvalidValue);
    EXPECT_EQ(eventRecord(stop, reinterpret_cast<Stream>(0x33)), ErrorInvalidResourceHandle);

    EXPECT_EQ(eventDestroy(start), Success);
    EXPECT_EQ(eventDestroy(stop), Success);
}

TEST_F(GpurtEvents, UnknownHandles) {
    Event stale = nullptr;
    ASSERT_EQ(eventCreate(&stale), Success);
    ASSERT_EQ(eventDestroy(stale), Success);
    float ms = 0;
    // A null handle and a destroyed one must be refused alike by each call that takes an event. No
    // event is created inside the loop, so the stale handle cannot come back into use.
    for (Event e : {Event(nullptr), stale}) {
        EXPECT_EQ(eventRecord(e), ErrorInvalidResourceHandle);
        EXPECT_EQ(eventSynchronize(e), ErrorInvalidResourceHandle);
        EXPECT_EQ(eventQuery(e), ErrorInvalidResourceHandle);
        EXPECT_EQ(eventElapsedTime(&ms, e, e), ErrorInvalidResourceHandle);
        EXPECT_EQ(eventDestroy(e), ErrorInvalidResourceHandle);
    }
    EXPECT_EQ(eventCreate(nullptr), ErrorInvalidValue);
}

#if defined(__SANITIZE_ADDRESS__)
// This test uses plain TEST without the fixture. The worker setting and both launches happen in
// the child process that the death test starts, so they leave nothing behind here.
TEST(GpurtLaunchDeathTest, SharedMemoryOverrunIsCaught) {
    // The threadsafe style runs the test binary afresh for the child instead of continuing from a
    // bare fork, which matters when the process may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto overrun = [] {
        control::setWorkerThreads(1);
        LaunchConfig warm{Dim3(1), Dim3(1), 4096, nullptr, "warm"};
        launchPerBlock(warm, [](const BlockIdx&) {});  // the worker's buffer is now larger
        // Only bytes 0 to 99 belong to this launch, but byte 100 still lies inside the buffer
        // grown to 4096. The overrun is therefore caught only if the limit follows the current
        // request and not the buffer's size.
        LaunchConfig cfg{Dim3(1), Dim3(1), 100, nullptr, "overrun"};
        // The volatile access keeps the compiler from dropping a store whose result is never read.
        launchPerBlock(cfg, [](const BlockIdx& b) { static_cast<volatile char*>(b.shared)[100] = 1; });
    };
    EXPECT_DEATH(overrun(), "AddressSanitizer");
}
#endif
