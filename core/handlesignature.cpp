// The registry of live handles.
#include "handlesignature.h"

#include <mutex>
#include <unordered_map>

namespace {

// A type of this file only, so that the map's code stays inside the library.
struct Entry {
    HandleKind kind;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, Entry> live;
};

Registry& registry() {
    // Never destroyed: handles may still be checked while statics of other
    // translation units are being torn down.
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

void registerHandle(const void* handle, HandleKind kind) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live[handle] = Entry{kind};
}

void unregisterHandle(const void* handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.erase(handle);
}

bool isLiveHandle(const void* handle, HandleKind kind) {
    if (!handle) return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.live.find(handle);
    return it != r.live.end() && it->second.kind == kind;
}

void checkLiveHandle(const void* handle, HandleKind kind) {
    if (!isLiveHandle(handle, kind)) orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
}

bool takeLiveHandle(const void* handle, HandleKind kind) {
    if (!handle) return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.live.find(handle);
    if (it == r.live.end() || it->second.kind != kind) return false;
    r.live.erase(it);
    return true;
}
