// The two product libraries loaded with dlopen, as an application that
// uses both would have them, and the calls the bridge tests make.
#pragma once

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "orvanta_denoise.h"
#include "orvanta_sdk.h"

namespace denoisetest {

// A null library skips dlsym, because glibc takes a null handle as RTLD_DEFAULT and would search
// the symbols of the whole process. A missing name only records a failure, so the null pointer
// still goes back to the caller.
template <class F>
F symbol(void* lib, const char* name) {
    void* p = lib ? dlsym(lib, name) : nullptr;
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
}

// The decltype operands are never evaluated, so the pointers take their types from the header
// without a link to the library. Nothing here calls dlclose: the test chooses when to close lib,
// and the pointers are dead once the library is unloaded.
struct MainLibrary {
    void* lib;
    decltype(&orvaGetSdkParametersHandle) getSdkParameters;
    decltype(&orvaTraceCreate) traceCreate;
    decltype(&orvaTraceClose) traceClose;
    decltype(&orvaTraceEnableFlush) traceEnableFlush;
    decltype(&orvaEnableInterfaceSynchronization) enableSync;
    decltype(&orvaImportFromHostCreate) importCreate;
    decltype(&orvaImportFromHostCopy) importCopy;
    decltype(&orvaImportFromHostDestroy) importDestroy;
    explicit MainLibrary(void* l)
        : lib(l),
          getSdkParameters(symbol<decltype(getSdkParameters)>(l, "orvaGetSdkParametersHandle")),
          traceCreate(symbol<decltype(traceCreate)>(l, "orvaTraceCreate")),
          traceClose(symbol<decltype(traceClose)>(l, "orvaTraceClose")),
          traceEnableFlush(symbol<decltype(traceEnableFlush)>(l, "orvaTraceEnableFlush")),
          enableSync(symbol<decltype(enableSync)>(l, "orvaEnableInterfaceSynchronization")),
          importCreate(symbol<decltype(importCreate)>(l, "orvaImportFromHostCreate")),
          importCopy(symbol<decltype(importCopy)>(l, "orvaImportFromHostCopy")),
          importDestroy(symbol<decltype(importDestroy)>(l, "orvaImportFromHostDestroy")) {}
};

struct DenoiseLibrary {
    void* lib;
    decltype(&orvaDenoiseLibraryInit) init;
    decltype(&orvaDenoiseCreate) create;
    decltype(&orvaDenoiseTransform) transform;
    decltype(&orvaDenoiseDestroy) destroy;
    explicit DenoiseLibrary(void* l)
        : lib(l),
          init(symbol<decltype(init)>(l, "orvaDenoiseLibraryInit")),
          create(symbol<decltype(create)>(l, "orvaDenoiseCreate")),
          transform(symbol<decltype(transform)>(l, "orvaDenoiseTransform")),
          destroy(symbol<decltype(destroy)>(l, "orvaDenoiseDestroy")) {}
};

// RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL keeps
// one library's symbols from resolving the other's references.
inline void* openLibrary(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    return lib;
}

// RTLD_NOLOAD loads nothing, but a library still resident gets one more reference, which dlclose
// gives back so that the question does not itself keep it loaded.
inline bool stillLoaded(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != nullptr;
}

// Needs a running test, because current_test_info() is null outside one.
inline std::string tracePath(const char* tag) {
    return ::testing::TempDir() + "orva_bridge_" + tag + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
}

// A file that cannot be opened reads as an empty string.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace denoisetest
