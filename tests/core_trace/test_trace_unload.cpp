// The trace file and table outlive the main library when another library
// still holds them: the main library is loaded, adopted and unloaded here.
#include <dlfcn.h>

#include "sdkparameters.h"
#include "trace_fixture.h"

TEST_F(TraceTest, AdoptedTraceSurvivesTheMainLibraryUnload) {
    void* lib = dlopen(ORVA_SDK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto getParams = reinterpret_cast<orvaStatus_t (*)(void**)>(dlsym(lib, "orvaGetSdkParametersHandle"));
    auto create = reinterpret_cast<orvaStatus_t (*)(const char*)>(dlsym(lib, "orvaTraceCreate"));
    ASSERT_NE(getParams, nullptr);
    ASSERT_NE(create, nullptr);
    void* params = nullptr;
    ASSERT_EQ(getParams(&params), ORVA_OK);
    ASSERT_EQ(create(path("shared.log").c_str()), ORVA_OK);

    TraceHandle& mainHandle = *static_cast<orvaSdkParameters*>(params)->trace;
    TraceHandle own;
    initTraceHandle(own, nullptr);
    adoptTraceHandle(own, mainHandle);
    ASSERT_NE(own.file, nullptr);
    EXPECT_EQ(own.file->refCount.load(), 2u);

    dlclose(lib);
    if (dlopen(ORVA_SDK_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr) GTEST_SKIP() << "library stayed loaded";

    // The main library's unload let go of its references only.
    EXPECT_EQ(own.file->refCount.load(), 1u);
    EXPECT_TRUE(own.file->isOpen());
    std::string pending;
    {
        TraceThreadBuffer b(*own.table);
        pending = b.text();  // the header lines the main library's create left
        b.text().clear();
    }
    EXPECT_EQ(pending, kHeaderLines);
    EXPECT_TRUE(own.file->writeBlock("after unload\n"));
    releaseTraceHandle(own);  // the last reference: closed and freed
    EXPECT_EQ(readFile(path("shared.log")), "after unload\n");
}
