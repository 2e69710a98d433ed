// One-dimensional and Bayer look-up tables: every filter instance on random
// frames and tables, the whole destination predicted from the source bytes
// by the published indexing of each type, and the 8-bit-source types also
// against OpenCV's cv::LUT.
#include <opencv2/core.hpp>

#include "lut_harness.h"

namespace {

using lutref::Record;
using luttest::LutFilter;
using luttest::sameBytes;

struct Instance {
    uint32_t type, srcFormat, dstFormat;
};
// Every class of the filter-type table: type, source format, output format.
const Instance kInstances[] = {
    {2, 0, 0},    {2, 5, 5},    {3, 5, 5},  {4, 0, 2},    {4, 5, 13},   {5, 5, 13},  {6, 0, 4},
    {6, 5, 14},   {7, 5, 14},   {9, 1, 4},  {11, 2, 0},   {11, 13, 5},  {12, 13, 5}, {13, 2, 2},
    {13, 13, 13}, {14, 13, 13}, {15, 2, 4}, {15, 13, 14}, {16, 13, 14}, {18, 3, 4},  {20, 4, 4},
    {20, 14, 14}, {21, 14, 14}, {22, 4, 0}, {22, 14, 5},  {23, 14, 5},  {25, 4, 4},  {25, 14, 14},
    {26, 14, 14}, {8, 0, 4},    {10, 1, 4}, {17, 2, 4},   {19, 3, 4},   {24, 4, 4},  {27, 4, 4},
};

struct Size {
    uint32_t w, h;
};
// Widths 1 to 3, 4k+1 to 4k+3, 1922; heights 1, 7, 9, 1081; the maximum
// size is larger, so rows are packed at the current pitch inside larger
// planes.
const Size kSizes[] = {{1, 1}, {2, 7}, {3, 9}, {5, 1}, {6, 7}, {7, 9}, {1922, 9}, {9, 1081}};

std::string caseName(const Instance& in, const Size& s) {
    return "type " + std::to_string(in.type) + " format " + std::to_string(in.srcFormat) + " " + std::to_string(s.w) +
           "x" + std::to_string(s.h);
}

// cv::LUT of the 8-bit image area through the record's tables (types 2 to 7).
cv::Mat cvReference(const Record& rec, uint32_t srcFormat, const lutref::HostImage& src, const Size& s) {
    const bool rgb = srcFormat == 5;
    cv::Mat in(int(s.h), int(s.w), rgb ? CV_8UC3 : CV_8UC1);
    for (uint32_t y = 0; y < s.h; ++y)
        std::memcpy(in.ptr(int(y)), src.bytes.data() + size_t(y) * src.pitch, s.w * (rgb ? 3 : 1));
    const int depth = rec.info.entryBytes == 1 ? CV_8U : CV_16U;
    cv::Mat lut(1, 256, CV_MAKETYPE(depth, int(rec.info.tables)));
    for (int i = 0; i < 256; ++i)
        for (uint32_t t = 0; t < rec.info.tables; ++t) {
            if (depth == CV_8U)
                lut.ptr<uint8_t>()[i * rec.info.tables + t] = uint8_t(rec.entry(t, i));
            else
                lut.ptr<uint16_t>()[i * rec.info.tables + t] = uint16_t(rec.entry(t, i));
        }
    cv::Mat out;
    cv::LUT(in, lut, out);
    return out;
}

// The destination's image area as the planes OpenCV gives (cv::split for a
// planar destination).
void expectMatchesOpenCV(const cv::Mat& ref, uint32_t dstFormat, const lutref::HostImage& dst, const Size& s,
                         const std::string& name) {
    std::vector<cv::Mat> planes;
    if (dstFormat == 13 || dstFormat == 14)
        cv::split(ref, planes);
    else
        planes.push_back(ref);
    const size_t bytes = ref.elemSize1();
    const size_t rowBytes = size_t(s.w) * bytes * (planes.size() == 1 ? ref.channels() : 1);
    for (size_t p = 0; p < planes.size(); ++p)
        for (uint32_t y = 0; y < s.h; ++y) {
            const uint8_t* got = dst.bytes.data() + p * dst.planeBytes + size_t(y) * dst.pitch;
            ASSERT_EQ(std::memcmp(got, planes[p].ptr(int(y)), rowBytes), 0) << name << " plane " << p << " row " << y;
        }
}

class LutInstances : public orvatest::DeviceTest, public ::testing::WithParamInterface<Instance> {};

TEST_P(LutInstances, WholeDestinationFollowsTheTables) {
    const Instance in = GetParam();
    uint32_t seed = 17 * in.type + in.srcFormat;
    for (const Size& s : kSizes) {
        const std::string name = caseName(in, s);
        Record rec(in.type);
        rec.randomize(++seed);
        const uint32_t pattern = 1 + seed % 4;
        if (rec.info.bayer) rec.setPattern(pattern);
        // Half the cases take the table at Create, half at the Transform.
        const bool atCreate = seed % 2 == 0;
        LutFilter f(in.type, in.srcFormat, s.w + 3, s.h + 2, atCreate ? rec.data() : nullptr);
        ASSERT_EQ(f.created, ORVA_OK) << name;
        ASSERT_EQ(f.dst->surfaceFmt, in.dstFormat) << name;
        ASSERT_EQ(f.dst->maxWidth, s.w + 3);
        ASSERT_EQ(f.dst->maxHeight, s.h + 2);
        f.fillSource(s.w, s.h, seed);
        f.fillDestination();
        ASSERT_EQ(f.transform(atCreate ? nullptr : rec.data(), s.w, s.h), ORVA_OK) << name;
        ASSERT_EQ(gpurt::deviceSynchronize(), gpurt::Success);
        EXPECT_EQ(f.dst->width, s.w);
        EXPECT_EQ(f.dst->height, s.h);

        const lutref::HostImage src = f.source();
        const lutref::HostImage dst = f.destination();
        lutref::HostImage expected = f.untouched();
        lutref::expectDestination(rec, in.srcFormat, in.dstFormat, pattern, src, s.h, expected);
        ASSERT_TRUE(sameBytes(expected, dst)) << name;
        if (in.type <= 7) expectMatchesOpenCV(cvReference(rec, in.srcFormat, src, s), in.dstFormat, dst, s, name);
    }
}

INSTANTIATE_TEST_SUITE_P(AllClasses, LutInstances, ::testing::ValuesIn(kInstances),
                         [](const ::testing::TestParamInfo<Instance>& i) {
                             return "type" + std::to_string(i.param.type) + "_format" +
                                    std::to_string(i.param.srcFormat);
                         });

// Frames of camera size, the current size the maximum (no spare rows).
class LutLargeFrames : public orvatest::DeviceTest {};

TEST_F(LutLargeFrames, FullSizeFramesFollowTheTables) {
    const Instance cases[] = {{2, 5, 5}, {3, 5, 5}, {20, 4, 4}, {14, 13, 13}, {23, 14, 5}, {24, 4, 4}};
    const Size s{1922, 1081};
    for (const Instance& in : cases) {
        const std::string name = caseName(in, s);
        Record rec(in.type);
        rec.randomize(in.type);
        if (rec.info.bayer) rec.setPattern(3);
        LutFilter f(in.type, in.srcFormat, s.w, s.h, rec.data());
        ASSERT_EQ(f.created, ORVA_OK) << name;
        f.fillSource(s.w, s.h, in.type);
        f.fillDestination();
        ASSERT_EQ(f.transform(nullptr, s.w, s.h), ORVA_OK) << name;
        lutref::HostImage expected = f.untouched();
        lutref::expectDestination(rec, in.srcFormat, in.dstFormat, 3, f.source(), s.h, expected);
        EXPECT_TRUE(sameBytes(expected, f.destination())) << name;
    }
}

// Words past a row's pitch are never written: the destination is one row
// high inside a larger surface, so the word after the pitch is unused memory.
TEST_F(LutLargeFrames, NothingPastTheDestinationPitch) {
    struct Case {
        uint32_t type, srcFormat, w;
        uint32_t firstUntouchedWord;  // of the one-row destination
    };
    const Case cases[] = {
        {6, 0, 5, 3},                       // 8 -> 16 gray: words 0 to 2 (pitch 12 bytes)
        {8, 0, 1922, 961},                  // Bayer 8 -> 16: the last source word's second output word
        {2, 5, 5, 4},                       // RGB8: pitch 16 bytes
        {2, 5, 6, 5},                       // pitch 20 bytes
        {3, 5, 9, 7},                       // pitch 28 bytes
        {3, 5, 10, 8},                      // pitch 32 bytes
        {5, 5, 9, 5},                       // RGB8 to planes: pitch 20 bytes in each plane
        {7, 5, 10, 5},     {12, 13, 5, 4},  // planes to RGB8: pitch 16 bytes
        {23, 14, 6, 5},
    };
    for (const Case& c : cases) {
        Record rec(c.type);
        rec.randomize(c.w);
        if (rec.info.bayer) rec.setPattern(1);
        LutFilter f(c.type, c.srcFormat, c.w + 40, 3, rec.data());
        ASSERT_EQ(f.created, ORVA_OK);
        f.fillSource(c.w, 1, c.w);
        f.fillDestination();
        ASSERT_EQ(f.transform(nullptr, c.w, 1), ORVA_OK);
        const lutref::HostImage dst = f.destination();
        EXPECT_EQ(dst.pitch, c.firstUntouchedWord * 4) << "type " << c.type << " width " << c.w;
        const size_t planes = (f.dst->surfaceFmt == 13 || f.dst->surfaceFmt == 14) ? 3 : 1;
        for (size_t p = 0; p < planes; ++p)
            for (size_t i = size_t(c.firstUntouchedWord) * 4; i < dst.planeBytes; ++i)
                ASSERT_EQ(dst.bytes[p * dst.planeBytes + i], luttest::kSentinel)
                    << "type " << c.type << " width " << c.w << " plane " << p << " byte " << i;
    }
}

// The worked examples of the tables: literal inputs and outputs.
TEST_F(LutLargeFrames, WorkedExamples) {
    struct Sample {
        uint32_t y, x, in, out;
    };
    struct Case {
        const char* name;
        uint32_t type, srcFormat, pattern;
        void (*fill)(Record&);
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {"LUT 16->16 with entry i = 4i maps samples to themselves up to 65531",
         20,
         4,
         0,
         [](Record& r) {
             for (uint32_t i = 0; i < 16384; ++i) r.setEntry(0, i, 4 * i);
         },
         {{0, 0, 0, 0},
          {0, 1, 1, 1},
          {0, 2, 4093, 4093},
          {1, 0, 65531, 65531},
          {1, 1, 65532, 65532},
          {1, 2, 65535, 65532}}},
        {"LUT 16->16 bayer RGGB: R 4i, G 0, B 65535",
         24,
         4,
         1,
         [](Record& r) {
             for (uint32_t i = 0; i < 16384; ++i) {
                 r.setEntry(0, i, 4 * i);
                 r.setEntry(1, i, 0);
                 r.setEntry(2, i, 65535);
             }
         },
         {{0, 0, 1001, 1001}, {0, 1, 1001, 0}, {1, 0, 7, 0}, {1, 1, 3, 65535}, {0, 2, 65535, 65532}}},
        {"LUT 12->12 indexes with the low 12 bits",
         13,
         2,
         0,
         [](Record& r) {
             for (uint32_t i = 0; i < 4096; ++i) r.setEntry(0, i, 4095 - i);
         },
         {{0, 0, 0x1005, 4090}, {0, 1, 0xF000, 4095}, {0, 2, 5, 4090}}},
        {"LUT 10->16 bayer indexes with the low 10 bits",
         10,
         1,
         2,
         [](Record& r) {
             for (uint32_t t = 0; t < 3; ++t)
                 for (uint32_t i = 0; i < 1024; ++i) r.setEntry(t, i, 1000 * t + i);
         },
         // BGGR: (0, 0) blue, (0, 1) green, (1, 1) red.
         {{0, 0, 0x0405, 2005}, {0, 1, 0xFC07, 1007}, {1, 1, 1023, 1023}}},
        {"12-bit output takes 16-bit entries unclamped",
         4,
         0,
         0,
         [](Record& r) {
             for (uint32_t i = 0; i < 256; ++i) r.setEntry(0, i, 65535 - i);
         },
         {{0, 0, 0, 65535}, {0, 1, 255, 65280}}},
    };
    for (const Case& c : cases) {
        Record rec(c.type);
        c.fill(rec);
        if (rec.info.bayer) rec.setPattern(c.pattern);
        LutFilter f(c.type, c.srcFormat, 4, 2, rec.data());
        ASSERT_EQ(f.created, ORVA_OK) << c.name;
        f.fillSource(4, 2, 1);
        for (const Sample& s : c.samples) f.setSourceSample(0, s.y, s.x, s.in);
        ASSERT_EQ(f.transform(nullptr, 4, 2), ORVA_OK) << c.name;
        const lutref::HostImage dst = f.destination();
        for (const Sample& s : c.samples)
            EXPECT_EQ(dst.sample(0, s.y, s.x), s.out)
                << c.name << ": sample " << s.in << " at (" << s.y << ", " << s.x << ")";
    }
}

// "LUT 8->12" writes its 16-bit entries unclamped; a 12-bit consumer of that
// surface indexes with the low 12 bits and stays inside its table.
TEST_F(LutLargeFrames, TwelveBitSamplesAboveRangeDownstream) {
    Record up(4), down(13), to8(11);
    for (uint32_t i = 0; i < 256; ++i) up.setEntry(0, i, 0xF000 | (i * 16));
    for (uint32_t i = 0; i < 4096; ++i) {
        down.setEntry(0, i, 4095 - i);
        to8.setEntry(0, i, i >> 4);
    }
    LutFilter a(4, 0, 8, 2, up.data());
    ASSERT_EQ(a.created, ORVA_OK);
    LutFilter b(13, 2, 8, 2, down.data());
    ASSERT_EQ(b.created, ORVA_OK);
    LutFilter c(11, 2, 8, 2, to8.data());
    ASSERT_EQ(c.created, ORVA_OK);
    a.fillSource(8, 2, 5);
    ASSERT_EQ(a.transform(nullptr, 8, 2), ORVA_OK);
    ASSERT_EQ(orvaImageFiltersChangeSrcBuffer(b.handle, a.dst), ORVA_OK);
    ASSERT_EQ(orvaImageFiltersChangeSrcBuffer(c.handle, a.dst), ORVA_OK);
    ASSERT_EQ(b.transform(nullptr, 8, 2), ORVA_OK);
    ASSERT_EQ(c.transform(nullptr, 8, 2), ORVA_OK);
    const lutref::HostImage src = a.source(), mid = a.destination(), twelve = b.destination(), eight = c.destination();
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const uint32_t s = src.sample(0, y, x);
            EXPECT_EQ(mid.sample(0, y, x), 0xF000 | (s * 16));
            EXPECT_EQ(twelve.sample(0, y, x), 4095 - s * 16);
            EXPECT_EQ(eight.sample(0, y, x), s);
        }
}

// The four Bayer patterns in one table: which of lutR, lutG, lutB each site
// of a 2 x 2 cell takes.
TEST_F(LutLargeFrames, BayerSitesOfThePatterns) {
    struct Case {
        uint32_t pattern;
        const char* sites;  // rows 0 and 1, columns 0 and 1
    };
    const Case cases[] = {{1, "RGGB"}, {2, "BGGR"}, {3, "GBRG"}, {4, "GRBG"}};
    for (uint32_t type : {8u, 17u, 19u, 24u, 27u}) {
        for (const Case& c : cases) {
            Record rec(type);
            // Table t maps every sample to 100 + t.
            for (uint32_t t = 0; t < 3; ++t)
                for (uint32_t i = 0; i < rec.info.entries; ++i) rec.setEntry(t, i, 100 + t);
            rec.setPattern(c.pattern);
            const uint32_t format = type == 8 ? 0 : type == 17 ? 2 : type == 19 ? 3 : 4;
            LutFilter f(type, format, 6, 4, rec.data());
            ASSERT_EQ(f.created, ORVA_OK);
            f.fillSource(6, 4, type);
            ASSERT_EQ(f.transform(nullptr, 6, 4), ORVA_OK);
            const lutref::HostImage dst = f.destination();
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 6; ++x) {
                    const char site = c.sites[(y & 1) * 2 + (x & 1)];
                    const uint32_t want = 100 + (site == 'R' ? 0 : site == 'G' ? 1 : 2);
                    EXPECT_EQ(dst.sample(0, y, x), want)
                        << "type " << type << " " << c.sites << " (" << y << ", " << x << ")";
                }
        }
    }
}

// An RGB8 source to planes: plane 1 and plane 2 lie one and two maximum
// plane sizes after plane 0; and planes back to RGB8.
TEST_F(LutLargeFrames, PlanarLayout) {
    LutFilter toPlanes(4, 5, 10, 6, nullptr);
    ASSERT_EQ(toPlanes.created, ORVA_OK);
    const uint64_t plane = uint64_t(toPlanes.dst->maxPitch) * toPlanes.dst->maxHeight;
    EXPECT_EQ(toPlanes.dst->maxPitch, 20u);
    EXPECT_EQ(toPlanes.dst->plane1(), toPlanes.dst->data() + plane);
    EXPECT_EQ(toPlanes.dst->plane2(), toPlanes.dst->data() + 2 * plane);
    EXPECT_EQ(toPlanes.dst->imageBytes(), 3 * plane);

    // "LUT 8->12 color" then "LUT 12->8 color" with inverse tables gives the frame back.
    Record up(5), down(12);
    for (uint32_t t = 0; t < 3; ++t) {
        for (uint32_t i = 0; i < 256; ++i) up.setEntry(t, i, 16 * i + t);
        for (uint32_t i = 0; i < 4096; ++i) down.setEntry(t, i, i / 16);
    }
    LutFilter a(5, 5, 10, 6, up.data());
    ASSERT_EQ(a.created, ORVA_OK);
    LutFilter b(12, 13, 10, 6, down.data());
    ASSERT_EQ(b.created, ORVA_OK);
    a.fillSource(7, 5, 3);
    ASSERT_EQ(a.transform(nullptr, 7, 5), ORVA_OK);
    ASSERT_EQ(orvaImageFiltersChangeSrcBuffer(b.handle, a.dst), ORVA_OK);
    ASSERT_EQ(b.transform(nullptr, 7, 5), ORVA_OK);
    const lutref::HostImage src = a.source(), planes = a.destination(), back = b.destination();
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(planes.sample(c, y, x), 16 * src.sample(0, y, 3 * x + c) + c);
                EXPECT_EQ(back.sample(0, y, 3 * x + c), src.sample(0, y, 3 * x + c));
            }
}

}  // namespace
