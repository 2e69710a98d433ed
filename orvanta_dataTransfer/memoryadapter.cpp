/*
 * Keeps the format facts and device memory of a transfer object: memSpace must be planned before
 * allocate, and destruction frees the surfaces, then the space.
 */
#include "memoryadapter.h"

#include "trace.h"

// Per thread, so a failure is visible only on the thread that ran the destructor.
thread_local bool MemoryAdapter::releaseFailed = false;

MemoryAdapter::MemoryAdapter(uint32_t format, uint32_t maxWidth, uint32_t maxHeight, bool host) {
    if (maxWidth >= 65536u || maxHeight >= 65536u) orvaRaise(ORVA_INVALID_SIZE, "memoryadapter", 34);
    isHost = host ? 1 : 0;
    surfaceFormat = format;
    bytesPerChannel = surfaceBytesPerChannel(format);
    channels = surfaceChannels(format);
}

MemoryAdapter::~MemoryAdapter() {
    // Deletes unconditionally, so an export must null its unowned source first.
    delete first;
    delete second;
    try {
        memSpace.release();
    } catch (...) {
        releaseFailed = true;
    }
}

void MemoryAdapter::allocate() {
    // The factor is 1/1024: 2048 bytes trace as 2.
    traceParamFloat("cudaMalloc. Requested size, KB", static_cast<float>(memSpace.size) * 0.0009765625f);
    traceFlushBlock();
    memSpace.allocate();
    traceLine("\tcudaMalloc: SUCCESS");
    traceFlushBlock();
}

void checkCopyPitch(size_t pitch, size_t rowBytes) {
    // Equality passes: rows of 300 bytes accept pitch 300 but throw at 256.
    if (pitch < rowBytes)
        throw orvaException(ORVA_EXECUTION_FAILURE, "memspace", 332, gpurt::ErrorInvalidPitchValue,
                            "cudaMemcpy2DAsync");
}
