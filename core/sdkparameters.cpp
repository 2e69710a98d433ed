// The flag block and the SDK-parameters record.
#include "sdkparameters.h"

#include "gpurt/gpurt.h"
#include "streamglobal.h"

namespace {

FlagByte g_ownFlags[FLAG_COUNT];
std::atomic<FlagByte*> g_flags{g_ownFlags};

// Constant-initialised: live before any static constructor runs.
orvaSdkParameters g_record{orvaSignature{}, 0, nullptr, nullptr};

// Registered at load, run at unload.
struct SignatureClearer {
    ~SignatureClearer() { clearSdkParametersSignature(); }
} g_clearAtUnload;

}  // namespace

FlagByte* flagBlock() { return g_flags.load(std::memory_order_acquire); }

void adoptFlagBlock(FlagByte* flags) { g_flags.store(flags ? flags : g_ownFlags, std::memory_order_release); }

void setFlag(uint32_t index, bool value) {
    if (index < FLAG_COUNT && index != FLAG_RESERVED)
        g_ownFlags[index].store(value ? 1 : 0, std::memory_order_relaxed);
}

orvaSdkParameters& sdkParametersRecord() { return g_record; }

void clearSdkParametersSignature() {
    g_record.signature.invalidate();
}

// The wait of processing calls (declared with the frame).
void interfaceSynchronize() {
    if (!interfaceSynchronizationEnabled()) return;
    if (gpurt::deviceSynchronize() != gpurt::Success) raiseRuntimeFailure(ORVA_INTERNAL_ERROR, "globalmethods", 11);
}
