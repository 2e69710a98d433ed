// The component base: memory plan, one device allocation, release.
#include "component.h"
#include "gpurt/gpurt.h"
#include "trace.h"

thread_local bool BaseComponent::releaseFailed = false;

namespace {
// A trace file that fails to rotate is closed by the failure; the component
// is built all the same.
void flushQuietly() noexcept {
    try {
        traceFlushBlock();
    } catch (...) {
    }
}
}  // namespace

void BaseComponent::allocate(TraceHandle&) {
    planMemory();
    allocatedSize = static_cast<uint32_t>(memSpace.size);
    traceParamFloat("cudaMalloc. Requested size, KB", static_cast<float>(memSpace.size) * 0.0009765625f);
    flushQuietly();
    memSpace.allocate();
    traceLine("\tcudaMalloc: SUCCESS");
    flushQuietly();
    onAllocated();
}

BaseComponent::~BaseComponent() { releaseInDestructor(memSpace); }

void releaseInDestructor(MemSpace& space) noexcept {
    try {
        space.release();
    } catch (...) {
        // Reported by Destroy; not again by the next launch check.
        (void)gpurt::getLastError();
        space.base = 0;
        BaseComponent::releaseFailed = true;
    }
}

void releaseInDestructor(PinnedMemSpace& space) noexcept {
    try {
        space.release();
    } catch (...) {
        // Reported by Destroy; not again by the next launch check.
        (void)gpurt::getLastError();
        space.base = 0;
        BaseComponent::releaseFailed = true;
    }
}
