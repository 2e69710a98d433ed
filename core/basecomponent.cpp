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

namespace {
template <class Space>
void releaseQuietly(Space& space) noexcept {
    try {
        space.release();
    } catch (...) {
        // Reported by Destroy; not again by the next launch check.
        (void)gpurt::getLastError();
        space.base = 0;
        BaseComponent::releaseFailed = true;
    }
}
}  // namespace

void releaseInDestructor(MemSpace& space) noexcept { releaseQuietly(space); }
void releaseInDestructor(PinnedMemSpace& space) noexcept { releaseQuietly(space); }
