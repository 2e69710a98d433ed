// Debayer component: bit-exact agreement with scalar references of HQLI and
// DFPD, the guard zone around the destination, value ranges, the directional
// decision and the argument checks of Create and Transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "core/cpudispatch.h"
#include "debayer_harness.h"
#include "gpurt/gpurt_control.h"
#include "orvanta/orva_debayer.h"
#include "orvanta/orva_trace.h"
#include "orvanta_debayer/debayer.h"

using dbref::Image;
using dbref::Rgb;
using dbtest::demosaic;

// Layout of the records handed between the transform and the algorithms.
static_assert(sizeof(BayerTraits) == 12, "three u32 fields");
static_assert(offsetof(DebayerImageDesc, pitch) == 8 && offsetof(DebayerImageDesc, data) == 16 &&
                  offsetof(DebayerImageDesc, plane2) == 40 && sizeof(DebayerImageDesc) == 48,
              "u32 width, height, pitch, then four device pointers");
static_assert(ORVA_DFPD == 0 && ORVA_HQLI == 1 && ORVA_MG == 2, "debayer type codes");

namespace {

TEST(Debayer, BayerPhases) {
    const uint32_t expected[5][2] = {{0, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 0}};
    for (uint32_t p = 1; p <= 4; ++p) {
        const BayerTraits t = bayerTraits(p);
        EXPECT_EQ(0u, t.columnShift);
        EXPECT_EQ(expected[p][0], t.x);
        EXPECT_EQ(expected[p][1], t.y);
    }
    for (uint32_t p : {0u, 5u}) {
        try {
            bayerTraits(p);
            ADD_FAILURE() << p;
        } catch (const orvaException& e) {
            EXPECT_EQ(23u, e.status());
            EXPECT_STREQ("bayertraits", e.file());
            EXPECT_EQ(147u, e.line());
        }
    }
}

int maxValueOf(uint32_t format) { return format == 0 ? 255 : (format == 2 ? 4095 : 65535); }

Rgb reference(orvaDebayerType_t type, const Image& m, int pattern, int L) {
    return type == ORVA_HQLI ? dbref::hqli(m, pattern, L) : dbref::dfpd(m, pattern, L);
}

const char* typeName(orvaDebayerType_t t) { return t == ORVA_HQLI ? "HQLI" : (t == ORVA_DFPD ? "DFPD" : "MG"); }

// Sizes straddling the kernels' tiles (128 x 8 / 124, 64 x 16 / 62, 64 x 32,
// 128 x 16), always below the component's maximum of 200 x 104.
const std::pair<int, int> kSizes[] = {{64, 64},  {127, 65}, {128, 71}, {129, 72}, {130, 88},
                                      {191, 100}, {192, 65}, {193, 88}, {129, 100}, {193, 71}};

class BitExact : public ::testing::TestWithParam<std::tuple<orvaDebayerType_t, uint32_t, int>> {};

TEST_P(BitExact, MatchesScalarReferenceOnNoise) {
    const auto [type, format, pattern] = GetParam();
    const int L = maxValueOf(format);
    unsigned seed = 1;
    for (auto [w, h] : kSizes) {
        const Image m = dbref::noise(w, h, L, seed++);
        const dbtest::Run r = demosaic(type, format, 200, 104, pattern, m);
        ASSERT_EQ(ORVA_OK, r.create);
        ASSERT_EQ(ORVA_OK, r.transform) << w << "x" << h;
        std::string first;
        EXPECT_EQ(0u, dbtest::mismatches(r.out, reference(type, m, pattern, L), &first))
            << typeName(type) << " format " << format << " pattern " << pattern << " " << w << "x" << h << " first "
            << first;
        EXPECT_EQ(0u, r.guardBad) << "bytes outside " << w << "x" << h << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Debayer, BitExact,
                         ::testing::Combine(::testing::Values(ORVA_HQLI, ORVA_DFPD), ::testing::Values(0u, 2u, 4u),
                                            ::testing::Values(1, 2, 3, 4)));

// A component at its full maximum size, and a smooth scene where the
// directional decision varies.
TEST(Debayer, FullSizeSmoothSceneMatchesReference) {
    for (orvaDebayerType_t type : {ORVA_HQLI, ORVA_DFPD})
        for (uint32_t format : {0u, 2u, 4u})
            for (int pattern = 1; pattern <= 4; ++pattern) {
                const int L = maxValueOf(format), w = 131, h = 67;
                Image m(w, h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const double r2 = double((x - 60) * (x - 60) + (y - 30) * (y - 30));
                        m.at(x, y) = int(L * (0.5 + 0.5 * std::cos(r2 / 90.0)));
                    }
                const dbtest::Run r = demosaic(type, format, w, h, pattern, m);
                ASSERT_EQ(ORVA_OK, r.transform);
                std::string first;
                EXPECT_EQ(0u, dbtest::mismatches(r.out, reference(type, m, pattern, L), &first))
                    << typeName(type) << " format " << format << " pattern " << pattern << " " << first;
                EXPECT_EQ(0u, r.guardBad);
            }
}

// Frames of several megabytes of output are written with streaming stores
// (rows that start on 16-byte boundaries); also for patterns whose red
// column is odd, which are written through a line.  HQLI 8-bit rows that
// start on 32-byte boundaries take whole-vector streaming stores where the
// processor has AVX2 (width 1408: rows on 64-byte boundaries; 1440: every
// other row on a 32-byte one, its cache lines shared by neighbouring
// blocks), the others (1424) 16-byte ones.  DFPD 8-bit rows too on 64-byte
// boundaries (1408), on 32-byte ones every other row (1440) and on 16-byte
// ones (1424).
TEST(Debayer, LargeFramesMatchReference) {
    struct Case { orvaDebayerType_t type; int w; };
    const Case cases[] = {{ORVA_HQLI, 1408}, {ORVA_DFPD, 1408}, {ORVA_HQLI, 1424},
                          {ORVA_HQLI, 1440}, {ORVA_DFPD, 1424}, {ORVA_DFPD, 1440}};
    const int h = 1000;
    for (const Case& c : cases)
        for (uint32_t format : {0u, 4u})
            for (int pattern : {1, 4}) {
                const int L = maxValueOf(format);
                const Image m = dbref::noise(c.w, h, L, unsigned(7 + pattern + format));
                const dbtest::Run r = demosaic(c.type, format, c.w, h, pattern, m);
                ASSERT_EQ(ORVA_OK, r.transform);
                std::string first;
                EXPECT_EQ(0u, dbtest::mismatches(r.out, reference(c.type, m, pattern, L), &first))
                    << typeName(c.type) << " format " << format << " pattern " << pattern << " width " << c.w << " "
                    << first;
            }
}

TEST(Debayer, UniformFrameIsGray) {
    for (orvaDebayerType_t type : {ORVA_HQLI, ORVA_DFPD})
        for (uint32_t format : {0u, 2u, 4u})
            for (int pattern = 1; pattern <= 4; ++pattern) {
                const int value = format == 0 ? 200 : (format == 2 ? 4000 : 60000);
                const dbtest::Run r = demosaic(type, format, 96, 70, pattern, Image(90, 66, value));
                ASSERT_EQ(ORVA_OK, r.transform);
                for (const Image* c : {&r.out.r, &r.out.g, &r.out.b})
                    EXPECT_TRUE(std::all_of(c->v.begin(), c->v.end(), [&](int v) { return v == value; }))
                        << typeName(type) << " format " << format << " pattern " << pattern;
            }
}

// Two-level noise makes every filter overshoot both ways.
TEST(Debayer, OutputsStayWithinTheSampleRange) {
    for (orvaDebayerType_t type : {ORVA_HQLI, ORVA_DFPD})
        for (uint32_t format : {0u, 2u, 4u}) {
            const int L = maxValueOf(format);
            Image m = dbref::noise(100, 80, 1, 7);
            for (int& v : m.v) v *= L;
            const dbtest::Run r = demosaic(type, format, 100, 80, 1, m);
            ASSERT_EQ(ORVA_OK, r.transform);
            int hi = 0, lo = L;
            for (const Image* c : {&r.out.r, &r.out.g, &r.out.b})
                for (int v : c->v) hi = std::max(hi, v), lo = std::min(lo, v);
            EXPECT_EQ(L, hi) << typeName(type) << " format " << format;
            EXPECT_EQ(0, lo);
        }
}

// Constant columns whose rows repeat 0, 0, L: the vertical estimate is exact
// and chosen; the transposed frame takes the horizontal one.  Both come out
// gray away from the border.
TEST(Debayer, DfpdPicksTheSmoothDirection) {
    for (uint32_t format : {0u, 2u, 4u})
        for (int pattern = 1; pattern <= 4; ++pattern)
            for (bool transposed : {false, true}) {
                const int L = maxValueOf(format), w = 72, h = 66;
                Image m(w, h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) m.at(x, y) = ((transposed ? y : x) % 3 == 2) ? L : 0;
                const dbtest::Run r = demosaic(ORVA_DFPD, format, w, h, pattern, m);
                ASSERT_EQ(ORVA_OK, r.transform);
                dbref::Dfpd ref(m, pattern, L);
                ref.run();
                for (int y = 6; y < h - 6; ++y)
                    for (int x = 6; x < w - 6; ++x) {
                        const dbref::Site s = dbref::siteOf(pattern, x, y);
                        if (s == dbref::RED || s == dbref::BLUE) {
                            ASSERT_EQ(transposed ? 0 : 1, ref.d[ref.idx(x, y)]);
                        }
                        const int v = m.at(x, y);
                        ASSERT_TRUE(r.out.r.at(x, y) == v && r.out.g.at(x, y) == v && r.out.b.at(x, y) == v)
                            << "format " << format << " pattern " << pattern << " transposed " << transposed << " at "
                            << x << "," << y;
                    }
            }
}

// ------------------------------------------------------------ arguments

struct CreateCase {
    int type;
    uint32_t format;
    uint32_t maxW, maxH;       // requested
    uint32_t srcW, srcH;       // the source surface
    orvaStatus_t expected;
};

TEST(Debayer, CreateChecks) {
    const CreateCase cases[] = {
        {ORVA_HQLI, 0, 64, 64, 64, 64, ORVA_OK},
        {ORVA_HQLI, 0, 63, 64, 63, 64, ORVA_INVALID_SIZE},
        {ORVA_DFPD, 2, 64, 63, 64, 63, ORVA_INVALID_SIZE},
        {ORVA_HQLI, 0, 65536, 10, 65536, 10, ORVA_INVALID_SIZE},
        {ORVA_HQLI, 0, 100, 65536, 100, 65536, ORVA_INVALID_SIZE},
        {ORVA_DFPD, 4, 100, 80, 101, 80, ORVA_INVALID_VALUE},
        {ORVA_DFPD, 4, 100, 80, 100, 81, ORVA_INVALID_VALUE},
        {ORVA_MG, 0, 100, 80, 100, 80, ORVA_UNSUPPORTED_SURFACE},
        {ORVA_HQLI, 1, 100, 80, 100, 80, ORVA_UNSUPPORTED_SURFACE},
        {ORVA_DFPD, 5, 100, 80, 100, 80, ORVA_UNSUPPORTED_SURFACE},
        {3, 0, 100, 80, 100, 80, ORVA_INVALID_VALUE},
        {3, 7, 100, 80, 100, 80, ORVA_INVALID_VALUE},
    };
    for (const CreateCase& c : cases) {
        // Only the record is needed: Create reads no source pixels.
        orvaDeviceSurfaceBuffer src(c.srcW, c.srcH, c.format);
        orvaDebayerHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        const size_t before = gpurt::control::liveDeviceAllocations();
        EXPECT_EQ(c.expected, orvaDebayerCreate(&h, orvaDebayerType_t(c.type), c.maxW, c.maxH, &src, &dst))
            << "type " << c.type << " format " << c.format << " " << c.maxW << "x" << c.maxH;
        if (c.expected == ORVA_OK) {
            EXPECT_NE(nullptr, h);
            EXPECT_EQ(ORVA_OK, orvaDebayerDestroy(h));
        } else {
            EXPECT_EQ(nullptr, h);
            EXPECT_EQ(nullptr, dst);
        }
        EXPECT_EQ(before, gpurt::control::liveDeviceAllocations());
    }
}

// The largest maxima give padded copies and destinations past what a 32-bit
// plan can hold: refused at Create, nothing allocated.
TEST(Debayer, OversizedPlanIsRefused) {
    for (orvaDebayerType_t type : {ORVA_HQLI, ORVA_DFPD})
        for (uint32_t format : {0u, 2u, 4u}) {
            orvaDeviceSurfaceBuffer src(65535, 65535, format);
            orvaDebayerHandle_t h = nullptr;
            orvaDeviceSurfaceBufferHandle_t dst = nullptr;
            const size_t before = gpurt::control::liveDeviceAllocations();
            EXPECT_EQ(ORVA_INVALID_SIZE, orvaDebayerCreate(&h, type, 65535, 65535, &src, &dst));
            EXPECT_EQ(nullptr, h);
            EXPECT_EQ(before, gpurt::control::liveDeviceAllocations());
        }
}

TEST(Debayer, TransformChecksAndDestinationLayout) {
    dbtest::SourceSurface src(100, 80, 2);
    src.upload(dbref::noise(100, 80, 4095, 3));
    orvaDebayerHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(ORVA_OK, orvaDebayerCreate(&h, ORVA_HQLI, 100, 80, &src.surface, &dst));
    EXPECT_EQ(uint32_t(ORVA_RGB12_PLANAR), dst->surfaceFmt);
    EXPECT_EQ(dst->data() + uint64_t(dst->maxPitch) * 80, dst->plane1());
    EXPECT_EQ(dst->data() + 2 * uint64_t(dst->maxPitch) * 80, dst->plane2());
    unsigned bytes = 0;
    EXPECT_EQ(ORVA_OK, orvaDebayerGetAllocatedGpuMemorySize(h, &bytes));
    EXPECT_GE(bytes, dst->imageBytes());

    ASSERT_EQ(gpurt::Success, gpurt::memset(dst->data(), dbtest::kGuard, dst->imageBytes()));
    for (int pattern : {0, 5}) EXPECT_EQ(23, int(orvaDebayerTransform(h, orvaBayerPattern_t(pattern), 100, 80)));
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaDebayerTransform(h, ORVA_BAYER_RGGB, 99, 80));
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaDebayerTransform(h, ORVA_BAYER_RGGB, 100, 79));
    std::vector<uint8_t> after = dbtest::readDestination(dst);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint8_t b) { return b == dbtest::kGuard; }));
    EXPECT_EQ(100u, dst->width);

    // A smaller frame: the destination takes its size and pitch.
    src.upload(dbref::noise(70, 66, 4095, 4));
    EXPECT_EQ(ORVA_OK, orvaDebayerTransform(h, ORVA_BAYER_GRBG, 70, 66));
    EXPECT_EQ(70u, dst->width);
    EXPECT_EQ(66u, dst->height);
    EXPECT_EQ(140u, dst->pitch);

    // Another source: same maximum size and format only.
    orvaDeviceSurfaceBuffer wider(101, 80, 2), taller(100, 81, 2), other(100, 80, 4);
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaDebayerChangeSrcBuffer(h, &wider));
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaDebayerChangeSrcBuffer(h, &taller));
    EXPECT_EQ(ORVA_UNSUPPORTED_SURFACE, orvaDebayerChangeSrcBuffer(h, &other));
    EXPECT_EQ(ORVA_OK, orvaDebayerDestroy(h));
    EXPECT_EQ(ORVA_INVALID_HANDLE, orvaDebayerTransform(h, ORVA_BAYER_RGGB, 70, 66));
}

// Frames narrower or lower than the mirrored border get it by repeated
// mirroring and demosaic like the reference; an empty frame is refused.
TEST(Debayer, FramesSmallerThanTheBorder) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 3}, {2, 2}, {3, 5}, {4, 4}, {5, 9}, {7, 8}, {8, 7}, {13, 2}};
    for (orvaDebayerType_t type : {ORVA_HQLI, ORVA_DFPD})
        for (uint32_t format : {0u, 2u, 4u}) {
            const int L = maxValueOf(format);
            for (int pattern = 1; pattern <= 4; ++pattern)
                for (auto [w, h] : sizes) {
                    const Image m = dbref::noise(w, h, L, unsigned(w * 31 + h + pattern));
                    const dbtest::Run r = demosaic(type, format, 64, 64, pattern, m);
                    ASSERT_EQ(ORVA_OK, r.transform) << typeName(type) << " " << w << "x" << h;
                    std::string first;
                    EXPECT_EQ(0u, dbtest::mismatches(r.out, reference(type, m, pattern, L), &first))
                        << typeName(type) << " format " << format << " pattern " << pattern << " " << w << "x" << h
                        << " " << first;
                    EXPECT_EQ(0u, r.guardBad);
                }
        }
    for (orvaDebayerType_t type : {ORVA_HQLI, ORVA_DFPD, ORVA_MG}) {
        dbtest::SourceSurface src(64, 64, 2);
        orvaDebayerHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ASSERT_EQ(ORVA_OK, orvaDebayerCreate(&h, type, 64, 64, &src.surface, &dst));
        src.surface.setSize(0, 10);
        EXPECT_EQ(ORVA_INVALID_SIZE, orvaDebayerTransform(h, ORVA_BAYER_RGGB, 0, 10));
        src.surface.setSize(10, 0);
        EXPECT_EQ(ORVA_INVALID_SIZE, orvaDebayerTransform(h, ORVA_BAYER_RGGB, 10, 0));
        EXPECT_EQ(ORVA_OK, orvaDebayerDestroy(h));
    }
}

// The result of an algorithm against its reference: HQLI and DFPD bit for
// bit, MG (single-precision sums) within 1.
void expectMatchesReference(orvaDebayerType_t type, uint32_t format, int pattern, const Image& m,
                            const dbtest::Run& r) {
    const int L = maxValueOf(format);
    const std::string what = std::string(typeName(type)) + " format " + std::to_string(format) + " pattern " +
                             std::to_string(pattern) + " " + std::to_string(m.w) + "x" + std::to_string(m.h);
    ASSERT_EQ(ORVA_OK, r.transform) << what;
    std::string first;
    if (type == ORVA_MG) {
        EXPECT_LE(dbtest::maxDiff(r.out, dbref::mg(m, pattern, format == 2 ? 12 : 16)), 1) << what;
    } else {
        EXPECT_EQ(0u, dbtest::mismatches(r.out, reference(type, m, pattern, L), &first)) << what << " " << first;
    }
    EXPECT_EQ(0u, r.guardBad) << what;
}

// Frames around the width of each algorithm's mirrored border (2, 6 and
// 12): the blocks that mirror the edge rows and columns into their own
// tiles reach across both edges at once, or just meet the first rows and
// columns that are read straight from the image.
TEST(Debayer, FramesAroundTheBorderSize) {
    struct Case { orvaDebayerType_t type; int border; };
    for (const Case c : {Case{ORVA_HQLI, 2}, Case{ORVA_DFPD, 6}, Case{ORVA_MG, 12}}) {
        const int a = c.border;
        const int sides[] = {a - 1, a, a + 1, 2 * a, 2 * a + 1, 2 * a + 3};
        for (uint32_t format : {0u, 2u, 4u}) {
            if (c.type == ORVA_MG && format == 0) continue;
            const int L = maxValueOf(format);
            for (int w : sides)
                for (int h : sides) {
                    const int width = c.type == ORVA_MG ? (w + 1) & ~1 : w;  // MG takes even widths
                    for (int pattern = 1; pattern <= 4; ++pattern) {
                        const Image m = dbref::noise(width, h, L, unsigned(width * 131 + h * 7 + pattern));
                        expectMatchesReference(c.type, format, pattern, m, demosaic(c.type, format, 64, 64, pattern, m));
                    }
                }
        }
    }
}

// A source whose last row ends exactly where its device block ends: the
// rows are pitch bytes with no padding, and the image is a whole number of
// the runtime's 512-byte allocation units, so a read past the image is a
// read past the block (the sanitizer build reports it).
TEST(Debayer, SourceEndingAtItsDeviceBlockIsReadWithinIt) {
    struct Case { orvaDebayerType_t type; uint32_t format; int w, h; };
    const Case cases[] = {
        {ORVA_HQLI, 0, 256, 66}, {ORVA_HQLI, 2, 192, 64}, {ORVA_HQLI, 4, 128, 68}, {ORVA_DFPD, 0, 128, 68},
        {ORVA_DFPD, 2, 256, 66}, {ORVA_DFPD, 4, 192, 64}, {ORVA_MG, 2, 256, 66},   {ORVA_MG, 4, 192, 64},
    };
    for (const Case& c : cases) {
        const uint64_t rowBytes = uint64_t(c.w) * surfaceBytesPerChannel(c.format);
        ASSERT_EQ(rowBytes, surfacePitch(c.format, uint32_t(c.w)));
        ASSERT_EQ(0u, rowBytes * uint64_t(c.h) % 512);
        for (int pattern = 1; pattern <= 4; ++pattern) {
            const Image m = dbref::noise(c.w, c.h, maxValueOf(c.format), unsigned(c.w + c.h + pattern));
            expectMatchesReference(c.type, c.format, pattern, m, demosaic(c.type, c.format, c.w, c.h, pattern, m));
        }
    }
}

// The bodies built for processors without AVX2 give the same images as the
// vector bodies: each matches the scalar reference.  The frame holds
// several of the blocks' strips in both directions, the last of each cut
// by the image's edge; the larger one is written with streaming stores.
TEST(Debayer, BaselineBodiesMatchReference) {
    struct Baseline {
        Baseline() { forceBaselineCpu(true); }
        ~Baseline() { forceBaselineCpu(false); }
    } baseline;
    struct Case { orvaDebayerType_t type; uint32_t format; int w, h; };
    const Case cases[] = {{ORVA_HQLI, 0, 1100, 150}, {ORVA_HQLI, 2, 1100, 150}, {ORVA_DFPD, 0, 1100, 150},
                          {ORVA_DFPD, 2, 1100, 150}, {ORVA_DFPD, 4, 1100, 150}, {ORVA_HQLI, 0, 1408, 1000}};
    for (const Case& c : cases)
        for (int pattern : {1, 2, 3, 4}) {
            const Image m = dbref::noise(c.w, c.h, maxValueOf(c.format), unsigned(31 * pattern + c.format));
            expectMatchesReference(c.type, c.format, pattern, m, demosaic(c.type, c.format, c.w, c.h, pattern, m));
        }
}

}  // namespace

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A failing launch of any of an algorithm's kernels is 14 with its label in
// the trace; the component stays usable.
TEST(Debayer, KernelLaunchFailureIsReportedWithItsLabel) {
    struct Case { orvaDebayerType_t type; uint32_t format; const char* label; };
    const Case cases[] = {
        {ORVA_HQLI, 0, "GPUMalvarDebayer"},   {ORVA_HQLI, 4, "GPUMalvarDebayer"},
        {ORVA_DFPD, 0, "GPUMenonDebayer8Bit"}, {ORVA_DFPD, 2, "GPUMenonDebayer 1"},
        {ORVA_DFPD, 4, "GPUMenonDebayer 2"},  {ORVA_MG, 2, "GPUMGDebayer1"},
        {ORVA_MG, 4, "GPUMGDebayer2"},
    };
    const std::string path = ::testing::TempDir() + "debayer_launch.log";
    for (const Case& c : cases) {
        ASSERT_EQ(ORVA_OK, orvaTraceCreate(path.c_str()));
        dbtest::SourceSurface src(96, 64, c.format);
        src.upload(dbref::noise(96, 64, maxValueOf(c.format), 1));
        orvaDebayerHandle_t h = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ASSERT_EQ(ORVA_OK, orvaDebayerCreate(&h, c.type, 96, 64, &src.surface, &dst));
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
        EXPECT_EQ(ORVA_INTERNAL_ERROR, orvaDebayerTransform(h, ORVA_BAYER_GBRG, 96, 64)) << c.label;
        EXPECT_EQ(ORVA_OK, orvaDebayerTransform(h, ORVA_BAYER_GBRG, 96, 64)) << c.label;
        EXPECT_EQ(ORVA_OK, orvaDebayerDestroy(h));
        ASSERT_EQ(ORVA_OK, orvaTraceClose());
        const std::string text = readFile(path);
        EXPECT_NE(std::string::npos, text.find(std::string("\t") + c.label + " failure: ")) << text;
        EXPECT_NE(std::string::npos, text.find("Debayer. Transform")) << text;
    }
    gpurt::control::reset();
}

// A new source of the same maximum size and format is read by the next
// transform.
TEST(Debayer, ChangedSourceIsDemosaiced) {
    dbtest::SourceSurface first(80, 64, 4), second(80, 64, 4);
    const Image a = dbref::noise(80, 64, 65535, 1), b = dbref::noise(80, 64, 65535, 2);
    first.upload(a);
    second.upload(b);
    orvaDebayerHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(ORVA_OK, orvaDebayerCreate(&h, ORVA_DFPD, 80, 64, &first.surface, &dst));
    ASSERT_EQ(ORVA_OK, orvaDebayerChangeSrcBuffer(h, &second.surface));
    ASSERT_EQ(ORVA_OK, orvaDebayerTransform(h, ORVA_BAYER_BGGR, 80, 64));
    const Rgb out = dbtest::decode(dst, dbtest::readDestination(dst));
    EXPECT_EQ(0u, dbtest::mismatches(out, dbref::dfpd(b, ORVA_BAYER_BGGR, 65535)));
    EXPECT_EQ(ORVA_OK, orvaDebayerDestroy(h));
}

}  // namespace
