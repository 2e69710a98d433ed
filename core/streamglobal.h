// The per-thread stream, the kernel-launch check and the launch helpers that
// every kernel launcher uses.
#pragma once

#include <cstdint>

#include "gpurt/gpurt.h"

// After a runtime call whose failure this library reports as a status of its
// own: reads (and so clears) the calling thread's last error, so that the
// failure is reported once, by the call that met it, and not again by a
// later launch check.  A sticky device fault stays: it is the device's state.
inline void forgetRuntimeError() noexcept { (void)gpurt::getLastError(); }
// The same, then raises status from file at line.
[[noreturn]] void raiseRuntimeFailure(uint32_t status, const char* file, uint32_t line);
// The same, carrying the runtime error and the failing call's name.
[[noreturn]] void raiseRuntimeFailure(uint32_t status, const char* file, uint32_t line, gpurt::Error error,
                                      const char* call);

// The calling thread's per-thread default stream.
inline gpurt::Stream globalStream() { return gpurt::streamPerThread; }
// Waits for the per-thread stream; failure raises 13 with the runtime error
// and "cudaStreamSynchronize" (StreamGlobal, 15).
void synchronizeGlobalStream();
// After every launch: with kernel trace on, waits for the device first; then
// reads and clears the last error; an error traces "\t<label> failure: <text>"
// and raises 14 (cudahelpers, 26).
void checkKernelLaunch(const char* label);

// The check of the launches whose failure is a status of their own, without
// a trace line: reads and clears the last error; an error raises status from
// file at line, carrying the runtime error and the kernel's name.
void checkLaunchStatus(uint32_t status, const char* file, uint32_t line, const char* kernel);

// Launch on the per-thread stream (or the given stream) followed by
// checkKernelLaunch(label).
template <class Body>
void launchKernel(const char* label, gpurt::Dim3 grid, gpurt::Dim3 block, Body&& body,
                  gpurt::Stream stream = globalStream()) {
    gpurt::launchPerThread(gpurt::LaunchConfig{grid, block, 0, stream, label}, body);
    checkKernelLaunch(label);
}
template <class Body>
void launchBlockKernel(const char* label, gpurt::Dim3 grid, gpurt::Dim3 block, size_t sharedBytes,
                       Body&& body, gpurt::Stream stream = globalStream()) {
    gpurt::launchPerBlock(gpurt::LaunchConfig{grid, block, sharedBytes, stream, label}, body);
    checkKernelLaunch(label);
}

inline unsigned divUp(unsigned long long a, unsigned long long b) {
    return static_cast<unsigned>((a + b - 1) / b);
}

// f1 x f2 x f3 rounded up to a multiple of m (m not 0), in unsigned 32-bit
// arithmetic.
inline uint32_t alignedProduct(uint32_t f1, uint32_t f2, uint32_t f3, uint32_t m) {
    uint32_t p = f1 * f2 * f3;
    return p + (m - p % m) % m;
}
