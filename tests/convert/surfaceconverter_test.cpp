// Surface converter through its exports, against scalar references written
// from the conversion formulas.
#include <algorithm>
#include <cmath>

#include "convert_fixture.h"
#include "gpurt/gpurt_control.h"

namespace {

// Owns one converter for the length of a scope. The constructor asserts nothing and keeps the
// Create status, so a test must check status before it uses handle or dst. Declare the source
// surface first: locals are destroyed in reverse order, so the converter then goes before the
// surface it reads.
struct Converter {
    orvaSurfaceConverterHandle_t handle = nullptr;
    orvaDeviceSurfaceBuffer* dst = nullptr;
    orvaStatus_t status;
    Converter(orvaSurfaceConverterType_t type, void* params, orvaDeviceSurfaceBuffer& src) {
        orvaDeviceSurfaceBufferHandle_t d = nullptr;
        // The maxima passed are the source's own, so a test that needs a mismatch has to call
        // orvaSurfaceConverterCreate itself.
        status = orvaSurfaceConverterCreate(&handle, type, params, src.maxWidth, src.maxHeight, &src, &d);
        dst = d;
    }
    ~Converter() {
        // A refused Create leaves nothing to destroy. The check is an EXPECT because the ASSERT
        // macros return from the function, which a destructor does not permit.
        if (status == ORVA_OK) { EXPECT_EQ(ORVA_OK, orvaSurfaceConverterDestroy(handle)); }
    }
    // The per-call parameters are null throughout, so whatever a conversion needs must have been
    // given at Create.
    orvaStatus_t transform(uint32_t w, uint32_t h) { return orvaSurfaceConverterTransform(handle, nullptr, w, h); }
};

uint32_t bitsOf(uint32_t f) { return surfaceBitsPerChannel(f); }
// 8 bits give 255 and 12 bits give 4095. The shift is done in 32 bits, so depths must stay below
// 32.
uint32_t maxOf(uint32_t f) { return (1u << bitsOf(f)) - 1; }

// Bit-depth reference: shift left to more bits, right (truncating) to fewer;
// an out-of-range sample keeps to its own 16 bits when widening and
// saturates when narrowing.
uint32_t convertSample(uint32_t s, uint32_t from, uint32_t to) {
    // 8 to 16 bits turns 255 into 255 << 8 = 65280. The mask matters only for a sample above its
    // own depth: 4096 from 12 to 16 bits shifts to 65536 and becomes 0.
    if (bitsOf(to) > bitsOf(from)) return (s << (bitsOf(to) - bitsOf(from))) & 0xFFFF;
    // Equal depths also come here with a shift of 0, so a 12-bit sample of 5000 still drops to
    // 4095. When narrowing 12 to 8 bits, 4096 >> 4 = 256 is cut to 255, where a plain cast to a
    // byte would wrap to 0.
    return std::min(s >> (bitsOf(from) - bitsOf(to)), maxOf(to));
}
// Works index by index with no regard to layout. That holds for RGB8 to planar as well, because v
// keeps the samples plane by plane for either kind of format.
Image convertReference(const Image& in, uint32_t to) {
    Image out(to, in.w, in.h);
    for (size_t i = 0; i < in.v.size(); ++i) out.v[i] = convertSample(in.v[i], in.format, to);
    return out;
}

// The order of the fused steps, red then green then blue, is part of the reference: each fma
// rounds once, and the test compares without tolerance, so a reordered sum could differ by one at
// a rounding edge.
uint32_t grayReference8(const orvaRgbToGrayscale_t& c, uint32_t r, uint32_t g, uint32_t b) {
    const float v = std::fma(c.coefficientB, float(b),
                             std::fma(c.coefficientG, float(g), std::fma(c.coefficientR, float(r), 0.0f)));
    // Adding 0.5 before truncating rounds halves up for positive sums. The clamp has to come
    // before the cast, since converting a negative float to an unsigned integer is undefined.
    // Coefficient -0.5 on red 200 with green and blue 0 gives -100 and so 0.
    return uint32_t(std::clamp(std::trunc(v + 0.5f), 0.0f, 255.0f));
}
// Not the 8-bit chain with a wider limit: here the green product is rounded by itself first, then
// red and blue are fused onto it. Merging the two functions would change low bits.
uint32_t grayReference16(const orvaRgbToGrayscale_t& c, uint32_t r, uint32_t g, uint32_t b, uint32_t maxOut) {
    const float t = c.coefficientG * float(g);
    const float v = std::fma(c.coefficientB, float(b), std::fma(c.coefficientR, float(r), t));
    // Two limits apply in turn, the 16-bit range and then the depth of the format. Three 12-bit
    // samples of 4095 with coefficients of 1 sum to 12285, which passes the first and is cut to
    // 4095 by the second.
    return std::min(uint32_t(std::clamp(std::trunc(v + 0.5f), 0.0f, 65535.0f)), maxOut);
}

// Channel of a mosaic pixel (0 R, 1 G, 2 B) by pattern and parities.
uint32_t mosaicChannel(uint32_t pattern, uint32_t y, uint32_t x) {
    // Each name lists the 2x2 cell row by row, and patterns count from 1. For pattern 3, GBRG, the
    // pixel at y = 1, x = 0 has index 2, which is R and so channel 0. Pattern 0 or 5 would index
    // outside the array.
    static const char* names[] = {"RGGB", "BGGR", "GBRG", "GRBG"};
    const char c = names[pattern - 1][2 * (y & 1) + (x & 1)];
    return c == 'R' ? 0 : c == 'G' ? 1 : 2;
}

// Each size must fit the 130x37 surfaces that the tests allocate; the second fills them
// completely. The others leave the image narrower than its surface, with odd widths and heights
// and a single pixel among them.
const uint32_t kSizes[][2] = {{13, 7}, {130, 37}, {1, 1}, {4, 33}};

}  // namespace

// Every (type, source format, parameter) with its Create status and
// destination format.
TEST(SurfaceConverter, CreateCaseTable) {
    // The order is tied to the params array in the loop below, which is indexed by these values.
    // None still passes a valid pointer, for rows whose parameters should not matter, while Null
    // passes a null one.
    enum Param { None, Bits, Channel, Coefficients, Pattern, Null };
    // The dst field is compared only when Create succeeds, so the 0 in a refused row does not
    // stand for format 0.
    struct Case {
        uint32_t type, src;
        Param param;
        uint32_t value;
        orvaStatus_t status;
        uint32_t dst;
    };
    const orvaStatus_t US = ORVA_UNSUPPORTED_SURFACE, IV = ORVA_INVALID_VALUE, OK = ORVA_OK;
    // A few rows are easy to misread. Converting to the source's own depth is refused for formats
    // 0 and 5 but accepted for 1, 2, 4, 13 and 14. A depth of 9 is refused from format 0, yet from
    // format 2 it is accepted and gives format 0. An unknown channel is an invalid value, whereas
    // an unknown Bayer pattern is an invalid format.
    const Case cases[] = {
        // bit depth: gray sources
        {0, 0, Bits, 8, US, 0}, {0, 0, Bits, 10, OK, 1}, {0, 0, Bits, 12, OK, 2}, {0, 0, Bits, 14, OK, 3},
        {0, 0, Bits, 16, OK, 4}, {0, 0, Bits, 9, US, 0}, {0, 0, Bits, 0, US, 0},
        {0, 1, Bits, 8, OK, 0}, {0, 1, Bits, 10, OK, 1}, {0, 1, Bits, 12, OK, 2}, {0, 1, Bits, 16, OK, 4},
        {0, 2, Bits, 8, OK, 0}, {0, 2, Bits, 10, OK, 1}, {0, 2, Bits, 12, OK, 2}, {0, 2, Bits, 14, OK, 3},
        {0, 2, Bits, 16, OK, 4}, {0, 2, Bits, 9, OK, 0},
        {0, 3, Bits, 8, OK, 0}, {0, 3, Bits, 12, OK, 2}, {0, 4, Bits, 8, OK, 0}, {0, 4, Bits, 12, OK, 2},
        {0, 4, Bits, 16, OK, 4},
        // bit depth: colour sources
        {0, 5, Bits, 8, US, 0}, {0, 5, Bits, 10, US, 0}, {0, 5, Bits, 12, OK, 13}, {0, 5, Bits, 14, US, 0},
        {0, 5, Bits, 16, OK, 14}, {0, 5, Bits, 7, US, 0},
        {0, 13, Bits, 8, OK, 5}, {0, 13, Bits, 10, US, 0}, {0, 13, Bits, 12, OK, 13}, {0, 13, Bits, 14, US, 0},
        {0, 13, Bits, 16, OK, 14}, {0, 13, Bits, 11, US, 0},
        {0, 14, Bits, 8, OK, 5}, {0, 14, Bits, 10, US, 0}, {0, 14, Bits, 12, OK, 13}, {0, 14, Bits, 16, OK, 14},
        {0, 6, Bits, 8, US, 0}, {0, 7, Bits, 16, US, 0}, {0, 2, Null, 0, IV, 0},
        // select channel
        {1, 5, Channel, 0, OK, 0}, {1, 5, Channel, 2, OK, 0}, {1, 5, Channel, 3, IV, 0},
        {1, 13, Channel, 1, OK, 2}, {1, 14, Channel, 2, OK, 4}, {1, 14, Channel, 7, IV, 0},
        {1, 6, Channel, 0, US, 0}, {1, 0, Channel, 0, US, 0}, {1, 5, Null, 0, IV, 0},
        // RGB to gray
        {2, 5, Coefficients, 0, OK, 0}, {2, 13, Coefficients, 0, OK, 2}, {2, 14, Coefficients, 0, OK, 4},
        {2, 6, Coefficients, 0, US, 0}, {2, 2, Coefficients, 0, US, 0}, {2, 13, Null, 0, IV, 0},
        // gray to RGB (the parameters are not read)
        {3, 0, None, 0, OK, 5}, {3, 2, None, 0, OK, 13}, {3, 4, None, 0, OK, 14}, {3, 0, Null, 0, OK, 5},
        {3, 1, None, 0, US, 0}, {3, 3, None, 0, US, 0}, {3, 5, None, 0, US, 0},
        // Bayer to RGB
        {4, 0, Pattern, 1, OK, 5}, {4, 0, Pattern, 4, OK, 5}, {4, 0, Pattern, 0, ORVA_INVALID_FORMAT, 0},
        {4, 0, Pattern, 5, ORVA_INVALID_FORMAT, 0}, {4, 2, Pattern, 1, US, 0}, {4, 0, Null, 0, IV, 0},
        // types outside 0..4 are refused before the source format
        {5, 0, None, 0, ORVA_UNSUPPORTED_FORMAT, 0}, {7, 6, None, 0, ORVA_UNSUPPORTED_FORMAT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " source " << c.src << " value " << c.value);
        TestSurface src(c.src, 16, 8);
        orvaBitDepthConverter_t bits{c.value};
        orvaSelectChannel_t channel{orvaChannelType_t(c.value)};
        orvaRgbToGrayscale_t coefficients{0.3f, 0.6f, 0.1f};
        uint32_t pattern = c.value;
        // Slots follow the Param enumerators from None to Null, so a new enumerator needs its slot
        // at the same position.
        void* params[] = {&bits, &bits, &channel, &coefficients, &pattern, nullptr};
        // Taken after the source is allocated and before the converter exists. The inner braces
        // destroy the converter before the second reading, so a refused Create and a Create with
        // Destroy must both bring the byte count back to this value.
        const size_t before = gpurt::control::liveDeviceBytes();
        {
            Converter conv(orvaSurfaceConverterType_t(c.type), params[c.param], src.surface);
            EXPECT_EQ(c.status, conv.status);
            if (conv.status == ORVA_OK) {
                EXPECT_EQ(c.dst, conv.dst->surfaceFmt);
                EXPECT_EQ(16u, conv.dst->maxWidth);
                EXPECT_EQ(8u, conv.dst->maxHeight);
                // The destination's pitch is that of its own format at the full width of 16, not a
                // copy of the source's pitch.
                EXPECT_EQ(surfacePitch(c.dst, 16), conv.dst->pitch);
            }
        }
        EXPECT_EQ(before, gpurt::control::liveDeviceBytes());
    }
}

// The source is 1920x4. A maximum of 65536 in either direction is an invalid size, even though it
// also differs from the source. A maximum smaller than the source's, or a null source, is an
// invalid value.
TEST(SurfaceConverter, CreateRefusesSizesAndSources) {
    TestSurface src(ORVA_I12, 1920, 4);
    orvaBitDepthConverter_t bits{16};
    orvaSurfaceConverterHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t d = nullptr;
    EXPECT_EQ(ORVA_INVALID_SIZE,
              orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_BIT_DEPTH, &bits, 65536, 4, src.handle(), &d));
    EXPECT_EQ(ORVA_INVALID_SIZE,
              orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_BIT_DEPTH, &bits, 1920, 65536, src.handle(), &d));
    EXPECT_EQ(ORVA_INVALID_VALUE,
              orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_BIT_DEPTH, &bits, 1024, 4, src.handle(), &d));
    EXPECT_EQ(ORVA_INVALID_VALUE,
              orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_BIT_DEPTH, &bits, 1920, 3, src.handle(), &d));
    EXPECT_EQ(ORVA_INVALID_VALUE,
              orvaSurfaceConverterCreate(&h, ORVA_CONVERTER_BIT_DEPTH, &bits, 1920, 4, nullptr, &d));
    // One check covers the five calls above: none of the refusals may have stored a handle.
    EXPECT_EQ(nullptr, h);
}

TEST(SurfaceConverter, BitDepthMatchesShiftReference) {
    // Source and destination format numbers. {2, 2} and {13, 13} keep the depth and so exercise
    // the shift of 0. The colour pairs cross between interleaved RGB8 and the planar formats in
    // both directions.
    const uint32_t pairs[][2] = {{0, 1},  {0, 2},  {0, 3}, {0, 4}, {1, 0}, {2, 0},   {3, 0},   {4, 0},
                                 {1, 4},  {2, 4},  {4, 2}, {3, 2}, {2, 2}, {5, 13},  {5, 14},  {13, 5},
                                 {14, 5}, {13, 14}, {14, 13}, {13, 13}};
    for (const auto& pair : pairs)
        for (const auto& size : kSizes) {
            SCOPED_TRACE(testing::Message() << pair[0] << " -> " << pair[1] << " at " << size[0] << "x" << size[1]);
            // The surface keeps its full 130x37 allocation for each size, so the rows of a 13x7
            // image lie further apart than the image is wide.
            TestSurface src(pair[0], 130, 37);
            // Create takes a depth and not a format. The assertion on surfaceFmt below therefore
            // checks that, for instance, 12 bits from format 5 lead to format 13.
            orvaBitDepthConverter_t bits{bitsOf(pair[1])};
            Converter conv(ORVA_CONVERTER_BIT_DEPTH, &bits, src.surface);
            ASSERT_EQ(ORVA_OK, conv.status);
            ASSERT_EQ(pair[1], conv.dst->surfaceFmt);
            // The seed is computed from the pair and the width, so a failing case repeats with the
            // same samples: {5, 13} at width 130 uses 5 * 31 + 13 + 130 = 298.
            const Image in = randomImage(pair[0], size[0], size[1], pair[0] * 31 + pair[1] + size[0]);
            put(src.surface, in);
            ASSERT_EQ(ORVA_OK, conv.transform(size[0], size[1]));
            EXPECT_EQ(convertReference(in, pair[1]), get(*conv.dst));
        }
}

TEST(SurfaceConverter, BitDepthValues) {
    // Each case is one row of samples, and in and out must have the same length because the
    // surface width is taken from in. In the last case 1024 is above 10 bits and becomes 4096,
    // above 12 bits too: widening keeps to the 16-bit container, not to the destination's depth.
    struct Case {
        uint32_t from, to;
        std::vector<uint32_t> in, out;
    } cases[] = {
        {0, 4, {255, 0, 1, 128}, {65280, 0, 256, 32768}},
        {2, 4, {4095, 0, 1, 2048, 4095}, {65520, 0, 16, 32768, 65520}},
        {2, 0, {4095, 4080, 15, 16, 2048}, {255, 255, 0, 1, 128}},
        {4, 0, {65535, 255, 256}, {255, 0, 1}},
        // out-of-range samples: no carry into the neighbour, no wrap when narrowing
        {2, 4, {4096, 1, 65535, 7}, {0, 16, 65520, 112}},
        {2, 0, {4096, 1, 65535, 4095, 8191}, {255, 0, 255, 255, 255}},
        {3, 2, {65535, 16383, 4}, {4095, 4095, 1}},
        {1, 2, {1023, 1024, 3}, {4092, 4096, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const uint32_t w = static_cast<uint32_t>(c.in.size());
        TestSurface src(c.from, w, 1);
        orvaBitDepthConverter_t bits{bitsOf(c.to)};
        Converter conv(ORVA_CONVERTER_BIT_DEPTH, &bits, src.surface);
        ASSERT_EQ(ORVA_OK, conv.status);
        Image in(c.from, w, 1);
        // Replaces the whole sample vector, so it has to hold exactly w samples to agree with the
        // w x 1 image.
        in.v = c.in;
        put(src.surface, in);
        ASSERT_EQ(ORVA_OK, conv.transform(w, 1));
        EXPECT_EQ(c.out, get(*conv.dst).v);
    }
    // Colour: RGB8 255 -> 65280, planar 12-bit 4095 -> 255 and 5000 -> 255.
    TestSurface rgb(ORVA_RGB8, 2, 1);
    orvaBitDepthConverter_t sixteen{16}, eight{8};
    Converter up(ORVA_CONVERTER_BIT_DEPTH, &sixteen, rgb.surface);
    Image in(ORVA_RGB8, 2, 1);
    // The samples are in plane order even for RGB8: red 255, 1, then green 0, 2, then blue 3, 255.
    // Each is shifted left by 8, so 2 becomes 512 and 3 becomes 768.
    in.v = {255, 1, 0, 2, 3, 255};
    put(rgb.surface, in);
    ASSERT_EQ(ORVA_OK, up.transform(2, 1));
    EXPECT_EQ((std::vector<uint32_t>{65280, 256, 0, 512, 768, 65280}), get(*up.dst).v);
    TestSurface planar(ORVA_RGB12_PLANAR, 2, 1);
    Converter down(ORVA_CONVERTER_BIT_DEPTH, &eight, planar.surface);
    Image p(ORVA_RGB12_PLANAR, 2, 1);
    // Shifted right by 4: 5000 gives 312 and 65535 gives 4095, both cut to 255, while 16 gives 1
    // and 15 truncates to 0 instead of rounding up.
    p.v = {4095, 5000, 16, 15, 65535, 0};
    put(planar.surface, p);
    ASSERT_EQ(ORVA_OK, down.transform(2, 1));
    EXPECT_EQ((std::vector<uint32_t>{255, 255, 1, 0, 255, 0}), get(*down.dst).v);
}

TEST(SurfaceConverter, RgbToGrayMatchesFormula) {
    // The first two sets sum to about 1. The third sums to 1.8, so 8-bit white reaches 459 and is
    // cut to 255. The fourth can go below zero for strong reds and meets the lower clamp, and its
    // white stays at 191.
    const orvaRgbToGrayscale_t coefficientSets[] = {{0.299f, 0.587f, 0.114f}, {0.2126f, 0.7152f, 0.0722f},
                                                    {0.5f, 0.6f, 0.7f}, {-0.5f, 1.0f, 0.25f}};
    for (uint32_t f : {ORVA_RGB8, ORVA_RGB12_PLANAR, ORVA_RGB16_PLANAR})
        for (const auto& c : coefficientSets)
            for (const auto& size : kSizes) {
                SCOPED_TRACE(testing::Message() << "format " << f << " R " << c.coefficientR << " size " << size[0]);
                TestSurface src(f, 130, 37);
                // Create takes a non-const void pointer, so the const table entry is copied first.
                orvaRgbToGrayscale_t coefficients = c;
                Converter conv(ORVA_CONVERTER_RGB_TO_GRAY, &coefficients, src.surface);
                ASSERT_EQ(ORVA_OK, conv.status);
                Image in = randomImage(f, size[0], size[1], f + size[0]);
                // Pixel (0, 0) exists at each size, even 1x1, so full-scale input is tested
                // whatever the random samples are.
                in.at(0, 0, 0) = in.at(1, 0, 0) = in.at(2, 0, 0) = maxOf(f);  // white saturates
                put(src.surface, in);
                ASSERT_EQ(ORVA_OK, conv.transform(size[0], size[1]));
                const Image out = get(*conv.dst);
                for (uint32_t y = 0; y < size[1]; ++y)
                    for (uint32_t x = 0; x < size[0]; ++x) {
                        const uint32_t r = in.at(0, y, x), g = in.at(1, y, x), b = in.at(2, y, x);
                        // The interleaved and planar sources have separate references because
                        // their rounding steps differ. The match must be exact, and the result
                        // keeps the source's depth, so 12-bit input is limited to 4095.
                        const uint32_t want = f == ORVA_RGB8 ? grayReference8(c, r, g, b)
                                                             : grayReference16(c, r, g, b, maxOf(f));
                        ASSERT_EQ(want, out.at(0, y, x)) << "pixel " << x << "," << y;
                    }
            }
    // Fixed points of the formula.
    TestSurface src(ORVA_RGB8, 2, 1);
    orvaRgbToGrayscale_t bt601{0.299f, 0.587f, 0.114f};
    Converter conv(ORVA_CONVERTER_RGB_TO_GRAY, &bt601, src.surface);
    Image in(ORVA_RGB8, 2, 1);
    // In plane order this is one white and one black pixel: each plane holds 255, 0. White gives
    // about 255 and truncates to 255 after the added 0.5; black gives 0.5 and truncates to 0.
    in.v = {255, 0, 255, 0, 255, 0};
    put(src.surface, in);
    ASSERT_EQ(ORVA_OK, conv.transform(2, 1));
    EXPECT_EQ((std::vector<uint32_t>{255, 0}), get(*conv.dst).v);
    TestSurface planar(ORVA_RGB12_PLANAR, 1, 1);
    orvaRgbToGrayscale_t ones{1.0f, 1.0f, 1.0f};
    Converter limit(ORVA_CONVERTER_RGB_TO_GRAY, &ones, planar.surface);
    Image p(ORVA_RGB12_PLANAR, 1, 1);
    p.v = {4095, 4095, 4095};
    put(planar.surface, p);
    ASSERT_EQ(ORVA_OK, limit.transform(1, 1));
    EXPECT_EQ(std::vector<uint32_t>{4095}, get(*limit.dst).v);
}

// The conversion does not interpolate. An output pixel carries its own mosaic sample in one
// channel and zero in the other two, so neighbours have no influence, even at the edges or in a
// 1x1 image.
TEST(SurfaceConverter, BayerToRgbPerPattern) {
    for (uint32_t pattern = 1; pattern <= 4; ++pattern)
        for (const auto& size : kSizes) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << " size " << size[0] << "x" << size[1]);
            TestSurface src(ORVA_I8, 130, 37);
            uint32_t value = pattern;
            Converter conv(ORVA_CONVERTER_BAYER_TO_RGB, &value, src.surface);
            ASSERT_EQ(ORVA_OK, conv.status);
            const Image in = randomImage(ORVA_I8, size[0], size[1], pattern * 7 + size[0]);
            put(src.surface, in);
            ASSERT_EQ(ORVA_OK, conv.transform(size[0], size[1]));
            // The loop writes one channel per pixel, so the comparison relies on a new Image
            // holding zeros elsewhere.
            Image want(ORVA_RGB8, size[0], size[1]);
            for (uint32_t y = 0; y < size[1]; ++y)
                for (uint32_t x = 0; x < size[0]; ++x) want.at(mosaicChannel(pattern, y, x), y, x) = in.at(0, y, x);
            EXPECT_EQ(want, get(*conv.dst));
        }
    // RGGB: (0,0) red, (1,0) and (0,1) green, (1,1) blue.
    TestSurface src(ORVA_I8, 2, 2);
    uint32_t rggb = ORVA_BAYER_RGGB;
    Converter conv(ORVA_CONVERTER_BAYER_TO_RGB, &rggb, src.surface);
    Image in(ORVA_I8, 2, 2);
    in.v = {10, 20, 30, 40};
    put(src.surface, in);
    ASSERT_EQ(ORVA_OK, conv.transform(2, 2));
    // layoutBytes gives the bytes as they lie in the surface, interleaved, unlike the plane order
    // of v. The four pixels read (10, 0, 0), (0, 20, 0), (0, 30, 0) and (0, 0, 40).
    EXPECT_EQ((std::vector<uint8_t>{10, 0, 0, 0, 20, 0, 0, 30, 0, 0, 0, 40}), layoutBytes(get(*conv.dst)));
}

TEST(SurfaceConverter, GrayToRgbReplicates) {
    // The 10-bit and 14-bit gray formats are left out because Create refuses them for this
    // conversion, as the case table shows.
    for (uint32_t f : {ORVA_I8, ORVA_I12, ORVA_I16})
        for (const auto& size : kSizes) {
            SCOPED_TRACE(testing::Message() << "format " << f << " size " << size[0] << "x" << size[1]);
            TestSurface src(f, 130, 37);
            // Null static parameters are valid here, unlike for the other four converter types.
            Converter conv(ORVA_CONVERTER_GRAY_TO_RGB, nullptr, src.surface);
            ASSERT_EQ(ORVA_OK, conv.status);
            const Image in = randomImage(f, size[0], size[1], f + size[1]);
            put(src.surface, in);
            ASSERT_EQ(ORVA_OK, conv.transform(size[0], size[1]));
            const Image out = get(*conv.dst);
            for (uint32_t c = 0; c < 3; ++c)
                for (uint32_t y = 0; y < size[1]; ++y)
                    for (uint32_t x = 0; x < size[0]; ++x) ASSERT_EQ(in.at(0, y, x), out.at(c, y, x));
        }
}

TEST(SurfaceConverter, SelectChannelFromRgb8) {
    TestSurface src(ORVA_RGB8, 130, 37);
    for (uint32_t ch = 0; ch < 3; ++ch) {
        orvaSelectChannel_t sel{orvaChannelType_t(ch)};
        // One converter per channel serves the four sizes in turn, growing from 13x7 to 130x37 and
        // shrinking to 1x1, so this also covers reuse of a destination with a changing size.
        Converter conv(ORVA_CONVERTER_SELECT_CHANNEL, &sel, src.surface);
        ASSERT_EQ(ORVA_OK, conv.status);
        for (const auto& size : kSizes) {
            const Image in = randomImage(ORVA_RGB8, size[0], size[1], ch + size[0]);
            put(src.surface, in);
            ASSERT_EQ(ORVA_OK, conv.transform(size[0], size[1]));
            const Image out = get(*conv.dst);
            for (uint32_t y = 0; y < size[1]; ++y)
                for (uint32_t x = 0; x < size[0]; ++x) ASSERT_EQ(in.at(ch, y, x), out.at(0, y, x));
        }
    }
    TestSurface four(ORVA_RGB8, 4, 1);
    orvaSelectChannel_t blue{ORVA_CHANNEL_B};
    Converter conv(ORVA_CONVERTER_SELECT_CHANNEL, &blue, four.surface);
    // The bytes are given interleaved, so blue is every third one starting with 30.
    put(four.surface, imageFromBytes(ORVA_RGB8, 4, 1, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
    ASSERT_EQ(ORVA_OK, conv.transform(4, 1));
    EXPECT_EQ((std::vector<uint32_t>{30, 60, 90, 120}), get(*conv.dst).v);
}

// On a planar source the destination is a view of the chosen plane.
TEST(SurfaceConverter, SelectChannelOfPlanarIsAView) {
    TestSurface src(ORVA_RGB16_PLANAR, 40, 6);
    // The current size is made smaller than the 40x6 maximum so that the checks below can tell the
    // two apart.
    src.setSize(33, 5);
    orvaSelectChannel_t green{ORVA_CHANNEL_G};
    Converter conv(ORVA_CONVERTER_SELECT_CHANNEL, &green, src.surface);
    ASSERT_EQ(ORVA_OK, conv.status);
    // Starts at a nonzero value so that a call which succeeds without storing the size is noticed.
    uint32_t bytes = 1;
    ASSERT_EQ(ORVA_OK, orvaSurfaceConverterGetAllocatedGpuMemorySize(conv.handle, &bytes));
    EXPECT_EQ(0u, bytes);
    ASSERT_EQ(ORVA_OK, conv.transform(33, 5));
    // Green is the second plane, and planes are spaced by the maximum pitch times the maximum
    // height of 6, not by the 5 rows in use.
    EXPECT_EQ(src.surface.data() + uint64_t(src.surface.maxPitch) * 6, conv.dst->data());
    EXPECT_EQ(src.surface.pitch, conv.dst->pitch);
    EXPECT_EQ(ORVA_I16, conv.dst->surfaceFmt);
    EXPECT_EQ(33u, conv.dst->width);
    EXPECT_EQ(5u, conv.dst->height);
    const Image in = randomImage(ORVA_RGB16_PLANAR, 33, 5, 3);
    put(src.surface, in);  // written after the Transform: the view sees it
    const Image out = get(*conv.dst);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 33; ++x) ASSERT_EQ(in.at(1, y, x), out.at(0, y, x));

    // The view follows a new source at the next Transform.
    TestSurface other(ORVA_RGB16_PLANAR, 40, 6);
    other.setSize(33, 5);
    // Changing the source is not enough for the view. The destination pointer is compared only
    // after the next Transform.
    ASSERT_EQ(ORVA_OK, orvaSurfaceConverterChangeSrcBuffer(conv.handle, other.handle()));
    ASSERT_EQ(ORVA_OK, conv.transform(33, 5));
    EXPECT_EQ(other.surface.data() + uint64_t(other.surface.maxPitch) * 6, conv.dst->data());
}

TEST(SurfaceConverter, TransformRefusesOtherSizesAndWritesNothing) {
    TestSurface src(ORVA_I8, 64, 8);
    src.setSize(60, 8);
    orvaBitDepthConverter_t bits{16};
    Converter conv(ORVA_CONVERTER_BIT_DEPTH, &bits, src.surface);
    ASSERT_EQ(ORVA_OK, conv.status);
    // The pattern has to be in place before the refused calls. Any byte of the destination that
    // differs from it afterwards was written by one of them.
    ASSERT_EQ(gpurt::Success, gpurt::memset(conv.dst->data(), 0x5A, conv.dst->imageBytes()));
    // Transform checks against the current 60x8, not the maximum: 64 is refused although the
    // surface could hold it.
    EXPECT_EQ(ORVA_INVALID_SIZE, conv.transform(64, 8));
    EXPECT_EQ(ORVA_INVALID_SIZE, conv.transform(60, 7));
    std::vector<uint8_t> all(conv.dst->imageBytes());
    ASSERT_EQ(gpurt::Success, gpurt::memcpy(all.data(), conv.dst->data(), all.size(), gpurt::MemcpyDeviceToHost));
    for (uint8_t b : all) ASSERT_EQ(0x5A, b);
    EXPECT_EQ(ORVA_OK, conv.transform(60, 8));  // a null parameters pointer is accepted
    EXPECT_EQ(60u, conv.dst->width);
    EXPECT_EQ(ORVA_INVALID_HANDLE, orvaSurfaceConverterTransform(nullptr, nullptr, 60, 8));
}

TEST(SurfaceConverter, ChangeSrcBuffer) {
    // b has the same format and maximum size as a; the other two each differ in one of these,
    // which gives the two refusals their separate status codes.
    TestSurface a(ORVA_I8, 16, 4), b(ORVA_I8, 16, 4), wrongFormat(ORVA_I12, 16, 4), wrongSize(ORVA_I8, 17, 4);
    Converter conv(ORVA_CONVERTER_GRAY_TO_RGB, nullptr, a.surface);
    ASSERT_EQ(ORVA_OK, conv.status);
    EXPECT_EQ(ORVA_UNSUPPORTED_SURFACE, orvaSurfaceConverterChangeSrcBuffer(conv.handle, wrongFormat.handle()));
    EXPECT_EQ(ORVA_INVALID_SIZE, orvaSurfaceConverterChangeSrcBuffer(conv.handle, wrongSize.handle()));
    // The current size may differ from the old source's, as only the maximum size has to agree.
    b.setSize(5, 3);
    ASSERT_EQ(ORVA_OK, orvaSurfaceConverterChangeSrcBuffer(conv.handle, b.handle()));
    const Image in = randomImage(ORVA_I8, 5, 3, 11);
    put(b.surface, in);
    ASSERT_EQ(ORVA_OK, conv.transform(5, 3));
    const Image out = get(*conv.dst);
    // The last row and the blue channel stand for the image. Nothing is ever put into a, so these
    // samples have to come from b.
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(in.at(0, 2, x), out.at(2, 2, x));
}

// Each conversion launches under its kernel's label; a failed launch is 14
// and leaves the converter usable.
TEST(SurfaceConverter, LaunchLabels) {
    // The bit-depth label depends on the sample storage. If both sides use 16-bit samples, gray
    // and planar sources share the 16to16 label; if either side is 8-bit, gray and colour have
    // labels of their own.
    struct Case {
        uint32_t type, src, value;
        const char* label;
    } cases[] = {
        {0, 0, 16, "GPUBitDepthConverter_Gray"},  {0, 2, 8, "GPUBitDepthConverter_Gray"},
        {0, 2, 16, "GPUBitDepthConverter16to16"}, {0, 13, 16, "GPUBitDepthConverter16to16"},
        {0, 5, 16, "GPUBitDepthConverter_Color"}, {0, 13, 8, "GPUBitDepthConverter_Color"},
        {1, 5, 1, "GPUSelectChannel8"},           {2, 5, 0, "GPURgbToGray"},
        {2, 14, 0, "GPURgbToGray"},               {3, 0, 0, "GPUGrayToRgb"},
        {4, 0, 3, "GPUBayerToRgb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestSurface src(c.src, 9, 3);
        orvaBitDepthConverter_t bits{c.value};
        orvaSelectChannel_t channel{orvaChannelType_t(c.value)};
        orvaRgbToGrayscale_t coefficients{0.3f, 0.6f, 0.1f};
        uint32_t pattern = c.value;
        // Indexed by converter type, unlike the array in the case table, which is indexed by
        // Param. Slot 3 is null because gray to RGB reads no parameters.
        void* params[] = {&bits, &channel, &coefficients, nullptr, &pattern};
        Converter conv(orvaSurfaceConverterType_t(c.type), params[c.type], src.surface);
        ASSERT_EQ(ORVA_OK, conv.status);
        // The failure is armed for this label alone, so the error from the next transform ties the
        // conversion to the label. No pixels are put into the surface, as only the status counts.
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, c.label);
        EXPECT_EQ(ORVA_INTERNAL_ERROR, conv.transform(9, 3));
        gpurt::control::reset();
        EXPECT_EQ(ORVA_OK, conv.transform(9, 3));
    }
}
