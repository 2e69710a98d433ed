// The component base: memory plan, one device allocation, release.
#include "component.h"
#include "trace.h"

thread_local bool BaseComponent::releaseFailed = false;

void BaseComponent::allocate(TraceHandle&) {
    planMemory();
    allocatedSize = static_cast<uint32_t>(memSpace.size);
    traceParamFloat("cudaMalloc. Requested size, KB", static_cast<float>(memSpace.size) * 0.0009765625f);
    traceFlushBlock();
    memSpace.allocate();
    traceLine("\tcudaMalloc: SUCCESS");
    traceFlushBlock();
    onAllocated();
}

BaseComponent::~BaseComponent() { releaseInDestructor(memSpace); }

void releaseInDestructor(MemSpace& space) noexcept {
    try {
        space.release();
    } catch (...) {
        space.base = 0;
        BaseComponent::releaseFailed = true;
    }
}

void releaseInDestructor(PinnedMemSpace& space) noexcept {
    try {
        space.release();
    } catch (...) {
        space.base = 0;
        BaseComponent::releaseFailed = true;
    }
}
