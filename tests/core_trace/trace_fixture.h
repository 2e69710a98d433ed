// Shared fixture of the trace tests: a temporary directory, the library's
// trace state put back to its load-time settings, and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvanta/orva_trace.h"
#include "trace.h"
#include "tracefile.h"

inline TraceFile& mainFile() { return *traceHandleFile(libraryTraceHandle()); }

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string idLine() { return std::string("thread id: ") + currentThreadIdText() + "\n\n"; }

inline const std::string kHeaderLines =
    "Product Name: Orvanta Image & Video Processing SDK\nProduct Version: 0.15.0.0\n";

inline std::string pointerText(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

// The calling thread's gathered lines.
inline std::string& threadBuffer() {
    static std::string none;
    TraceThreadTable* t = traceHandleTable(libraryTraceHandle());
    if (!t) return none;
    TraceThreadBuffer b(*t);
    return b.text();
}

// Every setting of the trace file back to its load-time value, file closed.
inline void resetTraceState() {
    TraceFile& f = mainFile();
    orvaTraceClose();
    f.flushMode = false;
    f.multiple = false;
    f.cyclic = false;
    f.blocksPerFile = 10;
    f.cyclicCount = 1;
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        f.fileIndex = 1;
        f.blocksWritten = 0;
        f.nameTemplate.clear();
        f.indexPos = 0;
    }
    orvaTraceEnableLUTDump(false);
    threadBuffer().clear();
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetTraceState();
        char tmpl[] = "/tmp/orva_trace_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        resetTraceState();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Opens a single trace file and writes the header block.
    std::string openTrace(const std::string& name = "trace.log") {
        std::string p = path(name);
        EXPECT_EQ(orvaTraceCreate(p.c_str()), ORVA_OK);
        traceFlushBlock();
        return p;
    }
    // The file's contents after the header block.
    static std::string afterHeader(const std::string& text) {
        const std::string head = kHeaderLines + idLine();
        if (text.compare(0, head.size(), head) != 0) {
            ADD_FAILURE() << "no header block in:\n" << text;
            return text;
        }
        return text.substr(head.size());
    }
    // Closes the trace and returns the file's contents after the header.
    std::string closeAndRead(const std::string& p) {
        orvaTraceClose();
        return afterHeader(readFile(p));
    }

    std::string dir;
};
