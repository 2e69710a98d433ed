// Guarded copies on the per-thread stream.
#include "copies.h"

#include "orvaexception.h"
#include "streamglobal.h"

// Queues copies and clears on a stream and turns a failure to queue into the library exception,
// after resetting the runtime's last error so that a later launch check does not report it again.
void copyBytesAsync(void* dst, const void* src, uint64_t bytes, gpurt::MemcpyKind kind) {
    if (gpurt::memcpyAsync(dst, src, static_cast<size_t>(bytes), kind, globalStream()) != gpurt::Success) {
        (void)gpurt::getLastError();  // reported here, not again by a later launch check
        orvaRaise(ORVA_EXECUTION_FAILURE, "memspace", 476);
    }
}

void clearBytesAsync(void* dst, uint64_t bytes, gpurt::Stream stream) {
    if (gpurt::memsetAsync(dst, 0, static_cast<size_t>(bytes), stream) != gpurt::Success) {
        (void)gpurt::getLastError();
        orvaRaise(ORVA_EXECUTION_FAILURE, "memspace", 636);
    }
}

void copy2DAsync(void* dst, size_t dpitch, const void* src, size_t spitch, size_t widthBytes,
                 size_t rows, gpurt::MemcpyKind kind) {
    gpurt::Error err = gpurt::memcpy2DAsync(dst, dpitch, src, spitch, widthBytes, rows, kind, globalStream());
    if (err != gpurt::Success) {
        (void)gpurt::getLastError();
        // Thrown directly so that the exception also carries the runtime's error code and the name
        // of the call; err was taken before the last error was reset.
        throw orvaException(ORVA_EXECUTION_FAILURE, "memspace", 332, static_cast<uint32_t>(err),
                            "cudaMemcpy2DAsync");
    }
}
