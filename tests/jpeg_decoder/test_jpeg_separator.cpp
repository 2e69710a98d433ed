// The restart-segment separator on files libjpeg-turbo writes without
// restart markers or with intervals above 1024: the new stream and the
// status equal those of the oracle (the separator's first form), on streams
// long enough to be walked in several pieces, intact and damaged; whole
// decodes of such files give libjpeg's coefficients.
#include <algorithm>
#include <memory>
#include <random>

#include "gpurt/gpurt_control.h"
#include "huffmandecode.h"
#include "jpeg_decoder/test_jpeg_decoder_fixture.h"
#include "jpegtables.h"
#include "separator.h"
#include "separator_oracle.h"

namespace jpegdec {
namespace {

// A photograph-like frame: smooth shading, hard edges, fine texture, noise.
std::vector<uint8_t> photoPixels(uint32_t w, uint32_t h, uint32_t channels, uint32_t seed) {
    std::vector<uint8_t> px(size_t(w) * h * channels);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                int v = int(96 + 70 * std::sin(x / 41.0 + c) * std::cos(y / 29.0 - 0.5 * c));
                if ((x / 53 + y / 37 + c) % 3 == 0) v += 60;          // edges
                v += int(18 * std::sin(0.7 * x + 0.3 * y + c));       // texture
                v += noise(rng);
                px[(size_t(y) * w + x) * channels + c] = uint8_t(std::clamp(v, 0, 255));
            }
    return px;
}

// What the decoder hands the separator for a parsed file: the completed
// table set, its decode and window tables, and the scan layout.
struct SeparatorInput {
    orvaJfifInfo_t info;
    orvaJpegHuffmanTable_t set[4];
    huffmanState_t decode;
    std::unique_ptr<SeparatorTables> windows{new SeparatorTables};
    uint8_t v[3], h[3];
    uint32_t components, mcuCount;

    explicit SeparatorInput(const std::vector<uint8_t>& file) {
        EXPECT_EQ(jfif::parseFile(file.data(), file.size(), &info), ORVA_OK);
        std::memcpy(set, info.huffmanTables, sizeof(set));
        completeDcHuffmanTables(set);
        for (int i = 0; i < 4; ++i) buildHuffmanDecodeTable(&decode.table[i], &set[i]);
        buildSeparatorTables(windows.get(), set, 2);
        const uint32_t hf = info.jpegFmt == ORVA_JPEG_422 || info.jpegFmt == ORVA_JPEG_420 ? 2 : 1;
        const uint32_t vf = info.jpegFmt == ORVA_JPEG_420 ? 2 : 1;
        components = info.jpegFmt == ORVA_JPEG_GRAYSCALE ? 1 : 3;
        v[0] = uint8_t(vf), h[0] = uint8_t(hf);
        v[1] = v[2] = h[1] = h[2] = 1;
        mcuCount = ((info.width + 8 * hf - 1) / (8 * hf)) * ((info.height + 8 * vf - 1) / (8 * vf));
    }
};

struct Outcome {
    uint32_t status = ORVA_OK;
    std::vector<uint8_t> out;
};

// Both separators over stream (or the parsed file's own stream).
void expectSameAsOracle(const SeparatorInput& in, const std::vector<uint8_t>& stream, const std::string& what,
                        SeparatorWork* work = nullptr) {
    const SeparatorScan scan{in.components, in.v, in.h, in.info.dcSelectors, in.info.acSelectors};
    const size_t capacity = stream.size() * 2 + 4096;
    Outcome ours, ref;
    // Guard bytes after the capacity stay as they were.
    ours.out.assign(capacity + 64, 0xA5);
    ref.out.resize(capacity);
    try {
        const uint64_t n = splitBytestream(stream.data(), stream.size(), in.mcuCount, in.decode, scan,
                                           ours.out.data(), capacity, in.info.restartInterval, work);
        for (size_t k = capacity; k < ours.out.size(); ++k) ASSERT_EQ(ours.out[k], 0xA5) << what;
        ours.out.resize(n);
    } catch (const orvaException& e) {
        ours.status = e.status();
    }
    try {
        ref.out.resize(referenceSplitBytestream(stream.data(), stream.size(), in.mcuCount, *in.windows, in.decode,
                                                scan, ref.out.data(), capacity, in.info.restartInterval));
    } catch (const orvaException& e) {
        ref.status = e.status();
    }
    EXPECT_EQ(ours.status, ref.status) << what;
    if (ours.status == ORVA_OK && ref.status == ORVA_OK) {
        EXPECT_TRUE(ours.out == ref.out) << what;
    }
}

struct FileCase {
    const char* name;
    uint32_t fmt, w, h, restart;
    bool optimize, photo;
    int quality;
    bool flatTop = false;  // the upper two thirds one colour: many MCUs in few bytes
};

const FileCase kFiles[] = {
    {"gray photo, no markers", ORVA_JPEG_GRAYSCALE, 1001, 769, 0, false, true, 95},
    {"420 photo, no markers", ORVA_JPEG_420, 1203, 901, 0, false, true, 92},
    {"420 photo, optimised, no markers", ORVA_JPEG_420, 997, 803, 0, true, true, 90},
    {"422 synthetic, no markers", ORVA_JPEG_422, 1024, 640, 0, false, false, 90},
    {"444 photo, interval 1030", ORVA_JPEG_444, 811, 611, 1030, false, true, 95},
    {"444 synthetic, optimised, interval 2048", ORVA_JPEG_444, 1032, 520, 2048, true, false, 90},
    {"420 photo, interval 1500", ORVA_JPEG_420, 1600, 1200, 1500, false, true, 85},
    {"gray synthetic, interval 4000, odd size", ORVA_JPEG_GRAYSCALE, 1499, 1013, 4000, true, false, 100},
    {"422 small, no markers", ORVA_JPEG_422, 37, 23, 0, false, true, 75},
    {"420 photo under a flat sky, no markers", ORVA_JPEG_420, 1600, 1200, 0, false, true, 95, true},
};

std::vector<uint8_t> fileOf(const FileCase& c) {
    EncodeParams p;
    p.jpegFmt = c.fmt;
    p.w = c.w;
    p.h = c.h;
    p.restart = c.restart;
    p.optimize = c.optimize;
    p.quality = c.quality;
    const uint32_t channels = c.fmt == ORVA_JPEG_GRAYSCALE ? 1 : 3;
    std::vector<uint8_t> px = c.photo ? photoPixels(c.w, c.h, channels, c.w) : testPixels(p);
    if (c.flatTop) std::fill(px.begin(), px.begin() + long(size_t(c.w) * (2 * c.h / 3) * channels), 170);
    return libjpegEncode(px, p);
}

std::vector<uint8_t> streamOf(const SeparatorInput& in) {
    return std::vector<uint8_t>(in.info.h_Bytestream, in.info.h_Bytestream + in.info.bytestreamSize);
}

TEST(SeparatorPieces, StreamsEqualTheOracle) {
    SeparatorWork work;  // one work area over all the files, as a decoder keeps it
    for (const FileCase& c : kFiles) {
        const std::vector<uint8_t> file = fileOf(c);
        const SeparatorInput in(file);
        const std::vector<uint8_t> stream = streamOf(in);
        expectSameAsOracle(in, stream, c.name, &work);
        expectSameAsOracle(in, stream, std::string(c.name) + ", own work area");
    }
}

TEST(SeparatorPieces, DamagedStreamsGiveTheOraclesStatus) {
    for (const FileCase& c : {kFiles[1], kFiles[4], kFiles[7]}) {
        const std::vector<uint8_t> file = fileOf(c);
        const SeparatorInput in(file);
        const std::vector<uint8_t> stream = streamOf(in);
        std::mt19937 rng(7);
        // Cuts, flipped bits, markers put in, bytes lost, at places spread
        // over the stream so that every piece of the walk meets some.
        for (int k = 0; k < 24; ++k) {
            std::vector<uint8_t> s = stream;
            const size_t at = 2 + (rng() % (s.size() - 4));
            std::string what = std::string(c.name) + " #" + std::to_string(k);
            switch (k % 6) {
            case 0:
                s.resize(at);  // the data ends early, without EOI
                what += " cut";
                break;
            case 1:
                s[at] ^= uint8_t(1u << (rng() % 8));
                what += " bit";
                break;
            case 2:
                s[at] = 0xFF;
                s[at + 1] = 0xD0 + uint8_t(rng() % 8);  // a restart marker in the middle of an MCU
                what += " restart";
                break;
            case 3:
                s[at] = 0xFF;
                s[at + 1] = 0xD9;  // an early end of image
                what += " eoi";
                break;
            case 4:
                s[at] = 0xFF;
                s[at + 1] = 0xC4;  // a foreign marker
                what += " foreign";
                break;
            default:
                s.erase(s.begin() + long(at), s.begin() + long(std::min(s.size() - 2, at + 1 + rng() % 300)));
                what += " lost bytes";
                break;
            }
            expectSameAsOracle(in, s, what);
        }
    }
}

// Stuffed bytes, fill bytes and markers on and around the places where a
// long stream is cut to be unstuffed side by side (every 1/n of it, n the
// number of 64 KiB chunks up to 64, moved on past any 0xFF byte).
TEST(SeparatorPieces, MarkersAroundTheUnstuffingCutsGiveTheOraclesStatus) {
    const std::vector<uint8_t> file = fileOf(kFiles[6]);
    const SeparatorInput in(file);
    const std::vector<uint8_t> stream = streamOf(in);
    const size_t chunks = std::min<size_t>(64, stream.size() / (64 * 1024));
    ASSERT_GE(chunks, 4u);
    const std::vector<std::vector<uint8_t>> patterns = {
        {0xFF, 0x00}, {0xFF, 0xFF, 0xFF, 0x00}, {0xFF, 0xD3}, {0xFF, 0xFF, 0xD5}, {0xFF, 0xD9}, {0xFF, 0xC4}, {0xFF}};
    for (size_t k = 1; k < std::min<size_t>(chunks, 4); ++k) {
        const size_t cut = stream.size() * k / chunks;
        for (size_t pi = 0; pi < patterns.size(); ++pi)
            for (int d = -3; d <= 2; ++d) {
                std::vector<uint8_t> s = stream;
                const size_t at = size_t(long(cut) + d);
                std::copy(patterns[pi].begin(), patterns[pi].end(), s.begin() + long(at));
                expectSameAsOracle(in, s,
                                   "pattern " + std::to_string(pi) + " at cut " + std::to_string(k) + std::to_string(d));
            }
    }
}

// A valid code stream whose DC values run past the largest category: the
// first DC value of a new segment then has no code.  The stream is written
// here for a gray file's tables (MCUs of one block: a DC difference and 30
// AC values of 1, then end of block), long enough for several pieces; the
// values leave the range only late in the frame, inside a later piece.
TEST(SeparatorPieces, DcValuesBeyondTheirCategoriesGiveTheOraclesStatus) {
    FileCase c{"gray, standard tables", ORVA_JPEG_GRAYSCALE, 2048, 1024, 0, false, true, 90};
    const std::vector<uint8_t> file = fileOf(c);
    const SeparatorInput in(file);
    const HuffmanDecodeTable& dc = in.decode.table[in.info.dcSelectors & 1];
    const HuffmanDecodeTable& ac = in.decode.table[2 + (in.info.acSelectors & 1)];
    std::vector<uint8_t> stream;
    uint64_t acc = 0;
    uint32_t bits = 0;
    auto put = [&](uint32_t value, uint32_t n) {
        acc = (acc << n) | (value & ((1u << n) - 1));
        bits += n;
        while (bits >= 8) {
            bits -= 8;
            const uint8_t b = uint8_t(acc >> bits);
            stream.push_back(b);
            if (b == 0xFF) stream.push_back(0x00);
        }
    };
    for (const uint32_t late : {in.mcuCount - 40, in.mcuCount / 3}) {
        stream.clear();
        acc = 0;
        bits = 0;
        for (uint32_t m = 0; m < in.mcuCount; ++m) {
            // +2047 twice from MCU late on: absolute values of 4094 at the next segment start.
            const bool big = m == late || m == late + 1;
            put(dc.codeOfSymbol[big ? 11 : 0], dc.lengthOfSymbol[big ? 11 : 0]);
            if (big) put(2047, 11);
            for (int k = 0; k < 30; ++k) {
                put(ac.codeOfSymbol[0x01], ac.lengthOfSymbol[0x01]);
                put(1, 1);
            }
            put(ac.codeOfSymbol[0x00], ac.lengthOfSymbol[0x00]);
        }
        if (bits) put((1u << (8 - bits)) - 1, 8 - bits);
        stream.push_back(0xFF);
        stream.push_back(0xD9);
        ASSERT_GT(stream.size(), 4u * 64 * 1024);  // walked in pieces
        uint32_t refStatus = ORVA_OK;
        std::vector<uint8_t> ref(stream.size() * 2 + 4096);
        try {
            referenceSplitBytestream(stream.data(), stream.size(), in.mcuCount, *in.windows, in.decode,
                                     SeparatorScan{in.components, in.v, in.h, in.info.dcSelectors,
                                                   in.info.acSelectors},
                                     ref.data(), ref.size(), 0);
        } catch (const orvaException& e) {
            refStatus = e.status();
        }
        ASSERT_EQ(refStatus, uint32_t(ORVA_BITSTREAM_CORRUPT)) << late;
        expectSameAsOracle(in, stream, "DC beyond its categories from MCU " + std::to_string(late));
    }
}

TEST(SeparatorPieces, OutputFullAtEveryCapacity) {
    const std::vector<uint8_t> file = fileOf(kFiles[1]);
    const SeparatorInput in(file);
    const std::vector<uint8_t> stream = streamOf(in);
    const SeparatorScan scan{in.components, in.v, in.h, in.info.dcSelectors, in.info.acSelectors};
    std::vector<uint8_t> out(stream.size() * 2 + 4096);
    const uint64_t n = splitBytestream(stream.data(), stream.size(), in.mcuCount, in.decode, scan, out.data(),
                                       out.size(), 0);
    for (uint64_t cap : {uint64_t(0), uint64_t(1), n / 2, n - 1, n}) {
        std::vector<uint8_t> small(cap + 16, 0x5A);
        uint32_t status = ORVA_OK;
        try {
            EXPECT_EQ(splitBytestream(stream.data(), stream.size(), in.mcuCount, in.decode, scan, small.data(), cap,
                                      0),
                      n);
        } catch (const orvaException& e) {
            status = e.status();
        }
        EXPECT_EQ(status, cap < n ? uint32_t(ORVA_BITSTREAM_CORRUPT) : uint32_t(ORVA_OK)) << cap;
        for (uint64_t k = cap; k < small.size(); ++k) ASSERT_EQ(small[k], 0x5A) << cap;
    }
}

// Whole decodes through the separator give the coefficients libjpeg-turbo
// reads from the file.
TEST_F(DecoderTest, SeparatedFilesDecodeToLibjpegCoefficients) {
    for (const FileCase& c : kFiles) {
        const std::vector<uint8_t> file = fileOf(c);
        Decoder d(c.fmt == ORVA_JPEG_GRAYSCALE ? ORVA_I8 : ORVA_RGB8, 1600, 1200);
        ASSERT_EQ(d.status, ORVA_OK);
        ASSERT_EQ(d.decodeFile(file), ORVA_OK) << c.name;
        EXPECT_EQ(coefficientMismatches(d, jpegtest::readCoefficients(file), c.fmt, c.w), 0u) << c.name;
    }
}

// A failed launch of a step of the separator is ORVA_EXECUTION_FAILURE; the
// decoder decodes the next stream as before.
TEST_F(DecoderTest, SeparatorLaunchFailures) {
    const FileCase& c = kFiles[1];
    const std::vector<uint8_t> file = fileOf(c);
    Decoder d(ORVA_RGB8, c.w, c.h);
    ASSERT_EQ(d.status, ORVA_OK);
    ASSERT_EQ(d.decodeFile(file), ORVA_OK);
    const std::vector<uint8_t> good = d.pixels();
    for (const char* step : {"SeparatorUnstuff", "SeparatorGather", "SeparatorWalk", "SeparatorRecords", "SeparatorDc",
                             "SeparatorWrite", "SeparatorJoin"}) {
        gpurt::control::failNextLaunch(gpurt::ErrorLaunchFailure, step);
        EXPECT_EQ(d.decodeFile(file), ORVA_EXECUTION_FAILURE) << step;
        ASSERT_EQ(d.decodeFile(file), ORVA_OK) << step;
        EXPECT_TRUE(d.pixels() == good) << step;
    }
}

}  // namespace
}  // namespace jpegdec
