// Tap windows and Lanczos-3 weights of the generator against the formula
// evaluated in double precision, and the plan's tap counts.
#include <algorithm>
#include <cmath>

#include "common/orva_test_support.h"
#include "orvanta_resizer/resizeKernel.h"

namespace {

// Runs the kernel that fills the resizer's tap tables on the device and compares what it wrote
// with a double-precision calculation on the host. generate() launches the kernel and copies the
// tables back with their guard entries; reference() works out the window and weights of one
// destination index. The tests join the two by a common layout: the weights of index i start at i
// * taps, and the first of them belongs to source sample first[i]. The last test launches nothing
// and checks computeMaxTaps() by itself.
constexpr double kPi = 3.14159265358979323846;

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }
double lanczos(double x) { return x >= -3.0 && x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

// The window and normalised weights of destination index i, in double.
struct Window {
    int first, end;
    std::vector<double> w;
};
Window reference(int srcLen, double scale, int i) {
    // When reducing, the filter is stretched by g so that it spans 3 * g source samples to either
    // side; when enlarging, g stays 1. At scale 0.5, index 5: g = 2, s = 6, centre = 11, so the
    // window runs from int(5.5) = 5 up to, not including, int(17.5) = 17.
    const double g = std::max(1.0 / scale, 1.0), f = 1.0 / g, s = 3.0 * g;
    const double centre = (i + 0.5) / scale;
    // Truncation towards zero does no harm to a negative start, as max() turns it into 0 anyway.
    // At scale 2, index 0: int(0.25 - 3 + 0.5) = -2 becomes 0, and the end is int(3.75) = 3.
    Window r{std::max(int(centre - s + 0.5), 0), std::min(int(centre + s + 0.5), srcLen), {}};
    double sum = 0.0;
    for (int k = r.first; k < r.end; ++k) {
        r.w.push_back(lanczos((k - centre + 0.5) * f));
        sum += r.w.back();
    }
    // Dividing by the sum of the samples kept makes the weights add up to 1 even where a border
    // cuts the window, so a single weight can exceed 1, as 1.1307 does in the examples below.
    for (double& v : r.w) v /= sum;
    return r;
}

// The generator's tables for one direction.
struct Generated {
    std::vector<int32_t> first, end;
    std::vector<float> weights;
    int taps;
};
Generated generate(int srcLen, int dstLen, double scale, int taps) {
    MemSpace space;
    DeviceBuffer<int32_t> first, end;
    DeviceBuffer<float> weights;
    // Guard entries after each table: nothing is written past dstLen.
    reserve(space, first, dstLen + 8);
    reserve(space, end, dstLen + 8);
    reserve(space, weights, uint64_t(dstLen) * taps + 8);
    space.allocate();
    gpurt::memset(first.data(), 0x7f, first.bytes());
    gpurt::memset(end.data(), 0x7f, end.bytes());
    gpurt::memset(weights.data(), 0, weights.bytes());
    const double g = std::max(1.0 / scale, 1.0);
    const WeightGeneratorArgs args{first.data(), end.data(), weights.data(), taps, srcLen, dstLen,
                                   float(scale), float(1.0 / g), float(3.0 * g)};
    using K = ResizeStage0<float, 32, 4>;
    // One block of 32 x 4 threads per 4 destination indices, rounded up: 25 indices take 7 blocks,
    // which have room for 28. The 3 left over must write nothing, or the guard entries change.
    EXPECT_EQ(gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(divUp(unsigned(dstLen), 4)), gpurt::Dim3(32, 4),
                                                        K::sharedBytes, gpurt::streamPerThread, "ResizeStage0"},
                                    K{args}),
              gpurt::Success);
    Generated r{std::vector<int32_t>(dstLen + 8), std::vector<int32_t>(dstLen + 8),
                std::vector<float>(uint64_t(dstLen) * taps + 8), taps};
    gpurt::memcpy(r.first.data(), first.data(), first.bytes(), gpurt::MemcpyDeviceToHost);
    gpurt::memcpy(r.end.data(), end.data(), end.bytes(), gpurt::MemcpyDeviceToHost);
    gpurt::memcpy(r.weights.data(), weights.data(), weights.bytes(), gpurt::MemcpyDeviceToHost);
    space.release();
    return r;
}

class ResizerWeightsTest : public orvatest::DeviceTest {};

// The published examples of the filter.
TEST_F(ResizerWeightsTest, KnownWindowsAndWeights) {
    struct Example {
        int srcLen, dstLen;
        double scale;
        int index, first, end;
        std::vector<double> weights;
    };
    const Example examples[] = {
        {100, 200, 2.0, 10, 2, 8, {0.0074, -0.0680, 0.2710, 0.8928, -0.1333, 0.0301}},
        {100, 200, 2.0, 0, 0, 3, {1.1307, -0.1688, 0.0381}},
        {100, 50, 0.5, 5, 5, 17,
         {0.0037, 0.0151, -0.0340, -0.0666, 0.1355, 0.4464, 0.4464, 0.1355, -0.0666, -0.0340, 0.0151, 0.0037}},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(::testing::Message() << e.srcLen << " -> " << e.dstLen << ", index " << e.index);
        // 16 taps per index leave room for the widest window listed, 12, and 16 is also the stride
        // in the weight lookup below.
        const Generated g = generate(e.srcLen, e.dstLen, e.scale, 16);
        EXPECT_EQ(g.first[e.index], e.first);
        EXPECT_EQ(g.end[e.index], e.end);
        for (size_t j = 0; j < e.weights.size(); ++j)
            EXPECT_NEAR(g.weights[e.index * 16 + j], e.weights[j], 6e-5) << "tap " << j;
    }
    // Scale 1: the sample itself, the others of the order of 1e-17.
    const Generated one = generate(20, 20, 1.0, 8);
    EXPECT_EQ(one.first[3], 1);
    EXPECT_EQ(one.end[3], 7);
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(one.weights[3 * 8 + j], j == 2 ? 1.0 : 0.0, 1e-7);
}

// Every index of enlarging, reducing and odd scales, windows cut at both
// ends, against the formula; nothing written past the last index.
TEST_F(ResizerWeightsTest, EveryIndexMatchesTheFormula) {
    struct Size {
        int srcLen, dstLen;
    };
    const Size sizes[] = {{10, 25}, {100, 150}, {40, 8}, {100, 37}, {37, 10}, {1280, 32}, {64, 33}, {33, 33}};
    for (const Size& sz : sizes) {
        const double scale = double(sz.dstLen) / sz.srcLen;
        SCOPED_TRACE(::testing::Message() << sz.srcLen << " -> " << sz.dstLen);
        // 6 * g is the filter's full width in source samples, with 2 taps to spare: 40 -> 8 gives
        // g = 5 and 32 taps.
        const int taps = int(std::ceil(6.0 * std::max(1.0 / scale, 1.0))) + 2;
        const Generated g = generate(sz.srcLen, sz.dstLen, scale, taps);
        for (int i = 0; i < sz.dstLen; ++i) {
            const Window r = reference(sz.srcLen, scale, i);
            // The bounds are asserted before the weights, since tap j means the same source sample
            // in both tables only when the windows start alike.
            ASSERT_EQ(g.first[i], r.first) << "index " << i;
            ASSERT_EQ(g.end[i], r.end) << "index " << i;
            for (int j = 0; j < r.end - r.first; ++j)
                ASSERT_NEAR(g.weights[size_t(i) * taps + j], r.w[j], 1e-5) << "index " << i << ", tap " << j;
        }
        for (int i = sz.dstLen; i < sz.dstLen + 8; ++i) {
            EXPECT_EQ(g.first[i], 0x7f7f7f7f) << "first entry " << i;
            EXPECT_EQ(g.end[i], 0x7f7f7f7f) << "end entry " << i;
        }
        for (size_t k = size_t(sz.dstLen) * taps; k < g.weights.size(); ++k) EXPECT_EQ(g.weights[k], 0.0f);
    }
}

// The taps a destination index reserved by a plan: the widest window of
// the smallest admitted scale, plus one.
TEST_F(ResizerWeightsTest, PlanTapCounts) {
    struct Taps {
        int srcLen, dstLen;
        double maxScale;
        int taps;
    };
    const Taps table[] = {{1920, 1920, 1.0, 7}, {1920, 1920, 1.5, 10}, {1920, 1920, 2.0, 13},
                          {1920, 1920, 4.0, 25}, {1920, 1920, 40.0, 241}, {1080, 1080, 40.0, 241},
                          {64, 64, 40.0, 65}};
    // The expected count is the filter's full width, 6 * maxScale, held to the source length, plus
    // 1: 6 * 4 + 1 = 25, but 64 + 1 = 65 where a width of 240 exceeds the 64 samples.
    for (const Taps& t : table)
        EXPECT_EQ(computeMaxTaps(t.srcLen, t.dstLen, 1.0 / (t.maxScale * 1.01), 3.0 * std::max(t.maxScale, 1.0)) + 1,
                  t.taps)
            << t.srcLen << " -> " << t.dstLen << ", factor " << t.maxScale;
    EXPECT_EQ(computeMaxTaps(100, 0, 1.0, 3.0), 0);
}

}  // namespace
