// The trace exports of the shared library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "orvanta_sdk.h"

TEST(TraceApi, CreateFlushAndClose) {
    char tmpl[] = "/tmp/orva_trace_api_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    EXPECT_EQ(orvaTraceClose(), ORVA_OK);
    EXPECT_EQ(orvaTraceCreate(nullptr), ORVA_IO_ERROR);
    EXPECT_EQ(orvaTraceCreate((dir + "/no/such/dir.log").c_str()), ORVA_IO_ERROR);
    EXPECT_EQ(orvaTraceEnableLUTDump(true), ORVA_OK);
    EXPECT_EQ(orvaTraceEnableLUTDump(false), ORVA_OK);

    const std::string a = dir + "/a.log", b = dir + "/b.log";
    ASSERT_EQ(orvaTraceCreate(a.c_str()), ORVA_OK);
    EXPECT_EQ(orvaTraceEnableFlush(true), ORVA_OK);
    // In flush mode the header lines of the second file go out at once,
    // together with those still waiting from the first.
    ASSERT_EQ(orvaTraceCreate(b.c_str()), ORVA_OK);
    EXPECT_EQ(orvaTraceClose(), ORVA_OK);

    std::ifstream in(b);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const std::string name = "Product Name: Orvanta Image & Video Processing SDK\n";
    const std::string version = "Product Version: 0.15.0.0\n";
    ASSERT_EQ(text.find(name + version + name + "thread id: "), 0u) << text;
    EXPECT_NE(text.find("\n\n" + version + "thread id: "), std::string::npos) << text;
    EXPECT_EQ(std::filesystem::file_size(a), 0u);
    std::filesystem::remove_all(dir);
}
