// Launches of the denoise kernels.  They go to the calling thread's
// per-thread stream; the library does not read the runtime's error after
// them (a launch whose configuration is refused is skipped, and a kernel
// fault shows at the next copy or wait of the stream).
#pragma once

#include <cstdint>

#include "cpudispatch.h"
#include "gpurt/gpurt.h"
#include "streamglobal.h"

template <class Body>
void launchDenoiseBlocks(const char* label, gpurt::Dim3 grid, gpurt::Dim3 block, uint32_t sharedBytes, Body&& body) {
    (void)gpurt::launchPerBlock(gpurt::LaunchConfig{grid, block, sharedBytes, globalStream(), label}, body);
}

// The same for a body that computes runs of blocks along grid x:
// body(first, count) writes the output of count blocks from first.
template <class Body>
void launchDenoiseBlockRuns(const char* label, gpurt::Dim3 grid, gpurt::Dim3 block, uint32_t sharedBytes,
                            Body&& body) {
    (void)gpurt::launchPerBlockRun(gpurt::LaunchConfig{grid, block, sharedBytes, globalStream(), label}, body);
}

// The launch rule of the element-wise kernels: n elements in blocks of 256
// threads, at most 65024 blocks a launch; launch(blocks, chunk) is called
// for each launch in turn.  Element i of a kernel is
// (chunk * 65024 + blockIdx.x) * 256 + threadIdx.x.
constexpr uint32_t kChunkThreads = 256;
constexpr uint32_t kChunkBlocks = 65024;
template <class Launch>
void chunkedGrid(uint64_t n, Launch&& launch) {
    uint64_t rest = n;
    uint32_t chunk = 0;
    while (rest > 0) {
        const uint32_t blocks = rest <= uint64_t(kChunkBlocks) * kChunkThreads
                                    ? static_cast<uint32_t>((rest + kChunkThreads - 1) / kChunkThreads)
                                    : kChunkBlocks;
        launch(blocks, chunk);
        const uint64_t covered = uint64_t(blocks) * kChunkThreads;
        rest = rest > covered ? rest - covered : 0;
        ++chunk;
    }
}

// First element of a block of an element-wise kernel.
inline uint64_t chunkFirstElement(uint32_t chunk, uint32_t blockX) {
    return (uint64_t(chunk) * kChunkBlocks + blockX) * kChunkThreads;
}

// Element-wise kernel over n elements: body(i0, i1) handles the elements
// [i0, i1) of one block (threads past n do nothing).
template <class Body>
void launchElementwise(const char* label, uint64_t n, const Body& body) {
    chunkedGrid(n, [&](uint32_t blocks, uint32_t chunk) {
        launchDenoiseBlocks(label, {blocks, 1, 1}, {kChunkThreads, 1, 1}, 0, [=](const gpurt::BlockIdx& b) {
            const uint64_t i0 = chunkFirstElement(chunk, b.blockIdx.x);
            if (i0 >= n) return;
            const uint64_t i1 = i0 + kChunkThreads < n ? i0 + kChunkThreads : n;
            runForCpu([&]() ORVA_BODY_INLINE { body(i0, i1); });
        });
    });
}

// The copy of a level's LL band between plane and coefficients, then the
// wait for the stream (13 on failure).
void copyLevel(float* dst, const float* src, int64_t count);
