// Decodes of libjpeg-turbo files and of our encoder's output against
// libjpeg-turbo's own decode.
#include "jpeg_decoder/test_jpeg_decoder_fixture.h"

namespace jpegdec {
namespace {

struct InteropCase {
    const char* name;
    EncodeParams p;
};

std::string caseName(const testing::TestParamInfo<InteropCase>& i) { return i.param.name; }

class DecoderInterop : public DecoderTest, public testing::WithParamInterface<InteropCase> {};

EncodeParams ep(uint32_t fmt, uint32_t w, uint32_t h, uint32_t restart, bool optimize = false, bool customQuant = false,
                int quality = 90) {
    EncodeParams p;
    p.jpegFmt = fmt;
    p.w = w;
    p.h = h;
    p.restart = restart;
    p.optimize = optimize;
    p.customQuant = customQuant;
    p.quality = quality;
    return p;
}

// RGB from subsampled chroma: Y, Cb and Cr each lie within 1 of libjpeg's,
// and the colour matrix (1.772 x Cb) can make that 3 in rare samples; all
// but 1 in 2000 samples lie within 2.
void expectRgbClose(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& ref) {
    ASSERT_EQ(ours.size(), ref.size());
    size_t over2 = 0;
    for (size_t i = 0; i < ours.size(); ++i) over2 += std::abs(int(ours[i]) - int(ref[i])) > 2;
    EXPECT_LE(maxAbsDiff(ours, ref), 3);
    EXPECT_LE(over2 * 2000, ours.size()) << over2 << " samples more than 2 away";
}

// Within 2 codes of libjpeg-turbo's decode (see expectRgbClose), in every
// destination format.
TEST_P(DecoderInterop, MatchesLibjpegTurbo) {
    const EncodeParams& p = GetParam().p;
    const std::vector<uint8_t> file = libjpegEncode(p);
    const bool gray = p.jpegFmt == ORVA_JPEG_GRAYSCALE;
    const std::vector<uint8_t> rgb = referenceDecode(file, gray ? JCS_GRAYSCALE : JCS_RGB);
    const uint32_t maxW = std::max<uint32_t>(64, p.w), maxH = std::max<uint32_t>(64, p.h);
    if (gray) {
        Decoder d(ORVA_I8, maxW, maxH, true);
        ASSERT_EQ(d.status, ORVA_OK);
        ASSERT_EQ(d.decodeFile(file), ORVA_OK);
        EXPECT_LE(maxAbsDiff(d.pixels(), rgb), 2);
        return;
    }
    Decoder d(ORVA_RGB8, maxW, maxH, true);
    ASSERT_EQ(d.status, ORVA_OK);
    ASSERT_EQ(d.decodeFile(file), ORVA_OK);
    if (p.jpegFmt == ORVA_JPEG_444)
        EXPECT_LE(maxAbsDiff(d.pixels(), rgb), 2);  // no chroma rounding to 8 bits before the matrix
    else
        expectRgbClose(d.pixels(), rgb);
    const std::vector<uint8_t> ycc = referenceDecode(file, JCS_YCbCr);
    Decoder d10(ORVA_CrCbY8, maxW, maxH), d11(ORVA_YCbCr8, maxW, maxH), d12(12, maxW, maxH);
    ASSERT_EQ(d10.decodeFile(file), ORVA_OK);
    ASSERT_EQ(d11.decodeFile(file), ORVA_OK);
    ASSERT_EQ(d12.decodeFile(file), ORVA_OK);
    const std::vector<uint8_t> a = d10.pixels(), b = d11.pixels(), c = d12.pixels(), r = d.pixels();
    EXPECT_LE(maxAbsDiff(a, ycc), 1);  // format 10: Y, Cb, Cr
    std::vector<uint8_t> reversed(a.size()), words(r.size());
    for (size_t i = 0; i < a.size(); i += 3) {
        reversed[i] = a[i + 2];
        reversed[i + 1] = a[i + 1];
        reversed[i + 2] = a[i];
    }
    EXPECT_EQ(b, reversed);  // format 11: Cr, Cb, Y
    for (size_t i = 0; i < r.size(); ++i) {
        uint32_t v;
        std::memcpy(&v, c.data() + 4 * i, 4);
        words[i] = v <= 255 ? static_cast<uint8_t>(v) : 0;
        ASSERT_LE(v, 255u);
    }
    EXPECT_EQ(words, r);  // format 12: R, G, B words
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecoderInterop,
    testing::Values(InteropCase{"Gray100x75Ri5", ep(ORVA_JPEG_GRAYSCALE, 100, 75, 5)},
                    InteropCase{"Gray13x13NoRestart", ep(ORVA_JPEG_GRAYSCALE, 13, 13, 0)},
                    InteropCase{"Gray1080Optimized", ep(ORVA_JPEG_GRAYSCALE, 64, 1080, 0, true)},
                    InteropCase{"S444_100x60Ri1", ep(ORVA_JPEG_444, 100, 60, 1)},
                    InteropCase{"S444_13x21Ri16Optimized", ep(ORVA_JPEG_444, 13, 21, 16, true)},
                    InteropCase{"S444CustomQuantRi2048", ep(ORVA_JPEG_444, 100, 100, 2048, false, true)},
                    InteropCase{"S422_100x100Ri5", ep(ORVA_JPEG_422, 100, 100, 5)},
                    InteropCase{"S422_13x13NoRestart", ep(ORVA_JPEG_422, 13, 13, 0)},
                    InteropCase{"S422_1080Ri1024", ep(ORVA_JPEG_422, 72, 1080, 1024)},
                    InteropCase{"S420_100x100Ri1", ep(ORVA_JPEG_420, 100, 100, 1)},
                    InteropCase{"S420_13x13Ri16", ep(ORVA_JPEG_420, 13, 13, 16)},
                    InteropCase{"S420_1080Ri5", ep(ORVA_JPEG_420, 100, 1080, 5)},
                    InteropCase{"S420_1080NoRestartOptimized", ep(ORVA_JPEG_420, 64, 1080, 0, true)},
                    InteropCase{"S420CustomQuantOptimizedRi2048", ep(ORVA_JPEG_420, 100, 100, 2048, true, true)},
                    InteropCase{"S420Quality40Ri1024", ep(ORVA_JPEG_420, 100, 100, 1024, false, false, 40)}),
    caseName);

// The same coefficients with and without restart markers decode to the same pixels.
TEST_F(DecoderTest, RestartMarkersDoNotChangeThePixels) {
    for (uint32_t fmt : {ORVA_JPEG_GRAYSCALE, ORVA_JPEG_422, ORVA_JPEG_420}) {
        std::vector<uint8_t> first;
        for (uint32_t ri : {0u, 1u, 5u, 16u, 1024u, 2048u}) {
            const std::vector<uint8_t> file = libjpegEncode(ep(fmt, 100, 76, ri));
            Decoder d(fmt == ORVA_JPEG_GRAYSCALE ? ORVA_I8 : ORVA_RGB8, 100, 76, true);
            ASSERT_EQ(d.decodeFile(file), ORVA_OK) << fmt << " " << ri;
            if (first.empty())
                first = d.pixels();
            else
                EXPECT_EQ(d.pixels(), first) << "format " << fmt << " restart interval " << ri;
        }
    }
}

// Our encoder's stream, parsed from the file it is written into, decodes to
// what libjpeg-turbo decodes from that file.
TEST_F(DecoderTest, OwnEncoderOutput) {
    for (uint32_t fmt : {ORVA_JPEG_GRAYSCALE, ORVA_JPEG_444, ORVA_JPEG_422, ORVA_JPEG_420}) {
        const bool gray = fmt == ORVA_JPEG_GRAYSCALE;
        const uint32_t w = 100, h = 70;
        jpegtest::Surface src(w, h, gray ? ORVA_I8 : ORVA_RGB8);
        src.upload(makeImage(gray ? ORVA_I8 : ORVA_RGB8, w, h, 3));
        jpegtest::Encoder enc(src);
        ASSERT_EQ(enc.status, ORVA_OK);
        jpegtest::Encoded e = jpegtest::encode(enc.h, w, h, fmt, 85);
        ASSERT_EQ(e.status, ORVA_OK);
        const std::vector<uint8_t> ref = referenceDecode(e.file, gray ? JCS_GRAYSCALE : JCS_RGB);
        Decoder d(gray ? ORVA_I8 : ORVA_RGB8, w, h, true);
        ASSERT_EQ(d.decodeFile(e.file), ORVA_OK);
        // Entropy decoding is exact: the coefficients libjpeg reads from the file.
        const jpegtest::Coefficients coef = jpegtest::readCoefficients(e.file);
        ASSERT_TRUE(coef.ok) << coef.error;
        EXPECT_EQ(coefficientMismatches(d, coef, fmt, w), 0u) << fmt;
        if (gray)
            EXPECT_LE(maxAbsDiff(d.pixels(), ref), 2);
        else
            expectRgbClose(d.pixels(), ref);
        // The encoder's record decodes as it is.
        Decoder d2(gray ? ORVA_I8 : ORVA_RGB8, w, h, true);
        ASSERT_EQ(d2.decode(e.info), ORVA_OK);
        EXPECT_EQ(d2.pixels(), d.pixels());
    }
}

// Colours at the edge of the range: text on white, pale yellow, saturated
// primaries and secondaries with hard edges, where the inverse transform
// overshoots 0..255.  With Y, Cb and Cr limited to the sample range before
// the colour matrix the pixels lie within 2 of libjpeg-turbo's.
std::vector<uint8_t> saturatedPixels(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(size_t(w) * h * 3, 255);  // white
    static const uint8_t colours[][3] = {{255, 255, 200}, {255, 0, 0},   {0, 255, 0},     {0, 0, 255},
                                         {255, 255, 0},   {0, 255, 255}, {255, 0, 255},   {250, 250, 160},
                                         {0, 0, 0},       {255, 128, 0}, {128, 255, 255}, {20, 20, 20}};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 3];
            if (y < h / 2) {
                // Patches of 13 x 11 pixels, edges off the block grid.
                const uint8_t* c = colours[((x / 13) + 5 * (y / 11)) % 12];
                if ((x / 13 + y / 11) % 3) std::memcpy(p, c, 3);
            } else {
                // "Text": one- and two-pixel black strokes on white and on pale yellow.
                const bool stroke = (x % 7 == 0) || ((x + y) % 9 == 0 && y % 4 < 2) || (y % 12 == 0 && x % 5 < 3);
                if ((x / 40) % 2) p[0] = 255, p[1] = 250, p[2] = 205;
                if (stroke) p[0] = p[1] = p[2] = uint8_t((x / 3) % 2 ? 0 : 40);
            }
        }
    return px;
}

TEST_F(DecoderTest, SaturatedColoursAgreeWithLibjpegTurbo) {
    for (int quality : {75, 90, 100}) {
        EncodeParams p = ep(ORVA_JPEG_444, 203, 131, 0);
        p.quality = quality;
        const std::vector<uint8_t> file = libjpegEncode(saturatedPixels(p.w, p.h), p);
        Decoder d(ORVA_RGB8, p.w, p.h);
        ASSERT_EQ(d.decodeFile(file), ORVA_OK);
        EXPECT_LE(maxAbsDiff(d.pixels(), referenceDecode(file, JCS_RGB)), 2) << quality;
    }
}

}  // namespace
}  // namespace jpegdec
