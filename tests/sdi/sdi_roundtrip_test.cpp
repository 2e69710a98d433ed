// Round trips RGB -> YCbCr -> RGB through an export to host and an import
// from host, for every code, at odd and tile-straddling sizes.
//
// Bounds: every stored luma and chroma sample carries up to half a code of
// rounding; the import scales them back (luma by 1.1644, chroma by up to
// 2.1124 into B), the four-digit coefficients of the two directions are not
// exact inverses, and the result is rounded again: at most 2 codes of 8 bits.
// The 10-bit paths add the range clamps: limited white (1023) is stored as
// luma 940 and comes back as 1020, and the most saturated blue meets the
// 960 chroma clamp, so they stay within 4 codes of 10 bits.
#include "sdi_reference.h"

namespace {

struct Size {
    uint32_t w, h;
};

// An image whose colour is constant over the chroma unit of the code: 2 x 2
// blocks for 4:2:0, pixel pairs for 4:2:2, so that subsampling loses nothing.
ref::RgbImage blockImage(uint32_t code, uint32_t w, uint32_t h, int maxV, uint32_t seed) {
    ref::RgbImage im = ref::randomRgb(w, h, maxV, seed);
    const uint32_t bx = (ref::is420(code) || code <= 17) ? 2 : 1, by = ref::is420(code) ? 2 : 1;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) im.at(x, y, c) = im.at(x / bx * bx, y / by * by, c);
    return im;
}

}  // namespace

class RoundTrip : public SdiTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RoundTrip, WithinRounding) {
    const uint32_t code = GetParam();
    const bool ten = ref::tenBit(code);
    const uint32_t fmt = ten ? 14 : 5;
    const uint32_t maxW = 1922, maxH = 1082;
    TestSurface src(maxW, maxH, fmt);
    unsigned alpha = 1;
    orvaSDIExportToHostHandle_t ex = nullptr;
    ASSERT_EQ(orvaSDIExportToHostCreate(&ex, code, code == 24 ? &alpha : nullptr, maxW, maxH, src.handle()), ORVA_OK);
    orvaSDIImportFromHostHandle_t im = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    ASSERT_EQ(orvaSDIImportFromHostCreate(&im, code, maxW, maxH, &dst), ORVA_OK);

    const Size sizes[] = {{2, 2}, {6, 2}, {2, 3}, {6, 3}, {1922, 2}, {6, 1081}, {1922, 1081}};
    int worst = 0;
    for (const Size& s : sizes) {
        const bool p444 = code >= 18 && code <= 23;
        // 4:2:0 frames are exported at even sizes only; 4:4:4 frames of odd
        // size go through Copy3.
        if (ref::is420(code) && s.h % 2) continue;
        const ref::RgbImage in = blockImage(code, s.w, s.h, ten ? 65535 : 255, s.w * 31 + s.h + code);
        src.fill(in);
        std::vector<uint8_t> frame;
        if (p444 && s.h % 2) {
            const uint32_t b = ten ? 2 : 1;
            const size_t plane = ref::r4(b * s.w) * s.h;
            frame.assign(3 * plane, 0);
            orvaChannelDescriptor_t d[3];
            for (int k = 0; k < 3; ++k) d[k] = orvaChannelDescriptor_t{frame.data() + k * plane, 0, 0, 0};
            ASSERT_EQ(orvaSDIExportToHostCopy3(ex, &d[0], &d[1], &d[2]), ORVA_OK);
            ASSERT_EQ(orvaSDIImportFromHostCopy3(im, &d[0], &d[1], &d[2]), ORVA_OK);
        } else {
            frame.assign(ref::exportLayout(code, true, s.w, s.h).total, 0);
            unsigned w = 0, h = 0;
            ASSERT_EQ(orvaSDIExportToHostCopy(ex, frame.data(), &w, &h), ORVA_OK) << s.w << "x" << s.h;
            ASSERT_EQ(orvaSDIImportFromHostCopy(im, frame.data(), w, h), ORVA_OK);
        }
        SurfaceReader rd(dst);
        for (uint32_t y = 0; y < s.h; ++y)
            for (uint32_t x = 0; x < s.w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int want = ten ? in.at(x, y, c) >> 6 : in.at(x, y, c);
                    const int got = ten ? rd.at(x, y, c) / 4 : rd.at(x, y, c);
                    worst = std::max(worst, std::abs(got - want));
                }
    }
    if (code == 24)
        EXPECT_EQ(worst, 0);
    else
        EXPECT_LE(worst, ten ? 4 : 2) << "code " << code;
    RecordProperty("worst", worst);
    EXPECT_EQ(orvaSDIImportFromHostDestroy(im), ORVA_OK);
    EXPECT_EQ(orvaSDIExportToHostDestroy(ex), ORVA_OK);
}

INSTANTIATE_TEST_SUITE_P(Codes, RoundTrip, ::testing::Range(0u, 25u));

// An import's destination surface feeds an export of the same code: the
// frame comes back within one code (10-bit codes through the planar 12-bit
// surface, read with its default 12 significant bits).
TEST_F(SdiTest, ImportThenExportChain) {
    for (uint32_t code : {1u, 3u, 7u, 9u, 19u, 23u, 13u}) {
        const uint32_t w = 130, h = 6;
        orvaSDIImportFromHostHandle_t im = nullptr;
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        ASSERT_EQ(orvaSDIImportFromHostCreate(&im, code, w, h, &dst), ORVA_OK);
        orvaSDIExportToHostHandle_t ex = nullptr;
        ASSERT_EQ(orvaSDIExportToHostCreate(&ex, code, nullptr, w, h, dst), ORVA_OK) << code;
        // Samples inside the legal range of the code, chroma near neutral so
        // that every colour is inside the RGB cube.
        const ref::Layout L = ref::exportLayout(code, true, w, h);
        ref::Planes P = ref::randomPlanes(code, w, h, L.cw, L.ch, code);
        const int scale = ref::tenBit(code) ? 4 : 1;
        for (auto& v : P.y) v = (40 + v % 150) * scale;
        for (auto& v : P.cb) v = (118 + v % 20) * scale;
        for (auto& v : P.cr) v = (118 + v % 20) * scale;
        std::vector<uint8_t> in(L.total), out(L.total);
        ref::writeFrame(code, L, P, in.data());
        ASSERT_EQ(orvaSDIImportFromHostCopy(im, in.data(), w, h), ORVA_OK);
        unsigned ow = 0, oh = 0;
        ASSERT_EQ(orvaSDIExportToHostCopy(ex, out.data(), &ow, &oh), ORVA_OK);
        const ref::Planes Q = ref::readFrame(code, L, w, h, out.data());
        int worst = 0;
        for (size_t i = 0; i < P.y.size(); ++i) worst = std::max(worst, std::abs(P.y[i] - Q.y[i]));
        for (size_t i = 0; i < P.cb.size(); ++i)
            worst = std::max({worst, std::abs(P.cb[i] - Q.cb[i]), std::abs(P.cr[i] - Q.cr[i])});
        EXPECT_LE(worst, scale) << "code " << code;
        EXPECT_EQ(orvaSDIExportToHostDestroy(ex), ORVA_OK);
        EXPECT_EQ(orvaSDIImportFromHostDestroy(im), ORVA_OK);
    }
}
