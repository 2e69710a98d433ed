// SAM filters: per-sample black shift and gain, the matrices' strides, the
// partial records and the matrices' sizes.
#include "correction_references.h"

namespace {

using namespace corrtest;

class SamTest : public orvatest::DeviceTest {};

uint32_t r4(uint32_t n) { return (n + 3) / 4 * 4; }

// Host matrices for a w x h image in the layouts of the records: black
// shifts of 8 bits in rows of r4(w) bytes or of 16 bits in rows of r4(2w)
// bytes, gains in rows of w floats.
struct Matrices {
    uint32_t w, h;
    std::vector<int8_t> black8;
    std::vector<int16_t> black16;
    std::vector<float> gain;
    Matrices(uint32_t w_, uint32_t h_) : w(w_), h(h_), black8(r4(w_) * h_), black16(r4(2 * w_) / 2 * h_), gain(w_ * h_) {}
    int32_t black(bool wide, uint32_t x, uint32_t y) const {
        return wide ? black16[y * (r4(2 * w) / 2) + x] : black8[y * r4(w) + x];
    }
    float g(uint32_t x, uint32_t y) const { return gain[y * w + x]; }
};

Matrices randomMatrices(uint32_t w, uint32_t h, uint32_t seed) {
    Matrices m(w, h);
    std::mt19937 rng(seed);
    for (auto& b : m.black8) b = int8_t(rng());
    for (auto& b : m.black16) b = int16_t(int(rng() % 2001) - 1000);
    for (auto& g : m.gain) g = 0.5f + float(rng() % 1000) / 500.0f;
    return m;
}

// (v - b) x g + 1/2, truncated, saturated to the container, limited to S;
// a sample at S is not shifted.
uint32_t samReference(uint32_t v, uint32_t bits, bool shift, int32_t b, bool gain, float g) {
    const uint32_t S = (1u << bits) - 1;
    float f = float(v);
    if (shift && v != S) f = f - float(b);
    if (gain) f = f * g;
    f = f + 0.5f;
    const uint32_t container = bits == 8 ? 255 : 65535;
    return std::min(saturateTrunc(f, container), S);
}

struct Run {
    const HostImage& in;
    const Matrices& m;
    bool wide, shift, gain;
};

HostImage expectedImage(const Run& r, uint32_t bits) {
    HostImage out(r.in.w, r.in.h, 1);
    for (uint32_t y = 0; y < r.in.h; ++y)
        for (uint32_t x = 0; x < r.in.w; ++x)
            out.at(x, y) = uint16_t(samReference(r.in.at(x, y), bits, r.shift, r.shift ? r.m.black(r.wide, x, y) : 0,
                                                 r.gain, r.gain ? r.m.g(x, y) : 1.0f));
    return out;
}

// The record of either type over the matrices (null where not wanted).
struct SamRecord {
    orvaMad_t mad{};
    orvaMad16_t mad16{};
    SamRecord(Matrices& m, bool wide, bool shift, bool gain) {
        mad.blackShiftMatrix = shift ? m.black8.data() : nullptr;
        mad.correctionMatrix = gain ? m.gain.data() : nullptr;
        mad16.blackShiftMatrix = shift ? m.black16.data() : nullptr;
        mad16.correctionMatrix = mad.correctionMatrix;
        (void)wide;
    }
    const void* of(bool wide) const { return wide ? static_cast<const void*>(&mad16) : &mad; }
};

struct SampleCase {
    orvaImageFilterType_t type;
    uint32_t format;
    uint16_t v;
    int32_t black;  // 0: no black-shift matrix
    float gain;     // 0: no correction matrix
    uint16_t out;
};

TEST_F(SamTest, SampleCases) {
    const SampleCase cases[] = {
        {ORVA_SAM, ORVA_I8, 100, 3, 1.5f, 146},     {ORVA_SAM, ORVA_I8, 100, -5, 1.0f, 105},
        {ORVA_SAM, ORVA_I8, 255, 10, 0.5f, 128},    // a saturated sample is not shifted
        {ORVA_SAM, ORVA_I8, 10, 20, 0, 0},          {ORVA_SAM, ORVA_I8, 250, -20, 0, 255},
        {ORVA_SAM16, ORVA_I12, 4095, 0, 1.2f, 4095}, {ORVA_SAM16, ORVA_I12, 1000, 100, 2.0f, 1800},
        {ORVA_SAM16, ORVA_I12, 4095, 300, 0, 4095}, {ORVA_SAM16, ORVA_I12, 4096, 300, 0, 3796},  // above S: shifted
        {ORVA_SAM16, ORVA_I16, 100, -1000, 0, 1100}, {ORVA_SAM, ORVA_I16, 60000, 0, 2.0f, 65535},
        {ORVA_SAM, ORVA_I10, 1000, 0, 1.5f, 1023},  {ORVA_SAM, ORVA_I14, 700, -100, 0.5f, 400},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " format " << c.format << " v " << c.v);
        const uint32_t w = 10, h = 3;
        Matrices m(w, h);
        std::fill(m.black8.begin(), m.black8.end(), int8_t(c.black));
        std::fill(m.black16.begin(), m.black16.end(), int16_t(c.black));
        std::fill(m.gain.begin(), m.gain.end(), c.gain);
        const bool wide = c.type == ORVA_SAM16;
        const SamRecord rec(m, wide, c.black != 0, c.gain != 0);
        Rig rig(c.type, c.format, w, h, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        ASSERT_EQ(rig.run(HostImage(w, h, 1, c.v), rec.of(wide)), ORVA_OK);
        const HostImage out = download(rig.dst(), w, h);
        EXPECT_EQ(std::count(out.s.begin(), out.s.end(), c.out), std::ptrdiff_t(w * h)) << out.s[0];
    }
}

TEST_F(SamTest, MatricesWithTheirStrides) {
    // Width 10: 8-bit shifts 12 bytes apart, 16-bit shifts 20 bytes apart,
    // gains 10 floats apart.
    for (uint32_t format : {0u, 1u, 2u, 3u, 4u})
        for (orvaImageFilterType_t type : {ORVA_SAM, ORVA_SAM16}) {
            if (type == ORVA_SAM16 && format == 0) continue;
            for (uint32_t w : {10u, 1u, 13u, 1030u}) {
                SCOPED_TRACE(testing::Message() << "format " << format << " type " << type << " width " << w);
                const uint32_t h = 11, bits = surfaceBitsPerChannel(format);
                Matrices m = randomMatrices(w, h, w + format);
                const bool wide = type == ORVA_SAM16;
                const SamRecord rec(m, wide, true, true);
                Rig rig(type, format, w + 4, h + 1, nullptr);
                ASSERT_EQ(rig.filter.status, ORVA_OK);
                const HostImage in = randomImage(w, h, 1, (1u << bits) - 1, w);
                ASSERT_EQ(rig.run(in, rec.of(wide)), ORVA_OK);
                EXPECT_EQ(download(rig.dst(), w, h).s, expectedImage({in, m, wide, true, true}, bits).s);
                expectSentinelOutsideImage(rig.dst());
            }
        }
}

TEST_F(SamTest, PartialRecordsKeepTheOtherMatrix) {
    const uint32_t w = 10, h = 4;
    Matrices m = randomMatrices(w, h, 7);
    const HostImage in = randomImage(w, h, 1, 4095, 8);
    for (orvaImageFilterType_t type : {ORVA_SAM, ORVA_SAM16}) {
        const bool wide = type == ORVA_SAM16;
        const SamRecord gainOnly(m, wide, false, true), shiftOnly(m, wide, true, false), none(m, wide, false, false);
        {
            Rig rig(type, ORVA_I12, w, h, none.of(wide));  // initialised, no matrix: a copy limited to S
            ASSERT_EQ(rig.filter.status, ORVA_OK);
            ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);
            EXPECT_EQ(download(rig.dst(), w, h).s, in.s);
            ASSERT_EQ(rig.run(in, gainOnly.of(wide)), ORVA_OK);
            EXPECT_EQ(download(rig.dst(), w, h).s, expectedImage({in, m, wide, false, true}, 12).s);
            ASSERT_EQ(rig.run(in, shiftOnly.of(wide)), ORVA_OK);
            EXPECT_EQ(download(rig.dst(), w, h).s, expectedImage({in, m, wide, true, true}, 12).s);
            ASSERT_EQ(rig.run(in, nullptr), ORVA_OK);
            EXPECT_EQ(download(rig.dst(), w, h).s, expectedImage({in, m, wide, true, true}, 12).s);
        }
        {
            // A 16-bit container above S is limited to S by the copy.
            Rig rig(type, ORVA_I10, w, h, none.of(wide));
            ASSERT_EQ(rig.filter.status, ORVA_OK);
            HostImage big(w, h, 1, 3000);
            ASSERT_EQ(rig.run(big, nullptr), ORVA_OK);
            EXPECT_EQ(download(rig.dst(), w, h).s, std::vector<uint16_t>(w * h, 1023));
        }
    }
}

TEST_F(SamTest, MatricesAreReadOnlyAtTheSizeTheyWereGivenFor) {
    Matrices big = randomMatrices(10, 4, 1), small = randomMatrices(9, 4, 2);
    const HostImage in10 = randomImage(10, 4, 1, 255, 3), in9 = randomImage(9, 4, 1, 255, 4);
    const SamRecord both(big, false, true, true), shiftOnly(small, false, true, false), bothSmall(small, false, true, true);
    Rig rig(ORVA_SAM, ORVA_I8, 10, 4, nullptr);
    ASSERT_EQ(rig.filter.status, ORVA_OK);
    ASSERT_EQ(rig.run(in10, both.of(false)), ORVA_OK);
    // The source is now 9 wide: the matrices of width 10 would be read with
    // the wrong stride.
    upload(rig.src.surface, in9);
    const auto launches = gpurt::control::launchCount();
    EXPECT_EQ(rig.filter.transform(nullptr, 9, 4), ORVA_INVALID_SIZE);
    EXPECT_EQ(rig.filter.transform(shiftOnly.of(false), 9, 4), ORVA_INVALID_SIZE);  // the gains are still of width 10
    EXPECT_EQ(gpurt::control::launchCount(), launches);
    EXPECT_EQ(rig.dst().width, 10u);
    ASSERT_EQ(rig.filter.transform(bothSmall.of(false), 9, 4), ORVA_OK);
    EXPECT_EQ(download(rig.dst(), 9, 4).s, expectedImage({in9, small, false, true, true}, 8).s);
    ASSERT_EQ(rig.filter.transform(nullptr, 9, 4), ORVA_OK);
    // Back at width 10 the matrices of width 9 do not fit.
    upload(rig.src.surface, in10);
    EXPECT_EQ(rig.filter.transform(nullptr, 10, 4), ORVA_INVALID_SIZE);
}

TEST_F(SamTest, RefusalsAndMemory) {
    for (orvaImageFilterType_t type : {ORVA_SAM, ORVA_SAM16}) {
        Rig rig(type, ORVA_I12, 6, 3, nullptr);
        ASSERT_EQ(rig.filter.status, ORVA_OK);
        upload(rig.src.surface, HostImage(6, 3, 1, 5));
        std::string text;
        {
            orvatest::TraceCapture trace("sam");
            EXPECT_EQ(rig.filter.transform(nullptr, 6, 3), ORVA_INVALID_VALUE);
            text = trace.text();
        }
        EXPECT_NE(text.find(type == ORVA_SAM ? "MAD filter is not initialized" : "MAD 16 filter is not initialized"),
                  std::string::npos);
        EXPECT_EQ(text.find("orvaMad16_t: NULL") != std::string::npos, type == ORVA_SAM16);
        // The image, the gains of 6 x 3, the shifts of 8 (type 31) or 12
        // (type 32) bytes a row.
        unsigned bytes = 0;
        ASSERT_EQ(orvaImageFiltersGetAllocatedGpuMemorySize(rig.filter.handle, &bytes), ORVA_OK);
        EXPECT_EQ(bytes, 128u + 128u + 128u);
    }
    orvatest::OwnedSurface gray8(ORVA_I8, 4, 4);
    filtertest::Filter sam16(ORVA_SAM16, nullptr, 4, 4, gray8.handle());
    EXPECT_EQ(sam16.status, ORVA_UNSUPPORTED_SURFACE);
    filtertest::Filter sam(ORVA_SAM, nullptr, 4, 4, gray8.handle());
    EXPECT_EQ(sam.status, ORVA_OK);
}

}  // namespace
