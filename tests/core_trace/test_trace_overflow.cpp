// Threads beyond the 256th share one buffer.  Its own executable: the
// library's table stays full for the rest of the process.
#include <thread>

#include "trace_fixture.h"

TEST_F(TraceTest, ThreadsBeyondTheTableShareTheFallbackBuffer) {
    const std::string p = openTrace();
    TraceThreadTable& table = *traceHandleTable(libraryTraceHandle());
    // A finished thread keeps its entry, so each new thread that traces a line raises the count
    // until the table is full. Joining at once means the count is read only when no other thread
    // is changing it.
    while (table.count < TraceThreadTable::kEntries) {
        std::thread([] {
            traceLine("registering");
            traceFlushBlock();
        }).join();
    }
    std::vector<std::string> ids;
    // The threads run one after another, so ids needs no lock and the lines of two threads cannot
    // mix in the shared buffer.
    for (int k = 0; k < 3; ++k)
        std::thread([&, k] {
            ids.push_back(currentThreadIdText());
            traceLine(("overflow " + std::to_string(k)).c_str());
            traceParamInt("k", k);
            traceFlushBlock();
        }).join();
    EXPECT_EQ(table.count, TraceThreadTable::kEntries);
    EXPECT_TRUE(table.fallback.empty());
    const std::string text = closeAndRead(p);
    for (int k = 0; k < 3; ++k) {
        const std::string block = "overflow " + std::to_string(k) + "\n\tk: " + std::to_string(k) +
                                  "\nthread id: " + ids[k] + "\n\n";
        EXPECT_NE(text.find(block), std::string::npos) << block;
    }
}
