// The exported trace calls of the main library (another library that shares
// the trace leaves this file out of its build).  None of them is traced itself.
#include "orvanta/orva_trace.h"
#include "orvanta/orva_version.h"
#include "orvaexception.h"
#include "tracefile.h"

namespace {

// Null before initTraceHandle has stored a file in the handle and again after releaseTraceHandle,
// so each caller tests it.
TraceFile* mainTraceFile() { return traceHandleFile(libraryTraceHandle()); }

}  // namespace

ORVA_API orvaStatus_t orvaTraceCreate(const char* path) {
    TraceFile* f = mainTraceFile();
    if (!f || !path) return ORVA_IO_ERROR;
    try {
        // Closes any earlier stream first; a failed open throws, and the handlers below turn that
        // into a status.
        f->open(path);
        // These lines enter the calling thread's buffer; in deferred mode they reach the file at
        // its next traceFlushBlock.
        traceFormatText("Product Name: %s\n", "Orvanta Image & Video Processing SDK");
        traceFormatText("Product Version: %s\n", ORVA_VERSION_STRING);
        return ORVA_OK;
    } catch (const orvaException& e) {
        return static_cast<orvaStatus_t>(e.status());
    } catch (...) {
        return static_cast<orvaStatus_t>(ORVA_STATUS_UNEXPECTED);
    }
}

ORVA_API orvaStatus_t orvaTraceClose(void) {
    if (TraceFile* f = mainTraceFile()) f->close();
    return ORVA_OK;
}

ORVA_API orvaStatus_t orvaTraceEnableFlush(bool enable) {
    // The mode changes only while a stream is open, yet the status is ORVA_OK either way.
    if (TraceFile* f = mainTraceFile()) f->enableFlush(enable);
    return ORVA_OK;
}

ORVA_API orvaStatus_t orvaTraceEnableMultipleFiles(int blocksPerFile) {
    if (TraceFile* f = mainTraceFile()) f->enableMultipleFiles(blocksPerFile);
    return ORVA_OK;
}

ORVA_API orvaStatus_t orvaTraceEnableCyclicFiles(int blocksPerFile, int files) {
    // Out-of-range values are clamped, not refused: (5, 1) becomes 10 blocks per file and 2 files.
    if (TraceFile* f = mainTraceFile()) f->enableCyclicFiles(blocksPerFile, files);
    return ORVA_OK;
}

ORVA_API orvaStatus_t orvaTraceEnableLUTDump(bool enable) {
    setTraceHandleLutDump(libraryTraceHandle(), enable);
    return ORVA_OK;
}
