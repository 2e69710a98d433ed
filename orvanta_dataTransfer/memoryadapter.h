// Base of the four data-transfer objects (imports and exports).  Unlike the
// other components these are their own handles: the signature lives in the
// object, after the adapter's fields.
#pragma once

#include <cstdint>

#include "handlesignature.h"
#include "memspace.h"
#include "orvadevicesurfacebuffer.h"
#include "gpurt/gpurt.h"

class MemoryAdapter {
public:
    // Max width or height of 65536 or more: 9 (memoryadapter, 34).  The
    // format itself is tested by the derived classes.
    MemoryAdapter(uint32_t surfaceFormat, uint32_t maxWidth, uint32_t maxHeight, bool host);
    MemoryAdapter(const MemoryAdapter&) = delete;
    MemoryAdapter& operator=(const MemoryAdapter&) = delete;
    // Frees the surface records still held and releases the space.  A failed
    // device free cannot leave the destructor; it is recorded in
    // releaseFailed for Destroy to report.
    virtual ~MemoryAdapter();

    // The low 32 bits of the reserved size (plans that do not fit 32 bits
    // are refused when they are made).
    uint32_t allocatedBytes() const { return static_cast<uint32_t>(memSpace.size); }

    // Traced one device allocation of the planned buffers.
    void allocate();

    uint8_t isHost;
    uint32_t surfaceFormat;
    uint32_t bytesPerChannel;
    uint32_t channels;
    // Import: staging (owned, may be null).  Export: attached source (not owned).
    orvaDeviceSurfaceBuffer* first = nullptr;
    // Import: destination (owned).  Export: staging (owned, may be null).
    orvaDeviceSurfaceBuffer* second = nullptr;
    MemSpace memSpace;

    static thread_local bool releaseFailed;
};

// Refuses a 2D copy whose pitch on either side is narrower than its rows,
// with the status and error the runtime's 2D copy gives (13, memspace, 332,
// invalid pitch, "cudaMemcpy2DAsync"), before anything has been changed.
void checkCopyPitch(size_t pitch, size_t rowBytes);

// The live data-transfer object behind a handle as its concrete type T:
// registry check, type and signature check (all 6, handlesignature, 28).
template <class T>
T* transferHandle(const void* handle) {
    checkLiveHandle(handle, HandleKind::DataTransfer);
    auto* adapter = static_cast<MemoryAdapter*>(const_cast<void*>(handle));
    T* object = dynamic_cast<T*>(adapter);
    if (!object) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
    object->signature.check();
    return object;
}
