// Line forming, the per-thread flushes and the line printers.
#include "trace.h"

#include <cstdarg>
#include <cstring>

#include "gpurt/gpurt.h"
#include "orvadevicesurfacebuffer.h"
#include "tracefile.h"

namespace {

// Constant-initialised: usable from any static initialiser of the library.
TraceHandle gLibraryHandle;

constexpr size_t kLineBytes = 256;  // a formatted line keeps at most 255 characters

// Folds "no file object" and "file object with a closed stream" into one null result. No lock is
// held afterwards, so the stream can still close before the caller uses it; writeBlock tests it
// again under the file's mutex.
TraceFile* openFile() {
    TraceFile* f = traceHandleFile(gLibraryHandle);
    return f && f->isOpen() ? f : nullptr;
}

// Appends the text whole, without the 255-character limit of the formatted path. Without a thread
// table the text is dropped.
void appendToThreadBuffer(const char* text, size_t len) {
    TraceThreadTable* table = traceHandleTable(gLibraryHandle);
    if (!table) return;
    TraceThreadBuffer buf(*table);
    buf.text().append(text, len);
}

// Forms one bounded line.  A line longer than 255 characters is cut, but a
// line end it had is kept, so the next line does not run on.
void formatBoundedV(std::string& out, const char* format, va_list args) {
    char line[kLineBytes];
    va_list copy;
    // The first vsnprintf consumes args, so the second pass for an overlong line needs its own
    // copy. Each way out of the function has to end that copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    size_t len = static_cast<size_t>(n);
    if (len > kLineBytes - 1) {
        // vsnprintf returns the length the full text would have had, so this second pass can size
        // its buffer exactly. For 300 characters, full holds 301 bytes, index 299 is the last real
        // character, and a line end found there overwrites line[254], the last one kept.
        std::string full(len + 1, '\0');
        std::vsnprintf(&full[0], full.size(), format, copy);
        len = kLineBytes - 1;
        if (full[full.size() - 2] == '\n') line[len - 1] = '\n';
    }
    va_end(copy);
    out.append(line, len);
}

// Writes the calling thread's gathered lines only if the file's mode matches wantFlushMode. Call
// sites can therefore use the deferred and the immediate flush unconditionally; the one for the
// other mode returns without writing.
void flushThread(bool wantFlushMode) {
    TraceFile* f = openFile();
    if (!f || f->flushMode.load(std::memory_order_acquire) != wantFlushMode) return;
    TraceThreadTable* table = traceHandleTable(gLibraryHandle);
    if (!table) return;
    // For a thread without a table entry this keeps the fallback mutex locked through the write,
    // so the lock order is fallback mutex first, then the file's mutex.
    TraceThreadBuffer buf(*table);
    std::string& text = buf.text();
    // Without this test an empty flush would write a block holding just an id line and count
    // towards the blocks per file.
    if (text.empty()) return;
    // The id line goes into the buffer itself: a block that cannot be
    // written stays whole, id line included, for the thread's next flush.
    char idLine[kLineBytes];
    int n = std::snprintf(idLine, sizeof idLine, "thread id: %s\n\n", currentThreadIdText());
    text.append(idLine, n > 0 ? static_cast<size_t>(n) : 0);
    try {
        // writeBlock returns false when the stream was closed after the test above; the text is
        // then kept, not cleared.
        if (f->writeBlock(text)) text.clear();
    } catch (const orvaException&) {
        // A rotation that could not open its file has closed the trace; the
        // block stays in the buffer for the next trace file.
    }
}

}  // namespace

TraceHandle& libraryTraceHandle() { return gLibraryHandle; }

bool traceIsOpen() { return openFile() != nullptr; }

bool traceLutDump() { return traceHandleLutDump(gLibraryHandle); }

void traceFlushBlock() { flushThread(false); }
void traceFlushImmediate() { flushThread(true); }

// Only gathers text; the caller flushes when its record is complete. Each call is cut separately
// at 255 characters, so a long record needs several calls.
void traceAppendf(const char* format, ...) {
    if (!traceIsOpen()) return;
    TraceThreadTable* table = traceHandleTable(gLibraryHandle);
    if (!table) return;
    // A thread without its own entry holds the fallback mutex until this object dies, so nothing
    // in this scope may create a second TraceThreadBuffer on the same thread.
    TraceThreadBuffer buf(*table);
    va_list args;
    va_start(args, format);
    formatBoundedV(buf.text(), format, args);
    va_end(args);
}

// Appends to out and keeps what is already there. It works without an open trace, with the same
// length limit as traceAppendf.
void traceFormatInto(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatBoundedV(out, format, args);
    va_end(args);
}

void traceAppendText(const std::string& text) {
    if (!traceIsOpen()) return;
    appendToThreadBuffer(text.data(), text.size());
}

// A null text selects the numeric form: surface format 4 has no trace text, so it prints "code =
// 4" after the label.
void traceEnumLine(const char* label, uint32_t value, const char* text) {
    if (!traceIsOpen()) return;
    if (text)
        traceAppendf("\t%s: %s\n", label, text);
    else
        traceAppendf("\t%s: code = %u\n", label, value);
    traceFlushImmediate();
}

// ------------------------------------------------------------------ printers

void traceLine(const char* text) {
    if (!traceIsOpen()) return;
    // Null prints as an empty line, since building a std::string from a null pointer is undefined.
    std::string line(text ? text : "");
    line.push_back('\n');
    // The thread buffer is released when this call returns, before the flush takes it again;
    // holding it across both would lock the fallback mutex twice.
    appendToThreadBuffer(line.data(), line.size());
    traceFlushImmediate();
}

void traceParamPointer(const char* label, const void* p) {
    if (!traceIsOpen()) return;
    traceAppendf("\t%s: %p\n", label, p);
    traceFlushImmediate();
}

void traceParamFloat(const char* label, float v) {
    if (!traceIsOpen()) return;
    traceAppendf("\t%s: %.3f\n", label, static_cast<double>(v));
    traceFlushImmediate();
}

void traceParamIndexed(const char* label, int v) {
    if (!traceIsOpen()) return;
    traceAppendf("\t%s [%d]\n", label, v);
    traceFlushImmediate();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The format is a literal of the caller inside the library.
void traceFormatInt(const char* format, uint32_t v) {
    if (!traceIsOpen()) return;
    traceAppendf(format, v);
    traceFlushImmediate();
}

void traceFormatText(const char* format, const char* t) {
    if (!traceIsOpen()) return;
    traceAppendf(format, t);
    traceFlushImmediate();
}
#pragma GCC diagnostic pop

void traceParamInt(const char* label, int32_t v) {
    if (!traceIsOpen()) return;
    traceAppendf("\t%s: %d\n", label, v);
    traceFlushImmediate();
}

void traceParamUInt(const char* label, uint32_t v) {
    if (!traceIsOpen()) return;
    traceAppendf("\t%s: %u\n", label, v);
    traceFlushImmediate();
}

void traceParamBool(const char* label, bool v) {
    if (!traceIsOpen()) return;
    traceAppendf("\t%s: %s\n", label, v ? "true" : "false");
    traceFlushImmediate();
}

void traceDeviceSurfaceBuffer(const char* label, const orvaDeviceSurfaceBuffer* s) {
    if (!traceIsOpen()) return;
    if (!s) {
        traceAppendf("\t%s: NULL\n", label);
        return;
    }
    traceAppendf("\t%s:\n", label);
    traceAppendf("\t\tpointer: %p\n", static_cast<const void*>(s));
    traceAppendf("\t\tsurface format: %u\n", s->surfaceFmt);
    traceAppendf("\t\tpitch alignment: %u\n", s->pitchAlignment);
    traceAppendf("\t\tmax size: width = %u, height = %u, pitch = %u\n", s->maxWidth, s->maxHeight, s->maxPitch);
    traceAppendf("\t\tcurrent size: width = %u, height = %u, pitch = %u\n", s->width, s->height, s->pitch);
    // One flush after the last line keeps the whole surface record in a single block with one id
    // line, even in flush mode.
    traceFlushImmediate();
}

void traceCudaResult(const char* label, int cudaError) {
    if (!traceIsOpen()) return;
    if (cudaError != 0)
        traceAppendf("\t%s failure: %s\n", label, gpurt::getErrorString(static_cast<gpurt::Error>(cudaError)));
    else
        traceAppendf("\t%s: cudaSuccess\n", label);
    // Both outcomes end with a blank line, added before the flush so that it stays in the same
    // block.
    traceAppendf("\n");
    traceFlushImmediate();
}

namespace {

const char* statusText(uint32_t status) {
    switch (status) {
        case 0: return "ORVA_OK";
        case 2: return "ORVA_INVALID_DEVICE";
        case 3: return "ORVA_INCOMPATIBLE_DEVICE";
        case 4: return "ORVA_INSUFFICIENT_DEVICE_MEMORY";
        case 5: return "ORVA_INSUFFICIENT_HOST_MEMORY";
        case 6: return "ORVA_INVALID_HANDLE";
        case 7: return "ORVA_INVALID_VALUE";
        case 8: return "ORVA_UNAPPLICABLE_OPERATION";
        case 9: return "ORVA_INVALID_SIZE";
        case 10: return "ORVA_UNALIGNED_DATA";
        case 11: return "ORVA_INVALID_TABLE";
        case 12: return "ORVA_BITSTREAM_CORRUPT";
        case 13: return "ORVA_EXECUTION_FAILURE";
        case 14: return "ORVA_INTERNAL_ERROR";
        case 15: return "ORVA_UNSUPPORTED_SURFACE";
        case 16: return "ORVA_IO_ERROR";
        case 17: return "ORVA_INVALID_FORMAT";
        case 18: return "ORVA_UNSUPPORTED_FORMAT";
        case 21: return "ORVA_TIMEOUT";
        default: return nullptr;  // 1, 19, 20, 22, 23, 24 ... have no name of their own
    }
}

const char* bayerPatternText(uint32_t pattern) {
    static const char* const texts[] = {"none", "RGGB", "BGGR", "GBRG", "GRBG"};
    // The unsigned test also guards the array index: pattern 4 gives "GRBG", while 5 gives null
    // and so prints as "code = 5".
    return pattern < 5 ? texts[pattern] : nullptr;
}

}  // namespace

void traceStatus(uint32_t status) { traceEnumLine("Status", status, statusText(status)); }

void traceSurfaceFormat(const char* label, uint32_t format) {
    traceEnumLine(label, format, surfaceFormatInfo(format).traceText);
}

void traceBayerPattern(const char* label, uint32_t pattern) {
    traceEnumLine(label, pattern, bayerPatternText(pattern));
}

void traceAvailableMemory() {
    // Tested here as well as in the printers, so that the device is not queried when nothing would
    // be written.
    if (!traceIsOpen()) return;
    static const char* const label = "available memory (CUDA), KB";
    size_t freeBytes = 0, totalBytes = 0;
    const gpurt::Error e = gpurt::memGetInfo(&freeBytes, &totalBytes);
    if (e != gpurt::Success) {
        traceCudaResult(label, e);
        // Traced here; the call goes on and its launch checks see only their own launches.
        (void)gpurt::getLastError();
    } else {
        // The shift turns bytes into whole KB, rounding down: 8 GiB free prints as 8388608. The
        // signed 32-bit value holds amounts below 2 TiB.
        traceParamInt(label, static_cast<int32_t>(freeBytes >> 10));
    }
}
