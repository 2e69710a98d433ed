// Tone curve: the curve on the largest and smallest component, the middle
// one kept in proportion, against the integer rule written here.
#include "correction_references.h"
#include "orvanta_imageFilters/tonecurvekernelcode.h"

namespace {

using namespace corrtest;

// Checks the tone curve filter against an integer reference written on the host. A curve is built
// from a small function, the filter gets it at creation or with a transform, and the downloaded
// planes must equal the reference exactly, with no tolerance. Other tests call the lookup,
// order-case and pixel functions directly on the host, which separates an arithmetic error from
// one in the frame handling. The last test covers when a curve must be present and what a refusal
// leaves unchanged.
class ToneCurveTest : public orvatest::DeviceTest {};

// Samples f at the 1024 entries, which lie 64 input levels apart. Each value is cut to 16 bits, so
// f has to stay within 65535.
orvaToneCurve_t curveOf(uint32_t (*f)(uint32_t i)) {
    orvaToneCurve_t c{};
    for (uint32_t i = 0; i < 1024; ++i) c.curve[i] = uint16_t(f(i));
    return c;
}
uint32_t identity(uint32_t i) { return 64 * i; }
// The clamp starts at entry 512, where 128 * 512 is 65536. Inputs below about 32700 are therefore
// doubled exactly, also between entries.
uint32_t doubling(uint32_t i) { return std::min(128 * i, 65535u); }
uint32_t gamma(uint32_t i) { return uint32_t(65535 * std::pow(i / 1023.0, 0.45)); }
// Rises, falls between entries 300 and 600, rises again.
uint32_t zigzag(uint32_t i) { return i < 300 ? 150 * i : i < 600 ? 45000 - 100 * (i - 300) : 15000 + 50 * (i - 600); }

// The pixel through the curve: the components equal to the largest and the
// smallest take the curve's values, the one between them its place in the
// same proportion, truncated towards zero.
void referencePixel(const uint16_t* c, const uint16_t in[3], uint16_t out[3]) {
    // Signed 64-bit values are needed twice: nL - nS is negative where the curve falls, and the
    // product below can reach about 65535 * 65535, too large for 32 signed bits.
    const int64_t L = std::max({in[0], in[1], in[2]}), S = std::min({in[0], in[1], in[2]});
    const int64_t nL = curveAt(c, uint32_t(L)), nS = curveAt(c, uint32_t(S));
    for (int k = 0; k < 3; ++k) {
        // Testing for the largest first also settles a gray pixel: all three components take this
        // branch and the division by L - S = 0 is not reached. For 4000, 2000, 1000 through the
        // doubling curve the middle becomes 2000 + 6000 * 1000 / 3000 = 4000.
        if (in[k] == L) out[k] = uint16_t(nL);
        else if (in[k] == S) out[k] = uint16_t(nS);
        else out[k] = uint16_t(nS + (nL - nS) * (in[k] - S) / (L - S));
    }
}

HostImage referenceImage(const orvaToneCurve_t& c, const HostImage& in) {
    HostImage out(in.w, in.h, 3);
    // A HostImage keeps the three components of a pixel side by side, so one step of 3 is one
    // pixel even though the filter's surface is planar.
    for (size_t i = 0; i < in.s.size(); i += 3) referencePixel(c.curve, &in.s[i], &out.s[i]);
    return out;
}

TEST_F(ToneCurveTest, OrderCasesAndTies) {
    // R, G, B, the order case, the pixel through the doubling curve.
    const uint16_t table[][7] = {
        {3000, 2000, 1000, 0, 6000, 4000, 2000}, {2000, 1000, 3000, 1, 4000, 2000, 6000},
        {3000, 1000, 2000, 2, 6000, 2000, 4000}, {3000, 1000, 1000, 3, 6000, 2000, 2000},
        {2000, 3000, 1000, 4, 4000, 6000, 2000}, {1000, 2000, 3000, 5, 2000, 4000, 6000},
        {1000, 3000, 2000, 6, 2000, 6000, 4000},
        // ties
        {2000, 2000, 1000, 0, 4000, 4000, 2000}, {2000, 1000, 2000, 2, 4000, 2000, 4000},
        {1000, 1000, 2000, 1, 2000, 2000, 4000}, {1000, 2000, 1000, 4, 2000, 4000, 2000},
        {1000, 2000, 2000, 6, 2000, 4000, 4000}, {1000, 1000, 1000, 3, 2000, 2000, 2000},
        {4000, 2000, 1000, 0, 8000, 4000, 2000},  // the middle keeps its place
    };
    const orvaToneCurve_t c = curveOf(doubling);
    const uint32_t n = sizeof(table) / sizeof(table[0]);
    // The whole table becomes a frame one row high, one pixel per table row. The curve is given at
    // creation, so the run below passes no record.
    Rig rig(ORVA_TONE_CURVE, ORVA_RGB16_PLANAR, n, 1, &c);
    ASSERT_EQ(rig.filter.status, ORVA_OK);
    HostImage in(n, 1, 3);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t k = 0; k < 3; ++k) in.at(i, 0, k) = table[i][k];
        // A tie shares its case with a strict order, for example 2000, 2000, 1000 with 3000, 2000,
        // 1000. Three equal components give case 3, the case of 3000, 1000, 1000.
        EXPECT_EQ(toneCurveOrderCase(table[i][0], table[i][1], table[i][2]), table[i][3]) << "row " << i;
    }
    ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);
    const HostImage out = download(rig.dst(), n, 1);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(out.at(i, 0, k), table[i][4 + k]) << "row " << i << " channel " << k;
}

TEST_F(ToneCurveTest, CurveLookups) {
    const orvaToneCurve_t id = curveOf(identity), g = curveOf(gamma);
    // Identity up to 65472; 65535 reads entry 1023 twice.
    for (uint32_t v : {0u, 1u, 63u, 64u, 1000u, 40000u, 65472u}) EXPECT_EQ(toneCurveLookup(id.curve, v), v);
    // There is no entry 1024, so the upper neighbour stays at 1023 and inputs above 65472 come out
    // as 65472 here.
    EXPECT_EQ(toneCurveLookup(id.curve, 65535), 65472u);
    EXPECT_EQ(toneCurveLookup(g.curve, 65535), g.curve[1023]);
    // 64 i + 32: the rounded mean of entries i and i + 1.
    for (uint32_t i : {0u, 5u, 511u, 1022u})
        EXPECT_EQ(toneCurveLookup(g.curve, 64 * i + 32), (uint32_t(g.curve[i]) + g.curve[i + 1] + 1) / 2) << i;
    // The step 37 is odd, so the samples run through all 64 positions between two entries.
    for (uint32_t v = 0; v < 65536; v += 37) EXPECT_EQ(toneCurveLookup(g.curve, v), curveAt(g.curve, v)) << v;
}

TEST_F(ToneCurveTest, FramesMatchTheReference) {
    const struct {
        const char* what;
        uint32_t (*f)(uint32_t);
    } curves[] = {{"identity", identity}, {"doubling", doubling}, {"gamma", gamma}, {"decreasing segment", zigzag}};
    for (const auto& cv : curves)
        for (uint32_t w : {1u, 2u, 63u, 64u, 65u}) {
            SCOPED_TRACE(testing::Message() << cv.what << ", width " << w);
            const orvaToneCurve_t c = curveOf(cv.f);
            Rig rig(ORVA_TONE_CURVE, ORVA_RGB16_PLANAR, w + 2, 35, &c);
            ASSERT_EQ(rig.filter.status, ORVA_OK);
            // The frame is two pixels narrower than the filter's size, which leaves a margin for
            // the sentinel check below.
            const HostImage in = randomImage(w, 35, 3, 65535, w + 3);
            ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);
            const HostImage out = download(rig.dst(), w, 35);
            EXPECT_EQ(out.s, referenceImage(c, in).s);
            expectSentinelOutsideImage(rig.dst());
        }
}

TEST_F(ToneCurveTest, BytePermuteSelectionsMatchTheReference) {
    // The pixel rule through the byte selectors of permuteCodes, as the
    // kernel's table describes it.
    for (auto f : {gamma, zigzag}) {
        const orvaToneCurve_t c = curveOf(f);
        const HostImage in = randomImage(4096, 1, 3, 65535, 17);
        const HostImage want = referenceImage(c, in);
        for (uint32_t x = 0; x < in.w; ++x) {
            uint16_t px[3] = {in.at(x, 0, 0), in.at(x, 0, 1), in.at(x, 0, 2)};
            // Changes px in place, which is why the pixel is copied out of the image first.
            toneCurvePixel(c.curve, px);
            for (uint32_t k = 0; k < 3; ++k) ASSERT_EQ(px[k], want.at(x, 0, k)) << x << " " << k;
        }
    }
}

TEST_F(ToneCurveTest, DecreasingSegmentKeepsTheMiddleBetweenTheNewExtremes) {
    // Largest near 38000 (falling part), smallest near 19000 (top of the
    // rising part): the new largest is below the new smallest.
    const orvaToneCurve_t c = curveOf(zigzag);
    Rig rig(ORVA_TONE_CURVE, ORVA_RGB16_PLANAR, 3, 1, &c);
    ASSERT_EQ(rig.filter.status, ORVA_OK);
    HostImage in(3, 1, 3);
    // For the first pixel the curve takes 38000 to 15625 and 19000 to about 44531, so the middle
    // 25000 lands at about 44531 - 28906 * 6000 / 19000, near 35403.
    const uint16_t px[3][3] = {{38000, 25000, 19000}, {19000, 38000, 30000}, {20000, 19500, 38200}};
    for (uint32_t x = 0; x < 3; ++x)
        for (uint32_t k = 0; k < 3; ++k) in.at(x, 0, k) = px[x][k];
    ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);
    const HostImage out = download(rig.dst(), 3, 1);
    for (uint32_t x = 0; x < 3; ++x) {
        const uint16_t L = std::max({px[x][0], px[x][1], px[x][2]}), S = std::min({px[x][0], px[x][1], px[x][2]});
        const uint32_t nL = curveAt(c.curve, L), nS = curveAt(c.curve, S);
        // Makes sure the chosen pixels do reverse the order; otherwise the bounds below would not
        // describe this case.
        ASSERT_LT(nL, nS);
        for (uint32_t k = 0; k < 3; ++k) {
            // The bounds are swapped, with the new largest as the lower one. A difference nL - nS
            // taken as unsigned would wrap around instead of going negative.
            EXPECT_GE(out.at(x, 0, k), nL) << x << " " << k;
            EXPECT_LE(out.at(x, 0, k), nS) << x << " " << k;
        }
    }
    EXPECT_EQ(out.s, referenceImage(c, in).s);
}

TEST_F(ToneCurveTest, CurveAtCreateOrTransform) {
    const orvaToneCurve_t c = curveOf(doubling);
    HostImage in(4, 2, 3, 1000);
    {
        Rig rig(ORVA_TONE_CURVE, ORVA_RGB16_PLANAR, 4, 2, nullptr);
        // Creation without a curve succeeds; the missing curve is reported by the first transform
        // that has none.
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        upload(rig.src.surface, in);
        const auto launches = gpurt::control::launchCount();
        std::string text;
        {
            orvatest::TraceCapture trace("tone");
            EXPECT_EQ(rig.filter.transform(nullptr, 4, 2), ORVA_INVALID_VALUE);
            EXPECT_EQ(rig.filter.transform(&c, 4, 2), ORVA_OK);
            text = trace.text();
        }
        EXPECT_NE(text.find("Tone Curve filter is not initialized"), std::string::npos);
        EXPECT_NE(text.find("Tone curve reinit"), std::string::npos);
        // Only the accepted transform launched a kernel, not the refused one before it.
        EXPECT_EQ(gpurt::control::launchCount(), launches + 1);
        // No record is passed, so the value 2000 below can only come from the curve of the earlier
        // transform.
        ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);  // the curve stays
        EXPECT_EQ(download(rig.dst(), 4, 2).at(3, 1, 2), 2000);
        unsigned bytes = 0;
        ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(rig.filter.handle, &bytes), ORVA_OK);
        // The curve takes 1024 entries of 2 bytes.
        EXPECT_EQ(bytes, 128u + 2048u);  // three planes of 8 x 2 bytes, then the curve
    }
    {
        // A refused Transform leaves the destination's size.
        Rig rig(ORVA_TONE_CURVE, ORVA_RGB16_PLANAR, 4, 2, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        upload(rig.src.surface, HostImage(2, 2, 3));
        EXPECT_EQ(rig.filter.transform(nullptr, 2, 2), ORVA_INVALID_VALUE);
        EXPECT_EQ(rig.dst().width, 4u);
    }
    orvatest::OwnedSurface gray(ORVA_I16, 4, 2);
    // A valid curve is passed, so the refusal comes from the single-channel surface.
    filtertest::Filter refused(ORVA_TONE_CURVE, &c, 4, 2, gray.handle());
    EXPECT_EQ(refused.status, ORVA_UNSUPPORTED_SURFACE);
}

}  // namespace
