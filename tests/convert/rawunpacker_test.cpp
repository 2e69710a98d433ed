// Packed 12-bit raw unpacker through its exports.
#include "convert_fixture.h"
#include "gpurt/gpurt_control.h"

namespace {

// Reference packings, written from the layouts: XIMEA 12 is a little-endian
// bit stream (pixel i in bits 12i .. 12i + 11); POINT GRAY 12 keeps the high
// 8 bits of p0 and p1 in b0 and b2 and their low nibbles in b1.
std::vector<uint8_t> packXimea(const std::vector<uint16_t>& px) {
    // Two pixels take three bytes, so the pixel count has to be even.
    std::vector<uint8_t> out(px.size() * 3 / 2, 0);
    for (size_t i = 0; i < px.size(); ++i)
        for (unsigned bit = 0; bit < 12; ++bit)
            if (px[i] >> bit & 1) {
                // Bit 0 of pixel 1 is stream bit 12, which is bit 4 of byte 1. The middle byte
                // thus holds the top nibble of one pixel and the low nibble of the next.
                const size_t pos = 12 * i + bit;
                out[pos / 8] |= uint8_t(1u << (pos % 8));
            }
    return out;
}
std::vector<uint8_t> packPointGray(const std::vector<uint16_t>& px) {
    std::vector<uint8_t> out;
    // Reads pixels in pairs and so needs an even count. 0x321 and 0x654 become 0x32, 0x14, 0x65.
    for (size_t i = 0; i < px.size(); i += 2) {
        out.push_back(uint8_t(px[i] >> 4));
        out.push_back(uint8_t((px[i] & 0xF) << 4 | (px[i + 1] & 0xF)));
        out.push_back(uint8_t(px[i + 1] >> 4));
    }
    return out;
}

// Expects creation to succeed, unlike the splitter's wrapper. The test of create refusals
// therefore calls the export directly.
struct Unpacker {
    orvaRawUnpackerHandle_t handle = nullptr;
    orvaDeviceSurfaceBuffer* dst = nullptr;
    Unpacker(orvaRawFormat_t format, uint32_t maxWidth, uint32_t maxHeight) {
        orvaDeviceSurfaceBufferHandle_t d = nullptr;
        EXPECT_EQ(ORVA_OK, orvaRawUnpackerCreate(&handle, format, ORVA_I12, maxWidth, maxHeight, &d));
        dst = d;
    }
    ~Unpacker() { EXPECT_EQ(ORVA_OK, orvaRawUnpackerDestroy(handle)); }
};

// Builds a frame in which every pixel pair has the same three bytes. The width must be even:
// 258x17 takes 129 * 17 = 2193 triples.
std::vector<uint8_t> repeatTriple(uint8_t b0, uint8_t b1, uint8_t b2, uint32_t w, uint32_t h) {
    std::vector<uint8_t> frame;
    for (uint64_t i = 0; i < uint64_t(w) / 2 * h; ++i) frame.insert(frame.end(), {b0, b1, b2});
    return frame;
}

}  // namespace

TEST(RawUnpacker, HandMadeBytePatterns) {
    // The first two cases encode the same pixels in different bytes. In the XIMEA one, p0 is 0x21
    // plus the low nibble of 0x43 shifted up by 8, and p1 is the high nibble of 0x43 plus 0x65
    // shifted up by 4.
    struct Case {
        orvaRawFormat_t format;
        uint8_t b[3];
        uint16_t p0, p1;
    } cases[] = {
        {ORVA_RAW_XIMEA_12, {0x21, 0x43, 0x65}, 0x321, 0x654},
        {ORVA_RAW_POINT_GRAY_12, {0x32, 0x14, 0x65}, 0x321, 0x654},
        {ORVA_RAW_XIMEA_12, {0xFF, 0xFF, 0xFF}, 4095, 4095},
        {ORVA_RAW_POINT_GRAY_12, {0xFF, 0xFF, 0xFF}, 4095, 4095},
    };
    for (const Case& c : cases)
        for (uint32_t w : {2u, 258u, 1922u}) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << w);
            const uint32_t h = 17;
            Unpacker u(c.format, 2048, 32);
            const auto frame = repeatTriple(c.b[0], c.b[1], c.b[2], w, h);
            ASSERT_EQ(ORVA_OK, orvaRawUnpackerDecode(u.handle, frame.data(), w, h));
            EXPECT_EQ(w, u.dst->width);
            // The pitch follows the decoded width and not the maximum of 2048: width 258 gives 516
            // bytes.
            EXPECT_EQ(2 * w, u.dst->pitch);
            const auto out = download<uint16_t>(*u.dst);
            // Widths are even, so every row starts with p0 and the parity of the running index is
            // enough to choose the pixel.
            for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(i % 2 ? c.p1 : c.p0, out[i]) << "pixel " << i;
        }
}

TEST(RawUnpacker, RandomFramesMatchReferencePacking) {
    for (orvaRawFormat_t format : {ORVA_RAW_XIMEA_12, ORVA_RAW_POINT_GRAY_12})
        for (uint32_t w : {2u, 258u, 1922u}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " width " << w);
            const uint32_t h = 19;
            const auto px = randomSamples<uint16_t>(uint64_t(w) * h, 4095, w + format);
            const auto frame = format == ORVA_RAW_XIMEA_12 ? packXimea(px) : packPointGray(px);
            // Here the maximum equals the frame size, while the test above decodes well below its
            // maximum.
            Unpacker u(format, w, h);
            ASSERT_EQ(ORVA_OK, orvaRawUnpackerDecode(u.handle, frame.data(), w, h));
            EXPECT_EQ(px, download<uint16_t>(*u.dst));
        }
}

TEST(RawUnpacker, WritesOnlyTheDecodedRows) {
    Unpacker u(ORVA_RAW_XIMEA_12, 2048, 8);
    const uint64_t total = u.dst->imageBytes();
    // Marks the whole image memory before decoding, so that a write beyond the decoded rows can be
    // seen.
    ASSERT_EQ(gpurt::Success, gpurt::memset(u.dst->data(), 0xAB, total));
    const uint32_t w = 258, h = 5;
    const auto px = randomSamples<uint16_t>(w * h, 4095, 7);
    const auto frame = packXimea(px);
    ASSERT_EQ(ORVA_OK, orvaRawUnpackerDecode(u.handle, frame.data(), w, h));
    EXPECT_EQ(px, download<uint16_t>(*u.dst));
    // Reads the full allocation, since download() covers only the current 258x5.
    std::vector<uint8_t> all(total);
    ASSERT_EQ(gpurt::Success, gpurt::memcpy(all.data(), u.dst->data(), total, gpurt::MemcpyDeviceToHost));
    // The decoded rows lie back to back at 516 bytes each, so from byte 5 * 516 = 2580 on the
    // marker must be intact.
    for (uint64_t i = uint64_t(2) * w * h; i < total; ++i) ASSERT_EQ(0xAB, all[i]) << "byte " << i;
}

TEST(RawUnpacker, CreateRefusals) {
    // The formats are plain integers, cast at the call, so that a case can also pass a value such
    // as raw format 2, which is to be refused. An odd maximum width is refused too, and 65534 is
    // still accepted.
    struct Case {
        uint32_t raw, surface, maxWidth, maxHeight;
        orvaStatus_t status;
    } cases[] = {
        {2, ORVA_I12, 64, 64, ORVA_INVALID_VALUE},      {0, ORVA_I16, 64, 64, ORVA_INVALID_VALUE},
        {1, ORVA_I8, 64, 64, ORVA_INVALID_VALUE},       {0, ORVA_I12, 1001, 64, ORVA_INVALID_VALUE},
        {0, ORVA_I12, 65536, 64, ORVA_INVALID_SIZE},    {1, ORVA_I12, 64, 65536, ORVA_INVALID_SIZE},
        {0, ORVA_I12, 65534, 2, ORVA_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << " " << c.surface << " " << c.maxWidth << "x" << c.maxHeight);
        // The same byte count is expected at the end of each case: a refused creation leaves
        // nothing allocated, and an accepted one gives everything back when destroyed.
        const size_t before = gpurt::control::liveDeviceBytes();
        // A marker that is only compared, to show that a refused creation leaves the caller's
        // handle alone.
        orvaRawUnpackerHandle_t h = reinterpret_cast<orvaRawUnpackerHandle_t>(0x1234);
        orvaDeviceSurfaceBufferHandle_t d = nullptr;
        EXPECT_EQ(c.status, orvaRawUnpackerCreate(&h, orvaRawFormat_t(c.raw), orvaSurfaceFormat_t(c.surface),
                                                  c.maxWidth, c.maxHeight, &d));
        if (c.status == ORVA_OK) {
            EXPECT_EQ(ORVA_I12, d->surfaceFmt);
            EXPECT_EQ(ORVA_OK, orvaRawUnpackerDestroy(h));
        } else {
            EXPECT_EQ(reinterpret_cast<orvaRawUnpackerHandle_t>(0x1234), h);
        }
        EXPECT_EQ(before, gpurt::control::liveDeviceBytes());
    }
}

// Every refusal of Decode comes before the upload: a null host frame is not
// touched (a copy would fail with 13) and the destination keeps its size.
TEST(RawUnpacker, DecodeRefusalsHaveNoSideEffects) {
    Unpacker u(ORVA_RAW_POINT_GRAY_12, 2048, 64);
    const auto frame = repeatTriple(1, 2, 3, 100, 10);
    // Gives the destination a known size of 100x10, which the refused calls below must not change.
    ASSERT_EQ(ORVA_OK, orvaRawUnpackerDecode(u.handle, frame.data(), 100, 10));
    // Odd widths are refused as values, while zero sizes and sizes above the 2048x64 maximum are
    // refused as sizes.
    struct Case {
        uint32_t w, h;
        orvaStatus_t status;
    } cases[] = {{1921, 10, ORVA_INVALID_VALUE}, {1, 10, ORVA_INVALID_VALUE}, {0, 10, ORVA_INVALID_SIZE},
                 {100, 0, ORVA_INVALID_SIZE},    {4000, 10, ORVA_INVALID_SIZE}, {100, 65, ORVA_INVALID_SIZE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(c.status, orvaRawUnpackerDecode(u.handle, nullptr, c.w, c.h));
        EXPECT_EQ(100u, u.dst->width);
        EXPECT_EQ(10u, u.dst->height);
        EXPECT_EQ(200u, u.dst->pitch);
    }
    // With a valid size the null frame does reach the upload, and the failed copy is reported as
    // an execution failure.
    EXPECT_EQ(ORVA_EXECUTION_FAILURE, orvaRawUnpackerDecode(u.handle, nullptr, 100, 10));
    EXPECT_EQ(ORVA_INVALID_HANDLE, orvaRawUnpackerDecode(nullptr, frame.data(), 100, 10));
}

TEST(RawUnpacker, AllocatedSizeIsStagingPlusImage) {
    Unpacker u(ORVA_RAW_XIMEA_12, 2048, 1536);
    uint32_t bytes = 0;
    ASSERT_EQ(ORVA_OK, orvaRawUnpackerGetAllocatedGpuMemorySize(u.handle, &bytes));
    // A packed row of 2048 pixels takes 3072 bytes of staging, and an unpacked one 4096 bytes of
    // image.
    EXPECT_EQ(3072u * 1536 + 4096u * 1536, bytes);
    Unpacker odd(ORVA_RAW_XIMEA_12, 2, 3);  // staging pitch 4, image pitch 4: 12 + 12 bytes, each rounded to 128
    ASSERT_EQ(ORVA_OK, orvaRawUnpackerGetAllocatedGpuMemorySize(odd.handle, &bytes));
    EXPECT_EQ(256u, bytes);
}

TEST(RawUnpacker, LaunchLabel) {
    Unpacker u(ORVA_RAW_XIMEA_12, 8, 2);
    const auto frame = repeatTriple(1, 2, 3, 8, 2);
    // The failure is aimed at the unpacking launch, which comes after the upload, so the status
    // differs from that of a failed copy.
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "Raw12Unpack");
    EXPECT_EQ(ORVA_INTERNAL_ERROR, orvaRawUnpackerDecode(u.handle, frame.data(), 8, 2));
    gpurt::control::reset();
    // The same handle decodes the same frame once the injected failure is cleared.
    EXPECT_EQ(ORVA_OK, orvaRawUnpackerDecode(u.handle, frame.data(), 8, 2));
}
