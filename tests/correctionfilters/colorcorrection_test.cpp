// Base colour correction: every format against the scalar reference, RGB8
// against OpenCV's cv::transform, the rounding and clipping cases, and the
// life cycle of the record.
#include <opencv2/core.hpp>

#include "correction_references.h"

namespace {

using namespace corrtest;

// Drives the base colour correction filter through a Rig, which uploads a host image, fills the
// destination with the sentinel, transforms and leaves the result to be downloaded. The results
// are held against scalar references, against cv::transform with a tolerance of one, and against
// values worked out by hand. A record may be given when the filter is made or at a Transform; a
// null record at Transform means the one already held is used, and is refused if there is none.
class ColorCorrectionTest : public orvatest::DeviceTest {};

// The matrix holds three rows of four, the fourth entry of each being subtracted from that row's
// sum. The list must not exceed the array, since the copy does not check its length.
orvaBaseColorCorrection_t record(std::initializer_list<float> m, int32_t w0, int32_t w1, int32_t w2) {
    orvaBaseColorCorrection_t r{};
    std::copy(m.begin(), m.end(), r.matrix);
    r.whiteLevel[0] = w0;
    r.whiteLevel[1] = w1;
    r.whiteLevel[2] = w2;
    return r;
}

// Expected output sample k of pixel (x, y) of a source image in format f.
uint32_t expected(uint32_t f, const orvaBaseColorCorrection_t& r, const HostImage& in, uint32_t x, uint32_t y,
                  uint32_t k) {
    // The last two arguments are the container's maximum, where the sum saturates, and the limit
    // applied afterwards. They differ for the 12-bit formats: a sum of 6000 fits the 65535
    // container and is then cut to 4095.
    switch (f) {
        case ORVA_I8: return grayMatrixRef(r.matrix, in.at(x, y), 255, 255);
        case ORVA_I12: return grayMatrixRef(r.matrix, in.at(x, y), 65535, 4095);  // all 16 bits read
        case ORVA_I16: return grayMatrixRef(r.matrix, in.at(x, y), 65535, 65535);
        case ORVA_RGB8:
            return colourMatrixRef(r.matrix, r.whiteLevel, in.at(x, y, 0), in.at(x, y, 1), in.at(x, y, 2), k, 255, 255);
        case ORVA_RGB12_PLANAR:
            // The mask comes before the white-level clip. In the other order 0xF123 would first be
            // cut to the white level and only then lose its top bits, giving another sample.
            return colourMatrixRef(r.matrix, r.whiteLevel, in.at(x, y, 0) & 0xFFF, in.at(x, y, 1) & 0xFFF,
                                   in.at(x, y, 2) & 0xFFF, k, 65535, 4095);
        default:
            return colourMatrixRef(r.matrix, r.whiteLevel, in.at(x, y, 0), in.at(x, y, 1), in.at(x, y, 2), k, 65535,
                                   65535);
    }
}

// Random samples span the whole container, not just the format's bits, so 12-bit inputs above 4095
// occur and test the masking of the planar format and the full read of the gray one.
uint32_t containerMax(uint32_t f) { return surfaceBytesPerChannel(f) == 1 ? 255 : 65535; }

TEST_F(ColorCorrectionTest, EveryFormatMatchesTheFusedSumBitForBit) {
    // Gains above and below 1, negative entries, offsets of both signs; white
    // levels that clip, one negative (clips nothing).
    const orvaBaseColorCorrection_t r = record(
        {1.37f, -0.21f, 0.113f, -4.5f, 0.07f, 0.93f, 0.31f, 7.25f, -0.05f, 0.42f, 1.18f, 0.75f}, 200, -1, 3000);
    const uint32_t formats[] = {ORVA_I8, ORVA_I12, ORVA_I16, ORVA_RGB8, ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR};
    const uint32_t sizes[][2] = {{1, 1}, {2, 3}, {5, 2}, {6, 7}, {7, 1}, {130, 9}, {131, 33}, {67, 35}};
    for (uint32_t f : formats)
        for (const auto& sz : sizes) {
            SCOPED_TRACE(testing::Message() << "format " << f << ", " << sz[0] << " x " << sz[1]);
            // The surfaces are made 3 columns and 2 rows larger than the image. Planes then lie
            // further apart than the image's own height, and there is room behind the rows where a
            // stray write would show.
            Rig rig(ORVA_BASE_COLOR_CORRECTION, f, sz[0] + 3, sz[1] + 2, &r);
            ASSERT_EQ(rig.filter.status, ORVA_OK);
            const HostImage in = randomImage(sz[0], sz[1], surfaceChannels(f), containerMax(f), sz[0] * 31 + f);
            // The record went in at creation, so null here uses that one.
            ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);
            EXPECT_EQ(rig.dst().width, sz[0]);
            EXPECT_EQ(rig.dst().height, sz[1]);
            const HostImage out = download(rig.dst(), sz[0], sz[1]);
            // Mismatches are counted and checked once, so a broken kernel reports one number per
            // size instead of thousands of failures.
            size_t wrong = 0;
            for (uint32_t y = 0; y < in.h; ++y)
                for (uint32_t x = 0; x < in.w; ++x)
                    for (uint32_t k = 0; k < in.c; ++k)
                        if (out.at(x, y, k) != expected(f, r, in, x, y, k)) ++wrong;
            EXPECT_EQ(wrong, 0u);
            expectSentinelOutsideImage(rig.dst());
        }
}

TEST_F(ColorCorrectionTest, Rgb8IsWithinOneOfOpenCvTransform) {
    // White levels of 255 clip no 8-bit sample, which is needed because cv::transform has no such
    // clip.
    const orvaBaseColorCorrection_t r = record(
        {0.81f, 0.12f, 0.05f, -3.0f, -0.15f, 1.22f, 0.08f, 5.5f, 0.02f, -0.3f, 1.4f, 1.25f}, 255, 255, 255);
    // With steps of 8 pixels, width 4 has only single pixels, 9 is one step and one pixel, and 254
    // is 31 steps and 6 pixels.
    for (uint32_t w : {4u, 9u, 254u}) {
        const uint32_t h = 17;
        Rig rig(ORVA_BASE_COLOR_CORRECTION, ORVA_RGB8, w, h, &r);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        const HostImage in = randomImage(w, h, 3, 255, w);
        ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);
        cv::Mat src(int(h), int(w), CV_8UC3), ref;
        // A flat index serves both sides because a freshly allocated Mat has no padding between
        // rows and HostImage interleaves its channels the same way.
        for (uint32_t i = 0; i < in.s.size(); ++i) src.data[i] = uint8_t(in.s[i]);
        // cv::transform adds the fourth column; the filter subtracts it.
        cv::Matx34f m;
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) m(k, c) = r.matrix[4 * k + c];
            m(k, 3) = -r.matrix[4 * k + 3];
        }
        cv::transform(src, ref, m);
        const HostImage out = download(rig.dst(), w, h);
        int worst = 0;
        // One level of difference is allowed because halves round differently: a sum of 10.5
        // becomes 11 in the filter, while OpenCV's cvRound goes to the even 10.
        for (uint32_t i = 0; i < out.s.size(); ++i) worst = std::max(worst, std::abs(int(out.s[i]) - int(ref.data[i])));
        EXPECT_LE(worst, 1) << "width " << w;
    }
}

// One pixel through one format: rounding, saturation, clipping, masking.
struct PixelCase {
    const char* what;
    uint32_t format;
    // May hold fewer than 12 entries; the rest of the record stays zero. Gray formats use only
    // entries 0 and 3.
    std::vector<float> matrix;
    int32_t white[3];
    // Gray cases give one value and only that one is read; the others are zero.
    uint16_t in[3];
    uint16_t out[3];
};

TEST_F(ColorCorrectionTest, RoundingAndClippingCases) {
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // Each sum gets 0.5 added and is truncated: 10.49 becomes 10.99 and gives 10, 10.5 becomes 11.
    // The 12-bit gray input 0x1FFE is 8190, and half of it is 4095; masked to 12 bits it would
    // give 2047.
    const PixelCase cases[] = {
        {"gray 2v - 10", ORVA_I8, {2, 0, 0, 10}, {0, 0, 0}, {100}, {190}},
        {"gray 2v - 10 below 0", ORVA_I8, {2, 0, 0, 10}, {0, 0, 0}, {3}, {0}},
        {"gray 2v - 10 above 255", ORVA_I8, {2, 0, 0, 10}, {0, 0, 0}, {200}, {255}},
        {"sum 10.49", ORVA_I8, {1, 0, 0, -10.49f}, {0, 0, 0}, {0}, {10}},
        {"sum 10.5", ORVA_I8, {1, 0, 0, -10.5f}, {0, 0, 0}, {0}, {11}},
        {"sum -0.4", ORVA_I8, {1, 0, 0, 0.4f}, {0, 0, 0}, {0}, {0}},
        {"gray ignores the rest of the matrix and the white levels", ORVA_I16,
         {1, 5, 7, 0, 9, 9, 9, 9, 9, 9, 9, 9}, {10, 10, 10}, {1234}, {1234}},
        {"12-bit gray limited to 4095", ORVA_I12, {3, 0, 0, 0}, {0, 0, 0}, {2000}, {4095}},
        {"12-bit gray reads all 16 bits", ORVA_I12, {0.5f, 0, 0, 0}, {0, 0, 0}, {0x1FFE}, {4095}},
        {"12-bit gray reads all 16 bits, in range", ORVA_I12, {0.25f, 0, 0, 0}, {0, 0, 0}, {0x2000}, {2048}},
        {"16-bit gray saturates", ORVA_I16, {2, 0, 0, 0}, {0, 0, 0}, {40000}, {65535}},
        {"RGB8 identity, white 255", ORVA_RGB8, identity, {255, 255, 255}, {12, 200, 255}, {12, 200, 255}},
        {"RGB8 white 128 clips", ORVA_RGB8, identity, {128, 128, 128}, {12, 200, 255}, {12, 128, 128}},
        {"RGB8 white -1 clips nothing", ORVA_RGB8, identity, {-1, -1, -1}, {12, 200, 255}, {12, 200, 255}},
        {"RGB8 white 0 clips all", ORVA_RGB8, {1, 0, 0, -3, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 0, 0}, {90, 91, 92}, {3, 0, 0}},
        {"RGB8 NaN gives 0, saturation at both ends", ORVA_RGB8, {std::nanf(""), 0, 0, 0, 0, 3, 0, 0, 0, 0, -1, 0},
         {-1, -1, -1}, {5, 100, 7}, {0, 255, 0}},
        {"RGB8 sums of 10.49 and 10.5", ORVA_RGB8, {1, 0, 0, -10.49f, 0, 1, 0, -10.5f, 0, 0, 1, 0.4f}, {-1, -1, -1},
         {0, 0, 0}, {10, 11, 0}},
        {"planar 12-bit masks the input", ORVA_RGB12_PLANAR, identity, {-1, -1, -1}, {0xF123, 0x1FFF, 7}, {0x123, 0xFFF, 7}},
        {"planar 12-bit limited to 4095", ORVA_RGB12_PLANAR, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {-1, -1, -1},
         {4000, 1, 2}, {4095, 1, 2}},
        {"planar 16-bit white clip", ORVA_RGB16_PLANAR, identity, {1000, 65535, 0}, {5000, 5000, 5000}, {1000, 5000, 0}},
        {"planar 16-bit NaN gives 0", ORVA_RGB16_PLANAR, {std::nanf(""), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {-1, -1, -1},
         {5, 6, 7}, {0, 6, 7}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        orvaBaseColorCorrection_t r{};
        std::copy(c.matrix.begin(), c.matrix.end(), r.matrix);
        std::copy(c.white, c.white + 3, r.whiteLevel);
        // 12 pixels a row: the first eight go through the 8-pixel steps of
        // the RGB8 rows, the rest one by one.
        Rig rig(ORVA_BASE_COLOR_CORRECTION, c.format, 12, 2, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        // All pixels of the image are equal, so a difference between the stepped and the
        // single-pixel path shows as a wrong value at some x.
        HostImage in(12, 2, surfaceChannels(c.format));
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 12; ++x)
                for (uint32_t k = 0; k < in.c; ++k) in.at(x, y, k) = c.in[k];
        ASSERT_EQ(rig.run(in, &r), ORVA_OK);
        const HostImage out = download(rig.dst(), 12, 2);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 12; ++x)
                for (uint32_t k = 0; k < in.c; ++k) EXPECT_EQ(out.at(x, y, k), c.out[k]) << "channel " << k;
    }
}

TEST_F(ColorCorrectionTest, RecordAtCreateOrTransformAndRefusals) {
    // Red becomes 2r - 1, so 40 gives 79, while green and blue pass unchanged.
    const orvaBaseColorCorrection_t r = record({2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0}, 255, 255, 255);
    const HostImage in = randomImage(8, 4, 3, 100, 3);
    {
        // Without a record at Create nor at Transform: refused, nothing queued,
        // the destination's size unchanged.
        Rig rig(ORVA_BASE_COLOR_CORRECTION, ORVA_RGB8, 16, 8, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        // Transform is called directly below, not through run, so the source must already be 8 x
        // 4; otherwise the size could be the reason for the refusal.
        upload(rig.src.surface, in);
        const auto launches = gpurt::control::launchCount();
        std::string text;
        {
            orvatest::TraceCapture trace("cc");
            EXPECT_EQ(rig.filter.transform(nullptr, 8, 4), ORVA_INVALID_VALUE);
            text = trace.text();
        }
        EXPECT_NE(text.find("Base Color Correction filter is not initialized"), std::string::npos);
        EXPECT_EQ(gpurt::control::launchCount(), launches);
        EXPECT_EQ(rig.dst().width, 16u);
        // A record at Transform, then Transforms without one reuse it.
        ASSERT_EQ(rig.filter.transform(&r, 8, 4), ORVA_OK);
        ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);
        const HostImage out = download(rig.dst(), 8, 4);
        EXPECT_EQ(out.at(5, 2, 0), std::min<uint32_t>(255, 2 * in.at(5, 2, 0) - 1));
        EXPECT_EQ(out.at(5, 2, 1), in.at(5, 2, 1));
        // Another width than the source's: refused before anything is queued.
        const auto before = gpurt::control::launchCount();
        // The record is valid here, leaving the size as the only ground for refusal.
        EXPECT_EQ(rig.filter.transform(&r, 7, 4), ORVA_INVALID_SIZE);
        EXPECT_EQ(rig.filter.transform(&r, 8, 5), ORVA_INVALID_SIZE);
        EXPECT_EQ(gpurt::control::launchCount(), before);
    }
    {
        // Record at Create; memory: the image, then 128 bytes each for the
        // matrix and the white levels.
        Rig rig(ORVA_BASE_COLOR_CORRECTION, ORVA_RGB12_PLANAR, 10, 3, &r);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        unsigned bytes = 0;
        ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(rig.filter.handle, &bytes), ORVA_OK);
        // Rows of 10 samples take 20 bytes; 3 rows in 3 planes make 180, rounded up to 256, so the
        // total is 512.
        EXPECT_EQ(bytes, (3 * 20 * 3 + 127) / 128 * 128 + 128 + 128);
        HostImage p(10, 3, 3, 7);
        ASSERT_EQ(rig.run(p, nullptr), ORVA_OK);
        // The last pixel of the last row: 2 * 7 - 1 = 13.
        EXPECT_EQ(download(rig.dst(), 10, 3).at(9, 2, 0), 13);
    }
}

}  // namespace
