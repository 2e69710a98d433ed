// Exact texts of the line, record and enumeration printers.
#include <cstring>
#include <functional>

#include "gpurt/gpurt_control.h"
#include "orvadevicesurfacebuffer.h"
#include "trace_fixture.h"
#include "tracerecords.h"

namespace {

// The lines one printer call adds (deferred mode: nothing is written yet).
std::string linesOf(const std::function<void()>& print) {
    // Header lines or leftovers of an earlier step may still be waiting and would be taken for the
    // printer's output.
    threadBuffer().clear();
    print();
    std::string out = threadBuffer();
    // Drops the captured lines so that a later flush does not write them to the trace file.
    threadBuffer().clear();
    return out;
}

}  // namespace

TEST_F(TraceTest, GoldenBlockOfOneCall) {
    const std::string p = path("golden.log");
    ASSERT_EQ(orvaTraceCreate(p.c_str()), ORVA_OK);
    // Format 2 takes two bytes per pixel here, so the full width of 16 gives a pitch of 32.
    orvaDeviceSurfaceBuffer src(16, 8, 2);
    // Changes only the current size: the maximum stays 16 x 8, while the current pitch becomes 10
    // * 2 = 20, already a multiple of the alignment 4.
    src.setSize(10, 4);
    // A made-up address with a known text. It is only printed, so it need not point to anything.
    void* handle = reinterpret_cast<void*>(0x1234);

    traceFlushBlock();  // entry: writes the header lines as a block of their own
    traceLine("Debayer. Transform");
    traceParamPointer("handle", handle);
    traceParamInt("width", 640);
    // The top bit is set, so a signed conversion would print -2147483648 instead of 2147483648.
    traceParamUInt("big", 0x80000000u);
    traceParamBool("flag", true);
    traceParamFloat("gain", 1.25f);
    traceParamIndexed("plane", 2);
    traceDeviceSurfaceBuffer("source buffer", &src);
    traceDeviceSurfaceBuffer("destination buffer", nullptr);
    traceSurfaceFormat("surface format", 5);
    traceBayerPattern("pattern", 3);
    // The two format printers add neither a tab nor a line end; both must be in the format. That
    // is why the LUT line below starts at the margin.
    traceFormatInt("\t%d is a number\n", 7);
    traceFormatText("%s is not initialized\n", "LUT");
    traceStatus(ORVA_OK);
    traceFlushBlock();
    orvaTraceClose();

    // The header lines form one block and the whole call a second one. In deferred mode an id line
    // appears only where a flush wrote something, however many printers ran in between.
    const std::string expected = kHeaderLines + idLine() +
                                 "Debayer. Transform\n"
                                 "\thandle: 0x1234\n"
                                 "\twidth: 640\n"
                                 "\tbig: 2147483648\n"
                                 "\tflag: true\n"
                                 "\tgain: 1.250\n"
                                 "\tplane [2]\n"
                                 "\tsource buffer:\n"
                                 "\t\tpointer: " + pointerText(&src) + "\n"
                                 "\t\tsurface format: 2\n"
                                 "\t\tpitch alignment: 4\n"
                                 "\t\tmax size: width = 16, height = 8, pitch = 32\n"
                                 "\t\tcurrent size: width = 10, height = 4, pitch = 20\n"
                                 "\tdestination buffer: NULL\n"
                                 "\tsurface format: RGB8\n"
                                 "\tpattern: GBRG\n"
                                 "\t7 is a number\n"
                                 "LUT is not initialized\n"
                                 "\tStatus: ORVA_OK\n" +
                                 idLine();
    EXPECT_EQ(readFile(p), expected);
}

TEST_F(TraceTest, ClosedTraceFormsNothing) {
    // These lines are dropped at once instead of being kept for the next file, so the file opened
    // below holds just the line traced after its opening.
    traceLine("before");
    traceParamInt("x", 1);
    traceStatus(7);
    EXPECT_TRUE(threadBuffer().empty());
    const std::string p = openTrace();
    traceLine("after");
    traceFlushBlock();
    EXPECT_EQ(closeAndRead(p), "after\n" + idLine());
}

TEST_F(TraceTest, LongLineIsCutButKeepsItsLineEnd) {
    openTrace();
    const std::string label(300, 'a');
    // The bound is 255 characters, line end included: a tab, 253 letters and the line end. The
    // rest of the label and the value are lost, but the next line still starts on its own.
    EXPECT_EQ(linesOf([&] { traceParamInt(label.c_str(), 5); }), "\t" + std::string(253, 'a') + "\n");
    // Exactly 255 characters fit without a cut.
    const std::string fits(250, 'b');  // "\t" + 250 + ": 5\n" = 255
    EXPECT_EQ(linesOf([&] { traceParamInt(fits.c_str(), 5); }), "\t" + fits + ": 5\n");
    // A formatted text without a line end is cut without gaining one.
    const std::string text(400, 'c');
    EXPECT_EQ(linesOf([&] { traceFormatText("%s", text.c_str()); }), std::string(255, 'c'));
    // traceLine has no bound.
    EXPECT_EQ(linesOf([&] { traceLine(text.c_str()); }), text + "\n");
}

TEST_F(TraceTest, CallerTextIsNeverAFormat) {
    openTrace();
    // The label must reach the formatter as an argument. Used as a format, %s would read the value
    // 5 as an address and %n would write through a pointer that was not passed.
    EXPECT_EQ(linesOf([] { traceParamInt("%s%n%d", 5); }), "\t%s%n%d: 5\n");
    EXPECT_EQ(linesOf([] { traceLine("%p %s %%"); }), "%p %s %%\n");
    // Only the first argument is a format. The text put in for its %s is not expanded a second
    // time.
    EXPECT_EQ(linesOf([] { traceFormatText("name: %s\n", "%s%s%s"); }), "name: %s%s%s\n");
    orvaChannelDescriptor_t d{nullptr, 1, 4, 1};
    // Seven characters are the whole title line: a tab, the four of the label, a colon and the
    // line end. The field lines after it are tested with the other records.
    EXPECT_EQ(linesOf([&] { traceChannelDescriptor("%x%x", &d); }).substr(0, 7), "\t%x%x:\n");
}

TEST_F(TraceTest, StatusTexts) {
    openTrace();
    const struct {
        // A plain integer, so the table can hold values that have no enumerator, such as 1, 19, 20
        // and those after 21. They must come out as a number, and an unsigned one: the last case
        // prints 4294967295, not -1.
        uint32_t status;
        const char* line;
    } cases[] = {
        {0, "\tStatus: ORVA_OK\n"},
        {1, "\tStatus: code = 1\n"},
        {2, "\tStatus: ORVA_INVALID_DEVICE\n"},
        {3, "\tStatus: ORVA_INCOMPATIBLE_DEVICE\n"},
        {4, "\tStatus: ORVA_INSUFFICIENT_DEVICE_MEMORY\n"},
        {5, "\tStatus: ORVA_INSUFFICIENT_HOST_MEMORY\n"},
        {6, "\tStatus: ORVA_INVALID_HANDLE\n"},
        {7, "\tStatus: ORVA_INVALID_VALUE\n"},
        {8, "\tStatus: ORVA_UNAPPLICABLE_OPERATION\n"},
        {9, "\tStatus: ORVA_INVALID_SIZE\n"},
        {10, "\tStatus: ORVA_UNALIGNED_DATA\n"},
        {11, "\tStatus: ORVA_INVALID_TABLE\n"},
        {12, "\tStatus: ORVA_BITSTREAM_CORRUPT\n"},
        {13, "\tStatus: ORVA_EXECUTION_FAILURE\n"},
        {14, "\tStatus: ORVA_INTERNAL_ERROR\n"},
        {15, "\tStatus: ORVA_UNSUPPORTED_SURFACE\n"},
        {16, "\tStatus: ORVA_IO_ERROR\n"},
        {17, "\tStatus: ORVA_INVALID_FORMAT\n"},
        {18, "\tStatus: ORVA_UNSUPPORTED_FORMAT\n"},
        {19, "\tStatus: code = 19\n"},
        {20, "\tStatus: code = 20\n"},
        {21, "\tStatus: ORVA_TIMEOUT\n"},
        {22, "\tStatus: code = 22\n"},
        {23, "\tStatus: code = 23\n"},
        {24, "\tStatus: code = 24\n"},
        {0xFFFFFFFFu, "\tStatus: code = 4294967295\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf([&] { traceStatus(c.status); }), c.line) << c.status;
}

TEST_F(TraceTest, EnumerationTexts) {
    openTrace();
    using P = std::function<void(uint32_t)>;
    // The cases take named values together with gaps and values past the end, which must fall back
    // to the code text. Filter types 25 and 27 lie in a gap before 28, and affine type 16 has no
    // name although 8 and 32 do. The number of tabs is part of the expected text: printers whose
    // line also appears inside a record, such as binning mode and JPEG format, indent by two.
    const struct {
        P print;
        uint32_t value;
        const char* line;
    } cases[] = {
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 0, "\tfmt: I8\n"},
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 3, "\tfmt: I14\n"},
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 4, "\tfmt: code = 4\n"},
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 8, "\tfmt: RGB16\n"},
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 9, "\tfmt: code = 9\n"},
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 10, "\tfmt: CrCbY\n"},
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 11, "\tfmt: YCbCr\n"},
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 12, "\tfmt: code = 12\n"},
        {[](uint32_t v) { traceSurfaceFormat("fmt", v); }, 14, "\tfmt: code = 14\n"},
        {[](uint32_t v) { traceBayerPattern("p", v); }, 0, "\tp: none\n"},
        {[](uint32_t v) { traceBayerPattern("p", v); }, 1, "\tp: RGGB\n"},
        {[](uint32_t v) { traceBayerPattern("p", v); }, 2, "\tp: BGGR\n"},
        {[](uint32_t v) { traceBayerPattern("p", v); }, 4, "\tp: GRBG\n"},
        {[](uint32_t v) { traceBayerPattern("p", v); }, 5, "\tp: code = 5\n"},
        {[](uint32_t v) { traceBinningMode(v); }, 0, "\t\tBinning mode: none\n"},
        {[](uint32_t v) { traceBinningMode(v); }, 1, "\t\tBinning mode: sum\n"},
        {[](uint32_t v) { traceBinningMode(v); }, 2, "\t\tBinning mode: average\n"},
        {[](uint32_t v) { traceBinningMode(v); }, 3, "\t\tBinning mode: code = 3\n"},
        {[](uint32_t v) { traceExportConvert(v); }, 0, "\t\tconvert: none\n"},
        {[](uint32_t v) { traceExportConvert(v); }, 1, "\t\tconvert: BGR\n"},
        {[](uint32_t v) { traceExportConvert(v); }, 2, "\t\tconvert: code = 2\n"},
        {[](uint32_t v) { traceDebayerType(v); }, 0, "\tdebayer type: DFPD\n"},
        {[](uint32_t v) { traceDebayerType(v); }, 1, "\tdebayer type: HQLI\n"},
        {[](uint32_t v) { traceDebayerType(v); }, 2, "\tdebayer type: MG\n"},
        {[](uint32_t v) { traceDebayerType(v); }, 3, "\tdebayer type: code = 3\n"},
        {[](uint32_t v) { traceRawFormat(v); }, 0, "\tRAW format: XIMEA 12\n"},
        {[](uint32_t v) { traceRawFormat(v); }, 1, "\tRAW format: POINT GRAY 12\n"},
        {[](uint32_t v) { traceRawFormat(v); }, 2, "\tRAW format: code = 2\n"},
        {[](uint32_t v) { traceSDIFormat(v); }, 0, "\tSDI format: YV12 BT.601 (full range)\n"},
        {[](uint32_t v) { traceSDIFormat(v); }, 8, "\tSDI format: P010 BT.709\n"},
        {[](uint32_t v) { traceSDIFormat(v); }, 9, "\tSDI format: YCbCr420 BT.601 (10 bit, full range)\n"},
        {[](uint32_t v) { traceSDIFormat(v); }, 13, "\tSDI format: CbYCrY422 BT.601\n"},
        {[](uint32_t v) { traceSDIFormat(v); }, 17, "\tSDI format: CrYCbY422 BT.709\n"},
        {[](uint32_t v) { traceSDIFormat(v); }, 22, "\tSDI format: YCbCr444 BT.601 (10 bit)\n"},
        {[](uint32_t v) { traceSDIFormat(v); }, 24, "\tSDI format: RGBA (Alpha)\n"},
        {[](uint32_t v) { traceSDIFormat(v); }, 25, "\tSDI format: code = 25\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 0, "\tfilter type: code = 0\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 1, "\tfilter type: Gaussian Sharpen\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 8, "\tfilter type: LUT 8->16 bayer\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 24, "\tfilter type: LUT 16->16 bayer\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 25, "\tfilter type: code = 25\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 27, "\tfilter type: code = 27\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 28, "\tfilter type: HSV 3D LUT\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 33, "\tfilter type: base color correction\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 39, "\tfilter type: Bayer black shift\n"},
        {[](uint32_t v) { traceImageFilterType(v); }, 40, "\tfilter type: code = 40\n"},
        {[](uint32_t v) { traceImageFilterType("type", v); }, 38, "\ttype: Median filter\n"},
        {[](uint32_t v) { traceAffineType(v); }, 1, "\taffine type: flip\n"},
        {[](uint32_t v) { traceAffineType(v); }, 2, "\taffine type: flop\n"},
        {[](uint32_t v) { traceAffineType(v); }, 4, "\taffine type: rotation 180\n"},
        {[](uint32_t v) { traceAffineType(v); }, 8, "\taffine type: rotation 90 left\n"},
        {[](uint32_t v) { traceAffineType(v); }, 16, "\taffine type: code = 16\n"},
        {[](uint32_t v) { traceAffineType(v); }, 32, "\taffine type: rotation 90 right\n"},
        {[](uint32_t v) { traceAffineType(v); }, 64, "\taffine type: code = 64\n"},
        {[](uint32_t v) { traceResizeType(v); }, 1, "\tresize type: lanczos\n"},
        {[](uint32_t v) { traceResizeType(v); }, 0, "\tresize type: code = 0\n"},
        {[](uint32_t v) { traceJpegFormat(v); }, 0, "\t\tJPEG format: grayscale\n"},
        {[](uint32_t v) { traceJpegFormat(v); }, 1, "\t\tJPEG format: 444\n"},
        {[](uint32_t v) { traceJpegFormat(v); }, 2, "\t\tJPEG format: 422\n"},
        {[](uint32_t v) { traceJpegFormat(v); }, 3, "\t\tJPEG format: 420\n"},
        {[](uint32_t v) { traceJpegFormat(v); }, 4, "\t\tJPEG format: code = 4\n"},
        {[](uint32_t v) { traceChannelType(v); }, 0, "\t\tSelected channel:: R\n"},
        {[](uint32_t v) { traceChannelType(v); }, 2, "\t\tSelected channel:: B\n"},
        {[](uint32_t v) { traceChannelType(v); }, 3, "\t\tSelected channel:: code = 3\n"},
    };
    // The expected line doubles as the failure message, since the printer itself has no printable
    // form and a bare value would not tell which printer failed.
    for (const auto& c : cases) EXPECT_EQ(linesOf([&] { c.print(c.value); }), c.line) << c.line;
    EXPECT_STREQ(operationTypeName(0), "ORVA_OP_REPLACE");
    EXPECT_STREQ(operationTypeName(1), "ORVA_OP_ADD");
    EXPECT_STREQ(operationTypeName(2), "ORVA_OP_MULTIPLY");
    EXPECT_STREQ(operationTypeName(3), "");
}

TEST_F(TraceTest, CudaResultAndAvailableMemory) {
    openTrace();
    // A result line is followed by an empty line, for success and failure alike. Result 0 counts
    // as success, and other results put the runtime's own error text after the label.
    EXPECT_EQ(linesOf([] { traceCudaResult("kernel", 0); }), "\tkernel: cudaSuccess\n\n");
    EXPECT_EQ(linesOf([] { traceCudaResult("kernel", gpurt::ErrorInvalidConfiguration); }),
              std::string("\tkernel failure: ") + gpurt::getErrorString(gpurt::ErrorInvalidConfiguration) +
                  "\n\n");

    // Puts the runtime into a known state, so that settings left by another test cannot change the
    // figures or make the query fail.
    gpurt::control::reset();
    size_t freeBytes = 0, total = 0;
    ASSERT_EQ(gpurt::memGetInfo(&freeBytes, &total), gpurt::Success);
    // The printer asks the runtime again and must get the same figure, so nothing may be allocated
    // between the two queries. The shift by 10 turns bytes into whole KB and rounds down: 2047
    // bytes would print as 1.
    EXPECT_EQ(linesOf([] { traceAvailableMemory(); }),
              "\tavailable memory (CUDA), KB: " + std::to_string(freeBytes >> 10) + "\n");
    // Makes the query inside the printer fail. The line then takes the same failure form as
    // traceCudaResult, empty line included, and shows no number.
    gpurt::control::failCall(gpurt::control::Call::MemGetInfo, 1, gpurt::ErrorInitializationError);
    EXPECT_EQ(linesOf([] { traceAvailableMemory(); }),
              std::string("\tavailable memory (CUDA), KB failure: ") +
                  gpurt::getErrorString(gpurt::ErrorInitializationError) + "\n\n");
    // Clears the injected failure setting before other tests use the runtime.
    gpurt::control::reset();
}

// A record printer writes the type name with one tab and its fields with two. For a null record it
// writes a single line ending in NULL and reads no field.
TEST_F(TraceTest, RecordTexts) {
    openTrace();
    orvaGaussianFilter_t g{1.5};
    EXPECT_EQ(linesOf([&] { traceGaussianFilter(&g); }), "\torvaGaussianFilter_t:\n\t\tsigma: 1.500\n");
    EXPECT_EQ(linesOf([] { traceGaussianFilter(nullptr); }), "\torvaGaussianFilter_t: NULL\n");

    orvaColumnFilter_t c{-3};
    EXPECT_EQ(linesOf([&] { traceColumnFilter(&c); }), "\torvaColumnFilter_t:\n\t\tcolumn offset: -3\n");

    // Three different sizes and operations, so that a field printed under the wrong label shows
    // up.
    orvaHsvLut3D_t hsv{};
    hsv.dimH = 10;
    hsv.dimS = 11;
    hsv.dimV = 12;
    hsv.operationH = ORVA_OP_ADD;
    hsv.operationS = ORVA_OP_MULTIPLY;
    // 3 lies outside the named operations. The line keeps its label but has nothing after it,
    // unlike the enumeration printers, which fall back to the code.
    hsv.operationV = static_cast<orvaColorSaturationOperationType_t>(3);
    EXPECT_EQ(linesOf([&] { traceHsvLut3D(&hsv); }),
              "\torvaHsvLut3D_t:\n\t\tdimH: 10\n\t\toperationH: ORVA_OP_ADD\n\t\tdimS: 11\n"
              "\t\toperationS: ORVA_OP_MULTIPLY\n\t\tdimV nn: 12\n\t\toperationV: \n");

    orvaRGBLut_3D_t rgb{};
    rgb.size1D = 33;
    EXPECT_EQ(linesOf([&] { traceRGBLut_3D(&rgb); }), "\torvaRGBLut_3D_t:\n\t\tsize1D: 33\n");

    // Left without values on purpose of the test's shape: the printer shows only the address of a
    // matrix and does not read its elements. A null matrix pointer prints as (nil) and does not
    // make the record count as null.
    int8_t shift[4];
    orvaMad_t mad{shift, nullptr};
    EXPECT_EQ(linesOf([&] { traceMad(&mad); }), "\torvaMad_t:\n\t\tblack shift matrix pointer: " +
                                                    pointerText(shift) +
                                                    "\n\t\tcorrection matrix pointer: (nil)\n");
    // The cast selects the overload; a bare nullptr would fit both record types and not compile.
    // The type name in the text shows which one ran.
    EXPECT_EQ(linesOf([] { traceMad(static_cast<const orvaMad16_t*>(nullptr)); }), "\torvaMad16_t: NULL\n");

    // The pattern line of this record has one tab, while the white balance record below prints its
    // pattern with two.
    orvaBayerBlackShift_t bs{{1.0f, 2.5f, -0.125f}, ORVA_BAYER_GRBG};
    EXPECT_EQ(linesOf([&] { traceBayerBlackShift(&bs); }),
              "\torvaBayerBlackShift_t:\n\t\tblack shift coefficients: (1.000, 2.500, -0.125)\n"
              "\tbayer pattern: GRBG\n");

    // Twelve coefficients in row order, four to a line. The uneven values 0.5 and -2 end the first
    // and third rows, so a swap of rows and columns would be seen. The first row shares its line
    // with the label.
    orvaBaseColorCorrection_t cc{{1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, -2}, {4095, 4000, 100}};
    EXPECT_EQ(linesOf([&] { traceBaseColorCorrection(&cc); }),
              "\torvaBaseColorCorrection_t:\n\t\twhite level: 4095 4000 100\n"
              "\t\tmatrix:\t\t\t1.000 0.000 0.000 0.500\n"
              "\t\t\t0.000 1.000 0.000 0.000\n"
              "\t\t\t0.000 0.000 1.000 -2.000\n");

    // R and B differ, so swapping them would change the text. The values are given in the order
    // they are printed: R, G1, G2, B.
    orvaWhiteBalance_t wb{1.5f, 1.0f, 1.0f, 2.25f, ORVA_BAYER_RGGB};
    EXPECT_EQ(linesOf([&] { traceWhiteBalance(&wb); }),
              "\torvaWhiteBalance_t:\n\t\tR: 1.500\n\t\tG1: 1.000\n\t\tG2: 1.000\n\t\tB: 2.250\n"
              "\t\tbayer pattern: RGGB\n");

    orvaBinning_t bin{ORVA_BINNING_MODE_AVERAGE, 2, 2};
    EXPECT_EQ(linesOf([&] { traceBinning(&bin); }),
              "\torvaBinning_t:\n\t\tBinning mode: average\n\t\tBinning factor X: : 2\n"
              "\t\tBinning factor Y: : 2\n");
    EXPECT_EQ(linesOf([] { traceBinning(nullptr); }), "\torvaBinning_t: NULL\n");

    orvaBitDepthConverter_t bd{12};
    EXPECT_EQ(linesOf([&] { traceBitDepthConverter(&bd); }),
              "\torvaBitDepthConverter_t:\n\t\tbits per channel: 12\n");
    orvaSelectChannel_t sc{ORVA_CHANNEL_G};
    EXPECT_EQ(linesOf([&] { traceSelectChannel(&sc); }), "\torvaSelectChannel_t:\n\t\tSelected channel:: G\n");
    orvaRgbToGrayscale_t rg{0.299f, 0.587f, 0.114f};
    EXPECT_EQ(linesOf([&] { traceRgbToGrayscale(&rg); }),
              "\torvaRgbToGrayscale_t:\n\t\tCoefficient R:: 0.299\n\t\tCoefficient G:: 0.587\n"
              "\t\tCoefficient B:: 0.114\n");

    orvaExportParameters_t ep{ORVA_EXPORT_CONVERT_BGR};
    EXPECT_EQ(linesOf([&] { traceExportParameters(&ep); }), "\torvaExportParameters_t:\n\t\tconvert: BGR\n");
    EXPECT_EQ(linesOf([] { traceExportParameters(nullptr); }), "\torvaExportParameters_t: NULL\n");

    // Four bytes are enough for a described plane of 1920 x 1080, because the printer shows the
    // address and sizes without reading pixels. Width, pitch and height all differ, so a mix-up
    // would be visible.
    uint8_t plane[4];
    orvaChannelDescriptor_t d{plane, 1920, 2048, 1080};
    EXPECT_EQ(linesOf([&] { traceChannelDescriptor("source Y", &d); }),
              "\tsource Y:\n\t\tdata: " + pointerText(plane) +
                  "\n\t\twidth: 1920\n\t\tpitch: 2048\n\t\theight: 1080\n");
    // The title is the caller's label, not the type name, also for a null descriptor, so the
    // planes of one call can be told apart.
    EXPECT_EQ(linesOf([] { traceChannelDescriptor("destination U", nullptr); }), "\tdestination U: NULL\n");

    // The width 0x80000001 does not fit a signed 32-bit integer and must print as 2147483649. In
    // each line the number after the @ comes from a different member: the pitch 512 in the first,
    // the depth 3 in the second.
    TraceMemcpy3DParms m{{nullptr, 512, 100, 50}, {0x80000001ull, 20, 3}};
    EXPECT_EQ(linesOf([&] { traceMemcpy3DParms(&m); }),
              "\tcudaMemcpy3DParms:\n\t\tsource pointer: 100 x 50 @ 512\n\t\tsize: 2147483649 x 20 @ 3\n");
}

TEST_F(TraceTest, JpegRecordTexts) {
    openTrace();
    orvaJpegQuantState_t q;
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 64; ++i) q.table[t][i] = static_cast<uint16_t>(t * 100 + i);
    std::string expected = "\torvaJpegQuantState_t:\n";
    for (int t = 0; t < 4; ++t) {
        // A table is a title line and one line with its 64 values. Each value brings its own
        // leading tab, so that line begins with three tabs and has none at its end.
        expected += "\t\ttable[" + std::to_string(t) + "]\n\t\t";
        for (int i = 0; i < 64; ++i) expected += "\t" + std::to_string(t * 100 + i);
        expected += "\n";
    }
    EXPECT_EQ(linesOf([&] { traceJpegQuantState(&q); }), expected);

    // The braces zero the fields that are not set below, so no printed value is left to chance.
    orvaJfifInfo_t info{};
    uint8_t bytes[8];
    info.jpegFmt = ORVA_JPEG_420;
    info.h_Bytestream = bytes;
    // Far more than the eight bytes of the array: the printer shows the pointer and this number
    // and does not read the stream.
    info.bytestreamSize = 12345;
    info.width = 640;
    info.height = 480;
    info.restartInterval = 5;
    EXPECT_EQ(linesOf([&] { traceJfifInfo(&info); }),
              "\torvaJfifInfo_t:\n\t\tJPEG format: 420\n\t\tbytestream pointer: " + pointerText(bytes) +
                  "\n\t\tbytestream size: 12345\n\t\twidth: 640\n\t\theight: 480\n\t\trestart interval: 5\n");
    orvaJfifInfoAsync_t ainfo{};
    // The format is a plain integer in this record, so a value without a name can be stored and
    // must print as a code. The stream size is not set and prints the 0 from the braces.
    ainfo.jpegFmt = 7;
    ainfo.d_Bytestream = nullptr;
    ainfo.width = 8;
    ainfo.height = 16;
    EXPECT_EQ(linesOf([&] { traceJfifInfoAsync(&ainfo); }),
              "\torvaJfifInfoAsync_t:\n\t\tJPEG format: code = 7\n\t\tbytestream pointer: (nil)\n"
              "\t\tbytestream size: 0\n\t\twidth: 8\n\t\theight: 16\n\t\trestart interval: 0\n");
    EXPECT_EQ(linesOf([] { traceJfifInfo(nullptr); }), "\torvaJfifInfo_t: NULL\n");
}

TEST_F(TraceTest, LutDumpRule) {
    openTrace();
    // Static storage keeps the large tables of this test off the stack and starts them at zero.
    static orvaLut_8_t lut8;
    // Falling values differ from their index, so printing the index by mistake would be noticed.
    for (int i = 0; i < 256; ++i) lut8.lut[i] = static_cast<uint8_t>(255 - i);
    // With dumping off a table leaves no trace, not even its title line. A null table is still
    // reported, since that tells something about the call at the cost of one line.
    EXPECT_EQ(linesOf([&] { traceLut(&lut8); }), "");
    EXPECT_EQ(linesOf([] { traceLut(static_cast<const orvaLut_8_t*>(nullptr)); }), "\torvaLut_8_t: NULL\n");
    static orvaColorSaturation_t sat;
    EXPECT_EQ(linesOf([&] { traceColorSaturation(&sat); }), "");

    orvaTraceEnableLUTDump(true);
    std::string expected = "\torvaLut_8_t:\n";
    for (int i = 0; i < 256; ++i) expected += "\t\t" + std::to_string(255 - i) + "\n";
    EXPECT_EQ(linesOf([&] { traceLut(&lut8); }), expected);
    EXPECT_EQ(linesOf([] { traceLut(static_cast<const orvaLut_16_fr_C_t*>(nullptr)); }),
              "\torvaLut_16_fr_C_t: NULL\n");

    static orvaLut_12_C_t lut12;
    // The three channels follow different rules, so swapped columns are noticed. The largest value
    // is 4095 * 16 = 65520, which still fits 16 bits.
    for (int i = 0; i < 4096; ++i) {
        lut12.lutR[i] = static_cast<uint16_t>(i);
        lut12.lutG[i] = static_cast<uint16_t>(4095 - i);
        lut12.lutB[i] = static_cast<uint16_t>(i * 16);
    }
    expected = "\torvaLut_12_C_t:\n\t\tR\tG\tB\n";
    // Values in a row are separated by spaces, although the column titles above them are separated
    // by tabs.
    for (int i = 0; i < 4096; ++i)
        expected += "\t\t" + std::to_string(i) + " " + std::to_string(4095 - i) + " " + std::to_string(i * 16) + "\n";
    EXPECT_EQ(linesOf([&] { traceLut(&lut12); }), expected);

    static orvaLut_16_fr_t full;
    // Only the last entry is not zero, so the end of the dump shows whether the loop reaches index
    // 65535. A 16-bit counter could not count past that index.
    full.lut[65535] = 65535;
    const std::string dump = linesOf([&] { traceLut(&full); });
    // One title line and 65536 entries. The eight characters compared next are the complete last
    // line: two tabs, five digits and the line end.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 65537);
    EXPECT_EQ(dump.substr(dump.size() - 8), "\t\t65535\n");

    // Each column has its own pattern, and the first one holds the row number, so a row can be
    // recognised in the text.
    for (int i = 0; i < 1024; ++i) {
        sat.Lut[0][i] = static_cast<float>(i);
        sat.Lut[1][i] = 0.5f;
        sat.Lut[2][i] = -1.0f;
    }
    const std::string s = linesOf([&] { traceColorSaturation(&sat); });
    // Forty characters cover the title (24), the column heads (8) and the first value with its
    // tabs (8).
    EXPECT_EQ(s.substr(0, 40), "\torvaColorSaturation_t:\n\t\tH\tS\tL\n\t\t0.000\t");
    // Two heading lines and 1024 rows. The search below then checks the last row with its three
    // columns in order.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1026);
    EXPECT_NE(s.find("\t\t1023.000\t0.500\t-1.000\n"), std::string::npos);
}

TEST_F(TraceTest, FlushModeWritesEachPrinterAsABlock) {
    const std::string p = path("flush.log");
    ASSERT_EQ(orvaTraceCreate(p.c_str()), ORVA_OK);
    // Written before flush mode is turned on; otherwise the waiting header lines would go out
    // together with the first printer's lines.
    traceFlushBlock();  // header block
    orvaTraceEnableFlush(true);
    orvaDeviceSurfaceBuffer s(4, 2, 0);
    traceDeviceSurfaceBuffer("source buffer", &s);
    traceDeviceSurfaceBuffer("destination buffer", nullptr);  // waits for the next flush
    EXPECT_EQ(threadBuffer(), "\tdestination buffer: NULL\n");
    // This printer flushes, and the flush takes the waiting NULL line along, so the two lines
    // share one block and one id line.
    traceParamInt("width", 4);
    orvaJfifInfo_t info{};
    info.jpegFmt = ORVA_JPEG_444;
    traceJfifInfo(&info);
    traceFlushBlock();  // nothing in flush mode
    orvaTraceClose();

    const std::string id = idLine();
    // Five blocks: the surface, the NULL line with the width, then three from the JFIF record.
    // That record splits because the format printer it calls flushes for itself, which cuts the
    // title off before it and the remaining fields after it.
    const std::string expected = "\tsource buffer:\n\t\tpointer: " + pointerText(&s) +
                                 "\n\t\tsurface format: 0\n\t\tpitch alignment: 4\n"
                                 "\t\tmax size: width = 4, height = 2, pitch = 4\n"
                                 "\t\tcurrent size: width = 4, height = 2, pitch = 4\n" + id +
                                 "\tdestination buffer: NULL\n\twidth: 4\n" + id +
                                 "\torvaJfifInfo_t:\n" + id + "\t\tJPEG format: 444\n" + id +
                                 "\t\tbytestream pointer: (nil)\n\t\tbytestream size: 0\n\t\twidth: 0\n"
                                 "\t\theight: 0\n\t\trestart interval: 0\n" + id;
    EXPECT_EQ(afterHeader(readFile(p)), expected);
}

TEST_F(TraceTest, HeaderLinesAreOneBlockEachInFlushMode) {
    const std::string first = openTrace("a.log");
    // The setting is only taken while a file is open, which is why a first file is needed before
    // the one being tested.
    orvaTraceEnableFlush(true);
    orvaTraceClose();
    // Flush mode set while the earlier file was open holds for the next one.
    const std::string p = path("b.log");
    ASSERT_EQ(orvaTraceCreate(p.c_str()), ORVA_OK);
    orvaTraceClose();
    // No flush is called here, so the create itself must have written both lines. Each has its own
    // id line, whereas in deferred mode they share one block.
    EXPECT_EQ(readFile(p), "Product Name: Orvanta Image & Video Processing SDK\n" + idLine() +
                               "Product Version: 0.15.0.0\n" + idLine());
}
