// The signature that marks a live handle, and the registry of live handles.
#pragma once

#include <cstdint>

#include "orvaexception.h"

constexpr uint32_t ORVA_SIGNATURE = 0xDEADBEEFu;

struct orvaSignature {
    uint32_t value = ORVA_SIGNATURE;
    void check() const {
        if (value != ORVA_SIGNATURE) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
    }
    void invalidate() { value = 0; }
};

// Registry of live handles of every kind.  A handle pointer that is not a
// live handle of the asked kind (destroyed, foreign, null) fails the check
// with status 6 (handlesignature, 28) without being dereferenced.  The
// registry is safe to use from several threads.
enum class HandleKind : uint32_t {
    Component, DataTransfer, Mux, GpuTimer, Other
};
void registerHandle(const void* handle, HandleKind kind);
void unregisterHandle(const void* handle);
bool isLiveHandle(const void* handle, HandleKind kind);
// Raises 6 (handlesignature, 28) unless handle is live and of that kind.
void checkLiveHandle(const void* handle, HandleKind kind);
// Removes handle from the registry when it is live and of that kind and
// reports whether it was: of two concurrent destroys only one wins.
bool takeLiveHandle(const void* handle, HandleKind kind);

// The live handle as its record type T, which holds an orvaSignature named
// `signature`: registry check, then the signature check (both 6).
template <class T>
T* liveHandle(const void* handle, HandleKind kind) {
    checkLiveHandle(handle, kind);
    T* record = static_cast<T*>(const_cast<void*>(handle));
    record->signature.check();
    return record;
}
