// Bayer black shift: every sample of the row against a scalar reference of
// the shift formula (v - s + 0.5 in float, truncated, floored at 0, limited
// to the depth), four patterns, both depths; the worked examples; refusals.
#include <string>
#include <vector>

#include "imageFilters/filter_fixture.h"

namespace {

using filtertest::bayerColour;
using filtertest::Colour;
using filtertest::Filter;
using orvatest::OwnedSurface;

// The subtraction and the addition of 0.5 are two separate float steps, so each rounds on its own;
// a fused form could differ on borderline values. With v = 100, s = 0.6 gives 99.4, then 99.9,
// truncated to 99, while s = 0.5 gives exactly 100.
uint32_t reference(uint32_t v, float s, uint32_t top) {
    float r = static_cast<float>(v) - s;
    r = r + 0.5f;
    // The negated comparison also sends a NaN to 0, and it keeps negative values away from the
    // unsigned cast below.
    if (!(r > 0.0f)) return 0;
    // Large results leave before the cast. The 12-bit limit comes from the min below: 4095 with
    // level -10 gives 4105.5, then 4105, then 4095.
    if (r >= 65535.0f) return top;
    return std::min(static_cast<uint32_t>(r), top);
}

// Levels are stored in the order red, green, blue; G1 and G2 share index 1.
float levelOf(const orvaBayerBlackShift_t& b, Colour c) {
    if (c == Colour::R) return b.blackShift[0];
    if (c == Colour::B) return b.blackShift[2];
    return b.blackShift[1];
}

class BlackShift : public orvatest::DeviceTest {};

TEST_F(BlackShift, WholeRowsAgainstTheFormula) {
    struct Size {
        uint32_t maxW, maxH, w, h;
    };
    // Maximum size first, then current size. The last two entries are smaller than their maximum,
    // which leaves rows behind the image for the overwrite check.
    const Size sizes[] = {{7, 5, 7, 5}, {130, 70, 129, 65}, {300, 130, 256, 128}};
    uint32_t seed = 7;
    for (uint32_t format : {ORVA_I12, ORVA_I16})
        for (uint32_t pattern = 1; pattern <= 4; ++pattern)
            for (const Size& z : sizes) {
                SCOPED_TRACE(testing::Message() << "format " << format << ", pattern " << pattern << ", " << z.w
                                                << " x " << z.h);
                const uint32_t top = format == ORVA_I12 ? 4095u : 65535u;
                OwnedSurface src(format, z.maxW, z.maxH);
                src.surface.setSize(z.w, z.h);
                std::vector<uint16_t> frame(uint64_t(z.w) * z.h);
                for (uint16_t& v : frame) {
                    // The 32-bit product wraps by design. The low 8 bits are dropped because they
                    // repeat quickly in this kind of generator, and the modulus top + 1 lets the
                    // highest sample value occur.
                    seed = seed * 1664525u + 1013904223u;
                    v = static_cast<uint16_t>((seed >> 8) % (top + 1));
                }
                // The pad of 77 gives the samples between width and pitch a known input, since the
                // filter is expected to process them too: under the green level -10.25 they become
                // 87, under the blue level 300.7 they become 0.
                filtertest::writeFrame<uint16_t>(src.surface, frame, z.w, z.h, 77);
                // Fractional levels, a negative one that raises the samples.
                const orvaBayerBlackShift_t rec{{64.5f, -10.25f, 300.7f}, static_cast<orvaBayerPattern_t>(pattern)};
                Filter f(ORVA_BAYER_BLACK_SHIFT, nullptr, z.maxW, z.maxH, src.handle());
                ASSERT_EQ(f.status, ORVA_OK);
                // Must come before the Transform: the two-byte pattern 0x5A5A marks the samples
                // that nothing has written.
                filtertest::fillPlane(*f.dst, 0x5A);
                ASSERT_EQ(f.transform(&rec, z.w, z.h), ORVA_OK);
                const std::vector<uint16_t> in = filtertest::readPlane<uint16_t>(src.surface);
                const std::vector<uint16_t> out = filtertest::readPlane<uint16_t>(*f.dst);
                // Samples per row including the padding. The same step indexes the destination, so
                // the comparison relies on both surfaces having equal pitch.
                const uint32_t perRow = src.surface.pitch / 2;
                for (uint32_t y = 0; y < z.h; ++y)
                    for (uint32_t x = 0; x < perRow; ++x) {
                        const uint32_t v = in[uint64_t(y) * perRow + x];
                        ASSERT_EQ(out[uint64_t(y) * perRow + x],
                                  reference(v, levelOf(rec, bayerColour(pattern, x, y)), top))
                            << "(" << x << ", " << y << ")";
                    }
                for (size_t i = uint64_t(z.h) * perRow; i < out.size(); ++i)
                    ASSERT_EQ(out[i], 0x5A5A) << "written past the image at sample " << i;
            }
}

TEST_F(BlackShift, WorkedExamples) {
    struct Case {
        uint32_t format, pattern;
        float levels[3];
        uint32_t x, y, in, out;
    };
    // Under pattern 1, (0, 0) is red, 1000 - 64 = 936, and (1, 1) is blue, 1000 - 70 = 930;
    // pattern 3 moves red to (0, 1) and blue to (1, 0). An input of 50 falls below the level and
    // gives 0.
    const Case cases[] = {
        {ORVA_I12, 1, {64, 60, 70}, 0, 0, 1000, 936},  {ORVA_I12, 1, {64, 60, 70}, 1, 0, 1000, 940},
        {ORVA_I12, 1, {64, 60, 70}, 0, 1, 1000, 940},  {ORVA_I12, 1, {64, 60, 70}, 1, 1, 1000, 930},
        {ORVA_I12, 3, {64, 60, 70}, 0, 0, 1000, 940},  {ORVA_I12, 3, {64, 60, 70}, 1, 1, 1000, 940},
        {ORVA_I12, 3, {64, 60, 70}, 1, 0, 1000, 930},  {ORVA_I12, 3, {64, 60, 70}, 0, 1, 1000, 936},
        {ORVA_I12, 1, {64, 60, 70}, 0, 0, 50, 0},      {ORVA_I12, 1, {-10, -10, -10}, 0, 0, 4095, 4095},
        {ORVA_I16, 1, {-10, -10, -10}, 1, 1, 65530, 65535}, {ORVA_I16, 1, {0.5f, 0, 0}, 0, 0, 100, 100},
        {ORVA_I16, 1, {0.6f, 0, 0}, 0, 0, 100, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " at (" << c.x << ", " << c.y << ")");
        OwnedSurface src(c.format, 4, 2);
        std::vector<uint16_t> frame(8, 0);
        frame[c.y * 4 + c.x] = static_cast<uint16_t>(c.in);
        filtertest::writeFrame<uint16_t>(src.surface, frame, 4, 2);
        const orvaBayerBlackShift_t rec{{c.levels[0], c.levels[1], c.levels[2]},
                                        static_cast<orvaBayerPattern_t>(c.pattern)};
        Filter f(ORVA_BAYER_BLACK_SHIFT, &rec, 4, 2, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        ASSERT_EQ(f.transform(nullptr, 4, 2), ORVA_OK);
        EXPECT_EQ(filtertest::readPlane<uint16_t>(*f.dst)[c.y * 4 + c.x], c.out);
    }
}

TEST_F(BlackShift, RecordLifeCycle) {
    OwnedSurface src(ORVA_I16, 8, 4);
    // A uniform frame stays valid input when the width shrinks to 6 below and the rows start at
    // other samples.
    std::vector<uint16_t> frame(32, 1000);
    filtertest::writeFrame<uint16_t>(src.surface, frame, 8, 4);
    Filter f(ORVA_BAYER_BLACK_SHIFT, nullptr, 8, 4, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    src.surface.setSize(6, 4);
    const unsigned long long launches = gpurt::control::launchCount();
    {
        orvatest::TraceCapture trace("bs");
        EXPECT_EQ(f.transform(nullptr, 6, 4), ORVA_INVALID_VALUE);
        const std::string text = trace.text();
        EXPECT_NE(text.find("\torvaBayerBlackShift_t: NULL\nBayer Black Shift filter is not initialized\n"),
                  std::string::npos)
            << text;
    }
    const orvaBayerBlackShift_t none{{1, 1, 1}, static_cast<orvaBayerPattern_t>(0)};
    EXPECT_EQ(f.transform(&none, 6, 4), ORVA_INVALID_FORMAT);
    // The refused record was kept: without it this call would return ORVA_INVALID_VALUE, as the
    // first Transform did.
    EXPECT_EQ(f.transform(nullptr, 6, 4), ORVA_INVALID_FORMAT);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    // The refusals left the destination's size alone.
    EXPECT_EQ(f.dst->width, 8u);
    const orvaBayerBlackShift_t good{{1, 2, 3}, ORVA_BAYER_GRBG};
    {
        orvatest::TraceCapture trace("bs2");
        ASSERT_EQ(f.transform(&good, 6, 4), ORVA_OK);
        const std::string text = trace.text();
        EXPECT_NE(text.find("\torvaBayerBlackShift_t:\n\t\tblack shift coefficients: (1.000, 2.000, 3.000)\n"),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(f.dst->width, 6u);
    const std::vector<uint16_t> out = filtertest::readPlane<uint16_t>(*f.dst);
    EXPECT_EQ(out[0], 998);  // GRBG (0, 0) green
    EXPECT_EQ(out[1], 999);  // red
    // Width 6 rows are 12 bytes: row 1 starts at sample 6.
    EXPECT_EQ(out[6], 997);  // blue
}

}  // namespace
