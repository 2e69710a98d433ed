// The histogram's exported calls: refusals at creation and calculation, the
// source change, failures of the device work, memory, the trace lines and
// the launch configuration of the RGB8 common histogram.
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "histogram/histogram_fixture.h"
#include "orvanta_histogram/histogram.h"

namespace histtest {
namespace {

// Drives the histogram library mostly through its exported calls and checks status codes, trace
// text, device memory and launch settings. The usual path is a surface, a handle created on it, a
// calculation into a guarded host buffer and a destroy, with the status compared at each step.
// Most tests walk a table of rows. Two tests also build the internal classes directly, because the
// exported calls used here do not return the launch configuration. The constant below is a
// recognisable non-null handle value: if it survives a refused creation, the call did not write
// its output.
orvaHistogramHandle_t const kUnwritten = reinterpret_cast<orvaHistogramHandle_t>(uintptr_t(0x5A5A5A5A));

// Each row makes one creation call. A refusal must leave the handle variable as it was and keep no
// device memory; an accepted creation must return a new handle that can be destroyed.
TEST_F(HistogramTest, CreateRefusals) {
    struct Row {
        const char* name;
        uint32_t type, format, bins, maxWidth, maxHeight;
        int params;  // 0 none, 1 a Bayer record, 2 a parade record
        // The value goes into both record kinds, and params decides which of the two, if either,
        // is passed. It is a pattern for Bayer rows and a column width for parade rows.
        uint32_t paramValue;
        orvaStatus_t status;
        const char* line;  // expected trace line, or null
    };
    // Limits are tested from both sides: common on 12 bits takes 1536 bins and refuses 1537, and
    // G1G2 on 16 bits takes 3072 and refuses 3073. Rows without a trace line check the status
    // alone. In most refusal rows the other arguments are valid, so the status points to a single
    // cause.
    const Row rows[] = {
        {"4097 bins on 12 bits", 0, ORVA_I12, 4097, 8, 4, 0, 0, ORVA_INVALID_SIZE,
         "Incorrect number of bins was provided for histogram calculation of 12-bit image.\n"},
        {"4096 bins on 12 bits, common", 0, ORVA_I12, 4096, 8, 4, 0, 0, ORVA_INVALID_SIZE, nullptr},
        {"0 bins", 0, ORVA_I16, 0, 8, 4, 0, 0, ORVA_INVALID_SIZE,
         "Incorrect number of bins was provided for histogram calculation of 16-bit image.\n"},
        {"128 bins on 8 bits", 0, ORVA_I8, 128, 8, 4, 0, 0, ORVA_INVALID_SIZE,
         "Incorrect number of bins was provided for histogram calculation of 8-bit image.\n"},
        {"128 bins on RGB8", 0, ORVA_RGB8, 128, 8, 4, 0, 0, ORVA_INVALID_SIZE, nullptr},
        {"128 bins Bayer 8 bits", 1, ORVA_I8, 128, 8, 4, 1, 1, ORVA_INVALID_SIZE, nullptr},
        {"255 bins parade", 3, ORVA_RGB8, 255, 8, 4, 0, 0, ORVA_INVALID_SIZE, nullptr},
        {"1537 bins common 12 bits", 0, ORVA_I12, 1537, 8, 4, 0, 0, ORVA_INVALID_SIZE, nullptr},
        {"1537 bins common 16 bits", 0, ORVA_I16, 1537, 8, 4, 0, 0, ORVA_INVALID_SIZE, nullptr},
        {"3073 bins G1G2", 2, ORVA_I16, 3073, 8, 4, 1, 1, ORVA_INVALID_SIZE, nullptr},
        {"4097 bins Bayer 16 bits", 1, ORVA_I16, 4097, 8, 4, 1, 1, ORVA_INVALID_SIZE, nullptr},
        {"65537 bins on 16 bits", 1, ORVA_I16, 65537, 8, 4, 1, 1, ORVA_INVALID_SIZE, nullptr},
        {"type 5", 5, ORVA_I8, 256, 8, 4, 0, 0, ORVA_UNSUPPORTED_FORMAT, nullptr},
        {"type 4 on a parade source", 4, ORVA_RGB8, 256, 8, 4, 0, 0, ORVA_UNSUPPORTED_FORMAT, nullptr},
        {"parade on 16-bit gray", 3, ORVA_I16, 256, 8, 4, 0, 0, ORVA_UNSUPPORTED_SURFACE, nullptr},
        {"parade on 8-bit gray", 3, ORVA_I8, 256, 8, 4, 0, 0, ORVA_UNSUPPORTED_SURFACE, nullptr},
        {"common on RGB16", 0, ORVA_RGB16, 256, 8, 4, 0, 0, ORVA_UNSUPPORTED_SURFACE, nullptr},
        {"common on 10-bit", 0, ORVA_I10, 256, 8, 4, 0, 0, ORVA_UNSUPPORTED_SURFACE, nullptr},
        {"Bayer on RGB8", 1, ORVA_RGB8, 256, 8, 4, 1, 1, ORVA_UNSUPPORTED_SURFACE, nullptr},
        {"Bayer without record", 1, ORVA_I12, 256, 8, 4, 0, 0, ORVA_INVALID_VALUE,
         "Static Parameters have not to be NULL\n"},
        {"G1G2 without record", 2, ORVA_I8, 256, 8, 4, 0, 0, ORVA_INVALID_VALUE, nullptr},
        {"pattern 0", 2, ORVA_I12, 256, 8, 4, 1, 0, ORVA_INVALID_FORMAT, "Wrong bayer pattern\n"},
        {"65536 wide", 0, ORVA_I8, 256, 65536, 4, 0, 0, ORVA_INVALID_SIZE, "MaxWidth exceeds max component width\n"},
        {"65536 high", 0, ORVA_I8, 256, 4, 65536, 0, 0, ORVA_INVALID_SIZE,
         "MaxHeight exceeds max component height\n"},
        {"width not the source's", 0, ORVA_I8, 256, 9, 4, 0, 0, ORVA_INVALID_VALUE,
         "Input width does not match surface width\n"},
        {"height not the source's", 0, ORVA_I8, 256, 8, 5, 0, 0, ORVA_INVALID_VALUE,
         "Input height does not match surface height\n"},
        {"parade column width 0", 3, ORVA_RGB8, 256, 8, 4, 2, 0, ORVA_INVALID_VALUE, nullptr},
        // Accepted at the limits.
        {"1536 bins common 12 bits", 0, ORVA_I12, 1536, 8, 4, 0, 0, ORVA_OK, nullptr},
        {"3072 bins G1G2", 2, ORVA_I16, 3072, 8, 4, 1, 4, ORVA_OK, nullptr},
        {"4096 bins Bayer 12 bits", 1, ORVA_I12, 4096, 8, 4, 1, 2, ORVA_OK, nullptr},
        {"pattern 5 passes creation", 1, ORVA_I16, 16, 8, 4, 1, 5, ORVA_OK, nullptr},
        {"parade, width 3", 3, ORVA_RGB8, 256, 8, 4, 2, 3, ORVA_OK, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The surface stays 8 x 4 unless a row asks for 65536. The rows with 9 or 5 therefore
        // disagree with their source, while the 65536 rows get a surface just as large and so meet
        // the size limit instead of the mismatch refusal.
        const uint32_t w = r.maxWidth == 65536 ? 65536 : 8, hgt = r.maxHeight == 65536 ? 65536 : 4;
        orvatest::OwnedSurface src(r.format, w, hgt);
        orvaHistogramBayer_t bayer{r.paramValue};
        orvaHistogramParade_t parade{r.paramValue};
        // Zero passes null even for the Bayer types, which is how the rows without a record reach
        // their refusal.
        void* params = r.params == 1 ? static_cast<void*>(&bayer) : r.params == 2 ? static_cast<void*>(&parade)
                                                                                    : nullptr;
        // Counted after the surface exists, so whatever the surface holds on the device is part of
        // the baseline and only the component's own memory can change the number.
        const size_t before = gpurt::control::liveDeviceAllocations();
        orvaHistogramHandle_t h = kUnwritten;
        std::string trace;
        {
            // The capture lives in its own block, and the text is copied out before that block
            // ends so it can be searched afterwards.
            orvatest::TraceCapture capture("histogram");
            EXPECT_EQ(orvaHistogramCreate(&h, orvaHistogramType_t(r.type), params, r.bins, r.maxWidth, r.maxHeight,
                                          src.handle()),
                      r.status);
            trace = capture.text();
        }
        if (r.line) {
            // A substring search: other trace lines may surround the expected one.
            EXPECT_NE(trace.find(r.line), std::string::npos) << trace;
        }
        if (r.status == ORVA_OK) {
            EXPECT_NE(h, kUnwritten);
            EXPECT_EQ(orvaHistogramDestroy(h), ORVA_OK);
        } else {
            // A caller that ignores the status must not find a half-made handle here, so the
            // variable has to keep its old value.
            EXPECT_EQ(h, kUnwritten);
        }
        // Holds on both paths: a refused creation gives back anything it allocated, and Destroy
        // releases the allocation of an accepted one.
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
    }
}

// Null pointers in each position of the calls. The refusals at creation must also leave the handle
// variable unwritten.
TEST_F(HistogramTest, NullPointersAreInvalidValues) {
    orvatest::OwnedSurface src(ORVA_I8, 8, 4);
    orvaHistogramHandle_t h = kUnwritten;
    EXPECT_EQ(orvaHistogramCreate(nullptr, ORVA_HISTOGRAM_COMMON, nullptr, 256, 8, 4, src.handle()),
              ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaHistogramCreate(&h, ORVA_HISTOGRAM_COMMON, nullptr, 256, 8, 4, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(h, kUnwritten);
    // The type is tested first.
    EXPECT_EQ(orvaHistogramCreate(&h, orvaHistogramType_t(9), nullptr, 256, 8, 4, nullptr), ORVA_UNSUPPORTED_FORMAT);
    // A valid handle is needed from here on; otherwise the calls below could be refused for the
    // handle and not for the null argument.
    ASSERT_EQ(orvaHistogramCreate(&h, ORVA_HISTOGRAM_COMMON, nullptr, 256, 8, 4, src.handle()), ORVA_OK);
    // The region is the full 8 x 4 source, so the null result pointer is the one thing left to
    // refuse. The null second argument is allowed, as other tests pass it and get ORVA_OK.
    EXPECT_EQ(orvaHistogramCalculate(h, nullptr, 0, 0, 8, 4, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaHistogramChangeSrcBuffer(h, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaHistogramGetAllocatedGpuMemorySize(h, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaHistogramDestroy(h), ORVA_OK);
}

// Null handles and handles already destroyed get the same status. The other arguments are valid,
// so nothing but the handle can cause the refusal.
TEST_F(HistogramTest, HandleChecks) {
    orvatest::OwnedSurface src(ORVA_I8, 8, 4);
    std::vector<uint32_t> result(256);
    unsigned bytes = 0;
    orvaHistogramHandle_t h = nullptr;
    EXPECT_EQ(orvaHistogramCalculate(nullptr, nullptr, 0, 0, 1, 1, result.data()), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaHistogramDestroy(nullptr), ORVA_INVALID_HANDLE);
    ASSERT_EQ(orvaHistogramCreate(&h, ORVA_HISTOGRAM_COMMON, nullptr, 256, 8, 4, src.handle()), ORVA_OK);
    ASSERT_EQ(orvaHistogramDestroy(h), ORVA_OK);
    // Destroy takes the handle by value, so h still holds the old value. The calls have to
    // recognise it as no longer live.
    EXPECT_EQ(orvaHistogramCalculate(h, nullptr, 0, 0, 1, 1, result.data()), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaHistogramChangeSrcBuffer(h, src.handle()), ORVA_INVALID_HANDLE);
    EXPECT_EQ(orvaHistogramGetAllocatedGpuMemorySize(h, &bytes), ORVA_INVALID_HANDLE);
    // A second Destroy must report the dead handle and not release anything twice.
    EXPECT_EQ(orvaHistogramDestroy(h), ORVA_INVALID_HANDLE);
}

// Region checks of the common, Bayer and parade types against the source's current size. A refused
// region must start no kernel and leave the first counter unwritten.
TEST_F(HistogramTest, RegionRefusals) {
    orvatest::OwnedSurface gray(ORVA_I16, 10, 6), rgb(ORVA_RGB8, 10, 6);
    // The surfaces are made 10 x 6 and then set to 9 x 5. Creation below still takes 10 x 6, while
    // regions are held to 9 x 5, so a region 10 wide is refused.
    gray.surface.setSize(9, 5);
    rgb.surface.setSize(9, 5);
    orvaHistogramBayer_t bayer{ORVA_BAYER_BGGR};
    struct Row {
        uint32_t type;
        unsigned x, y, w, h;
        orvaStatus_t status;
    };
    // The 0xFFFFFFFF rows catch 32-bit wraparound: 0xFFFFFFFF + 2 becomes 1, which would seem to
    // fit in 9. For Bayer, an odd corner at 0xFFFFFFFF with width 1 would move to 0 with width 0,
    // so the check must come before the move. An empty region at the far corner (9, 5) is
    // accepted, though its odd corner would move to (10, 6).
    const Row rows[] = {
        {0, 0, 0, 9, 5, ORVA_OK},           {0, 0, 0, 10, 5, ORVA_INVALID_SIZE},
        {0, 0, 0, 9, 6, ORVA_INVALID_SIZE}, {0, 9, 5, 0, 0, ORVA_OK},
        {0, 0xFFFFFFFFu, 0, 2, 1, ORVA_INVALID_SIZE}, {0, 0, 0xFFFFFFFFu, 1, 2, ORVA_INVALID_SIZE},
        {1, 1, 1, 8, 4, ORVA_OK},           {1, 1, 1, 9, 4, ORVA_INVALID_SIZE},
        {1, 9, 5, 0, 0, ORVA_OK},           {1, 0xFFFFFFFFu, 0, 1, 1, ORVA_INVALID_SIZE},
        {3, 0, 0, 9, 5, ORVA_OK},           {3, 1, 0, 9, 5, ORVA_INVALID_SIZE},
        {3, 0, 0xFFFFFFFFu, 9, 1, ORVA_INVALID_SIZE},
    };
    orvaHistogramHandle_t common = nullptr, bay = nullptr, parade = nullptr;
    ASSERT_EQ(orvaHistogramCreate(&common, ORVA_HISTOGRAM_COMMON, nullptr, 1000, 10, 6, gray.handle()), ORVA_OK);
    ASSERT_EQ(orvaHistogramCreate(&bay, ORVA_HISTOGRAM_BAYER, &bayer, 1000, 10, 6, gray.handle()), ORVA_OK);
    // No parade record is given, so each column is a group of its own.
    ASSERT_EQ(orvaHistogramCreate(&parade, ORVA_HISTOGRAM_PARADE, nullptr, 256, 10, 6, rgb.handle()), ORVA_OK);
    for (const Row& r : rows) {
        // Room for the largest layout, the parade with up to 10 one-column groups: 3 * 256 * 10 =
        // 7680 counters, more than the 3 * 1000 of the Bayer handle.
        HostResult res(3 * 256 * 10);
        orvaHistogramHandle_t h = r.type == 0 ? common : r.type == 1 ? bay : parade;
        // Read before the call so that a refusal can be shown to happen ahead of the first launch.
        const unsigned long long launches = gpurt::control::launchCount();
        EXPECT_EQ(orvaHistogramCalculate(h, nullptr, r.x, r.y, r.w, r.h, res.data()), r.status)
            << r.type << " " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        if (r.status != ORVA_OK) {
            EXPECT_EQ(gpurt::control::launchCount(), launches);
            // The buffer starts filled with the guard value, so finding it in the first counter
            // shows that no result was copied there.
            EXPECT_EQ(res.counters[0], HostResult::kGuard);
        }
    }
    EXPECT_EQ(orvaHistogramDestroy(common), ORVA_OK);
    EXPECT_EQ(orvaHistogramDestroy(bay), ORVA_OK);
    EXPECT_EQ(orvaHistogramDestroy(parade), ORVA_OK);
}

// Empty regions give zero counters and OK; a Bayer pattern above 4 fails
// every calculation, empty ones too.
TEST_F(HistogramTest, EmptyRegionsAndBadPattern) {
    // With 64 bins on 16 bits a bin spans 65536 / 64 = 1024 values, so the value 7 falls in bin 0.
    cv::Mat frame(6, 8, CV_16UC1, cv::Scalar(7));
    Source src(ORVA_I16, frame);
    // Pattern 5 is accepted at creation, so the broken handle exists and its error appears only
    // when it calculates.
    orvaHistogramBayer_t good{ORVA_BAYER_RGGB}, bad{5};
    orvaHistogramHandle_t common = nullptr, bay = nullptr, broken = nullptr;
    ASSERT_EQ(orvaHistogramCreate(&common, ORVA_HISTOGRAM_COMMON, nullptr, 64, 8, 6, src.handle()), ORVA_OK);
    ASSERT_EQ(orvaHistogramCreate(&bay, ORVA_HISTOGRAM_BAYER_G1G2, &good, 64, 8, 6, src.handle()), ORVA_OK);
    ASSERT_EQ(orvaHistogramCreate(&broken, ORVA_HISTOGRAM_BAYER, &bad, 64, 8, 6, src.handle()), ORVA_OK);
    HostResult res(4 * 64);
    // Puts 8 * 6 = 48 into bin 0, so an empty region that skipped the clearing would return this
    // old count.
    ASSERT_EQ(orvaHistogramCalculate(common, nullptr, 0, 0, 8, 6, res.data()), ORVA_OK);  // non-zero first
    // The first two regions are empty as given. The other three hold samples for the common type
    // but become empty for Bayer: {1, 0, 1, 6} loses its single column when the odd left edge
    // moves, {0, 5, 8, 1} its single row, and {7, 5, 1, 1} both.
    const std::array<unsigned, 4> regions[] = {{0, 0, 0, 6}, {3, 2, 5, 0}, {1, 0, 1, 6}, {0, 5, 8, 1}, {7, 5, 1, 1}};
    for (const auto& [x, y, w, h] : regions) {
        HostResult a(64), b(4 * 64);
        EXPECT_EQ(orvaHistogramCalculate(common, nullptr, x, y, w, h, a.data()), ORVA_OK);
        EXPECT_EQ(orvaHistogramCalculate(bay, nullptr, x, y, w, h, b.data()), ORVA_OK);
        // Every sample is 7 (bin 0): the counters hold the region's area,
        // after the corner move for the Bayer type.
        const unsigned bw = x & 1 ? (w > 0 ? w - 1 : 0) : w, bh = y & 1 ? (h > 0 ? h - 1 : 0) : h;
        std::vector<uint32_t> commonExpected(64, 0), bayerExpected(256, 0);
        // The common type does not move the corner, so {1, 0, 1, 6} still counts 1 * 6 = 6
        // samples.
        commonExpected[0] = w * h;
        const int rggb[2][2] = {{0, 1}, {3, 2}};  // R G1 / G2 B in the order R, G1, B, G2
        // For these five regions the moved area has no samples, so the loops add nothing and 256
        // zeros are expected. They give the right counts if a region that stays non-empty is added
        // to the table.
        for (unsigned yy = 0; yy < bh; ++yy)
            for (unsigned xx = 0; xx < bw; ++xx) ++bayerExpected[size_t(64 * rggb[yy & 1][xx & 1])];
        EXPECT_EQ(a.run(0, 64), commonExpected);
        EXPECT_EQ(b.run(0, 256), bayerExpected);
        EXPECT_TRUE(a.guardsIntact());
        EXPECT_TRUE(b.guardsIntact());
        // The counters in b have been compared by now, so it can serve as a scratch target for the
        // failing call.
        EXPECT_EQ(orvaHistogramCalculate(broken, nullptr, x, y, w, h, b.data()), ORVA_INTERNAL_ERROR);
    }
    EXPECT_EQ(orvaHistogramDestroy(common), ORVA_OK);
    EXPECT_EQ(orvaHistogramDestroy(bay), ORVA_OK);
    EXPECT_EQ(orvaHistogramDestroy(broken), ORVA_OK);
}

// Exchanges the source of a live handle. Refused changes must leave the earlier source in force,
// and an accepted one must take effect at the next calculation without a new creation.
TEST_F(HistogramTest, ChangeSrcBuffer) {
    const cv::Mat first = randomFrame(ORVA_I8, 12, 5, 1), second = randomFrame(ORVA_I8, 12, 5, 2);
    Source a(ORVA_I8, first), b(ORVA_I8, second);
    // Each of these differs from the 12 x 5, 8-bit original in one property: width, height or
    // format. The size rows show that a larger surface is refused too, not just a smaller one.
    orvatest::OwnedSurface wide(ORVA_I8, 13, 5), high(ORVA_I8, 12, 6), other(ORVA_I16, 12, 5);
    orvaHistogramHandle_t h = nullptr;
    ASSERT_EQ(orvaHistogramCreate(&h, ORVA_HISTOGRAM_COMMON, nullptr, 256, 12, 5, a.handle()), ORVA_OK);
    EXPECT_EQ(orvaHistogramChangeSrcBuffer(h, wide.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaHistogramChangeSrcBuffer(h, high.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaHistogramChangeSrcBuffer(h, other.handle()), ORVA_UNSUPPORTED_SURFACE);
    HostResult res(256);
    // Runs after the three refusals, so matching counts prove that none of them replaced the first
    // source.
    ASSERT_EQ(orvaHistogramCalculate(h, nullptr, 0, 0, 12, 5, res.data()), ORVA_OK);
    EXPECT_EQ(res.run(0, 256), calcHist(first, 0, 256, 8));
    ASSERT_EQ(orvaHistogramChangeSrcBuffer(h, b.handle()), ORVA_OK);
    // The same host buffer is used again. The counters have to be overwritten, since adding to the
    // first result would give the sum of both frames.
    ASSERT_EQ(orvaHistogramCalculate(h, nullptr, 0, 0, 12, 5, res.data()), ORVA_OK);
    EXPECT_EQ(res.run(0, 256), calcHist(second, 0, 256, 8));
    EXPECT_EQ(orvaHistogramDestroy(h), ORVA_OK);
}

// The one device allocation: the result counters and the partial sets of
// the launch configuration, each rounded up to 128 bytes.
TEST_F(HistogramTest, AllocatedMemoryIsThePlan) {
    // Rounds up to a multiple of 128: 100 bins take 400 bytes and become 512, while 256 bins take
    // 1024 and stay 1024.
    const auto r128 = [](uint64_t b) { return (b + 127) / 128 * 128; };
    struct Row {
        uint32_t type, format, bins;
        uint64_t bytes;
    };
    // The first term is the result, the second the partial sets: 240 for common, 768 for Bayer and
    // 1024 for G1G2, the same numbers the launch configuration test expects. The parade has no
    // second term. Its column width 4 on 70 columns gives (70 + 3) / 4 = 18 groups, so 3 * 256 *
    // 18 * 4 = 55296 bytes.
    const Row rows[] = {
        {0, ORVA_I8, 256, r128(256 * 4) + r128(240 * 256 * 4)},
        {0, ORVA_I12, 100, r128(100 * 4) + r128(240 * 100 * 4)},
        {1, ORVA_I16, 1001, r128(3 * 1001 * 4) + r128(768 * 1001 * 4)},
        {2, ORVA_I12, 3072, r128(4 * 3072 * 4) + r128(1024 * 3072 * 4)},
        {3, ORVA_RGB8, 256, r128(3 * 256 * ((70 + 3) / 4) * 4)},
    };
    for (const Row& r : rows) {
        orvatest::OwnedSurface src(r.format, 70, 3);
        orvaHistogramBayer_t bayer{ORVA_BAYER_GBRG};
        orvaHistogramParade_t parade{4};
        // The common rows receive the Bayer record too, and creation has to succeed with it.
        void* params = r.type == 3 ? static_cast<void*>(&parade) : static_cast<void*>(&bayer);
        orvaHistogramHandle_t h = nullptr;
        ASSERT_EQ(orvaHistogramCreate(&h, orvaHistogramType_t(r.type), params, r.bins, 70, 3, src.handle()), ORVA_OK);
        unsigned bytes = 0;
        EXPECT_EQ(orvaHistogramGetAllocatedGpuMemorySize(h, &bytes), ORVA_OK);
        EXPECT_EQ(bytes, r.bytes) << r.type << " " << r.bins;
        EXPECT_EQ(orvaHistogramDestroy(h), ORVA_OK);
    }
}

// Failures of the device work: a launch fails with its label traced, the
// clearing and the copy with ORVA_EXECUTION_FAILURE; the component stays
// usable.
TEST_F(HistogramTest, DeviceFailures) {
    struct Row {
        uint32_t type, format;
        const char* label;
    };
    // The label names the kernel that should fail. RGB8 common shares its label with 8-bit gray,
    // and 12-bit common uses the 16-bit one, so a renamed kernel must be changed here as well.
    const Row rows[] = {{0, ORVA_I8, "Histogram_Default8"},  {0, ORVA_RGB8, "Histogram_Default8"},
                        {0, ORVA_I12, "Histogram_Default16"}, {1, ORVA_I8, "Histogram_Bayer8"},
                        {2, ORVA_I16, "Histogram_Bayer16"},   {3, ORVA_RGB8, "Histogram_Parade"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const cv::Mat frame = randomFrame(r.format, 9, 4, 3);
        Source src(r.format, frame);
        orvaHistogramBayer_t bayer{ORVA_BAYER_RGGB};
        orvaHistogramHandle_t h = nullptr;
        const uint32_t bins = 256;
        ASSERT_EQ(orvaHistogramCreate(&h, orvaHistogramType_t(r.type), &bayer, bins, 9, 4, src.handle()), ORVA_OK);
        // Sized for the largest result a row could give, a parade with a group for each of the 9
        // columns: 3 * 256 * 9 = 6912 counters.
        HostResult res(3 * 256 * 9);
        {
            orvatest::TraceCapture capture("histogram");
            // The failure is armed just before the call and tied to the row's label, so the trace
            // line below must carry that same label.
            gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, r.label);
            EXPECT_EQ(orvaHistogramCalculate(h, nullptr, 0, 0, 9, 4, res.data()), ORVA_INTERNAL_ERROR);
            EXPECT_NE(capture.text().find(std::string("\t") + r.label + " failure: "), std::string::npos);
        }
        // The parade is left out of the clearing failure; its launch configuration plans no
        // partial sets.
        if (r.type != 3) {
            gpurt::control::failCall(gpurt::control::Call::Memset, 1, gpurt::ErrorInvalidValue);
            EXPECT_EQ(orvaHistogramCalculate(h, nullptr, 0, 0, 9, 4, res.data()), ORVA_EXECUTION_FAILURE);
        }
        gpurt::control::failCall(gpurt::control::Call::Memcpy, 1, gpurt::ErrorInvalidValue);
        EXPECT_EQ(orvaHistogramCalculate(h, nullptr, 0, 0, 9, 4, res.data()), ORVA_EXECUTION_FAILURE);
        // The same handle with nothing reset in between. A success here shows that each armed
        // failure was used up by its own call and that no error state stayed in the component.
        EXPECT_EQ(orvaHistogramCalculate(h, nullptr, 0, 0, 9, 4, res.data()), ORVA_OK);
        EXPECT_TRUE(res.guardsIntact());
        EXPECT_EQ(orvaHistogramDestroy(h), ORVA_OK);
    }
}

// Follows one handle through create, calculate and destroy and then searches the collected text.
// Only the Destroy block is checked for position and for lines that must be absent.
TEST_F(HistogramTest, TraceLines) {
    orvatest::OwnedSurface src(ORVA_I12, 8, 4);
    orvaHistogramBayer_t bayer{ORVA_BAYER_GRBG};
    std::vector<uint32_t> result(3 * 64);
    std::string text;
    {
        // One capture spans all the calls, because the lines of one call can be written when the
        // next one enters.
        orvatest::TraceCapture capture("histogram");
        orvaHistogramHandle_t h = nullptr;
        ASSERT_EQ(orvaHistogramCreate(&h, ORVA_HISTOGRAM_BAYER, &bayer, 64, 8, 4, src.handle()), ORVA_OK);
        // The four region numbers mostly differ, so exchanged arguments would show. The left edge
        // 1 is odd, yet the trace must print 1 and width 3: the region as passed, not as moved for
        // the Bayer pattern.
        ASSERT_EQ(orvaHistogramCalculate(h, nullptr, 1, 2, 3, 1, result.data()), ORVA_OK);
        ASSERT_EQ(orvaHistogramDestroy(h), ORVA_OK);
        // The next call's entry writes the block that the Destroy joined.
        EXPECT_EQ(orvaHistogramCreate(&h, orvaHistogramType_t(7), nullptr, 64, 8, 4, src.handle()),
                  ORVA_UNSUPPORTED_FORMAT);
        text = capture.text();
    }
    // Presence alone is checked here; the order of these lines is not.
    for (const char* line :
         {"Histogram. Create\n", "\thistogram type: ORVA_HISTOGRAM_BAYER\n", "\thistogram parameters: ",
          "\tbin count : 64\n", "\tmax width: 8\n", "\tmax height: 4\n", "\tsource buffer:\n",
          "\tavailable memory (CUDA), KB: ", "\tallocated component memory, KB: ", "Histogram. Calculate\n",
          "\tHistogram parameters: ", "\troiLeftTopX: 1\n", "\troiLeftTopY: 2\n", "\troiWidth: 3\n",
          "\troiHeight: 1\n", "\thistogram type: code = 7\n", "\tStatus: ORVA_UNSUPPORTED_FORMAT\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    const size_t destroy = text.find("Histogram. Destroy\n");
    const size_t destroyed = text.find("Histogram. Destroyed.\n");
    // The search starts at the Destroy line, since the text already has an earlier Create line
    // from the first call.
    const size_t next = text.find("Histogram. Create\n", destroy);
    ASSERT_NE(destroy, std::string::npos);
    ASSERT_NE(destroyed, std::string::npos);
    ASSERT_NE(next, std::string::npos);
    const std::string destroyBlock = text.substr(destroy, next - destroy);
    // Destroy writes neither a status line nor a handle line, unlike the refused creation, whose
    // status line is expected above.
    EXPECT_EQ(destroyBlock.find("Status"), std::string::npos) << destroyBlock;
    EXPECT_EQ(destroyBlock.find("\thandle: "), std::string::npos) << destroyBlock;
    // If the memory line were missing, find would return npos, which is not less than a real
    // position, so this fails in that case as well.
    EXPECT_LT(destroyBlock.find("\tavailable memory (CUDA), KB: "), destroyBlock.find("Histogram. Destroyed.\n"));
    // The Destroy lines are in the block its caller had pending (opened by
    // no label of its own) and end with one thread-id line.
    EXPECT_EQ(destroyBlock.find("thread id"), destroyBlock.rfind("thread id"));
}

// The fixed launch configurations: one-channel common, Bayer, G1G2, parade.
TEST_F(HistogramTest, LaunchConfigurations) {
    // 16-bit gray serves the common and Bayer rows and RGB8 the parade, as the parade refuses gray
    // surfaces.
    orvatest::OwnedSurface gray(ORVA_I16, 100, 7), rgb(ORVA_RGB8, 100, 7);
    orvaHistogramBayer_t bayer{ORVA_BAYER_BGGR};
    orvaHistogramParade_t parade{3};
    struct Row {
        uint32_t type, bins;
        HistogramLaunchConfig expected;
    };
    // The partial sets are channels times grid blocks: 240 * 1 for common, 3 * 16 * 16 = 768 for
    // Bayer, 4 * 16 * 16 = 1024 for G1G2. The Bayer merge grid is the counters over blocks of 128:
    // 3000 / 128 rounds up to 24 and 4000 / 128 to 32. Common merges one block per bin, hence
    // 1000. The parade keeps no partial sets and has no merge stage.
    const Row rows[] = {
        {0, 1000, {240, 16, 16, 1, 240, 1000 * 32, 256, 1, 1000, 1, 1024}},
        {1, 1000, {768, 32, 4, 16, 16, 1000 * 12, 128, 1, 24, 1, 0}},
        {2, 1000, {1024, 32, 4, 16, 16, 1000 * 16, 128, 1, 32, 1, 0}},
        {3, 256, {0, 32, 32, 4, 1, 256 * 128, 0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        std::unique_ptr<orvaHistogramBase> h;
        // One class serves both Bayer types, so init is told the type again to tell three channels
        // from four.
        if (r.type == 0) h.reset(new orvaHistogramDefault);
        else if (r.type == 3) h.reset(new orvaHistogramParade);
        else h.reset(new orvaHistogramBayer);
        h->init(r.type, r.type == 3 ? static_cast<void*>(&parade) : &bayer, r.bins, 100, 7,
                r.type == 3 ? &rgb.surface : &gray.surface);
        const HistogramLaunchConfig& c = h->launch;
        // The fields are copied into an array in the order they are declared in the rows, and the
        // index in a failure message counts in that order. A new field has to be added to both
        // arrays and to the loop's count of 11.
        const uint32_t got[] = {c.partialSets, c.blockX,     c.blockY,     c.gridX,      c.gridY,           c.sharedBytes,
                                c.mergeBlockX, c.mergeBlockY, c.mergeGridX, c.mergeGridY, c.mergeSharedBytes};
        const HistogramLaunchConfig& e = r.expected;
        const uint32_t want[] = {e.partialSets, e.blockX,     e.blockY,     e.gridX,      e.gridY,           e.sharedBytes,
                                 e.mergeBlockX, e.mergeBlockY, e.mergeGridX, e.mergeGridY, e.mergeSharedBytes};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(got[i], want[i]) << "type " << r.type << " field " << i;
        // The sets already include the channels, so the product needs no further factor: 768 *
        // 1000 for Bayer, and 0 for the parade.
        EXPECT_EQ(h->partialCounters, r.expected.partialSets * r.bins);
    }
}

// The RGB8 common grid follows the device: Q = (maxThreadsPerMultiProcessor
// / 128) * multiProcessorCount, v = (w / 4) * 4Q / h, gridX the power of two
// not below floor(sqrt(v)) (at least 1), gridY = ceil(4Q / gridX).
TEST_F(HistogramTest, Rgb8LaunchConfigurationFollowsTheDevice) {
    struct Row {
        int threadsPerSM, sms;
        int width, height;
    };
    // The first row gives Q = 16 * 5 = 80, v = 160 * 320 / 480 = 106, root 10, so the grid is 16 x
    // 20. The widths 1400 and 1000 fall on either side of a power of two: roots 33 and 28 give
    // gridX 64 and 32. Width 3 makes w / 4 zero, so gridX stays at 1 and gridY becomes 4 * 84 =
    // 336.
    const Row rows[] = {{2048, 5, 640, 480}, {1024, 3, 1400, 30}, {1024, 3, 1000, 30},
                        {1536, 7, 3, 9},     {2048, 1, 333, 2},   {1024, 80, 6000, 4000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.threadsPerSM) + " threads, " + std::to_string(r.sms) + " SMs, " +
                     std::to_string(r.width) + "x" + std::to_string(r.height));
        gpurt::DeviceProp prop = gpurt::control::defaultProperties();
        prop.maxThreadsPerMultiProcessor = r.threadsPerSM;
        prop.multiProcessorCount = r.sms;
        // Has to come before init and Create, since the grid is worked out from these properties.
        gpurt::control::setDeviceProperties(0, prop);

        const uint64_t q = uint64_t(r.threadsPerSM / 128) * uint64_t(r.sms);
        // The width is divided first, in integers, so 333 counts as 83 and not 83.25. A different
        // order of division could change the root and with it the grid.
        const uint64_t v = (uint64_t(r.width / 4) * 4 * q) / uint64_t(r.height);
        const uint64_t s = uint64_t(std::floor(std::sqrt(double(v))));
        uint64_t gx = 1;
        while (gx < s) gx *= 2;
        // Rounding up can give more than 4Q blocks: with Q = 24 and gridX 64, 96 / 64 becomes 2,
        // so there are 128 blocks.
        const uint64_t gy = (4 * q + gx - 1) / gx;

        // True for 6000 x 4000 alone, where counting samples is skipped; the next largest row, 640
        // x 480, has 307200 pixels.
        const bool large = r.width * r.height > 1000000;  // configuration only
        const cv::Mat frame = large ? cv::Mat(r.height, r.width, CV_8UC3, cv::Scalar::all(0))
                                    : randomFrame(ORVA_RGB8, r.width, r.height, uint32_t(r.width));
        Source src(ORVA_RGB8, frame);
        {
            // Built and released in its own block, so it is gone before the handle below is
            // created.
            orvaHistogramDefault internal;
            internal.init(ORVA_HISTOGRAM_COMMON, nullptr, 256, uint32_t(r.width), uint32_t(r.height),
                          &src.owned.surface);
            EXPECT_EQ(internal.launch.gridX, gx);
            EXPECT_EQ(internal.launch.gridY, gy);
            // Three channels per block, taken from the rounded grid: 16 x 20 gives 960 sets.
            EXPECT_EQ(internal.launch.partialSets, 3 * gx * gy);
            EXPECT_EQ(internal.launch.blockX, 32u);
            EXPECT_EQ(internal.launch.blockY, 4u);
            EXPECT_EQ(internal.launch.sharedBytes, 257u * 12);
            EXPECT_EQ(internal.launch.mergeGridX, 6u);
        }
        if (large) continue;
        orvaHistogramHandle_t h = nullptr;
        ASSERT_EQ(orvaHistogramCreate(&h, ORVA_HISTOGRAM_COMMON, nullptr, 256, unsigned(r.width),
                                      unsigned(r.height), src.handle()),
                  ORVA_OK);
        HostResult res(3 * 256);
        // The second region starts at an odd corner and is one smaller each way, so 3 x 9 becomes
        // 2 x 8 and the rows no longer start on the frame's first pixel.
        for (const cv::Rect& roi : {cv::Rect(0, 0, r.width, r.height), cv::Rect(1, 1, r.width - 1, r.height - 1)}) {
            ASSERT_EQ(orvaHistogramCalculate(h, nullptr, unsigned(roi.x), unsigned(roi.y), unsigned(roi.width),
                                             unsigned(roi.height), res.data()),
                      ORVA_OK);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(res.run(size_t(c) * 256, 256), calcHist(frame(roi), c, 256, 8));
        }
        EXPECT_EQ(orvaHistogramDestroy(h), ORVA_OK);
    }
}

}  // namespace
}  // namespace histtest
