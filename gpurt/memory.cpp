// Device and page-locked allocations, the allocation table, copies and memset.
//
// Device memory lives on the host heap; every allocation is entered in one
// table so that a copy can check each device-side pointer against a live
// device allocation (start inside it, whole range inside it) before a byte
// moves.
#include <sys/mman.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "gpurt/internal.h"

namespace gpurt {
using namespace internal;
using control::Call;

namespace {

// Hands out, frees, copies and fills memory. allocate reserves bytes against the current device's
// capacity, takes heap memory and then enters the block in the table; release removes the table
// entry first, then gives back the reservation and the heap memory. The plain, 2D and Async copies
// all end in copy2DChecked and both memsets in memsetChecked, which finish the work before they
// return. configMutex covers capacity and usage, allocMutex the table and its counters, and
// neither is taken here while the other is held. Public functions pass errors through fail, which
// records them for the calling thread.
bool roundUp(size_t bytes, size_t alignment, size_t* out) {
    // Refuses sizes whose rounding would wrap past SIZE_MAX. Otherwise 100 bytes at alignment 64
    // give 163 / 64 * 64 = 128.
    if (bytes > SIZE_MAX - (alignment - 1)) return false;
    *out = (bytes + alignment - 1) / alignment * alignment;
    return true;
}

// Large device blocks are backed by huge pages where the kernel offers them:
// kernels stride through image planes, and 4 KiB pages make nearly every
// row step a TLB miss.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugePageFrom = size_t(8) << 20;

// Must depend on nothing but kind and size: release calls it again with the recorded size to find
// the alignment the block was allocated with.
size_t alignmentFor(AllocKind kind, size_t bytes) {
    if (kind != AllocKind::Device) return kPinnedAlignment;
    return bytes >= kHugePageFrom ? kHugePage : kDeviceAlignment;
}

// Reports both an overflowing size and an exhausted heap as null; nothing is thrown.
void* rawAlloc(size_t bytes, size_t alignment) {
    size_t rounded;
    if (!roundUp(bytes, alignment, &rounded)) return nullptr;
    void* p = ::operator new(rounded, std::align_val_t(alignment), std::nothrow);
#ifdef MADV_HUGEPAGE
    // Only a hint, so its result is ignored: the block is usable with ordinary pages too.
    if (p && alignment == kHugePage) madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void rawFree(void* p, size_t alignment) { ::operator delete(p, std::align_val_t(alignment)); }

// The allocation holding address p (allocMutex held), or null.
const std::pair<const uintptr_t, Allocation>* findContaining(State& s, uintptr_t p) {
    // upper_bound gives the first block that starts after p, so the block before it is the only
    // one that can hold p.
    auto it = s.allocations.upper_bound(p);
    if (it == s.allocations.begin()) return nullptr;
    --it;
    // The end is exclusive: in a block of 256 bytes, offset 255 is inside and offset 256 is not.
    if (p - it->first >= it->second.bytes) return nullptr;
    return &*it;
}

bool isDevicePointer(State& s, const void* p) {
    const auto* a = findContaining(s, reinterpret_cast<uintptr_t>(p));
    return a && a->second.kind == AllocKind::Device;
}

// [p, p + extent) lies inside one live device allocation.
bool deviceRangeValid(State& s, const void* p, size_t extent) {
    uintptr_t u = reinterpret_cast<uintptr_t>(p);
    const auto* a = findContaining(s, u);
    if (!a || a->second.kind != AllocKind::Device) return false;
    // Compares with the bytes left after p rather than forming p + extent, which could wrap. At
    // offset 240 of a 256-byte block, an extent of 16 passes and 17 fails. The subtraction cannot
    // wrap because findContaining has placed u inside the block.
    return extent <= a->second.bytes - (u - a->first);
}

// Bytes spanned by height rows of width bytes at pitch: (height-1)*pitch + width.
bool extentOf(size_t width, size_t height, size_t pitch, size_t* out) {
    size_t rows;
    // Needs height >= 1, since height - 1 would wrap at 0. The last row counts without its
    // padding: 480 rows of 640 bytes at pitch 1024 span 479 * 1024 + 640 = 491136 bytes.
    if (__builtin_mul_overflow(height - 1, pitch, &rows)) return false;
    return !__builtin_add_overflow(rows, width, out);
}

Error allocate(void** ptr, size_t bytes, AllocKind kind) {
    State& s = state();
    if (Error e = deviceGuard()) return e;
    // A zero-byte request succeeds with a null pointer and no table entry, but only after the
    // guard, so it still fails on a faulted device.
    if (bytes == 0) {
        *ptr = nullptr;
        return Success;
    }
    int device = currentDevice();
    const size_t alignment = alignmentFor(kind, bytes);
    if (kind == AllocKind::Device) {
        // Reserve the bytes against the device's capacity first.
        std::lock_guard<std::mutex> lock(s.configMutex);
        size_t cap = s.props[static_cast<size_t>(device)].totalGlobalMem;
        size_t& used = s.allocatedBytes[static_cast<size_t>(device)];
        // used > cap is tested first because cap - used would wrap. Test and reservation share one
        // lock, so two threads cannot both claim the last free bytes.
        if (used > cap || bytes > cap - used) return ErrorMemoryAllocation;
        used += bytes;
    }
    void* p = rawAlloc(bytes, alignment);
    if (!p) {
        if (kind == AllocKind::Device) {
            std::lock_guard<std::mutex> lock(s.configMutex);
            // Gives the reservation back; otherwise the failed request would count against the
            // capacity for good.
            s.allocatedBytes[static_cast<size_t>(device)] -= bytes;
        }
        return ErrorMemoryAllocation;
    }
    {
        std::lock_guard<std::mutex> lock(s.allocMutex);
        // Records the requested size, not the rounded one, so range checks reject accesses to the
        // padding behind the block.
        s.allocations.emplace(reinterpret_cast<uintptr_t>(p), Allocation{bytes, kind, device});
        if (kind == AllocKind::Device) {
            ++s.liveDeviceAllocations;
            s.liveDeviceBytes += bytes;
        } else {
            ++s.livePinnedBlocks;
        }
    }
    *ptr = p;
    return Success;
}

Error release(void* p, AllocKind kind) {
    if (!p) return Success;
    State& s = state();
    Allocation a;
    {
        std::lock_guard<std::mutex> lock(s.allocMutex);
        auto it = s.allocations.find(reinterpret_cast<uintptr_t>(p));
        // Only the exact start address of a live block of the same kind is accepted. An interior
        // pointer, a second free or a pinned block passed to free all end here with nothing
        // changed.
        if (it == s.allocations.end() || it->second.kind != kind) return ErrorInvalidValue;
        a = it->second;
        // The entry must go before the memory does: once the heap has the block back, another
        // thread may receive the same address, and its emplace would find the key still taken.
        s.allocations.erase(it);
        if (kind == AllocKind::Device) {
            --s.liveDeviceAllocations;
            s.liveDeviceBytes -= a.bytes;
        } else {
            --s.livePinnedBlocks;
        }
    }
    if (kind == AllocKind::Device) {
        std::lock_guard<std::mutex> lock(s.configMutex);
        // The bytes return to the device recorded at allocation, which need not be the caller's
        // current one.
        if (static_cast<size_t>(a.device) < s.allocatedBytes.size())
            s.allocatedBytes[static_cast<size_t>(a.device)] -= a.bytes;
    }
    rawFree(p, alignmentFor(kind, a.bytes));
    return Success;
}

constexpr size_t kParallelCopyBytes = size_t(4) << 20;  // copies from 4 MiB run in parallel
// A copy of exactly 4 MiB is cut into 16 of these pieces.
constexpr size_t kCopyPiece = size_t(256) << 10;

// Runs fn(0..pieces-1) on the kernel workers (serially with one worker).
template <class Fn>
void forEachPiece(size_t pieces, Fn&& fn) {
    State& s = state();
    const int workers = s.workerThreads.load(std::memory_order_acquire);
    auto body = [&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, pieces), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t i = r.begin(); i != r.end(); ++i) fn(i);
        });
    };
    if (workers == 1) {
        for (size_t i = 0; i < pieces; ++i) fn(i);
        return;
    }
    std::shared_ptr<tbb::task_arena> arena;
    if (workers > 1) {
        std::lock_guard<std::mutex> lock(s.configMutex);
        // The copied shared_ptr keeps the arena alive while the pieces run, even if the state's
        // own pointer is replaced meanwhile. The lock is dropped before the work starts.
        arena = s.arena;
    }
    if (arena)
        arena->execute(body);
    else
        body();
}

// Every copy: checks, then the rows.
Error copy2DChecked(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width,
                    size_t height, MemcpyKind kind, Stream stream) {
    if (Error e = injected(Call::Memcpy)) return e;
    if (Error e = deviceGuard()) return e;
    if (!validStream(stream)) return ErrorInvalidResourceHandle;
    if (kind < MemcpyHostToHost || kind > MemcpyDefault) return ErrorInvalidMemcpyDirection;
    if (width > dpitch || width > spitch) return ErrorInvalidPitchValue;
    // Comes before the null check, so empty copies accept null pointers, and before extentOf,
    // which needs at least one row. The pitch check above still applies to empty copies.
    if (width == 0 || height == 0) return Success;
    if (!dst || !src) return ErrorInvalidValue;
    size_t dExtent, sExtent;
    if (!extentOf(width, height, dpitch, &dExtent) || !extentOf(width, height, spitch, &sExtent))
        return ErrorInvalidValue;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.allocMutex);
        bool dstDevice = kind == MemcpyHostToDevice || kind == MemcpyDeviceToDevice;
        bool srcDevice = kind == MemcpyDeviceToHost || kind == MemcpyDeviceToDevice;
        // With the default kind the table decides: an address inside a live device block is device
        // memory, anything else is taken as host memory.
        if (kind == MemcpyDefault) {
            dstDevice = isDevicePointer(s, dst);
            srcDevice = isDevicePointer(s, src);
        }
        // A device side must fit in one live block. A side named as host in a mixed direction must
        // not point into device memory.
        if (dstDevice ? !deviceRangeValid(s, dst, dExtent)
                      : (kind == MemcpyDeviceToHost && isDevicePointer(s, dst)))
            return ErrorInvalidValue;
        if (srcDevice ? !deviceRangeValid(s, src, sExtent)
                      : (kind == MemcpyHostToDevice && isDevicePointer(s, src)))
            return ErrorInvalidValue;
    }
    auto* d = static_cast<unsigned char*>(dst);
    auto* sp = static_cast<const unsigned char*>(src);
    const bool contiguous = height == 1 || (dpitch == width && spitch == width);
    // width * height cannot overflow: width is at most either pitch, and the larger extents were
    // computed without overflow.
    const size_t total = contiguous ? dExtent : width * height;
    // Large copies of disjoint ranges move in parallel, as a device's copy
    // engines do; overlapping ranges keep memmove's order.
    const bool disjoint = d + dExtent <= sp || sp + sExtent <= d;
    if (total >= kParallelCopyBytes && disjoint) {
        if (contiguous) {
            // Rounds up so that the remainder gets its own piece: 5 MiB + 1 byte makes 21 pieces,
            // the last one byte long.
            const size_t pieces = (total + kCopyPiece - 1) / kCopyPiece;
            forEachPiece(pieces, [&](size_t i) {
                const size_t off = i * kCopyPiece;
                std::memcpy(d + off, sp + off, std::min(kCopyPiece, total - off));
            });
        } else {
            // Each row is one piece, and the padding between rows in the destination is left
            // untouched.
            forEachPiece(height, [&](size_t r) { std::memcpy(d + r * dpitch, sp + r * spitch, width); });
        }
    } else if (contiguous) {
        std::memmove(d, sp, dExtent);
    } else {
        for (size_t r = 0; r < height; ++r) std::memmove(d + r * dpitch, sp + r * spitch, width);
    }
    return Success;
}

Error memsetChecked(void* devPtr, int value, size_t bytes, Stream stream) {
    if (Error e = injected(Call::Memset)) return e;
    if (Error e = deviceGuard()) return e;
    if (!validStream(stream)) return ErrorInvalidResourceHandle;
    // As for copies, an empty fill succeeds even with a null pointer.
    if (bytes == 0) return Success;
    if (!devPtr) return ErrorInvalidValue;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.allocMutex);
        // Host memory is refused too, since the range must lie in a live device block.
        if (!deviceRangeValid(s, devPtr, bytes)) return ErrorInvalidValue;
    }
    auto* d = static_cast<unsigned char*>(devPtr);
    if (bytes >= kParallelCopyBytes) {
        forEachPiece((bytes + kCopyPiece - 1) / kCopyPiece, [&](size_t i) {
            const size_t off = i * kCopyPiece;
            std::memset(d + off, value, std::min(kCopyPiece, bytes - off));
        });
    } else {
        std::memset(d, value, bytes);
    }
    return Success;
}

}  // namespace

// Takes allocMutex itself, so the caller must not hold it. The answer describes the moment of the
// call; a later free can make it stale.
bool internal::deviceRangeLive(const void* p, size_t extent) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.allocMutex);
    return deviceRangeValid(s, p, extent);
}

Error malloc(void** devPtr, size_t bytes) {
    if (Error e = injected(Call::Malloc)) return fail(e);
    if (!devPtr) return fail(ErrorInvalidValue);
    return fail(allocate(devPtr, bytes, AllocKind::Device));
}

Error free(void* devPtr) {
    // Frees succeed after a device fault too, so that cleanup can run.
    if (Error e = injected(Call::Free)) return fail(e);
    return fail(release(devPtr, AllocKind::Device));
}

Error hostAlloc(void** hostPtr, size_t bytes, unsigned flags) {
    if (Error e = injected(Call::HostAlloc)) return fail(e);
    // Known flags: portable 1, mapped 2, write-combined 4.
    if (!hostPtr || (flags & ~7u) != 0) return fail(ErrorInvalidValue);
    return fail(allocate(hostPtr, bytes, AllocKind::Pinned));
}

// Goes through hostAlloc, so it shares that call's counter and injected errors.
Error mallocHost(void** hostPtr, size_t bytes) { return hostAlloc(hostPtr, bytes, 0); }

Error freeHost(void* hostPtr) {
    if (Error e = injected(Call::FreeHost)) return fail(e);
    return fail(release(hostPtr, AllocKind::Pinned));
}

Error memGetInfo(size_t* freeBytes, size_t* totalBytes) {
    if (Error e = injected(Call::MemGetInfo)) return fail(e);
    if (!freeBytes || !totalBytes) return fail(ErrorInvalidValue);
    // Must precede the indexing below: it establishes that the current device number is below the
    // device count.
    if (Error e = deviceGuard()) return fail(e);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.configMutex);
    auto d = static_cast<size_t>(currentDevice());
    size_t total = s.props[d].totalGlobalMem;
    // Usage may exceed the total; the free size is then reported as 0 instead of wrapping.
    size_t used = s.allocatedBytes[d];
    *totalBytes = total;
    *freeBytes = used < total ? total - used : 0;
    return Success;
}

Error memcpy(void* dst, const void* src, size_t bytes, MemcpyKind kind) {
    // A plain copy is a single row whose pitches equal its width, so the pitch check passes and
    // the extent is exactly bytes.
    return fail(copy2DChecked(dst, bytes, src, bytes, bytes, 1, kind, nullptr));
}

Error memcpyAsync(void* dst, const void* src, size_t bytes, MemcpyKind kind, Stream stream) {
    // The stream is only validated; the bytes have moved by the time the call returns.
    return fail(copy2DChecked(dst, bytes, src, bytes, bytes, 1, kind, stream));
}

Error memcpy2D(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
               MemcpyKind kind) {
    return fail(copy2DChecked(dst, dpitch, src, spitch, width, height, kind, nullptr));
}

Error memcpy2DAsync(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width,
                    size_t height, MemcpyKind kind, Stream stream) {
    return fail(copy2DChecked(dst, dpitch, src, spitch, width, height, kind, stream));
}

Error memset(void* devPtr, int value, size_t bytes) {
    return fail(memsetChecked(devPtr, value, bytes, nullptr));
}

Error memsetAsync(void* devPtr, int value, size_t bytes, Stream stream) {
    return fail(memsetChecked(devPtr, value, bytes, stream));
}

}  // namespace gpurt
