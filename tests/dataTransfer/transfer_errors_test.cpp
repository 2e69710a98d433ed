// Refusals of the data-transfer calls with their statuses and trace lines,
// handle checks, and runtime failures injected into copies, launches and the
// allocation.
#include <algorithm>
#include <cstring>

#include "transfer_fixture.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Formats without an import (10 to 12), the planar formats whose rows never
// fit their plane pitch (13, 14) and unknown codes are refused at Create.
TEST_F(TransferTest, ImportCreateRefusesUnsupportedFormats) {
    struct Case {
        uint32_t format;
        const char* line;
    };
    const Case cases[] = {
        {10, "\tUnsupported surface format: CrCbY\n"},   {11, "\tUnsupported surface format: YCbCr\n"},
        {12, "\tUnsupported surface format: code = 12\n"}, {13, "\tUnsupported surface format: code = 13\n"},
        {14, "\tUnsupported surface format: code = 14\n"}, {15, "\tUnsupported surface format: code = 15\n"},
        {200, "\tUnsupported surface format: code = 200\n"},
    };
    for (const Case& c : cases) {
        for (bool host : {true, false}) {
            TraceCapture trace;
            orvaDeviceSurfaceBufferHandle_t dst = nullptr;
            orvaStatus_t st;
            void* handle = nullptr;
            if (host)
                st = orvaImportFromHostCreate(reinterpret_cast<orvaImportFromHostHandle_t*>(&handle),
                                              orvaSurfaceFormat_t(c.format), 16, 16, &dst);
            else
                st = orvaImportFromDeviceCreate(reinterpret_cast<orvaImportFromDeviceHandle_t*>(&handle),
                                                orvaSurfaceFormat_t(c.format), 16, 16, &dst);
            EXPECT_EQ(st, ORVA_UNSUPPORTED_SURFACE) << c.format;
            EXPECT_EQ(handle, nullptr);
            EXPECT_EQ(dst, nullptr);
            const std::string text = trace.text();
            EXPECT_TRUE(contains(text, std::string(c.line) + "\tStatus: ORVA_UNSUPPORTED_SURFACE\n")) << text;
        }
    }
}

// Maxima of 65536 and more, and plans whose bytes do not fit the 32-bit
// allocation size, are refused at Create without any allocation.
TEST_F(TransferTest, ImportCreateRefusesOversizedPlans) {
    struct Case {
        uint32_t format, maxWidth, maxHeight;
    };
    const Case cases[] = {
        {ORVA_I8, 65536, 16},
        {ORVA_I8, 16, 65536},
        {ORVA_RGB8, 65535, 21846},   // 196608 x 21846 bytes: just above 4 GiB
        {ORVA_RGB16, 65535, 10922},  // staging and planes each fit, together not
        {ORVA_BGRX8, 65535, 16385},
    };
    for (const Case& c : cases) {
        orvaImportFromHostHandle_t handle = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        EXPECT_EQ(orvaImportFromHostCreate(&handle, orvaSurfaceFormat_t(c.format), c.maxWidth, c.maxHeight, &dst),
                  ORVA_INVALID_SIZE)
            << c.format << " " << c.maxWidth << " x " << c.maxHeight;
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), 0u);
    }
    // The largest maxima themselves are accepted.
    orvaImportFromDeviceHandle_t handle = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaImportFromDeviceCreate(&handle, ORVA_I8, 65535, 2, &dst), ORVA_OK);
    EXPECT_EQ(orvaImportFromDeviceDestroy(handle), ORVA_OK);
}

// A Copy that cannot be done whole changes nothing: neither the surface's
// pixels nor its current size.
TEST_F(TransferTest, ImportCopyRefusalsLeaveTheSurfaceUnchanged) {
    const uint32_t maxW = 20, maxH = 6;
    orvaImportFromHostHandle_t importer = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaImportFromHostCreate(&importer, ORVA_RGB16, maxW, maxH, &dst), ORVA_OK);
    const HostImage first = HostImage::random(6 * 10, 6 * 10, 4, 1);
    ASSERT_EQ(orvaImportFromHostCopy(importer, first.bytes.data(), 10, first.pitch, 4), ORVA_OK);
    std::vector<HostImage> before;
    for (int p = 0; p < 3; ++p) before.push_back(readSurface(dst, p));

    const HostImage big = HostImage::random(6 * (maxW + 1), 6 * (maxW + 1), maxH + 1, 2);
    struct Case {
        uint32_t width, pitch, height;
        orvaStatus_t status;
    };
    const Case cases[] = {
        {maxW + 1, 6 * (maxW + 1), maxH, ORVA_INVALID_SIZE},
        {maxW, 6 * maxW, maxH + 1, ORVA_INVALID_SIZE},
        {maxW, 6 * maxW - 1, maxH, ORVA_EXECUTION_FAILURE},  // pitch narrower than the rows
        {1, 0, 1, ORVA_EXECUTION_FAILURE},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        EXPECT_EQ(orvaImportFromHostCopy(importer, big.bytes.data(), c.width, c.pitch, c.height), c.status);
        EXPECT_EQ(dst->width, 10u);
        EXPECT_EQ(dst->height, 4u);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(readSurface(dst, p).bytes, before[p].bytes);
        const std::string text = trace.text();
        EXPECT_TRUE(contains(text, c.status == ORVA_INVALID_SIZE ? "\tStatus: ORVA_INVALID_SIZE\n"
                                                                 : "\tStatus: ORVA_EXECUTION_FAILURE\n"));
    }
    EXPECT_EQ(orvaImportFromHostDestroy(importer), ORVA_OK);
}

// Export: unsupported sources, size mismatches, narrow pitches and
// ChangeSrcBuffer mismatches, each with its status and message line.
TEST_F(TransferTest, ExportRefusals) {
    for (uint32_t format = 9; format <= 12; ++format) {
        orvaDeviceSurfaceBuffer source(8, 4, format);
        TraceCapture trace;
        orvaExportToHostHandle_t exporter = nullptr;
        orvaSurfaceFormat_t fmt = ORVA_I8;
        EXPECT_EQ(orvaExportToHostCreate(&exporter, &fmt, &source), ORVA_UNSUPPORTED_SURFACE);
        EXPECT_EQ(exporter, nullptr);
        EXPECT_TRUE(contains(trace.text(), "\tUnsupported surface format: "));
    }

    orvaImportFromDeviceHandle_t importer = nullptr, other = nullptr;
    orvaDeviceSurfaceBufferHandle_t surface = nullptr, otherSurface = nullptr;
    ASSERT_EQ(orvaImportFromDeviceCreate(&importer, ORVA_RGB8, 8, 4, &surface), ORVA_OK);
    ASSERT_EQ(orvaImportFromDeviceCreate(&other, ORVA_RGB8, 8, 4, &otherSurface), ORVA_OK);
    orvaExportToHostHandle_t exporter = nullptr;
    orvaSurfaceFormat_t fmt;
    ASSERT_EQ(orvaExportToHostCreate(&exporter, &fmt, surface), ORVA_OK);

    std::vector<uint8_t> out(24 * 5, 0xCD);
    struct CopyCase {
        uint32_t width, pitch, height;
        orvaStatus_t status;
        const char* line;
    };
    const CopyCase copies[] = {
        {7, 24, 4, ORVA_INVALID_SIZE, "Input width does not match surface width\n"},
        {8, 24, 3, ORVA_INVALID_SIZE, "Input height does not match surface height\n"},
        // Refused as the two-dimensional copy itself refuses it.
        {8, 23, 4, ORVA_EXECUTION_FAILURE,
         "\tStatus: ORVA_EXECUTION_FAILURE\n\tCuda Error: 12\n\tFunc Name: cudaMemcpy2DAsync\n"},
    };
    const orvaExportParameters_t bgr{ORVA_EXPORT_CONVERT_BGR};
    for (const CopyCase& c : copies) {
        TraceCapture trace;
        EXPECT_EQ(orvaExportToHostCopy(exporter, out.data(), c.width, c.pitch, c.height, &bgr), c.status);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xCD; }));
        EXPECT_TRUE(contains(trace.text(), c.line)) << c.line;
    }

    // ChangeSrcBuffer: another maximum size or format is refused and the old
    // source stays attached; an equal shape with another current size is not.
    orvaDeviceSurfaceBuffer wider(9, 4, ORVA_RGB8), taller(8, 5, ORVA_RGB8), gray(8, 4, ORVA_I8);
    struct AttachCase {
        orvaDeviceSurfaceBuffer* surface;
        orvaStatus_t status;
        const char* line;
    };
    const AttachCase attaches[] = {
        {&wider, ORVA_INVALID_SIZE, "Input width does not match surface width\n"},
        {&taller, ORVA_INVALID_SIZE, "Input height does not match surface height\n"},
        {&gray, ORVA_UNSUPPORTED_SURFACE, "\tUnsupported surface format: I8\n"},
        {nullptr, ORVA_INVALID_VALUE, "\tsource buffer: NULL\n"},
    };
    for (const AttachCase& c : attaches) {
        TraceCapture trace;
        EXPECT_EQ(orvaExportToHostChangeSrcBuffer(exporter, c.surface), c.status);
        EXPECT_TRUE(contains(trace.text(), c.line)) << c.line;
    }
    const HostImage pixels = HostImage::random(24, 24, 4, 3);
    DeviceImage devPixels(pixels);
    ASSERT_EQ(orvaImportFromDeviceCopy(other, devPixels.ptr, 5, 24, 2), ORVA_OK);
    std::vector<uint8_t> small(15 * 2);
    EXPECT_EQ(orvaExportToHostCopy(exporter, small.data(), 5, 15, 2, nullptr), ORVA_INVALID_SIZE);  // old source
    ASSERT_EQ(orvaExportToHostChangeSrcBuffer(exporter, otherSurface), ORVA_OK);
    ASSERT_EQ(orvaExportToHostCopy(exporter, small.data(), 5, 15, 2, nullptr), ORVA_OK);
    for (uint32_t r = 0; r < 2; ++r)
        EXPECT_TRUE(std::equal(small.begin() + 15 * r, small.begin() + 15 * (r + 1), pixels.row(r)));

    EXPECT_EQ(orvaExportToHostDestroy(exporter), ORVA_OK);
    EXPECT_EQ(orvaImportFromDeviceDestroy(importer), ORVA_OK);
    EXPECT_EQ(orvaImportFromDeviceDestroy(other), ORVA_OK);
}

// Handles: null, destroyed, and a handle of another kind are refused with 6
// without being used; null out pointers with 7.
TEST_F(TransferTest, HandleChecks) {
    orvaImportFromHostHandle_t importer = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaImportFromHostCreate(&importer, ORVA_I8, 4, 4, &dst), ORVA_OK);
    uint8_t pixels[16] = {};
    unsigned bytes = 0;

    EXPECT_EQ(orvaImportFromHostCopy(nullptr, pixels, 4, 4, 4), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaImportFromHostGetAllocatedGpuMemorySize(nullptr, &bytes), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaImportFromHostGetAllocatedGpuMemorySize(importer, nullptr), ORVA_INVALID_VALUE);
    // An import handle passed to the device import and to the exports.
    auto* asDevice = reinterpret_cast<orvaImportFromDeviceHandle_t>(importer);
    auto* asExport = reinterpret_cast<orvaExportToHostHandle_t>(importer);
    EXPECT_EQ(orvaImportFromDeviceCopy(asDevice, pixels, 4, 4, 4), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaExportToHostCopy(asExport, pixels, 4, 4, 4, nullptr), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaExportToHostDestroy(asExport), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaImportFromHostCopy(importer, pixels, 4, 4, 4), ORVA_OK);

    EXPECT_EQ(orvaImportFromHostCreate(nullptr, ORVA_I8, 4, 4, &dst), ORVA_INVALID_VALUE);
    orvaImportFromHostHandle_t unused = nullptr;
    EXPECT_EQ(orvaImportFromHostCreate(&unused, ORVA_I8, 4, 4, nullptr), ORVA_INVALID_VALUE);
    orvaExportToHostHandle_t exporter = nullptr;
    orvaSurfaceFormat_t fmt;
    EXPECT_EQ(orvaExportToHostCreate(&exporter, &fmt, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaExportToHostCreate(&exporter, nullptr, dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(exporter, nullptr);

    EXPECT_EQ(orvaImportFromHostDestroy(importer), ORVA_OK);
    EXPECT_EQ(orvaImportFromHostDestroy(importer), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaImportFromHostCopy(importer, pixels, 4, 4, 4), ORVA_INVALID_HANDLE);
}

// A failing two-dimensional copy is 13 (the export traces the runtime error
// and the call's name before the status); a failing launch is 14 after the
// kernel's label line; a failing allocation is 4 and leaves no handle.
TEST_F(TransferTest, InjectedRuntimeFailures) {
    const std::string launchFailure = std::string("failure: ") + gpurt::getErrorString(gpurt::ErrorLaunchFailure) + "\n\n";
    struct LaunchCase {
        uint32_t importFormat;
        const char* label;
        bool onExport;
        orvaExportConvert_t convert;
    };
    const LaunchCase launches[] = {
        {ORVA_BGR8, "GPUColorChannelReplace", false, ORVA_EXPORT_CONVERT_NONE},
        {ORVA_BGRX8, "GPUBGRXPacker", false, ORVA_EXPORT_CONVERT_NONE},
        {ORVA_RGB16, "Color channel Splitter", false, ORVA_EXPORT_CONVERT_NONE},
        {ORVA_RGB12, "Color Channel Merger", true, ORVA_EXPORT_CONVERT_NONE},
        {ORVA_RGB8, "GPUColorChannelReplace", true, ORVA_EXPORT_CONVERT_BGR},
    };
    for (const LaunchCase& c : launches) {
        orvaImportFromHostHandle_t importer = nullptr;
        orvaDeviceSurfaceBufferHandle_t surface = nullptr;
        ASSERT_EQ(orvaImportFromHostCreate(&importer, orvaSurfaceFormat_t(c.importFormat), 9, 3, &surface), ORVA_OK);
        const HostImage src = HostImage::random(9 * 8, 9 * 8, 3, 5);
        orvaExportToHostHandle_t exporter = nullptr;
        orvaSurfaceFormat_t fmt;
        ASSERT_EQ(orvaExportToHostCreate(&exporter, &fmt, surface), ORVA_OK);
        std::vector<uint8_t> out(9 * 6 * 3);
        const orvaExportParameters_t params{c.convert};
        TraceCapture trace;
        if (!c.onExport) gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
        EXPECT_EQ(orvaImportFromHostCopy(importer, src.bytes.data(), 9, src.pitch, 3),
                  c.onExport ? ORVA_OK : ORVA_INTERNAL_ERROR);
        if (c.onExport) {
            gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
            EXPECT_EQ(orvaExportToHostCopy(exporter, out.data(), 9, 9 * 6, 3, &params), ORVA_INTERNAL_ERROR);
        }
        const std::string text = trace.text();
        EXPECT_TRUE(contains(text, std::string("\t") + c.label + " " + launchFailure + "\tStatus: ORVA_INTERNAL_ERROR\n"))
            << text;
        EXPECT_EQ(orvaExportToHostDestroy(exporter), ORVA_OK);
        EXPECT_EQ(orvaImportFromHostDestroy(importer), ORVA_OK);
    }

    orvaImportFromDeviceHandle_t importer = nullptr;
    orvaDeviceSurfaceBufferHandle_t surface = nullptr;
    ASSERT_EQ(orvaImportFromDeviceCreate(&importer, ORVA_RGB16, 9, 3, &surface), ORVA_OK);
    const HostImage src = HostImage::random(54, 54, 3, 6);
    DeviceImage devSrc(src);
    gpurt::control::failCall(gpurt::control::Call::Memcpy, 1, gpurt::ErrorInvalidValue);
    EXPECT_EQ(orvaImportFromDeviceCopy(importer, devSrc.ptr, 9, 54, 3), ORVA_EXECUTION_FAILURE);
    ASSERT_EQ(orvaImportFromDeviceCopy(importer, devSrc.ptr, 9, 54, 3), ORVA_OK);

    orvaExportToHostHandle_t exporter = nullptr;
    orvaSurfaceFormat_t fmt;
    ASSERT_EQ(orvaExportToHostCreate(&exporter, &fmt, surface), ORVA_OK);
    std::vector<uint8_t> out(54 * 3);
    struct CopyFault {
        gpurt::control::Call call;
        gpurt::Error error;
        const char* function;
    };
    for (const CopyFault f : {CopyFault{gpurt::control::Call::Memcpy, gpurt::ErrorInvalidValue, "cudaMemcpy2DAsync"},
                              CopyFault{gpurt::control::Call::StreamSynchronize, gpurt::ErrorLaunchFailure,
                                        "cudaStreamSynchronize"}}) {
        TraceCapture trace;
        gpurt::control::failCall(f.call, 1, f.error);
        EXPECT_EQ(orvaExportToHostCopy(exporter, out.data(), 9, 54, 3, nullptr), ORVA_EXECUTION_FAILURE);
        const std::string text = trace.text();
        const std::string expected = "\tStatus: ORVA_EXECUTION_FAILURE\n\tCuda Error: " + std::to_string(int(f.error)) +
                                     "\n\tFunc Name: " + f.function + "\n";
        EXPECT_TRUE(contains(text, expected)) << text;
        EXPECT_TRUE(contains(text, "\tStatus: ORVA_EXECUTION_FAILURE\nthread id: "));
        gpurt::control::reset();
    }
    EXPECT_EQ(orvaExportToHostDestroy(exporter), ORVA_OK);
    EXPECT_EQ(orvaImportFromDeviceDestroy(importer), ORVA_OK);

    gpurt::control::failCall(gpurt::control::Call::Malloc, 1, gpurt::ErrorMemoryAllocation);
    orvaImportFromHostHandle_t failed = nullptr;
    EXPECT_EQ(orvaImportFromHostCreate(&failed, ORVA_I8, 4, 4, &surface), ORVA_INSUFFICIENT_DEVICE_MEMORY);
    EXPECT_EQ(failed, nullptr);
}

// A kernel that faults while running is reported by the Copy itself only
// when the call waits for the device (interface synchronisation).
TEST_F(TransferTest, InterfaceSynchronizationReportsRunningFaults) {
    orvaImportFromHostHandle_t importer = nullptr;
    orvaDeviceSurfaceBufferHandle_t surface = nullptr;
    ASSERT_EQ(orvaImportFromHostCreate(&importer, ORVA_RGB16, 9, 3, &surface), ORVA_OK);
    const HostImage src = HostImage::random(54, 54, 3, 8);
    for (bool wait : {false, true}) {
        ASSERT_EQ(orvaEnableInterfaceSynchronization(wait), ORVA_OK);
        gpurt::control::faultNextKernel();
        EXPECT_EQ(orvaImportFromHostCopy(importer, src.bytes.data(), 9, 54, 3), wait ? ORVA_INTERNAL_ERROR : ORVA_OK);
        gpurt::control::reset();
    }
    ASSERT_EQ(orvaEnableInterfaceSynchronization(false), ORVA_OK);
    EXPECT_EQ(orvaImportFromHostDestroy(importer), ORVA_OK);
}

}  // namespace
