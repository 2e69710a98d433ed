// Trace lines of the conversion components.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "convert_fixture.h"

namespace {

// Records what calls writes to the trace and returns the whole log as text. The parameter is a
// plain function pointer, so only lambdas without captures fit. A failing ASSERT inside the lambda
// returns from the lambda alone, so the trace is still closed.
std::string traceOf(void (*calls)()) {
    // The running test's name is part of the path, so the tests of this suite do not write to the
    // same log.
    const std::string path = testing::TempDir() + "convert_trace_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    EXPECT_EQ(ORVA_OK, orvaTraceCreate(path.c_str()));
    calls();
    // Closing comes before reading so that the file is complete. If the file cannot be opened, the
    // result is an empty string and the first expected line is reported missing.
    EXPECT_EQ(ORVA_OK, orvaTraceClose());
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines appear in this order (other lines may lie between them).
void expectInOrder(const std::string& text, std::initializer_list<const char*> lines) {
    // Each search starts behind the previous match, so "Status" listed twice needs two occurrences
    // in the log.
    size_t pos = 0;
    for (const char* line : lines) {
        const size_t at = text.find(line, pos);
        // Stops at the first gap, because without a match there is no position from which to look
        // for the rest.
        ASSERT_NE(std::string::npos, at) << "missing after offset " << pos << ": " << line << "\n" << text;
        pos = at + std::strlen(line);
    }
}

}  // namespace

TEST(ConvertTrace, SplitterLines) {
    const std::string text = traceOf([] {
        TestSurface src(ORVA_I8, 6, 5);
        orvaBayerSplitterHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t d = nullptr;
        uint32_t mw = 0, mh = 0, w = 0, hh = 0;
        ASSERT_EQ(ORVA_OK, orvaBayerSplitterCreate(&h, 6, 5, &mw, &mh, src.handle(), &d));
        ASSERT_EQ(ORVA_OK, orvaBayerSplitterSplit(h, 6, 5, &w, &hh));
        ASSERT_EQ(ORVA_OK, orvaBayerSplitterDestroy(h));
    });
    // These are substring matches, so the headings matter: "source width: 6" also occurs inside
    // "max source width: 6" and counts for Split only because the search has passed the Split
    // heading. "Destroy" and "Destroyed." likewise need two separate lines, as a match inside the
    // second would leave nothing for the next search.
    expectInOrder(text, {"Bayer splitter. Create", "max source width: 6", "max source height: 5", "source buffer",
                         "handle", "destination buffer", "max destination width: 3", "max destination height: 26",
                         "Status", "Bayer splitter. Split", "source width: 6", "source height: 5", "source buffer",
                         "destination width: 3", "destination height: 26", "Status", "Bayer splitter. Destroy",
                         "Bayer splitter. Destroyed."});
}

TEST(ConvertTrace, SurfaceConverterAndUnpackerLines) {
    const std::string text = traceOf([] {
        TestSurface src(ORVA_I12, 8, 2);
        orvaBitDepthConverter_t bits{8};
        orvaSurfaceConverterHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t d = nullptr;
        ASSERT_EQ(ORVA_OK, orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_BIT_DEPTH, &bits, 8, 2, src.handle(), &d));
        // Width 7 against a surface of width 8 makes Transform log its refusal. The converter
        // survives it and is destroyed normally.
        ASSERT_EQ(ORVA_INVALID_SIZE, orvaSurfaceConverterTransform(h, nullptr, 7, 2));
        ASSERT_EQ(ORVA_OK, orvaSurfaceConverterDestroy(h));
        orvaSelectChannel_t channel{ORVA_CHANNEL_B};
        TestSurface rgb(ORVA_RGB8, 8, 2);
        ASSERT_EQ(ORVA_INVALID_VALUE,
                  orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_SELECT_CHANNEL, nullptr, 8, 2, rgb.handle(), &d));
        ASSERT_EQ(ORVA_OK,
                  orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_SELECT_CHANNEL, &channel, 8, 2, rgb.handle(), &d));
        ASSERT_EQ(ORVA_OK, orvaSurfaceConverterDestroy(h));
        // The same struct is reused with a depth that RGB8 cannot be converted to. No Destroy
        // follows, since the refused Create made nothing.
        bits.bitsPerChannel = 10;
        ASSERT_EQ(ORVA_UNSUPPORTED_SURFACE,
                  orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_BIT_DEPTH, &bits, 8, 2, rgb.handle(), &d));
        orvaRawUnpackerHandle_t r = nullptr;
        ASSERT_EQ(ORVA_OK, orvaRawUnpackerCreate(&r, ORVA_RAW_POINT_GRAY_12, ORVA_I12, 8, 2, &d));
        ASSERT_EQ(ORVA_OK, orvaRawUnpackerDestroy(r));
    });
    // The Create blocks are told apart by their order alone. In the refused depth conversion the
    // message names I10, the depth asked for, although the source is RGB8. The double colon after
    // "Selected channel" is matched literally.
    expectInOrder(text, {"SurfaceConverter. Create", "max width: 8", "max height: 2", "surface converter type: 0",
                         "static surface converter parameters", "source buffer", "orvaBitDepthConverter_t:",
                         "bits per channel: 8", "destination buffer", "Status",
                         "SurfaceConverter. Transform", "surface converter parameters", "width: 7",
                         "Input width does not match surface width", "Status: ", "SurfaceConverter. Destroy",
                         "SurfaceConverter. Destroyed.",
                         "SurfaceConverter. Create", "Static Parameters have not to be NULL", "Status",
                         "SurfaceConverter. Create", "orvaSelectChannel_t:", "Selected channel:: B", "Status",
                         "SurfaceConverter. Create", "bits per channel: 10", "Unsupported surface format: I10",
                         "Status",
                         "Raw unpacker. Create", "RAW format: POINT GRAY 12", "surface format: I12", "max width: 8",
                         "Raw unpacker. Destroy", "Raw unpacker. Destroyed."});
}
