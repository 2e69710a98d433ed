// Many threads tracing at once, the per-thread table and its fallback, and
// a second library's handle sharing the trace.
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "trace_fixture.h"

namespace {

// Splits a trace file into its blocks (each ends with "thread id: N\n\n").
struct Block {
    std::string lines;
    std::string id;
};

std::vector<Block> splitBlocks(const std::string& text) {
    std::vector<Block> blocks;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t at = text.find("thread id: ", pos);
        if (at == std::string::npos) {
            ADD_FAILURE() << "text after the last block: " << text.substr(pos, 80);
            break;
        }
        const size_t end = text.find("\n\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated block";
            break;
        }
        blocks.push_back({text.substr(pos, at - pos), text.substr(at + 11, end - at - 11)});
        pos = end + 2;
    }
    return blocks;
}

// Runs `threads` threads that each make `calls` traced calls (a label line
// and two parameter lines between the frame's flushes), all starting at
// once; returns the thread id of each thread index.
std::map<std::string, int> traceFromThreads(int threads, int calls) {
    std::vector<std::string> ids(threads);
    std::vector<std::thread> workers;
    std::atomic<bool> go{false};
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ids[t] = currentThreadIdText();
            while (!go.load()) std::this_thread::yield();
            const std::string label = "worker " + std::to_string(t);
            for (int i = 0; i < calls; ++i) {
                traceFlushBlock();
                traceLine(label.c_str());
                traceParamInt("call", i);
                traceParamInt("thread", t);
                traceFlushBlock();
            }
        });
    go = true;
    for (auto& th : workers) th.join();
    std::map<std::string, int> threadOfId;
    for (int t = 0; t < threads; ++t) threadOfId[ids[t]] = t;
    return threadOfId;
}

}  // namespace

TEST_F(TraceTest, ManyThreadsWriteWholeBlocks) {
    for (bool flushMode : {false, true}) {
        SCOPED_TRACE(flushMode ? "flush mode" : "deferred");
        const std::string p = openTrace(flushMode ? "flush.log" : "deferred.log");
        orvaTraceEnableFlush(flushMode);
        constexpr int kThreads = 12, kCalls = 150;
        std::map<std::string, int> threadOfId = traceFromThreads(kThreads, kCalls);
        orvaTraceClose();
        ASSERT_EQ(threadOfId.size(), size_t(kThreads));
        std::vector<int> next(kThreads, 0);
        const std::vector<Block> blocks = splitBlocks(afterHeader(readFile(p)));
        const size_t perCall = flushMode ? 3 : 1;
        ASSERT_EQ(blocks.size(), size_t(kThreads) * kCalls * perCall);
        std::vector<size_t> part(kThreads, 0);
        for (const Block& b : blocks) {
            ASSERT_EQ(threadOfId.count(b.id), 1u) << b.id;
            const int t = threadOfId[b.id];
            const std::string call = "\tcall: " + std::to_string(next[t]) + "\n";
            const std::string label = "worker " + std::to_string(t) + "\n";
            const std::string tail = "\tthread: " + std::to_string(t) + "\n";
            if (!flushMode) {
                EXPECT_EQ(b.lines, label + call + tail);
                ++next[t];
            } else {
                const std::string want[] = {label, call, tail};
                EXPECT_EQ(b.lines, want[part[t]]);
                if (++part[t] == 3) {
                    part[t] = 0;
                    ++next[t];
                }
            }
        }
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kCalls);
        resetTraceState();
    }
}

// Numbered and cyclic files rotating while many threads trace: no thread
// may see the trace closed while another one rotates, so every call's block
// lands exactly once, whole, in one of the files.
TEST_F(TraceTest, RotatingFilesUnderManyThreadsKeepEveryBlock) {
    struct Case {
        const char* name;
        bool cyclic;
        int files;  // cyclic: files in the ring
        int threads;
    };
    const Case cases[] = {{"numbered", false, 0, 8}, {"numbered", false, 0, 16},
                          {"cyclic", true, 100, 8}, {"cyclic", true, 100, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.threads) + " threads");
        constexpr int kCalls = 25, kBlocks = 10;
        const std::string base = std::string(c.name) + std::to_string(c.threads);
        if (c.cyclic)
            orvaTraceEnableCyclicFiles(kBlocks, c.files);
        else
            orvaTraceEnableMultipleFiles(kBlocks);
        ASSERT_EQ(orvaTraceCreate(path(base + ".log").c_str()), ORVA_OK);
        traceFlushBlock();  // the header lines: block 1

        std::map<std::string, int> threadOfId = traceFromThreads(c.threads, kCalls);
        orvaTraceClose();
        ASSERT_EQ(threadOfId.size(), size_t(c.threads));
        std::set<std::pair<int, int>> seen;
        size_t total = 0;
        for (int index = 1;; ++index) {
            const std::string name = path(base + std::to_string(index) + ".log");
            if (!std::filesystem::exists(name)) break;
            std::string text = readFile(name);
            if (index == 1) text = afterHeader(text);
            const std::vector<Block> blocks = splitBlocks(text);
            EXPECT_LE(blocks.size(), size_t(kBlocks)) << name;
            for (const Block& b : blocks) {
                ++total;
                ASSERT_EQ(threadOfId.count(b.id), 1u) << b.id;
                const int t = threadOfId[b.id];
                const std::string label = "worker " + std::to_string(t) + "\n";
                const std::string tail = "\tthread: " + std::to_string(t) + "\n";
                const size_t at = b.lines.find("\tcall: ");
                ASSERT_EQ(at, label.size()) << b.lines;
                const int call = std::atoi(b.lines.c_str() + at + 7);
                EXPECT_EQ(b.lines, label + "\tcall: " + std::to_string(call) + "\n" + tail);
                EXPECT_TRUE(seen.insert({t, call}).second) << "block written twice: " << t << ", " << call;
            }
        }
        EXPECT_EQ(total, size_t(c.threads) * kCalls);
        EXPECT_EQ(seen.size(), size_t(c.threads) * kCalls);
        resetTraceState();
    }
}

TEST(TraceThreadTable, FindInsertAndFallback) {
    TraceThreadTable table;
    EXPECT_EQ(table.find("12", 2), -1);
    EXPECT_EQ(table.insert("12", 2), 0);
    EXPECT_EQ(table.insert("123", 3), 1);
    EXPECT_EQ(table.find("12", 2), 0);
    EXPECT_EQ(table.find("123", 3), 1);
    EXPECT_EQ(table.find("1", 1), -1);  // equal length, byte-wise
    for (int i = 2; i < TraceThreadTable::kEntries; ++i) {
        const std::string id = "x" + std::to_string(i);
        ASSERT_EQ(table.insert(id.data(), id.size()), i);
    }
    EXPECT_EQ(table.count, 256);
    EXPECT_EQ(table.insert("full", 4), -1);
    EXPECT_EQ(table.count, 256);

    // Threads not in the full table share the fallback buffer.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                TraceThreadBuffer b(table);
                b.text() += "line\n";
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(table.fallback.size(), 8u * 200 * 5);
    for (int i = 0; i < TraceThreadTable::kEntries; ++i) EXPECT_TRUE(table.entries[i].buffer.empty());

    // A thread that has an entry gets its own buffer.
    TraceThreadTable small;
    {
        TraceThreadBuffer b(small);
        b.text() = "mine";
    }
    EXPECT_EQ(small.count, 1);
    EXPECT_EQ(small.entries[0].threadId, currentThreadIdText());
    EXPECT_EQ(small.entries[0].buffer, "mine");
}

TEST(TraceThreadId, IsTheOperatingSystemThreadId) {
    EXPECT_EQ(std::string(currentThreadIdText()), std::to_string(gettid()));
    std::string other;
    std::thread([&] { other = currentThreadIdText(); }).join();
    EXPECT_NE(other, currentThreadIdText());
}

TEST_F(TraceTest, AdoptionSharesFileTableAndLutDumpSetting) {
    TraceHandle& mainHandle = libraryTraceHandle();
    TraceFile& f = mainFile();
    const uint32_t refs = f.refCount.load();
    orvaTraceEnableLUTDump(true);

    TraceHandle other;
    initTraceHandle(other, nullptr);
    EXPECT_EQ(other.file, nullptr);
    EXPECT_TRUE(other.ownsTable);
    ASSERT_NE(other.table, nullptr);

    adoptTraceHandle(other, mainHandle);
    EXPECT_EQ(other.file, &f);
    EXPECT_EQ(other.table, mainHandle.table);
    EXPECT_FALSE(other.ownsTable);
    EXPECT_TRUE(other.lutDump);
    EXPECT_EQ(f.refCount.load(), refs + 1);
    adoptTraceHandle(other, mainHandle);  // a second adoption takes no second reference
    EXPECT_EQ(f.refCount.load(), refs + 1);

    // The main library's setting changes later only its own printers.
    orvaTraceEnableLUTDump(false);
    EXPECT_TRUE(other.lutDump);

    // Releasing the adopting handle leaves the file open for the main library.
    const std::string p = openTrace();
    releaseTraceHandle(other);
    EXPECT_EQ(f.refCount.load(), refs);
    EXPECT_TRUE(traceIsOpen());
    EXPECT_EQ(other.file, nullptr);
    EXPECT_EQ(other.table, nullptr);
    traceLine("still tracing");
    traceFlushBlock();
    EXPECT_EQ(closeAndRead(p), "still tracing\n" + idLine());
}

TEST_F(TraceTest, SharedStateOutlivesTheLibraryThatMadeIt) {
    // A library's handle with its own file and table, adopted by another.
    TraceHandle maker;
    initTraceHandle(maker, initTraceFile());
    TraceFile* file = maker.file;
    TraceThreadTable* table = maker.table;
    EXPECT_EQ(file->refCount.load(), 1u);
    TraceHandle adopter;
    initTraceHandle(adopter, nullptr);
    adoptTraceHandle(adopter, maker);
    EXPECT_EQ(file->refCount.load(), 2u);
    EXPECT_EQ(table->refs.load(), 2u);
    file->open(path("shared.log").c_str());

    // The maker unloads first: the adopter's file and table stay valid.
    releaseTraceHandle(maker);
    EXPECT_EQ(maker.file, nullptr);
    EXPECT_EQ(file->refCount.load(), 1u);
    EXPECT_TRUE(file->isOpen());
    {
        TraceThreadBuffer b(*adopter.table);
        b.text() = "late block\n";
    }
    EXPECT_TRUE(adopter.file->writeBlock("late block\n"));
    EXPECT_EQ(readFile(path("shared.log")), "late block\n");

    // The last release closes the file and frees both.
    releaseTraceHandle(adopter);
    EXPECT_EQ(adopter.file, nullptr);
    EXPECT_EQ(adopter.table, nullptr);
}
