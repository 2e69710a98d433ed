// Bad-pixel correction against a reference over an OpenCV bordered copy
// (cv::copyMakeBorder, BORDER_REFLECT_101), the exact tolerance bounds, and
// the record's life cycle.
#include <opencv2/core.hpp>

#include "correction_references.h"

namespace {

using namespace corrtest;

class BadPixelTest : public orvatest::DeviceTest {};

uint32_t bitsOf(uint32_t format) { return surfaceBitsPerChannel(format); }

// The tolerance of a sample: 0.7 below 1/16 of full scale, 0.2 below 1/4,
// 0.1 above, from its own `bits` bits.
float tolerance(uint32_t v, uint32_t bits) {
    const uint32_t top = (v & ((1u << bits) - 1u)) >> (bits - 8);
    return top < 16 ? 0.7f : top < 64 ? 0.2f : 0.1f;
}

bool isGreen(uint32_t pattern, uint32_t x, uint32_t y) {
    if (pattern == 0) return false;
    const filtertest::Colour c = filtertest::bayerColour(pattern, x, y);
    return c == filtertest::Colour::G1 || c == filtertest::Colour::G2;
}

HostImage reference(const HostImage& in, uint32_t bits, uint32_t pattern) {
    const int a = pattern ? 2 : 1;
    cv::Mat src(int(in.h), int(in.w), CV_16UC1), big;
    for (uint32_t y = 0; y < in.h; ++y)
        for (uint32_t x = 0; x < in.w; ++x) src.at<uint16_t>(int(y), int(x)) = in.at(x, y);
    cv::copyMakeBorder(src, big, a, a, a, a, cv::BORDER_REFLECT_101);
    HostImage out(in.w, in.h, 1);
    const uint32_t mask = bits >= 16 ? 0xFFFF : (1u << bits) - 1;
    for (uint32_t y = 0; y < in.h; ++y)
        for (uint32_t x = 0; x < in.w; ++x) {
            auto at = [&](int dx, int dy) -> uint32_t { return big.at<uint16_t>(int(y) + a + dy, int(x) + a + dx); };
            std::vector<uint32_t> n;
            const int step = pattern ? 2 : 1;
            for (int dy = -step; dy <= step; dy += step)
                for (int dx = -step; dx <= step; dx += step)
                    if (dx || dy) n.push_back(at(dx, dy));
            if (isGreen(pattern, x, y))
                for (int dy : {-1, 1})
                    for (int dx : {-1, 1}) n.push_back(at(dx, dy));
            const uint32_t lo = *std::min_element(n.begin(), n.end()), hi = *std::max_element(n.begin(), n.end());
            const uint32_t v = at(0, 0);
            const float t = tolerance(v, bits);
            uint32_t o = v;
            if (float(v) > float(hi) * (1.0f + t)) o = hi;
            else if (float(v) < float(lo) * (1.0f - t)) o = lo;
            out.at(x, y) = uint16_t(o & mask);
        }
    return out;
}

// A textured frame with hot and dead samples sprinkled in; for containers
// wider than the format, some samples carry bits above the format's range.
HostImage testFrame(uint32_t w, uint32_t h, uint32_t bits, uint32_t seed, bool highBits) {
    std::mt19937 rng(seed);
    const uint32_t full = (1u << bits) - 1;
    HostImage im(w, h, 1);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = (x * full / (w + 3) + (y % 5) * full / 11 + rng() % (full / 20 + 1)) % (full + 1);
            const uint32_t r = rng() % 23;
            if (r == 0) v = full;
            else if (r == 1) v = 0;
            else if (r == 2) v = std::min(full, v * 2 + 40);
            if (highBits && rng() % 7 == 0) v |= 0xF000;
            im.at(x, y) = uint16_t(v);
        }
    return im;
}

TEST_F(BadPixelTest, MatchesTheMirroredReference) {
    const uint32_t sizes[][2] = {{1, 1}, {2, 3}, {3, 2}, {5, 4}, {67, 19}, {130, 40}, {300, 7}};
    for (uint32_t format : {0u, 1u, 2u, 3u, 4u})
        for (uint32_t pattern : {0u, 1u, 2u, 3u, 4u}) {
            if (format == 0 && pattern == 0) continue;
            for (const auto& sz : sizes) {
                SCOPED_TRACE(testing::Message() << "format " << format << " pattern " << pattern << ", " << sz[0]
                                                << " x " << sz[1]);
                Rig rig(ORVA_BAD_PIXEL_CORRECTION_5X5, format, sz[0] + 2, sz[1] + 3, nullptr);
                ASSERT_EQ(rig.filter.status, ORVA_OK);
                const uint32_t bits = bitsOf(format);
                const HostImage in = testFrame(sz[0], sz[1], bits, sz[0] + pattern, format == 2);
                const orvaBayerPattern_t p = orvaBayerPattern_t(pattern);
                ASSERT_EQ(rig.run(in, &p), ORVA_OK);
                EXPECT_EQ(download(rig.dst(), sz[0], sz[1]).s, reference(in, bits, pattern).s);
                expectSentinelOutsideImage(rig.dst());
            }
        }
}

// A frame of one value with a different sample in its middle.
struct BoundCase {
    uint32_t format, pattern, background, sample, expected;
};

TEST_F(BadPixelTest, ExactBounds) {
    const BoundCase cases[] = {
        {ORVA_I16, 0, 1000, 2000, 1000},  // t = 0.7: bound 1700
        {ORVA_I16, 0, 1000, 1600, 1600},
        {ORVA_I16, 0, 1000, 1700, 1700},  // the bound itself stays
        {ORVA_I16, 0, 1000, 1701, 1000},
        {ORVA_I12, 0, 2000, 2300, 2000},  // t = 0.1: bound 2200
        {ORVA_I12, 0, 2000, 2150, 2150},
        {ORVA_I12, 0, 2000, 1799, 2000},  // below 2000 x 0.9
        {ORVA_I12, 0, 2000, 1800, 1800},
        {ORVA_I16, 0, 0, 37, 0},          // a lone sample in black
        {ORVA_I16, 0, 5000, 0, 5000},     // a dead sample among bright ones
        {ORVA_I8, 1, 100, 111, 100},      // t = 0.1 for 8-bit 111
        {ORVA_I8, 1, 100, 110, 110},
        {ORVA_I10, 2, 300, 500, 300},     // t = 0.1 (500 >> 2 = 125): bound 330
        {ORVA_I14, 3, 900, 1600, 900},    // t = 0.2 (1600 >> 6 = 25), a green sample
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.sample << " among " << c.background);
        Rig rig(ORVA_BAD_PIXEL_CORRECTION_5X5, c.format, 9, 9, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        HostImage in(9, 9, 1, uint16_t(c.background));
        in.at(4, 4) = uint16_t(c.sample);
        const orvaBayerPattern_t p = orvaBayerPattern_t(c.pattern);
        ASSERT_EQ(rig.run(in, &p), ORVA_OK);
        const HostImage out = download(rig.dst(), 9, 9);
        EXPECT_EQ(out.at(4, 4), c.expected);
        EXPECT_EQ(out.at(0, 0), c.background);
    }
}

TEST_F(BadPixelTest, BayerNeighboursKeepTheirColour) {
    // A red, a blue and a green sample of an RGGB frame, each hot; the
    // greens see their diagonals, red and blue never see green values.
    HostImage in(8, 8, 1, 1000);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            if (filtertest::bayerColour(1, x, y) == filtertest::Colour::G1 ||
                filtertest::bayerColour(1, x, y) == filtertest::Colour::G2)
                in.at(x, y) = 3000;
    in.at(4, 4) = 2000;  // red among reds of 1000: hot
    in.at(3, 3) = 1500;  // blue among blues of 1000: hot, not lifted by the greens
    in.at(5, 4) = 3000;  // green like its neighbours: stays
    for (uint32_t pattern : {1u, 3u}) {
        Rig rig(ORVA_BAD_PIXEL_CORRECTION_5X5, ORVA_I12, 8, 8, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        const orvaBayerPattern_t p = orvaBayerPattern_t(pattern);
        ASSERT_EQ(rig.run(in, &p), ORVA_OK);
        const HostImage out = download(rig.dst(), 8, 8);
        EXPECT_EQ(out.s, reference(in, 12, pattern).s) << pattern;
        if (pattern == 1) {
            EXPECT_EQ(out.at(4, 4), 1000);
            EXPECT_EQ(out.at(3, 3), 1000);
            EXPECT_EQ(out.at(5, 4), 3000);
        }
    }
}

TEST_F(BadPixelTest, PatternLifeCycle) {
    const HostImage in = testFrame(16, 12, 8, 3, false);
    Rig rig(ORVA_BAD_PIXEL_CORRECTION_5X5, ORVA_I8, 16, 12, nullptr);
    ASSERT_EQ(rig.filter.status, ORVA_OK);
    upload(rig.src.surface, in);
    const auto launches = gpurt::control::launchCount();
    std::string text;
    {
        orvatest::TraceCapture trace("bpc");
        EXPECT_EQ(rig.filter.transform(nullptr, 16, 12), ORVA_INVALID_VALUE);
        const orvaBayerPattern_t gray = ORVA_BAYER_NONE;
        // An 8-bit frame needs a pattern; the refused record is not kept.
        EXPECT_EQ(rig.filter.transform(&gray, 16, 12), ORVA_INVALID_VALUE);
        EXPECT_EQ(rig.filter.transform(nullptr, 16, 12), ORVA_INVALID_VALUE);
        text = trace.text();
    }
    EXPECT_NE(text.find("Bad pixel remover filter is not initialized"), std::string::npos);
    EXPECT_EQ(text.find("Bad pixel correction reinit"), std::string::npos);
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_EQ(rig.dst().width, 16u);
    const orvaBayerPattern_t grbg = ORVA_BAYER_GRBG, none = ORVA_BAYER_NONE;
    ASSERT_EQ(rig.run(in, &grbg), ORVA_OK);
    EXPECT_EQ(download(rig.dst(), 16, 12).s, reference(in, 8, 4).s);
    EXPECT_EQ(rig.run(in, &none), ORVA_INVALID_VALUE);
    ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);  // still GRBG
    EXPECT_EQ(download(rig.dst(), 16, 12).s, reference(in, 8, 4).s);

    // 16-bit: a pattern switches kernels and borders at once, in that call.
    Rig wide(ORVA_BAD_PIXEL_CORRECTION_5X5, ORVA_I16, 16, 12, &grbg);
    ASSERT_EQ(wide.filter.status, ORVA_OK);
    const HostImage in16 = testFrame(16, 12, 16, 5, false);
    ASSERT_EQ(wide.run(in16, nullptr), ORVA_OK);
    EXPECT_EQ(download(wide.dst(), 16, 12).s, reference(in16, 16, 4).s);
    ASSERT_EQ(wide.run(in16, &none), ORVA_OK);
    EXPECT_EQ(download(wide.dst(), 16, 12).s, reference(in16, 16, 0).s);
    // Device memory: the image, the table, the work image of (16 + 4) x (12 + 4).
    unsigned bytes = 0;
    ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(wide.filter.handle, &bytes), ORVA_OK);
    EXPECT_EQ(bytes, 384u + 1024u + 640u);
}

TEST_F(BadPixelTest, EightBitPatternZeroAtCreateRefusesTransforms) {
    const orvaBayerPattern_t none = ORVA_BAYER_NONE, rggb = ORVA_BAYER_RGGB;
    Rig rig(ORVA_BAD_PIXEL_CORRECTION_5X5, ORVA_I8, 8, 8, &none);
    ASSERT_EQ(rig.filter.status, ORVA_OK);
    const HostImage in = testFrame(8, 8, 8, 1, false);
    EXPECT_EQ(rig.run(in, nullptr), ORVA_INVALID_VALUE);
    ASSERT_EQ(rig.run(in, &rggb), ORVA_OK);
    EXPECT_EQ(download(rig.dst(), 8, 8).s, reference(in, 8, 1).s);
}

TEST_F(BadPixelTest, PageLockedTableLivesWithTheFilter) {
    const size_t pinned = gpurt::control::livePinnedBlocks();
    {
        Rig rig(ORVA_BAD_PIXEL_CORRECTION_5X5, ORVA_I10, 8, 8, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        EXPECT_EQ(gpurt::control::livePinnedBlocks(), pinned + 1);
    }
    EXPECT_EQ(gpurt::control::livePinnedBlocks(), pinned);
    // A failing page-locked allocation fails the Create and leaves nothing.
    orvatest::OwnedSurface src(ORVA_I10, 8, 8);
    gpurt::control::failCall(gpurt::control::Call::HostAlloc, 1, gpurt::ErrorMemoryAllocation);
    filtertest::Filter f(ORVA_BAD_PIXEL_CORRECTION_5X5, nullptr, 8, 8, src.handle());
    EXPECT_EQ(f.status, ORVA_INSUFFICIENT_HOST_MEMORY);
    EXPECT_EQ(gpurt::control::livePinnedBlocks(), pinned);
}

}  // namespace
