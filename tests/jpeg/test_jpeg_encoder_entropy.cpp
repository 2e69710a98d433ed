// The entropy-coding kernels on hand-made input: run-length tokens of edge
// blocks, and the longest possible restart interval, which is coded within
// its slot and read back by libjpeg.
#include "encoderentropy.h"
#include "jpegtables.h"
#include "test_jpeg_encoder_fixture.h"

using namespace jpegtest;

namespace {

template <class T>
struct DeviceArray {
    T* p = nullptr;
    size_t n;
    explicit DeviceArray(size_t count) : n(count) {
        EXPECT_EQ(gpurt::malloc(reinterpret_cast<void**>(&p), n * sizeof(T)), gpurt::Success);
        EXPECT_EQ(gpurt::memset(p, 0, n * sizeof(T)), gpurt::Success);
    }
    ~DeviceArray() { gpurt::free(p); }
    void put(const std::vector<T>& v) {
        ASSERT_EQ(gpurt::memcpy(p, v.data(), v.size() * sizeof(T), gpurt::MemcpyHostToDevice), gpurt::Success);
    }
    std::vector<T> get(size_t count) const {
        std::vector<T> v(count);
        EXPECT_EQ(gpurt::memcpy(v.data(), p, count * sizeof(T), gpurt::MemcpyDeviceToHost), gpurt::Success);
        return v;
    }
};

uint32_t token(bool dc, bool luma, uint32_t run, int v) {
    return (dc ? kTokenDc : 0u) | (luma ? kTokenLuma : 0u) | (run << 16) | static_cast<uint16_t>(int16_t(v));
}

using JpegEntropy = JpegEncoderTest;

TEST_F(JpegEntropy, RunLengthTokensOfEdgeBlocks) {
    // Three gray blocks in one group: all zero; coefficient 63 set; a value
    // 40 positions after the previous one.
    std::vector<int16_t> coef(3 * 64, 0), dc = {5, 7, 7};
    coef[0] = 5;
    coef[64] = 7;
    coef[64 + 63] = -3;
    coef[128] = 7;
    coef[128 + 2] = 9;
    coef[128 + 43] = -1;
    DeviceArray<int16_t> dCoef(coef.size()), dDc(dc.size());
    dCoef.put(coef);
    dDc.put(dc);
    DeviceArray<uint32_t> tokens(32 * 64), counts(1);
    launchRle(ORVA_JPEG_GRAYSCALE, dCoef.p, dDc.p, 3, 32, tokens.p, counts.p);
    ASSERT_EQ(gpurt::streamSynchronize(gpurt::streamPerThread), gpurt::Success);
    const uint32_t n = counts.get(1)[0];
    const std::vector<uint32_t> expected = {
        token(true, true, 0, 5),  token(false, true, 0, 0),                               // zero block: DC, EOB
        token(true, true, 0, 2),  token(false, true, 15, 0), token(false, true, 15, 0),   // 62 zeros:
        token(false, true, 15, 0), token(false, true, 14, -3),                            //   3 ZRL, run 14
        token(true, true, 0, 0),  token(false, true, 1, 9),  token(false, true, 15, 0),   // run 40 after 2:
        token(false, true, 15, 0), token(false, true, 8, -1), token(false, true, 0, 0)};  //   2 ZRL, run 8
    EXPECT_EQ(tokens.get(n), expected);
}

TEST_F(JpegEntropy, DcPredictionFollowsTheComponents) {
    // 4:2:0, two MCUs: Y0 from the previous MCU's Y3, Cb from Cb, Cr from Cr.
    std::vector<int16_t> coef(12 * 64, 0), dc(12);
    for (int b = 0; b < 12; ++b) dc[b] = int16_t(10 * b + 1), coef[64 * b] = dc[b];
    DeviceArray<int16_t> dCoef(coef.size()), dDc(dc.size());
    dCoef.put(coef);
    dDc.put(dc);
    DeviceArray<uint32_t> tokens(30 * 64), counts(1);
    launchRle(ORVA_JPEG_420, dCoef.p, dDc.p, 12, 30, tokens.p, counts.p);
    ASSERT_EQ(gpurt::streamSynchronize(gpurt::streamPerThread), gpurt::Success);
    const std::vector<uint32_t> t = tokens.get(24);
    const int diffs[12] = {1, 10, 10, 10, 41, 51, 30, 10, 10, 10, 60, 60};
    for (int b = 0; b < 12; ++b) {
        EXPECT_EQ(t[2 * b], token(true, b % 6 < 4, 0, diffs[b])) << "block " << b;
        EXPECT_EQ(t[2 * b + 1], token(false, b % 6 < 4, 0, 0));
    }
}

TEST_F(JpegEntropy, LongestIntervalFitsItsSlotAndDecodes) {
    // 32 gray blocks of the longest codes: DC category 11, 63 AC values of
    // size 10 whose code and extra bits are mostly ones (many stuffed bytes).
    const uint32_t g = 32;
    std::vector<uint32_t> tok;
    for (uint32_t b = 0; b < g; ++b) {
        tok.push_back(token(true, true, 0, b == 0 ? 1023 : (b % 2 ? -2047 : 2047)));
        for (int k = 1; k < 64; ++k) tok.push_back(token(false, true, 0, 1023));
    }
    HuffmanDcAcDenseTables_t dense{};
    buildHuffmanEncodeTable(dense.word + 240, kJpegStandardHuffmanTables[0], true);
    buildHuffmanEncodeTable(dense.word, kJpegStandardHuffmanTables[2], false);
    buildHuffmanEncodeTable(dense.word + 256 + 240, kJpegStandardHuffmanTables[1], true);
    buildHuffmanEncodeTable(dense.word + 256, kJpegStandardHuffmanTables[3], false);
    DeviceArray<uint32_t> tokens(g * 64), lengths(1), offsets(1), sums(1), total(1);
    DeviceArray<HuffmanDcAcDenseTables_t> tables(1);
    DeviceArray<uint8_t> segments(g * kJpegSegmentBytesPerBlock), out(g * kJpegSegmentBytesPerBlock + 2);
    tokens.put(tok);
    lengths.put({uint32_t(tok.size())});
    tables.put({dense});
    launchHuffmanAndStuffing(tokens.p, lengths.p, 1, g * 64, segments.p, g * kJpegSegmentBytesPerBlock, tables.p);
    uint32_t* hostTotal = nullptr;
    ASSERT_EQ(gpurt::mallocHost(reinterpret_cast<void**>(&hostTotal), 4), gpurt::Success);
    gpurt::Event ev;
    ASSERT_EQ(gpurt::eventCreate(&ev), gpurt::Success);
    launchConcatBytestream(segments.p, lengths.p, 1, g * kJpegSegmentBytesPerBlock, offsets.p, sums.p, out.p, total.p,
                           hostTotal, ev);
    ASSERT_EQ(gpurt::eventSynchronize(ev), gpurt::Success);
    const uint32_t len = *hostTotal;
    gpurt::eventDestroy(ev);
    gpurt::freeHost(hostTotal);
    // 20 + 63 x 26 bits a block, then stuffing: beyond 256 bytes a block, within the slot.
    EXPECT_GT(len, g * 256u);
    EXPECT_LE(len, g * kJpegSegmentBytesPerBlock);
    const std::vector<uint8_t> stream = out.get(len + 2);
    EXPECT_EQ(stream[len], 0xFF);
    EXPECT_EQ(stream[len + 1], 0xD9);

    // A 256 x 8 gray frame around it, read back by libjpeg.
    orvaJfifInfo_t info{};
    info.jpegFmt = ORVA_JPEG_GRAYSCALE;
    info.width = 8 * g;
    info.height = 8;
    info.bitsPerChannel = 8;
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 64; ++k) info.quantTables[t][k] = 1;
    std::memcpy(info.huffmanTables, kJpegStandardHuffmanTables, sizeof(info.huffmanTables));
    info.restartInterval = 32;
    const Coefficients co = readCoefficients(jfif::writeFile(jfif::frameInfo(info), stream.data(), len + 2));
    ASSERT_TRUE(co.ok) << co.error;
    for (uint32_t b = 0; b < g; ++b) {
        EXPECT_EQ(co.comp[0][64 * b], b == 0 ? 1023 : (b % 2 ? -1024 : 1023)) << "block " << b;
        for (int k = 1; k < 64; ++k) ASSERT_EQ(co.comp[0][64 * b + k], 1023) << "block " << b << " coefficient " << k;
    }
}

}  // namespace
