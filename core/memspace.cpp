// Device and page-locked memory spaces: one allocation per plan.
#include "memspace.h"

#include "gpurt/gpurt.h"
#include "streamglobal.h"

namespace {

// Grows a plan by bytes rounded up to 128 and returns the reservation's
// offset.  The allocation size is kept in 32 bits, so a plan that outgrows
// them is refused here rather than allocated short.
uint64_t growPlan(uint64_t& size, uint64_t bytes) {
    const uint64_t limit = UINT32_MAX;
    if (bytes > limit) orvaRaise(ORVA_INVALID_SIZE, "memspace", 20);
    uint64_t rounded = (bytes + 127) & ~uint64_t(127);
    if (size + rounded > limit) orvaRaise(ORVA_INVALID_SIZE, "memspace", 20);
    uint64_t offset = size;
    size += rounded;
    return offset;
}

}  // namespace

uint64_t MemSpace::reserveBytes(uint64_t bytes) { return growPlan(size, bytes); }

uint64_t MemSpace::reserveBytesAligned(uint64_t bytes, uint64_t alignment) {
    if (alignment == 0 || alignment % 128 != 0) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 20);
    // Planned on a copy, so that a refused reservation leaves the plan as it was.
    uint64_t planned = size;
    const uint64_t gap = (alignment - planned % alignment) % alignment;
    if (gap != 0) growPlan(planned, gap);
    const uint64_t offset = growPlan(planned, bytes);
    size = planned;
    return offset;
}

void MemSpace::allocate() {
    if (base != 0) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 85);
    if (size == 0) return;
    void* p = nullptr;
    if (gpurt::malloc(&p, static_cast<size_t>(size)) != gpurt::Success || p == nullptr)
        raiseRuntimeFailure(ORVA_INSUFFICIENT_DEVICE_MEMORY, "memspace", 47);
    base = reinterpret_cast<uint64_t>(p);
    allocatedBytes = static_cast<uint32_t>(size);
}

MemSpace::~MemSpace() {
    if (base != 0 && gpurt::free(reinterpret_cast<void*>(base)) != gpurt::Success) forgetRuntimeError();
}

void MemSpace::release() {
    if (base == 0) return;
    void* p = reinterpret_cast<void*>(base);
    base = 0;
    if (gpurt::free(p) != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "memspace", 54);
}

uint64_t PinnedMemSpace::reserveBytes(uint64_t bytes) { return growPlan(size, bytes); }

void PinnedMemSpace::allocate() {
    if (base != 0) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 85);
    if (size == 0) return;
    void* p = nullptr;
    if (gpurt::hostAlloc(&p, static_cast<size_t>(size), 0) != gpurt::Success || p == nullptr)
        raiseRuntimeFailure(ORVA_INSUFFICIENT_HOST_MEMORY, "memspace", 31);
    base = reinterpret_cast<uint64_t>(p);
    allocatedBytes = static_cast<uint32_t>(size);
}

PinnedMemSpace::~PinnedMemSpace() {
    if (base != 0 && gpurt::freeHost(reinterpret_cast<void*>(base)) != gpurt::Success) forgetRuntimeError();
}

void PinnedMemSpace::release() {
    if (base == 0) return;
    void* p = reinterpret_cast<void*>(base);
    base = 0;
    if (gpurt::freeHost(p) != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "memspace", 38);
}
