// Host -> device -> host round trip of a 4K RGB16 frame through the public
// interface (import with the channel split into planes, export with the
// merge back), side by side with plain memcpy of the same bytes: one copy
// there and one back (the bytes the round trip moves), and a single copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "orvanta_sdk.h"

namespace {

constexpr unsigned kWidth = 3840, kHeight = 2160;
constexpr size_t kRowBytes = size_t(kWidth) * 6;
constexpr size_t kFrameBytes = kRowBytes * kHeight;

std::vector<uint8_t> frame() {
    std::vector<uint8_t> f(kFrameBytes);
    uint32_t x = 12345;
    for (auto& b : f) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    return f;
}

void BM_RoundTripRGB16(benchmark::State& state) {
    const std::vector<uint8_t> src = frame();
    std::vector<uint8_t> dst(kFrameBytes);
    orvaImportFromHostHandle_t importer = nullptr;
    orvaDeviceSurfaceBufferHandle_t planar = nullptr;
    orvaExportToHostHandle_t exporter = nullptr;
    orvaSurfaceFormat_t fmt;
    if (orvaImportFromHostCreate(&importer, ORVA_RGB16, kWidth, kHeight, &planar) != ORVA_OK ||
        orvaExportToHostCreate(&exporter, &fmt, planar) != ORVA_OK) {
        state.SkipWithError("create failed");
        return;
    }
    for (auto _ : state) {
        if (orvaImportFromHostCopy(importer, src.data(), kWidth, kRowBytes, kHeight) != ORVA_OK ||
            orvaExportToHostCopy(exporter, dst.data(), kWidth, kRowBytes, kHeight, nullptr) != ORVA_OK) {
            state.SkipWithError("copy failed");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    if (std::memcmp(src.data(), dst.data(), kFrameBytes) != 0) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
    orvaExportToHostDestroy(exporter);
    orvaImportFromHostDestroy(importer);
}
BENCHMARK(BM_RoundTripRGB16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes there and back with memcpy.
void BM_MemcpyThereAndBack(benchmark::State& state) {
    const std::vector<uint8_t> src = frame();
    std::vector<uint8_t> device(kFrameBytes), dst(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(device.data(), src.data(), kFrameBytes);
        benchmark::ClobberMemory();
        std::memcpy(dst.data(), device.data(), kFrameBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_MemcpyThereAndBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// One memcpy of the frame.
void BM_MemcpyOnce(benchmark::State& state) {
    const std::vector<uint8_t> src = frame();
    std::vector<uint8_t> dst(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kFrameBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_MemcpyOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
