// The trace file: single, numbered and cyclic files and the block write;
// the per-thread table; the trace handle's life cycle.
#include "tracefile.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "orvaexception.h"

// ------------------------------------------------------------------ names

bool TraceFile::formatNumberedName(const std::string& tmpl, size_t indexPos, int32_t index, char* out) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", index);
    if (n < 0) return false;
    const size_t total = tmpl.size() + static_cast<size_t>(n);
    if (indexPos > tmpl.size() || total > sizeof(currentName) - 1) return false;
    std::memcpy(out, tmpl.data(), indexPos);
    std::memcpy(out + indexPos, digits, static_cast<size_t>(n));
    std::memcpy(out + indexPos + n, tmpl.data() + indexPos, tmpl.size() - indexPos);
    out[total] = '\0';
    return true;
}

namespace {

// The index goes into the last path component only: before its last '.',
// or at its end.
size_t numberedIndexPosition(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && dot >= start ? dot : path.size();
}

int32_t clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ------------------------------------------------------------------ file

void TraceFile::open(const char* path) {
    std::lock_guard<std::mutex> lock(mutex);
    if (FILE* old = stream.exchange(nullptr)) std::fclose(old);
    if (!multiple.load()) {
        FILE* f = std::fopen(path, "w+");
        if (!f) orvaRaise(ORVA_IO_ERROR, "tracefile", 51);
        stream.store(f, std::memory_order_release);
        return;
    }
    nameTemplate = path;
    indexPos = numberedIndexPosition(nameTemplate);
    if (!formatNumberedName(nameTemplate, indexPos, fileIndex, currentName))
        orvaRaise(ORVA_IO_ERROR, "tracefile", 42);
    FILE* f = std::fopen(currentName, "w+");
    if (!f) orvaRaise(ORVA_IO_ERROR, "tracefile", 42);
    blocksWritten = 0;
    stream.store(f, std::memory_order_release);
}

void TraceFile::close() {
    std::lock_guard<std::mutex> lock(mutex);
    if (FILE* f = stream.exchange(nullptr)) std::fclose(f);
}

bool TraceFile::writeBlock(const std::string& block) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!stream.load()) return false;
    if (multiple.load() && blocksWritten >= blocksPerFile.load()) {
        // The stream stays set (only its FILE changes, under the mutex) so
        // that threads testing isOpen() while this one rotates keep tracing:
        // their block writes wait here and land in the new file.  Only a
        // failed rotation, like orvaTraceClose, ends tracing.
        std::fclose(stream.load());
        blocksWritten = 0;
        fileIndex += 1;
        if (cyclic.load() && fileIndex > cyclicCount.load()) fileIndex = 1;
        // Numbered mode chosen after a single file was opened has no name
        // template: the rotation fails like an open failure.
        FILE* f = nullptr;
        if (!nameTemplate.empty() && formatNumberedName(nameTemplate, indexPos, fileIndex, currentName))
            f = std::fopen(currentName, "w+");
        if (!f) {
            stream.store(nullptr, std::memory_order_release);
            lock.unlock();
            orvaRaise(ORVA_IO_ERROR, "tracefile", 138);
        }
        stream.store(f, std::memory_order_release);
    }
    FILE* f = stream.load();
    blocksWritten += 1;
    std::fwrite(block.data(), 1, block.size(), f);
    std::fflush(f);
    return true;
}

void TraceFile::enableMultipleFiles(int blocks) {
    blocksPerFile.store(clampInt(blocks, 10, 100000));
    multiple.store(true);
}

void TraceFile::enableCyclicFiles(int blocks, int files) {
    blocksPerFile.store(clampInt(blocks, 10, 100000));
    cyclicCount.store(clampInt(files, 2, 100));
    cyclic.store(true);
    multiple.store(true);
}

void TraceFile::enableFlush(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stream.load()) flushMode.store(on);
}

// ------------------------------------------------------------------ threads

const char* currentThreadIdText() {
    // Asked every time rather than cached, so a forked child reports its own id.
    thread_local char text[24];
    const unsigned long id = static_cast<unsigned long>(::syscall(SYS_gettid));
    std::snprintf(text, sizeof text, "%lu", id);
    return text;
}

int TraceThreadTable::find(const char* id, size_t len) {
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < count; ++i)
        if (entries[i].threadId.size() == len && std::memcmp(entries[i].threadId.data(), id, len) == 0) return i;
    return -1;
}

int TraceThreadTable::insert(const char* id, size_t len) {
    std::lock_guard<std::mutex> lock(mutex);
    if (count >= kEntries) return -1;
    entries[count].buffer.clear();
    entries[count].threadId.assign(id, len);
    return count++;
}

TraceThreadBuffer::TraceThreadBuffer(TraceThreadTable& table) {
    const char* id = currentThreadIdText();
    const size_t len = std::strlen(id);
    int i = table.find(id, len);
    if (i < 0) i = table.insert(id, len);
    if (i >= 0) {
        // Entries never move and only their own thread touches them.
        buffer_ = &table.entries[i].buffer;
    } else {
        lock_ = std::unique_lock<std::mutex>(table.fallbackMutex);
        buffer_ = &table.fallback;
    }
}

// ------------------------------------------------------------------ handles

namespace {

void dropFile(TraceFile* f) {
    if (!f) return;
    if (f->refCount.fetch_sub(1) == 1) {
        f->close();
        delete f;
    }
}

void dropTable(TraceThreadTable* t) {
    if (t && t->refs.fetch_sub(1) == 1) delete t;
}

}  // namespace

TraceFile* initTraceFile() { return new TraceFile(); }

void initTraceHandle(TraceHandle& handle, TraceFile* file) {
    if (file) file->refCount.fetch_add(1);
    __atomic_store_n(&handle.table, new TraceThreadTable(), __ATOMIC_RELEASE);
    handle.ownsTable = true;
    setTraceHandleLutDump(handle, false);
    __atomic_store_n(&handle.file, file, __ATOMIC_RELEASE);
}

void releaseTraceHandle(TraceHandle& handle) {
    TraceFile* f = __atomic_exchange_n(&handle.file, nullptr, __ATOMIC_ACQ_REL);
    dropFile(f);
    TraceThreadTable* t = __atomic_exchange_n(&handle.table, nullptr, __ATOMIC_ACQ_REL);
    dropTable(t);
    handle.ownsTable = false;
}

void adoptTraceHandle(TraceHandle& own, TraceHandle& from) {
    TraceFile* f = traceHandleFile(from);
    if (!traceHandleFile(own) && f) {
        f->refCount.fetch_add(1);
        __atomic_store_n(&own.file, f, __ATOMIC_RELEASE);
    }
    TraceThreadTable* t = traceHandleTable(from);
    TraceThreadTable* mine = traceHandleTable(own);
    if (t && t != mine) {
        t->refs.fetch_add(1);
        __atomic_store_n(&own.table, t, __ATOMIC_RELEASE);
        dropTable(mine);
        own.ownsTable = false;
    }
    setTraceHandleLutDump(own, traceHandleLutDump(from));
}
