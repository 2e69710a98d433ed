// The exported decoder calls: creation, the checks of a decode and the
// state a decode keeps.
#include "core/frame.h"
#include "jpeg_decoder/test_jpeg_decoder_fixture.h"
#include "jpegdecoder.h"
#include "jpegtables.h"

namespace jpegdec {
namespace {

TEST_F(DecoderTest, CreateRefusals) {
    orvaJpegDecoderHandle_t h = nullptr;
    orvaDeviceSurfaceBufferHandle_t dst = nullptr;
    EXPECT_EQ(orvaJpegDecoderCreate(&h, ORVA_BGR8, 64, 64, false, &dst), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(orvaJpegDecoderCreate(&h, ORVA_I16, 64, 64, false, &dst), ORVA_UNSUPPORTED_SURFACE);
    EXPECT_EQ(orvaJpegDecoderCreate(&h, ORVA_RGB8, 63, 100, false, &dst), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaJpegDecoderCreate(&h, ORVA_RGB8, 65536, 64, false, &dst), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaJpegDecoderCreate(&h, ORVA_I8, 0, 64, false, &dst), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaJpegDecoderCreate(&h, ORVA_I8, 64, 64, false, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaJpegDecoderCreate(nullptr, ORVA_I8, 64, 64, false, &dst), ORVA_INVALID_VALUE);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(dst, nullptr);
}

TEST_F(DecoderTest, CreateReportsTheWarmupSizeAndMemory) {
    for (uint32_t fmt : {0u, 5u, 10u, 11u, 12u}) {
        Decoder d(fmt, 100, 80);
        ASSERT_EQ(d.status, ORVA_OK) << fmt;
        EXPECT_EQ(d.dst->width, 64u);
        EXPECT_EQ(d.dst->height, 64u);
        EXPECT_EQ(d.dst->surfaceFmt, fmt);
        EXPECT_EQ(d.dst->maxWidth, 100u);
        uint32_t bytes = 0;
        EXPECT_EQ(orvaJpegDecoderGetAllocatedGpuMemorySize(d.h, &bytes), ORVA_OK);
        EXPECT_GT(bytes, 0u);
        // The warm-up images: flat blocks of the DC steps written into them.
        const std::vector<uint8_t> px = d.pixels();
        EXPECT_EQ(px.size(), size_t(64) * 64 * pixelBytes(fmt));
    }
}

struct Stream {
    std::vector<uint8_t> file;
    orvaJfifInfo_t info;
};
Stream stream(uint32_t fmt, uint32_t w, uint32_t h, uint32_t restart, bool optimize = false) {
    EncodeParams p;
    p.jpegFmt = fmt;
    p.w = w;
    p.h = h;
    p.restart = restart;
    p.optimize = optimize;
    Stream s;
    s.file = libjpegEncode(p);
    EXPECT_EQ(jfif::parseFile(s.file.data(), s.file.size(), &s.info), ORVA_OK);
    return s;
}

TEST_F(DecoderTest, DecodeRefusals) {
    Stream colour = stream(ORVA_JPEG_420, 100, 60, 4);
    Stream gray = stream(ORVA_JPEG_GRAYSCALE, 100, 60, 4);
    Decoder rgb(ORVA_RGB8, 128, 64), i8(ORVA_I8, 128, 64);
    ASSERT_EQ(rgb.decode(colour.info), ORVA_OK);
    EXPECT_EQ(rgb.dst->width, 100u);
    EXPECT_EQ(rgb.dst->height, 60u);
    EXPECT_EQ(rgb.dst->pitch, 300u);
    ASSERT_EQ(i8.decode(gray.info), ORVA_OK);
    EXPECT_EQ(i8.dst->pitch, 100u);

    // Streams of the other kind.
    EXPECT_EQ(rgb.decode(gray.info), ORVA_UNAPPLICABLE_OPERATION);
    for (uint32_t fmt : {10u, 11u, 12u}) {
        Decoder d(fmt, 128, 64);
        EXPECT_EQ(d.decode(gray.info), ORVA_UNAPPLICABLE_OPERATION) << fmt;
    }
    orvaJfifInfo_t r = colour.info;
    r.jpegFmt = ORVA_JPEG_444;
    EXPECT_EQ(i8.decode(r), ORVA_UNAPPLICABLE_OPERATION);

    struct Bad {
        const char* what;
        void (*edit)(orvaJfifInfo_t&);
        orvaStatus_t status;
    };
    const Bad bads[] = {
        {"JPEG format 4", [](orvaJfifInfo_t& i) { i.jpegFmt = 4; }, ORVA_INVALID_VALUE},
        {"JPEG format 0x100", [](orvaJfifInfo_t& i) { i.jpegFmt = 0x100; }, ORVA_INVALID_VALUE},
        {"width 0", [](orvaJfifInfo_t& i) { i.width = 0; }, ORVA_INVALID_SIZE},
        {"height 0", [](orvaJfifInfo_t& i) { i.height = 0; }, ORVA_INVALID_SIZE},
        {"wider than the maximum", [](orvaJfifInfo_t& i) { i.width = 129; }, ORVA_INVALID_SIZE},
        {"no stream", [](orvaJfifInfo_t& i) { i.h_Bytestream = nullptr; }, ORVA_INVALID_VALUE},
        {"empty stream", [](orvaJfifInfo_t& i) { i.bytestreamSize = 0; }, ORVA_INVALID_SIZE},
        {"stream larger than the decoder holds", [](orvaJfifInfo_t& i) { i.bytestreamSize = 0xFFFFFFFFu; },
         ORVA_INVALID_SIZE},
        {"quantisation selector 4", [](orvaJfifInfo_t& i) { i.quantSelectors = 0x00010104; }, ORVA_INVALID_VALUE},
        {"DC selector 2", [](orvaJfifInfo_t& i) { i.dcSelectors = 0x00020100; }, ORVA_INVALID_VALUE},
        {"AC selector 0xFF", [](orvaJfifInfo_t& i) { i.acSelectors = 0x00FF0100; }, ORVA_INVALID_VALUE},
        {"component order repeats", [](orvaJfifInfo_t& i) { i.componentOrder = 0x00010100; }, ORVA_INVALID_VALUE},
        {"component order 3", [](orvaJfifInfo_t& i) { i.componentOrder = 0x00030100; }, ORVA_INVALID_VALUE},
        {"three 1-bit codes", [](orvaJfifInfo_t& i) { i.huffmanTables[2].bits[0] = 3; }, ORVA_INVALID_TABLE},
        {"more than 256 codes",
         [](orvaJfifInfo_t& i) {
             std::memset(i.huffmanTables[3].bits, 0, 16);
             i.huffmanTables[3].bits[14] = 2;
             i.huffmanTables[3].bits[15] = 255;
         },
         ORVA_INVALID_TABLE},
    };
    for (const Bad& b : bads) {
        orvaJfifInfo_t i = colour.info;
        b.edit(i);
        EXPECT_EQ(rgb.decode(i), b.status) << b.what;
        // The same refusal again (a failed table set is not cached).
        EXPECT_EQ(rgb.decode(i), b.status) << b.what;
    }
    EXPECT_EQ(rgb.decode(colour.info), ORVA_OK);
    EXPECT_EQ(orvaJpegDecode(rgb.h, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaJpegDecode(nullptr, &colour.info), ORVA_INVALID_HANDLE);
}

TEST_F(DecoderTest, RestartIntervalsAndTheRecord) {
    // 16 MCUs with a restart interval of 20: one segment.
    Stream s = stream(ORVA_JPEG_420, 64, 64, 20);
    Decoder d(ORVA_RGB8, 64, 64, true);
    EXPECT_EQ(d.decode(s.info), ORVA_OK);
    const std::vector<uint8_t> ref = referenceDecode(s.file, JCS_RGB);
    EXPECT_LE(maxAbsDiff(d.pixels(), ref), 3);
    // The separator path leaves the caller's record as it was.
    for (uint32_t ri : {0u, 2000u}) {
        Stream t = stream(ORVA_JPEG_420, 128, 64, ri);
        Decoder e(ORVA_RGB8, 128, 64, true);
        const orvaJfifInfo_t before = t.info;
        EXPECT_EQ(e.decode(t.info), ORVA_OK);
        EXPECT_EQ(std::memcmp(&before, &t.info, sizeof(before)), 0) << ri;
    }
}

// Invalid codes in one segment: 12 with the check flag; without it the
// decode completes and the other segments decode as they are.
TEST_F(DecoderTest, CheckFlagReportsCorruptSegments) {
    Stream s = stream(ORVA_JPEG_420, 64, 64, 2);
    std::vector<uint8_t> bad(s.info.h_Bytestream, s.info.h_Bytestream + s.info.bytestreamSize);
    // The data of the third segment becomes all-ones codes (FF 00 pairs).
    size_t markers = 0, i = 0;
    for (; i + 1 < bad.size() && markers < 2; ++i)
        if (bad[i] == 0xFF && bad[i + 1] >= 0xD0 && bad[i + 1] <= 0xD7) ++markers, ++i;
    for (size_t k = i + 1; k + 1 < bad.size() && !(bad[k] == 0xFF && bad[k + 1] != 0x00); k += 2) {
        bad[k] = 0xFF;
        bad[k + 1] = 0x00;
    }
    orvaJfifInfo_t info = s.info;
    info.h_Bytestream = bad.data();
    Decoder checked(ORVA_RGB8, 64, 64, true), unchecked(ORVA_RGB8, 64, 64, false);
    EXPECT_EQ(checked.decode(info), ORVA_BITSTREAM_CORRUPT);
    EXPECT_EQ(unchecked.decode(info), ORVA_OK);
    // Fewer markers than segments (the last restart marker removed).
    std::vector<uint8_t> fewer(s.info.h_Bytestream, s.info.h_Bytestream + s.info.bytestreamSize);
    for (size_t k = fewer.size() - 3; k > 0; --k)
        if (fewer[k] == 0xFF && fewer[k + 1] >= 0xD0 && fewer[k + 1] <= 0xD7) {
            fewer.erase(fewer.begin() + k, fewer.begin() + k + 2);
            break;
        }
    info.h_Bytestream = fewer.data();
    info.bytestreamSize = static_cast<uint32_t>(fewer.size());
    EXPECT_EQ(checked.decode(info), ORVA_BITSTREAM_CORRUPT);
    EXPECT_EQ(unchecked.decode(info), ORVA_OK);
}

// The stream's own selectors on both paths: a gray stream coded with tables 1.
TEST_F(DecoderTest, SelectorsChooseTheTables) {
    for (uint32_t ri : {0u, 4u}) {
        Stream s = stream(ORVA_JPEG_GRAYSCALE, 100, 60, ri);
        Decoder d(ORVA_I8, 100, 64, true);
        ASSERT_EQ(d.decode(s.info), ORVA_OK);
        const std::vector<uint8_t> expect = d.pixels();
        orvaJfifInfo_t moved = s.info;
        moved.huffmanTables[1] = s.info.huffmanTables[0];
        moved.huffmanTables[3] = s.info.huffmanTables[2];
        std::memset(&moved.huffmanTables[0], 0, sizeof(moved.huffmanTables[0]));
        std::memset(&moved.huffmanTables[2], 0, sizeof(moved.huffmanTables[2]));
        moved.dcSelectors = moved.acSelectors = 1;
        moved.quantTables[2][0] = 0;  // unused tables do not matter
        ASSERT_EQ(d.decode(moved), ORVA_OK) << ri;
        EXPECT_EQ(d.pixels(), expect) << ri;
    }
}

TEST_F(DecoderTest, CustomTablesAreBuiltOncePerSet) {
    Stream custom = stream(ORVA_JPEG_444, 64, 64, 8, true);
    Stream standard = stream(ORVA_JPEG_444, 64, 64, 8, false);
    orvaJfifInfo_t std4 = standard.info;
    std::memcpy(std4.huffmanTables, kJpegStandardHuffmanTables, sizeof(std4.huffmanTables));
    Decoder d(ORVA_RGB8, 64, 64, true);
    IDecoder* dec = componentOf<IDecoder>(d.h);
    const uint32_t base = probeJpegDecoder(dec).customBuilds;
    ASSERT_EQ(d.decode(custom.info), ORVA_OK);
    ASSERT_EQ(d.decode(custom.info), ORVA_OK);
    EXPECT_EQ(probeJpegDecoder(dec).customBuilds, base + 1);
    ASSERT_EQ(d.decode(std4), ORVA_OK);
    ASSERT_EQ(d.decode(custom.info), ORVA_OK);
    EXPECT_EQ(probeJpegDecoder(dec).customBuilds, base + 2);
    // A decoder holding another custom set decodes a stream that needs the
    // separator as a fresh decoder does.
    Stream noMarkers = stream(ORVA_JPEG_444, 64, 64, 0, true);
    Decoder ref(ORVA_RGB8, 64, 64, true);
    EXPECT_EQ(d.decode(noMarkers.info), ORVA_OK);
    EXPECT_EQ(ref.decode(noMarkers.info), ORVA_OK);
    EXPECT_EQ(d.pixels(), ref.pixels());
}

}  // namespace
}  // namespace jpegdec
