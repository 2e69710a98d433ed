// The trace file, the per-thread line table and the trace handle's life
// cycle.  Internal to the libraries; the printers are in trace.h and
// tracerecords.h.
//
// One TraceFile and one TraceThreadTable exist per process: the main library
// creates them at load (traceglobals.cpp) and every other library that
// traces into the same file adopts them through adoptTraceHandle.  Both are
// reference counted, so whichever library unloads last frees them.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "trace.h"

struct TraceFile {
    std::atomic<FILE*> stream{nullptr};  // none while no trace file is open
    std::atomic<uint32_t> refCount{0};   // trace handles that refer to this file
    std::mutex mutex;                    // stream, names and counters below
    std::string nameTemplate;            // path of the numbered files
    size_t indexPos = 0;                 // where the file index goes in nameTemplate
    char currentName[512] = {};          // numbered file now open
    std::atomic<bool> flushMode{false};
    std::atomic<int32_t> blocksPerFile{10};
    std::atomic<int32_t> cyclicCount{1};
    std::atomic<bool> cyclic{false};
    std::atomic<bool> multiple{false};
    int32_t fileIndex = 1;      // under mutex
    int32_t blocksWritten = 0;  // under mutex

    bool isOpen() const { return stream.load(std::memory_order_acquire) != nullptr; }
    // Opens the single file or the first numbered file, closing a file that
    // is still open first.  Failure raises ORVA_IO_ERROR.
    void open(const char* path);
    // Closes the stream if one is open; nothing else changes.
    void close();
    // Writes one whole block, rotating numbered files first when the current
    // one is full.  Returns false (nothing written) when no file is open; a
    // rotation whose file cannot be opened closes the trace and raises
    // ORVA_IO_ERROR (tracefile, 138).
    bool writeBlock(const std::string& block);

    // Settings of the exported trace calls (clamped as those calls state).
    void enableMultipleFiles(int blocks);
    void enableCyclicFiles(int blocks, int files);
    void enableFlush(bool on);  // only while a file is open

    // Numbered name for index into out (512 bytes); false when it does not fit.
    static bool formatNumberedName(const std::string& tmpl, size_t indexPos, int32_t index, char* out);
};

struct TraceThreadEntry {
    std::string buffer;    // lines not yet written
    std::string threadId;  // the thread's id text
};

struct TraceThreadTable {
    static constexpr int kEntries = 256;

    std::mutex mutex;  // guards the entry list (lookup and insertion)
    TraceThreadEntry entries[kEntries];
    int32_t count = 0;
    std::string fallback;          // shared by every thread that found the table full
    std::mutex fallbackMutex;      // serialises appends to fallback and its flush
    std::atomic<uint32_t> refs{1}; // trace handles that refer to this table

    int find(const char* id, size_t len);
    int insert(const char* id, size_t len);
};

// The calling thread's operating-system thread id as decimal text.
const char* currentThreadIdText();

// The calling thread's line buffer in a table, held for appending or
// flushing.  Threads beyond the 256th share the fallback buffer, which is
// locked for as long as this object lives.
class TraceThreadBuffer {
public:
    explicit TraceThreadBuffer(TraceThreadTable& table);
    std::string& text() { return *buffer_; }

private:
    std::string* buffer_;
    std::unique_lock<std::mutex> lock_;
};

// Load-time and unload-time steps of a library's trace handle.
TraceFile* initTraceFile();                               // a new, closed trace file
void initTraceHandle(TraceHandle& handle, TraceFile* file);  // own table, one reference on file
void releaseTraceHandle(TraceHandle& handle);             // drops the handle's references
// A library that traces into another library's file: takes from's file (one
// reference, once), replaces its table by from's and copies the LUT-dump
// setting.
void adoptTraceHandle(TraceHandle& own, TraceHandle& from);

// Atomic accesses to the plain fields of a TraceHandle.
inline TraceFile* traceHandleFile(const TraceHandle& h) { return __atomic_load_n(&h.file, __ATOMIC_ACQUIRE); }
inline TraceThreadTable* traceHandleTable(const TraceHandle& h) {
    return __atomic_load_n(&h.table, __ATOMIC_ACQUIRE);
}
inline bool traceHandleLutDump(const TraceHandle& h) { return __atomic_load_n(&h.lutDump, __ATOMIC_ACQUIRE); }
inline void setTraceHandleLutDump(TraceHandle& h, bool on) { __atomic_store_n(&h.lutDump, on, __ATOMIC_RELEASE); }

// Appending to the calling thread's buffer of the library's handle (nothing
// while no trace file is open).  format is always a literal of the library.
void traceAppendf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Long dumps: lines formed (each bounded alike) into a local text first and
// appended at once.
void traceFormatInto(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void traceAppendText(const std::string& text);
// One line of the enumeration form: "\t<label>: <text>\n", or
// "\t<label>: code = <value>\n" when text is null; then the immediate flush.
void traceEnumLine(const char* label, uint32_t value, const char* text);
// LUT-dump setting of the library's handle.
bool traceLutDump();
