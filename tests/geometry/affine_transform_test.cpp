// Every affine type on every served format and on sizes around word, chunk
// and tile boundaries, against a plain loop over the mapping of source
// pixels to output positions and against OpenCV's flip, rotate and
// transpose of the same pixels.  The source's device block ends at its last
// plane, the destination's whole buffer is filled with a guard pattern.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <string>

#include "geometry/geometry_fixture.h"

namespace {

using geomtest::HostImage;

const uint32_t kTypes[] = {1, 2, 4, 8, 16, 32, 64};

bool ninetyDegrees(uint32_t type) { return type >= 8; }

// 12-bit samples keep their low 12 bits in the flop and rotation 180 of
// even widths (the whole-word kernels); odd widths keep every bit.
bool masks(uint32_t format, uint32_t type, uint32_t width) {
    return (format == ORVA_I12 || format == ORVA_RGB12_PLANAR) && (type == 2 || type == 4) && width % 2 == 0;
}

// Output position of source pixel (x, y) of a w x h image.
void mapPixel(uint32_t type, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t& c, uint32_t& r) {
    switch (type) {
        case 1: c = x, r = h - 1 - y; break;
        case 2: c = w - 1 - x, r = y; break;
        case 4: c = w - 1 - x, r = h - 1 - y; break;
        case 8: c = y, r = w - 1 - x; break;
        case 16: c = h - 1 - y, r = w - 1 - x; break;
        case 32: c = h - 1 - y, r = x; break;
        default: c = y, r = x; break;  // 64
    }
}

struct Expected {
    HostImage image;
    std::vector<uint8_t> defined;  // 1 where the byte is defined
};

Expected reference(const HostImage& src, uint32_t type) {
    const uint32_t w = src.width, h = src.height, E = geomtest::pixelBytes(src.format);
    Expected e;
    e.image = ninetyDegrees(type) ? HostImage(src.format, h, w) : HostImage(src.format, w, h);
    e.defined.assign(e.image.bytes.size(), 0);
    const bool mask = masks(src.format, type, w);
    for (uint32_t p = 0; p < src.planes; ++p) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t c, r;
                mapPixel(type, x, y, w, h, c, r);
                uint8_t* d = e.image.row(p, r) + size_t(c) * E;
                std::memcpy(d, src.row(p, y) + size_t(x) * E, E);
                if (mask) d[1] &= 0x0F;
                std::memset(&e.defined[d - e.image.bytes.data()], 1, E);
            }
        // Bytes between a row's last pixel and the end of its pitch.
        const uint32_t used = e.image.width * E;
        for (uint32_t r = 0; r < e.image.height; ++r) {
            uint8_t* d = e.image.row(p, r);
            if (type == 1) std::memcpy(d + used, src.row(p, h - 1 - r) + used, e.image.pitch - used);
            else if (type == 2 || type == 4) std::memset(d + used, 0, e.image.pitch - used);
            if (type <= 4) std::memset(&e.defined[d + used - e.image.bytes.data()], 1, e.image.pitch - used);
        }
    }
    return e;
}

// OpenCV's transform of one plane.
cv::Mat openCvTransform(const cv::Mat& in, uint32_t type) {
    cv::Mat out;
    switch (type) {
        case 1: cv::flip(in, out, 0); break;
        case 2: cv::flip(in, out, 1); break;
        case 4: cv::flip(in, out, -1); break;
        case 8: cv::rotate(in, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
        case 32: cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE); break;
        case 64: cv::transpose(in, out); break;
        default: {  // 16: the transpose across the anti-diagonal
            cv::Mat t;
            cv::transpose(in, t);
            cv::flip(t, out, -1);
        }
    }
    return out;
}

int cvType(uint32_t format) {
    if (format == ORVA_I8) return CV_8UC1;
    if (format == ORVA_RGB8) return CV_8UC3;
    return CV_16UC1;
}

// Compares the pixels of got with OpenCV's result on src (masked where the
// component masks); returns the first mismatch as text, empty when equal.
std::string compareWithOpenCv(const HostImage& src, uint32_t type, const HostImage& got) {
    const uint32_t E = geomtest::pixelBytes(src.format);
    for (uint32_t p = 0; p < src.planes; ++p) {
        cv::Mat in(int(src.height), int(src.width), cvType(src.format));
        for (uint32_t y = 0; y < src.height; ++y) std::memcpy(in.ptr(int(y)), src.row(p, y), size_t(src.width) * E);
        if (masks(src.format, type, src.width)) in &= cv::Scalar(4095);
        const cv::Mat out = openCvTransform(in, type);
        if (uint32_t(out.cols) != got.width || uint32_t(out.rows) != got.height) return "size differs from OpenCV";
        for (uint32_t r = 0; r < got.height; ++r)
            if (std::memcmp(out.ptr(int(r)), got.row(p, r), size_t(got.width) * E) != 0)
                return "plane " + std::to_string(p) + " row " + std::to_string(r) + " differs from OpenCV";
    }
    return {};
}

std::string compareWithReference(const Expected& e, const HostImage& got) {
    for (size_t i = 0; i < got.bytes.size(); ++i)
        if (e.defined[i] && got.bytes[i] != e.image.bytes[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(got.bytes[i]) + " instead of " +
                   std::to_string(e.image.bytes[i]);
    return {};
}

class AffineEveryType : public orvatest::DeviceTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(AffineEveryType, MatchesTheMappingAndOpenCv) {
    const uint32_t format = GetParam();
    const uint32_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 63, 64, 65, 66, 129, 130};
    const uint32_t heights[] = {1, 3, 31, 32, 33, 65, 66};
    constexpr uint8_t kGuard = 0xA5;
    uint32_t seed = 1;
    for (uint32_t w : widths)
        for (uint32_t h : heights) {
            geomtest::TightSurface src(format, w, h);
            const HostImage in = geomtest::randomImage(format, w, h, seed++);
            geomtest::upload(src.surface, in);
            orvaAffineHandle_t affine = nullptr;
            orvaDeviceSurfaceBufferHandle_t dst = nullptr;
            ASSERT_EQ(orvaAffineCreate(&affine, 127, w, h, src.handle(), &dst), ORVA_OK);
            for (uint32_t type : kTypes) {
                SCOPED_TRACE("format " + std::to_string(format) + ", " + std::to_string(w) + " x " +
                             std::to_string(h) + ", type " + std::to_string(type));
                geomtest::fillAll(*dst, kGuard);
                ASSERT_EQ(orvaAffineTransform(affine, orvaAffineType_t(type), w, h), ORVA_OK);
                const Expected e = reference(in, type);
                ASSERT_EQ(dst->width, e.image.width);
                ASSERT_EQ(dst->height, e.image.height);
                ASSERT_EQ(dst->pitch, e.image.pitch);
                const std::vector<uint8_t> all = geomtest::readAll(*dst);
                const HostImage got = geomtest::imageIn(all, *dst);
                ASSERT_EQ(compareWithReference(e, got), "");
                ASSERT_EQ(compareWithOpenCv(in, type, got), "");
                ASSERT_EQ(geomtest::changedOutside(all, *dst, kGuard), 0u);
            }
            ASSERT_EQ(orvaAffineDestroy(affine), ORVA_OK);
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, AffineEveryType, ::testing::Values(0u, 2u, 4u, 5u, 13u, 14u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                             return "format" + std::to_string(i.param);
                         });

// A source smaller than its maximum: the destination keeps its maximum
// layout, the transform writes only the current rows.
TEST_F(AffineEveryType, SourceBelowItsMaximum) {
    for (uint32_t format : {0u, 5u, 13u}) {
        orvatest::OwnedSurface src(format, 130, 70);
        src.surface.setSize(65, 33);
        const HostImage in = geomtest::randomImage(format, 65, 33, 99);
        geomtest::upload(src.surface, in);
        orvaAffineHandle_t affine = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ASSERT_EQ(orvaAffineCreate(&affine, 0x7F, 130, 70, src.handle(), &dst), ORVA_OK);
        EXPECT_EQ(dst->maxWidth, 130u);
        EXPECT_EQ(dst->maxHeight, 130u);
        for (uint32_t type : kTypes) {
            SCOPED_TRACE("format " + std::to_string(format) + ", type " + std::to_string(type));
            geomtest::fillAll(*dst, 0x3C);
            ASSERT_EQ(orvaAffineTransform(affine, orvaAffineType_t(type), 65, 33), ORVA_OK);
            const std::vector<uint8_t> all = geomtest::readAll(*dst);
            EXPECT_EQ(compareWithReference(reference(in, type), geomtest::imageIn(all, *dst)), "");
            EXPECT_EQ(geomtest::changedOutside(all, *dst, 0x3C), 0u);
        }
        ASSERT_EQ(orvaAffineDestroy(affine), ORVA_OK);
    }
}

// Frames from 4 MiB on are written with streaming stores; rows whose
// starts are not 16-byte aligned (pitch 3900) take the unaligned head.
TEST_F(AffineEveryType, LargeFrames) {
    const uint32_t w = 1299, h = 1100;
    geomtest::TightSurface src(ORVA_RGB8, w, h);
    const HostImage in = geomtest::randomImage(ORVA_RGB8, w, h, 5);
    geomtest::upload(src.surface, in);
    orvaAffineHandle_t affine = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaAffineCreate(&affine, 1 | 2 | 4 | 32, w, h, src.handle(), &dst), ORVA_OK);
    for (uint32_t type : {1u, 2u, 4u, 32u}) {
        SCOPED_TRACE("type " + std::to_string(type));
        geomtest::fillAll(*dst, 0x11);
        ASSERT_EQ(orvaAffineTransform(affine, orvaAffineType_t(type), w, h), ORVA_OK);
        const std::vector<uint8_t> all = geomtest::readAll(*dst);
        const HostImage got = geomtest::imageIn(all, *dst);
        EXPECT_EQ(compareWithReference(reference(in, type), got), "");
        EXPECT_EQ(compareWithOpenCv(in, type, got), "");
        EXPECT_EQ(geomtest::changedOutside(all, *dst, 0x11), 0u);
    }
    ASSERT_EQ(orvaAffineDestroy(affine), ORVA_OK);
}

}  // namespace
