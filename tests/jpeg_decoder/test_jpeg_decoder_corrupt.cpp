// Corrupt input: every stage must stay in bounds and terminate on any bytes,
// with and without the check flag, and refuse with one of the decoder's
// statuses for bad data.
#include <random>

#include "jpeg_decoder/test_jpeg_decoder_fixture.h"

namespace jpegdec {
namespace {

bool allowed(orvaStatus_t s) {
    return s == ORVA_OK || s == ORVA_INVALID_VALUE || s == ORVA_INVALID_SIZE || s == ORVA_INVALID_TABLE ||
           s == ORVA_BITSTREAM_CORRUPT || s == ORVA_INVALID_FORMAT;
}

struct Sample {
    const char* name;
    EncodeParams p;
};

EncodeParams sp(uint32_t fmt, uint32_t w, uint32_t h, uint32_t restart, bool optimize) {
    EncodeParams p;
    p.jpegFmt = fmt;
    p.w = w;
    p.h = h;
    p.restart = restart;
    p.optimize = optimize;
    p.quality = 75;
    return p;
}

class CorruptInput : public DecoderTest, public testing::WithParamInterface<Sample> {
protected:
    void SetUp() override {
        DecoderTest::SetUp();
        file = libjpegEncode(GetParam().p);
        ASSERT_EQ(jfif::parseFile(file.data(), file.size(), &info), ORVA_OK);
        stream.assign(info.h_Bytestream, info.h_Bytestream + info.bytestreamSize);
        const bool gray = GetParam().p.jpegFmt == ORVA_JPEG_GRAYSCALE;
        for (int check = 0; check < 2; ++check) {
            decoders[check].reset(new Decoder(gray ? ORVA_I8 : ORVA_RGB8, 80, 64, check == 1));
            ASSERT_EQ(decoders[check]->status, ORVA_OK);
        }
        ASSERT_EQ(decoders[0]->decode(info), ORVA_OK);
        good = decoders[0]->pixels();
    }
    void TearDown() override {
        // Both decoders still decode the sound stream as before.
        for (auto& d : decoders) {
            orvaJfifInfo_t i = info;
            i.h_Bytestream = stream.data();
            i.bytestreamSize = static_cast<uint32_t>(stream.size());
            EXPECT_EQ(d->decode(i), ORVA_OK);
            EXPECT_EQ(d->pixels(), good);
        }
        for (auto& d : decoders) d.reset();
        DecoderTest::TearDown();
    }

    // Decodes bytes with the record's tables on both decoders.
    void decodeBytes(const std::vector<uint8_t>& bytes, const orvaJfifInfo_t& rec, const char* what, size_t k) {
        // A copy of exactly the bytes, so that reads past them are seen.
        std::vector<uint8_t> exact(bytes);
        orvaJfifInfo_t i = rec;
        i.h_Bytestream = exact.empty() ? nullptr : exact.data();
        i.bytestreamSize = static_cast<uint32_t>(exact.size());
        for (auto& d : decoders) {
            const orvaStatus_t s = d->decode(i);
            ASSERT_TRUE(allowed(s)) << what << " " << k << ": status " << s;
        }
    }
    void decodeFileBytes(const std::vector<uint8_t>& bytes, const char* what, size_t k) {
        std::vector<uint8_t> exact(bytes);
        orvaJfifInfo_t i;
        const orvaStatus_t ps = jfif::parseFile(exact.data(), exact.size(), &i);
        if (ps != ORVA_OK) {
            ASSERT_TRUE(ps == ORVA_INVALID_FORMAT || ps == ORVA_UNSUPPORTED_FORMAT) << what << " " << k;
            return;
        }
        for (auto& d : decoders) {
            const orvaStatus_t s = d->decode(i);
            ASSERT_TRUE(allowed(s) || s == ORVA_UNAPPLICABLE_OPERATION) << what << " " << k << ": status " << s;
        }
    }

    std::vector<uint8_t> file, stream, good;
    orvaJfifInfo_t info;
    std::unique_ptr<Decoder> decoders[2];
};

TEST_P(CorruptInput, TruncationAtEveryOffset) {
    for (size_t k = 1; k < stream.size(); ++k)
        decodeBytes(std::vector<uint8_t>(stream.begin(), stream.begin() + k), info, "stream cut at", k);
    for (size_t k = 1; k < file.size(); k += 3)
        decodeFileBytes(std::vector<uint8_t>(file.begin(), file.begin() + k), "file cut at", k);
    // No EOI.
    decodeBytes(std::vector<uint8_t>(stream.begin(), stream.end() - 2), info, "no EOI", 0);
}

TEST_P(CorruptInput, BitFlips) {
    std::mt19937 rng(7);
    for (int n = 0; n < 300; ++n) {
        std::vector<uint8_t> s = stream;
        const int flips = 1 + n % 8;
        for (int f = 0; f < flips; ++f) s[rng() % s.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        decodeBytes(s, info, "bit flips", n);
    }
    for (int n = 0; n < 200; ++n) {
        std::vector<uint8_t> f = file;
        f[rng() % (file.size() - stream.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));  // headers
        decodeFileBytes(f, "header flip", n);
    }
}

TEST_P(CorruptInput, ExtraMissingAndForeignMarkers) {
    std::mt19937 rng(11);
    const uint8_t codes[] = {0xD0, 0xD3, 0xD7, 0xD9, 0xC4, 0xDA, 0xE1, 0x01, 0xFF, 0xC0};
    for (int n = 0; n < 200; ++n) {
        std::vector<uint8_t> s = stream;
        const size_t at = rng() % s.size();
        const uint8_t code = codes[n % sizeof(codes)];
        s.insert(s.begin() + at, {0xFF, code});
        decodeBytes(s, info, "marker inserted", n);
    }
    // Each restart marker removed in turn, and all of them.
    std::vector<uint8_t> none;
    for (size_t i = 0; i + 1 < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] >= 0xD0 && stream[i + 1] <= 0xD7) {
            std::vector<uint8_t> s = stream;
            s.erase(s.begin() + i, s.begin() + i + 2);
            decodeBytes(s, info, "marker removed at", i);
            ++i;
            continue;
        }
        none.push_back(stream[i]);
    }
    none.push_back(stream.back());
    decodeBytes(none, info, "all markers removed", 0);
    // Garbage of every kind of byte pair.
    std::vector<uint8_t> garbage(2048);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i % 2 ? i / 2 : 0xFF);
    decodeBytes(garbage, info, "byte pairs", 0);
    decodeBytes(std::vector<uint8_t>(4096, 0xFF), info, "all FF", 0);
    decodeBytes(std::vector<uint8_t>(4096, 0x00), info, "all 00", 0);
}

TEST_P(CorruptInput, TablesSelectorsAndRestartIntervals) {
    std::mt19937 rng(5);
    for (int n = 0; n < 150; ++n) {
        orvaJfifInfo_t i = info;
        orvaJpegHuffmanTable_t& t = i.huffmanTables[rng() % 4];
        const int edits = 1 + n % 6;
        for (int e = 0; e < edits; ++e) {
            if (rng() % 2)
                t.bits[rng() % 16] = static_cast<uint8_t>(rng());
            else
                t.huffval[rng() % 256] = static_cast<uint8_t>(rng());
        }
        decodeBytes(stream, i, "table edit", n);
    }
    for (int n = 0; n < 100; ++n) {
        orvaJfifInfo_t i = info;
        uint32_t* words[] = {&i.quantSelectors, &i.dcSelectors, &i.acSelectors, &i.componentOrder};
        *words[n % 4] = n < 50 ? static_cast<uint32_t>(rng()) : *words[n % 4] ^ (1u << (rng() % 24));
        decodeBytes(stream, i, "selector edit", n);
    }
    for (uint32_t ri : {0u, 1u, 2u, 3u, 7u, 16u, 31u, 1023u, 1024u, 1025u, 4096u, 65535u, 0xFFFFFFFFu}) {
        orvaJfifInfo_t i = info;
        i.restartInterval = ri;
        decodeBytes(stream, i, "restart interval", ri);
    }
    for (uint32_t q : {0u, 1u, 255u, 65535u}) {
        orvaJfifInfo_t i = info;
        for (auto& table : i.quantTables)
            for (auto& v : table) v = static_cast<uint16_t>(q);
        decodeBytes(stream, i, "quantisation", q);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, CorruptInput,
                         testing::Values(Sample{"GrayRi4", sp(ORVA_JPEG_GRAYSCALE, 64, 48, 4, false)},
                                         Sample{"S420Ri2", sp(ORVA_JPEG_420, 64, 64, 2, false)},
                                         Sample{"S422NoRestart", sp(ORVA_JPEG_422, 80, 48, 0, false)},
                                         Sample{"S444OptimizedNoRestart", sp(ORVA_JPEG_444, 64, 64, 0, true)}),
                         [](const testing::TestParamInfo<Sample>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace jpegdec
