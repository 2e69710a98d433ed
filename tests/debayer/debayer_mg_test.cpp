// MG demosaic: agreement with a single-precision scalar reference, the two
// stage-1 tile variants, small frames, value ranges and the odd-width refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "core/cpudispatch.h"
#include "debayer_harness.h"
#include "gpurt/gpurt_control.h"
#include "orvanta/orva_debayer.h"
#include "orvanta/orva_trace.h"

using dbref::Image;
using dbref::Rgb;
using dbtest::demosaic;

namespace {

using dbtest::maxDiff;

// Tests here may change the simulated device's properties; the reset after each one keeps a change
// from reaching the next.
class MgDevice : public ::testing::Test {
protected:
    void TearDown() override { gpurt::control::reset(); }
    // Each call starts again from the default properties, so a perBlock given earlier does not
    // carry over. A perBlock of 0 keeps the default.
    static void setSharedMemPerMultiprocessor(size_t bytes, size_t perBlock = 0) {
        gpurt::DeviceProp p = gpurt::control::defaultProperties();
        p.sharedMemPerMultiprocessor = bytes;
        if (perBlock) p.sharedMemPerBlock = perBlock;
        gpurt::control::setDeviceProperties(0, p);
    }
};

TEST_F(MgDevice, MatchesFloatReference) {
    // All widths are even, as MG requires. The component is always created for 200 x 104, so the
    // frames below that size leave unused memory for the guard check, and the last one fills the
    // maximum.
    const std::pair<int, int> sizes[] = {{64, 64}, {128, 65}, {130, 71}, {192, 72}, {190, 88}, {66, 100}, {200, 104}};
    for (uint32_t format : {2u, 4u}) {
        // Format 2 carries 12-bit samples in 16-bit words, format 4 the full 16 bits; L is the
        // largest sample value.
        const int depth = format == 2 ? 12 : 16, L = format == 2 ? 4095 : 65535;
        for (int pattern = 1; pattern <= 4; ++pattern) {
            unsigned seed = 10 * pattern;
            for (auto [w, h] : sizes) {
                // Noise over a smooth ramp: both the flat and the weighted paths occur.
                Image m = dbref::noise(w, h, 6, seed++);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        int& v = m.at(x, y);
                        // Every third diagonal band of 16 x 16 tiles keeps the faint noise of 0 to
                        // 6, and the rest get strong noise on a ramp. With L = 4095 and w = 64,
                        // noise 6 at x = 40, y = 0 gives 6 * 511 + 1279 = 4345, which is clamped
                        // to 4095.
                        v = (x / 16 + y / 16) % 3 == 0 ? v : std::min(L, v * (L / 8) + (x * L) / (2 * w));
                    }
                const dbtest::Run r = demosaic(ORVA_MG, format, 200, 104, pattern, m);
                ASSERT_EQ(ORVA_OK, r.transform) << w << "x" << h;
                const Rgb ref = dbref::mg(m, pattern, depth);
                std::string first;
                const size_t n = dbtest::mismatches(r.out, ref, &first);
                // Two limits work together: no sample may be off by more than 1, and the next
                // check keeps such samples rare, at most 4 over all three channels for 64 x 64 and
                // 20 for 200 x 104.
                EXPECT_LE(maxDiff(r.out, ref), 1) << "depth " << depth << " pattern " << pattern << " " << w << "x" << h
                                                  << " first " << first;
                EXPECT_LE(n, size_t(w) * h / 1000) << first;
                EXPECT_EQ(0u, r.guardBad);
            }
        }
    }
}

TEST_F(MgDevice, LargeAndSmallTilesAgree) {
    for (uint32_t format : {2u, 4u})
        for (int pattern = 1; pattern <= 4; ++pattern) {
            const Image m = dbref::noise(190, 100, format == 2 ? 4095 : 65535, 99 + pattern);
            // The shared memory size selects the tile variant, so it has to be set before the
            // component runs. Both runs get the same image and must agree exactly, with no
            // rounding allowance.
            setSharedMemPerMultiprocessor(98304);
            const dbtest::Run large = demosaic(ORVA_MG, format, 200, 104, pattern, m);
            setSharedMemPerMultiprocessor(65536);
            const dbtest::Run small = demosaic(ORVA_MG, format, 200, 104, pattern, m);
            ASSERT_EQ(ORVA_OK, large.transform);
            ASSERT_EQ(ORVA_OK, small.transform);
            EXPECT_EQ(0u, dbtest::mismatches(large.out, small.out));
        }
    // The variant follows the multiprocessor's shared memory: with 16 KiB a
    // block, the large-tile kernels (22992 bytes) cannot launch, the small
    // ones (12160 bytes) can.
    const Image m = dbref::noise(128, 64, 4095, 1);
    setSharedMemPerMultiprocessor(98304, 16384);
    // demosaic returns early with transform still ORVA_OK when Create fails, so this status also
    // shows that Create succeeded and the launch failure surfaced in Transform.
    EXPECT_EQ(ORVA_INTERNAL_ERROR, demosaic(ORVA_MG, 2, 128, 64, 1, m).transform);
    // The 16 KiB limit is passed again because the setter starts from the defaults.
    setSharedMemPerMultiprocessor(65536, 16384);
    EXPECT_EQ(ORVA_OK, demosaic(ORVA_MG, 2, 128, 64, 1, m).transform);
}

// The vector bodies against the baseline ones, bit for bit: full-range
// noise (every weight and clamp path) and a scene with flat patches, on
// frames whose blocks are all edge blocks, partly interior, and interior
// with ragged last ones.
TEST_F(MgDevice, VectorBodiesMatchTheBaselineBodies) {
    const std::pair<int, int> sizes[] = {{62, 29}, {130, 71}, {200, 104}};
    for (uint32_t format : {2u, 4u}) {
        const int L = format == 2 ? 4095 : 65535;
        for (int pattern = 1; pattern <= 4; ++pattern)
            for (auto [w, h] : sizes)
                for (bool flatPatches : {false, true}) {
                    // The seed leaves out flatPatches, so the patched scene is the same noise with
                    // alternate 12 x 10 tiles set to L / 3, which is 1365 or 21845.
                    Image m = dbref::noise(w, h, L, unsigned(7 * pattern + w + h));
                    if (flatPatches)
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x)
                                if ((x / 12 + y / 10) % 2 == 0) m.at(x, y) = L / 3;
                    forceBaselineCpu(true);
                    const dbtest::Run base = demosaic(ORVA_MG, format, 200, 104, pattern, m);
                    // The switch outlives the call, so it is turned back before the second run. No
                    // ASSERT stands between the two switches, so a failed one cannot leave the
                    // baseline bodies forced for later tests.
                    forceBaselineCpu(false);
                    const dbtest::Run vec = demosaic(ORVA_MG, format, 200, 104, pattern, m);
                    ASSERT_EQ(ORVA_OK, base.transform);
                    ASSERT_EQ(ORVA_OK, vec.transform);
                    std::string first;
                    EXPECT_EQ(0u, dbtest::mismatches(vec.out, base.out, &first))
                        << "format " << format << " pattern " << pattern << " " << w << "x" << h << " " << first;
                    EXPECT_EQ(0u, vec.guardBad);
                    EXPECT_EQ(0u, base.guardBad);
                }
    }
}

// Frames of a single stage-1 block column or row (60 or fewer pixels wide,
// 28 or fewer high), down to frames smaller than the mirrored border.
TEST_F(MgDevice, SmallFramesDemosaic) {
    // 60 x 28 just fills one stage-1 block, 62 x 29 spills over in both directions, and 60 x 64
    // and 64 x 28 spill over in one.
    const std::pair<int, int> sizes[] = {{2, 1},   {2, 2},   {4, 3},   {12, 13}, {14, 14}, {20, 28},
                                         {60, 28}, {60, 64}, {64, 28}, {62, 29}, {16, 15}};
    for (auto [w, h] : sizes)
        for (int pattern = 1; pattern <= 4; ++pattern) {
            const Image m = dbref::noise(w, h, 4095, unsigned(w * h + pattern));
            const dbtest::Run r = demosaic(ORVA_MG, 2, 64, 64, pattern, m);
            ASSERT_EQ(ORVA_OK, r.transform) << w << "x" << h;
            // Only the size of a difference is limited here, not the number of samples that
            // differ.
            EXPECT_LE(maxDiff(r.out, dbref::mg(m, pattern, 12)), 1) << w << "x" << h << " pattern " << pattern;
            EXPECT_EQ(0u, r.guardBad);
        }
}

TEST_F(MgDevice, UniformGrayAndRange) {
    for (uint32_t format : {2u, 4u})
        for (int pattern = 1; pattern <= 4; ++pattern) {
            const int value = format == 2 ? 3000 : 50000;
            // A constant mosaic must come back as exactly that constant in all three channels,
            // whichever pattern is assumed, so the interpolation weights may not add any rounding
            // drift.
            const dbtest::Run r = demosaic(ORVA_MG, format, 96, 70, pattern, Image(96, 70, value));
            ASSERT_EQ(ORVA_OK, r.transform);
            for (const Image* c : {&r.out.r, &r.out.g, &r.out.b})
                EXPECT_TRUE(std::all_of(c->v.begin(), c->v.end(), [&](int v) { return v == value; }));
        }
    for (uint32_t format : {2u, 4u}) {
        const int L = format == 2 ? 4095 : 65535;
        // Noise of 0 or 1 times L leaves only black and full-scale samples, the hardest input for
        // the clamps.
        Image m = dbref::noise(96, 70, 1, 5);
        for (int& v : m.v) v *= L;
        const dbtest::Run r = demosaic(ORVA_MG, format, 96, 70, 1, m);
        ASSERT_EQ(ORVA_OK, r.transform);
        // hi and lo start at the opposite ends so that the first sample replaces them. The output
        // must reach both ends of the range; with 12-bit samples an overshoot would also show, as
        // a value above 4095 still fits the 16-bit word.
        int hi = 0, lo = L;
        for (const Image* c : {&r.out.r, &r.out.g, &r.out.b})
            for (int v : c->v) hi = std::max(hi, v), lo = std::min(lo, v);
        EXPECT_EQ(L, hi);
        EXPECT_EQ(0, lo);
    }
}

TEST_F(MgDevice, OddWidthIsRefusedWithItsTraceLine) {
    const std::string path = ::testing::TempDir() + "debayer_mg_odd.log";
    ASSERT_EQ(ORVA_OK, orvaTraceCreate(path.c_str()));
    // An even width just below an odd maximum is fine; the odd maximum is not.
    EXPECT_EQ(ORVA_OK, demosaic(ORVA_MG, 4, 101, 64, 1, dbref::noise(100, 64, 65535, 2)).transform);
    // The calls are made one by one instead of through demosaic, because the launch count has to
    // be read between Create and Transform.
    dbtest::SourceSurface src(101, 64, 4);
    src.upload(dbref::noise(101, 64, 65535, 3));
    orvaDebayerHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    // Create accepts the odd maximum; the refusal comes from Transform.
    ASSERT_EQ(ORVA_OK, orvaDebayerCreate(&h, ORVA_MG, 101, 64, &src.surface, &dst));
    const unsigned long long beforeTransform = gpurt::control::launchCount();
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaDebayerTransform(h, ORVA_BAYER_RGGB, 101, 64));
    // Only the padded copy ran; no demosaic kernel.
    const unsigned long long copyLaunches = gpurt::control::launchCount() - beforeTransform;
    EXPECT_LE(copyLaunches, 2u);
    EXPECT_EQ(ORVA_OK, orvaDebayerDestroy(h));
    // The trace is closed before the file is read, so that the line looked for is already in it.
    ASSERT_EQ(ORVA_OK, orvaTraceClose());
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("Unsupported odd image width")) << text.str();
}

TEST(Mg, RefusesEightBitSources) {
    // A bare surface description with no image uploaded is enough, since the 8-bit format 0 is
    // refused by Create itself and no frame is processed.
    orvaDeviceSurfaceBuffer src(100, 80, 0);
    orvaDebayerHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    EXPECT_EQ(ORVA_UNSUPPORTED_SURFACE, orvaDebayerCreate(&h, ORVA_MG, 100, 80, &src, &dst));
}

}  // namespace
