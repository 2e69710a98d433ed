// Resized pixels against Pillow's LANCZOS resize: one direction at a time,
// then both, for every format, at enlarging, reducing and odd scales.
#include <random>

#include "resizer_fixture.h"

namespace {

using resizetest::HostImage;
using resizetest::PillowJob;
using resizetest::Resizer;

// Noise over a gradient, every sample within the format's bits.
HostImage testImage(uint32_t format, uint32_t w, uint32_t h, uint32_t seed) {
    HostImage img(format, w, h);
    std::mt19937 rng(seed);
    const uint32_t bits = surfaceBitsPerChannel(format);
    const uint32_t top = (1u << bits) - 1;
    const uint32_t sb = surfaceBytesPerChannel(format);
    const uint32_t perRow = w * geomtest::pixelBytes(format) / sb;
    for (uint32_t p = 0; p < img.planes; ++p)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t i = 0; i < perRow; ++i) {
                const uint32_t ramp = uint32_t(uint64_t(top) * (i + y) / (perRow + h));
                const uint32_t v = (rng() % 3 == 0) ? rng() & top : ramp;
                if (sb == 1) img.row(p, y)[i] = uint8_t(v);
                else {
                    img.row(p, y)[2 * i] = uint8_t(v);
                    img.row(p, y)[2 * i + 1] = uint8_t(v >> 8);
                }
            }
    return img;
}

struct Case {
    uint32_t format, w, h, W, H;
};

const Case kCases[] = {
    // One direction: vertical, then horizontal.
    {ORVA_I8, 100, 50, 100, 100},    // x2
    {ORVA_I8, 100, 50, 150, 50},     // x1.5
    {ORVA_I8, 40, 1280, 40, 32},     // /40
    {ORVA_I8, 1280, 40, 32, 40},     // /40
    {ORVA_RGB8, 43, 129, 43, 65},    // 129 byte columns: one interior tile column
    {ORVA_RGB8, 131, 77, 197, 77},   // x1.5
    {ORVA_I12, 90, 70, 90, 140},     // x2
    {ORVA_I16, 270, 41, 73, 41},     // /3.7
    // Both directions.
    {ORVA_I8, 97, 61, 145, 91},      // odd sizes, ~x1.5
    {ORVA_I8, 200, 150, 100, 75},    // /2
    {ORVA_I8, 370, 333, 100, 90},    // /3.7
    {ORVA_RGB8, 64, 48, 128, 96},    // x2
    {ORVA_RGB8, 150, 99, 75, 50},    // /2
    {ORVA_I12, 300, 200, 81, 54},    // /3.7
    {ORVA_I16, 77, 53, 116, 80},     // odd, x1.5
    {ORVA_I16, 128, 128, 64, 64},    // /2
    {ORVA_RGB12_PLANAR, 60, 40, 90, 60},
    {ORVA_RGB16_PLANAR, 100, 80, 50, 40},
};

class ResizerPillowTest : public orvatest::DeviceTest {};

TEST_F(ResizerPillowTest, EveryFormatAndScaleIsWithinOneOfPillow) {
    std::vector<PillowJob> jobs;
    for (const Case& c : kCases) jobs.push_back({testImage(c.format, c.w, c.h, c.w * 31 + c.h), c.W, c.H, {}});
    resizetest::runPillow(jobs);
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(::testing::Message() << "format " << c.format << ", " << c.w << " x " << c.h << " -> " << c.W
                                          << " x " << c.H);
        Resizer r(c.format, c.w, c.h, c.W, c.H, 40.0);
        ASSERT_EQ(r.created, ORVA_OK);
        r.put(jobs[i].in);
        ASSERT_EQ(r.stretch(c.W, c.H), ORVA_OK);
        const HostImage got = r.result();
        ASSERT_EQ(got.width, c.W);
        ASSERT_EQ(got.height, c.H);
        for (uint32_t p = 0; p < got.planes; ++p) {
            ASSERT_FALSE(jobs[i].planes[p].empty()) << "Pillow (python3-pil, python3-numpy) did not run";
            const std::vector<uint8_t> plane = resizetest::packedPlane(got, p);
            const uint32_t sb = surfaceBytesPerChannel(c.format);
            size_t where = 0;
            // Both passes of 12- and 16-bit samples: the first pass sums in
            // f32 (Pillow's mode F in double), so a sample that lies within
            // a few hundredths of .5 may round the other way, and the second
            // pass carries that 1 on with weights whose magnitudes add up
            // to more than 1: 2 apart at a few such samples.
            const bool carried = sb == 2 && c.w != c.W && c.h != c.H;
            EXPECT_LE(resizetest::maxDifference(plane, jobs[i].planes[p], sb, &where), carried ? 2u : 1u)
                << "plane " << p << ", sample " << where;
            if (carried) {
                EXPECT_LE(resizetest::countAbove(plane, jobs[i].planes[p], sb, 1), plane.size() / sb / 1000)
                    << "plane " << p;
            }
        }
    }
}

// A sharp 0 / max edge enlarged by 2 rings above the top and below 0: the
// samples stay within the format's range, and Pillow agrees.  A scale of 1 in the other
// direction leaves the rows as they were.
TEST_F(ResizerPillowTest, EdgeOvershootIsClampedToTheFormatsRange) {
    for (uint32_t format : {uint32_t(ORVA_I12), uint32_t(ORVA_I16), uint32_t(ORVA_RGB12_PLANAR)}) {
        SCOPED_TRACE(format);
        const uint32_t top = (1u << surfaceBitsPerChannel(format)) - 1;
        HostImage img(format, 64, 40);
        for (uint32_t p = 0; p < img.planes; ++p)
            for (uint32_t y = 0; y < 40; ++y)
                for (uint32_t x = 0; x < 64; ++x) {
                    const uint32_t v = x < 31 ? 0 : top;
                    img.row(p, y)[2 * x] = uint8_t(v);
                    img.row(p, y)[2 * x + 1] = uint8_t(v >> 8);
                }
        std::vector<PillowJob> jobs{{img, 128, 40, {}}};
        resizetest::runPillow(jobs);
        Resizer r(format, 64, 40, 128, 40, 2.0);
        ASSERT_EQ(r.created, ORVA_OK);
        r.put(img);
        ASSERT_EQ(r.stretch(128, 40), ORVA_OK);
        const HostImage got = r.result();
        for (uint32_t p = 0; p < got.planes; ++p) {
            const std::vector<uint8_t> plane = resizetest::packedPlane(got, p);
            for (size_t i = 0; i < plane.size(); i += 2) {
                const uint32_t v = plane[i] | plane[i + 1] << 8;
                EXPECT_LE(v, top);
            }
            // Every row is the first one: the vertical scale is 1.
            for (uint32_t y = 1; y < 40; ++y)
                ASSERT_EQ(0, std::memcmp(got.row(p, y), got.row(p, 0), 256)) << "row " << y;
            ASSERT_FALSE(jobs[0].planes[p].empty()) << "Pillow did not run";
            EXPECT_LE(resizetest::maxDifference(plane, jobs[0].planes[p], 2), 1u);
        }
    }
}

}  // namespace
