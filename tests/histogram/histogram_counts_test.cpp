// Counts of every histogram type against cv::calcHist (Bayer sites gathered
// by slicing the mosaic, parade groups as column regions).
#include <string>
#include <thread>

#include "histogram/histogram_fixture.h"

namespace histtest {
namespace {

// Compares the counters the library returns with counts made on the host for the common, Bayer and
// parade types. Each expected function cuts the region from the frame, counts each channel and
// lays the counters out in the library's result order. The calculate helper runs one call into a
// fresh guarded buffer, checks the status and the guards and returns the counters. Tests upload a
// frame to a source, create a handle on it and compare the two results, often over several regions
// on one handle to catch counts left from an earlier call. The struct below owns a handle and
// destroys it at scope end, also when an assertion leaves the test early; being declared after its
// source, it goes first.
struct Handle {
    // Stays null when creation is refused, and the destructor then skips Destroy, which would
    // report ORVA_INVALID_HANDLE for a null handle.
    orvaHistogramHandle_t h = nullptr;
    ~Handle() {
        if (h) {
            EXPECT_EQ(orvaHistogramDestroy(h), ORVA_OK);
        }
    }
};

// Expected counters of a common histogram of the region.
std::vector<uint32_t> expectedCommon(const cv::Mat& frame, uint32_t format, uint32_t bins, const cv::Rect& r) {
    // A view into the frame, not a copy; the frame has to outlive it.
    const cv::Mat roi = frame(r);
    std::vector<uint32_t> out;
    const int bits = bitsOf(format);
    // Channels are appended one after another, so bin i of channel c ends up at c * bins + i.
    for (int c = 0; c < frame.channels(); ++c) {
        std::vector<uint32_t> h;
        // Where singlePrecisionExact says the two rules agree, calcHist is an independent
        // reference. Otherwise the samples are counted with the single-precision rule itself.
        if (singlePrecisionExact(bins, bits)) {
            h = calcHist(roi, c, int(bins), bits);
        } else {
            // This branch reads one 16-bit value per pixel, so 8-bit and RGB8 frames have to take
            // the calcHist branch above.
            std::vector<uint32_t> samples;
            for (int y = 0; y < roi.rows; ++y)
                for (int x = 0; x < roi.cols; ++x) samples.push_back(roi.at<uint16_t>(y, x));
            h = singlePrecisionHist(samples, bins, bits);
        }
        out.insert(out.end(), h.begin(), h.end());
    }
    return out;
}

std::vector<uint32_t> calculate(orvaHistogramHandle_t h, const cv::Rect& r, size_t count,
                                orvaHistogramParade_t* parade = nullptr, orvaStatus_t expect = ORVA_OK) {
    // A new guard-filled buffer for each call, so counters from an earlier call can never pass for
    // this one's.
    HostResult res(count);
    EXPECT_EQ(orvaHistogramCalculate(h, parade, unsigned(r.x), unsigned(r.y), unsigned(r.width),
                                     unsigned(r.height), res.data()),
              expect);
    EXPECT_TRUE(res.guardsIntact());
    // Returned even when a failure was expected, which lets the caller check that the counters
    // still hold the guard value.
    return res.run(0, count);
}

struct CommonCase {
    uint32_t format;
    uint32_t bins;
};
// Besides even splits such as 16 bins on 12 bits, the list has counts that do not divide the
// range: 4096 / 100 = 40.96 values per bin, and 1001 on 16 bits. 1536 is the largest count the
// common type accepts at 12 and 16 bits.
const CommonCase kCommonCases[] = {
    {ORVA_I8, 256},   {ORVA_RGB8, 256}, {ORVA_I12, 16},   {ORVA_I12, 48},   {ORVA_I12, 100},
    {ORVA_I12, 1536}, {ORVA_I12, 4},    {ORVA_I16, 1001}, {ORVA_I16, 1536}, {ORVA_I16, 256},
};

TEST_F(HistogramTest, CommonCountsMatchCalcHist) {
    for (const CommonCase& c : kCommonCases) {
        // The widths 97 and 1001 are not multiples of 4, so rows end in a partial group of
        // samples. The bin count goes into the seed to give the cases different data.
        const cv::Mat frames[] = {randomFrame(c.format, 97, 61, c.bins), structuredFrame(c.format, 97, 61),
                                  randomFrame(c.format, 1001, 300, 7 + c.bins)};
        for (const cv::Mat& frame : frames) {
            SCOPED_TRACE("format " + std::to_string(c.format) + " bins " + std::to_string(c.bins) + " size " +
                         std::to_string(frame.cols));
            Source src(c.format, frame);
            Handle h;
            ASSERT_EQ(orvaHistogramCreate(&h.h, ORVA_HISTOGRAM_COMMON, nullptr, c.bins, unsigned(frame.cols),
                                          unsigned(frame.rows), src.handle()),
                      ORVA_OK);
            const cv::Rect all(0, 0, frame.cols, frame.rows);
            // Leaves out samples on all four sides: 3 columns on the left, 7 on the right, 2 rows
            // above and 3 below. For 97 x 61 the region is 87 x 56.
            const cv::Rect inner(3, 2, frame.cols - 10, frame.rows - 5);
            EXPECT_EQ(calculate(h.h, all, c.bins * frame.channels()), expectedCommon(frame, c.format, c.bins, all));
            EXPECT_EQ(calculate(h.h, inner, c.bins * frame.channels()),
                      expectedCommon(frame, c.format, c.bins, inner));
        }
    }
}

// The bin edges the single-precision rule puts where exact arithmetic does.
TEST_F(HistogramTest, BinRuleEdges) {
    struct Row {
        uint32_t format, bins, value, bin;
    };
    // With 100 bins on 12 bits, value 40 gives 40 * 100 / 4096 = 0.98, bin 0, and 41 gives 1.001,
    // bin 1. The top values must stay in the last bin: 65535 * 1001 / 65536 = 1000.98, bin 1000.
    const Row rows[] = {{ORVA_I12, 16, 4095, 15}, {ORVA_I12, 16, 255, 0},     {ORVA_I12, 16, 256, 1},
                        {ORVA_I12, 100, 4095, 99}, {ORVA_I12, 100, 41, 1},    {ORVA_I12, 100, 40, 0},
                        {ORVA_I16, 1536, 65535, 1535}, {ORVA_I16, 1001, 65535, 1000}, {ORVA_I8, 256, 255, 255}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.bins) + " bins, value " + std::to_string(r.value));
        // All 3 * 5 = 15 samples have the same value, so one bin must hold 15.
        cv::Mat frame(3, 5, matType(r.format), cv::Scalar(r.value));
        Source src(r.format, frame);
        Handle h;
        ASSERT_EQ(orvaHistogramCreate(&h.h, ORVA_HISTOGRAM_COMMON, nullptr, r.bins, 5, 3, src.handle()), ORVA_OK);
        const std::vector<uint32_t> got = calculate(h.h, cv::Rect(0, 0, 5, 3), r.bins);
        EXPECT_EQ(got[r.bin], 15u);
        // The whole vector is compared as well, which catches stray counts in the other bins.
        EXPECT_EQ(got, expectedCommon(frame, r.format, r.bins, cv::Rect(0, 0, 5, 3)));
    }
}

// Regions of every lead and width: the samples outside hold the format's
// top value, whose own bin no region sample shares and which must stay 0.
TEST_F(HistogramTest, CommonRegionsCountOnlyTheirSamples) {
    const CommonCase cases[] = {{ORVA_I8, 256}, {ORVA_RGB8, 256}, {ORVA_I12, 1536}, {ORVA_I16, 1536}};
    // Just large enough for the loops: the widest reach is column 8 + 5 = 13 of 16, and the lowest
    // is row 2 + 5 = 7.
    constexpr int W = 16, H = 7;
    for (const CommonCase& c : cases) {
        const uint32_t top = (1u << bitsOf(c.format)) - 1;
        cv::Mat frame(H, W, matType(c.format), cv::Scalar::all(top));
        Source src(c.format, frame);
        Handle h;
        ASSERT_EQ(orvaHistogramCreate(&h.h, ORVA_HISTOGRAM_COMMON, nullptr, c.bins, W, H, src.handle()), ORVA_OK);
        const size_t count = size_t(c.bins) * frame.channels();
        // Left edges 0 to 8 with widths 0 to 5 cover each offset within a group of four samples,
        // including regions that start and end inside the same group. Width 0 must give zeros.
        for (int left = 0; left <= 8; ++left)
            for (int width = 0; width <= 5; ++width)
                for (const auto& [top0, height] : {std::pair{0, 1}, std::pair{1, 3}, std::pair{2, 5}}) {
                    SCOPED_TRACE("format " + std::to_string(c.format) + " region " + std::to_string(left) + "," +
                                 std::to_string(top0) + " " + std::to_string(width) + "x" + std::to_string(height));
                    const cv::Rect r(left, top0, width, height);
                    // Wipes the previous round's region, so samples outside the new one hold the
                    // top value again.
                    frame.setTo(cv::Scalar::all(top));
                    if (width > 0) {
                        // The header shares the frame's memory, and copyTo with equal size and
                        // type writes through it into the frame. The last argument is half the
                        // range, 128 for 8 bits, which keeps the region's samples away from the
                        // top bin.
                        cv::Mat roi = frame(r);
                        randomFrame(c.format, width, height, uint32_t(left * 40 + width * 5 + height), (top + 1) / 2)
                            .copyTo(roi);
                    }
                    // The frame changed on the host after the source was built, so it has to be
                    // uploaded again before the calculation.
                    src.upload(frame);
                    const std::vector<uint32_t> got = calculate(h.h, r, count);
                    EXPECT_EQ(got, expectedCommon(frame, c.format, c.bins, r));
                    // Checks the last bin of each channel on its own: one sample read from outside
                    // the region would make it non-zero.
                    for (int ch = 0; ch < frame.channels(); ++ch) EXPECT_EQ(got[(ch + 1) * c.bins - 1], 0u);
                }
    }
}

// Bayer sites gathered from the mosaic: the letters of the pattern name the
// first two samples of an even row, then of an odd row; a green on an even
// row is G1, on an odd row G2.
std::vector<uint32_t> expectedBayer(const cv::Mat& frame, uint32_t format, uint32_t pattern, bool g1g2,
                                    uint32_t bins, cv::Rect r) {
    // Entry 0 is a filler so that pattern numbers, which start at 1, index the table directly.
    static const char* const letters[] = {"", "RGGB", "BGGR", "GBRG", "GRBG"};
    // An odd corner moves to the next even column or row and the region shrinks by one: x 1, width
    // 5 becomes x 2, width 4. The max keeps an empty region at 0 instead of -1. The rectangle is a
    // copy, so the caller's region does not change.
    if (r.x & 1) r.x += 1, r.width = std::max(0, r.width - 1);
    if (r.y & 1) r.y += 1, r.height = std::max(0, r.height - 1);
    const int channels = g1g2 ? 4 : 3;
    std::vector<std::vector<uint32_t>> samples(static_cast<size_t>(channels));
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // Region coordinates are enough here: after the move the corner is even, so their
            // parity equals that of the mosaic.
            const char letter = letters[pattern][(y & 1) * 2 + (x & 1)];
            // Without G1G2 both greens go to channel 1. With it, a green on an odd row goes to
            // channel 3, after B.
            const int channel = letter == 'R' ? 0 : letter == 'B' ? 2 : (g1g2 && (y & 1)) ? 3 : 1;
            const int fy = r.y + y, fx = r.x + x;
            samples[size_t(channel)].push_back(format == ORVA_I8 ? frame.at<uint8_t>(fy, fx)
                                                                 : frame.at<uint16_t>(fy, fx));
        }
    std::vector<uint32_t> out;
    const int bits = bitsOf(format);
    for (const auto& s : samples) {
        std::vector<uint32_t> h;
        if (singlePrecisionExact(bins, bits)) {
            // The samples pass through a 32-bit row, which holds values up to 65535 without loss,
            // and are then converted to the depth of the format.
            cv::Mat m(1, int(s.size()), CV_32SC1);
            for (size_t i = 0; i < s.size(); ++i) m.at<int32_t>(0, int(i)) = int32_t(s[i]);
            cv::Mat typed;
            m.convertTo(typed, format == ORVA_I8 ? CV_8U : CV_16U);
            h = calcHist(typed, 0, int(bins), bits);
        } else {
            h = singlePrecisionHist(s, bins, bits);
        }
        out.insert(out.end(), h.begin(), h.end());
    }
    return out;
}

TEST_F(HistogramTest, BayerCountsMatchSlicedMosaic) {
    struct Case {
        uint32_t format, bins;
        // False for 4096 bins, since G1G2 accepts no more than 3072; the G1G2 type is then
        // skipped.
        bool g1g2Fits;
    };
    const Case cases[] = {{ORVA_I8, 256, true},   {ORVA_I12, 4096, false}, {ORVA_I12, 48, true},
                          {ORVA_I12, 3072, true}, {ORVA_I16, 4096, false}, {ORVA_I16, 1001, true}};
    // Some regions lose all their samples when the corner moves: {5, 2, 1, 3} ends with width 0
    // and {7, 7, 9, 1} with height 0. {3, 3, 30, 14} shrinks to 29 x 13 at (4, 4).
    const cv::Rect regions[] = {{0, 0, 38, 21}, {1, 0, 5, 4}, {2, 1, 7, 5}, {3, 3, 30, 14}, {5, 2, 1, 3},
                                {3, 1, 0, 2},   {7, 7, 9, 1}};
    for (const Case& c : cases) {
        for (const cv::Mat& frame : {randomFrame(c.format, 38, 21, c.bins + 3), structuredFrame(c.format, 38, 21)}) {
            Source src(c.format, frame);
            for (uint32_t type : {uint32_t(ORVA_HISTOGRAM_BAYER), uint32_t(ORVA_HISTOGRAM_BAYER_G1G2)}) {
                const bool g1g2 = type == ORVA_HISTOGRAM_BAYER_G1G2;
                if (g1g2 && !c.g1g2Fits) continue;
                for (uint32_t pattern = 1; pattern <= 4; ++pattern) {
                    SCOPED_TRACE("format " + std::to_string(c.format) + " bins " + std::to_string(c.bins) + " type " +
                                 std::to_string(type) + " pattern " + std::to_string(pattern));
                    orvaHistogramBayer_t params{pattern};
                    Handle h;
                    ASSERT_EQ(orvaHistogramCreate(&h.h, orvaHistogramType_t(type), &params, c.bins, 38, 21,
                                                  src.handle()),
                              ORVA_OK);
                    // The seven regions share one handle, so counts not cleared after one region
                    // would appear in the next.
                    for (const cv::Rect& r : regions)
                        EXPECT_EQ(calculate(h.h, r, c.bins * (g1g2 ? 4 : 3)),
                                  expectedBayer(frame, c.format, pattern, g1g2, c.bins, r))
                            << r;
                }
            }
        }
    }
}

// One RGGB cell, R 10, G1 20 / G2 30, B 40, in the result order R, G1, B, G2.
TEST_F(HistogramTest, BayerG1G2CellLandsInItsChannels) {
    // Row by row the cell reads R 10, G1 20, G2 30, B 40.
    cv::Mat frame = (cv::Mat_<uint16_t>(2, 2) << 10, 20, 30, 40);
    Source src(ORVA_I12, frame);
    orvaHistogramBayer_t params{ORVA_BAYER_RGGB};
    Handle h;
    ASSERT_EQ(orvaHistogramCreate(&h.h, ORVA_HISTOGRAM_BAYER_G1G2, &params, 3072, 2, 2, src.handle()), ORVA_OK);
    const std::vector<uint32_t> got = calculate(h.h, cv::Rect(0, 0, 2, 2), 4 * 3072);
    const float f = 3072.0f / 4096.0f;
    // Listed in result order, so B's 40 comes before G2's 30. With f = 0.75 the bins are 7, 15, 30
    // and 22; G2 is therefore expected at 3 * 3072 + 22 = 9238.
    const uint32_t values[] = {10, 20, 40, 30};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(got[k * 3072 + uint32_t(f * float(values[k]))], 1u) << k;
}

// Samples of a 12-bit surface above 4095 (a 16-bit container) count in the
// last bin, in pairs and singly, on every read path.
TEST_F(HistogramTest, TwelveBitSamplesAboveRangeLandInLastBin) {
    cv::Mat frame(5, 7, CV_16UC1, cv::Scalar(0xFFFF));
    // 4096 is the first value beyond 12 bits: at 100 bins it computes to bin 100, one past the
    // last, unless it is held back.
    frame.at<uint16_t>(0, 0) = 4096;
    frame.at<uint16_t>(4, 6) = 5000;
    Source src(ORVA_I12, frame);
    struct Case {
        uint32_t type, bins, channels;
    };
    // The cases cover small and large bin counts in the common, Bayer and G1G2 types, for three
    // and four channels as well as one.
    const Case cases[] = {{ORVA_HISTOGRAM_COMMON, 100, 1}, {ORVA_HISTOGRAM_COMMON, 1536, 1},
                          {ORVA_HISTOGRAM_BAYER, 4096, 3}, {ORVA_HISTOGRAM_BAYER_G1G2, 16, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " bins " + std::to_string(c.bins));
        orvaHistogramBayer_t params{ORVA_BAYER_GRBG};
        Handle h;
        ASSERT_EQ(orvaHistogramCreate(&h.h, orvaHistogramType_t(c.type), &params, c.bins, 7, 5, src.handle()),
                  ORVA_OK);
        // The second region starts at an odd column and the third at an odd row, so samples are
        // read from different offsets.
        for (const cv::Rect& r : {cv::Rect(0, 0, 7, 5), cv::Rect(1, 0, 4, 5), cv::Rect(2, 1, 5, 4)}) {
            const std::vector<uint32_t> got = calculate(h.h, r, c.bins * c.channels);
            uint64_t last = 0, all = 0;
            for (uint32_t k = 0; k < c.channels; ++k) last += got[(k + 1) * c.bins - 1];
            for (uint32_t v : got) all += v;
            // All samples lie above the range, so the last bins of the channels together must hold
            // the whole total. A count written anywhere else makes the two sums differ.
            EXPECT_EQ(last, all) << r;
            // Without this, a result of zeros would satisfy the comparison above.
            EXPECT_GT(all, 0u);
        }
    }
}

// Runs the full frame, then 6 samples, then the full frame again. Counts left over from the first
// call would swamp the small region, and a region kept from the second would cut the third short.
TEST_F(HistogramTest, TwoRegionsOnOneHandleAreIndependent) {
    const cv::Mat frame = randomFrame(ORVA_I16, 50, 30, 11);
    Source src(ORVA_I16, frame);
    Handle h;
    ASSERT_EQ(orvaHistogramCreate(&h.h, ORVA_HISTOGRAM_COMMON, nullptr, 1536, 50, 30, src.handle()), ORVA_OK);
    const cv::Rect a(0, 0, 50, 30), b(10, 5, 3, 2);
    EXPECT_EQ(calculate(h.h, a, 1536), expectedCommon(frame, ORVA_I16, 1536, a));
    EXPECT_EQ(calculate(h.h, b, 1536), expectedCommon(frame, ORVA_I16, 1536, b));
    EXPECT_EQ(calculate(h.h, a, 1536), expectedCommon(frame, ORVA_I16, 1536, a));
}

// Handles on two threads at once: each thread's clearing, kernels and copy
// stay in order, and each returns its own source's counts.
TEST_F(HistogramTest, HandlesOnTwoThreads) {
    const cv::Mat frames[] = {randomFrame(ORVA_I12, 300, 100, 1), randomFrame(ORVA_I12, 300, 100, 2)};
    Source a(ORVA_I12, frames[0]), b(ORVA_I12, frames[1]);
    Source* sources[] = {&a, &b};
    const cv::Rect all(0, 0, 300, 100);
    std::vector<uint32_t> expected[2];
    // Each thread writes its own element and the main thread reads them after the joins, so no
    // lock is needed. The test macros are used outside the threads.
    bool ok[2] = {true, true};
    // Worked out before the threads start, so they only read it.
    for (int t = 0; t < 2; ++t) expected[t] = expectedCommon(frames[t], ORVA_I12, 1536, all);
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            orvaHistogramHandle_t h = nullptr;
            ok[t] = orvaHistogramCreate(&h, ORVA_HISTOGRAM_COMMON, nullptr, 1536, 300, 100, sources[t]->handle()) ==
                    ORVA_OK;
            std::vector<uint32_t> result(1536);
            // Ends at the first wrong status or count; up to 20 rounds give the two threads'
            // device work time to overlap.
            for (int i = 0; ok[t] && i < 20; ++i) {
                ok[t] = orvaHistogramCalculate(h, nullptr, 0, 0, 300, 100, result.data()) == ORVA_OK &&
                        result == expected[t];
            }
            // Destroy stands on the left of the && so that it runs even when an earlier round
            // failed.
            if (h) ok[t] = orvaHistogramDestroy(h) == ORVA_OK && ok[t];
        });
    // The threads hold references to the sources, the expected counts and the flags, so both must
    // finish before these are read or go out of scope.
    for (auto& th : threads) th.join();
    EXPECT_TRUE(ok[0]);
    EXPECT_TRUE(ok[1]);
}

// Parade: channel k, bin i, group g at k * bins * G + i * G + g; group g is
// region column g * columnWidth.
std::vector<uint32_t> expectedParade(const cv::Mat& frame, const cv::Rect& r, uint32_t columnWidth) {
    // Rounds up, so a last group narrower than the column width still counts: 10 columns at width
    // 3 give 4 groups. A region of width 0 gives no groups and an empty result.
    const uint32_t groups = (uint32_t(r.width) + columnWidth - 1) / columnWidth;
    std::vector<uint32_t> out(3 * 256 * size_t(groups));
    for (uint32_t g = 0; g < groups; ++g) {
        // A group is represented by its first column alone; the other columns are not counted. The
        // last group's column stays inside the region because (groups - 1) * columnWidth is less
        // than the width.
        const cv::Mat column = frame(cv::Rect(r.x + int(g * columnWidth), r.y, 1, r.height));
        for (uint32_t k = 0; k < 3; ++k) {
            const std::vector<uint32_t> h = calcHist(column, int(k), 256, 8);
            // Groups vary fastest, then bins, then channels. With 4 groups, channel 1, bin 2,
            // group 3 is at 1 * 256 * 4 + 2 * 4 + 3 = 1035.
            for (uint32_t i = 0; i < 256; ++i) out[k * 256 * groups + i * groups + g] = h[i];
        }
    }
    return out;
}

TEST_F(HistogramTest, ParadeLayoutAndGroups) {
    const cv::Mat frame = randomFrame(ORVA_RGB8, 80, 9, 21);
    Source src(ORVA_RGB8, frame);
    struct Case {
        uint32_t createWidth;  // 0: no static parameters
        uint32_t callWidth;    // 0: no per-call parameters
        cv::Rect region;
    };
    const Case cases[] = {
        {3, 0, {1, 2, 10, 5}},   // G 4, the last group region column 9
        {4, 0, {0, 0, 10, 9}},   // G 3, group 2 column 8
        {0, 0, {5, 1, 70, 8}},   // width 1: every column, three blocks of groups
        {1, 7, {0, 0, 80, 9}},   // per-call width
        {2, 0, {3, 3, 1, 4}},    // one group
        {2, 0, {3, 3, 9, 0}},    // no rows: zero counters
        {2, 0, {3, 3, 0, 5}},    // no column: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("create " + std::to_string(c.createWidth) + " call " + std::to_string(c.callWidth));
        orvaHistogramParade_t create{c.createWidth}, call{c.callWidth};
        Handle h;
        ASSERT_EQ(orvaHistogramCreate(&h.h, ORVA_HISTOGRAM_PARADE, c.createWidth ? &create : nullptr, 256, 80, 9,
                                      src.handle()),
                  ORVA_OK);
        // The order of preference for the width is the per-call record, then the one from
        // creation, then 1.
        const uint32_t width = c.callWidth ? c.callWidth : (c.createWidth ? c.createWidth : 1);
        const std::vector<uint32_t> expected = expectedParade(frame, c.region, width);
        // For the region without columns the expected size is 0, so this call checks the status
        // and that the guards were not overwritten.
        EXPECT_EQ(calculate(h.h, c.region, expected.size(), c.callWidth ? &call : nullptr), expected);
    }
}

// A column width whose counters exceed the capacity planned at creation
// fails without being kept and without writing a counter; width 0 likewise.
TEST_F(HistogramTest, ParadeColumnWidthRefusalsKeepTheWidth) {
    const cv::Mat frame = randomFrame(ORVA_RGB8, 16, 4, 5);
    Source src(ORVA_RGB8, frame);
    // Width 4 on 16 columns plans 4 groups, or 3 * 256 * 4 = 3072 counters. Width 1 would need 16
    // groups, 12288 counters.
    orvaHistogramParade_t four{4}, one{1}, zero{0};
    Handle h;
    ASSERT_EQ(orvaHistogramCreate(&h.h, ORVA_HISTOGRAM_PARADE, &four, 256, 16, 4, src.handle()), ORVA_OK);
    const cv::Rect all(0, 0, 16, 4);
    // As long as the refused width-1 result would be, so that a write to any of its counters
    // shows.
    const std::vector<uint32_t> untouched(3 * 256 * 16, HostResult::kGuard);
    EXPECT_EQ(calculate(h.h, all, 3 * 256 * 16, &one, ORVA_INTERNAL_ERROR), untouched);
    EXPECT_EQ(calculate(h.h, all, 3 * 256 * 4, &zero, ORVA_INVALID_VALUE),
              std::vector<uint32_t>(3 * 256 * 4, HostResult::kGuard));
    // No per-call record, so the width in force is used. Correct counts for width 4 show that
    // neither refused width replaced it.
    EXPECT_EQ(calculate(h.h, all, 3 * 256 * 4), expectedParade(frame, all, 4));
    // A narrow region can take width 1, which then stays in force.
    const cv::Rect narrow(2, 0, 3, 4);
    // Three columns at width 1 need 3 * 256 * 3 = 2304 counters, which fits the planned 3072.
    EXPECT_EQ(calculate(h.h, narrow, 3 * 256 * 3, &one), expectedParade(frame, narrow, 1));
    EXPECT_EQ(calculate(h.h, narrow, 3 * 256 * 3), expectedParade(frame, narrow, 1));
    // The accepted width 1 is now in force, so the full region, which worked at width 4, needs
    // 12288 counters and is refused without a per-call record.
    EXPECT_EQ(calculate(h.h, all, 3 * 256 * 16, nullptr, ORVA_INTERNAL_ERROR), untouched);
}

// The grid comes from each call's region, not from the width at creation.
TEST_F(HistogramTest, ParadeRegionWiderThanAtCreate) {
    const cv::Mat frame = randomFrame(ORVA_RGB8, 100, 6, 8);
    Source src(ORVA_RGB8, frame);
    // The surface reports 8 columns during creation, while the maximum width passed is 100. It is
    // set back to 100 before the calculation.
    src.owned.surface.setSize(8, 6);
    Handle h;
    ASSERT_EQ(orvaHistogramCreate(&h.h, ORVA_HISTOGRAM_PARADE, nullptr, 256, 100, 6, src.handle()), ORVA_OK);
    src.owned.surface.setSize(100, 6);
    const cv::Rect all(0, 0, 100, 6);
    // Needs 100 groups at width 1. A grid kept from the 8 columns seen at creation would leave the
    // later groups unwritten.
    EXPECT_EQ(calculate(h.h, all, 3 * 256 * 100), expectedParade(frame, all, 1));
}

}  // namespace
}  // namespace histtest
