// Gaussian sharpen: the weights against the Gaussian formula, the output
// against OpenCV's cv::filter2D with those weights and replicated borders,
// and the refusals.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "correction_references.h"
#include "orvanta_imageFilters/sharpenkernelcode.h"

namespace {

using namespace corrtest;

// Checks the Gaussian sharpen filter in two layers. The SharpenWeights tests need no filter
// object: they compare the computed weights and the rows per thread with formulas and tables. The
// SharpenTest cases build a Rig, send a host image through the filter, download the destination
// and compare it with OpenCV, with a second run or with values worked out by hand. The OpenCV
// reference takes its weights from computeSharpenCoefficients, so it checks only the filtering,
// and the weight tests have to hold for it to mean anything.
class SharpenTest : public orvatest::DeviceTest {};

// The 3 x 3 sharpen kernel of a Gaussian in double precision: neighbours
// -g / (S + g0), centre 2 S / (S + g0), S the sum of the nine Gaussian
// values and g0 the centre one.
struct DoubleWeights {
    // Three numbers describe all nine weights, because the Gaussian depends only on x * x + y * y:
    // edge stands for the four side neighbours, corner for the four diagonal ones.
    double centre, edge, corner;
};
DoubleWeights gaussianSharpen(double sigma) {
    // The factor 1 / (2 pi sigma^2) cancels in the weights, which are ratios of these values.
    auto g = [&](int x, int y) { return std::exp(-(x * x + y * y) / (2 * sigma * sigma)) / (2 * M_PI * sigma * sigma); };
    double s = 0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) s += g(x, y);
    // The centre value counts twice in the divisor. That makes the weights sum to one: (2 s - (s -
    // g0)) / (s + g0) = 1.
    const double d = s + g(0, 0);
    return {2 * s / d, -g(0, 1) / d, -g(1, 1) / d};
}

TEST(SharpenWeights, FollowTheGaussianFormula) {
    // sigma, and the weights to six places.
    const double table[][4] = {{0.5, 1.235066, -0.051761, -0.007005},
                               {1.0, 1.660881, -0.102843, -0.062377},
                               {2.0, 1.768658, -0.102080, -0.090085}};
    // Each row is checked against the formula above and against literal numbers, so a mistake
    // shared by both implementations would still show. For sigma 1 the values relative to the
    // centre are 1, 0.606531 and 0.367879, so s = 4.897638, d = 5.897638 and the centre weight is
    // 1.660881.
    for (const auto& row : table) {
        const SharpenWeights w = computeSharpenCoefficients(1, row[0]);
        const DoubleWeights d = gaussianSharpen(row[0]);
        EXPECT_NEAR(w.centre, d.centre, 1e-6) << row[0];
        EXPECT_NEAR(w.edge, d.edge, 1e-6) << row[0];
        EXPECT_NEAR(w.corner, d.corner, 1e-6) << row[0];
        EXPECT_NEAR(w.centre, row[1], 1e-6);
        EXPECT_NEAR(w.edge, row[2], 1e-6);
        EXPECT_NEAR(w.corner, row[3], 1e-6);
        // A sum of one keeps flat areas at their level; UniformFramesStayUniform relies on it.
        EXPECT_NEAR(w.centre + 4 * w.edge + 4 * w.corner, 1.0, 1e-6);
    }
    // A large sigma tends to a centre of 1.8 and neighbours of -0.1.
    const SharpenWeights big = computeSharpenCoefficients(1, 1e4);
    // With nine equal values g, s = 9 g and d = 10 g, which gives 18 / 10 and -1 / 10.
    EXPECT_NEAR(big.centre, 1.8, 1e-5);
    EXPECT_NEAR(big.edge, -0.1, 1e-5);
}

TEST(SharpenWeights, RowsPerThreadFromTheWaves) {
    // width, height, multiprocessors, rows a thread.
    const uint32_t table[][4] = {{128, 16, 1, 4},      {4096, 4096, 10, 16}, {128 * 17, 16 * 9, 1, 8},
                                 {128 * 16, 16 * 9, 1, 4}, {128 * 33, 16 * 9, 1, 16}, {1, 1, 0, 4}};
    // Counted in blocks of 128 x 16, the rows for one multiprocessor hold 1, 153, 144 and 297
    // blocks and expect 4, 8, 4 and 16 rows, so the choice changes between 144 and 153 and again
    // by 297. The last row passes zero multiprocessors and still expects 4.
    for (const auto& r : table) EXPECT_EQ(sharpenRowsPerThread(r[0], r[1], r[2]), r[3]) << r[0] << " x " << r[1];
}

cv::Mat toMat(const HostImage& im) {
    cv::Mat m(int(im.h), int(im.w), im.c == 3 ? CV_8UC3 : CV_8UC1);
    // The flat index works because a newly allocated cv::Mat has no gaps between rows. The cast
    // keeps the low eight bits, so samples must not exceed 255.
    for (uint32_t i = 0; i < im.s.size(); ++i) m.data[i] = uint8_t(im.s[i]);
    return m;
}

cv::Mat openCvSharpen(const HostImage& im, const SharpenWeights& w) {
    const cv::Matx33f k(w.corner, w.edge, w.corner, w.edge, w.centre, w.edge, w.corner, w.edge, w.corner);
    cv::Mat out;
    // Depth -1 keeps 8 bits and saturates the result, and the anchor (-1, -1) means the kernel
    // centre. filter2D correlates without flipping the kernel, which makes no difference for
    // symmetric weights.
    cv::filter2D(toMat(im), out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    return out;
}

// Largest absolute difference over all samples and channels. The reference must have at least as
// many samples as the output; an empty output gives 0.
int worstDifference(const HostImage& out, const cv::Mat& ref) {
    int worst = 0;
    for (uint32_t i = 0; i < out.s.size(); ++i) worst = std::max(worst, std::abs(int(out.s[i]) - int(ref.data[i])));
    return worst;
}

TEST_F(SharpenTest, MatchesOpenCvFilter2DWithReplicatedBorders) {
    const uint32_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 129, 130, 131, 260};
    const uint32_t heights[] = {1, 2, 70};
    for (uint32_t format : {uint32_t(ORVA_I8), uint32_t(ORVA_RGB8)})
        for (double sigma : {0.5, 1.0, 2.0})
            for (uint32_t w : widths)
                for (uint32_t h : heights) {
                    SCOPED_TRACE(testing::Message() << "format " << format << " sigma " << sigma << ", " << w << " x " << h);
                    // The filter is created larger than the image, which leaves a margin in the
                    // destination for expectSentinelOutsideImage to inspect.
                    Rig rig(ORVA_GAUSSIAN_SHARPEN, format, w + 5, h + 1, nullptr);
                    ASSERT_EQ(rig.filter.status, ORVA_OK);
                    const HostImage in = randomImage(w, h, surfaceChannels(format), 255, w * 7 + h);
                    const orvaGaussianFilter_t g{sigma};
                    ASSERT_EQ(rig.run(in, &g), ORVA_OK);
                    const HostImage out = download(rig.dst(), w, h);
                    // One level of difference is allowed, for rounding.
                    EXPECT_LE(worstDifference(out, openCvSharpen(in, computeSharpenCoefficients(1, sigma))), 1);
                    expectSentinelOutsideImage(rig.dst());
                }
}

TEST_F(SharpenTest, NoPixelDependsOnTheRowPadding) {
    // Widths whose rows end in padding bytes before the pitch.
    for (uint32_t format : {uint32_t(ORVA_I8), uint32_t(ORVA_RGB8)})
        for (uint32_t w : {1u, 5u, 6u, 7u, 130u}) {
            Rig rig(ORVA_GAUSSIAN_SHARPEN, format, w, 6, nullptr);
            ASSERT_EQ(rig.filter.status, ORVA_OK);
            const HostImage in = randomImage(w, 6, surfaceChannels(format), 255, w);
            const orvaGaussianFilter_t g{0.8};
            std::vector<uint16_t> out[2];
            for (int k = 0; k < 2; ++k) {
                // The same pixels are uploaded twice with a different last argument, 0x00 and then
                // 0xFF. A kernel that took a padding byte for a right-hand neighbour would give
                // two different outputs.
                upload(rig.src.surface, in, k ? 0xFF : 0x00);
                ASSERT_EQ(rig.filter.transform(&g, w, 6), ORVA_OK);
                out[k] = download(rig.dst(), w, 6).s;
            }
            EXPECT_EQ(out[0], out[1]) << "format " << format << " width " << w;
        }
}

TEST_F(SharpenTest, UniformFramesStayUniform) {
    for (uint32_t format : {uint32_t(ORVA_I8), uint32_t(ORVA_RGB8)})
        for (uint16_t v : {0, 1, 77, 254, 255}) {
            Rig rig(ORVA_GAUSSIAN_SHARPEN, format, 133, 21, nullptr);
            ASSERT_EQ(rig.filter.status, ORVA_OK);
            const HostImage in(133, 21, surfaceChannels(format), v);
            const orvaGaussianFilter_t g{1.5};
            ASSERT_EQ(rig.run(in, &g), ORVA_OK);
            const HostImage out = download(rig.dst(), 133, 21);
            // Every sample must equal v, the border ones included. A border filled with zeros
            // would fail here: the missing negative terms would brighten the edge pixels.
            EXPECT_EQ(std::count(out.s.begin(), out.s.end(), v), std::ptrdiff_t(out.s.size())) << format << " " << v;
        }
}

// The expected values follow from a flat image of 20 with one pixel of 100, sigma 1. The centre
// becomes 20 + 80 * 1.660881, about 152.9; a side neighbour drops to about 11.8 and a diagonal one
// to about 15.0. Pixel (0, 0) is out of reach and stays at 20.
TEST_F(SharpenTest, BrightPixelGrowsByTheCentreWeight) {
    const orvaGaussianFilter_t g{1.0};
    const SharpenWeights w = computeSharpenCoefficients(1, 1.0);
    Rig rig(ORVA_GAUSSIAN_SHARPEN, ORVA_I8, 9, 9, nullptr);
    ASSERT_EQ(rig.filter.status, ORVA_OK);
    HostImage in(9, 9, 1, 20);
    in.at(4, 4) = 100;
    ASSERT_EQ(rig.run(in, &g), ORVA_OK);
    const HostImage out = download(rig.dst(), 9, 9);
    // 100 w_c + 20 (4 w_e + 4 w_k) = 20 + 80 w_c.
    EXPECT_NEAR(out.at(4, 4), 20 + 80 * w.centre, 1.0);
    EXPECT_LT(out.at(4, 3), 20);
    EXPECT_LT(out.at(3, 3), 20);
    EXPECT_EQ(out.at(0, 0), 20);
    // Saturation at both ends.
    in.at(4, 4) = 250;
    // The two changed pixels have no neighbour in common. Unclamped, the bright one would reach
    // about 402 and the dark one about -13.2.
    in.at(1, 1) = 0;
    ASSERT_EQ(rig.run(in, &g), ORVA_OK);
    const HostImage sat = download(rig.dst(), 9, 9);
    EXPECT_EQ(sat.at(4, 4), 255);
    EXPECT_EQ(sat.at(1, 1), 0);
}

TEST_F(SharpenTest, SmallSigmaKeepsTheImage) {
    Rig rig(ORVA_GAUSSIAN_SHARPEN, ORVA_RGB8, 37, 5, nullptr);
    ASSERT_EQ(rig.filter.status, ORVA_OK);
    const HostImage in = randomImage(37, 5, 3, 255, 4);
    // At sigma 0.1 a side neighbour has exp(-50) of the centre value, about 2e-22, so the centre
    // weight is 1 to within rounding and the output must be identical.
    const orvaGaussianFilter_t g{0.1};
    ASSERT_EQ(rig.run(in, &g), ORVA_OK);
    EXPECT_EQ(download(rig.dst(), 37, 5).s, in.s);
}

TEST_F(SharpenTest, SameOutputForAnyMultiprocessorCount) {
    // 1 and 10 multiprocessors choose different rows per thread here.
    const uint32_t w = 1500, h = 700;
    const HostImage in = randomImage(w, h, 3, 255, 11);
    const orvaGaussianFilter_t g{1.2};
    std::vector<uint16_t> results[2];
    const int counts[2] = {1, 10};
    // If both counts gave the same rows per thread, the comparison at the end would prove nothing.
    ASSERT_NE(sharpenRowsPerThread(w, h, 1), sharpenRowsPerThread(w, h, 10));
    for (int i = 0; i < 2; ++i) {
        gpurt::DeviceProp prop = gpurt::control::defaultProperties();
        prop.multiProcessorCount = counts[i];
        // Set before the Rig is built, so the filter is created and run under the new count.
        gpurt::control::setDeviceProperties(0, prop);
        Rig rig(ORVA_GAUSSIAN_SHARPEN, ORVA_RGB8, w, h, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        ASSERT_EQ(rig.run(in, &g), ORVA_OK);
        results[i] = download(rig.dst(), w, h).s;
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(SharpenTest, Refusals) {
    Rig rig(ORVA_GAUSSIAN_SHARPEN, ORVA_RGB8, 20, 10, nullptr);
    ASSERT_EQ(rig.filter.status, ORVA_OK);
    const HostImage in = randomImage(12, 6, 3, 255, 9);
    upload(rig.src.surface, in);
    // Taken after the upload, so that the later comparison shows that no refused call launched a
    // kernel.
    const auto launches = gpurt::control::launchCount();
    std::string text;
    {
        // Without a record: ORVA_INVALID_SIZE, not ORVA_INVALID_VALUE.
        orvatest::TraceCapture trace("sharpen");
        EXPECT_EQ(rig.filter.transform(nullptr, 12, 6), ORVA_INVALID_SIZE);
        text = trace.text();
    }
    EXPECT_NE(text.find("Dynamic Parameters have not to be NULL"), std::string::npos);
    // A sigma that is not a positive finite number.
    for (double s : {0.0, -1.0, std::nan(""), double(INFINITY), -double(INFINITY)}) {
        const orvaGaussianFilter_t g{s};
        EXPECT_EQ(rig.filter.transform(&g, 12, 6), ORVA_INVALID_VALUE) << s;
    }
    const orvaGaussianFilter_t g{1.0};
    // The uploaded image is 12 wide, and a call that names 11 is refused.
    EXPECT_EQ(rig.filter.transform(&g, 11, 6), ORVA_INVALID_SIZE);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_EQ(rig.dst().width, 20u);  // no refusal changed the destination's size
    EXPECT_EQ(rig.filter.transform(&g, 12, 6), ORVA_OK);
    EXPECT_EQ(rig.dst().width, 12u);
    // Only the destination image is allocated.
    unsigned bytes = 0;
    ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(rig.filter.handle, &bytes), ORVA_OK);
    // The size follows the 20 x 10 the filter was created with, not the 12 x 6 just processed: 20
    // pixels of 3 bytes make 60.
    EXPECT_EQ(bytes, 640u);  // 60 x 10 rounded up to 128
}

}  // namespace
