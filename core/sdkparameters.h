// The process-wide switches and the SDK-parameters record through which the
// denoise library shares them (and the trace) with the main library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "handlesignature.h"

struct TraceHandle;

// The flag block: three bytes, each read and written atomically.
enum : uint32_t {
    FLAG_INTERFACE_SYNC = 0,  // every processing call waits for the device
    FLAG_RESERVED = 1,        // set by no operation, always 0
    FLAG_KERNEL_TRACE = 2,    // every launch check waits for the device
    FLAG_COUNT = 3
};
using FlagByte = std::atomic<uint8_t>;
static_assert(sizeof(FlagByte) == 1, "a flag is one byte");
static_assert(FlagByte::is_always_lock_free, "flags are lock free");

// The record handed to the denoise library; its layout is fixed.
struct orvaSdkParameters {
    orvaSignature signature;  // 0xDEADBEEF from load until unload, then 0
    uint32_t gap;             // never read
    FlagByte* flags;          // the flag block
    TraceHandle* trace;       // the main library's trace handle
};
static_assert(offsetof(orvaSdkParameters, signature) == 0, "layout of the SDK-parameters record");
static_assert(offsetof(orvaSdkParameters, flags) == 8, "layout of the SDK-parameters record");
static_assert(offsetof(orvaSdkParameters, trace) == 16, "layout of the SDK-parameters record");
static_assert(sizeof(orvaSdkParameters) == 24, "layout of the SDK-parameters record");

// The flag block this library reads: its own, or one it adopted.
FlagByte* flagBlock();
// Makes the library read another library's flag block (null: its own again).
void adoptFlagBlock(FlagByte* flags);
inline bool interfaceSynchronizationEnabled() {
    return flagBlock()[FLAG_INTERFACE_SYNC].load(std::memory_order_relaxed) != 0;
}
inline bool kernelTraceEnabled() {
    return flagBlock()[FLAG_KERNEL_TRACE].load(std::memory_order_relaxed) != 0;
}
void setFlag(uint32_t index, bool value);
// With interface synchronisation on, waits for the device; a failure raises
// 14 (globalmethods, 11).
void interfaceSynchronize();

// This library's static record (signature live while the library is loaded).
orvaSdkParameters& sdkParametersRecord();
// Unload-time step: clears the record's signature.
void clearSdkParametersSignature();
