// The 3D LUT filter through the exported functions: RGB tables against
// scipy's order-1 map_coordinates (lut3d_reference.py), HSV tables against
// OpenCV's float HSV conversions with the table applied here, the
// pass-through while the filter has no tables, and every refusal with its
// trace line.
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

#include "colour_harness.h"
#include "lut3d_reference.h"

using namespace colourtest;

namespace {

class Lut3dTest : public orvatest::DeviceTest {};

using Table = std::vector<float>;

// The smooth tables of a reference case, red index fastest.
std::array<Table, 3> smoothTables(const LutRefCase& c) {
    // The size must be at least 2, because the node coordinates below divide by n - 1.
    const int n = c.size;
    // The largest code, 4095 for 12 bits, so the tables hold output codes rather than fractions.
    const double top = double((1u << c.bits) - 1);
    std::array<Table, 3> t;
    for (int ch = 0; ch < 3; ++ch) {
        t[ch].resize(size_t(n) * n * n);
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) {
                    // Nodes span 0 to 1 inclusive: with n = 17 the last index, 16, lands exactly
                    // on 1.
                    const double u = double(r) / (n - 1), v = double(g) / (n - 1), w = double(b) / (n - 1);
                    double x = 0.5;
                    // A sum of sine waves around mid-scale. The terms mix u, v and w, so a filter
                    // that swapped two axes would give other values.
                    for (int k = 0; k < kLutTerms; ++k)
                        x += c.A[ch][k] * std::sin(2 * M_PI * (c.F[ch][k][0] * u + c.F[ch][k][1] * v + c.F[ch][k][2] * w) +
                                                   c.P[ch][k]);
                    // With n = 17, one step in red moves 1 entry, in green 17 and in blue 289. The
                    // value is not clamped here; code() clamps the expected result when it is
                    // compared.
                    t[ch][(size_t(b) * n + g) * n + r] = static_cast<float>(top * x);
                }
    }
    return t;
}

// Largest difference between neighbouring nodes along axis a (0 fastest).
double nodeStep(const Table& t, const int dims[3], int axis) {
    // For dims {4, 5, 8} the strides are 1, 4 and 20 entries.
    const size_t stride[3] = {1, size_t(dims[0]), size_t(dims[0]) * dims[1]};
    double step = 0;
    for (int z = 0; z < dims[2]; ++z)
        for (int y = 0; y < dims[1]; ++y)
            for (int x = 0; x < dims[0]; ++x) {
                const int at[3] = {x, y, z};
                // The last node along the axis has no neighbour above it, and reading one would
                // leave the row or the table. An axis with a single node therefore yields a step
                // of 0.
                if (at[axis] + 1 >= dims[axis]) continue;
                const size_t i = (z * stride[2]) + y * stride[1] + x;
                step = std::max(step, double(std::fabs(t[i + stride[axis]] - t[i])));
            }
    return step;
}

// Trilinear blend of a table with clamped taps at fractional node
// coordinates (x fastest), the published rule of order-1 interpolation.
double trilinear(const Table& t, const int dims[3], const double c[3]) {
    int i0[3], i1[3];
    double f[3];
    for (int a = 0; a < 3; ++a) {
        // Coordinates outside the table are pulled to the edge node, so the blend never
        // extrapolates.
        const double x = std::min(std::max(c[a], 0.0), double(dims[a] - 1));
        i0[a] = std::min(int(std::floor(x)), dims[a] - 1);
        // At the last node both taps are the same entry and the fraction is 0. A one-node axis
        // works the same way, with both taps at 0, and nothing past the table is read.
        i1[a] = std::min(i0[a] + 1, dims[a] - 1);
        f[a] = x - i0[a];
    }
    double v = 0;
    // Each bit of k picks the upper or lower tap of one axis. For k = 5 the taps are upper x,
    // lower y and upper z, weighted f[0] * (1 - f[1]) * f[2]. The eight weights add up to 1.
    for (int k = 0; k < 8; ++k) {
        const int ix = k & 1 ? i1[0] : i0[0], iy = k & 2 ? i1[1] : i0[1], iz = k & 4 ? i1[2] : i0[2];
        const double w = (k & 1 ? f[0] : 1 - f[0]) * (k & 2 ? f[1] : 1 - f[1]) * (k & 4 ? f[2] : 1 - f[2]);
        v += w * t[(size_t(iz) * dims[1] + iy) * dims[0] + ix];
    }
    return v;
}

// Rounds half up, then clamps to the code range: with maxCode 4095, 4095.6 becomes 4096 and then
// 4095, and -0.3 becomes 0. The clamp comes before the cast because converting a double outside
// the range of uint32_t is undefined.
uint32_t code(double v, uint32_t maxCode) {
    const double r = std::floor(v + 0.5);
    return static_cast<uint32_t>(std::min(std::max(r, 0.0), double(maxCode)));
}

// ------------------------------------------------------------ RGB tables

TEST_F(Lut3dTest, RgbSmoothTablesMatchMapCoordinates) {
    for (const LutRefCase& c : kLutCases)
        for (bool fixed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << c.size << ", " << c.bits << " bits, "
                                            << (fixed ? "1/256 weights" : "float weights"));
            // The weight precision is a setting of the runtime, not an argument of the filter, so
            // it is set in both rounds before the filter exists.
            gpurt::control::setFixedPointFilterWeights(fixed);
            const uint32_t format = c.bits == 12 ? 13 : 14, maxCode = (1u << c.bits) - 1;
            // The height rounds up so that every reference pixel has a place: 30 pixels at width
            // 13 need 3 rows, and writePixels fills the 9 spare places with black.
            const uint32_t w = 13, h = uint32_t((c.count + w - 1) / w);
            auto tables = smoothTables(c);
            // The record holds bare pointers into the vectors, so `tables` has to stay alive and
            // keep its size while the record is in use.
            orvaRGBLut_3D_t rec{tables[0].data(), tables[1].data(), tables[2].data(), c.size};
            orvatest::OwnedSurface src(format, 16, h + 3);  // the image below the maximum size
            filtertest::Filter f(ORVA_RGB_LUT_3D, &rec, 16, h + 3, src.handle());
            ASSERT_EQ(f.status, ORVA_OK);
            std::vector<Pixel> px;
            for (int i = 0; i < c.count; ++i) px.push_back({{c.pixels[i].in[0], c.pixels[i].in[1], c.pixels[i].in[2]}});
            writePixels(src.surface, px, w, h);
            // The fill covers the whole destination and has to come before the transform;
            // expectUntouchedPast then recognises any byte written below the image.
            fillSentinel(*f.dst);
            // A null record keeps the tables given at Create.
            ASSERT_EQ(f.transform(nullptr, w, h), ORVA_OK);
            const std::vector<uint8_t> out = surfaceBytes(*f.dst);
            const int dims[3] = {c.size, c.size, c.size};
            for (int ch = 0; ch < 3; ++ch) {
                // One code covers rounding. Weights in steps of 1/256 can be off by 1/512, which
                // moves the result by up to 1/512 of the node step on each axis: steps of 512
                // codes on all three axes raise the tolerance from 1 to 4.
                double tol = 1.0;
                if (fixed)
                    for (int a = 0; a < 3; ++a) tol += nodeStep(tables[ch], dims, a) / 512.0;
                for (int i = 0; i < c.count; ++i) {
                    const Pixel got = pixelAt(*f.dst, out, uint32_t(i) % w, uint32_t(i) / w);
                    ASSERT_NEAR(double(got.c[ch]), double(code(c.pixels[i].out[ch], maxCode)), tol)
                        << "pixel " << i << " (" << px[i].c[0] << ", " << px[i].c[1] << ", " << px[i].c[2]
                        << "), channel " << ch;
                }
            }
            // The check starts after h full rows of pitch bytes, so the padding at the end of the
            // image's own rows is not part of it.
            expectUntouchedPast(*f.dst, out, f.dst->pitch, h);
        }
}

// Nodes lie 4096 codes apart, so 17 of them reach 65536, one more than a 16-bit sample can hold.
// Code 65535 falls between nodes 15 and 16 at a fraction of 4095/4096, which rounds to a full
// weight in steps of 1/256 and so gives 65536 before saturation.
TEST_F(Lut3dTest, RgbIdentityKeepsEverySampleAndNeverPassesTheTop) {
    constexpr int n = 17;
    std::array<Table, 3> t;
    for (auto& x : t) x.resize(n * n * n);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const size_t i = (size_t(b) * n + g) * n + r;
                // Each table varies along one axis only, so swapped axes or swapped tables would
                // show up as a wrong channel.
                t[0][i] = r * 4096.0f;
                t[1][i] = g * 4096.0f;
                t[2][i] = b * 4096.0f;
            }
    std::vector<Pixel> px = randomPixels(300, 16, 7);
    // White has to stay second from the end of the list, since the check after the loop finds it
    // by that position.
    px.push_back({{65535, 65535, 65535}});
    px.push_back({{65534, 32768, 4095}});
    for (bool fixed : {false, true})
        for (uint32_t w : {1u, 2u, 31u}) {
            SCOPED_TRACE(testing::Message() << "width " << w << (fixed ? ", 1/256 weights" : ", float weights"));
            gpurt::control::setFixedPointFilterWeights(fixed);
            // The 302 pixels make images of 1 x 302, 2 x 151 and 31 x 10, so the narrowest sizes
            // and a partly filled last row are both covered.
            const uint32_t h = uint32_t((px.size() + w - 1) / w);
            orvatest::OwnedSurface src(14, w, h);
            orvaRGBLut_3D_t rec{t[0].data(), t[1].data(), t[2].data(), n};
            filtertest::Filter f(ORVA_RGB_LUT_3D, &rec, w, h, src.handle());
            ASSERT_EQ(f.status, ORVA_OK);
            writePixels(src.surface, px, w, h);
            ASSERT_EQ(f.transform(nullptr, w, h), ORVA_OK);
            const std::vector<uint8_t> out = surfaceBytes(*f.dst);
            // With 1/256 weights this is 8 + 1 = 9 codes.
            const double tol = fixed ? 4096.0 / 512.0 + 1.0 : 1.0;  // one axis per channel
            for (size_t i = 0; i < px.size(); ++i) {
                const Pixel got = pixelAt(*f.dst, out, uint32_t(i % w), uint32_t(i / w));
                for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(double(got.c[ch]), double(px[i].c[ch]), tol) << i;
            }
            // At width 31, index 300 is column 21 of row 9. A result of 65536 cut to 16 bits would
            // read as 0 here.
            const Pixel white = pixelAt(*f.dst, out, uint32_t((px.size() - 2) % w), uint32_t((px.size() - 2) / w));
            EXPECT_GE(white.c[0], 65535 - tol);  // the top node is 65536: saturated, not wrapped
        }
}

// ------------------------------------------------------------ HSV tables

struct HsvTables {
    // Slowest axis first, the reverse of what trilinear() takes; hsvReference swaps the order.
    int dims[3];  // dimH, dimS, dimV
    Table t[3];   // hue offset, saturation and value factors; value index fastest
    // The record points into this object's vectors and copies nothing, so the object must outlive
    // it. The default operations are the ones hsvReference models; other values serve the refusal
    // tests.
    orvaHsvLut3D_t record(uint32_t opH = ORVA_OP_ADD, uint32_t opS = ORVA_OP_MULTIPLY,
                          uint32_t opV = ORVA_OP_MULTIPLY) {
        return orvaHsvLut3D_t{dims[0], dims[1], dims[2], static_cast<orvaColorSaturationOperationType_t>(opH),
                              static_cast<orvaColorSaturationOperationType_t>(opS),
                              static_cast<orvaColorSaturationOperationType_t>(opV), t[0].data(), t[1].data(),
                              t[2].data()};
    }
};

// Blending equal nodes gives the same value at any coordinate, so results from these tables do not
// depend on how the lookup is placed. Offset 0 with factors 1 and 1 is the identity.
HsvTables constantTables(int dh, int ds, int dv, float hue, float sat, float val) {
    HsvTables h{{dh, ds, dv}, {}};
    const size_t n = size_t(dh) * ds * dv;
    h.t[0].assign(n, hue);
    h.t[1].assign(n, sat);
    h.t[2].assign(n, val);
    return h;
}

// dh and ds must be at least 2 because of the divisions by dh - 1 and ds - 1; dv may be 1, in
// which case q stays 0. All three functions repeat after one turn of u, so the first and last hue
// nodes agree and there is no jump at red.
HsvTables smoothHsvTables(int dh, int ds, int dv) {
    HsvTables h{{dh, ds, dv}, {}};
    for (int k = 0; k < 3; ++k) h.t[k].resize(size_t(dh) * ds * dv);
    for (int a = 0; a < dh; ++a)
        for (int s = 0; s < ds; ++s)
            for (int v = 0; v < dv; ++v) {
                // For 7 x 5 x 4 tables a step in hue moves 20 entries and a step in saturation 4.
                const size_t i = (size_t(a) * ds + s) * dv + v;
                const double u = double(a) / (dh - 1), p = double(s) / (ds - 1), q = dv > 1 ? double(v) / (dv - 1) : 0;
                // The offset reaches 45 degrees either way at full saturation, so some hues cross
                // 0 or 360 and need wrapping.
                h.t[0][i] = float(30 * std::sin(2 * M_PI * u) * (0.5 + p));
                // Factors run from 0.6 to 1.4, so a strongly saturated pixel can exceed 1 and
                // reach the clamp.
                h.t[1][i] = float(1 + 0.4 * std::cos(2 * M_PI * (u + q)));
                h.t[2][i] = float(0.7 + 0.5 * p * q + 0.1 * std::sin(2 * M_PI * u));
            }
    return h;
}

// The filter's result for one pixel: OpenCV's float RGB -> HSV, the table
// applied at (H (dimH - 1) / 360, S (dimS - 1), V (dimV - 1)), the hue
// added and wrapped, saturation and value multiplied and clamped, OpenCV's
// HSV -> RGB.
Pixel hsvReference(const Pixel& in, uint32_t bits, HsvTables& tabs) {
    // The divisor is 65536 for 16 bits, not 65535, so white enters as slightly less than 1. The
    // way back uses the same scale, which lets the identity return each code.
    const float scale = float(1u << bits);
    cv::Mat rgb(1, 1, CV_32FC3, cv::Scalar(in.c[0] / scale, in.c[1] / scale, in.c[2] / scale)), hsv, back;
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    const cv::Vec3f v = hsv.at<cv::Vec3f>(0, 0);
    // Table axes, fastest first: value, saturation, hue.
    const int dims[3] = {tabs.dims[2], tabs.dims[1], tabs.dims[0]};
    // Hue 180 with 7 hue nodes gives 180 * 6 / 360 = 3, the middle node; the last node stands for
    // 360. A single value node always takes coordinate 0.
    const double c[3] = {tabs.dims[2] > 1 ? v[2] * (tabs.dims[2] - 1.0) : 0.0, v[1] * (tabs.dims[1] - 1.0),
                         v[0] * (tabs.dims[0] - 1.0) / 360.0};
    double h2 = v[0] + trilinear(tabs.t[0], dims, c);
    // floor handles both directions: 540 becomes 180, and -1e-5 becomes 360 - 1e-5. The latter
    // rounds to 360 as a float, which is red again.
    h2 -= 360.0 * std::floor(h2 / 360.0);
    const double s2 = std::min(1.0, std::max(0.0, v[1] * trilinear(tabs.t[1], dims, c)));
    const double v2 = std::min(1.0, std::max(0.0, v[2] * trilinear(tabs.t[2], dims, c)));
    hsv.at<cv::Vec3f>(0, 0) = cv::Vec3f(float(h2), float(s2), float(v2));
    cv::cvtColor(hsv, back, cv::COLOR_HSV2RGB);
    const cv::Vec3f o = back.at<cv::Vec3f>(0, 0);
    const uint32_t maxCode = (1u << bits) - 1;
    // A channel of exactly 1.0 scales to 65536, and code() brings it back to 65535.
    return {{code(o[0] * scale, maxCode), code(o[1] * scale, maxCode), code(o[2] * scale, maxCode)}};
}

// The random pixels are compared with hsvReference, and the probe with a result worked out by
// hand, so a mistake shared by the filter and the reference would still be noticed.
TEST_F(Lut3dTest, HsvTablesMatchOpenCvConversions) {
    struct Case {
        const char* what;
        std::function<HsvTables()> tables;
        Pixel probe, want;  // one pixel with its known result (16 bits), or want.c[0] > 65535 for none
    };
    // Lies above every 16-bit code, so it cannot be mistaken for a real expected value.
    constexpr uint32_t kNone = 1u << 20;
    const Case cases[] = {
        {"identity 2x2x2", [] { return constantTables(2, 2, 2, 0, 1, 1); }, {{1234, 40000, 65535}}, {{1234, 40000, 65535}}},
        {"hue turned by 180", [] { return constantTables(2, 2, 2, 180, 1, 1); }, {{65535, 0, 0}}, {{0, 65535, 65535}}},
        {"flat: one value node halves the value", [] { return constantTables(3, 2, 1, 0, 1, 0.5f); },
         {{65534, 32768, 0}}, {{32767, 16384, 0}}},
        {"red turned back by 1e-5 degrees stays red", [] { return constantTables(2, 2, 2, -1e-5f, 1, 1); },
         {{65535, 0, 0}}, {{65535, 0, 0}}},
        {"smooth tables", [] { return smoothHsvTables(7, 5, 4); }, {{0, 0, 0}}, {{kNone, 0, 0}}},
        {"smooth flat tables", [] { return smoothHsvTables(9, 3, 1); }, {{0, 0, 0}}, {{kNone, 0, 0}}},
    };
    // The tolerance below is a single code, with no allowance for weights in steps of 1/256.
    gpurt::control::setFixedPointFilterWeights(false);
    for (const Case& c : cases)
        for (uint32_t format : {13u, 14u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", format " << format);
            const uint32_t bits = format == 13 ? 12 : 16;
            HsvTables tabs = c.tables();
            orvaHsvLut3D_t rec = tabs.record();
            std::vector<Pixel> px = randomPixels(400, bits, 11);
            // The probe is given in 16-bit codes, so only format 14 gets it. It goes last, where
            // the check after the loop looks for it.
            if (format == 14) px.push_back(c.probe);
            const uint32_t w = 21, h = uint32_t((px.size() + w - 1) / w);
            orvatest::OwnedSurface src(format, w, h);
            filtertest::Filter f(ORVA_HSV_LUT_3D, &rec, w, h, src.handle());
            ASSERT_EQ(f.status, ORVA_OK);
            writePixels(src.surface, px, w, h);
            ASSERT_EQ(f.transform(nullptr, w, h), ORVA_OK);
            const std::vector<uint8_t> out = surfaceBytes(*f.dst);
            for (size_t i = 0; i < px.size(); ++i) {
                // With constant tables a wrong hue hardly moves a nearly grey pixel, so those stay
                // in the comparison. Where the factors vary with hue, it would pick another value
                // factor and change the brightness.
                if (c.want.c[0] == kNone && nearlyGrey(px[i], bits)) continue;  // tables varying with hue
                const Pixel want = hsvReference(px[i], bits, tabs);
                const Pixel got = pixelAt(*f.dst, out, uint32_t(i % w), uint32_t(i / w));
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(double(got.c[ch]), double(want.c[ch]), 1.0)
                        << "pixel (" << px[i].c[0] << ", " << px[i].c[1] << ", " << px[i].c[2] << "), channel " << ch;
            }
            if (format == 14 && c.want.c[0] != kNone) {
                const Pixel got = pixelAt(*f.dst, out, uint32_t((px.size() - 1) % w), uint32_t((px.size() - 1) / w));
                for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(double(got.c[ch]), double(c.want.c[ch]), 1.0) << ch;
            }
        }
}

// ------------------------------------------------------------ life cycle

TEST_F(Lut3dTest, WithoutTablesTheDestinationDescribesTheSource) {
    HsvTables tabs = constantTables(2, 2, 2, 180, 1, 1);
    orvaHsvLut3D_t noTables = tabs.record();
    // Only the pointers are cleared; dimensions and operations stay valid, so the missing tables
    // alone cause the pass-through.
    noTables.lutH = noTables.lutS = noTables.lutV = nullptr;
    orvaHsvLut3D_t withTables = tabs.record();
    orvaHsvLut3D_t zeroDim = tabs.record();
    zeroDim.dimV = 0;
    orvatest::OwnedSurface src(14, 8, 4);
    filtertest::Filter f(ORVA_HSV_LUT_3D, &noTables, 8, 4, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    // Taken before the first transform, because the pass-through steps make f.dst describe the
    // source's memory instead.
    uint8_t* own = f.dst->data();
    writePixels(src.surface, {{{65535, 0, 0}}}, 8, 4);
    // Green tells the two outcomes apart: 0 in the red source pixel, 65535 once the hue is turned
    // by 180.
    const auto firstPixel = [&] { return pixelAt(*f.dst, surfaceBytes(*f.dst), 0, 0).c[1]; };
    struct Step {
        const char* what;
        const orvaHsvLut3D_t* record;
        bool aliased;  // the destination describes the source's memory
    };
    // The steps share one filter and depend on their order. A null record means whatever the
    // filter holds: nothing in the first step, the arrived tables in the fourth. The last step
    // shows that the zero dimension did not discard them.
    const Step steps[] = {
        {"no tables yet", nullptr, true},           {"a record without tables", &noTables, true},
        {"tables arrive", &withTables, false},      {"kept tables", nullptr, false},
        {"a zero dimension for one call", &zeroDim, true}, {"the tables again", nullptr, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(f.transform(s.record, 8, 4), ORVA_OK);
        EXPECT_EQ(f.dst->data(), s.aliased ? src.surface.data() : own);
        EXPECT_EQ(f.dst->width, 8u);
        EXPECT_EQ(firstPixel(), s.aliased ? 0u : 65535u);  // red, or turned to cyan
    }
}

struct Lut3dStep {
    const char* record;  // key into the records of the scenario, or "" for none
    orvaStatus_t want;
    const char* trace;  // a line the call traces, or null
};

TEST_F(Lut3dTest, RefusalsAndTheirTraceLines) {
    // t844 and t448 both hold 128 nodes, but t448 has 8 value nodes where t844 has 4, so a
    // comparison of total counts alone would let it through. t10 is larger in every dimension than
    // t8.
    HsvTables t8 = constantTables(8, 8, 8, 0, 1, 1), t10 = constantTables(10, 10, 10, 0, 1, 1);
    HsvTables t844 = constantTables(8, 4, 4, 0, 1, 1), t448 = constantTables(4, 4, 8, 0, 1, 1);
    HsvTables t212 = constantTables(2, 1, 2, 0, 1, 1), t222 = constantTables(2, 2, 2, 0, 1, 1);
    struct Scenario {
        const char* what;
        orvaHsvLut3D_t create;
        orvaStatus_t created;
        const char* createTrace;
        std::vector<std::pair<const orvaHsvLut3D_t*, std::pair<orvaStatus_t, const char*>>> steps;
    };
    orvaHsvLut3D_t addS = t8.record(ORVA_OP_ADD, ORVA_OP_ADD);
    orvaHsvLut3D_t big = t10.record(), wide = t448.record(), thin = t212.record(), square = t222.record();
    orvaHsvLut3D_t badOps = t8.record(ORVA_OP_MULTIPLY, ORVA_OP_MULTIPLY, ORVA_OP_MULTIPLY);
    orvaHsvLut3D_t zeroH = t8.record();
    zeroH.dimH = 0;
    orvaHsvLut3D_t unknownS = t8.record();  // a code a C caller may pass: printed as no name
    const uint32_t seven = 7;
    std::memcpy(&unknownS.operationS, &seven, 4);
    // Unsupported operations and a single saturation node are accepted at Create and refused at
    // the transform, while a zero dimension is refused at Create. After the one-node tables even a
    // good 2 x 2 x 2 record is refused. A null record returning ORVA_OK shows that the earlier
    // refusal left the filter usable.
    const Scenario scenarios[] = {
        {"saturation added at Create", addS, ORVA_OK, nullptr,
         {{nullptr, {ORVA_INVALID_VALUE, "Unsupported operation type"}}}},
        {"one saturation node", thin, ORVA_OK, nullptr,
         {{nullptr, {ORVA_INVALID_VALUE, "Invalide LUT size"}}, {&square, {ORVA_INVALID_VALUE, "Invalide LUT size"}}}},
        {"larger tables than the arrays", t8.record(), ORVA_OK, nullptr,
         {{&big, {ORVA_INVALID_SIZE, "New LUT size is greater than allocated memory"}}, {nullptr, {ORVA_OK, nullptr}}}},
        {"the same count, one dimension larger", t844.record(), ORVA_OK, nullptr,
         {{&wide, {ORVA_INVALID_SIZE, "New LUT size is greater than allocated memory"}},
          {nullptr, {ORVA_OK, nullptr}}}},
        {"other operations per call are refused before the copy", t8.record(), ORVA_OK, nullptr,
         {{&badOps, {ORVA_INVALID_VALUE, "Unsupported operation type"}}, {nullptr, {ORVA_OK, nullptr}}}},
        {"a zero dimension at Create", zeroH, ORVA_INVALID_SIZE, "Unsupported LUT size", {}},
        {"an unknown saturation operation", unknownS, ORVA_OK, "\t\toperationS: \n",
         {{nullptr, {ORVA_INVALID_VALUE, "Unsupported operation type"}}, {&unknownS, {ORVA_INVALID_VALUE, nullptr}}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        orvatest::OwnedSurface src(13, 6, 2);
        // Capturing starts before the filter is made, so that the lines of Create are included.
        orvatest::TraceCapture trace;
        filtertest::Filter f(ORVA_HSV_LUT_3D, &s.create, 6, 2, src.handle());
        ASSERT_EQ(f.status, s.created);
        std::vector<const char*> lines;
        if (s.createTrace) lines.push_back(s.createTrace);
        for (const auto& step : s.steps) {
            EXPECT_EQ(f.transform(step.first, 6, 2), step.second.first);
            if (step.second.second) lines.push_back(step.second.second);
        }
        const std::string text = trace.text();
        // Looks for each line anywhere in the text; order is the subject of
        // CreateAndTransformTraceTheirStepsInOrder.
        for (const char* l : lines) EXPECT_TRUE(contains(text, l)) << l;
        // The destination is looked at only after a successful Create.
        if (s.created == ORVA_OK) {
            EXPECT_EQ(f.dst->width, 6u);
        }
    }
    // A refusal at Create writes neither out-pointer.
    orvatest::OwnedSurface src(14, 4, 4);
    // Marker values that are compared and never dereferenced. They are neither null nor equal, so
    // clearing a pointer would be noticed as well as overwriting it.
    orvaImageFiltersHandle_t handle = reinterpret_cast<orvaImageFiltersHandle_t>(0x1);
    orvaDeviceSurfaceBufferHandle_t dst = reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x2);
    {
        orvatest::TraceCapture trace;
        EXPECT_EQ(orvaImageFilterCreate(&handle, ORVA_RGB_LUT_3D, nullptr, 4, 4, src.handle(), &dst), ORVA_INVALID_VALUE);
        EXPECT_TRUE(contains(trace.text(), "Static Parameters have not to be NULL"));
    }
    orvaRGBLut_3D_t zero{nullptr, nullptr, nullptr, 0};
    EXPECT_EQ(orvaImageFilterCreate(&handle, ORVA_RGB_LUT_3D, &zero, 4, 4, src.handle(), &dst), ORVA_INVALID_SIZE);
    // One check after both refusals covers the null record and the empty one.
    EXPECT_EQ(handle, reinterpret_cast<orvaImageFiltersHandle_t>(0x1));
    EXPECT_EQ(dst, reinterpret_cast<orvaDeviceSurfaceBufferHandle_t>(0x2));
}

TEST_F(Lut3dTest, CreateAndTransformTraceTheirStepsInOrder) {
    std::array<Table, 3> t;
    for (auto& x : t) x.assign(27, 100.0f);
    orvaRGBLut_3D_t rec{t[0].data(), t[1].data(), t[2].data(), 3};
    orvatest::OwnedSurface src(14, 6, 2);
    orvatest::TraceCapture trace;
    filtertest::Filter f(ORVA_RGB_LUT_3D, &rec, 6, 2, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    // Passing the record again, rather than null, makes the transform copy the tables once more;
    // the last two expected lines depend on it.
    ASSERT_EQ(f.transform(&rec, 6, 2), ORVA_OK);
    const std::string text = trace.text();
    const char* lines[] = {
        "Allocating Cuda Array 1\n", "\tavailable memory (CUDA), KB: ", "Cuda Array 1 has been Allocated\n",
        "Allocating Cuda Array 2\n", "Cuda Array 2 has been Allocated\n", "Allocating Cuda Array 3\n",
        "Cuda Array 3 has been Allocated\n", "\tcudaMalloc: SUCCESS\n", "\torvaRGBLut_3D_t:\n\t\tsize1D: 3\n",
        "\tLut3D reinit\n", "\tCopy arrays\n", "\tcudaMemcpy3DParms:\n\t\tsource pointer: 3 x 3 @ 12\n\t\tsize: 3 x 3 @ 3\n",
        "\tcudaMemcpy3D success: true\n", "\tLut3D reinit: SUCCESS\n", "\tResource init\n", "\tTexture init\n",
        "\tCreate texture objects\n", "\tCreate: SUCCESS\n", "Image filter. Transform\n", "\tsource buffer:\n",
        "\tLut3D reinit\n", "\tLut3D reinit: SUCCESS\n",
    };
    // Each search starts one character after the previous match, so a line listed twice, such as
    // the reinit line, has to occur again further on. Other lines may stand in between.
    size_t at = 0;
    for (const char* l : lines) {
        const size_t next = text.find(l, at);
        ASSERT_NE(next, std::string::npos) << "missing, or out of order: " << l << "\n" << text;
        at = next + 1;
    }
}

TEST_F(Lut3dTest, FailedCopyKeepsTheDimensionsInForce) {
    // The thin tables fit inside the 4 x 4 x 4 arrays, so the size check lets them through and the
    // refusal in the loop comes from the copy.
    HsvTables t4 = constantTables(4, 4, 4, 0, 1, 1), thin = constantTables(4, 1, 4, 0, 1, 1);
    orvaHsvLut3D_t rec = t4.record(), thinRec = thin.record();
    orvatest::OwnedSurface src(14, 4, 2);
    filtertest::Filter f(ORVA_HSV_LUT_3D, &rec, 4, 2, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    // Each table has its own copy, so this fails the first, the middle and the last; in the later
    // rounds some of the new data has already gone in.
    for (int nth : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "copy " << nth << " fails");
        orvatest::TraceCapture trace;
        gpurt::control::failCall(gpurt::control::Call::Memcpy3D, nth, gpurt::ErrorInvalidValue);
        EXPECT_EQ(f.transform(&thinRec, 4, 2), ORVA_INVALID_SIZE);
        EXPECT_TRUE(contains(trace.text(), "Cuda Array copy failed"));
        // The dimensions in force are still 4 x 4 x 4: one saturation node
        // would be refused here.
        EXPECT_EQ(f.transform(nullptr, 4, 2), ORVA_OK);
    }
    // The same record copied in does take effect.
    EXPECT_EQ(f.transform(&thinRec, 4, 2), ORVA_OK);
    // Now one saturation node is in force, and the next call is refused for it. This confirms that
    // the null calls in the loop would have revealed a change of dimensions.
    EXPECT_EQ(f.transform(nullptr, 4, 2), ORVA_INVALID_VALUE);
}

// Every case stops Create at a different depth and expects the resources made up to then to be
// released.
TEST_F(Lut3dTest, InjectedFailuresAtCreateLeaveNothing) {
    struct Case {
        gpurt::control::Call call;
        int nth;
        orvaStatus_t want;
        const char* trace;
    };
    using gpurt::control::Call;
    // A later nth leaves more to undo: when the third texture object fails, three arrays and two
    // texture objects already exist.
    const Case cases[] = {
        {Call::Malloc3DArray, 1, ORVA_INSUFFICIENT_DEVICE_MEMORY, "Cuda Array allocation failed"},
        {Call::Malloc3DArray, 3, ORVA_INSUFFICIENT_DEVICE_MEMORY, "Cuda Array allocation failed"},
        {Call::Memcpy3D, 2, ORVA_INVALID_SIZE, "Cuda Array copy failed"},
        {Call::CreateTextureObject, 1, ORVA_INVALID_SIZE, "Texture init failed"},
        {Call::CreateTextureObject, 3, ORVA_INVALID_SIZE, "Texture init failed"},
        {Call::Malloc, 1, ORVA_INSUFFICIENT_DEVICE_MEMORY, nullptr},
    };
    HsvTables tabs = constantTables(3, 3, 3, 0, 1, 1);
    orvaHsvLut3D_t rec = tabs.record();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "call " << int(c.call) << ", nth " << c.nth);
        orvatest::OwnedSurface src(13, 10, 3);
        orvatest::TraceCapture trace;
        gpurt::control::failCall(c.call, c.nth, gpurt::ErrorMemoryAllocation);
        filtertest::Filter f(ORVA_HSV_LUT_3D, &rec, 10, 3, src.handle());
        EXPECT_EQ(f.status, c.want);
        if (c.trace) {
            EXPECT_TRUE(contains(trace.text(), c.trace));
        }
        // Counted while `f` is still in scope, so the release has to happen inside the failed
        // Create and not in the fixture's destructor.
        EXPECT_EQ(gpurt::control::liveArrays(), 0u);
        EXPECT_EQ(gpurt::control::liveTextureObjects(), 0u);
        // Resets the injection so that it cannot carry over into the next case.
        gpurt::control::failCall(c.call, 0, gpurt::Success);
    }
}

TEST_F(Lut3dTest, AllocatedMemoryIsTheImageAndLaunchFailureIsTraced) {
    HsvTables tabs = constantTables(2, 2, 2, 0, 1, 1);
    orvaHsvLut3D_t rec = tabs.record();
    // The source is 33 x 5 while the filter is created for 40 x 8; the size expected below follows
    // the source.
    orvatest::OwnedSurface src(14, 33, 5);
    filtertest::Filter f(ORVA_HSV_LUT_3D, &rec, 40, 8, src.handle());
    ASSERT_EQ(f.status, ORVA_OK);
    unsigned bytes = 0;
    ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(f.handle, &bytes), ORVA_OK);
    // A row of 33 two-byte samples takes 66 bytes, 68 when rounded up to a multiple of 4. Three
    // planes of 5 rows make 1020 bytes, which round up to 1024.
    EXPECT_EQ(bytes, (3u * 68 * 5 + 127) / 128 * 128);  // the arrays are not counted
    EXPECT_EQ(gpurt::control::liveArrays(), 3u);
    EXPECT_EQ(gpurt::control::liveTextureObjects(), 3u);
    orvatest::TraceCapture trace;
    // Set after Create has succeeded, so that the failure meets the launch made by the transform.
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "GPULut3D (3D mode)");
    EXPECT_EQ(f.transform(nullptr, 33, 5), ORVA_INTERNAL_ERROR);
    EXPECT_TRUE(contains(trace.text(), "\tGPULut3D (3D mode) failure: "));
}

}  // namespace
