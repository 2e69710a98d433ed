// Guarded copies: every host/device copy of the library goes through these;
// each is queued on the per-thread stream and turns a runtime failure into
// the library exception.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpurt/gpurt.h"
#include "memspace.h"

// bytes bytes on the per-thread stream; failure raises 13 (memspace, 476).
void copyBytesAsync(void* dst, const void* src, uint64_t bytes, gpurt::MemcpyKind kind);

// n elements of T; failure raises 13 (memspace, 476).
template <class T>
void copyAsync(T* dst, const T* src, uint64_t n, gpurt::MemcpyKind kind) {
    if (n > UINT64_MAX / sizeof(T)) orvaRaise(ORVA_EXECUTION_FAILURE, "memspace", 476);
    copyBytesAsync(dst, src, n * sizeof(T), kind);
}
// bytes zero bytes queued on stream (the legacy default stream where the
// clearing must be ordered before every thread's later work); failure raises
// 13 (memspace, 636).
void clearBytesAsync(void* dst, uint64_t bytes, gpurt::Stream stream);
// Failure raises 13 (memspace, 332) with the runtime error and "cudaMemcpy2DAsync".
void copy2DAsync(void* dst, size_t dpitch, const void* src, size_t spitch, size_t widthBytes,
                 size_t rows, gpurt::MemcpyKind kind);

// Whole buffer from host (14 line 166 when unplaced).
template <class T>
void copyFromHost(const DeviceBuffer<T>& buf, const T* host) {
    if (!buf.placed()) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 166);
    copyAsync<T>(buf.data(), host, buf.count, gpurt::MemcpyHostToDevice);
}
// n elements (14 line 606 when n > count).
template <class T>
void copyFromHostCount(const DeviceBuffer<T>& buf, const T* host, uint64_t n) {
    if (!buf.placed()) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 166);
    if (n > buf.count) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 606);
    copyAsync<T>(buf.data(), host, n, gpurt::MemcpyHostToDevice);
}

void synchronizeGlobalStream();  // streamglobal.h

// From a page-locked buffer of equal count; the waiting form synchronises
// the stream afterwards (counts differ: 14 line 518 waiting, 574 queued).
template <class T>
void copyFromHostBuffer(const DeviceBuffer<T>& dev, const DeviceBuffer<T>& host, bool wait) {
    if (!dev.placed() || !host.placed()) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 166);
    if (dev.count != host.count) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", wait ? 518 : 574);
    copyAsync<T>(dev.data(), host.data(), dev.count, gpurt::MemcpyHostToDevice);
    if (wait) synchronizeGlobalStream();
}
