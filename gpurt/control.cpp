// Test-only control of the emulated device: configuration, fault injection,
// counters.
#include <tbb/task_arena.h>

#include "gpurt/internal.h"

namespace gpurt::control {
using namespace gpurt::internal;

namespace {
// Grows the device table to hold device d (configMutex held).  Entries are
// never dropped, so allocations of a device removed later stay accounted.
void ensureDevice(State& s, size_t d) {
    // Both vectors grow together, so one device index is valid in both. With one entry and d = 2,
    // entries 1 and 2 are added.
    while (s.props.size() <= d) {
        DeviceProp p = defaultProps();
        // A device added after setMemoryCapacity gets the configured capacity in place of the
        // default.
        p.totalGlobalMem = s.capacity;
        s.props.push_back(p);
        s.allocatedBytes.push_back(0);
    }
}
}  // namespace

// Restores the defaults group by group, taking configMutex and faultMutex one after the other and
// never both. Live allocations, events and texture objects are not released.
void reset() {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.configMutex);
        s.capacity = kDefaultCapacity;
        // The table keeps its size and allocatedBytes is left alone, because arrays that are still
        // live will subtract their bytes when freed.
        for (DeviceProp& p : s.props) p = defaultProps();
        s.deviceCount.store(1);
        s.driverVersion.store(kDefaultVersion);
        s.runtimeVersion.store(kDefaultVersion);
        s.openGL.store(true);
        s.workerThreads.store(0);
        s.arena.reset();
    }
    {
        std::lock_guard<std::mutex> lock(s.faultMutex);
        for (State::Armed& a : s.calls) a = State::Armed{};
        s.anyCallArmed.store(false);
        s.launchArmed.store(false);
        s.launchSkip = 0;
        s.launchHasLabel = false;
        s.launchLabel.clear();
        s.faultNextKernel.store(false);
    }
    s.pendingFault.store(Success);
    s.stickyError.store(Success);
    s.launches.store(0);
    for (auto& c : s.callCounts) c.store(0);
    s.fixedPointFilterWeights.store(true);
    // Comes last, so a thread that reads the new generation with acquire order also sees the
    // values stored above.
    s.generation.fetch_add(1, std::memory_order_acq_rel);
}

DeviceProp defaultProperties() { return defaultProps(); }

// A negative count is taken as 0. Lowering the count only hides devices, and their table entries
// remain.
void setDeviceCount(int count) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.configMutex);
    if (count < 0) count = 0;
    // The table grows before the new count is stored, so an ordinal accepted against that count
    // has an entry to index.
    if (count > 0) ensureDevice(s, static_cast<size_t>(count - 1));
    s.deviceCount.store(count);
}

// May describe a device beyond the current count, which stays out of reach until setDeviceCount
// includes it. The whole record is replaced, totalGlobalMem included.
void setDeviceProperties(int device, const DeviceProp& prop) {
    if (device < 0) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.configMutex);
    ensureDevice(s, static_cast<size_t>(device));
    s.props[static_cast<size_t>(device)] = prop;
}

void setComputeCapability(int device, int major, int minor) {
    if (device < 0) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.configMutex);
    ensureDevice(s, static_cast<size_t>(device));
    s.props[static_cast<size_t>(device)].major = major;
    s.props[static_cast<size_t>(device)].minor = minor;
}

void setDriverVersion(int version) { state().driverVersion.store(version); }
void setRuntimeVersion(int version) { state().runtimeVersion.store(version); }
void setOpenGLAvailable(bool available) { state().openGL.store(available); }

// Applies to the devices in the table and, through capacity, to those added later. Bytes in use
// are not touched, so a limit below them makes new arrays fail until enough has been freed.
void setMemoryCapacity(size_t bytes) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.configMutex);
    s.capacity = bytes;
    for (DeviceProp& p : s.props) p.totalGlobalMem = bytes;
}

void setWorkerThreads(int threads) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.configMutex);
    if (threads < 0) threads = 0;
    s.workerThreads.store(threads);
    // An arena is made only for two threads or more. For 0 and 1 any earlier one is dropped, and
    // workerThreads still tells the two apart.
    if (threads > 1)
        s.arena = std::make_shared<tbb::task_arena>(threads);
    else
        s.arena.reset();
}

// Arms one kind of call, replacing what was set for it before. An nth of 0 or less disarms it.
void failCall(Call call, int nth, Error error) {
    int i = static_cast<int>(call);
    if (i < 0 || i >= kCallKinds) return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.faultMutex);
    s.calls[i] = State::Armed{nth > 0 ? nth : 0, error};
    bool any = false;
    // The flag is worked out again over all kinds, because disarming one must not hide another
    // that is still armed.
    for (const State::Armed& c : s.calls) any = any || c.remaining > 0;
    s.anyCallArmed.store(any, std::memory_order_release);
}

void failNextLaunch(Error error, const char* label) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.faultMutex);
    s.launchError = error;
    // Kept apart from the text, so that a null label and an empty one remain distinct.
    s.launchHasLabel = label != nullptr;
    s.launchLabel = label ? label : "";
    s.launchSkip = 0;
    // Stored last with release order, so a thread that sees the flag through an acquire load also
    // sees the fields above.
    s.launchArmed.store(true, std::memory_order_release);
}

void failLaunch(int nth, Error error) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.faultMutex);
    s.launchError = error;
    s.launchHasLabel = false;
    s.launchLabel.clear();
    // Counts the launches to let through first: nth = 3 skips two. An nth of 0 or less leaves
    // nothing armed.
    s.launchSkip = nth > 0 ? nth - 1 : 0;
    s.launchArmed.store(nth > 0, std::memory_order_release);
}

void faultNextKernel() { state().faultNextKernel.store(true, std::memory_order_release); }

size_t liveDeviceAllocations() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.allocMutex);
    return s.liveDeviceAllocations;
}

size_t liveDeviceBytes() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.allocMutex);
    return s.liveDeviceBytes;
}

size_t livePinnedBlocks() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.allocMutex);
    return s.livePinnedBlocks;
}

unsigned long long launchCount() { return state().launches.load(); }

unsigned long long callCount(Call call) {
    const int i = static_cast<int>(call);
    // A kind outside the table counts as 0 and is not used as an index.
    return i >= 0 && i < kCallKinds ? state().callCounts[i].load() : 0;
}

size_t liveTextureObjects() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.textureMutex);
    // liveArrayTextures locks the array registry while textureMutex is held. Code that needs both
    // must take them in this order, or two threads can deadlock.
    return s.textures.size() + liveArrayTextures();
}

}  // namespace gpurt::control
