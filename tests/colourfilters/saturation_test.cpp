// The colour saturation filter through the exported functions: random
// pixels of RGB8 and planar 12/16-bit frames against OpenCV's float HLS and
// HSV conversions with the curves applied here, the bytes past the image
// untouched, refusals that leave the filter as it was, and the processor's
// vector bodies against the baseline ones, byte for byte.
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "apienum.h"
#include "colour_harness.h"
#include "cpudispatch.h"

using namespace colourtest;

namespace {

// Adds nothing to the device fixture; it exists so the tests below share a suite name of their
// own.
class SaturationTest : public orvatest::DeviceTest {};

// Fills a whole record from a function of curve and entry index. The operations and channels then
// say how curve k is combined with component k (hue, saturation, then lightness or value) and
// which component it is looked up by. Neither is checked, so tests can pass codes the API does not
// define.
orvaColorSaturation_t makeRecord(const std::function<float(int curve, int j)>& curve, uint32_t op0, uint32_t op1,
                                 uint32_t op2, uint32_t ch0, uint32_t ch1, uint32_t ch2) {
    orvaColorSaturation_t r{};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 1024; ++j) r.Lut[k][j] = curve(k, j);
    const uint32_t ops[3] = {op0, op1, op2}, chs[3] = {ch0, ch1, ch2};
    for (int k = 0; k < 3; ++k) {
        // Copying the bytes avoids converting an arbitrary integer to the enum type, which need
        // not be able to represent it. saturationReference reads the codes back through
        // apiEnumValue for the same reason.
        std::memcpy(&r.operation[k], &ops[k], 4);  // any 32-bit code, as a C caller may pass
        r.channel[k] = chs[k];
    }
    return r;
}

// Curve k at x: linear between entries j / 1023, x clamped to [0, 1].
double curveAt(const orvaColorSaturation_t& r, int k, double x) {
    // At x = 0.5, q is 511.5, so j is 511 and the result is the mean of entries 511 and 512.
    const double q = std::min(std::max(x, 0.0), 1.0) * 1023.0;
    const int j = std::min(int(q), 1023);
    // At x = 1 there is no entry after j, so the last one is returned as it is; interpolating
    // would read index 1024, past the end of the curve.
    if (j == 1023) return r.Lut[k][1023];
    return r.Lut[k][j] * (1 - (q - j)) + r.Lut[k][j + 1] * (q - j);
}

// a is the pixel's component and e the curve's value: 1 adds, 2 multiplies, and any other code, 0
// included, replaces a with e. For hue both are in degrees, so an added 90 is a quarter turn.
double combine(uint32_t op, double a, double e) { return op == 1 ? a + e : op == 2 ? a * e : e; }

// Rounds halves up and clamps to the code range. Since the caller scales by 2^bits, a channel of
// 1.0 at 8 bits arrives as 256 and must be cut to 255; negative results become 0.
uint32_t code(double v, uint32_t maxCode) {
    return static_cast<uint32_t>(std::min(std::max(std::floor(v + 0.5), 0.0), double(maxCode)));
}

// The filter's result for one pixel: OpenCV's float RGB -> HLS or HSV, the
// curves applied (indexed by hue / 360, saturation or lightness / value),
// hue wrapped, the others clamped, OpenCV's way back.
Pixel saturationReference(Pixel in, uint32_t bits, uint32_t type, const orvaColorSaturation_t& r) {
    // Codes are divided by 2^bits, not by the highest code: at 8 bits 255 becomes 255 / 256, about
    // 0.996. The same factor undoes it at the end, so an unchanged pixel returns to its own code.
    const float scale = float(1u << bits);
    const bool hsl = type == ORVA_COLOR_SATURATION_HSL;
    cv::Mat rgb(1, 1, CV_32FC3, cv::Scalar(in.c[0] / scale, in.c[1] / scale, in.c[2] / scale)), m, back;
    cv::cvtColor(rgb, m, hsl ? cv::COLOR_RGB2HLS : cv::COLOR_RGB2HSV);
    const cv::Vec3f v = m.at<cv::Vec3f>(0, 0);
    // OpenCV stores HLS as hue, lightness, saturation but HSV as hue, saturation, value. Picking
    // the indices here lets the rest treat s as saturation and x as lightness or value for both
    // types.
    const double h = v[0], s = hsl ? v[2] : v[1], x = hsl ? v[1] : v[2];
    // Float hue comes in degrees, so it is divided by 360 to index a curve. The undivided h is
    // what the curve's value is later combined with.
    const double comp[3] = {h / 360.0, s, x};
    double e[3];
    // All three lookups use the components of the input pixel, so an adjusted hue does not
    // influence the saturation lookup. A channel number of 3 or more looks up x = 0, which is
    // entry 0 of the curve.
    for (int k = 0; k < 3; ++k) e[k] = curveAt(r, k, r.channel[k] < 3 ? comp[r.channel[k]] : 0.0);
    const uint32_t op[3] = {apiEnumValue(r.operation[0]), apiEnumValue(r.operation[1]), apiEnumValue(r.operation[2])};
    double h2 = combine(op[0], h, e[0]);
    // Subtracting whole turns works in both directions: 400 becomes 40, and -10, whose floor is
    // -1, becomes 350.
    h2 -= 360.0 * std::floor(h2 / 360.0);
    // A tiny negative hue such as -1e-30 becomes 360 after rounding in the step above, which is
    // outside the half-open range, so it is set to 0.
    if (h2 >= 360.0) h2 = 0;
    const double s2 = std::min(1.0, std::max(0.0, combine(op[1], s, e[1])));
    const double x2 = std::min(1.0, std::max(0.0, combine(op[2], x, e[2])));
    // Lightness goes before saturation for HLS, the mirror of how the components were read.
    m.at<cv::Vec3f>(0, 0) = hsl ? cv::Vec3f(float(h2), float(x2), float(s2)) : cv::Vec3f(float(h2), float(s2), float(x2));
    cv::cvtColor(m, back, hsl ? cv::COLOR_HLS2RGB : cv::COLOR_HSV2RGB);
    const cv::Vec3f o = back.at<cv::Vec3f>(0, 0);
    const uint32_t maxCode = (1u << bits) - 1;
    return {{code(o[0] * scale, maxCode), code(o[1] * scale, maxCode), code(o[2] * scale, maxCode)}};
}

struct Case {
    const char* what;
    uint32_t type;
    orvaColorSaturation_t record;
    bool unchanged;  // every pixel comes out as it went in
};

// Between them the cases use add, multiply, replace and an undefined operation, curves looked up
// by their own or another component, and an undefined channel. Adding 0 or multiplying by 1 leaves
// a component alone, so operations 1, 2, 2 with curves 0, 1, 1 would be the identity. In the
// channel 5 case the value is replaced by entry 0, so each pixel ends with value 0.3.
std::vector<Case> cases() {
    using T = uint32_t;
    const T hsl = ORVA_COLOR_SATURATION_HSL, hsv = ORVA_COLOR_SATURATION_HSV;
    return {
        {"HSL, curves 0 added", hsl, makeRecord([](int, int) { return 0.0f; }, 1, 1, 1, 0, 1, 2), true},
        {"HSV, hue kept, saturation halved", hsv,
         makeRecord([](int k, int j) { return k == 0 ? j * 360.0f / 1023.0f : k == 1 ? 0.5f : 1.0f; }, 0, 2, 2, 0, 0,
                    0),
         false},
        {"HSL, saturation scaled by a curve of the hue", hsl,
         makeRecord([](int k, int j) { return k == 1 ? 0.2f + 1.5f * j / 1023.0f : k == 0 ? 0.0f : 1.0f; }, 1, 2, 2, 0,
                    0, 0),
         false},
        {"HSV, saturation curve indexed by saturation", hsv,
         makeRecord([](int k, int j) { return k == 1 ? 1.0f - 0.5f * j / 1023.0f : k == 0 ? 0.0f : 1.0f; }, 1, 2, 2,
                    0, 1, 2),
         false},
        {"HSL, hue turned by 400 degrees", hsl, makeRecord([](int k, int) { return k == 0 ? 400.0f : 1.0f; }, 1, 2, 2, 0, 1, 2),
         false},
        {"HSV, channel 5 indexes entry 0", hsv,
         makeRecord([](int k, int j) { return k == 2 ? 0.3f + j / 2048.0f : k == 0 ? 10.0f : 1.0f; }, 1, 2, 0, 5, 5, 5),
         false},
        {"HSV, smooth curves, operations unknown act as replace", hsv,
         makeRecord(
             [](int k, int j) {
                 // The channels are crossed here: hue is shifted by a curve of value, saturation
                 // replaced by a curve of hue (operation 7), and value scaled by a curve of
                 // saturation.
                 const double u = j / 1023.0;
                 return float(k == 0 ? 20 * std::sin(6.2831853 * u) : k == 1 ? 0.4 + 0.5 * u : 0.9 + 0.2 * u * u);
             },
             1, 7, 2, 2, 0, 1),
         false},
        {"HSL, smooth curves", hsl,
         makeRecord(
             [](int k, int j) {
                 const double u = j / 1023.0;
                 return float(k == 0 ? 120 * u : k == 1 ? 0.6 + 0.8 * u * (1 - u) : 0.5 + 0.5 * u);
             },
             0, 2, 0, 1, 2, 0),
         false},
    };
}

TEST_F(SaturationTest, MatchesOpenCvConversions) {
    for (const Case& c : cases())
        for (uint32_t format : {5u, 13u, 14u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", format " << format);
            const uint32_t bits = format == 5 ? 8 : format == 13 ? 12 : 16;
            std::vector<Pixel> px = randomPixels(500, bits, 5 + format);
            // Rounds up to whole rows: 500 pixels at width 23 give 22 rows, or 506 positions. The
            // last six have no pixel in px and are not compared, because the loop below runs over
            // px.
            const uint32_t w = 23, h = uint32_t((px.size() + w - 1) / w);
            orvatest::OwnedSurface src(format, 25, h + 2);  // the image below the maximum size
            // Format 13 creates the filter without curves and passes them to the Transform; the
            // other two do the opposite. Both ways of supplying a record are thus compared with
            // the reference.
            const bool atCreate = format != 13;             // the record at Create or at the Transform
            filtertest::Filter f(static_cast<orvaImageFilterType_t>(c.type), atCreate ? &c.record : nullptr, 25,
                                 h + 2, src.handle());
            ASSERT_EQ(f.status, ORVA_OK);
            writePixels(src.surface, px, w, h);
            // The known fill must be written before the Transform, since the final check finds
            // stray writes by what remains of it.
            fillSentinel(*f.dst);
            ASSERT_EQ(f.transform(atCreate ? nullptr : &c.record, w, h), ORVA_OK);
            const std::vector<uint8_t> out = surfaceBytes(*f.dst);
            for (size_t i = 0; i < px.size(); ++i) {
                // Close to grey, hue and saturation hang on differences of a few codes, so small
                // rounding differences between two correct computations can grow beyond the
                // tolerance of 1 once curves are looked up by them. The unchanged case keeps these
                // pixels, as its expected result is the input itself.
                if (!c.unchanged && nearlyGrey(px[i], bits)) continue;
                const Pixel want = c.unchanged ? px[i] : saturationReference(px[i], bits, c.type, c.record);
                const Pixel got = pixelAt(*f.dst, out, uint32_t(i % w), uint32_t(i / w));
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(double(got.c[ch]), double(want.c[ch]), 1.0)
                        << "pixel (" << px[i].c[0] << ", " << px[i].c[1] << ", " << px[i].c[2] << "), channel " << ch;
            }
            expectUntouchedPast(*f.dst, out, f.dst->pitch, h);
        }
}

TEST_F(SaturationTest, GreysStayGreyAndPureRedHasFullSaturation) {
    // Saturation halved, value kept: greys keep their level, pure red
    // (S exactly 1) reads the saturation curve's last entry.
    orvaColorSaturation_t halve =
        makeRecord([](int k, int j) { return k == 0 ? j * 360.0f / 1023.0f : k == 1 ? 0.5f : 1.0f; }, 0, 2, 2, 0, 0, 0);
    // The saturation curve is 1 everywhere but in its last entry, which is 0. A saturation of
    // 0.9999 would give position 1022.9 and a factor of about 0.1, leaving red visibly tinted;
    // only a lookup at exactly 1 gives a factor of 0.
    orvaColorSaturation_t last =
        makeRecord([](int k, int j) { return k == 1 ? (j == 1023 ? 0.0f : 1.0f) : k == 0 ? 0.0f : 1.0f; }, 1, 2, 2, 0, 1, 2);
    orvatest::OwnedSurface src(14, 4, 1);
    writePixels(src.surface, {{{65535, 0, 0}}, {{30000, 30000, 30000}}, {{0, 0, 0}}, {{65535, 65535, 65535}}}, 4, 1);
    filtertest::Filter f(ORVA_COLOR_SATURATION_HSV, &halve, 4, 1, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    ASSERT_EQ(f.transform(nullptr, 4, 1), ORVA_OK);
    std::vector<uint8_t> out = surfaceBytes(*f.dst);
    // For red, halved saturation puts green and blue at 65535 * (1 - 0.5) = 32767.5, which rounds
    // to 32768. Greys have saturation 0, and half of that is still 0.
    const Pixel want[4] = {{{65535, 32768, 32768}}, {{30000, 30000, 30000}}, {{0, 0, 0}}, {{65535, 65535, 65535}}};
    for (uint32_t x = 0; x < 4; ++x)
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(double(pixelAt(*f.dst, out, x, 0).c[ch]), double(want[x].c[ch]), 1) << x;
    // Passing a record here replaces the curves given at Create on the same filter.
    ASSERT_EQ(f.transform(&last, 4, 1), ORVA_OK);  // red loses all saturation: white
    out = surfaceBytes(*f.dst);
    // Exact, unlike the comparisons above: any saturation left over would pull green and blue
    // below 65535.
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(pixelAt(*f.dst, out, 0, 0).c[ch], 65535u) << ch;
}

TEST_F(SaturationTest, TwelveBitSamplesAreReadAsTheirLowBits) {
    // Codes above 4095 in a 12-bit plane: the filter sees their low 12 bits,
    // so the result equals that of the masked frame.
    orvaColorSaturation_t rec = makeRecord(
        [](int k, int j) { return k == 0 ? 15.0f : k == 1 ? 0.5f + j / 1023.0f : 1.0f - j / 4096.0f; }, 1, 2, 2, 0, 1, 2);
    for (uint32_t type : {uint32_t(ORVA_COLOR_SATURATION_HSL), uint32_t(ORVA_COLOR_SATURATION_HSV)}) {
        SCOPED_TRACE(type);
        std::vector<Pixel> px = randomPixels(200, 16, 99), masked = px;
        // Keeping the low 12 bits is the code modulo 4096: 5000 becomes 904, and 4096 becomes 0
        // rather than the maximum, so a filter that clamped instead would give a different
        // picture.
        for (Pixel& p : masked)
            for (uint32_t& v : p.c) v &= 0xFFF;
        const uint32_t w = 10, h = 20;
        orvatest::OwnedSurface a(13, w, h), b(13, w, h);
        filtertest::Filter fa(static_cast<orvaImageFilterType_t>(type), &rec, w, h, a.handle());
        filtertest::Filter fb(static_cast<orvaImageFilterType_t>(type), &rec, w, h, b.handle());
        ASSERT_EQ(fa.status, ORVA_OK);
        ASSERT_EQ(fb.status, ORVA_OK);
        writePixels(a.surface, px, w, h);
        writePixels(b.surface, masked, w, h);
        ASSERT_EQ(fa.transform(nullptr, w, h), ORVA_OK);
        ASSERT_EQ(fb.transform(nullptr, w, h), ORVA_OK);
        const std::vector<uint8_t> oa = surfaceBytes(*fa.dst), ob = surfaceBytes(*fb.dst);
        for (size_t i = 0; i < px.size(); ++i) {
            const Pixel want = saturationReference(masked[i], 12, type, rec);
            const Pixel got = pixelAt(*fa.dst, oa, uint32_t(i % w), uint32_t(i / w));
            for (int ch = 0; ch < 3; ++ch) {
                ASSERT_LE(got.c[ch], 4095u);
                // The reference is fed the masked pixel at 12 bits and allows a difference of one
                // code. The comparison with the second filter below allows none, as both should
                // have processed identical samples.
                ASSERT_NEAR(double(got.c[ch]), double(want.c[ch]), 1.0) << i;
                ASSERT_EQ(got.c[ch], pixelAt(*fb.dst, ob, uint32_t(i % w), uint32_t(i / w)).c[ch]) << i;
            }
        }
    }
}

TEST_F(SaturationTest, Rgb8RowEndsWriteOnlyTheirOwnWords) {
    // Width 5: 15 bytes of pixels, pitch 16, four words a row; the last
    // group of a row has one word inside it.  Nothing past the last row
    // changes, and the padding byte of each row is processed as a sample.
    orvaColorSaturation_t rec = makeRecord([](int k, int) { return k == 0 ? 90.0f : 1.0f; }, 1, 2, 2, 0, 1, 2);
    for (uint32_t h : {1u, 3u, 64u, 65u}) {
        SCOPED_TRACE(testing::Message() << "height " << h);
        // The surface is wider and one row taller than the image, so there are bytes after the
        // last row in which a stray write would show.
        orvatest::OwnedSurface src(5, 8, h + 1);
        filtertest::Filter f(ORVA_COLOR_SATURATION_HSV, &rec, 8, h + 1, src.handle());
        ASSERT_EQ(f.status, ORVA_OK);
        std::vector<Pixel> px = randomPixels(5 * h, 8, h);
        writePixels(src.surface, px, 5, h);
        fillSentinel(*f.dst);
        ASSERT_EQ(f.transform(nullptr, 5, h), ORVA_OK);
        // Five RGB8 pixels take 15 bytes, so each row has one padding byte. The pitch follows the
        // image size given to the Transform, not the maximum width of 8 from Create, whose rows
        // need at least 24 bytes.
        ASSERT_EQ(f.dst->pitch, 16u);
        const std::vector<uint8_t> out = surfaceBytes(*f.dst);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < 5; ++x) {
                const Pixel want = saturationReference(px[y * 5 + x], 8, ORVA_COLOR_SATURATION_HSV, rec);
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(double(pixelAt(*f.dst, out, x, y).c[ch]), double(want.c[ch]), 1.0) << x << ", " << y;
            }
        expectUntouchedPast(*f.dst, out, 16, h);
    }
}

// Frames for the comparison of the vector and baseline bodies, of `bits`.
std::vector<Pixel> pathFrame(int kind, uint32_t bits) {
    const uint32_t top = (1u << bits) - 1;
    std::vector<Pixel> px;
    if (kind == 0) return randomPixels(300, bits, 11 + bits);
    if (kind == 1) {  // greys
        // The step gives about a hundred levels at any depth: 2 at 8 bits, 42 at 12. The lower
        // bound of 1 keeps the loop from standing still if top were below 97. The maximum is added
        // afterwards because the steps can miss it, as 254 is the last even level at 8 bits.
        for (uint32_t v = 0; v <= top; v += std::max(1u, top / 97)) px.push_back({{v, v, v}});
        px.push_back({{top, top, top}});
    } else if (kind == 2) {  // primaries, secondaries and their mixes with levels near the ends
        const uint32_t levels[] = {0, 1, top / 2, top - 1, top};
        for (uint32_t r : levels)
            for (uint32_t g : levels)
                for (uint32_t b : levels) px.push_back({{r, g, b}});
    } else {  // hues next to the sector boundaries: every order of max, mid, min
        // A middle channel equal to the maximum puts the hue on 60, 180 or 300 degrees, and one
        // equal to the minimum on 0, 120 or 240. The values one code away fall just beside those
        // boundaries, and the averages near the centre of a sector.
        for (uint32_t v : {top, top / 2 + 1, 3u})
            for (uint32_t mn : {0u, 1u, v / 3})
                for (uint32_t mid : {v, v - 1, mn + 1, mn, (v + mn) / 2, (v + mn) / 2 + 1}) {
                    uint32_t c[3] = {mn, std::min(mid, v), v};
                    // next_permutation ends after the descending order, so it visits every
                    // arrangement only when started from the ascending one. Three distinct levels
                    // give six pixels; with two equal, such as 0, 255, 255, there are three.
                    std::sort(c, c + 3);
                    do px.push_back({{c[0], c[1], c[2]}});
                    while (std::next_permutation(c, c + 3));
                }
    }
    return px;
}

// Selects the processor path for the lifetime of the object. The destructor also runs when a
// failed ASSERT returns from the test early, so later tests do not inherit the baseline. It sets
// the flag to false rather than to its former state, so instances must not be nested.
struct BaselineForced {
    explicit BaselineForced(bool on) { forceBaselineCpu(on); }
    ~BaselineForced() { forceBaselineCpu(false); }
};

TEST_F(SaturationTest, VectorBodiesMatchTheBaselineByteForByte) {
    using T = uint32_t;
    const T hsl = ORVA_COLOR_SATURATION_HSL, hsv = ORVA_COLOR_SATURATION_HSV;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The baseline's output is the expected value here, not OpenCV's. That allows records with
    // infinities, NaN and overflow, for which the reference has no meaningful answer: the two
    // bodies only have to agree.
    const struct {
        const char* what;
        T type;
        orvaColorSaturation_t record;
    } records[] = {
        {"HSV, smooth curves", hsv,
         makeRecord(
             [](int k, int j) {
                 const double u = j / 1023.0;
                 return float(k == 0 ? 20 * std::sin(6.2831853 * u) : k == 1 ? 0.4 + 0.5 * u : 0.9 + 0.2 * u * u);
             },
             1, 2, 2, 0, 1, 2)},
        {"HSV, hues replaced by values next to the sector boundaries and 0 / 360", hsv,
         makeRecord([](int k, int j) { return k == 0 ? 60.0f * float(j % 7) + float(j % 3 - 1) * 1e-3f
                                                     : k == 1 ? float(j) / 1023.0f : 1.0f; },
                    0, 0, 2, 1, 2, 0)},
        {"HSV, channels crossed, an unknown channel and operation, results clamped", hsv,
         makeRecord([](int k, int j) { return k == 0 ? 400.0f - j : k == 1 ? 2.5f - j / 300.0f : 1.5f - j / 400.0f; },
                    1, 2, 9, 2, 7, 0)},
        {"HSV, infinite and NaN entries", hsv,
         makeRecord(
             [&](int k, int j) {
                 if (k == 0) return j % 5 == 0 ? nan : j % 5 == 1 ? -inf : 10.0f;
                 if (k == 1) return j == 1023 ? inf : j % 4 == 0 ? -inf : 0.8f;
                 return j % 7 == 0 ? nan : 1.1f;
             },
             1, 2, 2, 0, 1, 2)},
        {"HSV, infinite entries and no NaN", hsv,
         makeRecord(
             [&](int k, int j) {
                 // No entry is NaN, yet NaN can still arise in the arithmetic: an infinite factor
                 // times a saturation of 0, as greys have, is NaN.
                 if (k == 0) return j % 4 == 0 ? inf : 10.0f;
                 return k == 1 ? (j % 3 == 0 ? -inf : 0.8f) : (j == 1023 || j % 6 == 0 ? inf : 1.1f);
             },
             1, 2, 2, 0, 1, 2)},
        {"HSV, finite entries next to the largest float, whose products with hues overflow", hsv,
         makeRecord(
             [](int k, int j) {
                 // Neighbouring hue entries include the largest float followed by its negative.
                 // Their difference does not fit in a float and becomes infinite, so the order of
                 // operations in an interpolation matters here.
                 const float big = std::numeric_limits<float>::max();
                 if (k == 0) return j % 3 == 0 ? big : j % 3 == 1 ? -big : 1e30f;
                 return k == 1 ? (j % 2 ? big : 0.5f) : (j % 5 < 2 ? big : 0.75f);
             },
             1, 2, 0, 0, 1, 2)},
        {"HSV, zeros of both signs, the last entries among them", hsv,
         makeRecord(
             [](int k, int j) {
                 // The two zeros compare equal but differ in their sign bit, so a minimum, maximum
                 // or comparison may let either through. Such a difference counts only if it
                 // reaches the output bytes.
                 if (k == 0) return j % 2 ? -0.0f : 0.0f;
                 if (k == 1) return j == 1023 || j % 2 ? -0.0f : 0.5f;
                 return j == 1023 || j % 3 == 0 ? -0.0f : 0.9f;
             },
             1, 0, 2, 0, 1, 1)},
        {"HSV, hues replaced by zeros of both signs and values next to 359 and 360, the darker pixels' all below 359",
         hsv,
         makeRecord(
             [](int k, int j) {
                 // Floats between 256 and 512 are about 0.00003 apart, so 358.99997 and 359.99997
                 // are the last ones before 359 and 360. 719.99994 is the same for 720 and wraps
                 // to just under 360, while -1e-30 rounds to 360 once a turn is added. The hue
                 // curve is looked up by value, so dark pixels read the low list and bright ones
                 // the high list.
                 const float low[] = {-0.0f, 0.0f, 1e-30f, 358.99997f, 359.0f};
                 const float high[] = {359.00003f, 359.5f, 359.99997f, 360.0f, -1e-30f, 719.99994f};
                 if (k == 0) return j < 512 ? low[j % 5] : high[j % 6];
                 return k == 1 ? 0.7f : 1.0f;
             },
             0, 2, 2, 2, 1, 2)},
        // A hue curve indexed by an unknown channel reads entry 0 for every pixel: one hue for all.
        {"HSV, every hue -0", hsv, makeRecord([](int k, int) { return k == 0 ? -0.0f : 0.7f; }, 0, 2, 2, 5, 1, 2)},
        {"HSV, every hue 359", hsv, makeRecord([](int k, int) { return k == 0 ? 359.0f : 0.7f; }, 0, 2, 2, 5, 1, 2)},
        {"HSV, every hue just above 359", hsv,
         makeRecord([](int k, int) { return k == 0 ? 359.00003f : 0.7f; }, 0, 2, 2, 5, 1, 2)},
        {"HSV, every hue just below 360", hsv,
         makeRecord([](int k, int) { return k == 0 ? 359.99997f : 0.7f; }, 0, 2, 2, 5, 1, 2)},
        {"HSV, every hue 360", hsv, makeRecord([](int k, int) { return k == 0 ? 360.0f : 0.7f; }, 0, 2, 2, 5, 1, 2)},
        {"HSL, smooth curves", hsl,
         makeRecord(
             [](int k, int j) {
                 const double u = j / 1023.0;
                 return float(k == 0 ? 120 * u : k == 1 ? 0.6 + 0.8 * u * (1 - u) : 0.5 + 0.5 * u);
             },
             0, 2, 0, 1, 2, 0)},
    };
    // Used for messages only; the order must follow the kind numbers of pathFrame.
    const char* kinds[] = {"random", "greys", "primaries", "sector boundaries"};
    for (const auto& rec : records)
        for (uint32_t format : {5u, 13u, 14u})
            for (int kind = 0; kind < 4; ++kind)
                for (uint32_t w : {1u, 7u, 8u, 9u, 43u, 130u, 257u}) {
                    SCOPED_TRACE(testing::Message() << rec.what << ", format " << format << ", " << kinds[kind]
                                                    << " frame, width " << w);
                    const uint32_t bits = format == 5 ? 8 : format == 13 ? 12 : 16;
                    std::vector<Pixel> px = pathFrame(kind, bits);
                    // Stepping by five while taking i % 3 moves the high bits through the
                    // channels: pixel 0 gets them in channel 0, pixel 5 in channel 2, pixel 10 in
                    // channel 1.
                    if (format == 13)  // samples above 4095 in a 12-bit plane are read as their low bits
                        for (size_t i = 0; i < px.size(); i += 5) px[i].c[i % 3] |= 0xF000;
                    // The cap of 40 rows bounds the run time of narrow frames: at width 1 only the
                    // first 40 pixels of a frame are used, while 300 pixels at width 257 take two
                    // rows.
                    const uint32_t h = uint32_t(std::min<size_t>(40, (px.size() + w - 1) / w));
                    orvatest::OwnedSurface src(format, w + 3, h + 1);
                    filtertest::Filter f(static_cast<orvaImageFilterType_t>(rec.type), &rec.record, w + 3, h + 1,
                                         src.handle());
                    ASSERT_EQ(f.status, ORVA_OK);
                    writePixels(src.surface, px, w, h, 0x9C);  // the row padding is read as samples too
                    std::vector<uint8_t> out[2];
                    // The source is written once and both passes use the same filter, so the
                    // forced path is the one thing that differs between them. Pass 0 takes the
                    // processor's own path, pass 1 the baseline.
                    for (int baseline = 0; baseline < 2; ++baseline) {
                        BaselineForced forced(baseline == 1);
                        // Refilled for each pass; otherwise bytes the second pass failed to write
                        // would still hold the first pass's results and compare equal.
                        fillSentinel(*f.dst);
                        ASSERT_EQ(f.transform(nullptr, w, h), ORVA_OK);
                        out[baseline] = surfaceBytes(*f.dst);
                    }
                    expectUntouchedPast(*f.dst, out[0], f.dst->pitch, h);
                    // The form of std::mismatch used next takes no end for its second range and
                    // would read past it if that were shorter. As whole surfaces are compared, row
                    // padding counts too, and the check for stray writes on the first output holds
                    // for the second as well.
                    ASSERT_EQ(out[0].size(), out[1].size());
                    const auto diff = std::mismatch(out[0].begin(), out[0].end(), out[1].begin());
                    ASSERT_TRUE(diff.first == out[0].end())
                        << "byte " << (diff.first - out[0].begin()) << ": vector " << int(*diff.first)
                        << ", baseline " << int(*diff.second) << " (pitch " << f.dst->pitch << ")";
                }
}

TEST_F(SaturationTest, RefusalsLeaveTheFilterAsItWas) {
    orvaColorSaturation_t rec = makeRecord([](int k, int) { return k == 0 ? 0.0f : 1.0f; }, 1, 2, 2, 0, 1, 2);
    orvatest::OwnedSurface src(13, 12, 6);
    // The filter is created for 12 x 6 but the source image is 10 x 4, so the two sizes can be
    // told apart in the destination afterwards.
    src.surface.setSize(10, 4);
    orvatest::TraceCapture trace;
    filtertest::Filter f(ORVA_COLOR_SATURATION_HSL, nullptr, 12, 6, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    // The steps run in order on one filter, and each relies on the state left by those before it.
    // New steps must keep that in mind.
    struct Step {
        const char* what;
        const orvaColorSaturation_t* record;
        uint32_t w, h;
        // Called right before the Transform to make one runtime call fail; steps refused because
        // of their arguments do nothing here.
        std::function<void()> arm;
        orvaStatus_t want;
        bool sizeKept;  // the destination keeps the size Create gave it
    };
    const auto none = [] {};
    // The second request without curves shows that neither the records refused for their size nor
    // the failed upload counted as curves. The launch failure comes last because by then the
    // upload has succeeded and the destination has its new size, which is why that step alone
    // expects 10 x 4.
    const Step steps[] = {
        {"no curves yet", nullptr, 10, 4, none, ORVA_INVALID_VALUE, true},
        {"width other than the source's", &rec, 11, 4, none, ORVA_INVALID_SIZE, true},
        {"height other than the source's", &rec, 10, 5, none, ORVA_INVALID_SIZE, true},
        {"the upload fails", &rec, 10, 4,
         [] { gpurt::control::failCall(gpurt::control::Call::Memcpy, 1, gpurt::ErrorInvalidValue); },
         ORVA_EXECUTION_FAILURE, true},
        {"still no curves", nullptr, 10, 4, none, ORVA_INVALID_VALUE, true},
        {"the launch fails", &rec, 10, 4,
         [] { gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "ColorSaturation16Kernel"); },
         ORVA_EXECUTION_FAILURE, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.arm();
        EXPECT_EQ(f.transform(s.record, s.w, s.h), s.want);
        EXPECT_EQ(f.dst->width, s.sizeKept ? 12u : 10u);
        EXPECT_EQ(f.dst->height, s.sizeKept ? 6u : 4u);
    }
    // Succeeds without a record because the upload before the failed launch is kept. It also shows
    // that the launch failure does not carry over to the next call.
    EXPECT_EQ(f.transform(nullptr, 10, 4), ORVA_OK);  // the curves of the last upload
    EXPECT_EQ(f.dst->width, 10u);
    const std::string text = trace.text();
    EXPECT_TRUE(contains(text, "Color Saturation filter is not initialized"));
    EXPECT_FALSE(contains(text, "ColorSaturation16Kernel failure"));  // a launch failure has no line
    unsigned bytes = 0;
    ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, &bytes), ORVA_OK);
    // Sized by the 12 x 6 maximum, not the 10 x 4 image: three planes of 24-byte rows make 432
    // bytes, rounded up to 512 as a multiple of 128. Each curve of 1024 floats adds 4096 bytes,
    // for 12800 in all.
    EXPECT_EQ(bytes, (3u * 24 * 6 + 127) / 128 * 128 + 3 * 4096);
}

}  // namespace
