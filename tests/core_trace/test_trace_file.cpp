// Trace files: single, numbered and cyclic files, rotation, settings and
// failures of the exported trace calls.
#include <dirent.h>

#include <cstring>
#include <filesystem>

#include "trace_fixture.h"

namespace {

// One traced call whose block is recognisable by n.
void writeCall(int n) {
    // Ends whatever the thread had gathered, so the call line gets a block of its own. On an empty
    // buffer the flush adds nothing, not even an id line, and does not count towards a rotation.
    traceFlushBlock();
    traceParamInt("call", n);
    traceFlushBlock();
}

std::string callBlock(int n) { return "\tcall: " + std::to_string(n) + "\n" + idLine(); }

// Both ends are included: callBlocks(2, 10) is nine blocks, and from > to gives an empty string.
std::string callBlocks(int from, int to) {
    std::string s;
    for (int n = from; n <= to; ++n) s += callBlock(n);
    return s;
}

// The count includes ".", ".." and the descriptor opendir itself holds, so only the difference
// between two calls means something. It is 0 when the directory cannot be opened.
size_t openDescriptors() {
    size_t n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d && readdir(d)) ++n;
    if (d) closedir(d);
    return n;
}

bool exists(const std::string& p) { return std::filesystem::exists(p); }

}  // namespace

TEST_F(TraceTest, SingleFileIsTruncatedAndHoldsBlocksOnly) {
    const std::string p = path("single.log");
    {
        // The inner scope closes the stream, so the stale line is on disk before the trace opens
        // the same path.
        std::ofstream old(p);
        old << "stale contents\n";
    }
    ASSERT_EQ(orvaTraceCreate(p.c_str()), ORVA_OK);
    writeCall(1);  // its entry flush writes the header lines first
    writeCall(2);
    EXPECT_EQ(closeAndRead(p), callBlocks(1, 2));
}

// The index goes before the last dot of the last component, or at the end if that has no dot:
// a.b/c.d.txt gives c.d1.txt, while the dot in logs.d/run is ignored. Percent signs are copied as
// plain text.
TEST_F(TraceTest, NumberedNamesUseTheLastPathComponent) {
    std::filesystem::create_directories(path("logs.d"));
    std::filesystem::create_directories(path("a.b"));
    const struct {
        const char* given;
        const char* first;
    } cases[] = {
        {"run.log", "run1.log"},
        {"run", "run1"},
        {"logs.d/run", "logs.d/run1"},
        {"a.b/c.d.txt", "a.b/c.d1.txt"},
        {"tr%dace%s.log", "tr%dace%s1.log"},
        {"./trace", "./trace1"},
    };
    orvaTraceEnableMultipleFiles(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        {
            // A create goes on with the current index instead of restarting at 1, so each case
            // sets it to get a name ending in 1. The inner scope releases the lock before the
            // create.
            std::lock_guard<std::mutex> lock(mainFile().mutex);
            mainFile().fileIndex = 1;
        }
        const std::string given = path(c.given);
        ASSERT_EQ(orvaTraceCreate(given.c_str()), ORVA_OK);
        EXPECT_STREQ(mainFile().currentName, path(c.first).c_str());
        orvaTraceClose();
        EXPECT_TRUE(exists(path(c.first)));
    }
    // A relative path in the working directory.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        std::lock_guard<std::mutex> lock(mainFile().mutex);
        mainFile().fileIndex = 1;
    }
    // EXPECT instead of ASSERT, because an early return would skip the line that restores the
    // working directory.
    EXPECT_EQ(orvaTraceCreate("./rel"), ORVA_OK);
    orvaTraceClose();
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(exists(path("rel1")));
    // Nothing was flushed here and a close leaves gathered lines alone, so the header lines of
    // these creates are still waiting.
    threadBuffer().clear();
}

TEST_F(TraceTest, NumberedFilesRotateAfterBlocksPerFile) {
    orvaTraceEnableMultipleFiles(5);  // clamped to 10
    EXPECT_EQ(mainFile().blocksPerFile.load(), 10);
    const std::string p = path("run.log");
    ASSERT_EQ(orvaTraceCreate(p.c_str()), ORVA_OK);
    traceFlushBlock();  // header: block 1
    // With the header as block 1, calls 2 to 10 fill the first file, 11 to 20 the second, and 21
    // to 25 leave the third half full.
    for (int n = 2; n <= 25; ++n) writeCall(n);
    orvaTraceClose();
    EXPECT_EQ(afterHeader(readFile(path("run1.log"))), callBlocks(2, 10));  // header lines in file 1 only
    EXPECT_EQ(readFile(path("run2.log")), callBlocks(11, 20));
    EXPECT_EQ(readFile(path("run3.log")), callBlocks(21, 25));
    EXPECT_FALSE(exists(path("run4.log")));

    // A later create continues with the index where the trace stopped.
    ASSERT_EQ(orvaTraceCreate(p.c_str()), ORVA_OK);
    // The index is still 3, so this create truncates run3.log and the blocks of calls 21 to 25 are
    // gone.
    traceFlushBlock();
    orvaTraceClose();
    EXPECT_EQ(readFile(path("run3.log")), kHeaderLines + idLine());
}

TEST_F(TraceTest, CyclicFilesAreReusedInTurn) {
    orvaTraceEnableCyclicFiles(10, 2);
    const std::string p = path("cyc.log");
    ASSERT_EQ(orvaTraceCreate(p.c_str()), ORVA_OK);
    traceFlushBlock();  // block 1
    // Calls 2 to 10 go to file 1, 11 to 20 to file 2, and 21 to 30 to file 1 again. The file is
    // then full, but the index stays 1 because rotation waits for the next block.
    for (int n = 2; n <= 30; ++n) writeCall(n);
    orvaTraceClose();
    EXPECT_EQ(readFile(path("cyc1.log")), callBlocks(21, 30));  // truncated when reopened
    EXPECT_EQ(readFile(path("cyc2.log")), callBlocks(11, 20));
    EXPECT_FALSE(exists(path("cyc3.log")));
    EXPECT_EQ(mainFile().fileIndex, 1);
}

// Blocks per file are held to 10..100000 and cyclic files to 2..100. Cyclic mode also turns on
// numbered files, but numbered files alone leave cyclic mode off.
TEST_F(TraceTest, SettingsAreClamped) {
    TraceFile& f = mainFile();
    const struct {
        int given, blocks;
    } blocks[] = {{5, 10}, {-7, 10}, {10, 10}, {12345, 12345}, {100000, 100000}, {100001, 100000}, {INT32_MAX, 100000}};
    for (const auto& c : blocks) {
        orvaTraceEnableMultipleFiles(c.given);
        EXPECT_EQ(f.blocksPerFile.load(), c.blocks) << c.given;
        EXPECT_TRUE(f.multiple.load());
    }
    EXPECT_FALSE(f.cyclic.load());
    const struct {
        int given, files;
    } files[] = {{1, 2}, {-1, 2}, {2, 2}, {57, 57}, {100, 100}, {500, 100}};
    for (const auto& c : files) {
        EXPECT_EQ(orvaTraceEnableCyclicFiles(20, c.given), ORVA_OK);
        EXPECT_EQ(f.cyclicCount.load(), c.files) << c.given;
        EXPECT_EQ(f.blocksPerFile.load(), 20);
        EXPECT_TRUE(f.cyclic.load());
        EXPECT_TRUE(f.multiple.load());
    }
}

TEST_F(TraceTest, FlushSettingNeedsAnOpenFile) {
    // Without an open file the call still reports ORVA_OK but leaves the setting as it was.
    EXPECT_EQ(orvaTraceEnableFlush(true), ORVA_OK);
    EXPECT_FALSE(mainFile().flushMode.load());
    const std::string p = openTrace();
    orvaTraceEnableFlush(true);
    orvaTraceClose();
    EXPECT_TRUE(mainFile().flushMode.load());  // outlives the close
    EXPECT_EQ(orvaTraceClose(), ORVA_OK);      // closing twice changes nothing
    EXPECT_TRUE(mainFile().flushMode.load());
}

TEST_F(TraceTest, CreateFailures) {
    EXPECT_EQ(orvaTraceCreate(nullptr), ORVA_IO_ERROR);
    EXPECT_EQ(orvaTraceCreate(path("missing/dir/x.log").c_str()), ORVA_IO_ERROR);
    EXPECT_FALSE(traceIsOpen());
    EXPECT_TRUE(threadBuffer().empty());  // no header lines after a failed open

    orvaTraceEnableMultipleFiles(10);
    EXPECT_EQ(orvaTraceCreate(path("missing/run.log").c_str()), ORVA_IO_ERROR);
    // A numbered name that does not fit the 511 characters of the current name.
    const std::string deep = path(std::string(200, 'd') + "/" + std::string(200, 'e'));
    std::filesystem::create_directories(deep);
    const size_t base = deep.size() + 1;
    // The given path has 511 characters, so the added index digit makes 512, one too many. The
    // path below has 510 and just fits with its digit.
    const std::string tooLong = deep + "/" + std::string(511 - base - 4, 'n') + ".log";
    EXPECT_EQ(orvaTraceCreate(tooLong.c_str()), ORVA_IO_ERROR);
    EXPECT_FALSE(traceIsOpen());
    const std::string fits = deep + "/" + std::string(510 - base - 4, 'f') + ".log";
    EXPECT_EQ(orvaTraceCreate(fits.c_str()), ORVA_OK);
    EXPECT_EQ(std::strlen(mainFile().currentName), 511u);
    EXPECT_TRUE(exists(mainFile().currentName));
}

TEST_F(TraceTest, CreateWhileOpenClosesTheOldFile) {
    const std::string a = openTrace("a.log");
    writeCall(1);
    const size_t fds = openDescriptors();
    // Each create must close the file before it; a leaked one would raise the count by up to 20.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(orvaTraceCreate(path("b.log").c_str()), ORVA_OK);
    EXPECT_EQ(openDescriptors(), fds);
    writeCall(2);
    orvaTraceClose();
    EXPECT_EQ(afterHeader(readFile(a)), callBlock(1));
    std::string b = readFile(path("b.log"));
    // The header lines of every create went into the thread's next block.
    EXPECT_NE(b.find(callBlock(2)), std::string::npos);
}

TEST_F(TraceTest, LinesGatheredBeforeCloseGoOutAfterTheNextCreate) {
    const std::string a = openTrace("a.log");
    traceLine("pending");
    orvaTraceClose();
    traceLine("dropped while closed");
    const std::string b = path("b.log");
    ASSERT_EQ(orvaTraceCreate(b.c_str()), ORVA_OK);
    // One flush writes the older line and the new header lines as a single block, hence one id
    // line in b.log.
    traceFlushBlock();
    orvaTraceClose();
    EXPECT_EQ(afterHeader(readFile(a)), "");
    EXPECT_EQ(readFile(b), "pending\n" + kHeaderLines + idLine());
}

TEST_F(TraceTest, FailedRotationClosesTheTraceAndKeepsTheLines) {
    std::filesystem::create_directories(path("sub"));
    orvaTraceEnableMultipleFiles(10);
    ASSERT_EQ(orvaTraceCreate(path("sub/run.log").c_str()), ORVA_OK);
    traceFlushBlock();
    for (int n = 2; n <= 10; ++n) writeCall(n);
    // File 1 now holds its 10 blocks. Linux lets an open file be removed, so nothing fails until
    // the next file has to be opened.
    std::filesystem::remove_all(path("sub"));

    // This flush has nothing to write and so does not rotate: the trace is still open and takes
    // the next line.
    traceFlushBlock();
    traceParamInt("call", 11);
    traceFlushBlock();  // the rotation cannot open sub/run2.log
    EXPECT_FALSE(traceIsOpen());
    const std::string kept = "\tcall: 11\n" + idLine();  // the whole block, id line included
    EXPECT_EQ(threadBuffer(), kept);
    traceParamInt("call", 12);  // dropped: no file
    EXPECT_EQ(threadBuffer(), kept);

    // The kept block goes out whole with the next file, whose index
    // continues, and is not merged into the next block.
    ASSERT_EQ(orvaTraceCreate(path("run.log").c_str()), ORVA_OK);
    // The failed rotation had already moved the index to 2.
    EXPECT_STREQ(mainFile().currentName, path("run2.log").c_str());
    traceFlushBlock();
    orvaTraceClose();
    EXPECT_EQ(readFile(path("run2.log")), kept + kHeaderLines + idLine());
}

TEST_F(TraceTest, NumberedModeChosenAfterASingleOpenFailsOrderly) {
    const std::string p = openTrace("single.log");
    // Blocks are counted in single-file mode too, so switching to numbered files makes the very
    // next block rotate.
    for (int n = 1; n < 10; ++n) writeCall(n);  // 10 blocks with the header
    orvaTraceEnableMultipleFiles(10);
    writeCall(10);  // would rotate, but there is no name template
    EXPECT_FALSE(traceIsOpen());
    EXPECT_EQ(afterHeader(readFile(p)), callBlocks(1, 9));
    // The block of call 10 could not be written and is still in the buffer.
    threadBuffer().clear();
}
