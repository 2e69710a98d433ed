// A camera pipeline through the public interface (import, white balance,
// debayer, flip, crop, histogram, wavelet denoise, Lanczos resize, JPEG
// encode, JPEG decode, export), run once clean and then once for every
// runtime call it makes with that call failing: each run either fails with a
// status or (where the failed call does not matter) gives the clean output,
// leaves no device or page-locked block behind, and the next clean run
// succeeds from its first call.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/orva_test_support.h"
#include "jfif/jfif_parser.h"
#include "jfif/jfif_writer.h"
#include "orvanta_denoise.h"

namespace {

using gpurt::control::Call;

// Counts the runtime calls and kernel launches of one clean pipeline run, then repeats the
// pipeline with one of them failing at a time. runPipeline() turns whatever happens into a
// PipelineRun: the first failing status, its step and the two outputs. runFailing() adds the check
// for blocks left behind, and expectCleanRun() checks that the following run gives the clean
// result again. Arming and counters sit in gpurt::control, outside the fixture, so a case resets
// and arms before its failing run and disarms before the clean one. The numbering relies on the
// pipeline making the same calls in the same order from run to run.
constexpr unsigned kW = 128, kH = 96;      // the raw frame
constexpr unsigned kCW = 112, kCH = 80;    // the crop
// 80 * 96 / 112 = 68.57 rounds to 69, and runPipeline() treats another height from the resizer as
// a failure, so a change to the crop or to kRW needs a matching kRH. As 4:2:0 codes blocks of 16 x
// 16 pixels, 69 lines also leave the last block row partly filled.
constexpr unsigned kRW = 96, kRH = 69;     // the crop resized (aspect kept): what is encoded

std::vector<uint8_t> bayerFrame() {
    // Built from x and y alone, so the runs get the same bytes and their outputs can be compared
    // for equality. Sums past 255 wrap: x = 40, y = 0 gives 280 & 0xFF = 24.
    std::vector<uint8_t> f(kW * kH);
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x) f[y * kW + x] = static_cast<uint8_t>((x * 7 + y * 3 + (x * y) % 13) & 0xFF);
    return f;
}

struct PipelineRun {
    orvaStatus_t status = ORVA_OK;  // the first failure, or OK
    std::string step;               // where it failed
    std::vector<uint8_t> rgb;       // decoded and exported frame
    std::vector<unsigned> histogram;
};

// Every component is destroyed whatever happened; the first failing status
// is the run's.
PipelineRun runPipeline(const std::vector<uint8_t>& frame) {
    PipelineRun r;
    // Later failures, such as a destroy that fails after a failed transform, do not replace the
    // first one. The return value speaks for this call alone, not for the run, so the body can
    // stop on it.
    auto step = [&](orvaStatus_t s, const char* what) {
        if (s != ORVA_OK && r.status == ORVA_OK) {
            r.status = s;
            r.step = what;
        }
        return s == ORVA_OK;
    };
    orvaImportFromHostHandle_t importer = nullptr;
    orvaImageFiltersHandle_t balance = nullptr;
    orvaDebayerHandle_t debayer = nullptr;
    orvaAffineHandle_t flip = nullptr;
    orvaCropHandle_t crop = nullptr;
    orvaHistogramHandle_t histogram = nullptr;
    orvaDenoiseHandle_t denoise = nullptr;
    orvaResizerHandle_t resizer = nullptr;
    orvaJpegEncoderHandle_t encoder = nullptr;
    orvaJpegDecoderHandle_t decoder = nullptr;
    orvaExportToHostHandle_t exporter = nullptr;
    orvaDeviceSurfaceBufferHandle_t raw = nullptr, balanced = nullptr, rgb = nullptr, flipped = nullptr,
                                    cropped = nullptr, clean = nullptr, resized = nullptr, decoded = nullptr;
    std::vector<uint8_t> stream(ORVA_JPEG_MAX_BYTESTREAM_SIZE(kRW, kRH));
    std::vector<uint8_t> file;

    // The inner lambda lets a failing step leave with return while control still reaches the
    // destroy calls below it.
    [&] {
        if (!step(orvaImportFromHostCreate(&importer, ORVA_I8, kW, kH, &raw), "import create")) return;
        if (!step(orvaImportFromHostCopy(importer, frame.data(), kW, kW, kH), "import copy")) return;
        orvaWhiteBalance_t gains{1.25f, 1.0f, 1.0f, 1.5f, ORVA_BAYER_RGGB};
        if (!step(orvaImageFilterCreate(&balance, ORVA_WHITE_BALANCE, &gains, kW, kH, raw, &balanced),
                  "white balance create"))
            return;
        if (!step(orvaImageFiltersTransform(balance, nullptr, kW, kH), "white balance")) return;
        if (!step(orvaDebayerCreate(&debayer, ORVA_HQLI, kW, kH, balanced, &rgb), "debayer create")) return;
        if (!step(orvaDebayerTransform(debayer, ORVA_BAYER_RGGB, kW, kH), "debayer")) return;
        if (!step(orvaAffineCreate(&flip, ORVA_AFFINE_FLIP, kW, kH, rgb, &flipped), "flip create")) return;
        if (!step(orvaAffineTransform(flip, ORVA_AFFINE_FLIP, kW, kH), "flip")) return;
        if (!step(orvaCropCreate(&crop, kW, kH, kCW, kCH, flipped, &cropped), "crop create")) return;
        if (!step(orvaCropTransform(crop, kW, kH, 8, 6, kCW, kCH), "crop")) return;
        if (!step(orvaHistogramCreate(&histogram, ORVA_HISTOGRAM_COMMON, nullptr, 256, kCW, kCH, cropped),
                  "histogram create"))
            return;
        // Three channels of 256 bins. The histogram is taken from the crop, ahead of the denoiser
        // and JPEG, so it can show a difference that rgb does not.
        r.histogram.assign(3 * 256, 0);
        if (!step(orvaHistogramCalculate(histogram, nullptr, 0, 0, kCW, kCH, r.histogram.data()), "histogram"))
            return;
        denoise_static_parameters_t wavelet{ORVA_THRESHOLD_FUNCTION_SOFT, ORVA_WAVELET_CDF97};
        if (!step(orvaDenoiseCreate(&denoise, ORVA_RGB8, &wavelet, kCW, kCH, cropped, &clean), "denoise create"))
            return;
        denoise_parameters_t shrink{};
        shrink.levels = 3;
        // k runs over the three entries inside a level, not over the levels: thresholdsPerLevel is
        // filled for its whole length, so changing shrink.levels needs no change here.
        for (int k = 0; k < 3; ++k) {
            shrink.gain[k] = 1.0f;
            shrink.threshold[k] = 6.0f;
            for (auto& level : shrink.thresholdsPerLevel) level[k] = 1.0f;
        }
        if (!step(orvaDenoiseTransform(denoise, &shrink, kCW, kCH), "denoise")) return;
        if (!step(orvaResizerCreate(&resizer, kCW, kCH, kRW, kRH, 2.0, 0.0f, 0.0f, clean, &resized), "resizer create"))
            return;
        unsigned resizedHeight = 0;
        if (!step(orvaResizerTransform(resizer, ORVA_LANCZOS, kCW, kCH, kRW, &resizedHeight), "resize")) return;
        // A wrong height with an OK status is made a failure of the run, since the encoder,
        // decoder and export buffer are sized with kRH.
        if (resizedHeight != kRH) {
            step(ORVA_INTERNAL_ERROR, "resize height");
            return;
        }
        if (!step(orvaJpegEncoderCreate(&encoder, kRW, kRH, resized), "encoder create")) return;
        orvaJfifInfo_t info;
        std::memset(&info, 0, sizeof info);
        info.jpegFmt = ORVA_JPEG_420;
        info.h_Bytestream = stream.data();
        info.width = kRW;
        info.height = kRH;
        if (!step(orvaJpegEncode(encoder, 90, &info), "encode")) return;
        file = jfif::writeFile(info);
        orvaJfifInfo_t parsed;
        if (!step(jfif::parseFile(file.data(), file.size(), &parsed), "parse")) return;
        if (!step(orvaJpegDecoderCreate(&decoder, ORVA_RGB8, kRW, kRH, true, &decoded), "decoder create")) return;
        if (!step(orvaJpegDecode(decoder, &parsed), "decode")) return;
        orvaSurfaceFormat_t fmt;
        if (!step(orvaExportToHostCreate(&exporter, &fmt, decoded), "export create")) return;
        r.rgb.assign(size_t(kRW) * kRH * 3, 0);
        if (!step(orvaExportToHostCopy(exporter, r.rgb.data(), kRW, kRW * 3, kRH, nullptr), "export copy")) return;
    }();
    // Reverse order of creation, so a component goes before the one whose surface it reads. A null
    // handle means the create was not reached or gave none, and its destroy is skipped. A failing
    // destroy counts too: if the run was OK so far, it becomes the run's status.
    if (exporter) step(orvaExportToHostDestroy(exporter), "export destroy");
    if (decoder) step(orvaJpegDecoderDestroy(decoder), "decoder destroy");
    if (encoder) step(orvaJpegEncoderDestroy(encoder), "encoder destroy");
    if (resizer) step(orvaResizerDestroy(resizer), "resizer destroy");
    if (denoise) step(orvaDenoiseDestroy(denoise), "denoise destroy");
    if (histogram) step(orvaHistogramDestroy(histogram), "histogram destroy");
    if (crop) step(orvaCropDestroy(crop), "crop destroy");
    if (flip) step(orvaAffineDestroy(flip), "flip destroy");
    if (debayer) step(orvaDebayerDestroy(debayer), "debayer destroy");
    if (balance) step(orvaImageFiltersDestroy(balance), "white balance destroy");
    if (importer) step(orvaImportFromHostDestroy(importer), "import destroy");
    return r;
}

struct Kind {
    const char* name;
    Call call;
    gpurt::Error error;
};

// The calls whose failure a camera application can meet: allocations,
// copies, events and synchronisations.  (A failed free leaves its block
// allocated, as on the device, so frees are covered by their own tests.)
const Kind kKinds[] = {
    {"Malloc", Call::Malloc, gpurt::ErrorMemoryAllocation},
    {"HostAlloc", Call::HostAlloc, gpurt::ErrorMemoryAllocation},
    {"Memcpy", Call::Memcpy, gpurt::ErrorInvalidValue},
    {"Memset", Call::Memset, gpurt::ErrorInvalidValue},
    {"MemGetInfo", Call::MemGetInfo, gpurt::ErrorInvalidValue},
    {"EventCreate", Call::EventCreate, gpurt::ErrorMemoryAllocation},
    {"EventRecord", Call::EventRecord, gpurt::ErrorInvalidResourceHandle},
    {"EventSynchronize", Call::EventSynchronize, gpurt::ErrorLaunchFailure},
    {"EventDestroy", Call::EventDestroy, gpurt::ErrorInvalidResourceHandle},
    {"StreamSynchronize", Call::StreamSynchronize, gpurt::ErrorLaunchFailure},
    {"DeviceSynchronize", Call::DeviceSynchronize, gpurt::ErrorLaunchFailure},
};

class FaultSweep : public orvatest::DeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        orvatest::DeviceTest::SetUp();
        ASSERT_EQ(orvaInit(1, false), ORVA_OK);
        void* sdk = nullptr;
        ASSERT_EQ(orvaGetSdkParametersHandle(&sdk), ORVA_OK);
        ASSERT_EQ(orvaDenoiseLibraryInit(sdk), ORVA_OK);
        // The trace capture is made after the library is initialised and dropped before the base
        // TearDown(), so it lives wholly inside the device test's own set-up and tear-down.
        if (GetParam()) trace_ = std::make_unique<orvatest::TraceCapture>("sweep");
    }
    void TearDown() override {
        trace_.reset();
        orvatest::DeviceTest::TearDown();
    }

    // The clean run after a failed one: everything succeeds, same output.
    void expectCleanRun(const PipelineRun& clean, const std::string& what) {
        const PipelineRun again = runPipeline(frame_);
        EXPECT_EQ(again.status, ORVA_OK) << what << ": the next run failed at " << again.step;
        EXPECT_TRUE(again.rgb == clean.rgb && again.histogram == clean.histogram)
            << what << ": the next run's output differs";
    }

    // Runs the pipeline with one call armed to fail; what it left behind is
    // measured against the blocks live before it, so one leak is reported
    // by its own case only.
    PipelineRun runFailing(const std::string& what) {
        const size_t devices = gpurt::control::liveDeviceAllocations();
        const size_t pinned = gpurt::control::livePinnedBlocks();
        PipelineRun r = runPipeline(frame_);
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), devices) << what << " (failed at " << r.step << ")";
        EXPECT_EQ(gpurt::control::livePinnedBlocks(), pinned) << what << " (failed at " << r.step << ")";
        return r;
    }

    std::vector<uint8_t> frame_ = bayerFrame();
    std::unique_ptr<orvatest::TraceCapture> trace_;
};

TEST_P(FaultSweep, EveryFailingCallIsReportedOnceAndCleansUp) {
    gpurt::control::reset();
    const PipelineRun clean = runPipeline(frame_);
    ASSERT_EQ(clean.status, ORVA_OK) << clean.step;
    ASSERT_EQ(clean.rgb.size(), size_t(kRW) * kRH * 3);
    unsigned long long counts[std::size(kKinds)];
    for (size_t k = 0; k < std::size(kKinds); ++k) counts[k] = gpurt::control::callCount(kKinds[k].call);
    const unsigned long long launches = gpurt::control::launchCount();
    // With no calls to fail, the loops below would pass having tested nothing. Index 0 is Malloc,
    // so that entry has to stay first in kKinds; another kind with a count of 0 is simply passed
    // over.
    ASSERT_GT(counts[0], 0u);
    ASSERT_GT(launches, 0u);

    for (size_t k = 0; k < std::size(kKinds); ++k) {
        // n starts at 1, as 0 disarms. A kind called 5 times costs 10 pipeline runs here, one
        // failing and one clean per n, and the whole test runs twice, untraced and traced.
        for (unsigned long long n = 1; n <= counts[k]; ++n) {
            const std::string what = std::string(kKinds[k].name) + " #" + std::to_string(n);
            // Call numbering starts again after the reset, so n picks the call that was the n-th
            // of its kind in the clean run.
            gpurt::control::reset();
            gpurt::control::failCall(kKinds[k].call, static_cast<int>(n), kKinds[k].error);
            const PipelineRun r = runFailing(what);
            // Both outcomes are allowed for a failed call, but OK has a condition: the pixels and
            // the histogram must then equal those of the clean run.
            if (r.status == ORVA_OK) {
                EXPECT_TRUE(r.rgb == clean.rgb && r.histogram == clean.histogram) << what << ": OK with other output";
            }
            // Disarmed only: the thread's runtime state stays as the failure left it.
            gpurt::control::failCall(kKinds[k].call, 0, gpurt::Success);
            expectCleanRun(clean, what);
        }
    }
    // Launches have a loop of their own because the rule is stricter: a kernel that did not run
    // has not produced its output, so an OK status is refused whatever the output looks like.
    for (unsigned long long n = 1; n <= launches; ++n) {
        const std::string what = "launch #" + std::to_string(n);
        gpurt::control::reset();
        gpurt::control::failLaunch(static_cast<int>(n), gpurt::ErrorLaunchFailure);
        const PipelineRun r = runFailing(what);
        EXPECT_NE(r.status, ORVA_OK) << what << ": a failed launch was not reported";
        gpurt::control::failLaunch(0, gpurt::Success);
        expectCleanRun(clean, what);
    }
}

// The suffix ends the test's full name, as in
// TraceOffAndOn/FaultSweep.EveryFailingCallIsReportedOnceAndCleansUp/traced, so a gtest filter can
// pick one variant.
INSTANTIATE_TEST_SUITE_P(TraceOffAndOn, FaultSweep, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "traced" : "untraced"; });

// Running out of device memory in one create does not make the thread's
// next create fail.
using Recovery = orvatest::DeviceTest;

TEST_F(Recovery, OutOfMemoryCreateThenAValidCreateSucceeds) {
    // 64 MiB is 67,108,864 bytes, while 8000 x 8000 pixels of 4 bytes need 256,000,000, so the
    // first create has to fail. The limit stays in force for the decoder, whose 64 x 64 RGB image
    // takes 12,288 bytes before padding.
    gpurt::control::setMemoryCapacity(size_t(64) << 20);
    orvaImportFromHostHandle_t big = nullptr;
    orvaDeviceSurfaceBufferHandle_t bigSurface = nullptr;
    EXPECT_EQ(orvaImportFromHostCreate(&big, ORVA_BGRX8, 8000, 8000, &bigSurface), ORVA_INSUFFICIENT_DEVICE_MEMORY);
    orvaJpegDecoderHandle_t decoder = nullptr;
    orvaDeviceSurfaceBufferHandle_t decoded = nullptr;
    EXPECT_EQ(orvaJpegDecoderCreate(&decoder, ORVA_RGB8, 64, 64, true, &decoded), ORVA_OK);
    if (decoder) {
        EXPECT_EQ(orvaJpegDecoderDestroy(decoder), ORVA_OK);
    }
}

}  // namespace
