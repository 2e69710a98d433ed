// JPEG encoder: public record layouts, the record an encode fills in, the
// quality rule against libjpeg's own tables, edge content, asynchronous
// encodes, failures, and the worst-case stream size.
#include <cstddef>

#include "jpegencoder.h"
#include "test_jpeg_encoder_fixture.h"

using namespace jpegtest;

// Fixes the byte layout of the public records at compile time, then runs the encoder on surfaces
// filled with generated images. A typical test uploads an image, creates an encoder on the
// surface, encodes through the fixture and checks the status, the filled record and the stream.
// Correctness is judged from outside the encoder: libjpeg supplies the reference tables, and the
// finished files are read back as coefficients or pixels. Failure tests pass bad arguments or arm
// a fault in the gpurt layer before the call, and faults that may stay unused are reset so that
// they cannot reach a later encode.
static_assert(sizeof(orvaJfifInfo_t) == 1688, "orvaJfifInfo_t size");
static_assert(offsetof(orvaJfifInfo_t, jpegFmt) == 4, "");
// The pointer takes eight bytes, 16 to 24, so these offsets hold only in a 64-bit build.
static_assert(offsetof(orvaJfifInfo_t, h_Bytestream) == 16, "");
static_assert(offsetof(orvaJfifInfo_t, bytestreamSize) == 24, "");
static_assert(offsetof(orvaJfifInfo_t, height) == 32, "");
static_assert(offsetof(orvaJfifInfo_t, width) == 36, "");
static_assert(offsetof(orvaJfifInfo_t, bitsPerChannel) == 40, "");
// The tables lie back to back: 4 quantisation tables of 64 two-byte entries are 512 bytes, so the
// Huffman tables start at 60 + 512 = 572, and 4 of those at 272 bytes end at 572 + 1088 = 1660,
// where the selectors begin.
static_assert(offsetof(orvaJfifInfo_t, quantTables) == 60, "");
static_assert(offsetof(orvaJfifInfo_t, huffmanTables) == 572, "");
static_assert(offsetof(orvaJfifInfo_t, quantSelectors) == 1660, "");
static_assert(offsetof(orvaJfifInfo_t, dcSelectors) == 1664, "");
static_assert(offsetof(orvaJfifInfo_t, acSelectors) == 1668, "");
static_assert(offsetof(orvaJfifInfo_t, componentOrder) == 1672, "");
static_assert(offsetof(orvaJfifInfo_t, restartInterval) == 1680, "");
static_assert(sizeof(orvaJfifInfoAsync_t) == 1672, "orvaJfifInfoAsync_t size");
static_assert(offsetof(orvaJfifInfoAsync_t, d_Bytestream) == 8, "");
// The size has four bytes here, 16 to 20, while the synchronous record reserves eight, 24 to 32.
// The fields after it therefore sit at different offsets, and one record cannot be cast to the
// other.
static_assert(offsetof(orvaJfifInfoAsync_t, bytestreamSize) == 16, "");
static_assert(offsetof(orvaJfifInfoAsync_t, height) == 20, "");
static_assert(offsetof(orvaJfifInfoAsync_t, width) == 24, "");
static_assert(offsetof(orvaJfifInfoAsync_t, bitsPerChannel) == 28, "");
static_assert(offsetof(orvaJfifInfoAsync_t, quantTables) == 44, "");
static_assert(offsetof(orvaJfifInfoAsync_t, huffmanTables) == 556, "");
static_assert(offsetof(orvaJfifInfoAsync_t, quantSelectors) == 1644, "");
static_assert(offsetof(orvaJfifInfoAsync_t, componentOrder) == 1656, "");
static_assert(offsetof(orvaJfifInfoAsync_t, restartInterval) == 1664, "");
static_assert(sizeof(orvaJpegQuantState_t) == 512, "orvaJpegQuantState_t size");
// 16 code-length counts followed by room for 256 symbols.
static_assert(sizeof(orvaJpegHuffmanTable_t) == 272, "Huffman table record size");
static_assert(sizeof(orvaJpegFormat_t) == 4, "u32 enumeration");

namespace {

// libjpeg's compressor as the oracle of the quality rule and the standard tables.
struct LibjpegDefaults {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    LibjpegDefaults() {
        // The error manager must be in place before jpeg_create_compress, which reports its own
        // failures through it. The pointer refers to a member of this object, so a copy would
        // still point into the original.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        // jpeg_set_defaults derives its settings from the input colour space, so this has to come
        // first. RGB input makes it set up a luma and a chroma table of each kind.
        cinfo.in_color_space = JCS_RGB;
        cinfo.input_components = 3;
        jpeg_set_defaults(&cinfo);
    }
    ~LibjpegDefaults() { jpeg_destroy_compress(&cinfo); }
};

// Maps a zigzag position to its row-major index in the 8 x 8 block. Position 2 gives 8, which is
// row 1, column 0. The encoder's record lists quantisation values in zigzag order and libjpeg
// keeps them row-major, so comparisons go through this table.
const uint8_t kNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                              12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                              35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                              58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

using JpegEncoder = JpegEncoderTest;

TEST_F(JpegEncoder, RecordOfColourAndGraySources) {
    struct {
        // Read from the low byte up, the selectors 0x00010100 give table 0 to the first component
        // and table 1 to the other two, and the order 0x00020100 lists components 0, 1, 2. Gray
        // has a single component, so both are 0.
        uint32_t fmt, jpegFmt, interval, selectors, order;
    } cases[] = {{ORVA_RGB8, ORVA_JPEG_444, 10, 0x00010100u, 0x00020100u},
                 {ORVA_RGB8, ORVA_JPEG_422, 8, 0x00010100u, 0x00020100u},
                 {ORVA_RGB12_PLANAR, ORVA_JPEG_420, 5, 0x00010100u, 0x00020100u},
                 {ORVA_I8, ORVA_JPEG_GRAYSCALE, 32, 0, 0},
                 {ORVA_I12, ORVA_JPEG_GRAYSCALE, 32, 0, 0}};
    LibjpegDefaults lj;
    for (auto& c : cases) {
        Surface s(40, 24, c.fmt);
        s.upload(makeImage(c.fmt, 40, 24));
        Encoder enc(s);
        ASSERT_EQ(enc.status, ORVA_OK);
        Encoded e = encode(enc.h, 40, 24, c.jpegFmt, 75);
        ASSERT_EQ(e.status, ORVA_OK);
        // The interval is as many whole MCUs as fit in 32 blocks: 32 / 3 = 10 for 4:4:4, 32 / 4 =
        // 8 for 4:2:2, 32 / 6 = 5 for 4:2:0 and 32 for gray.
        EXPECT_EQ(e.info.restartInterval, c.interval);
        EXPECT_EQ(e.info.quantSelectors, c.selectors);
        EXPECT_EQ(e.info.dcSelectors, c.selectors);
        EXPECT_EQ(e.info.acSelectors, c.selectors);
        EXPECT_EQ(e.info.componentOrder, c.order);
        // 12-bit sources are coded as 8-bit JPEG too, so this holds for each case.
        EXPECT_EQ(e.info.bitsPerChannel, 8u);
        EXPECT_EQ(e.info.jpegMode, 0u);
        EXPECT_EQ(e.info.jpegFmt, c.jpegFmt);
        // The standard Huffman tables, as libjpeg's defaults hold them.
        JHUFF_TBL* std[4] = {lj.cinfo.dc_huff_tbl_ptrs[0], lj.cinfo.dc_huff_tbl_ptrs[1], lj.cinfo.ac_huff_tbl_ptrs[0],
                             lj.cinfo.ac_huff_tbl_ptrs[1]};
        // The record keeps both DC tables first, then both AC tables. libjpeg counts codes of
        // length k in bits[k] and leaves bits[0] unused, hence the shift by one.
        for (int t = 0; t < 4; ++t) {
            int n = 0;
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(e.info.huffmanTables[t].bits[k], std[t]->bits[k + 1]) << "table " << t;
                n += std[t]->bits[k + 1];
            }
            // The counts add up to the number of symbols in use, so only that part of huffval is
            // compared; what follows it has no meaning.
            for (int k = 0; k < n; ++k) EXPECT_EQ(e.info.huffmanTables[t].huffval[k], std[t]->huffval[k]);
        }
    }
}

TEST_F(JpegEncoder, QualityGivesLibjpegTables) {
    Surface s(8, 8, ORVA_RGB8);
    s.upload(makeImage(ORVA_RGB8, 8, 8));
    Encoder enc(s);
    ASSERT_EQ(enc.status, ORVA_OK);
    LibjpegDefaults lj;
    // Changes the shared libjpeg state on each call, so the quality must be set before the tables
    // are read. ASSERT_EQ returns from the lambda only: a mismatch ends the check of this quality
    // and the caller's loop goes on.
    auto expectTables = [&](const Encoded& e, int libjpegQuality) {
        // TRUE limits entries to 255, the baseline range. At quality 1 the scale is 5000 percent,
        // so the first luma entry 16 would become 800 and is held at 255.
        jpeg_set_quality(&lj.cinfo, libjpegQuality, TRUE);
        for (int t = 0; t < 4; ++t) {
            // libjpeg sets only slots 0 and 1 here. The record has four tables, and its tables 1
            // to 3 are all expected to hold the chroma table.
            const JQUANT_TBL* ref = lj.cinfo.quant_tbl_ptrs[t == 0 ? 0 : 1];
            for (int z = 0; z < 64; ++z)
                ASSERT_EQ(e.info.quantTables[t][z], ref->quantval[kNatural[z]])
                    << "quality " << libjpegQuality << " table " << t << " position " << z;
        }
    };
    for (int q = 1; q <= 100; ++q) {
        const Encoded e = encode(enc.h, 8, 8, ORVA_JPEG_444, uint32_t(q));
        ASSERT_EQ(e.status, ORVA_OK);
        expectTables(e, q);
    }
    // Out of range qualities are clamped; the value is read as signed.
    for (auto qc : {std::pair<uint32_t, int>{0, 1}, {uint32_t(-20), 1}, {101, 100}, {5000, 100}}) {
        // uint32_t(-20) is 4294967276. Read as unsigned it would clamp to 100; the expected 1
        // shows that the sign is kept.
        const Encoded e = encode(enc.h, 8, 8, ORVA_JPEG_444, qc.first);
        ASSERT_EQ(e.status, ORVA_OK);
        expectTables(e, qc.second);
    }
}

TEST_F(JpegEncoder, ConstantBlocks) {
    // Gray 128 cancels the level shift exactly; 255 gives DC 8 x 127 before
    // quantisation, and so does a 12-bit 4080 (its top 8 bits are 255).
    struct {
        uint32_t fmt;
        uint16_t value;
        // The DC term of a flat block is 8 times the level-shifted sample: 8 x (255 - 128) = 1016.
        // A 12-bit 2048 drops to 128 and gives 0.
        int unquantisedDc;
    } cases[] = {{ORVA_I8, 128, 0}, {ORVA_I8, 255, 1016}, {ORVA_I12, 4080, 1016}, {ORVA_I12, 2048, 0}};
    for (auto& c : cases) {
        Image im = makeImage(c.fmt, 8, 8);
        std::fill(im.data.begin(), im.data.end(), c.value);
        Surface s(8, 8, c.fmt);
        s.upload(im);
        Encoder enc(s);
        ASSERT_EQ(enc.status, ORVA_OK);
        for (uint32_t q : {50u, 100u}) {
            const Encoded e = encode(enc.h, 8, 8, ORVA_JPEG_GRAYSCALE, q);
            ASSERT_EQ(e.status, ORVA_OK);
            const Coefficients co = readCoefficients(e.file);
            ASSERT_TRUE(co.ok) << co.error;
            // At quality 50 the first luma entry is 16, so 1016 / 16 = 63.5, a tie that nearbyint
            // takes to the even 64. At quality 100 the entry is 1 and 1016 stays as it is.
            const double dc = double(c.unquantisedDc) / e.info.quantTables[0][0];
            EXPECT_EQ(co.comp[0][0], int16_t(std::nearbyint(dc))) << c.value << " at quality " << q;
            // A flat block has no AC energy, so any nonzero value here would come from the
            // transform or from rounding.
            for (int k = 1; k < 64; ++k) EXPECT_EQ(co.comp[0][k], 0);
            // One block: DC code and bits, EOB, padding, then FF D9.
            EXPECT_EQ(e.stream.back(), 0xD9);
        }
    }
}

TEST_F(JpegEncoder, CurrentSizeBelowMaximum) {
    // The surface is allocated larger than the image. The upload makes 17 x 17 its current size,
    // and that is what the encoder must code, although it was created for 64 x 48.
    Surface s(64, 48, ORVA_RGB8);
    const Image im = makeImage(ORVA_RGB8, 17, 17, 5);
    s.upload(im);
    Encoder enc(s);
    ASSERT_EQ(enc.status, ORVA_OK);
    const Encoded e = encode(enc.h, 64, 48, ORVA_JPEG_420, 90);
    ASSERT_EQ(e.status, ORVA_OK);
    EXPECT_EQ(e.info.width, 17u);
    EXPECT_EQ(e.info.height, 17u);
    EXPECT_EQ(e.info.restartInterval, 5u);
    // 2 x 2 MCUs of 6 blocks: one restart interval, its segment then FF D9.
    for (size_t i = 0; i + 2 < e.stream.size(); ++i)
        if (e.stream[i] == 0xFF) {
            // With no restart marker expected, an FF inside the data can only be a stuffed one,
            // followed by 00. The loop bound leaves out the final two bytes, the end marker
            // itself.
            EXPECT_EQ(e.stream[i + 1], 0x00) << "at " << i;
        }
    const Decoded d = decodeTj(e.file, false);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.w, 17);
    EXPECT_GT(psnr(d.pixels, to8(im)), 30.0);
}

TEST_F(JpegEncoder, AsyncStreamMatchesSync) {
    for (auto fj : {std::pair<uint32_t, uint32_t>{ORVA_RGB8, ORVA_JPEG_420}, {ORVA_I12, ORVA_JPEG_GRAYSCALE}}) {
        Surface s(300, 200, fj.first);
        s.upload(makeImage(fj.first, 300, 200, 9));
        Encoder enc(s);
        ASSERT_EQ(enc.status, ORVA_OK);
        // The synchronous result of the same image and quality is the reference for the
        // asynchronous one.
        const Encoded sync = encode(enc.h, 300, 200, fj.second, 85);
        ASSERT_EQ(sync.status, ORVA_OK);

        orvaJfifInfoAsync_t a{};
        a.jpegFmt = fj.second;
        ASSERT_EQ(orvaJpegEncodeAsync(enc.h, 85, &a), ORVA_OK);
        // The asynchronous call may return with work still queued, so the device stream is read
        // only after this wait.
        ASSERT_EQ(gpurt::streamSynchronize(gpurt::streamPerThread), gpurt::Success);
        ASSERT_EQ(a.bytestreamSize, sync.info.bytestreamSize);
        // The next encode writes to the same device memory, so the bytes are copied out here,
        // while they still belong to this record.
        std::vector<uint8_t> dev(a.bytestreamSize);
        ASSERT_EQ(gpurt::memcpy(dev.data(), a.d_Bytestream, dev.size(), gpurt::MemcpyDeviceToHost), gpurt::Success);
        EXPECT_EQ(dev, sync.stream);
        EXPECT_EQ(std::memcmp(a.quantTables, sync.info.quantTables, sizeof(a.quantTables)), 0);
        EXPECT_EQ(std::memcmp(a.huffmanTables, sync.info.huffmanTables, sizeof(a.huffmanTables)), 0);
        EXPECT_EQ(a.width, 300u);
        EXPECT_EQ(a.height, 200u);
        EXPECT_EQ(a.restartInterval, sync.info.restartInterval);
        // The file headers are built from the asynchronous record alone, so a good decode also
        // shows that the record describes its stream.
        const Decoded d = decodeTj(jfif::writeFile(jfif::frameInfo(a), dev.data(), a.bytestreamSize), fj.second == 0);
        EXPECT_TRUE(d.ok) << d.error;

        // A second encode (caller tables) reuses the same device stream.
        orvaJpegQuantState_t tables{};
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < 64; ++i) tables.table[t][i] = 4;
        orvaJfifInfoAsync_t b{};
        b.jpegFmt = fj.second;
        ASSERT_EQ(orvaJpegEncodeAsyncWithQuantTable(enc.h, &tables, &b), ORVA_OK);
        EXPECT_EQ(b.d_Bytestream, a.d_Bytestream);
        EXPECT_NE(b.bytestreamSize, a.bytestreamSize);
        // Caller tables reach the record unscaled.
        EXPECT_EQ(b.quantTables[1][5], 4);
    }
}

// Callers size their buffers with the macro, so it has to agree with the encoder's own figure. The
// sizes run from a single pixel to 65535, the largest side a frame header can hold, and include
// sides such as 17 that do not fill whole blocks.
TEST_F(JpegEncoder, DocumentedStreamBoundIsTheEncodersPlan) {
    for (auto wh : {std::pair<uint32_t, uint32_t>{1, 1}, {17, 17}, {1921, 1081}, {6000, 4000}, {65535, 65535}})
        EXPECT_EQ(ORVA_JPEG_MAX_BYTESTREAM_SIZE(wh.first, wh.second), jpegEncoderMaxStreamBytes(wh.first, wh.second));
}

TEST_F(JpegEncoder, WorstCaseContentFitsTheDocumentedSize) {
    // Uniform noise at quality 100 codes near the longest codes of the
    // standard tables, with many stuffed bytes.
    struct {
        uint32_t fmt, jpegFmt;
    } cases[] = {{ORVA_RGB8, ORVA_JPEG_444}, {ORVA_I8, ORVA_JPEG_GRAYSCALE}, {ORVA_RGB12_PLANAR, ORVA_JPEG_444}};
    for (auto& c : cases) {
        const uint32_t w = 96, h = 64;
        const Image im = makeImage(c.fmt, w, h, 77, true);
        Surface s(w, h, c.fmt);
        s.upload(im);
        Encoder enc(s);
        ASSERT_EQ(enc.status, ORVA_OK);
        const Encoded e = encode(enc.h, w, h, c.jpegFmt, 100);
        ASSERT_EQ(e.status, ORVA_OK);
        EXPECT_LE(e.info.bytestreamSize, ORVA_JPEG_MAX_BYTESTREAM_SIZE(w, h));
        const Decoded d = decodeTj(e.file, im.channels == 1);
        ASSERT_TRUE(d.ok) << d.error;
        // At quality 100 the quantisation entries are 1 and none of the cases subsamples chroma,
        // so even noise comes back with little more than rounding error. A 4:2:0 case could not
        // meet this limit.
        EXPECT_GT(psnr(d.pixels, to8(im)), 40.0);
    }
}


TEST_F(JpegEncoder, CreateFailures) {
    // A marker value that is never dereferenced. It must survive the failed calls below, since a
    // refused create leaves the caller's handle alone.
    orvaJpegEncoderHandle_t h = reinterpret_cast<orvaJpegEncoderHandle_t>(0x1234);
    {
        Surface bgr(16, 16, ORVA_BGR8);
        EXPECT_EQ(orvaJpegEncoderCreate(&h, 16, 16, bgr.handle()), ORVA_INVALID_VALUE);
        EXPECT_EQ(h, reinterpret_cast<orvaJpegEncoderHandle_t>(0x1234));
    }
    Surface s(40, 30, ORVA_RGB8);
    // The size has to equal that of the surface: one column too many is refused, and so is one row
    // too few on the next line.
    EXPECT_EQ(orvaJpegEncoderCreate(&h, 41, 30, s.handle()), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaJpegEncoderCreate(&h, 40, 29, s.handle()), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaJpegEncoderCreate(&h, 40, 30, nullptr), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaJpegEncoderCreate(nullptr, 40, 30, s.handle()), ORVA_INVALID_VALUE);
    // The frame header holds 16-bit sizes.
    Surface wide(65536, 1, ORVA_I8);
    EXPECT_EQ(orvaJpegEncoderCreate(&h, 65536, 1, wide.handle()), ORVA_INVALID_SIZE);
    Surface tall(1, 65536, ORVA_I8);
    EXPECT_EQ(orvaJpegEncoderCreate(&h, 1, 65536, tall.handle()), ORVA_INVALID_SIZE);
    // A plan beyond the 32-bit allocation size is refused (the surface needs no memory for that).
    orvaDeviceSurfaceBuffer huge(20000, 20000, ORVA_I8);
    EXPECT_EQ(orvaJpegEncoderCreate(&h, 20000, 20000, &huge), ORVA_INVALID_SIZE);
    EXPECT_EQ(h, reinterpret_cast<orvaJpegEncoderHandle_t>(0x1234));
}

TEST_F(JpegEncoder, AllocationFailuresLeaveNothingBehind) {
    Surface s(40, 30, ORVA_RGB8);
    orvaJpegEncoderHandle_t h = nullptr;
    // Each create below meets one armed fault. A failed device allocation and a failed host
    // allocation must come back as different codes; for the event only failure itself is required.
    gpurt::control::failCall(gpurt::control::Call::Malloc, 1, gpurt::ErrorMemoryAllocation);
    EXPECT_EQ(orvaJpegEncoderCreate(&h, 40, 30, s.handle()), ORVA_INSUFFICIENT_DEVICE_MEMORY);
    gpurt::control::failCall(gpurt::control::Call::HostAlloc, 1, gpurt::ErrorMemoryAllocation);
    EXPECT_EQ(orvaJpegEncoderCreate(&h, 40, 30, s.handle()), ORVA_INSUFFICIENT_HOST_MEMORY);
    gpurt::control::failCall(gpurt::control::Call::EventCreate, 1, gpurt::ErrorMemoryAllocation);
    EXPECT_NE(orvaJpegEncoderCreate(&h, 40, 30, s.handle()), ORVA_OK);
    EXPECT_EQ(h, nullptr);  // the leak check of the fixture covers the rest
}

TEST_F(JpegEncoder, EncodeFailuresLeaveTheEncoderUsable) {
    Surface rgb(40, 30, ORVA_RGB8);
    rgb.upload(makeImage(ORVA_RGB8, 40, 30));
    Surface gray(40, 30, ORVA_I8);
    gray.upload(makeImage(ORVA_I8, 40, 30));
    Encoder ce(rgb), ge(gray);
    ASSERT_EQ(ce.status, ORVA_OK);
    ASSERT_EQ(ge.status, ORVA_OK);
    // Shared by the records that info() makes, and sized by the documented bound so that a call
    // which does reach the coding stage has room to write.
    std::vector<uint8_t> buf(ORVA_JPEG_MAX_BYTESTREAM_SIZE(40, 30));
    // Returns a zeroed record with a valid buffer, so each case below has just the fault it sets.
    auto info = [&](uint32_t mode, uint32_t fmt) {
        orvaJfifInfo_t i{};
        i.jpegMode = mode;
        i.jpegFmt = fmt;
        i.h_Bytestream = buf.data();
        return i;
    };
    // Mode 0 is the one that the successful encodes use; 1 is refused.
    orvaJfifInfo_t i = info(1, ORVA_JPEG_444);
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_INVALID_VALUE);
    // The format must suit the source: a colour encoder refuses grayscale, and the gray encoder
    // below refuses a chroma format.
    i = info(0, ORVA_JPEG_GRAYSCALE);
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_INVALID_VALUE);
    i = info(0, ORVA_JPEG_420);
    EXPECT_EQ(orvaJpegEncode(ge.h, 90, &i), ORVA_INVALID_VALUE);
    for (uint32_t f : {4u, 7u, 0xFFFFFFFFu}) {
        i = info(0, f);
        EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_INVALID_VALUE) << f;
    }
    // A missing table is refused rather than read as quality 1.
    i = info(0, ORVA_JPEG_444);
    EXPECT_EQ(orvaJpegEncodeWithQuantTable(ce.h, nullptr, &i), ORVA_INVALID_VALUE);
    orvaJfifInfoAsync_t a{};
    a.jpegFmt = ORVA_JPEG_444;
    EXPECT_EQ(orvaJpegEncodeAsyncWithQuantTable(ce.h, nullptr, &a), ORVA_INVALID_VALUE);
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, nullptr), ORVA_INVALID_VALUE);
    i = info(0, ORVA_JPEG_444);
    i.h_Bytestream = nullptr;
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_INVALID_VALUE);
    // A zero current size has nothing to code.
    rgb.buf.setSize(0, 30);
    i = info(0, ORVA_JPEG_444);
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_INVALID_SIZE);
    rgb.buf.setSize(40, 0);
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_INVALID_SIZE);
    // The size must be valid again before the launch tests. Otherwise the encode would stop at the
    // size check and never reach the armed kernel.
    rgb.buf.setSize(40, 30);
    // Launch failures: the DCT reports 13, the Huffman stage 14.
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "DCT444Kernel");
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_EXECUTION_FAILURE);
    // The run-length stage reports the same code as the DCT; only the Huffman stage differs.
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "RleBalancedKernel");
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_EXECUTION_FAILURE);
    gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "Huffman and stuffing test");
    EXPECT_EQ(orvaJpegEncode(ce.h, 90, &i), ORVA_INTERNAL_ERROR);
    // Still usable.
    const Encoded e = encode(ce.h, 40, 30, ORVA_JPEG_444, 90);
    ASSERT_EQ(e.status, ORVA_OK);
    EXPECT_TRUE(decodeTj(e.file, false).ok);
    // Handles: a destroyed or foreign handle is refused.
    EXPECT_EQ(orvaJpegEncode(reinterpret_cast<orvaJpegEncoderHandle_t>(&buf), 90, &i), ORVA_INVALID_HANDLE);
    uint32_t bytes = 0;
    EXPECT_EQ(orvaJpegEncoderGetAllocatedGpuMemorySize(ce.h, &bytes), ORVA_OK);
    EXPECT_GT(bytes, 0u);
}

TEST_F(JpegEncoder, Kernels420ByWidth) {
    // Up to 128 pixels wide one launch of the edge kernel does it all; wider
    // images put the columns before the last in a kernel of their own.
    for (auto wg : {std::pair<uint32_t, bool>{128, false}, {129, true}, {256, true}}) {
        Surface s(wg.first, 16, ORVA_RGB8);
        s.upload(makeImage(ORVA_RGB8, wg.first, 16));
        Encoder enc(s);
        ASSERT_EQ(enc.status, ORVA_OK);
        // The fault is tied to a kernel name, so the encode fails only if that kernel is launched.
        // The status thus tells which kernels a width uses: at 128 the encode succeeds, at 129 it
        // fails.
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "DCT420Kernel_g");
        Encoded e = encode(enc.h, wg.first, 16, ORVA_JPEG_420, 90);
        EXPECT_EQ(e.status, wg.second ? ORVA_EXECUTION_FAILURE : ORVA_OK) << wg.first;
        // At width 128 the fault was never used. Clearing it keeps it out of the encodes that
        // follow.
        gpurt::control::reset();
        // The edge kernel runs at each of the three widths, so this encode must fail every time.
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, "DCT420Kernel_hv");
        e = encode(enc.h, wg.first, 16, ORVA_JPEG_420, 90);
        EXPECT_EQ(e.status, ORVA_EXECUTION_FAILURE) << wg.first;
        gpurt::control::reset();
    }
}

TEST_F(JpegEncoder, ChangeSourceBuffer) {
    // One surface differs from the encoder's by a single row and one only in format, so each
    // refusal has one cause.
    Surface a(64, 32, ORVA_RGB8), b(64, 32, ORVA_RGB8), other(64, 33, ORVA_RGB8), gray(64, 32, ORVA_I8);
    // The images differ in seed and size. The recorded width of 50 and the comparison with the
    // second image prove that the new source is read.
    const Image ia = makeImage(ORVA_RGB8, 64, 32, 1), ib = makeImage(ORVA_RGB8, 50, 20, 2);
    a.upload(ia);
    b.upload(ib);
    Encoder enc(a);
    ASSERT_EQ(enc.status, ORVA_OK);
    EXPECT_EQ(orvaJpegEncoderChangeSrcBuffer(enc.h, other.handle()), ORVA_INVALID_SIZE);
    EXPECT_EQ(orvaJpegEncoderChangeSrcBuffer(enc.h, gray.handle()), ORVA_UNSUPPORTED_SURFACE);
    ASSERT_EQ(orvaJpegEncoderChangeSrcBuffer(enc.h, b.handle()), ORVA_OK);
    const Encoded e = encode(enc.h, 64, 32, ORVA_JPEG_422, 95);
    ASSERT_EQ(e.status, ORVA_OK);
    EXPECT_EQ(e.info.width, 50u);
    const Decoded d = decodeTj(e.file, false);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_GT(psnr(d.pixels, to8(ib)), 30.0);
}

TEST_F(JpegEncoder, TraceLabelsOfTheEncodeCalls) {
    Surface s(32, 16, ORVA_RGB8);
    s.upload(makeImage(ORVA_RGB8, 32, 16));
    Encoder enc(s);
    ASSERT_EQ(enc.status, ORVA_OK);
    const std::string path = "trace_jpeg_encoder_labels.log";
    ASSERT_EQ(orvaTraceCreate(path.c_str()), ORVA_OK);
    orvaEnableInterfaceSynchronization(true);
    orvaJfifInfoAsync_t a{};
    a.jpegFmt = ORVA_JPEG_444;
    orvaJpegQuantState_t tables{};
    EXPECT_EQ(orvaJpegEncodeAsync(enc.h, 80, &a), ORVA_OK);
    EXPECT_EQ(orvaJpegEncodeAsyncWithQuantTable(enc.h, &tables, &a), ORVA_OK);
    const Encoded e = encode(enc.h, 32, 16, ORVA_JPEG_444, 80);
    EXPECT_EQ(e.status, ORVA_OK);
    orvaEnableInterfaceSynchronization(false);
    // The trace has to be closed before the file is opened for reading, so that its text is
    // complete.
    orvaTraceClose();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    std::fclose(f);
    // Done before the checks on the text, so a failed assertion does not leave the file behind.
    // Setting KEEP_TRACE keeps it.
    if (!getenv("KEEP_TRACE")) std::remove(path.c_str());
    const size_t first = text.find("JPEG encoder. Encode async\n");
    ASSERT_NE(first, std::string::npos) << text;
    // The newline ends the label, so this cannot match "Encode async". Starting at the first hit
    // also checks the order of the calls.
    const size_t second = text.find("JPEG encoder. Encode\n", first);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.find("orvaJpegQuantState_t", first), std::string::npos);
    EXPECT_NE(text.find("orvaJfifInfoAsync_t", first), std::string::npos);
    // Searched from the second label on, so the record name must belong to the synchronous call.
    EXPECT_NE(text.find("orvaJfifInfo_t", second), std::string::npos);
}

}  // namespace
