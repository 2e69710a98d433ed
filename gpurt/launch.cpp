// Kernel launch: configuration checks, then every block of the grid on the
// TBB workers, each with the worker's block-shared scratch buffer.
#include <algorithm>
#include <cstring>
#include <new>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "gpurt/internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GPURT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GPURT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define GPURT_POISON(p, n) ((void)(p), (void)(n))
#define GPURT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace gpurt {
using namespace internal;

namespace {

constexpr size_t kSharedAlignment = 64;  // at least the promised 16

// Block-shared memory of one worker thread, kept for its later blocks.
// Beyond the launch's sharedBytes the buffer is poisoned for the address
// sanitizer, so a block that overruns its shared memory is caught.
class SharedScratch {
public:
    ~SharedScratch() {
        if (p_) {
            GPURT_UNPOISON(p_, cap_);
            ::operator delete(p_, std::align_val_t(kSharedAlignment));
        }
    }
    // Null when bytes is 0 or the buffer cannot be had.
    void* get(size_t bytes) {
        if (bytes == 0) return nullptr;
        if (bytes > cap_) {
            if (p_) {
                GPURT_UNPOISON(p_, cap_);
                ::operator delete(p_, std::align_val_t(kSharedAlignment));
            }
            size_t cap = (bytes + kSharedAlignment - 1) / kSharedAlignment * kSharedAlignment;
            p_ = static_cast<unsigned char*>(
                ::operator new(cap, std::align_val_t(kSharedAlignment), std::nothrow));
            cap_ = p_ ? cap : 0;
            if (!p_) return nullptr;
        }
        GPURT_UNPOISON(p_, bytes);
        GPURT_POISON(p_ + bytes, cap_ - bytes);
        return p_;
    }

private:
    unsigned char* p_ = nullptr;
    size_t cap_ = 0;
};
thread_local SharedScratch tlsShared;

struct Grid {
    Dim3 grid, block;
    size_t sharedBytes;
    detail::BlockFn fn;        // one block at a time, or
    detail::BlockRunFn runFn;  // runs of blocks along grid x
    void* body;
};

// Blocks [begin, end) of the flattened grid (x fastest, then y, then z).
void runBlocks(const Grid& g, uint64_t begin, uint64_t end) {
    BlockIdx b;
    b.gridDim = g.grid;
    b.blockDim = g.block;
    b.shared = tlsShared.get(g.sharedBytes);
    b.sharedBytes = g.sharedBytes;
    const uint64_t gx = g.grid.x, gxy = gx * g.grid.y;
    unsigned z = static_cast<unsigned>(begin / gxy);
    uint64_t rest = begin % gxy;
    unsigned y = static_cast<unsigned>(rest / gx);
    unsigned x = static_cast<unsigned>(rest % gx);
    if (g.runFn) {
        while (begin < end) {
            const auto count = static_cast<unsigned>(std::min<uint64_t>(end - begin, gx - x));
            b.blockIdx = Dim3{x, y, z};
            g.runFn(g.body, b, count);
            begin += count;
            x = 0;
            if (++y == g.grid.y) {
                y = 0;
                ++z;
            }
        }
        return;
    }
    for (uint64_t i = begin; i < end; ++i) {
        b.blockIdx = Dim3{x, y, z};
        g.fn(g.body, b);
        if (++x == g.grid.x) {
            x = 0;
            if (++y == g.grid.y) {
                y = 0;
                ++z;
            }
        }
    }
}

void runParallel(const Grid& g, uint64_t blocks, int concurrency) {
    // Pieces of at least ~16K threads keep the per-piece cost far below
    // the work even for small blocks; the auto partitioner balances the rest.
    const uint64_t threads = uint64_t(g.block.x) * g.block.y * g.block.z;
    const uint64_t perWorker = blocks / (static_cast<uint64_t>(concurrency) * 4);
    const uint64_t grain = std::max<uint64_t>(1, std::min<uint64_t>(perWorker, (16384 + threads - 1) / threads));
    tbb::parallel_for(
        tbb::blocked_range<uint64_t>(0, blocks, grain),
        [&g](const tbb::blocked_range<uint64_t>& r) { runBlocks(g, r.begin(), r.end()); },
        tbb::auto_partitioner());
}

Error validate(const LaunchConfig& cfg) {
    const Dim3 &gr = cfg.grid, &bl = cfg.block;
    if (gr.x == 0 || gr.y == 0 || gr.z == 0 || bl.x == 0 || bl.y == 0 || bl.z == 0)
        return ErrorInvalidConfiguration;
    if (bl.x > 1024 || bl.y > 1024 || bl.z > 64) return ErrorInvalidConfiguration;
    if (uint64_t(bl.x) * bl.y * bl.z > 1024) return ErrorInvalidConfiguration;
    if (gr.x > 0x7fffffffu || gr.y > 65535 || gr.z > 65535) return ErrorInvalidConfiguration;
    if (cfg.sharedBytes != 0) {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.configMutex);
        if (cfg.sharedBytes > s.props[static_cast<size_t>(currentDevice())].sharedMemPerBlock)
            return ErrorInvalidConfiguration;
    }
    return Success;
}

// The armed launch failure, when it applies to this launch.
Error injectedLaunch(const char* label) {
    State& s = state();
    if (!s.launchArmed.load(std::memory_order_acquire)) return Success;
    std::lock_guard<std::mutex> lock(s.faultMutex);
    if (!s.launchArmed.load(std::memory_order_relaxed)) return Success;
    if (s.launchHasLabel && s.launchLabel != (label ? label : "")) return Success;
    if (s.launchSkip > 0) {
        --s.launchSkip;
        return Success;
    }
    s.launchArmed.store(false, std::memory_order_release);
    return s.launchError;
}

Error launch(const LaunchConfig& cfg, const Grid& g) {
    State& s = state();
    if (Error e = injectedLaunch(cfg.label)) return fail(e);
    if (Error e = deviceGuard()) return fail(e);
    if (!validStream(cfg.stream)) return fail(ErrorInvalidResourceHandle);
    if (Error e = validate(cfg)) return fail(e);
    if (!g.fn && !g.runFn) return fail(ErrorInvalidValue);

    const uint64_t blocks = uint64_t(cfg.grid.x) * cfg.grid.y * cfg.grid.z;
    const int workers = s.workerThreads.load(std::memory_order_acquire);
    if (workers == 1 || blocks == 1) {
        runBlocks(g, 0, blocks);
    } else if (workers <= 0) {
        runParallel(g, blocks, tbb::this_task_arena::max_concurrency());
    } else {
        std::shared_ptr<tbb::task_arena> arena;
        {
            std::lock_guard<std::mutex> lock(s.configMutex);
            arena = s.arena;
        }
        if (arena)
            arena->execute([&] { runParallel(g, blocks, workers); });
        else
            runParallel(g, blocks, tbb::this_task_arena::max_concurrency());
    }
    s.launches.fetch_add(1, std::memory_order_relaxed);
    if (s.faultNextKernel.load(std::memory_order_acquire) && s.faultNextKernel.exchange(false))
        s.pendingFault.store(ErrorIllegalAddress, std::memory_order_release);
    return Success;
}

}  // namespace

Error detail::launchBlocks(const LaunchConfig& cfg, BlockFn fn, void* body) {
    return launch(cfg, Grid{cfg.grid, cfg.block, cfg.sharedBytes, fn, nullptr, body});
}

Error detail::launchBlockRuns(const LaunchConfig& cfg, BlockRunFn fn, void* body) {
    return launch(cfg, Grid{cfg.grid, cfg.block, cfg.sharedBytes, nullptr, fn, body});
}

}  // namespace gpurt
