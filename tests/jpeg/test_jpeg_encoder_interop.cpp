// The encoder's output read by a real decoder: libjpeg-turbo decodes every
// JFIF-wrapped encode without a warning, to a quality no worse than its own
// encoder's, and reads back the coefficients a float reference DCT gives.
#include <cstdio>
#include <string>

#include "test_jpeg_encoder_fixture.h"

using namespace jpegtest;

namespace {

struct Case {
    uint32_t fmt;
    uint32_t jpegFmt;
    uint32_t w, h;
};

std::string caseName(const Case& c) {
    const char* f = c.fmt == ORVA_I8 ? "I8" : c.fmt == ORVA_I12 ? "I12" : c.fmt == ORVA_RGB8 ? "RGB8" : "RGB12P";
    // Indexed by the format constant itself, so this order has to match the ORVA_JPEG_ values.
    // Test names allow only letters, digits and underscores: RGB8 in 4:2:0 at 17x17 becomes
    // RGB8_420_17x17.
    const char* j[] = {"gray", "444", "422", "420"};
    return std::string(f) + "_" + j[c.jpegFmt] + "_" + std::to_string(c.w) + "x" + std::to_string(c.h);
}

// MCU geometry and restart groups by JPEG format (ITU-T T.81 sampling factors).
struct Geometry {
    uint32_t mcuW, mcuH, blocksPerMcu, groupBlocks, restartInterval;
};
Geometry geometry(uint32_t jpegFmt) {
    // Indexed by JPEG format like the names above. A restart group is the largest whole number of
    // MCUs that fits in 32 blocks: 32 / 3 gives 10 MCUs (30 blocks), 32 / 4 gives 8, 32 / 6 gives
    // 5 (30 blocks).
    const Geometry g[] = {{8, 8, 1, 32, 32}, {8, 8, 3, 30, 10}, {16, 8, 4, 32, 8}, {16, 16, 6, 30, 5}};
    return g[jpegFmt];
}

// The entropy-coded data: RST0..RST7 in turn after every restart interval but
// the last, one EOI at the very end, and no other marker.
void expectMarkers(const std::vector<uint8_t>& s, uint32_t groups) {
    // The sizes below are unsigned, so a shorter stream would wrap size - 2 to a huge bound.
    ASSERT_GE(s.size(), 2u);
    uint32_t rst = 0;
    // Stops before the final two bytes, which are checked as the EOI after the loop.
    for (size_t i = 0; i + 1 < s.size() - 2; ++i) {
        if (s[i] != 0xFF) continue;
        const uint8_t m = s[i + 1];
        if (m == 0x00) {
            ++i;
            continue;
        }
        // The ninth marker is RST0 again. A stuffed FF 00 pair was already passed over, so any
        // other byte after FF fails here.
        ASSERT_EQ(m, 0xD0 + (rst % 8)) << "marker at " << i;
        ++rst;
        ++i;
    }
    // Markers stand between groups, so a stream of one group has none.
    EXPECT_EQ(rst, groups - 1);
    EXPECT_EQ(s[s.size() - 2], 0xFF);
    EXPECT_EQ(s[s.size() - 1], 0xD9);
}

class Interop : public JpegEncoderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Interop, DecodesWithoutWarningAtLeastAsWellAsLibjpegTurbo) {
    const Case c = GetParam();
    const Image im = makeImage(c.fmt, c.w, c.h, c.w * 7 + c.h);
    const std::vector<uint8_t> src8 = to8(im);
    Surface s(c.w, c.h, c.fmt);
    s.upload(im);
    Encoder enc(s);
    ASSERT_EQ(enc.status, ORVA_OK);
    const Geometry g = geometry(c.jpegFmt);
    // Partial MCUs count as whole ones. 1921x1081 in 4:2:0 has 121 x 68 = 8228 MCUs, or 49368
    // blocks; at 30 per group that makes 1646 groups and 1645 restart markers.
    const uint64_t blocks = uint64_t((c.w + g.mcuW - 1) / g.mcuW) * ((c.h + g.mcuH - 1) / g.mcuH) * g.blocksPerMcu;
    const uint32_t groups = static_cast<uint32_t>((blocks + g.groupBlocks - 1) / g.groupBlocks);
    // One encoder serves all three qualities, so state left over from an earlier encode would show
    // up in a later one.
    for (uint32_t q : {50u, 90u, 100u}) {
        SCOPED_TRACE("quality " + std::to_string(q));
        const Encoded e = encode(enc.h, c.w, c.h, c.jpegFmt, q);
        ASSERT_EQ(e.status, ORVA_OK);
        EXPECT_EQ(e.info.width, c.w);
        EXPECT_EQ(e.info.height, c.h);
        EXPECT_EQ(e.info.bitsPerChannel, 8u);
        EXPECT_EQ(e.info.restartInterval, g.restartInterval);
        EXPECT_LE(e.info.bytestreamSize, ORVA_JPEG_MAX_BYTESTREAM_SIZE(c.w, c.h));
        expectMarkers(e.stream, groups);

        const Decoded d = decodeTj(e.file, im.channels == 1);
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(d.w, int(c.w));
        ASSERT_EQ(d.h, int(c.h));
        // Against the source itself: a 12-bit source should decode to its top 8 bits within rounding.
        const std::vector<double> exact = toScale8(im);
        // Both results are measured against the unrounded source. For 12-bit input libjpeg-turbo
        // starts from the rounded src8, so its score includes that rounding.
        const double ours = psnr(d.pixels, exact);

        const std::vector<uint8_t> ref = tjEncode(src8, c.w, c.h, im.channels, c.jpegFmt, int(q));
        ASSERT_FALSE(ref.empty());
        const Decoded rd = decodeTj(ref, im.channels == 1);
        ASSERT_TRUE(rd.ok) << rd.error;
        const double theirs = psnr(rd.pixels, exact);
        // Half a decibel of slack, because two correct encoders may round differently.
        EXPECT_GE(ours, theirs - 0.5) << "ours " << ours << " dB, libjpeg-turbo " << theirs << " dB";
    }
}

std::vector<Case> interopCases() {
    std::vector<Case> v;
    // A single pixel, one pixel past a 16-pixel MCU, a size with partial MCUs, and a large frame
    // one pixel past 1920x1080 that runs through the restart markers many times. With eight format
    // pairs each, this makes 32 cases.
    const uint32_t sizes[][2] = {{1, 1}, {17, 17}, {20, 10}, {1921, 1081}};
    for (auto& sz : sizes) {
        v.push_back({ORVA_I8, ORVA_JPEG_GRAYSCALE, sz[0], sz[1]});
        v.push_back({ORVA_I12, ORVA_JPEG_GRAYSCALE, sz[0], sz[1]});
        for (uint32_t j : {ORVA_JPEG_444, ORVA_JPEG_422, ORVA_JPEG_420}) {
            v.push_back({ORVA_RGB8, j, sz[0], sz[1]});
            v.push_back({ORVA_RGB12_PLANAR, j, sz[0], sz[1]});
        }
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Formats, Interop, ::testing::ValuesIn(interopCases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return caseName(i.param); });

// ------------------------------------------------------------ coefficients

// Double-precision reference: colour conversion (ITU-T T.871), chroma as the
// mean over its MCU pixels, edges extended by the last row and column, the
// DCT of T.81 A.3.3 and rounding division by the quantisation table.
std::vector<int16_t> referenceCoefficients(const Image& im, uint32_t jpegFmt, uint32_t component,
                                           const uint16_t zigzagTable[64], uint32_t& bw, uint32_t& bh) {
    const Geometry g = geometry(jpegFmt);
    // Pads to whole MCUs: 17x17 in 4:2:0 becomes 32x32, giving 4x4 luma blocks and 2x2 blocks for
    // each chroma component.
    const uint32_t padW = (im.w + g.mcuW - 1) / g.mcuW * g.mcuW, padH = (im.h + g.mcuH - 1) / g.mcuH * g.mcuH;
    // How many pixels one sample covers in each direction: 1 for luma, and for chroma the MCU size
    // over 8, so 2 across and 1 down in 4:2:2.
    const uint32_t sx = component == 0 ? 1 : g.mcuW / 8, sy = component == 0 ? 1 : g.mcuH / 8;
    const uint32_t cw = padW / sx, ch = padH / sy;
    bw = cw / 8;
    bh = ch / 8;
    const double scale = im.bits == 12 ? 1.0 / 16.0 : 1.0;
    // Clamping the position repeats the last row and column into the padding, so callers may pass
    // any coordinate of the padded area.
    auto sample = [&](uint32_t x, uint32_t y, uint32_t c) {
        x = std::min(x, im.w - 1);
        y = std::min(y, im.h - 1);
        return double(im.at(x, y, c) & (im.bits == 12 ? 4095 : 255)) * scale;
    };
    // Converts at full resolution without rounding; chroma is averaged afterwards. Chroma is
    // centred on 128 here so that the level shift below suits all components.
    auto value = [&](uint32_t x, uint32_t y) {
        if (im.channels == 1) return sample(x, y, 0);
        const double r = sample(x, y, 0), gg = sample(x, y, 1), b = sample(x, y, 2);
        if (component == 0) return 0.299 * r + 0.587 * gg + 0.114 * b;
        if (component == 1) return -0.168736 * r - 0.331264 * gg + 0.5 * b + 128.0;
        return 0.5 * r - 0.418688 * gg - 0.081312 * b + 128.0;
    };
    std::vector<double> plane(size_t(cw) * ch);
    for (uint32_t y = 0; y < ch; ++y)
        for (uint32_t x = 0; x < cw; ++x) {
            double s = 0;
            for (uint32_t dy = 0; dy < sy; ++dy)
                for (uint32_t dx = 0; dx < sx; ++dx) s += value(x * sx + dx, y * sy + dy);
            plane[size_t(y) * cw + x] = s / (sx * sy) - 128.0;
        }
    // Maps a natural index to its place in the zigzag scan: index 9 (second row, second column)
    // gives 4. The quantisation tables in the encode record are in zigzag order, the output here
    // in natural order.
    static const uint8_t zz[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
                                   3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
                                   10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
                                   21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};
    std::vector<int16_t> out(size_t(bw) * bh * 64);
    const double pi = std::acos(-1.0);
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx)
            for (uint32_t v = 0; v < 8; ++v)
                for (uint32_t u = 0; u < 8; ++u) {
                    double f = 0;
                    for (uint32_t y = 0; y < 8; ++y)
                        for (uint32_t x = 0; x < 8; ++x)
                            f += plane[size_t(by * 8 + y) * cw + bx * 8 + x] * std::cos((2 * x + 1) * u * pi / 16) *
                                 std::cos((2 * y + 1) * v * pi / 16);
                    // The DCT normalisation. A flat block at level 10 after the shift sums to 640
                    // and ends as a DC of 640 * 0.25 * 0.5 = 80; divided by a table entry of 16 it
                    // is stored as 5.
                    f *= 0.25 * (u == 0 ? std::sqrt(0.5) : 1.0) * (v == 0 ? std::sqrt(0.5) : 1.0);
                    const double q = zigzagTable[zz[8 * v + u]];
                    out[(size_t(by) * bw + bx) * 64 + 8 * v + u] = static_cast<int16_t>(std::lround(f / q));
                }
    return out;
}

// Takes the tables from the encode's own record, so one check serves both quality-derived and
// caller-supplied tables.
void expectCoefficientsMatch(const Image& im, uint32_t jpegFmt, const Encoded& e) {
    const Coefficients got = readCoefficients(e.file);
    ASSERT_TRUE(got.ok) << got.error;
    const uint32_t components = im.channels;
    ASSERT_EQ(got.comp.size(), components);
    for (uint32_t c = 0; c < components; ++c) {
        uint32_t bw = 0, bh = 0;
        // Both chroma components share table 1.
        const uint32_t table = c == 0 ? 0 : 1;
        const std::vector<int16_t> ref = referenceCoefficients(im, jpegFmt, c, e.info.quantTables[table], bw, bh);
        // Equal block counts also make the two vectors equally long, which the loop below relies
        // on when it indexes both with i.
        ASSERT_EQ(got.blocksWide[c], bw);
        ASSERT_EQ(got.blocksHigh[c], bh);
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < ref.size(); ++i) {
            const int d = std::abs(int(ref[i]) - int(got.comp[c][i]));
            // Only the first of the largest differences is kept, so a bad component reports one
            // failure instead of thousands.
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
        }
        // A difference of 1 is allowed because a quotient near a half can round either way: 2.4999
        // gives 2 and 2.5001 gives 3. The index splits into block and coefficient, so 130 is block
        // 2, coefficient 2.
        EXPECT_LE(worst, 1) << "component " << c << " block " << worstAt / 64 << " coefficient " << worstAt % 64
                            << ": reference " << ref[worstAt] << ", decoded " << got.comp[c][worstAt];
    }
}

class Coefficient : public JpegEncoderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Coefficient, MatchFloatReferenceWithinOne) {
    const Case c = GetParam();
    const Image im = makeImage(c.fmt, c.w, c.h, 3 * c.w + c.h);
    Surface s(c.w, c.h, c.fmt);
    s.upload(im);
    Encoder enc(s);
    ASSERT_EQ(enc.status, ORVA_OK);
    for (uint32_t q : {30u, 75u, 100u}) {
        SCOPED_TRACE("quality " + std::to_string(q));
        const Encoded e = encode(enc.h, c.w, c.h, c.jpegFmt, q);
        ASSERT_EQ(e.status, ORVA_OK);
        expectCoefficientsMatch(im, c.jpegFmt, e);
    }
    // Caller tables: entries 0 (used as 1) and above 255 among ordinary ones.
    orvaJpegQuantState_t tables{};
    // Fills all tables with values from 1 to 40, so the only zeros and large entries are those set
    // below.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 64; ++i) tables.table[t][i] = static_cast<uint16_t>(1 + (i * 7 + t * 13) % 40);
    tables.table[0][0] = 0;
    // Caller tables are in natural order and the record is in zigzag order, so this entry is
    // expected at position 4. The other three special entries (0, 1 and 63) have the same index in
    // both orders.
    tables.table[1][9] = 0;
    tables.table[0][63] = 300;
    tables.table[1][1] = 300;
    SCOPED_TRACE("caller tables");
    // The quality of 0 has no effect, since encode ignores it when tables are given.
    const Encoded e = encode(enc.h, c.w, c.h, c.jpegFmt, 0, &tables);
    ASSERT_EQ(e.status, ORVA_OK);
    EXPECT_EQ(e.info.quantTables[0][0], 1);
    EXPECT_EQ(e.info.quantTables[1][4], 1);  // natural index 9
    EXPECT_EQ(e.info.quantTables[0][63], 300);
    EXPECT_EQ(e.info.quantTables[1][1], 300);
    // The reference divides by the recorded tables, so this also shows that the encoder really
    // quantised with 1 where the caller gave 0.
    expectCoefficientsMatch(im, c.jpegFmt, e);
}

// Mixes sizes that fill their MCUs exactly (8x8, 128x16 in 4:2:0) with sizes that need edge
// extension. 129x33 in 4:2:0 gives 9 x 3 MCUs, which spans several restart groups of 5.
std::vector<Case> coefficientCases() {
    std::vector<Case> v;
    for (uint32_t fmt : {ORVA_I8, ORVA_I12}) {
        v.push_back({fmt, ORVA_JPEG_GRAYSCALE, 8, 8});
        v.push_back({fmt, ORVA_JPEG_GRAYSCALE, 131, 37});
    }
    for (uint32_t fmt : {ORVA_RGB8, ORVA_RGB12_PLANAR}) {
        v.push_back({fmt, ORVA_JPEG_444, 20, 10});
        v.push_back({fmt, ORVA_JPEG_444, 130, 9});
        v.push_back({fmt, ORVA_JPEG_422, 17, 17});
        v.push_back({fmt, ORVA_JPEG_422, 150, 20});
        v.push_back({fmt, ORVA_JPEG_420, 128, 16});
        v.push_back({fmt, ORVA_JPEG_420, 129, 33});
        v.push_back({fmt, ORVA_JPEG_420, 24, 40});
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Formats, Coefficient, ::testing::ValuesIn(coefficientCases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return caseName(i.param); });

}  // namespace
