// Call tracing: per-thread line buffers written as blocks to the trace file,
// and one printer per kind of argument line.  Every printer does nothing
// while no trace file is open.
#pragma once

#include <cstdint>

struct TraceFile;
struct TraceThreadTable;
struct orvaDeviceSurfaceBuffer;

struct TraceHandle {
    TraceFile* file = nullptr;
    TraceThreadTable* table = nullptr;
    bool ownsTable = false;
    bool lutDump = false;  // read and written through atomic accesses
};

// The library's own trace handle (each shared library has one).
TraceHandle& libraryTraceHandle();
// True while the library's handle has a file with an open stream.
bool traceIsOpen();

// Writing a thread's gathered lines as a block.
void traceFlushBlock();      // deferred mode: at entry and exit of each traced call
void traceFlushImmediate();  // flush mode: after each printer

// Line printers (the texts are fixed: log readers rely on them).
void traceLine(const char* text);
void traceParamPointer(const char* label, const void* p);
void traceParamFloat(const char* label, float v);
void traceParamIndexed(const char* label, int v);
void traceFormatInt(const char* format, uint32_t v);      // format: library literal only
void traceFormatText(const char* format, const char* t);  // format: library literal only
void traceParamInt(const char* label, int32_t v);
void traceParamUInt(const char* label, uint32_t v);
void traceParamBool(const char* label, bool v);
void traceDeviceSurfaceBuffer(const char* label, const orvaDeviceSurfaceBuffer* s);
void traceCudaResult(const char* label, int cudaError);
void traceStatus(uint32_t status);
void traceSurfaceFormat(const char* label, uint32_t format);
void traceBayerPattern(const char* label, uint32_t pattern);
// "available memory (CUDA), KB" (or the failed query) while a file is open.
void traceAvailableMemory();

// Record and enumeration printers of the component families are declared in
// core/tracerecords.h.
