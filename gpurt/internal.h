// gpurt internals shared by its sources: the one emulated-device state, the
// per-thread error and device slots, and the guards every call runs first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <tbb/task_arena.h>

#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"

namespace gpurt {

struct EventImpl {
    bool recorded = false;
    uint64_t stampNs = 0;  // steady clock, when the event was reached
};

namespace internal {

constexpr size_t kDefaultCapacity = size_t(8) << 30;
constexpr int kDefaultVersion = 10010;
constexpr size_t kDeviceAlignment = 512;  // the devices' textureAlignment
constexpr size_t kPinnedAlignment = 256;
constexpr int kCallKinds = static_cast<int>(control::Call::Memcpy3D) + 1;

enum class AllocKind { Device, Pinned };
struct Allocation {
    size_t bytes;  // as requested
    AllocKind kind;
    int device;
};

struct State {
    // Devices and versions (configMutex).
    std::mutex configMutex;
    std::atomic<int> deviceCount{1};
    std::vector<DeviceProp> props;        // at least deviceCount entries
    std::vector<size_t> allocatedBytes;   // device bytes live, per device
    size_t capacity = kDefaultCapacity;   // for devices added later
    std::atomic<int> driverVersion{kDefaultVersion};
    std::atomic<int> runtimeVersion{kDefaultVersion};
    std::atomic<bool> openGL{true};

    // Allocation table (allocMutex), keyed by base address.
    std::mutex allocMutex;
    std::map<uintptr_t, Allocation> allocations;
    size_t liveDeviceAllocations = 0;
    size_t liveDeviceBytes = 0;
    size_t livePinnedBlocks = 0;

    // Events (eventMutex).
    std::mutex eventMutex;
    std::unordered_set<EventImpl*> events;

    // Texture objects (textureMutex).
    std::mutex textureMutex;
    std::unordered_set<const detail::LinearTexture*> textures;

    // Fault injection (faultMutex); the atomics keep the unarmed path lock-free.
    std::mutex faultMutex;
    struct Armed {
        int remaining = 0;  // 0: not armed
        Error error = Success;
    };
    Armed calls[kCallKinds];
    std::atomic<bool> anyCallArmed{false};
    std::atomic<bool> launchArmed{false};
    int launchSkip = 0;  // launches let through before the armed one fails
    Error launchError = Success;
    bool launchHasLabel = false;
    std::string launchLabel;
    std::atomic<bool> faultNextKernel{false};

    // Device faults: pending (the kernel faulted, nothing has met it yet)
    // and sticky (met; every later call reports it until reset).
    std::atomic<int> pendingFault{Success};
    std::atomic<int> stickyError{Success};

    std::atomic<unsigned long long> launches{0};
    // Calls made of each kind that can be made to fail (since reset).
    std::atomic<unsigned long long> callCounts[kCallKinds] = {};
    // Weights of linear texture filtering (control::setFixedPointFilterWeights).
    std::atomic<bool> fixedPointFilterWeights{true};
    // Bumped by control::reset: per-thread slots of an older generation
    // read as their defaults.
    std::atomic<unsigned> generation{1};

    // Kernel workers (configMutex for the arena).
    std::atomic<int> workerThreads{0};
    std::shared_ptr<tbb::task_arena> arena;

    State();
};

State& state();

// Records e as the calling thread's last error (when not Success) and returns it.
Error fail(Error e);
// The injected failure of this call, if its countdown ends now.
Error injected(control::Call call);
// Turns a pending device fault into the sticky error; returns the sticky error.
Error stickyError();
// A usable current device: ErrorNoDevice without devices, ErrorInvalidDevice
// when the thread's device no longer exists.
Error contextError();
// contextError, then the sticky error.
Error deviceGuard();
// Stream 0, streamLegacy and streamPerThread are the only streams.
inline bool validStream(Stream s) { return s == nullptr || s == streamLegacy || s == streamPerThread; }

// The device-kind allocation holding [p, p + extent), checked under allocMutex.
bool deviceRangeLive(const void* p, size_t extent);

// Texture objects over arrays (arrays.cpp): made after the generic checks
// of createTextureObject; destroy is false when texObject is not one.
Error createArrayTexture(TextureObject* texObject, const ResourceDesc& res, const TextureDesc& tex);
bool destroyArrayTexture(TextureObject texObject);
size_t liveArrayTextures();

int currentDevice();
void setCurrentDevice(int device);
DeviceProp defaultProps();

}  // namespace internal
}  // namespace gpurt
