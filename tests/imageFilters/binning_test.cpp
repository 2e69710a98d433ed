// Binning: every destination word up to its pitch against a block sum of the
// source (samples as their low bits, source words beyond the pitch as 0),
// factors 2 to 4, sum and average, odd sizes, both depths; the worked
// examples; the record checks.
#include <string>
#include <vector>

#include "imageFilters/filter_fixture.h"

namespace {

using filtertest::Filter;
using orvatest::OwnedSurface;

// Checks binning against sums worked out on the host, then its fixed examples, its record checks
// and changes of factor after Create. The tests write a frame to the source, create a `Filter`
// with a record, run Transform and read the destination back as 16-bit samples. A record passed to
// Transform replaces the one in force, while null keeps it; the destination's maximum size is
// fixed at Create. That is why a later factor may be larger than the first but not smaller at full
// size.
class Binning : public orvatest::DeviceTest {};

// Runs 2 formats * 3 factors * 2 modes * 4 sizes = 48 cases, each compared word by word with a
// block sum computed here.
TEST_F(Binning, BlockSumsOfWholeRows) {
    struct Case {
        uint32_t format, factor, mode, w, h, maxW, maxH;
    };
    std::vector<Case> cases;
    for (uint32_t format : {ORVA_I12, ORVA_I16})
        for (uint32_t f = 2; f <= 4; ++f)
            for (uint32_t mode : {ORVA_BINNING_MODE_SUM, ORVA_BINNING_MODE_AVERAGE}) {
                cases.push_back({format, f, mode, 10, 6, 10, 6});
                cases.push_back({format, f, mode, 131, 37, 131, 37});  // odd, partial blocks
                cases.push_back({format, f, mode, 600, 100, 600, 100});  // several blocks
                cases.push_back({format, f, mode, 93, 29, 160, 40});  // below the maximum size
            }
    // Carried on from case to case, so the frames differ but each run repeats the same data.
    uint32_t seed = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", factor " << c.factor << ", mode " << c.mode
                                        << ", " << c.w << " x " << c.h);
        // `top` serves both as the mask for source samples and as the ceiling of a sum: 4095 or
        // 65535.
        const uint32_t bits = c.format == ORVA_I12 ? 12 : 16, top = (1u << bits) - 1;
        OwnedSurface src(c.format, c.maxW, c.maxH);
        src.surface.setSize(c.w, c.h);
        std::vector<uint16_t> frame(uint64_t(c.w) * c.h);
        for (uint16_t& v : frame) {
            seed = seed * 1664525u + 1013904223u;
            // 12-bit samples with stray high bits: only the low bits count.
            v = static_cast<uint16_t>(seed >> 12);
        }
        filtertest::writeFrame<uint16_t>(src.surface, frame, c.w, c.h, 0x0F0F);
        const orvaBinning_t rec{static_cast<orvaBinningMode_t>(c.mode), c.factor, c.factor};
        Filter f(ORVA_BINNING, &rec, c.maxW, c.maxH, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        ASSERT_EQ(f.dst->maxWidth, c.maxW / c.factor);
        ASSERT_EQ(f.dst->maxHeight, c.maxH / c.factor);
        // Marks the plane before the run, so a word that Transform leaves alone reads 0xC3C3
        // afterwards.
        filtertest::fillPlane(*f.dst, 0xC3);
        ASSERT_EQ(f.transform(nullptr, c.w, c.h), ORVA_OK);
        // Division drops partial blocks: 131 x 37 with factor 4 gives 32 x 9, leaving out the last
        // 3 columns and the last row.
        const uint32_t ow = c.w / c.factor, oh = c.h / c.factor;
        ASSERT_EQ(f.dst->width, ow);
        ASSERT_EQ(f.dst->height, oh);
        // The source is read back instead of using `frame`, because the expected values also need
        // the words between the width and the pitch.
        const std::vector<uint16_t> in = filtertest::readPlane<uint16_t>(src.surface);
        const std::vector<uint16_t> out = filtertest::readPlane<uint16_t>(*f.dst);
        // Pitches are in bytes and samples take 2, hence the halves.
        const uint32_t inRow = src.surface.pitch / 2, outRow = f.dst->pitch / 2;
        // `x` runs to the pitch, not to `ow`, so the padding words of each output row are compared
        // too.
        for (uint32_t y = 0; y < oh; ++y)
            for (uint32_t x = 0; x < outRow; ++x) {
                uint32_t sum = 0;
                for (uint32_t j = 0; j < c.factor; ++j)
                    for (uint32_t i = 0; i < c.factor; ++i) {
                        // For padding words the block can lie past the end of the source row;
                        // those columns add 0 instead of running into the next row.
                        const uint32_t col = x * c.factor + i;
                        if (col < inRow) sum += in[uint64_t(y * c.factor + j) * inRow + col] & top;
                    }
                // A sum saturates and an average truncates. Four 12-bit samples of 4095 add up to
                // 16380, which gives 4095 in both modes. The largest sum, 16 * 65535 = 1048560,
                // fits easily in 32 bits.
                const uint32_t want =
                    c.mode == ORVA_BINNING_MODE_SUM ? std::min(sum, top) : sum / (c.factor * c.factor);
                ASSERT_EQ(out[uint64_t(y) * outRow + x], want) << "(" << x << ", " << y << ")";
            }
        // What follows the last image row must still hold the fill.
        for (size_t i = uint64_t(oh) * outRow; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xC3C3) << "written past the image at sample " << i;
    }
}

TEST_F(Binning, WorkedExamples) {
    struct Case {
        uint32_t format, factor, mode, w, h;
        uint32_t fill, special, specialValue;  // all samples fill, sample special of the first block specialValue
        uint32_t want;                         // output (0, 0)
    };
    // The sums cover both sides of the ceiling: 4 * 1000 = 4000 stays, 4 * 4095 = 16380 is cut to
    // 4095, and 16 * 5000 = 80000 is cut to 65535. In the last row 8 * 10 + 12 = 92, and 92 / 9
    // truncates to 10.
    const Case cases[] = {
        {ORVA_I12, 2, ORVA_BINNING_MODE_AVERAGE, 10, 6, 2, 0, 1, 1},  // 1, 2, 2, 2 -> 7 / 4
        {ORVA_I12, 2, ORVA_BINNING_MODE_SUM, 10, 6, 4095, 0, 4095, 4095},
        {ORVA_I12, 2, ORVA_BINNING_MODE_SUM, 10, 6, 1000, 0, 1000, 4000},
        {ORVA_I16, 4, ORVA_BINNING_MODE_SUM, 16, 16, 5000, 0, 5000, 65535},
        {ORVA_I12, 3, ORVA_BINNING_MODE_AVERAGE, 10, 10, 10, 0, 10, 10},
        {ORVA_I12, 3, ORVA_BINNING_MODE_AVERAGE, 10, 10, 10, 4, 12, 10},  // 92 / 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << ", mode " << c.mode << ", fill " << c.fill);
        OwnedSurface src(c.format, c.w, c.h);
        std::vector<uint16_t> frame(uint64_t(c.w) * c.h, static_cast<uint16_t>(c.fill));
        // `special` counts through the first block row by row: 4 with factor 3 gives column 1, row
        // 1, the block's centre. In a frame 10 wide that is index 11.
        const uint32_t sx = c.special % c.factor, sy = c.special / c.factor;
        frame[sy * c.w + sx] = static_cast<uint16_t>(c.specialValue);
        filtertest::writeFrame<uint16_t>(src.surface, frame, c.w, c.h);
        const orvaBinning_t rec{static_cast<orvaBinningMode_t>(c.mode), c.factor, c.factor};
        Filter f(ORVA_BINNING, &rec, c.w, c.h, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        ASSERT_EQ(f.transform(nullptr, c.w, c.h), ORVA_OK);
        EXPECT_EQ(f.dst->width, c.w / c.factor);
        EXPECT_EQ(f.dst->height, c.h / c.factor);
        EXPECT_EQ(filtertest::readPlane<uint16_t>(*f.dst)[0], c.want);
    }
}

// Feeds each bad record to Create and to Transform, which must refuse it with the same status.
TEST_F(Binning, RecordChecks) {
    OwnedSurface src(ORVA_I16, 64, 32);
    struct Case {
        const char* what;
        orvaBinning_t rec;
        orvaStatus_t want;
        const char* message;
    };
    const auto sum = ORVA_BINNING_MODE_SUM;
    // Each record breaks one rule only, so the message names the check that caught it: 5 and 5 are
    // equal and pass the mismatch check, while 2 and 3 are each in range.
    const Case cases[] = {
        {"factors differ", {sum, 2, 3}, ORVA_INVALID_SIZE, "Factors X and Y mismatch\n"},
        {"factor above 4", {sum, 5, 5}, ORVA_INVALID_SIZE, "Factor size more than 4\n"},
        {"factor 0", {sum, 0, 0}, ORVA_INVALID_SIZE, "Factor size less than 2\n"},
        {"factor 1", {sum, 1, 1}, ORVA_INVALID_SIZE, "Factor size less than 2\n"},
        {"mode none", {ORVA_BINNING_MODE_NONE, 2, 2}, ORVA_INVALID_VALUE, "Unsupported binning mode\n"},
        {"mode 3", {static_cast<orvaBinningMode_t>(3), 2, 2}, ORVA_INVALID_VALUE, "Unsupported binning mode\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At Create: refused before anything is allocated.
        const size_t before = gpurt::control::liveDeviceAllocations();
        {
            orvatest::TraceCapture trace("binning");
            Filter f(ORVA_BINNING, &c.rec, 64, 32, src.handle());
            EXPECT_EQ(f.status, c.want);
            const std::string text = trace.text();
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
            // The trace must not mention an allocation at all; the live count below would miss one
            // that was made and then freed.
            EXPECT_EQ(text.find("cudaMalloc"), std::string::npos) << text;
        }
        EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
        // At Transform: refused, the factors in force stay.
        const orvaBinning_t two{ORVA_BINNING_MODE_AVERAGE, 2, 2};
        Filter f(ORVA_BINNING, &two, 64, 32, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        EXPECT_EQ(f.transform(&c.rec, 64, 32), c.want);
        // A null record runs with the factors in force, still 2, so the width is 64 / 2 = 32.
        ASSERT_EQ(f.transform(nullptr, 64, 32), ORVA_OK);
        EXPECT_EQ(f.dst->width, 32u);
    }
}

TEST_F(Binning, FactorsAfterCreate) {
    OwnedSurface src(ORVA_I12, 64, 32);
    std::vector<uint16_t> frame(64 * 32, 100);
    filtertest::writeFrame<uint16_t>(src.surface, frame, 64, 32);
    // Without a record: the destination keeps the full size, Transform is
    // refused until a record comes.
    Filter plain(ORVA_BINNING, nullptr, 64, 32, src.handle());
    ASSERT_EQ(plain.status, ORVA_OK);
    EXPECT_EQ(plain.dst->maxWidth, 64u);
    {
        orvatest::TraceCapture trace("binning");
        EXPECT_EQ(plain.transform(nullptr, 64, 32), ORVA_INVALID_VALUE);
        const std::string text = trace.text();
        // The message is traced as its format gives it, without a line end.
        EXPECT_NE(text.find("Binning filter is not initialized"), std::string::npos) << text;
    }
    const orvaBinning_t four{ORVA_BINNING_MODE_SUM, 4, 4}, two{ORVA_BINNING_MODE_SUM, 2, 2};
    // The first record makes the filter usable: 64 / 4 = 16 columns, and 16 samples of 100 sum to
    // 1600, below the 12-bit ceiling.
    ASSERT_EQ(plain.transform(&four, 64, 32), ORVA_OK);
    EXPECT_EQ(plain.dst->width, 16u);
    EXPECT_EQ(filtertest::readPlane<uint16_t>(*plain.dst)[0], 1600);
    // Created for factor 2, run with factor 4: a quarter of the source.
    Filter f2(ORVA_BINNING, &two, 64, 32, src.handle());
    ASSERT_EQ(f2.status, ORVA_OK);
    // The destination was made for 32 x 16, so the 16 x 8 result of factor 4 fits.
    ASSERT_EQ(f2.transform(&four, 64, 32), ORVA_OK);
    EXPECT_EQ(f2.dst->width, 16u);
    EXPECT_EQ(f2.dst->height, 8u);
    // Created for factor 4, a full-size Transform with factor 2 does not fit.
    Filter f4(ORVA_BINNING, &four, 64, 32, src.handle());
    ASSERT_EQ(f4.status, ORVA_OK);
    const unsigned long long launches = gpurt::control::launchCount();
    // Factor 2 needs 32 x 16, but this destination has a maximum of 16 x 8. The call is refused
    // before a launch and the width from Create stays.
    EXPECT_EQ(f4.transform(&two, 64, 32), ORVA_INVALID_SIZE);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_EQ(f4.dst->width, 16u);
}

}  // namespace
