// The decoder's stages one by one: Huffman decode tables, the separator,
// unstuffing, DC restoration, and the coefficients of whole decodes against
// the ones libjpeg reads from the same files.
#include <memory>

#include "cpudispatch.h"
#include "decoderentropy.h"
#include "huffmandecode.h"
#include "idct.h"
#include "jpeg_decoder/test_jpeg_decoder_fixture.h"
#include "jpegdecoder.h"
#include "jpegtables.h"
#include "separator.h"
#include "separator_oracle.h"

namespace jpegdec {
namespace {

// Builds a decode table and turns the exception into a status. line receives the exception's
// number, which tells the rejecting checks apart, and is left untouched when the table is
// accepted.
uint32_t tableStatus(const orvaJpegHuffmanTable_t& rec, uint32_t* line = nullptr) {
    HuffmanDecodeTable t;
    try {
        buildHuffmanDecodeTable(&t, &rec);
    } catch (const orvaException& e) {
        if (line) *line = e.line();
        return e.status();
    }
    return ORVA_OK;
}

TEST(HuffmanDecodeTables, StandardTablesAndInvalidRecords) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tableStatus(kJpegStandardHuffmanTables[i]), ORVA_OK);
    HuffmanDecodeTable t;
    buildHuffmanDecodeTable(&t, &kJpegStandardHuffmanTables[0]);
    // Entries are indexed by symbol. Symbol 0 has the first code, 00, and symbol 11 the last,
    // 111111110 (0x1FE) in 9 bits; the all-ones code 0x1FF stays unassigned.
    EXPECT_EQ(t.lengthOfSymbol[0], 2);
    EXPECT_EQ(t.codeOfSymbol[0], 0);
    EXPECT_EQ(t.lengthOfSymbol[11], 9);
    EXPECT_EQ(t.codeOfSymbol[11], 0x1FE);

    orvaJpegHuffmanTable_t rec{};
    EXPECT_EQ(tableStatus(rec), ORVA_OK);  // empty: valid, no codes
    uint32_t line = 0;
    // bits[i] counts the codes of length i + 1. Codes 0 and 1 would leave no room for the all-ones
    // code, which JPEG keeps free. Three 1-bit codes, tried next, do not fit at all and are
    // rejected by a different check.
    rec.bits[0] = 2;  // two 1-bit codes fill the code space
    EXPECT_EQ(tableStatus(rec, &line), ORVA_INVALID_TABLE);
    EXPECT_EQ(line, 63u);
    rec.bits[0] = 3;
    EXPECT_EQ(tableStatus(rec, &line), ORVA_INVALID_TABLE);
    EXPECT_EQ(line, 50u);
    // A valid prefix code of 257 symbols: more than the symbol array holds.
    rec = {};
    // Two 15-bit and 255 16-bit codes take 2 * 2 + 255 = 259 of the 65536 16-bit slots, so the
    // code space is no obstacle and only the symbol count can fail.
    rec.bits[14] = 2;
    rec.bits[15] = 255;
    EXPECT_EQ(tableStatus(rec, &line), ORVA_INVALID_TABLE);
    EXPECT_EQ(line, 45u);
}

TEST(HuffmanDecodeTables, DcCompletion) {
    orvaJpegHuffmanTable_t set[4] = {};
    // Record 1: categories 0..5, longest code 3 bits.
    set[1].bits[1] = 1;
    // One 2-bit and five 3-bit codes use 7/8 of the code space and leave 111 free. Completion
    // extends it: category 6 gets 1110, category 7 gets 11110, and so on to 9 bits for category
    // 11.
    set[1].bits[2] = 5;
    for (int s = 0; s < 6; ++s) set[1].huffval[s] = static_cast<uint8_t>(s);
    completeDcHuffmanTables(set);
    HuffmanDecodeTable t0, t1;
    buildHuffmanDecodeTable(&t0, &set[0]);
    buildHuffmanDecodeTable(&t1, &set[1]);
    for (int s = 0; s < 12; ++s) EXPECT_EQ(t0.lengthOfSymbol[s], 3 + s) << s;  // empty record: 3 .. 14
    // Completion may only append: the categories already present keep codes of at most 3 bits.
    for (int s = 0; s < 6; ++s) EXPECT_LE(t1.lengthOfSymbol[s], 3);
    for (int s = 6; s < 12; ++s) EXPECT_EQ(t1.lengthOfSymbol[s], s - 2) << s;  // 4 .. 9
    // Missing categories that would need codes longer than 16 bits.
    orvaJpegHuffmanTable_t deep[4] = {};
    // The only code has 10 bits. The eleven missing categories, each one bit longer than the last,
    // would run from 11 to 21 bits.
    deep[0].bits[9] = 1;
    deep[0].huffval[0] = 0;
    try {
        completeDcHuffmanTables(deep);
        ADD_FAILURE() << "completion past 16 bits accepted";
    } catch (const orvaException& e) {
        EXPECT_EQ(e.status(), uint32_t(ORVA_INVALID_TABLE));
    }
}

// The standard separator tables (large: on the heap).
std::unique_ptr<SeparatorTables> standardSeparatorTables() {
    std::unique_ptr<SeparatorTables> t(new SeparatorTables);
    buildSeparatorTables(t.get(), kJpegStandardHuffmanTables, 2);
    return t;
}

// out holds the separated stream only when status is ORVA_OK. After an exception it keeps its full
// scratch size and its contents mean nothing.
struct Split {
    uint32_t status = ORVA_OK;
    std::vector<uint8_t> out;
};

// The separator's output and status, checked against the oracle's.
Split split(const orvaJfifInfo_t& info, uint32_t mcuCount, const SeparatorTables& sep) {
    huffmanState_t dec;
    // The decode tables are the standard ones, not those recorded in info, so this helper suits
    // only files encoded without optimize. The scan below likewise describes a single component,
    // which is why its callers use gray images.
    for (int i = 0; i < 4; ++i) buildHuffmanDecodeTable(&dec.table[i], &kJpegStandardHuffmanTables[i]);
    static const uint8_t one[3] = {1, 1, 1};
    const SeparatorScan scan{1, one, one, info.dcSelectors, info.acSelectors};
    Split s, ref;
    // Room for the inserted markers. The largest case here has 5040 MCUs, hence 315 markers or 630
    // bytes, well inside the extra 4096.
    s.out.resize(size_t(info.bytestreamSize) * 2 + 4096);
    ref.out.resize(s.out.size());
    try {
        s.out.resize(splitBytestream(info.h_Bytestream, info.bytestreamSize, mcuCount, dec, scan, s.out.data(),
                                     s.out.size(), info.restartInterval));
    } catch (const orvaException& e) {
        s.status = e.status();
    }
    // A try block of its own, so the oracle also runs after the separator has thrown and the two
    // statuses can be compared for corrupt input too.
    try {
        ref.out.resize(referenceSplitBytestream(info.h_Bytestream, info.bytestreamSize, mcuCount, sep, dec, scan,
                                                ref.out.data(), ref.out.size(), info.restartInterval));
    } catch (const orvaException& e) {
        ref.status = e.status();
    }
    EXPECT_EQ(s.status, ref.status);
    if (s.status == ORVA_OK) {
        EXPECT_TRUE(s.out == ref.out);
    }
    return s;
}

// Marker codes of a stream in order.
std::vector<uint8_t> markersOf(const std::vector<uint8_t>& s) {
    // FF 00 is a stuffed data byte and is passed over. The increment inside push_back steps past
    // the code byte, so it is not taken for the start of another marker: FF D0 FF D9 gives D0, D9.
    // A fill byte before a marker would be reported as code FF.
    std::vector<uint8_t> m;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] != 0x00) m.push_back(s[++i]);
    return m;
}

// A gray image has one block to an MCU, so the MCU count is simply the number of 8 x 8 blocks,
// rounded up in each direction.
EncodeParams grayParams(uint32_t w, uint32_t h, uint32_t restart) {
    EncodeParams p;
    p.jpegFmt = ORVA_JPEG_GRAYSCALE;
    p.w = w;
    p.h = h;
    p.restart = restart;
    return p;
}

TEST(Separator, CutsEvery16McusWithCyclicMarkers) {
    const auto sep = standardSeparatorTables();
    struct Case {
        uint32_t w, h, restart;
    };
    // 40, 5040 and 1280 MCUs. The interval 1030 is not a multiple of 16: cutting at the source's
    // restarts as well would give 65 + 16 = 81 segments, while the expected count is 1280 / 16 =
    // 80.
    for (const Case c : {Case{64, 40, 0}, Case{640, 500, 2048}, Case{320, 32 * 8, 1030}}) {
        const std::vector<uint8_t> file = libjpegEncode(grayParams(c.w, c.h, c.restart));
        orvaJfifInfo_t info;
        ASSERT_EQ(jfif::parseFile(file.data(), file.size(), &info), ORVA_OK);
        const uint32_t mcus = ((c.w + 7) / 8) * ((c.h + 7) / 8);
        const Split s = split(info, mcus, *sep);
        ASSERT_EQ(s.status, ORVA_OK);
        const std::vector<uint8_t> m = markersOf(s.out);
        const uint32_t segments = (mcus + 15) / 16;
        ASSERT_EQ(m.size(), segments) << c.restart;
        // Every segment but the last ends in a restart marker, cycling D0 to D7; the last ends in
        // EOI. The 40 MCU case gives D0, D1, D9.
        for (uint32_t k = 0; k + 1 < segments; ++k) EXPECT_EQ(m[k], 0xD0 + k % 8) << k;
        EXPECT_EQ(m.back(), 0xD9);
        EXPECT_EQ(s.out[s.out.size() - 2], 0xFF);
    }
}

TEST(Separator, CorruptSources) {
    const auto sep = standardSeparatorTables();
    const std::vector<uint8_t> file = libjpegEncode(grayParams(64, 40, 0));
    orvaJfifInfo_t info;
    ASSERT_EQ(jfif::parseFile(file.data(), file.size(), &info), ORVA_OK);
    std::vector<uint8_t> stream(info.h_Bytestream, info.h_Bytestream + info.bytestreamSize);
    // Data stopping in the middle of an MCU, without EOI.
    orvaJfifInfo_t cut = info;
    // Half of the bytes, while split is still asked for all 40 MCUs. Each case changes its own
    // copy of info, so the cases do not affect one another.
    cut.bytestreamSize = info.bytestreamSize / 2;
    EXPECT_EQ(split(cut, 40, *sep).status, ORVA_BITSTREAM_CORRUPT);
    // A foreign marker inside the data.
    std::vector<uint8_t> foreign = stream;
    foreign[10] = 0xFF;
    // FF C4 is a table marker, neither stuffing, restart nor end of image, and cannot occur within
    // entropy-coded data.
    foreign[11] = 0xC4;
    orvaJfifInfo_t f = info;
    f.h_Bytestream = foreign.data();
    EXPECT_EQ(split(f, 40, *sep).status, ORVA_BITSTREAM_CORRUPT);
    // Every window invalid: all-ones data.
    std::vector<uint8_t> ones(64, 0xFF);
    // Each FF 00 pair unstuffs to one FF, so the decoder sees only 1 bits. No standard code
    // consists of ones alone, so no symbol matches from the first bit on.
    for (size_t i = 1; i < ones.size(); i += 2) ones[i] = 0x00;
    orvaJfifInfo_t o = info;
    o.h_Bytestream = ones.data();
    o.bytestreamSize = static_cast<uint32_t>(ones.size());
    EXPECT_EQ(split(o, 40, *sep).status, ORVA_BITSTREAM_CORRUPT);
    // An output buffer too small.
    huffmanState_t dec;
    for (int i = 0; i < 4; ++i) buildHuffmanDecodeTable(&dec.table[i], &kJpegStandardHuffmanTables[i]);
    static const uint8_t one[1] = {1};
    // Sixteen bytes cannot hold the result: a gray MCU takes at least 2 bits for DC and 4 for end
    // of block, so 40 MCUs need 30 bytes before any marker. The separator is called directly
    // because split sizes its own buffer.
    std::vector<uint8_t> small(16);
    try {
        splitBytestream(stream.data(), stream.size(), 40, dec, SeparatorScan{1, one, one, 0, 0}, small.data(),
                        small.size(), 0);
        ADD_FAILURE() << "output past the capacity";
    } catch (const orvaException& e) {
        EXPECT_EQ(e.status(), uint32_t(ORVA_BITSTREAM_CORRUPT));
    }
}

// Device buffers of a test.
struct DeviceArena {
    // Released by the destructor, so the memory is also returned when an ASSERT leaves the test
    // early.
    MemSpace space;
    ~DeviceArena() { space.release(); }
};

TEST_F(DecoderTest, UnstuffingMarkersAndStuffedBytes) {
    for (bool check : {false, true}) {
        for (uint32_t pad : {0u, 100u, 300u}) {
            // pad filler bytes, FF|00 across an 8-byte group and a chunk edge, FF FF D0, data, EOI.
            std::vector<uint8_t> raw(pad, 0x12);
            // Brings the filler to exactly 127 bytes whatever pad is: 0 and 100 are extended with
            // 0x34, 300 is cut down. The FF that follows therefore sits at index 127 in every
            // case.
            raw.resize(127, 0x34);
            raw.push_back(0xFF);  // byte 127: last of a chunk and of an 8-byte group
            raw.push_back(0x00);
            raw.push_back(0x56);
            raw.push_back(0xFF);
            raw.push_back(0xFF);
            raw.push_back(0xD0);
            raw.push_back(0x78);
            raw.push_back(0xFF);
            raw.push_back(0xD9);
            StreamWorkArea work(4096, check);
            DeviceArena a;
            DeviceBuffer<uint8_t> rawDev, out;
            DeviceBuffer<uint32_t> ends;
            // Every buffer is reserved before the single allocate() call, and data() is used only
            // after it.
            reserve(a.space, rawDev, 4096);
            reserve(a.space, out, 4096);
            reserve(a.space, ends, 4);
            a.space.allocate();
            ASSERT_EQ(gpurt::memcpy(rawDev.data(), raw.data(), raw.size(), gpurt::MemcpyHostToDevice), gpurt::Success);
            // Two segments: the RST and EOI markers end them.
            launchUnstuff(work, out.data(), ends.data(), rawDev.data(), raw.size(), 2);
            const uint32_t* e = ends.data();
            const uint32_t* totals = work.totals.data();
            EXPECT_EQ(totals[0], 2u);
            // Kept bytes: 127 of filler, then FF, 56 and 78. The stuffed zero, the fill byte and
            // both markers are dropped. totals[0] is the number of markers.
            EXPECT_EQ(totals[1], 127u + 3);
            // Segment ends are bit positions in the unstuffed output: the restart marker follows
            // 129 kept bytes (1032 bits), the EOI 130 (1040 bits).
            EXPECT_EQ(e[0], (127u + 2) * 8);
            EXPECT_EQ(e[1], (127u + 3) * 8);
            EXPECT_EQ(out.data()[127], 0xFF);
            EXPECT_EQ(out.data()[128], 0x56);
            EXPECT_EQ(out.data()[129], 0x78);
            // One segment: the second marker is one too many.
            if (check) {
                // With checking on, a surplus marker has to raise an error; without it, the call
                // succeeds and the surplus end is dropped, as the other branch verifies.
                try {
                    launchUnstuff(work, out.data(), ends.data(), rawDev.data(), raw.size(), 1);
                    ADD_FAILURE() << "more markers than segments accepted";
                } catch (const orvaException& ex) {
                    EXPECT_EQ(ex.status(), uint32_t(ORVA_BITSTREAM_CORRUPT));
                }
            } else {
                // Overwrites the 1040 left by the first launch, so a stray write to the second
                // entry would show.
                ends.data()[1] = 0xDEAD;
                launchUnstuff(work, out.data(), ends.data(), rawDev.data(), raw.size(), 1);
                EXPECT_EQ(ends.data()[1], 0xDEADu);  // not written past the segment count
            }
            // Four segments: the missing ends are the stream end.
            if (!check) {
                // Only two markers exist, so entries 2 and 3 have no marker of their own and must
                // equal the end of the data, 130 bytes.
                launchUnstuff(work, out.data(), ends.data(), rawDev.data(), raw.size(), 4);
                EXPECT_EQ(ends.data()[2], (127u + 3) * 8);
                EXPECT_EQ(ends.data()[3], (127u + 3) * 8);
            }
        }
    }
}

// The AVX2 unstuffing gives the baseline's bytes, segment ends and totals,
// and writes nothing past the kept bytes, over streams dense in 0xFF bytes
// (stuffed zeros, fill bytes, restart, end-of-image and foreign markers, a
// marker code without its 0xFF) and sizes about the 128-byte chunks.
TEST_F(DecoderTest, VectorAndBaselineUnstuffingAgree) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
    // Restores normal dispatch on every way out, including a failed ASSERT. Otherwise the tests
    // that follow in the same process would keep running the baseline code.
    struct BaselineGuard {
        ~BaselineGuard() { forceBaselineCpu(false); }
    } guard;
    // The capacity exceeds the largest stream (6000 bytes), which leaves a tail for the overrun
    // check. Dense streams can contain more than 64 markers; checking is off, so the surplus ones
    // are counted but raise no error.
    constexpr uint32_t kCapacity = 8192, kSegments = 64;
    constexpr uint8_t kGuard = 0xA5;
    uint32_t seed = 7;
    auto next = [&] {
        // A linear congruential generator with a fixed seed makes each run identical. The low 8
        // bits are dropped because they repeat with short periods in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (uint32_t size : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 127u, 128u, 129u, 255u, 256u, 1000u, 4095u, 6000u}) {
        for (uint32_t density : {2u, 8u, 64u}) {
            std::vector<uint8_t> raw(size);
            for (uint32_t i = 0; i < size; ++i) {
                const uint32_t r = next();
                // About one draw in density starts an FF pair: every second one at 2, every 64th
                // at 64.
                if (r % density) {
                    raw[i] = static_cast<uint8_t>(r >> 8);
                    continue;
                }
                // An 0xFF, then what follows it.
                raw[i] = 0xFF;
                // The stream may end on a lone FF with nothing after it, which both versions have
                // to treat alike.
                if (i + 1 >= size) break;
                static const uint8_t kAfter[] = {0x00, 0x00, 0x00, 0xFF, 0xD0, 0xD3, 0xD7, 0xD9, 0xD8, 0xC4, 0x01};
                raw[++i] = kAfter[(r >> 8) % sizeof(kAfter)];
            }
            std::vector<uint8_t> out[2];
            std::vector<uint32_t> ends[2], totals[2];
            for (int k = 0; k < 2; ++k) {
                // Run 0 is the baseline, run 1 the vector code. The switch is set before the work
                // area is created and the launch made.
                forceBaselineCpu(k == 0);
                StreamWorkArea work(kCapacity, false);
                DeviceArena a;
                DeviceBuffer<uint8_t> rawDev, o;
                DeviceBuffer<uint32_t> e;
                reserve(a.space, rawDev, kCapacity);
                reserve(a.space, o, kCapacity);
                reserve(a.space, e, kSegments);
                a.space.allocate();
                // Both runs start from the same fill, so untouched bytes compare equal and a write
                // past the kept data shows up as a byte that is no longer the guard value.
                std::memset(o.data(), kGuard, kCapacity);
                std::memset(e.data(), kGuard, kSegments * sizeof(uint32_t));
                ASSERT_EQ(gpurt::memcpy(rawDev.data(), raw.data(), size, gpurt::MemcpyHostToDevice), gpurt::Success);
                launchUnstuff(work, o.data(), e.data(), rawDev.data(), size, kSegments);
                // The host reads the results directly below, so the launched work must have
                // finished first.
                ASSERT_EQ(gpurt::deviceSynchronize(), gpurt::Success);
                // Copies the whole capacity, not just the kept bytes, so the comparison also
                // covers the tail.
                out[k].assign(o.data(), o.data() + kCapacity);
                ends[k].assign(e.data(), e.data() + kSegments);
                totals[k].assign(work.totals.data(), work.totals.data() + 2);
            }
            forceBaselineCpu(false);
            EXPECT_EQ(totals[0], totals[1]) << "size " << size << " density " << density;
            EXPECT_EQ(ends[0], ends[1]) << "size " << size << " density " << density;
            EXPECT_EQ(out[0], out[1]) << "size " << size << " density " << density;
            // Nothing written past the kept bytes.
            for (uint32_t i = totals[1][1]; i < kCapacity; ++i)
                if (out[1][i] != kGuard) {
                    // One report for each stream is enough; the loop stops at the first stray
                    // byte.
                    ADD_FAILURE() << "byte " << i << " written past " << totals[1][1] << ", size " << size;
                    break;
                }
        }
    }
}

TEST_F(DecoderTest, DcRestorationRestartsEverySegment) {
    DcWorkArea work(64, 8, 64);
    DeviceArena a;
    DeviceBuffer<int16_t> coef;
    const uint32_t stride = 32;
    reserve(a.space, coef, 64 * stride);
    a.space.allocate();
    const int16_t diffs[5] = {5, -2, 1, 3, 7};
    // The first stride values of the buffer are the DC terms, one for each MCU, so the differences
    // go to indices 0 to 4.
    for (int m = 0; m < 5; ++m) coef.data()[m] = diffs[m];
    McuDesc frame{};
    frame.v[0] = frame.h[0] = frame.blocks[0] = 1;
    // Four MCUs to a segment: the sums run 5, 3, 4, 7, then the prediction returns to 0 and the
    // fifth value stays 7. Carrying it over would give 14.
    launchDCRestore(1, work, coef.data(), 5, stride, 4, frame);
    const int16_t expect[5] = {5, 3, 4, 7, 7};
    for (int m = 0; m < 5; ++m) EXPECT_EQ(coef.data()[m], expect[m]) << m;
}

// Coefficients of whole decodes, separator path included, equal libjpeg's.
TEST_F(DecoderTest, CoefficientsEqualLibjpeg) {
    struct Case {
        uint32_t fmt, w, h, restart;
        bool optimize;
    };
    const Case cases[] = {{ORVA_JPEG_GRAYSCALE, 100, 75, 0, false}, {ORVA_JPEG_GRAYSCALE, 256, 80, 1030, true},
                          {ORVA_JPEG_444, 40, 24, 1, false},        {ORVA_JPEG_422, 100, 60, 0, true},
                          {ORVA_JPEG_420, 100, 100, 3, false},      {ORVA_JPEG_420, 200, 160, 2048, true},
                          {ORVA_JPEG_420, 13, 1080, 0, false}};
    for (const Case& c : cases) {
        EncodeParams p;
        p.jpegFmt = c.fmt;
        p.w = c.w;
        p.h = c.h;
        p.restart = c.restart;
        p.optimize = c.optimize;
        const std::vector<uint8_t> file = libjpegEncode(p);
        const jpegtest::Coefficients ref = jpegtest::readCoefficients(file);
        // Needed before the comparison: a failed read could leave ref without components, and
        // coefficientMismatches would then count 0 and pass.
        ASSERT_TRUE(ref.ok) << ref.error;
        const bool gray = c.fmt == ORVA_JPEG_GRAYSCALE;
        // The decoder is created for at least 64 x 64, so small images are decoded with room to
        // spare: the 13 x 1080 case uses 64 x 1080.
        Decoder d(gray ? ORVA_I8 : ORVA_RGB8, std::max(64u, c.w), std::max(64u, c.h), true);
        ASSERT_EQ(d.decodeFile(file), ORVA_OK);
        // Reads the coefficients of the decoder's last decode, so it has to follow decodeFile
        // while d is still alive.
        const size_t mismatches = coefficientMismatches(d, ref, c.fmt, c.w);
        EXPECT_EQ(mismatches, 0u) << "format " << c.fmt << " restart " << c.restart;
    }
}

// The vector bodies (eight values to a vector where the processor has AVX2)
// give the pixels of the baseline bodies, over subsamplings, odd sizes,
// qualities, restart intervals and every output format of the decoder.
TEST_F(DecoderTest, VectorAndBaselinePathsAgree) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
    struct Case {
        uint32_t fmt, w, h;
        int quality;
        uint32_t restart;
        bool optimize;
    };
    const Case cases[] = {
        {ORVA_JPEG_GRAYSCALE, 72, 40, 90, 0, false}, {ORVA_JPEG_GRAYSCALE, 13, 29, 50, 3, true},
        {ORVA_JPEG_444, 40, 24, 95, 1, false},       {ORVA_JPEG_444, 37, 19, 30, 0, true},
        {ORVA_JPEG_422, 200, 136, 90, 2, false},     {ORVA_JPEG_422, 61, 33, 100, 0, false},
        {ORVA_JPEG_420, 200, 136, 90, 2, false},     {ORVA_JPEG_420, 97, 51, 75, 0, true},
        {ORVA_JPEG_420, 8, 8, 10, 0, false},         {ORVA_JPEG_420, 333, 17, 98, 5, false},
    };
    struct BaselineGuard {
        ~BaselineGuard() { forceBaselineCpu(false); }
    } guard;
    for (const Case& c : cases) {
        EncodeParams p;
        p.jpegFmt = c.fmt;
        p.w = c.w;
        p.h = c.h;
        p.quality = c.quality;
        p.restart = c.restart;
        p.optimize = c.optimize;
        // Derives the image from the case size, so cases do not all share the default seed: 72 x
        // 40 gives 72 * 31 + 40 = 2272.
        p.seed = c.w * 31 + c.h;
        const std::vector<uint8_t> file = libjpegEncode(p);
        const bool gray = c.fmt == ORVA_JPEG_GRAYSCALE;
        const std::vector<uint32_t> outputs = gray ? std::vector<uint32_t>{0u} : std::vector<uint32_t>{5u, 10u, 11u, 12u};
        for (uint32_t out : outputs) {
            std::vector<uint8_t> px[2];
            for (int k = 0; k < 2; ++k) {
                // Set before the decoder is constructed, so that creation and decoding both run in
                // the chosen mode.
                forceBaselineCpu(k == 0);
                Decoder d(out, std::max(64u, c.w), std::max(64u, c.h));
                ASSERT_EQ(d.decodeFile(file), ORVA_OK) << "format " << c.fmt << " output " << out;
                // Each row with the zero bytes up to its last word.
                const uint32_t row = (d.dst->width * pixelBytes(out) + 3) & ~3u;
                px[k].resize(size_t(row) * d.dst->height);
                for (uint32_t y = 0; y < d.dst->height; ++y)
                    ASSERT_EQ(gpurt::memcpy(px[k].data() + size_t(y) * row, d.dst->data() + uint64_t(y) * d.dst->pitch,
                                            row, gpurt::MemcpyDeviceToHost),
                              gpurt::Success);
            }
            forceBaselineCpu(false);
            // Two empty buffers would compare equal, so this keeps the check below from passing on
            // no data.
            ASSERT_FALSE(px[0].empty());
            EXPECT_EQ(px[0], px[1]) << "format " << c.fmt << " " << c.w << "x" << c.h << " quality " << c.quality
                                    << " output " << out;
        }
    }
}

}  // namespace
}  // namespace jpegdec
