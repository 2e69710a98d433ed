// The encoder's vector bodies against its baseline ones: every format,
// subsampling, a range of sizes around the MCU and tile edges, and
// qualities from the coarsest to the finest, coded once with the baseline
// bodies forced and once with the processor's own; the streams must be the
// same bytes, and nothing may be written past the stream.
#include "cpudispatch.h"
#include "test_jpeg_encoder_fixture.h"

using namespace jpegtest;

namespace {

struct PathCase {
    uint32_t surfaceFmt, jpegFmt;
};

const PathCase kFormats[] = {
    {ORVA_RGB8, ORVA_JPEG_444},         {ORVA_RGB8, ORVA_JPEG_422},         {ORVA_RGB8, ORVA_JPEG_420},
    {ORVA_I8, ORVA_JPEG_GRAYSCALE},     {ORVA_I12, ORVA_JPEG_GRAYSCALE},    {ORVA_RGB12_PLANAR, ORVA_JPEG_444},
    {ORVA_RGB12_PLANAR, ORVA_JPEG_422}, {ORVA_RGB12_PLANAR, ORVA_JPEG_420},
};
// Single pixels, one MCU, either side of the MCU and of the 128-pixel tile,
// and a frame spanning several tiles in both directions.
const std::pair<uint32_t, uint32_t> kSizes[] = {{1, 1},   {8, 8},   {15, 9},  {16, 16}, {17, 17},
                                                {33, 7},  {127, 33}, {129, 18}, {257, 40}, {300, 70}};
const uint32_t kQualities[] = {1, 50, 90, 100};

constexpr uint8_t kGuard = 0xA5;

// One encode into a buffer of the documented size filled with guard bytes;
// the bytes past the stream must keep them.  The record goes to *record.
std::vector<uint8_t> encodeGuarded(Encoder& enc, uint32_t maxW, uint32_t maxH, uint32_t jpegFmt, uint32_t quality,
                                   orvaJfifInfo_t* record = nullptr) {
    std::vector<uint8_t> buffer(ORVA_JPEG_MAX_BYTESTREAM_SIZE(maxW, maxH) + 64, kGuard);
    orvaJfifInfo_t info{};
    info.jpegMode = 0;
    info.jpegFmt = jpegFmt;
    info.h_Bytestream = buffer.data();
    EXPECT_EQ(orvaJpegEncode(enc.h, quality, &info), ORVA_OK);
    EXPECT_LE(info.bytestreamSize, buffer.size() - 64);
    if (info.bytestreamSize > buffer.size() - 64) return {};
    for (size_t i = info.bytestreamSize; i < buffer.size(); ++i)
        if (buffer[i] != kGuard) {
            ADD_FAILURE() << "byte " << i << " written past a stream of " << info.bytestreamSize;
            break;
        }
    buffer.resize(info.bytestreamSize);
    if (record) *record = info;
    return buffer;
}

struct BaselineForced {
    BaselineForced() { forceBaselineCpu(true); }
    ~BaselineForced() { forceBaselineCpu(false); }
};

using JpegEncoderPaths = JpegEncoderTest;

TEST_F(JpegEncoderPaths, VectorBodiesGiveTheBaselineBytes) {
    if (!cpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor: only the baseline bodies run";
    for (const PathCase& f : kFormats)
        for (size_t s = 0; s < std::size(kSizes); ++s) {
            const uint32_t w = kSizes[s].first, h = kSizes[s].second;
            // A maximum size above the current one: the pitch is not the row length.
            Surface surface(w + 5, h + 3, f.surfaceFmt);
            Encoder enc(surface);
            ASSERT_EQ(enc.status, ORVA_OK);
            for (const uint32_t q : kQualities) {
                // Noise at the finest quality reaches the coefficient limits.
                const bool noise = q == 100 || s % 2 == 1;
                surface.upload(makeImage(f.surfaceFmt, w, h, uint32_t(s) + q, noise));
                SCOPED_TRACE(testing::Message() << "surface " << f.surfaceFmt << " jpeg " << f.jpegFmt << " " << w
                                                << "x" << h << " q" << q << (noise ? " noise" : ""));
                std::vector<uint8_t> baseline;
                {
                    BaselineForced forced;
                    baseline = encodeGuarded(enc, w + 5, h + 3, f.jpegFmt, q);
                }
                const std::vector<uint8_t> vector = encodeGuarded(enc, w + 5, h + 3, f.jpegFmt, q);
                ASSERT_FALSE(baseline.empty());
                ASSERT_EQ(vector.size(), baseline.size());
                ASSERT_TRUE(vector == baseline) << "first difference at byte "
                                                << std::mismatch(vector.begin(), vector.end(), baseline.begin()).first -
                                                       vector.begin();
            }
        }
}

// Frames of several megapixels, whose coefficients and tokens no longer fit
// the caches: both bodies give the same bytes, which libjpeg-turbo decodes
// without a warning at least as well as its own encode of the pixels.
TEST_F(JpegEncoderPaths, VectorBodiesGiveTheBaselineBytesOnLargeFrames) {
    if (!cpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor: only the baseline bodies run";
    const PathCase cases[] = {{ORVA_RGB8, ORVA_JPEG_444}, {ORVA_RGB8, ORVA_JPEG_420}, {ORVA_I8, ORVA_JPEG_GRAYSCALE},
                              {ORVA_RGB12_PLANAR, ORVA_JPEG_422}};
    const uint32_t w = 2051, h = 2047;
    for (const PathCase& f : cases) {
        SCOPED_TRACE(testing::Message() << "surface " << f.surfaceFmt << " jpeg " << f.jpegFmt);
        Surface surface(w, h, f.surfaceFmt);
        Encoder enc(surface);
        ASSERT_EQ(enc.status, ORVA_OK);
        const Image im = makeImage(f.surfaceFmt, w, h, 7);
        surface.upload(im);
        std::vector<uint8_t> baseline;
        {
            BaselineForced forced;
            baseline = encodeGuarded(enc, w, h, f.jpegFmt, 90);
        }
        orvaJfifInfo_t info{};
        std::vector<uint8_t> vector = encodeGuarded(enc, w, h, f.jpegFmt, 90, &info);
        ASSERT_FALSE(baseline.empty());
        ASSERT_TRUE(vector == baseline);

        info.h_Bytestream = vector.data();
        const Decoded d = decodeTj(jfif::writeFile(info), im.channels == 1);
        ASSERT_TRUE(d.ok) << d.error;
        const std::vector<double> exact = toScale8(im);
        const Decoded rd = decodeTj(tjEncode(to8(im), w, h, im.channels, f.jpegFmt, 90), im.channels == 1);
        ASSERT_TRUE(rd.ok) << rd.error;
        EXPECT_GE(psnr(d.pixels, exact), psnr(rd.pixels, exact) - 0.5);
    }
}

}  // namespace
