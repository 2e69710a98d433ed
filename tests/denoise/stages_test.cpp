// The threshold stage and the colour stages against their published
// formulas.
#include <cmath>
#include <limits>

#include "colortransform.h"
#include "denoise_fixture.h"
#include "denoiselaunch.h"
#include "dwt.h"
#include "threshold.h"

using denoisetest::DeviceFloats;

namespace {

class DenoiseStagesTest : public orvatest::DeviceTest {};

float sign(float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }

// The published shrinkage rules (Donoho-Johnstone hard and soft, Gao's
// non-negative garrote).
float published(int function, float x, float t) {
    // The boundary differs between the rules: at |x| = t hard keeps x, while garrote gives 0. That
    // <= also keeps x = 0 away from the division when t is 0. For x = 4 and t = 2 garrote gives 4
    // - 4 / 4 = 3.
    switch (function) {
        case kThresholdHard: return std::fabs(x) < t ? 0.0f : x;
        case kThresholdSoft: return sign(x) * std::max(std::fabs(x) - t, 0.0f);
        case kThresholdGarrote: return std::fabs(x) <= t ? 0.0f : x - t * t / x;
        default: return x;
    }
}

// The rule and the use of a gain are template arguments of the kernel, so the runtime values pick
// one of six instances here. A gain of exactly 1 takes the instances without scaling, which lets
// the tests reach both variants. A function that matches none of the three launches nothing and
// returns the values as uploaded.
std::vector<float> shrinkOnDevice(int function, const std::vector<float>& values, float t, float gain) {
    DeviceFloats band(values);
    if (gain != 1.0f) {
        if (function == kThresholdHard) kernel_shrink_subband_scalar<kThresholdHard, true>(band.get(), values.size(), t, gain);
        if (function == kThresholdSoft) kernel_shrink_subband_scalar<kThresholdSoft, true>(band.get(), values.size(), t, gain);
        if (function == kThresholdGarrote)
            kernel_shrink_subband_scalar<kThresholdGarrote, true>(band.get(), values.size(), t, gain);
    } else {
        if (function == kThresholdHard) kernel_shrink_subband_scalar<kThresholdHard, false>(band.get(), values.size(), t, gain);
        if (function == kThresholdSoft) kernel_shrink_subband_scalar<kThresholdSoft, false>(band.get(), values.size(), t, gain);
        if (function == kThresholdGarrote)
            kernel_shrink_subband_scalar<kThresholdGarrote, false>(band.get(), values.size(), t, gain);
    }
    return band.download();
}

}  // namespace

TEST_F(DenoiseStagesTest, ShrinkingFollowsThePublishedRules) {
    struct Case {
        int function;
        float t, gain;
        std::vector<float> in, out;
    };
    // The inputs lie on and beside the threshold: hard at t = 2 keeps -2 and 2 but clears -1.9 and
    // 1.99. The last row scales what survives, 3 x 0.5 = 1.5.
    const Case cases[] = {
        {kThresholdHard, 2.0f, 1.0f, {-2.0f, -1.9f, 1.99f, 2.0f, 3.0f}, {-2.0f, 0.0f, 0.0f, 2.0f, 3.0f}},
        {kThresholdSoft, 2.0f, 1.0f, {3.0f, -3.0f, 2.0f, -2.0f, 0.5f}, {1.0f, -1.0f, 0.0f, 0.0f, 0.0f}},
        {kThresholdGarrote, 2.0f, 1.0f, {4.0f, -4.0f, 2.0f, -1.0f}, {3.0f, -3.0f, 0.0f, 0.0f}},
        {kThresholdHard, 1.0f, 0.5f, {3.0f, 0.5f}, {1.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = shrinkOnDevice(c.function, c.in, c.t, c.gain);
        for (size_t i = 0; i < c.in.size(); ++i) {
            EXPECT_EQ(got[i], c.out[i]) << "function " << c.function << " on " << c.in[i];
            // Checks the reference too: published() must agree with the hand-written results
            // before the sweep below relies on it.
            EXPECT_FLOAT_EQ(got[i], published(c.function, c.in[i], c.t) * c.gain);
        }
    }
    // A sweep of values, thresholds and gains.
    std::vector<float> sweep;
    // 801 values from -14.8 to 14.8, with an exact 0 at i = 0, so that the zero threshold meets a
    // zero coefficient.
    for (int i = -400; i <= 400; ++i) sweep.push_back(float(i) * 0.037f);
    for (int function : {kThresholdHard, kThresholdSoft, kThresholdGarrote})
        for (float t : {0.0f, 0.5f, 3.3f})
            for (float gain : {1.0f, 0.25f, 2.0f}) {
                const std::vector<float> got = shrinkOnDevice(function, sweep, t, gain);
                for (size_t i = 0; i < sweep.size(); ++i)
                    ASSERT_NEAR(got[i], published(function, sweep[i], t) * gain, 1e-5f * (1 + std::fabs(sweep[i])))
                        << "function " << function << " t " << t << " gain " << gain << " x " << sweep[i];
            }
}

// chunkedGrid turns an element count into launches of 256-element blocks, at most 65024 blocks
// each, and passes on the block count and the launch's index. 65024 x 256 = 16646144 elements
// therefore fill one launch exactly, with no empty second one, and a single further element needs
// a second launch of one block. 257 elements round up to 2 blocks, and 0 elements launch nothing.
TEST_F(DenoiseStagesTest, ChunkedGridSplitsAtSixteenMillionSixHundredFortySixThousandOneHundredFortyFour) {
    std::vector<std::pair<uint32_t, uint32_t>> launches;
    const auto record = [&](uint32_t blocks, uint32_t chunk) { launches.emplace_back(blocks, chunk); };
    chunkedGrid(16646145, record);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0], std::make_pair(65024u, 0u));
    EXPECT_EQ(launches[1], std::make_pair(1u, 1u));
    launches.clear();
    chunkedGrid(16646144, record);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], std::make_pair(65024u, 0u));
    launches.clear();
    chunkedGrid(257, record);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].first, 2u);
    launches.clear();
    chunkedGrid(0, record);
    EXPECT_TRUE(launches.empty());
}

// The last element falls in the second launch, which has to add the offset of the first 65024
// blocks. The values 7 and 5 differ from each other and from the 1s around them, so 7 - 2 = 5 and
// 5 - 2 = 3 show that each was reached once: a missed last element would stay 5, a twice shrunk
// one would be 1.
TEST_F(DenoiseStagesTest, ABandBeyondOneLaunchIsShrunkToItsLastElement) {
    const size_t n = 16646145;
    std::vector<float> values(n, 1.0f);
    values[n - 1] = 5.0f;
    values[n - 2] = 7.0f;
    const std::vector<float> got = shrinkOnDevice(kThresholdSoft, values, 2.0f, 1.0f);
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_EQ(got[n - 3], 0.0f);
    EXPECT_EQ(got[n - 2], 5.0f);
    EXPECT_EQ(got[n - 1], 3.0f);  // the one element of the second launch
}

TEST_F(DenoiseStagesTest, ThresholdsHalveFromTheFinestLevelAndTakeTheirFactors) {
    // 8 x 8, three levels: bands of level 3 are 1 x 1, of level 2 2 x 2, of
    // level 1 4 x 4.  Every detail coefficient is 10; soft shrinking leaves
    // 10 - t, so each band shows its threshold.
    const int levels = 3;
    // The coefficients are packed coarsest first: index 0 is LL, 1 to 3 level 3, 4 to 15 level 2
    // and 16 to 63 level 1.
    std::vector<float> c(64, 10.0f);
    float factors[11][3];
    for (auto& row : factors)
        for (float& f : row) f = 1.0f;
    // Without this factor level 1 would use t = 8 and leave 10 - 8 = 2, so its 6 below shows that
    // the factor was applied.
    factors[0][0] = 0.5f;  // finest level of plane 0
    DeviceFloats coefficients(c);
    shrinkChannel(coefficients.get(), 8, 8, nullptr, kThresholdSoft, levels, 8.0f, &factors[0][0], 1.0f);
    const std::vector<float> got = coefficients.download();
    EXPECT_EQ(got[0], 10.0f);                                      // LL untouched
    for (int i = 1; i < 4; ++i) EXPECT_EQ(got[size_t(i)], 8.0f);    // level 3: t = 8 / 4 = 2
    for (int i = 4; i < 16; ++i) EXPECT_EQ(got[size_t(i)], 6.0f);   // level 2: t = 4
    for (int i = 16; i < 64; ++i) EXPECT_EQ(got[size_t(i)], 6.0f);  // level 1: t = 8 x 0.5
}

// A zero threshold with gain 1 would return each coefficient unchanged, so shrinkChannel skips the
// launches. With gain 2 the detail bands must be launched even at threshold 0, while LL at index 0
// keeps its -20.
TEST_F(DenoiseStagesTest, ZeroThresholdWithUnitGainLaunchesNothingAndAGainScalesOnlyDetails) {
    std::vector<float> c(64);
    for (size_t i = 0; i < c.size(); ++i) c[i] = float(i) - 20.0f;
    float factors[11][3] = {};
    DeviceFloats coefficients(c);
    const unsigned long long before = gpurt::control::launchCount();
    shrinkChannel(coefficients.get(), 8, 8, nullptr, kThresholdHard, 3, 0.0f, &factors[0][0], 1.0f);
    EXPECT_EQ(gpurt::control::launchCount(), before);
    shrinkChannel(coefficients.get(), 8, 8, nullptr, kThresholdHard, 3, 0.0f, &factors[0][0], 2.0f);
    const std::vector<float> got = coefficients.download();
    EXPECT_EQ(got[0], c[0]);
    for (size_t i = 1; i < c.size(); ++i) EXPECT_EQ(got[i], 2.0f * c[i]) << i;
    // A function outside 1..3 changes nothing, gain or not.
    shrinkChannel(coefficients.get(), 8, 8, nullptr, 7, 3, 5.0f, &factors[0][0], 3.0f);
    EXPECT_EQ(coefficients.download(), got);
}

// ------------------------------------------------------------ colour stages

namespace {

// ITU-T T.800 (JPEG 2000) irreversible colour transform, in double.
void t800Forward(double r, double g, double b, double& y, double& cb, double& cr) {
    // Expects samples already lowered by 128. The weights of y add up to 1 and those of cb and cr
    // to about 0, so grey input leaves the chroma near 0.
    y = 0.299 * r + 0.587 * g + 0.114 * b;
    cb = -0.16875 * r - 0.33126 * g + 0.5 * b;
    cr = 0.5 * r - 0.41869 * g - 0.08131 * b;
}
void t800Inverse(double y, double cb, double cr, double& r, double& g, double& b) {
    r = y + 1.402 * cr;
    g = y - 0.34413 * cb - 0.71414 * cr;
    b = y + 1.772 * cb;
}

}  // namespace

TEST_F(DenoiseStagesTest, ColourTransformIsTheJpeg2000IrreversibleTransform) {
    // 8-bit RGB, width 5 (pitch 16: a guard byte at the end of every row).
    const int w = 5, h = 3;
    // Five RGB pixels take 15 bytes, so byte 15 of a 16-byte row belongs to no pixel.
    std::vector<uint8_t> rgb(16 * h, 0xA5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb[size_t(y) * 16 + 3 * x + c] = uint8_t((37 * x + 91 * y + 70 * c) % 256);
    uint8_t* dev = nullptr;
    ASSERT_EQ(gpurt::malloc(reinterpret_cast<void**>(&dev), rgb.size()), gpurt::Success);
    ASSERT_EQ(gpurt::memcpy(dev, rgb.data(), rgb.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
    DeviceFloats Y(w * h), Cr(w * h), Cb(w * h);
    // The plane order is Y, Cr, Cb, while t800Forward returns cb before cr; swapping the two would
    // still compile and then fail the checks.
    float* planes[3] = {Y.get(), Cr.get(), Cb.get()};
    launchForwardColorTransform(ORVA_RGB8, planes, dev, nullptr, nullptr, w, h);
    const std::vector<float> y = Y.download(), cr = Cr.download(), cb = Cb.download();
    for (int i = 0; i < w * h; ++i) {
        const uint8_t* p = &rgb[size_t(i / w) * 16 + 3 * (i % w)];
        double ey, ecb, ecr;
        t800Forward(p[0] - 128.0, p[1] - 128.0, p[2] - 128.0, ey, ecb, ecr);
        EXPECT_NEAR(y[size_t(i)], ey, 0.01) << i;
        EXPECT_NEAR(cb[size_t(i)], ecb, 0.01) << i;
        EXPECT_NEAR(cr[size_t(i)], ecr, 0.01) << i;
    }
    // Inverse of planes set by hand: the rounded T.800 inverse, saturated;
    // the guard bytes stay.
    std::vector<float> hy(w * h), hcr(w * h), hcb(w * h);
    for (int i = 0; i < w * h; ++i) {
        // The ranges overrun 8 bits at both ends: at i = 0 red is -99.7 - 1.402 x 38.5 + 128,
        // about -26, and clamps to 0; at i = 14 it is about 262 and clamps to 255.
        hy[size_t(i)] = float(i * 13 - 100) + 0.3f;
        hcr[size_t(i)] = float(i * 7 - 50) * 0.77f;
        hcb[size_t(i)] = float(60 - i * 9) * 0.61f;
    }
    Y.upload(hy);
    Cr.upload(hcr);
    Cb.upload(hcb);
    // Overwrites the forward transform's input, so old pixels cannot pass as the inverse's output,
    // and renews the guard bytes.
    ASSERT_EQ(gpurt::memset(dev, 0xA5, rgb.size()), gpurt::Success);
    launchInverseColorTransform(ORVA_RGB8, dev, nullptr, nullptr, planes, w, h);
    const std::vector<uint8_t> out = orvatest::readDevice(dev, rgb.size());
    for (int y2 = 0; y2 < h; ++y2) EXPECT_EQ(out[size_t(y2) * 16 + 15], 0xA5) << "guard of row " << y2;
    for (int i = 0; i < w * h; ++i) {
        double r, g, b;
        t800Inverse(hy[size_t(i)], hcb[size_t(i)], hcr[size_t(i)], r, g, b);
        const double want[3] = {r, g, b};
        for (int c = 0; c < 3; ++c) {
            // Rounds half up and then clamps. The tolerance of 1 below covers a value near a half
            // that float and double round to different samples.
            const double v = std::min(255.0, std::max(0.0, std::floor(want[c] + 128.0 + 0.5)));
            EXPECT_NEAR(out[size_t(i / w) * 16 + 3 * (i % w) + c], v, 1.0) << "pixel " << i << " channel " << c;
        }
    }
    gpurt::free(dev);
}

TEST_F(DenoiseStagesTest, ColourAndShiftEdgeValues) {
    // 8-bit grey 128 is 0; Y = 200 comes back as white; 99.9999 rounds to
    // 100; NaN and large values saturate.
    EXPECT_EQ(roundToSample(99.9999f, 255.0f), 100u);
    EXPECT_EQ(roundToSample(99.4f, 255.0f), 99u);
    EXPECT_EQ(roundToSample(-3.0f, 255.0f), 0u);
    EXPECT_EQ(roundToSample(1e30f, 65535.0f), 65535u);
    EXPECT_EQ(roundToSample(std::numeric_limits<float>::quiet_NaN(), 4095.0f), 0u);
    EXPECT_EQ(roundToSample(4094.6f, 4095.0f), 4095u);
    const Ycc grey = forwardIct(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(grey.y, 0.0f);
    EXPECT_EQ(grey.cr, 0.0f);
    EXPECT_EQ(grey.cb, 0.0f);
    const Rgb white = inverseIct(200.0f, 0.0f, 0.0f);
    EXPECT_EQ(roundToSample(white.r + 128.0f, 255.0f), 255u);

    // 12-bit grey: 4095 is shifted by 32768 and back; values above 4095
    // are limited to 4095 (the format's largest sample).
    uint16_t* dev = nullptr;
    ASSERT_EQ(gpurt::malloc(reinterpret_cast<void**>(&dev), 8), gpurt::Success);
    const uint16_t in[4] = {4095, 0, 1, 2048};
    ASSERT_EQ(gpurt::memcpy(dev, in, 8, gpurt::MemcpyHostToDevice), gpurt::Success);
    DeviceFloats plane(4);
    launchForwardLevelShift(ORVA_I12, plane.get(), reinterpret_cast<uint8_t*>(dev), 4, 1);
    const std::vector<float> shifted = plane.download();
    EXPECT_EQ(shifted[0], 4095.0f - 32768.0f);
    EXPECT_EQ(shifted[1], -32768.0f);
    // Undoing the shift gives 5000, limited to 4095; -7232, limited to 0; 0.49, rounded to 0; and
    // 2047.5, rounded up to 2048.
    plane.upload({5000.0f - 32768.0f, -40000.0f, 0.49f - 32768.0f, 2047.5f - 32768.0f});
    launchInverseLevelShift(ORVA_I12, reinterpret_cast<uint8_t*>(dev), plane.get(), 4, 1);
    const std::vector<uint8_t> out = orvatest::readDevice(dev, 8);
    const auto* o = reinterpret_cast<const uint16_t*>(out.data());
    EXPECT_EQ(o[0], 4095);
    EXPECT_EQ(o[1], 0);
    EXPECT_EQ(o[2], 0);
    EXPECT_EQ(o[3], 2048);
    gpurt::free(dev);
}
