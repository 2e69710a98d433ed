// The denoise library beside the main library, both loaded with dlopen:
// its exports, and the bridge to the main library's trace file and
// interface-synchronisation flag.
#include <cstdio>
#include <set>

#include "gpurt/gpurt_control.h"
#include "libraries.h"
#include "sdkparameters.h"
#include "tracefile.h"

using namespace denoisetest;

namespace {

// Both libraries stay loaded for the whole process: handles made here live
// in their registries.
MainLibrary& mainLibrary() {
    static MainLibrary m(openLibrary(ORVA_SDK_LIBRARY_PATH));
    return m;
}
DenoiseLibrary& denoiseLibrary() {
    static DenoiseLibrary d(openLibrary(ORVA_DENOISE_LIBRARY_PATH));
    return d;
}

const char kMainHeader[] = "Product Name: Orvanta Image & Video Processing SDK\nProduct Version: 0.15.0.0\n";
const char kLibraryLines[] =
    "Library Name: Orvanta J2K Encoder\nLibrary Version: 3.0.1.0\nProduct Version: 0.15.0.0\n";

class DenoiseBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpurt::control::reset();
        ASSERT_NE(main_.lib, nullptr);
        ASSERT_NE(denoise_.lib, nullptr);
        ASSERT_EQ(main_.getSdkParameters(&params_), ORVA_OK);
    }
    void TearDown() override {
        // What this thread's trace buffer still holds goes to a scratch file,
        // so the next test starts with an empty buffer.
        const std::string scratch = tracePath("scratch");
        main_.traceCreate(scratch.c_str());
        flushByMainCall();
        main_.traceClose();
        std::remove(scratch.c_str());
        main_.enableSync(false);
        gpurt::control::reset();
    }
    orvaSdkParameters& record() { return *static_cast<orvaSdkParameters*>(params_); }
    uint32_t fileReferences() { return record().trace->file->refCount.load(); }
    // A traced call of the main library: it writes the thread's pending
    // lines as a block.
    void flushByMainCall() { EXPECT_EQ(main_.importDestroy(nullptr), ORVA_INVALID_HANDLE); }
    // A traced denoise call that fails at its handle test.
    orvaStatus_t tracedCall() {
        denoise_parameters_t p{};
        return denoise_.transform(nullptr, &p, 8, 8);
    }

    // A denoise component on a 16 x 16 surface of the main library's importer.
    struct Pipeline {
        DenoiseBridgeTest& t;
        orvaImportFromHostHandle_t importer = nullptr;
        orvaDenoiseHandle_t denoiser = nullptr;
        explicit Pipeline(DenoiseBridgeTest& test, int32_t wavelet) : t(test) {
            orvaDeviceSurfaceBufferHandle_t src = nullptr, dst = nullptr;
            EXPECT_EQ(t.main_.importCreate(&importer, ORVA_I8, 16, 16, &src), ORVA_OK);
            denoise_static_parameters_t sp{ORVA_THRESHOLD_FUNCTION_SOFT, wavelet};
            EXPECT_EQ(t.denoise_.create(&denoiser, ORVA_I8, &sp, 16, 16, src, &dst), ORVA_OK);
        }
        ~Pipeline() {
            EXPECT_EQ(t.denoise_.destroy(denoiser), ORVA_OK);
            EXPECT_EQ(t.main_.importDestroy(importer), ORVA_OK);
        }
        // One level: no copy or wait of the stream inside the call.
        orvaStatus_t transform() {
            denoise_parameters_t p{};
            p.levels = 1;
            p.gain[0] = 1.0f;
            return t.denoise_.transform(denoiser, &p, 16, 16);
        }
    };

    MainLibrary& main_ = mainLibrary();
    DenoiseLibrary& denoise_ = denoiseLibrary();
    void* params_ = nullptr;
};

std::set<std::string> commandWords(const std::string& command, int column) {
    std::set<std::string> words;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return words;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string word;
        for (int i = 0; i <= column && (in >> word); ++i)
            if (i == column) words.insert(word);
    }
    pclose(p);
    return words;
}

}  // namespace

// Runs first (tests run in their order of definition): nothing has called
// the init in this process yet.
TEST_F(DenoiseBridgeTest, WithoutInitNothingIsTracedAndNothingWaits) {
    const std::string path = tracePath("noinit");
    ASSERT_EQ(main_.traceCreate(path.c_str()), ORVA_OK);
    EXPECT_EQ(tracedCall(), ORVA_INVALID_HANDLE);
    // A dead record is refused and attaches nothing.
    orvaSdkParameters dead{};
    dead.signature.invalidate();
    dead.flags = record().flags;
    dead.trace = record().trace;
    EXPECT_EQ(denoise_.init(&dead), ORVA_INVALID_HANDLE);
    EXPECT_EQ(denoise_.init(nullptr), ORVA_INVALID_HANDLE);
    EXPECT_EQ(fileReferences(), 1u);
    EXPECT_EQ(tracedCall(), ORVA_INVALID_HANDLE);
    flushByMainCall();
    main_.traceClose();
    const std::string text = readText(path);
    EXPECT_EQ(text.find(std::string(kMainHeader) + "thread id: "), 0u) << text;
    EXPECT_NE(text.find("Import from host. Destroy\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Denoise"), std::string::npos) << text;
    EXPECT_EQ(text.find("Library Name"), std::string::npos) << text;
    std::remove(path.c_str());

    // The main library's synchronisation flag is not the denoise library's
    // yet: a faulting kernel goes unnoticed by a one-level transform.
    Pipeline pipeline(*this, ORVA_WAVELET_CDF97);
    main_.enableSync(true);
    gpurt::control::faultNextKernel();
    EXPECT_EQ(pipeline.transform(), ORVA_OK);
    gpurt::control::reset();
}

TEST_F(DenoiseBridgeTest, InitSharesTheMainTraceWithOneReference) {
    const std::string path = tracePath("shared");
    ASSERT_EQ(main_.traceCreate(path.c_str()), ORVA_OK);
    EXPECT_EQ(fileReferences(), 1u);
    EXPECT_EQ(denoise_.init(params_), ORVA_OK);
    EXPECT_EQ(fileReferences(), 2u);
    EXPECT_EQ(denoise_.init(params_), ORVA_OK);
    EXPECT_EQ(fileReferences(), 2u);
    EXPECT_EQ(tracedCall(), ORVA_INVALID_HANDLE);
    main_.traceClose();
    const std::string text = readText(path);
    // The library lines join the thread's next block.
    EXPECT_EQ(text.find(std::string(kMainHeader) + kLibraryLines + kLibraryLines + "thread id: "), 0u) << text;
    EXPECT_NE(text.find("\n\nDenoise. Transform\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Denoise. Transform\n\thandle: (nil)\n\tdenoise parameters: 0x"), std::string::npos) << text;
    EXPECT_NE(text.find("\twidth: 8\n\theight: 8\n\tStatus: ORVA_INVALID_HANDLE\nthread id: "), std::string::npos)
        << text;
    std::remove(path.c_str());
}

TEST_F(DenoiseBridgeTest, ClosingAndReopeningInTheMainLibraryStopsAndResumesTheDenoiseTrace) {
    ASSERT_EQ(denoise_.init(params_), ORVA_OK);
    const std::string first = tracePath("first"), second = tracePath("second");
    ASSERT_EQ(main_.traceCreate(first.c_str()), ORVA_OK);
    EXPECT_EQ(tracedCall(), ORVA_INVALID_HANDLE);
    main_.traceClose();
    EXPECT_EQ(tracedCall(), ORVA_INVALID_HANDLE);  // no file open: nothing
    ASSERT_EQ(main_.traceCreate(second.c_str()), ORVA_OK);
    main_.traceEnableFlush(true);
    EXPECT_EQ(tracedCall(), ORVA_INVALID_HANDLE);
    main_.traceEnableFlush(false);
    main_.traceClose();
    const std::string a = readText(first), b = readText(second);
    EXPECT_EQ(countOf(a, "Denoise. Transform\n"), 1u) << a;
    EXPECT_EQ(countOf(b, "Denoise. Transform\n"), 1u) << b;
    // Flush mode: every line a block of its own.
    EXPECT_NE(b.find("Denoise. Transform\nthread id: "), std::string::npos) << b;
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST_F(DenoiseBridgeTest, TheSynchronisationFlagIsReadAtEveryTransform) {
    ASSERT_EQ(denoise_.init(params_), ORVA_OK);
    Pipeline pipeline(*this, ORVA_WAVELET_CDF53);
    gpurt::control::faultNextKernel();
    EXPECT_EQ(pipeline.transform(), ORVA_OK);  // not waited for
    gpurt::control::reset();
    main_.enableSync(true);
    gpurt::control::faultNextKernel();
    EXPECT_EQ(pipeline.transform(), ORVA_INTERNAL_ERROR);  // the wait sees the fault
    gpurt::control::reset();
    EXPECT_EQ(pipeline.transform(), ORVA_OK);
    main_.enableSync(false);
}

TEST_F(DenoiseBridgeTest, TheLibraryExportsItsSevenFunctionsAndNeedsNotTheMainLibrary) {
    const std::set<std::string> exported =
        commandWords(std::string("nm -D --defined-only ") + ORVA_DENOISE_LIBRARY_PATH, 2);
    const std::set<std::string> expected = {"orvaDenoiseLibraryInit",          "orvaDenoiseCreate",
                                            "orvaDenoiseGetAllocatedGpuMemorySize", "orvaDenoiseChangeSrcBuffer",
                                            "orvaDenoiseTransform",            "orvaDenoiseTransformBayerPlanes",
                                            "orvaDenoiseDestroy"};
    std::set<std::string> functions;
    for (const std::string& s : exported)
        if (s.find("orva") == 0 || s.find("_Z") == 0) functions.insert(s);
    EXPECT_EQ(functions, expected);
    const std::set<std::string> needed =
        commandWords(std::string("readelf -d ") + ORVA_DENOISE_LIBRARY_PATH + " | grep NEEDED", 4);
    ASSERT_FALSE(needed.empty());
    for (const std::string& n : needed) EXPECT_EQ(n.find("orvanta_sdk"), std::string::npos) << n;
}
