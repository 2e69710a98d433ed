// White balance: every sample up to the row pitch against a scalar
// reference of the gain formula (one fused multiply-add, truncated,
// saturated), for the four patterns and the three depths; the worked
// examples as rows of a table; the refusals and the record life cycle.
#include <cmath>
#include <string>
#include <vector>

#include "imageFilters/filter_fixture.h"

namespace {

using filtertest::bayerColour;
using filtertest::Colour;
using filtertest::Filter;
using orvatest::OwnedSurface;

float gainOf(const orvaWhiteBalance_t& r, Colour c) {
    switch (c) {
        case Colour::R: return r.R;
        case Colour::G1: return r.G1;
        case Colour::G2: return r.G2;
        default: return r.B;
    }
}

// The gain formula: v * g + 0.5 fused, truncated, saturated to the depth.
uint32_t reference(uint32_t v, float g, uint32_t top) {
    const float r = std::fmaf(static_cast<float>(v), g, 0.5f);
    if (!(r > 0.0f)) return 0;
    if (r >= 65535.0f) return top;
    return std::min(static_cast<uint32_t>(r), top);
}

uint32_t topOf(uint32_t format) { return format == ORVA_I8 ? 255u : format == ORVA_I12 ? 4095u : 65535u; }

class WhiteBalance : public orvatest::DeviceTest {};

// Runs one Transform of a width x height frame of 8- or 16-bit samples on a
// filter of maximum size maxW x maxH and checks the whole destination plane:
// rows below height up to their pitch against the reference, everything
// after them still the sentinel.
template <class T>
void checkFrame(uint32_t format, uint32_t pattern, const orvaWhiteBalance_t& gains, uint32_t maxW, uint32_t maxH,
                uint32_t width, uint32_t height, uint32_t seed) {
    SCOPED_TRACE(testing::Message() << "format " << format << ", pattern " << pattern << ", " << width << " x "
                                    << height);
    OwnedSurface src(format, maxW, maxH);
    src.surface.setSize(width, height);
    const uint32_t top = topOf(format);
    std::vector<T> frame(uint64_t(width) * height);
    uint32_t s = seed;
    for (T& v : frame) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<T>((s >> 8) % (top + 1));
    }
    filtertest::writeFrame<T>(src.surface, frame, width, height, static_cast<T>(top / 3));
    orvaWhiteBalance_t record = gains;
    record.bayerPattern = static_cast<orvaBayerPattern_t>(pattern);
    Filter f(ORVA_WHITE_BALANCE, nullptr, maxW, maxH, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    filtertest::fillPlane(*f.dst, 0xA5);
    ASSERT_EQ(f.transform(&record, width, height), ORVA_OK);
    EXPECT_EQ(f.dst->width, width);
    EXPECT_EQ(f.dst->height, height);
    const std::vector<T> in = filtertest::readPlane<T>(src.surface);
    const std::vector<T> out = filtertest::readPlane<T>(*f.dst);
    const uint32_t perRow = src.surface.pitch / sizeof(T);  // samples up to the pitch
    ASSERT_EQ(f.dst->pitch, src.surface.pitch);
    T sentinel;
    std::memset(&sentinel, 0xA5, sizeof sentinel);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < perRow; ++x) {
            const uint32_t v = in[uint64_t(y) * perRow + x];
            const uint32_t want = reference(v, gainOf(record, bayerColour(pattern, x, y)), top);
            ASSERT_EQ(out[uint64_t(y) * perRow + x], want) << "(" << x << ", " << y << ") from " << v;
        }
    for (size_t i = uint64_t(height) * perRow; i < out.size(); ++i)
        ASSERT_EQ(out[i], sentinel) << "written past the image at sample " << i;
}

TEST_F(WhiteBalance, WholeRowsAgainstTheFormula) {
    // Gains above and below 1, one that saturates and one that zeroes.
    const orvaWhiteBalance_t gains{1.37f, 0.81f, 1.05f, 2.49f, ORVA_BAYER_NONE};
    struct Size {
        uint32_t maxW, maxH, w, h;
    };
    // Odd widths (padding samples), partial edge blocks in both directions,
    // several interior blocks, a current size below the maximum.
    const Size sizes[] = {{5, 3, 5, 3}, {37, 19, 37, 19}, {1100, 40, 1037, 35}, {2048, 48, 2048, 48}};
    uint32_t seed = 1;
    for (uint32_t pattern = 1; pattern <= 4; ++pattern)
        for (const Size& z : sizes) {
            checkFrame<uint8_t>(ORVA_I8, pattern, gains, z.maxW, z.maxH, z.w, z.h, seed++);
            checkFrame<uint16_t>(ORVA_I12, pattern, gains, z.maxW, z.maxH, z.w, z.h, seed++);
            checkFrame<uint16_t>(ORVA_I16, pattern, gains, z.maxW, z.maxH, z.w, z.h, seed++);
        }
}

TEST_F(WhiteBalance, WorkedExamples) {
    struct Case {
        uint32_t format, pattern;
        orvaWhiteBalance_t gains;
        uint32_t x, y, in, out;
    };
    const orvaWhiteBalance_t g1{2, 1, 1, 1.5f, ORVA_BAYER_NONE};
    const orvaWhiteBalance_t half{0.5f, 0.5f, 0.5f, 0.5f, ORVA_BAYER_NONE};
    const orvaWhiteBalance_t oneHalf{1.5f, 1.5f, 1.5f, 1.5f, ORVA_BAYER_NONE};
    const orvaWhiteBalance_t greens{1, 3, 0.25f, 1, ORVA_BAYER_NONE};
    const Case cases[] = {
        {ORVA_I8, 1, g1, 0, 0, 100, 200},   {ORVA_I8, 1, g1, 1, 1, 100, 150},
        {ORVA_I8, 1, g1, 0, 0, 200, 255},   {ORVA_I8, 1, half, 0, 0, 3, 2},
        {ORVA_I8, 1, half, 0, 0, 2, 1},     {ORVA_I12, 1, oneHalf, 0, 0, 3000, 4095},
        {ORVA_I16, 1, oneHalf, 0, 0, 3000, 4500}, {ORVA_I16, 1, oneHalf, 1, 1, 65535, 65535},
        // GBRG: (0, 0) takes G1, (1, 1) G2; the reds and blues keep gain 1.
        {ORVA_I16, 3, greens, 0, 0, 100, 300}, {ORVA_I16, 3, greens, 1, 1, 100, 25},
        {ORVA_I16, 3, greens, 1, 0, 100, 100}, {ORVA_I16, 3, greens, 0, 1, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " pattern " << c.pattern << " at (" << c.x
                                        << ", " << c.y << ")");
        OwnedSurface src(c.format, 4, 2);
        const bool eight = c.format == ORVA_I8;
        const uint32_t i = c.y * 4 + c.x;
        orvaWhiteBalance_t r = c.gains;
        r.bayerPattern = static_cast<orvaBayerPattern_t>(c.pattern);
        Filter f(ORVA_WHITE_BALANCE, &r, 4, 2, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        if (eight) {
            std::vector<uint8_t> frame(8, 0);
            frame[i] = static_cast<uint8_t>(c.in);
            filtertest::writeFrame<uint8_t>(src.surface, frame, 4, 2);
            ASSERT_EQ(f.transform(nullptr, 4, 2), ORVA_OK);
            EXPECT_EQ(filtertest::readPlane<uint8_t>(*f.dst)[i], c.out);
        } else {
            std::vector<uint16_t> frame(8, 0);
            frame[i] = static_cast<uint16_t>(c.in);
            filtertest::writeFrame<uint16_t>(src.surface, frame, 4, 2);
            ASSERT_EQ(f.transform(nullptr, 4, 2), ORVA_OK);
            EXPECT_EQ(filtertest::readPlane<uint16_t>(*f.dst)[i], c.out);
        }
    }
}

TEST_F(WhiteBalance, RecordLifeCycle) {
    OwnedSurface src(ORVA_I12, 8, 4);
    std::vector<uint16_t> frame(32, 1000);
    filtertest::writeFrame<uint16_t>(src.surface, frame, 8, 4);
    Filter f(ORVA_WHITE_BALANCE, nullptr, 8, 4, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    const unsigned long long launches = gpurt::control::launchCount();
    {
        orvatest::TraceCapture trace("wb");
        EXPECT_EQ(f.transform(nullptr, 8, 4), ORVA_INVALID_VALUE);
        const std::string text = trace.text();
        EXPECT_NE(text.find("White Balance filter is not initialized\n"), std::string::npos) << text;
    }
    // A pattern outside 1..4 is kept and refused, without a message, on every
    // Transform until a valid record comes.
    const orvaWhiteBalance_t bad{2, 2, 2, 2, static_cast<orvaBayerPattern_t>(0)};
    const orvaWhiteBalance_t five{2, 2, 2, 2, static_cast<orvaBayerPattern_t>(5)};
    EXPECT_EQ(f.transform(&bad, 8, 4), ORVA_INVALID_VALUE);
    EXPECT_EQ(f.transform(nullptr, 8, 4), ORVA_INVALID_VALUE);
    EXPECT_EQ(f.transform(&five, 8, 4), ORVA_INVALID_VALUE);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    const orvaWhiteBalance_t good{2, 2, 2, 2, ORVA_BAYER_BGGR};
    ASSERT_EQ(f.transform(&good, 8, 4), ORVA_OK);
    EXPECT_EQ(filtertest::readPlane<uint16_t>(*f.dst)[0], 2000);
    // Later Transforms without a record keep the gains.
    ASSERT_EQ(f.transform(nullptr, 8, 4), ORVA_OK);
    EXPECT_EQ(filtertest::readPlane<uint16_t>(*f.dst)[5], 2000);
    // A Create record is in force at once.
    Filter g(ORVA_WHITE_BALANCE, &good, 8, 4, src.handle());
    ASSERT_EQ(g.status, ORVA_OK);
    ASSERT_EQ(g.transform(nullptr, 8, 4), ORVA_OK);
    EXPECT_EQ(filtertest::readPlane<uint16_t>(*g.dst)[3], 2000);
}

}  // namespace
