// The median filter against OpenCV's 3 x 3 median (cv::medianBlur on 16-bit
// single-channel images replicates the border, as the filter does), on gray
// and three-plane surfaces whose current size lies below the maximum.
#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>

#include "filters_median_defringe/plane_io.h"
#include "imageFilters/filter_fixture.h"

namespace {

using filtertest::Filter;
using planeio::Plane;

constexpr uint32_t kMaxW = 131, kMaxH = 133;

// Sizes around one and two 64 x 64 blocks, and the smallest frames.
const uint32_t kSizes[] = {1, 2, 3, 63, 64, 65, 66, 127, 128, 129, 130};

Plane opencvMedian(const Plane& p, uint32_t w, uint32_t h) {
    cv::Mat src(int(h), int(w), CV_16UC1, const_cast<uint16_t*>(p.data()));
    cv::Mat out;
    cv::medianBlur(src, out, 3);
    Plane r(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(&r[size_t(y) * w], out.ptr(int(y)), 2 * size_t(w));
    return r;
}

// A flat field with about 5 % of its samples replaced by 0 or the maximum.
Plane impulsePlane(uint32_t w, uint32_t h, uint16_t level, uint16_t maxValue, std::mt19937& rng) {
    Plane p(size_t(w) * h, level);
    std::uniform_int_distribution<int> d(0, 39);
    for (auto& v : p) {
        const int k = d(rng);
        if (k == 0) v = 0;
        if (k == 1) v = maxValue;
    }
    return p;
}

enum class Kind { Random, Impulse };

struct GrayCase {
    uint32_t format;
    uint32_t maxValue;  // of the samples written (12-bit planes may hold larger codes as stored)
    Kind kind;
    const char* name;
};

class MedianFilter : public orvatest::DeviceTest {};

TEST_F(MedianFilter, GrayFramesMatchOpenCv) {
    const GrayCase cases[] = {
        {ORVA_I12, 4095, Kind::Random, "12-bit random"},
        {ORVA_I12, 4095, Kind::Impulse, "12-bit impulses"},
        {ORVA_I12, 65535, Kind::Random, "12-bit surface, codes above 12 bits"},
        {ORVA_I16, 65535, Kind::Random, "16-bit random"},
        {ORVA_I16, 65535, Kind::Impulse, "16-bit impulses"},
    };
    for (const GrayCase& c : cases) {
        std::mt19937 rng(c.format * 31 + uint32_t(c.kind));
        orvatest::OwnedSurface src(c.format, kMaxW, kMaxH);
        Filter f(ORVA_MEDIAN, nullptr, kMaxW, kMaxH, src.handle());
        ASSERT_EQ(f.status, ORVA_OK) << c.name;
        for (uint32_t w : kSizes)
            for (uint32_t h : kSizes) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(w) + " x " + std::to_string(h));
                const Plane in = c.kind == Kind::Random ? planeio::randomPlane(w, h, c.maxValue, rng)
                                                        : impulsePlane(w, h, 100, uint16_t(c.maxValue), rng);
                planeio::writePlanes(src.surface, {in}, w, h);
                planeio::fillSentinel(*f.dst);
                ASSERT_EQ(f.transform(nullptr, w, h), ORVA_OK);
                ASSERT_EQ(f.dst->width, w);
                ASSERT_EQ(f.dst->height, h);
                ASSERT_EQ(f.dst->pitch, src.surface.pitch);
                const planeio::ReadBack out = planeio::readPlanes(*f.dst);
                ASSERT_EQ(out.planes[0], opencvMedian(in, w, h));
                // The padding sample of an odd width is the median of the
                // last column's three rows (all three window columns repeat
                // the last sample).
                if (w % 2 == 1)
                    for (uint32_t y = 0; y < h; ++y) {
                        uint16_t v[3];
                        for (int k = 0; k < 3; ++k)
                            v[k] = in[size_t(std::clamp(int(y) - 1 + k, 0, int(h) - 1)) * w + w - 1];
                        std::sort(v, v + 3);
                        ASSERT_EQ(planeio::sampleAt(*f.dst, out, 0, w, y), v[1]) << "row " << y;
                    }
                planeio::expectNothingPastImage(*f.dst, out);
            }
    }
}

// Planes of 8 MB and more are written past the caches, in 16-byte pieces
// where a row starts on them: rows of aligned and of unaligned pitch.
TEST_F(MedianFilter, LargeFramesMatchOpenCv) {
    const uint32_t sizes[][2] = {{2048, 2100}, {2049, 2101}};
    orvatest::OwnedSurface src(ORVA_I16, 2060, 2110);
    Filter f(ORVA_MEDIAN, nullptr, 2060, 2110, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    std::mt19937 rng(9);
    for (const auto& size : sizes) {
        const uint32_t w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ASSERT_GE(size_t(2) * (w + 1) * h, size_t(8) << 20);
        const Plane in = planeio::randomPlane(w, h, 65535, rng);
        planeio::writePlanes(src.surface, {in}, w, h);
        planeio::fillSentinel(*f.dst);
        ASSERT_EQ(f.transform(nullptr, w, h), ORVA_OK);
        const planeio::ReadBack out = planeio::readPlanes(*f.dst);
        ASSERT_EQ(out.planes[0], opencvMedian(in, w, h));
        planeio::expectNothingPastImage(*f.dst, out);
    }
}

// The three planes of a planar surface come out as three gray frames of the
// same samples do.
TEST_F(MedianFilter, PlanarSurfacesFilterEachPlaneAsGray) {
    struct Case {
        uint32_t planar, gray, maxValue;
    } const cases[] = {{ORVA_RGB12_PLANAR, ORVA_I12, 4095}, {ORVA_RGB16_PLANAR, ORVA_I16, 65535}};
    const uint32_t sizes[][2] = {{1, 1}, {3, 1}, {1, 3}, {2, 2}, {65, 66}, {130, 3}, {129, 130}};
    for (const Case& c : cases) {
        std::mt19937 rng(c.planar);
        orvatest::OwnedSurface src(c.planar, kMaxW, kMaxH);
        orvatest::OwnedSurface graySrc(c.gray, kMaxW, kMaxH);
        Filter f(ORVA_MEDIAN, nullptr, kMaxW, kMaxH, src.handle());
        Filter g(ORVA_MEDIAN, nullptr, kMaxW, kMaxH, graySrc.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        ASSERT_EQ(g.status, ORVA_OK);
        ASSERT_EQ(f.dst->surfaceFmt, c.planar);
        for (const auto& size : sizes) {
            const uint32_t w = size[0], h = size[1];
            SCOPED_TRACE("format " + std::to_string(c.planar) + ", " + std::to_string(w) + " x " + std::to_string(h));
            std::vector<Plane> in;
            for (int k = 0; k < 3; ++k) in.push_back(planeio::randomPlane(w, h, c.maxValue, rng));
            planeio::writePlanes(src.surface, in, w, h);
            planeio::fillSentinel(*f.dst);
            ASSERT_EQ(f.transform(nullptr, w, h), ORVA_OK);
            const planeio::ReadBack out = planeio::readPlanes(*f.dst);
            planeio::expectNothingPastImage(*f.dst, out);
            for (int k = 0; k < 3; ++k) {
                planeio::writePlanes(graySrc.surface, {in[size_t(k)]}, w, h);
                ASSERT_EQ(g.transform(nullptr, w, h), ORVA_OK);
                EXPECT_EQ(out.planes[size_t(k)], planeio::readPlanes(*g.dst).planes[0]) << "plane " << k;
            }
        }
    }
}

// A transform of another size than the source's current one is refused
// before anything changes.
TEST_F(MedianFilter, TransformSizeMustBeTheSourceSize) {
    orvatest::OwnedSurface src(ORVA_I16, 64, 64);
    Filter f(ORVA_MEDIAN, nullptr, 64, 64, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    src.surface.setSize(40, 30);
    ASSERT_EQ(f.transform(nullptr, 40, 30), ORVA_OK);
    struct Case {
        uint32_t w, h;
        const char* message;
    } const cases[] = {{41, 30, "Input width does not match surface width"},
                       {39, 30, "Input width does not match surface width"},
                       {40, 31, "Input height does not match surface height"}};
    for (const Case& c : cases) {
        orvatest::TraceCapture trace;
        EXPECT_EQ(f.transform(nullptr, c.w, c.h), ORVA_INVALID_SIZE);
        EXPECT_NE(trace.text().find(c.message), std::string::npos);
        EXPECT_EQ(f.dst->width, 40u);
        EXPECT_EQ(f.dst->height, 30u);
    }
}

// A launch that fails is reported under "GPUMedian16"; the filter stays usable.
TEST_F(MedianFilter, LaunchFailureIsReported) {
    orvatest::OwnedSurface src(ORVA_RGB12_PLANAR, 64, 64);
    Filter f(ORVA_MEDIAN, nullptr, 64, 64, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    orvatest::TraceCapture trace;
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "GPUMedian16");
    EXPECT_EQ(f.transform(nullptr, 64, 64), ORVA_INTERNAL_ERROR);
    EXPECT_NE(trace.text().find("\tGPUMedian16 failure: "), std::string::npos);
    EXPECT_EQ(f.transform(nullptr, 64, 64), ORVA_OK);
}

// The memory is the destination image alone; the filter's trace name.
TEST_F(MedianFilter, AllocatesTheDestinationOnly) {
    orvatest::TraceCapture trace;
    orvatest::OwnedSurface src(ORVA_RGB16_PLANAR, 100, 50);
    Filter f(ORVA_MEDIAN, nullptr, 100, 50, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    uint32_t bytes = 0;
    ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, &bytes), ORVA_OK);
    EXPECT_EQ(bytes, (3u * 200 * 50 + 127) / 128 * 128);
    EXPECT_NE(trace.text().find("\tfilter type: Median filter\n"), std::string::npos);
}

}  // namespace
