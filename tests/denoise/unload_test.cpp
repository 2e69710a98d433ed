// Unloading the two libraries in either order after the denoise library
// has adopted the main library's trace: the file and the per-thread table
// go with the last library that refers to them.  Each test loads both
// libraries itself; run in a process of its own (as CTest does).
#include <cstdio>

#include "gpurt/gpurt_control.h"
#include "libraries.h"

using namespace denoisetest;

namespace {

orvaStatus_t tracedCall(DenoiseLibrary& d) {
    denoise_parameters_t p{};
    return d.transform(nullptr, &p, 4, 4);
}

}  // namespace

TEST(DenoiseUnloadTest, MainLibraryFirst) {
    MainLibrary m(openLibrary(ORVA_SDK_LIBRARY_PATH));
    DenoiseLibrary d(openLibrary(ORVA_DENOISE_LIBRARY_PATH));
    ASSERT_NE(m.lib, nullptr);
    ASSERT_NE(d.lib, nullptr);
    const std::string path = tracePath("mainfirst");
    void* params = nullptr;
    ASSERT_EQ(m.getSdkParameters(&params), ORVA_OK);
    ASSERT_EQ(m.traceCreate(path.c_str()), ORVA_OK);
    ASSERT_EQ(d.init(params), ORVA_OK);
    EXPECT_EQ(tracedCall(d), ORVA_INVALID_HANDLE);
    dlclose(m.lib);
    if (stillLoaded(ORVA_SDK_LIBRARY_PATH)) GTEST_SKIP() << "the main library stayed loaded";
    // The file is still open through the denoise library's reference.
    EXPECT_EQ(tracedCall(d), ORVA_INVALID_HANDLE);
    dlclose(d.lib);
    const std::string text = readText(path);
    EXPECT_EQ(countOf(text, "Denoise. Transform\n"), 2u) << text;
    EXPECT_EQ(countOf(text, "Library Name: Orvanta J2K Encoder\n"), 1u) << text;
    std::remove(path.c_str());
}

TEST(DenoiseUnloadTest, DenoiseLibraryFirst) {
    MainLibrary m(openLibrary(ORVA_SDK_LIBRARY_PATH));
    DenoiseLibrary d(openLibrary(ORVA_DENOISE_LIBRARY_PATH));
    ASSERT_NE(m.lib, nullptr);
    ASSERT_NE(d.lib, nullptr);
    const std::string path = tracePath("denoisefirst");
    void* params = nullptr;
    ASSERT_EQ(m.getSdkParameters(&params), ORVA_OK);
    ASSERT_EQ(m.traceCreate(path.c_str()), ORVA_OK);
    ASSERT_EQ(d.init(params), ORVA_OK);
    EXPECT_EQ(tracedCall(d), ORVA_INVALID_HANDLE);
    dlclose(d.lib);
    if (stillLoaded(ORVA_DENOISE_LIBRARY_PATH)) GTEST_SKIP() << "the denoise library stayed loaded";
    // The main library's trace goes on.
    auto enableFlush = m.traceEnableFlush;
    EXPECT_EQ(enableFlush(false), ORVA_OK);
    EXPECT_EQ(m.traceClose(), ORVA_OK);
    dlclose(m.lib);
    const std::string text = readText(path);
    EXPECT_EQ(countOf(text, "Denoise. Transform\n"), 1u) << text;
    std::remove(path.c_str());
}
