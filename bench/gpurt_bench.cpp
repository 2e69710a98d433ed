// Launch overhead of gpurt: a per-pixel 16-bit LUT over a 24-megapixel
// 16-bit frame as a per-thread kernel (blocks of 32 x 8), side by side with
// the same loop written directly with tbb::parallel_for over the rows, on
// the same number of workers (1, 8, and all cores: argument 0).  Every
// iteration runs the launch and the direct loop once each, in alternating
// order; the counters give both medians, their ratio (launch / direct, 1
// is no overhead) and the load average at the start.
//
//   gpurt_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "load_average.h"
#include "timing.h"

namespace {

constexpr unsigned kWidth = 6000, kHeight = 4000;

struct Frame {
    uint16_t* src = nullptr;
    uint16_t* dst = nullptr;
    uint16_t* lut = nullptr;
    Frame() {
        const size_t bytes = size_t(kWidth) * kHeight * sizeof(uint16_t);
        gpurt::malloc(reinterpret_cast<void**>(&src), bytes);
        gpurt::malloc(reinterpret_cast<void**>(&dst), bytes);
        gpurt::malloc(reinterpret_cast<void**>(&lut), 65536 * sizeof(uint16_t));
        std::vector<uint16_t> host(size_t(kWidth) * kHeight), table(65536);
        // Keeps bits 16 to 31 of the product, so neighbouring pixels index distant table entries:
        // i = 1 gives 40503 and i = 2 gives 15470.
        for (size_t i = 0; i < host.size(); ++i) host[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
        // An inverting table, 40503 to 25032 for example. Its 65536 entries cover every 16-bit
        // value, so the lookups need no range check.
        for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(65535 - i);
        gpurt::memcpy(src, host.data(), bytes, gpurt::MemcpyHostToDevice);
        // The contents are overwritten by both loops; the copy means dst has already been written
        // before the first timed run.
        gpurt::memcpy(dst, host.data(), bytes, gpurt::MemcpyHostToDevice);
        gpurt::memcpy(lut, table.data(), table.size() * sizeof(uint16_t), gpurt::MemcpyHostToDevice);
    }
    ~Frame() {
        gpurt::free(src);
        gpurt::free(dst);
        gpurt::free(lut);
    }
};

Frame& frame() {
    // Built on the first call and shared by all later runs. Both loops write the same values to
    // dst, so their order cannot change the result.
    static Frame f;
    return f;
}

void lutLaunch(const Frame& f) {
    const uint16_t* src = f.src;
    const uint16_t* lut = f.lut;
    uint16_t* dst = f.dst;
    const gpurt::Dim3 block(32, 8);
    // Rounded up to whole blocks: (6000 + 31) / 32 = 188 across and (4000 + 7) / 8 = 500 down.
    const gpurt::Dim3 grid((kWidth + block.x - 1) / block.x, (kHeight + block.y - 1) / block.y);
    gpurt::launchPerThread(gpurt::LaunchConfig{grid, block, 0, gpurt::streamPerThread, "lut"},
                           [=](const gpurt::ThreadIdx& t) {
                               unsigned x = t.blockIdx.x * t.blockDim.x + t.threadIdx.x;
                               unsigned y = t.blockIdx.y * t.blockDim.y + t.threadIdx.y;
                               // The last block column spans x 5984 to 6015, past the 6000-pixel
                               // width. Without this test those threads would write into the next
                               // row or, on the last row, beyond the buffer.
                               if (x < kWidth && y < kHeight) {
                                   size_t i = size_t(y) * kWidth + x;
                                   dst[i] = lut[src[i]];
                               }
                           });
    // Waits here so that the caller's timer covers the finished kernel and not just its launch.
    gpurt::streamSynchronize(gpurt::streamPerThread);
}

void lutDirect(const Frame& f) {
    const uint16_t* src = f.src;
    const uint16_t* lut = f.lut;
    uint16_t* dst = f.dst;
    tbb::parallel_for(tbb::blocked_range<unsigned>(0, kHeight), [=](const tbb::blocked_range<unsigned>& r) {
        for (unsigned y = r.begin(); y < r.end(); ++y)
            for (unsigned x = 0; x < kWidth; ++x) {
                size_t i = size_t(y) * kWidth + x;
                dst[i] = lut[src[i]];
            }
    });
}

// range(0): workers, 0 for all cores.
void BM_LutLaunchBesideDirectLoop(benchmark::State& state) {
    const int workers = int(state.range(0));
    // The arena and the workers counter take this resolved number, while setWorkerThreads below
    // gets the raw argument, 0 included.
    const int threads = workers ? workers : tbb::this_task_arena::max_concurrency();
    const double load = benchload::oneMinute();
    gpurt::control::setWorkerThreads(workers);
    tbb::task_arena arena(threads);
    const Frame& f = frame();
    std::vector<double> launch, direct;
    bool launchFirst = true;
    for (auto _ : state) {
        double tl = 0, td = 0;
        auto runLaunch = [&] { tl = benchside::millis([&] { lutLaunch(f); }); };
        // The arena limits the direct loop to the chosen thread count. The timer starts inside it,
        // so entering the arena is not measured.
        auto runDirect = [&] { arena.execute([&] { td = benchside::millis([&] { lutDirect(f); }); }); };
        if (launchFirst) {
            runLaunch();
            runDirect();
        } else {
            runDirect();
            runLaunch();
        }
        // Swapping the order each round keeps one side from always running on caches the other has
        // just warmed.
        launchFirst = !launchFirst;
        launch.push_back(tl);
        direct.push_back(td);
        // The framework's time is the sum of both runs, so 10 ms and 8 ms are reported as 0.018 s;
        // the separate figures are in the counters.
        state.SetIterationTime((tl + td) / 1000);
        benchmark::ClobberMemory();
    }
    gpurt::control::setWorkerThreads(0);
    state.counters["launch_ms"] = benchside::median(launch);
    state.counters["direct_ms"] = benchside::median(direct);
    // The floor keeps a zero median from causing a division by zero.
    state.counters["ratio"] = benchside::median(launch) / std::max(benchside::median(direct), 1e-9);
    state.counters["workers"] = threads;
    state.counters["load"] = load;
    // Two bytes read and two written per pixel, times two runs: 192 MB an iteration, matching the
    // summed time. Table reads are not counted.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4 * 2);
}

// Cost of a launch whose blocks do almost nothing.
void BM_LaunchOverhead(benchmark::State& state) {
    const auto blocks = static_cast<unsigned>(state.range(0));
    std::vector<unsigned> out(blocks);
    unsigned* o = out.data();
    for (auto _ : state) {
        // Each block writes only the element at its own index, so blocks running in parallel never
        // share one.
        gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(blocks), gpurt::Dim3(256), 0,
                                                  gpurt::streamPerThread, "empty"},
                              [o](const gpurt::BlockIdx& b) { o[b.blockIdx.x] = b.blockIdx.x; });
        benchmark::ClobberMemory();
    }
}

}  // namespace

// Wall time, because the calling thread's CPU time would miss work done on other threads.
BENCHMARK(BM_LaunchOverhead)->Arg(1)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LutLaunchBesideDirectLoop)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
