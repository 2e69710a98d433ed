// The defringe filter against a float64 reference of its definition
// (defringe_reference.h), its decision boundaries, saturation, the record's
// refusals and its memory plan.
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "component.h"
#include "filters_median_defringe/defringe_reference.h"
#include "orvanta_imageFilters/imagefilterdefringe.h"
#include "filters_median_defringe/plane_io.h"
#include "imageFilters/filter_fixture.h"

namespace {

using defringeref::Frame;
using filtertest::Filter;

orvaDefringe_t record(uint32_t windowSize, float hue, float tolerance, float threshold, uint16_t R = 0,
                      uint16_t G = 0, uint16_t B = 0) {
    orvaDefringe_t r{};
    r.windowSize = windowSize;
    r.fringeR = R;
    r.fringeG = G;
    r.fringeB = B;
    r.fringeHue = hue;
    r.hueTolerance = tolerance;
    r.chromaThreshold = threshold;
    return r;
}

defringeref::Params paramsOf(const orvaDefringe_t& r, double hue) {
    return defringeref::Params{r.windowSize, hue, r.hueTolerance, r.chromaThreshold};
}

uint32_t formatOf(int bits) { return bits == 12 ? ORVA_RGB12_PLANAR : ORVA_RGB16_PLANAR; }

Frame randomFrame(int w, int h, int bits, std::mt19937& rng) {
    Frame f{w, h, bits, {}};
    const uint32_t top = (1u << bits) - 1;
    for (auto& p : f.c) p = planeio::randomPlane(uint32_t(w), uint32_t(h), top, rng);
    return f;
}

// Fills the filter's whole device allocation (the destination image comes
// first) with bytes that read as huge floats, so that a read of a table cell
// the transform did not write shows in the result.
void poisonFilterMemory(const Filter& f) {
    uint32_t bytes = 0;
    ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, &bytes), ORVA_OK);
    ASSERT_EQ(gpurt::memset(f.dst->data(), 0x7F, bytes), gpurt::Success);
}

// Writes the frame, fills the destination with the sentinel and runs one
// transform; returns the destination's planes.
planeio::ReadBack run(orvatest::OwnedSurface& src, Filter& f, const Frame& frame, const orvaDefringe_t* rec,
                      orvaStatus_t want = ORVA_OK) {
    planeio::writePlanes(src.surface, {frame.c[0], frame.c[1], frame.c[2]}, uint32_t(frame.w), uint32_t(frame.h));
    planeio::fillSentinel(*f.dst);
    EXPECT_EQ(f.transform(rec, uint32_t(frame.w), uint32_t(frame.h)), want);
    return planeio::readPlanes(*f.dst);
}

// Copied pixels must be exact, fringe pixels within the deviation the
// single-precision tile sums allow (plus one for the rounding of a value
// next to a half); ambiguous pixels are not compared.
void expectMatchesReference(const planeio::ReadBack& out, const Frame& in, const defringeref::Result& ref) {
    size_t bad = 0, fringe = 0;
    for (size_t i = 0; i < ref.allowed.size(); ++i) {
        if (ref.fringe[i] == 2) continue;
        fringe += ref.fringe[i];
        for (int k = 0; k < 3; ++k) {
            const double got = out.planes[size_t(k)][i], want = ref.c[k][i];
            const bool ok = ref.fringe[i] ? std::fabs(got - want) <= 1.0 + ref.allowed[i] : got == in.c[k][i];
            if (!ok && bad++ < 5)
                ADD_FAILURE() << "pixel (" << i % size_t(in.w) << ", " << i / size_t(in.w) << ") channel " << k
                              << ": " << got << ", reference " << want << " within " << 1.0 + ref.allowed[i]
                              << (ref.fringe[i] ? " (fringe)" : " (copied)");
        }
    }
    EXPECT_EQ(bad, 0u) << fringe << " fringe pixels";
}

class DefringeFilter : public orvatest::DeviceTest {};

// Sizes that straddle tiles of 256 x 128, the radii 0, 1, 4 and 19, and
// frames smaller than the window; the current size lies below the maximum.
TEST_F(DefringeFilter, MatchesTheReferenceAcrossTilesAndRadii) {
    constexpr uint32_t kMaxW = 520, kMaxH = 260;
    const int widths[] = {255, 256, 257, 513}, heights[] = {127, 128, 129, 257};
    const int small[][2] = {{1, 1}, {2, 3}, {5, 40}, {40, 5}, {19, 19}};
    for (int bits : {12, 16})
        for (uint32_t windowSize : {1u, 3u, 9u, 39u}) {
            std::mt19937 rng(uint32_t(bits) * 100 + windowSize);
            orvatest::OwnedSurface src(formatOf(bits), kMaxW, kMaxH);
            const orvaDefringe_t rec = record(windowSize, 45.0f, 30.0f, 0.1f);
            Filter f(ORVA_DEFRINGE, &rec, kMaxW, kMaxH, src.handle());
            ASSERT_EQ(f.status, ORVA_OK);
            poisonFilterMemory(f);
            std::vector<std::pair<int, int>> sizes;
            for (int w : widths)
                for (int h : heights) sizes.push_back({w, h});
            for (const auto& s : small) sizes.push_back({s[0], s[1]});
            for (const auto& [w, h] : sizes) {
                SCOPED_TRACE(std::to_string(bits) + " bits, window " + std::to_string(windowSize) + ", " +
                             std::to_string(w) + " x " + std::to_string(h));
                const Frame frame = randomFrame(w, h, bits, rng);
                const planeio::ReadBack out = run(src, f, frame, nullptr);
                planeio::expectNothingPastImage(*f.dst, out);
                expectMatchesReference(out, frame, defringeref::defringe(frame, paramsOf(rec, rec.fringeHue)));
            }
        }
}

// Parameters drawn at random, fringe hues near -90 and 90 and tolerances
// beyond the whole hue range among them, on frames of random sizes and
// colours; each transform gives its own record.
TEST_F(DefringeFilter, MatchesTheReferenceForDrawnParameters) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> size(1, 300), window(1, 40), bitsOf(0, 1);
    std::uniform_real_distribution<float> hue(-100.0f, 100.0f), tolerance(-5.0f, 200.0f), threshold(-0.1f, 0.6f);
    orvatest::OwnedSurface src12(ORVA_RGB12_PLANAR, 300, 300), src16(ORVA_RGB16_PLANAR, 300, 300);
    const orvaDefringe_t widest = record(40, 0.0f, 30.0f, 0.1f);
    Filter f12(ORVA_DEFRINGE, &widest, 300, 300, src12.handle()), f16(ORVA_DEFRINGE, &widest, 300, 300, src16.handle());
    ASSERT_EQ(f12.status, ORVA_OK);
    ASSERT_EQ(f16.status, ORVA_OK);
    for (int n = 0; n < 40; ++n) {
        const int bits = bitsOf(rng) ? 16 : 12;
        const orvaDefringe_t rec = record(uint32_t(window(rng)), hue(rng), tolerance(rng), threshold(rng));
        const Frame frame = randomFrame(size(rng), size(rng), bits, rng);
        SCOPED_TRACE("draw " + std::to_string(n) + ": " + std::to_string(bits) + " bits, " + std::to_string(frame.w) +
                     " x " + std::to_string(frame.h) + ", window " + std::to_string(rec.windowSize) + ", hue " +
                     std::to_string(rec.fringeHue) + ", tolerance " + std::to_string(rec.hueTolerance) +
                     ", threshold " + std::to_string(rec.chromaThreshold));
        const planeio::ReadBack out = run(bits == 12 ? src12 : src16, bits == 12 ? f12 : f16, frame, &rec);
        expectMatchesReference(out, frame, defringeref::defringe(frame, paramsOf(rec, rec.fringeHue)));
    }
}

// One pixel P in the middle of a grey 5 x 5 frame, window 3: treated, it
// takes the grey neighbours' chroma and changes; copied, it stays exact.
struct BoundaryCase {
    const char* name;
    uint16_t R, G, B;  // P, 12-bit
    float hue, tolerance, threshold;
    double hueLow, hueHigh;  // P's hue lies in this range (checks the fixture)
    bool treated;
};

// P's chroma |cb| + |cr| in single precision, formed as the filter forms it.
float chromaOf(uint16_t R, uint16_t G, uint16_t B) {
    const float half = 2048.0f;
    const float Cb = 0.5f * float(B) - 0.3313f * float(G) - 0.1687f * float(R) + half;
    const float Cr = 0.5f * float(R) - 0.4187f * float(G) - 0.0813f * float(B) + half;
    return std::fabs(Cb - half) + std::fabs(Cr - half);
}

TEST_F(DefringeFilter, DecisionBoundaries) {
    const float atChroma = chromaOf(1000, 1000, 3000) / 4096.0f;  // exact: a power-of-two scale
    const float aboveChroma = std::nextafter(atChroma, 1.0f);
    const BoundaryCase cases[] = {
        {"hue 29, tolerance 30", 1000, 2191, 221, 0.0f, 30.0f, 0.05f, 28.95, 29.05, true},
        {"hue -29", 1000, 1652, 3003, 0.0f, 30.0f, 0.05f, -29.05, -28.95, true},
        {"hue just below 30", 1202, 7, 1937, 0.0f, 30.0f, 0.05f, 29.99, 30.0, true},
        {"hue just above 30", 1213, 14, 1950, 0.0f, 30.0f, 0.05f, 30.0, 30.001, false},
        {"chroma at the threshold", 1000, 1000, 3000, 0.0f, 30.0f, atChroma, -10, -9, true},
        {"chroma just below the threshold", 1000, 1000, 3000, 0.0f, 30.0f, aboveChroma, -10, -9, false},
        // Hues 180 apart look alike; distances are taken without wrap-around.
        {"fringe hue 170, pixel hue -9.2", 1000, 1000, 3000, 170.0f, 30.0f, 0.01f, -10, -9, false},
        {"fringe hue -170, pixel hue 9.4", 1000, 0, 3224, -170.0f, 30.0f, 0.01f, 9.1, 9.4, false},
        {"tolerance 0 treats nothing", 1000, 1000, 3000, -9.2f, 0.0f, 0.0f, -10, -9, false},
    };
    orvatest::OwnedSurface src(ORVA_RGB12_PLANAR, 8, 8);
    const orvaDefringe_t initial = record(3, 0.0f, 30.0f, 0.05f);
    Filter f(ORVA_DEFRINGE, &initial, 8, 8, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame{5, 5, 12, {}};
        for (auto& p : frame.c) p.assign(25, 2000);
        frame.c[0][12] = c.R;
        frame.c[1][12] = c.G;
        frame.c[2][12] = c.B;
        const orvaDefringe_t rec = record(3, c.hue, c.tolerance, c.threshold);
        const defringeref::Pixel p = defringeref::pixel(c.R, c.G, c.B, 12, paramsOf(rec, c.hue));
        ASSERT_GE(p.hue, c.hueLow);
        ASSERT_LE(p.hue, c.hueHigh);
        const planeio::ReadBack out = run(src, f, frame, &rec);
        for (int k = 0; k < 3; ++k)
            for (size_t i = 0; i < 25; ++i) {
                if (i == 12) continue;
                ASSERT_EQ(out.planes[size_t(k)][i], 2000) << "grey pixel " << i;
            }
        const bool changed = out.planes[0][12] != c.R || out.planes[1][12] != c.G || out.planes[2][12] != c.B;
        EXPECT_EQ(changed, c.treated);
        if (c.treated) expectMatchesReference(out, frame, defringeref::defringe(frame, paramsOf(rec, c.hue)));
    }
}

// Frames in which no pixel can count as fringe come out exactly as they went
// in: a fringe hue beyond the hues of -90 .. 90, a grey fringe colour (no
// derived hue), a frame of weak chroma only.
TEST_F(DefringeFilter, FramesWithoutFringeAreCopiedExactly) {
    struct Case {
        const char* name;
        int bits;
        orvaDefringe_t rec;
        uint32_t chromaSpread;  // samples of a pixel differ by at most this
    } const cases[] = {
        {"fringe hue 170", 16, record(9, 170.0f, 30.0f, 0.0f), 65535},
        {"grey fringe colour 1000, 1000, 1000", 12,
         record(9, 1000.0f, 30.0f, 0.0f, 1000, 1000, 1000), 4095},
        {"grey fringe colour, hue not a number", 16,
         record(39, std::numeric_limits<float>::quiet_NaN(), 90.0f, 0.0f, 5, 5, 5), 65535},
        {"weak chroma only", 16, record(5, 45.0f, 60.0f, 0.2f), 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        orvatest::OwnedSurface src(formatOf(c.bits), 300, 140);
        Filter f(ORVA_DEFRINGE, &c.rec, 300, 140, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        Frame frame = randomFrame(300, 140, c.bits, rng);
        const uint32_t top = (1u << c.bits) - 1;
        std::uniform_int_distribution<uint32_t> spread(0, c.chromaSpread);
        for (size_t i = 0; i < frame.c[0].size(); ++i)
            for (int k = 1; k < 3; ++k)
                frame.c[k][i] = uint16_t(std::min<uint32_t>(top, frame.c[0][i] + spread(rng) % (c.chromaSpread + 1)));
        const planeio::ReadBack out = run(src, f, frame, nullptr);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out.planes[size_t(k)], frame.c[k]) << "channel " << k;
    }
}

// With window 1 every fringe pixel is rebuilt from its own luma and chroma:
// it changes only by the rounding of the colour transform pair.
TEST_F(DefringeFilter, WindowOneChangesByRoundingOnly) {
    for (int bits : {12, 16}) {
        std::mt19937 rng{uint32_t(bits)};
        orvatest::OwnedSurface src(formatOf(bits), 400, 200);
        const orvaDefringe_t rec = record(1, -30.0f, 60.0f, 0.05f);
        Filter f(ORVA_DEFRINGE, &rec, 400, 200, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        const Frame frame = randomFrame(400, 200, bits, rng);
        const planeio::ReadBack out = run(src, f, frame, nullptr);
        const defringeref::Result ref = defringeref::defringe(frame, paramsOf(rec, rec.fringeHue));
        expectMatchesReference(out, frame, ref);
        // The round trip of the published BT.601 pair moves a sample by at
        // most 6.4e-5 of its range (the blue row's red and green terms).
        const double drift = 0.0000636 * double((1u << bits) - 1) * 2 + 1.0;
        size_t fringe = 0;
        for (size_t i = 0; i < ref.allowed.size(); ++i) {
            if (ref.fringe[i] != 1) continue;
            ++fringe;
            for (int k = 0; k < 3; ++k)
                ASSERT_LE(std::fabs(double(out.planes[size_t(k)][i]) - frame.c[k][i]), drift) << "pixel " << i;
        }
        EXPECT_GT(fringe, 1000u);
    }
}

// fringeHue outside -180 .. 180 or not a number: the hue of the fringe
// colour, arctan(Cr / Cb), is used; it treats the same pixels as that hue
// given directly.
TEST_F(DefringeFilter, DerivedHueIsTheColoursArctangent) {
    const uint16_t colour[3] = {1213, 14, 1950};  // 12-bit
    const double cb = 0.5 * colour[2] - (0.3313 * colour[1] + 0.1687 * colour[0]);
    const double cr = 0.5 * colour[0] - 0.4187 * colour[1] - 0.0813 * colour[2];
    const float hue = float(std::atan(cr / cb) * 180.0 / 3.14159265358979323846);
    std::mt19937 rng(3);
    Frame frame = randomFrame(260, 130, 12, rng);
    orvatest::OwnedSurface src(ORVA_RGB12_PLANAR, 260, 130);
    const orvaDefringe_t given = record(5, hue, 20.0f, 0.05f);
    Filter reference(ORVA_DEFRINGE, &given, 260, 130, src.handle());
    ASSERT_EQ(reference.status, ORVA_OK);
    const planeio::ReadBack want = run(src, reference, frame, nullptr);
    expectMatchesReference(want, frame, defringeref::defringe(frame, paramsOf(given, hue)));
    for (float derived : {std::numeric_limits<float>::quiet_NaN(), 200.0f, -180.5f}) {
        SCOPED_TRACE("fringeHue " + std::to_string(derived));
        const orvaDefringe_t rec = record(5, derived, 20.0f, 0.05f, colour[0], colour[1], colour[2]);
        Filter f(ORVA_DEFRINGE, &rec, 260, 130, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        const planeio::ReadBack out = run(src, f, frame, nullptr);
        for (int k = 0; k < 3; ++k)
            for (size_t i = 0; i < frame.c[0].size(); ++i)
                ASSERT_LE(std::abs(int(out.planes[size_t(k)][i]) - int(want.planes[size_t(k)][i])), 1) << i;
    }
}

// Saturated colours whose window means push the rebuilt samples beyond the
// range: 12-bit results stay at most 4095, 16-bit ones saturate at 0 and
// 65535.
TEST_F(DefringeFilter, ResultsSaturateToTheSampleRange) {
    for (int bits : {12, 16}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const double top = double((1u << bits) - 1);
        // Fringe pixels of hue about -41 (strong red-orange) among pure reds
        // and yellows, and dark blue-violet fringe pixels among yellows.
        const double palette[][3] = {{1, 0.6, 0.2}, {1, 0, 0}, {1, 1, 0}, {0.1, 0, 0.35}, {0.15, 0.05, 0.45}};
        std::mt19937 rng(uint32_t(bits) + 1);
        std::uniform_int_distribution<int> pick(0, 4);
        Frame frame{200, 150, bits, {}};
        for (auto& p : frame.c) p.resize(200 * 150);
        for (size_t i = 0; i < frame.c[0].size(); ++i) {
            const int k = pick(rng);
            for (int c = 0; c < 3; ++c) frame.c[c][i] = uint16_t(std::lround(palette[k][c] * top));
        }
        orvatest::OwnedSurface src(formatOf(bits), 200, 150);
        const orvaDefringe_t rec = record(7, -30.0f, 90.0f, 0.1f);
        Filter f(ORVA_DEFRINGE, &rec, 200, 150, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        const planeio::ReadBack out = run(src, f, frame, nullptr);
        const defringeref::Result ref = defringeref::defringe(frame, paramsOf(rec, rec.fringeHue));
        expectMatchesReference(out, frame, ref);
        bool above = false, below = false;
        for (int k = 0; k < 3; ++k)
            for (size_t i = 0; i < ref.allowed.size(); ++i) {
                if (ref.fringe[i] != 1) continue;
                const double v = ref.unclamped[k][i], margin = 1.0 + ref.allowed[i];
                const uint16_t got = out.planes[size_t(k)][i];
                ASSERT_LE(got, top);
                // Beyond the range by more than the allowed deviation: exactly the bound.
                if (v > top + margin) {
                    ASSERT_EQ(got, top) << "pixel " << i << " channel " << k;
                }
                if (v < -margin) {
                    ASSERT_EQ(got, 0) << "pixel " << i << " channel " << k;
                }
                above |= v > top + margin;
                below |= v < -margin;
            }
        EXPECT_TRUE(above) << "no rebuilt sample beyond the top";
        EXPECT_TRUE(below) << "no rebuilt sample below 0";
    }
}

// Refused records change nothing: neither the parameters in force nor the
// destination's current size.
TEST_F(DefringeFilter, RefusedRecordsChangeNothing) {
    orvatest::OwnedSurface src(ORVA_RGB16_PLANAR, 300, 200);
    {
        struct Create {
            const char* name;
            uint32_t windowSize;
            bool null;
            const char* message;
        } const refusals[] = {{"no record", 9, true, "Static Parameters have not to be NULL"},
                              {"window 41", 41, false, "\tDefringe parameters reinit"},
                              {"window 0", 0, false, "\tDefringe parameters reinit"}};
        for (const auto& c : refusals) {
            SCOPED_TRACE(c.name);
            orvatest::TraceCapture trace;
            const orvaDefringe_t rec = record(c.windowSize, 45.0f, 30.0f, 0.1f);
            const size_t before = gpurt::control::liveDeviceAllocations();
            Filter f(ORVA_DEFRINGE, c.null ? nullptr : &rec, 300, 200, src.handle());
            EXPECT_EQ(f.status, ORVA_INVALID_VALUE);
            EXPECT_EQ(f.handle, nullptr);
            EXPECT_EQ(f.dst, nullptr);
            EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
            EXPECT_NE(trace.text().find(c.message), std::string::npos);
        }
    }
    const orvaDefringe_t nine = record(9, 45.0f, 30.0f, 0.1f);
    Filter f(ORVA_DEFRINGE, &nine, 300, 200, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    std::mt19937 rng(11);
    const Frame first = randomFrame(300, 200, 16, rng);
    struct Transform {
        const char* name;
        uint32_t windowSize;
        orvaStatus_t status;
        const char* message;
    } const refusals[] = {{"window 41", 41, ORVA_INVALID_VALUE, "\tDefringe parameters reinit"},
                          {"window 0", 0, ORVA_INVALID_VALUE, "\tDefringe parameters reinit"},
                          {"window 15 above the 9 at creation", 15, ORVA_INVALID_SIZE, "Window sizez greater than max"},
                          {"window 11 above the 9 at creation", 11, ORVA_INVALID_SIZE, "Window sizez greater than max"}};
    const Frame frame = randomFrame(257, 130, 16, rng);  // another current size than the last transform's
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        run(src, f, first, nullptr);
        ASSERT_EQ(f.dst->width, 300u);
        const orvaDefringe_t rec = record(c.windowSize, -20.0f, 10.0f, 0.3f);
        orvatest::TraceCapture trace;
        run(src, f, frame, &rec, c.status);
        EXPECT_NE(trace.text().find(c.message), std::string::npos);
        EXPECT_EQ(f.dst->width, 300u);
        EXPECT_EQ(f.dst->height, 200u);
        // The parameters of creation are still in force.
        const planeio::ReadBack out = run(src, f, frame, nullptr);
        expectMatchesReference(out, frame, defringeref::defringe(frame, paramsOf(nine, nine.fringeHue)));
    }
    // A smaller window is taken and stays in force; 10 has the radius of 9.
    for (uint32_t windowSize : {3u, 10u}) {
        const orvaDefringe_t rec = record(windowSize, 60.0f, 25.0f, 0.05f);
        run(src, f, frame, &rec);
        const planeio::ReadBack out = run(src, f, frame, nullptr);
        expectMatchesReference(out, frame, defringeref::defringe(frame, paramsOf(rec, rec.fringeHue)));
    }
}

// A device allocation that fails at Create leaves nothing behind.
TEST_F(DefringeFilter, FailedAllocationLeavesNothing) {
    orvatest::OwnedSurface src(ORVA_RGB12_PLANAR, 300, 200);
    const size_t before = gpurt::control::liveDeviceAllocations();
    const orvaDefringe_t rec = record(39, 45.0f, 30.0f, 0.1f);
    gpurt::control::failCall(gpurt::control::Call::Malloc, 1, gpurt::ErrorMemoryAllocation);
    Filter f(ORVA_DEFRINGE, &rec, 300, 200, src.handle());
    EXPECT_EQ(f.status, ORVA_INSUFFICIENT_DEVICE_MEMORY);
    EXPECT_EQ(f.dst, nullptr);
    EXPECT_EQ(gpurt::control::liveDeviceAllocations(), before);
}

// A launch that fails is reported under its step's label; the filter stays
// usable.
TEST_F(DefringeFilter, LaunchFailuresNameTheStep) {
    orvatest::OwnedSurface src(ORVA_RGB16_PLANAR, 64, 64);
    const orvaDefringe_t rec = record(5, 45.0f, 30.0f, 0.1f);
    Filter f(ORVA_DEFRINGE, &rec, 64, 64, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    for (const char* label : {"Step 1", "Step 2"}) {
        SCOPED_TRACE(label);
        orvatest::TraceCapture trace;
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, label);
        EXPECT_EQ(f.transform(nullptr, 64, 64), ORVA_INTERNAL_ERROR);
        EXPECT_NE(trace.text().find(std::string("\t") + label + " failure: "), std::string::npos);
        EXPECT_EQ(f.transform(nullptr, 64, 64), ORVA_OK);
    }
}

// The plan: the destination image, three sum planes of the padded size, the
// fringe mask and three edge tables, each rounded to 128 bytes; the trace
// prints the type as a number.
TEST_F(DefringeFilter, MemoryPlanAndTrace) {
    const uint32_t W = 1000, H = 300;
    orvatest::OwnedSurface src(ORVA_RGB12_PLANAR, W, H);
    orvatest::TraceCapture trace;
    const orvaDefringe_t rec = record(39, 45.0f, 30.0f, 0.1f);
    Filter f(ORVA_DEFRINGE, &rec, 1200, 400, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    auto up = [](uint64_t bytes) { return (bytes + 127) / 128 * 128; };
    const uint64_t padded = uint64_t(W + 1 + 38) * (H + 1 + 38) * 4;
    const uint64_t mask = uint64_t((H + 7) / 8) * ((W + 3) / 4 * 4) * 4;
    const uint64_t rings = uint64_t((W + 255) / 256 + 2) * ((H + 127) / 128 + 2);
    const uint64_t want = up(3ull * 2 * W * H) + 3 * up(padded) + up(mask) + 3 * up(rings * 384 * 4);
    uint32_t bytes = 0;
    ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, &bytes), ORVA_OK);
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(f.dst->maxWidth, W);
    EXPECT_EQ(f.dst->surfaceFmt, uint32_t(ORVA_RGB12_PLANAR));
    // In this order after the destination image.
    auto* filter = dynamic_cast<ImageFilterDefringe<SurfaceTrait<ORVA_RGB12_PLANAR>>*>(
        reinterpret_cast<ComponentHandle*>(f.handle)->object);
    ASSERT_NE(filter, nullptr);
    const uint64_t offsets[] = {f.dst->memory.offset,    filter->sums[0].offset,  filter->sums[1].offset,
                                filter->sums[2].offset,  filter->mask.offset,     filter->edges[0].offset,
                                filter->edges[1].offset, filter->edges[2].offset};
    const uint64_t sizes[] = {up(3ull * 2 * W * H), up(padded), up(padded), up(padded), up(mask),
                              up(rings * 384 * 4), up(rings * 384 * 4)};
    for (size_t i = 0; i + 1 < std::size(offsets); ++i) EXPECT_EQ(offsets[i + 1], offsets[i] + sizes[i]) << i;
    EXPECT_EQ(filter->maxRadius, 19u);
    const std::string text = trace.text();
    EXPECT_NE(text.find("\tfilter type: code = 40\n"), std::string::npos);
    EXPECT_NE(text.find("\tDefringe parameters reinit\n"), std::string::npos);
}

}  // namespace
