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

// Both libraries loaded, a trace file open in the main library and the
// denoise library initialised on it, with one traced denoise call made.
struct SharedTrace {
    MainLibrary m{openLibrary(ORVA_SDK_LIBRARY_PATH)};
    DenoiseLibrary d{openLibrary(ORVA_DENOISE_LIBRARY_PATH)};
    std::string path;
    bool ok = false;
    explicit SharedTrace(const char* tag) : path(tracePath(tag)) {
        void* params = nullptr;
        ok = m.lib && d.lib && m.getSdkParameters(&params) == ORVA_OK && m.traceCreate(path.c_str()) == ORVA_OK &&
             d.init(params) == ORVA_OK && tracedCall(d) == ORVA_INVALID_HANDLE;
    }
    ~SharedTrace() { std::remove(path.c_str()); }
};

}  // namespace

TEST(DenoiseUnloadTest, MainLibraryFirst) {
    SharedTrace t("mainfirst");
    ASSERT_TRUE(t.ok);
    dlclose(t.m.lib);
    if (stillLoaded(ORVA_SDK_LIBRARY_PATH)) GTEST_SKIP() << "the main library stayed loaded";
    // The file is still open through the denoise library's reference.
    EXPECT_EQ(tracedCall(t.d), ORVA_INVALID_HANDLE);
    dlclose(t.d.lib);
    const std::string text = readText(t.path);
    EXPECT_EQ(countOf(text, "Denoise. Transform\n"), 2u) << text;
    EXPECT_EQ(countOf(text, "Library Name: Orvanta J2K Encoder\n"), 1u) << text;
}

TEST(DenoiseUnloadTest, DenoiseLibraryFirst) {
    SharedTrace t("denoisefirst");
    ASSERT_TRUE(t.ok);
    dlclose(t.d.lib);
    if (stillLoaded(ORVA_DENOISE_LIBRARY_PATH)) GTEST_SKIP() << "the denoise library stayed loaded";
    // The main library's trace goes on.
    EXPECT_EQ(t.m.traceEnableFlush(false), ORVA_OK);
    EXPECT_EQ(t.m.traceClose(), ORVA_OK);
    dlclose(t.m.lib);
    const std::string text = readText(t.path);
    EXPECT_EQ(countOf(text, "Denoise. Transform\n"), 1u) << text;
}
