// Launch overhead of gpurt: a per-pixel 16-bit LUT over a 24-megapixel
// 16-bit frame, as a per-thread kernel (blocks of 32 x 8) and as the same
// loop written directly with tbb::parallel_for.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include "gpurt/gpurt.h"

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
        for (size_t i = 0; i < host.size(); ++i) host[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
        for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(65535 - i);
        gpurt::memcpy(src, host.data(), bytes, gpurt::MemcpyHostToDevice);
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
    static Frame f;
    return f;
}

// range(0): worker threads, 0 for all cores.
std::unique_ptr<tbb::global_control> limitThreads(const benchmark::State& state) {
    if (state.range(0) == 0) return nullptr;
    return std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                 static_cast<size_t>(state.range(0)));
}

void BM_LutGpurtPerThread(benchmark::State& state) {
    auto limit = limitThreads(state);
    Frame& f = frame();
    const uint16_t* src = f.src;
    const uint16_t* lut = f.lut;
    uint16_t* dst = f.dst;
    const gpurt::Dim3 block(32, 8);
    const gpurt::Dim3 grid((kWidth + block.x - 1) / block.x, (kHeight + block.y - 1) / block.y);
    for (auto _ : state) {
        gpurt::launchPerThread(gpurt::LaunchConfig{grid, block, 0, gpurt::streamPerThread, "lut"},
                               [=](const gpurt::ThreadIdx& t) {
                                   unsigned x = t.blockIdx.x * t.blockDim.x + t.threadIdx.x;
                                   unsigned y = t.blockIdx.y * t.blockDim.y + t.threadIdx.y;
                                   if (x < kWidth && y < kHeight) {
                                       size_t i = size_t(y) * kWidth + x;
                                       dst[i] = lut[src[i]];
                                   }
                               });
        gpurt::streamSynchronize(gpurt::streamPerThread);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_LutTbbDirect(benchmark::State& state) {
    auto limit = limitThreads(state);
    Frame& f = frame();
    const uint16_t* src = f.src;
    const uint16_t* lut = f.lut;
    uint16_t* dst = f.dst;
    for (auto _ : state) {
        tbb::parallel_for(tbb::blocked_range<unsigned>(0, kHeight), [=](const tbb::blocked_range<unsigned>& r) {
            for (unsigned y = r.begin(); y < r.end(); ++y)
                for (unsigned x = 0; x < kWidth; ++x) {
                    size_t i = size_t(y) * kWidth + x;
                    dst[i] = lut[src[i]];
                }
        });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

// Cost of a launch whose blocks do almost nothing.
void BM_LaunchOverhead(benchmark::State& state) {
    const auto blocks = static_cast<unsigned>(state.range(0));
    std::vector<unsigned> out(blocks);
    unsigned* o = out.data();
    for (auto _ : state) {
        gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(blocks), gpurt::Dim3(256), 0,
                                                  gpurt::streamPerThread, "empty"},
                              [o](const gpurt::BlockIdx& b) { o[b.blockIdx.x] = b.blockIdx.x; });
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_LaunchOverhead)->Arg(1)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LutGpurtPerThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LutTbbDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
