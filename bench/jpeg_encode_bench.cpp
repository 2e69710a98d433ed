// JPEG encode of a 24-megapixel RGB8 frame at quality 90, 4:2:0 and 4:4:4,
// photographic (from a real photograph) and synthetic, on 1 and 8 workers.
// Every repetition encodes the frame with the Orvanta encoder, with
// libjpeg-turbo's single-thread tjCompress2 and (8 workers) with tjCompress2
// on 8 threads, each compressing one of 8 horizontal strips of the frame, one
// after the other, so that all see the same load; the counters are medians,
// the ratios peer time / Orvanta time (above 1: Orvanta faster), the load the
// one-minute load average, and the encoder's device memory; the create and
// the first encode are timed once, apart.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/jpeg_frames.h"
#include "bench/load_average.h"
#include "orvanta_jpeg/dctforward.h"
#include "orvanta_jpeg/encoderentropy.h"
#include "gpurt/gpurt.h"
#include "gpurt/gpurt_control.h"
#include "orvanta_jpeg/jpegtables.h"
#include "orvadevicesurfacebuffer.h"
#include "orvanta_sdk.h"
#include "streamglobal.h"

namespace {

using benchjpeg::kH;
using benchjpeg::kW;
// Shared by the encoder, the peer and the tables of the stage benchmark, so they change together;
// the registered names spell out q90.
constexpr int kQuality = 90;

// Built once, on first use, by the lambda called in place. The fixed seed keeps the pixels, and
// with them the compressed size, the same from run to run.
const std::vector<uint8_t>& syntheticFrame() {
    static std::vector<uint8_t> px = [] {
        std::vector<uint8_t> v(size_t(kW) * kH * 3);
        uint32_t r = 12345;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                for (uint32_t c = 0; c < 3; ++c) {
                    r = r * 1664525u + 1013904223u;
                    // The sum lies between 0.085 and 0.915, so the clamp is a guard for changed
                    // amplitudes: uint8_t would wrap a value above 255.
                    const double s = 0.5 + 0.3 * std::sin(x / 97.0 + c) * std::cos(y / 61.0 - c) +
                                     0.1 * std::sin((x + 2 * y) / 5.0) + 0.03 * ((r >> 24) / 255.0 - 0.5);
                    v[(size_t(y) * kW + x) * 3 + c] = uint8_t(std::lround(std::min(1.0, std::max(0.0, s)) * 255));
                }
        return v;
    }();
    return px;
}

enum Frame { kPhoto, kSynthetic };

const std::vector<uint8_t>& frameOf(Frame f) { return f == kPhoto ? benchjpeg::photoFrame() : syntheticFrame(); }

// The frame as a device surface. The encoder is created on buf, so a Source has to outlive the
// encoder that uses it.
struct Source {
    MemSpace space;
    orvaDeviceSurfaceBuffer buf{kW, kH, ORVA_RGB8};
    explicit Source(const std::vector<uint8_t>& px) {
        // The order matters: the surface is placed in the space, the space is allocated, and only
        // then is buf.data() used as a target. The source rows are packed at 18000 bytes, while
        // the surface rows are buf.pitch apart.
        buf.placeIn(space);
        space.allocate();
        gpurt::memcpy2D(buf.data(), buf.pitch, px.data(), size_t(kW) * 3, size_t(kW) * 3, kH,
                        gpurt::MemcpyHostToDevice);
    }
    ~Source() { space.release(); }
};

// tjCompress2 of rows [y0, y0 + rows) of the frame.
struct TurboStrip {
    tjhandle tj = tjInitCompress();
    std::vector<unsigned char> buf;
    // tjBufSize gives the worst case for these dimensions and this subsampling. run() must
    // therefore not be called with more rows than were given here, or with another subsampling.
    TurboStrip(uint32_t rows, int sub) : buf(tjBufSize(kW, int(rows), sub)) {}
    ~TurboStrip() { tjDestroy(tj); }
    bool run(const std::vector<uint8_t>& px, uint32_t y0, uint32_t rows, int sub) {
        // tjCompress2 writes the compressed size back through its argument, so both values are
        // locals and each run starts again from the full capacity. TJFLAG_NOREALLOC keeps the
        // library from reallocating memory that the vector owns.
        unsigned char* out = buf.data();
        unsigned long size = buf.size();
        return tjCompress2(tj, px.data() + size_t(y0) * kW * 3, kW, 0, int(rows), TJPF_RGB, &out, &size, sub,
                           kQuality, TJFLAG_NOREALLOC) == 0;
    }
};

void encodeSideBySide(benchmark::State& state, Frame frame, uint32_t jpegFmt, int workers) {
    const std::vector<uint8_t>& px = frameOf(frame);
    // Anything other than ORVA_JPEG_420 runs the peer at 4:4:4, so a further format needs its own
    // mapping here.
    const int sub = jpegFmt == ORVA_JPEG_420 ? TJSAMP_420 : TJSAMP_444;
    gpurt::control::setWorkerThreads(workers);
    Source src(px);
    orvaJpegEncoderHandle_t enc = nullptr;
    orvaStatus_t created = ORVA_OK;
    const double createMs = benchside::millis([&] { created = orvaJpegEncoderCreate(&enc, kW, kH, &src.buf); });
    if (created != ORVA_OK) {
        state.SkipWithError("create failed");
        return;
    }
    std::vector<uint8_t> out(ORVA_JPEG_MAX_BYTESTREAM_SIZE(kW, kH));
    orvaJfifInfo_t info{};
    // info is both input and output: the input fields are filled in again before each encode, and
    // bytestreamSize is read from it after the loop.
    auto encode = [&] {
        info.jpegMode = 0;
        info.jpegFmt = jpegFmt;
        info.h_Bytestream = out.data();
        return orvaJpegEncode(enc, kQuality, &info) == ORVA_OK;
    };
    const double firstMs = benchside::millis(encode);  // once, not in the medians
    const int strips = workers == 1 ? 0 : 8;
    // 500 rows each, strip 7 covering rows 3500 to 3999; kH must stay divisible by 8 or the last
    // rows would be left out. Each strip is a JPEG of its own, padded to whole MCUs: at 4:2:0 that
    // makes 8 x 32 = 256 MCU rows against 250 for the whole frame.
    const uint32_t stripRows = kH / 8;
    TurboStrip whole(kH, sub);
    // Held by pointer because TurboStrip destroys its handle: a vector of plain objects would copy
    // them when it grows, and the same handle would be destroyed twice.
    std::vector<std::unique_ptr<TurboStrip>> parts;
    for (int k = 0; k < strips; ++k) parts.emplace_back(new TurboStrip(stripRows, sub));
    // Untimed runs that touch the peers' output buffers and warm up their handles before the loop.
    whole.run(px, 0, kH, sub);
    for (int k = 0; k < strips; ++k) parts[size_t(k)]->run(px, uint32_t(k) * stripRows, stripRows, sub);
    std::vector<double> ours, one, many;
    for (auto _ : state) {
        ours.push_back(benchside::millis([&] {
            if (!encode()) state.SkipWithError("encode failed");
        }));
        one.push_back(benchside::millis([&] {
            if (!whole.run(px, 0, kH, sub)) state.SkipWithError("tjCompress2 failed");
        }));
        if (strips)
            many.push_back(benchjpeg::timedOnThreads(strips, [&](int k) {
                parts[size_t(k)]->run(px, uint32_t(k) * stripRows, stripRows, sub);
            }));
    }
    uint32_t deviceBytes = 0;
    orvaJpegEncoderGetAllocatedGpuMemorySize(enc, &deviceBytes);
    // Comes after the memory query, which needs the handle, and before src releases the surface
    // the encoder was created on.
    orvaJpegEncoderDestroy(enc);
    gpurt::control::setWorkerThreads(0);
    const double o = benchside::median(ours), t1 = benchside::median(one);
    state.counters["orva ms"] = o;
    state.counters["tj1 ms"] = t1;
    state.counters["vs tj1"] = t1 / o;
    if (strips) {
        // Not divided by the number of strips, since the eight together make up one frame.
        const double t8 = benchside::median(many);
        state.counters["tj 8 strips ms"] = t8;
        state.counters["vs tj 8 strips"] = t8 / o;
    }
    state.counters["bytes"] = info.bytestreamSize;
    state.counters["create ms"] = createMs;
    state.counters["first encode ms"] = firstMs;
    state.counters["device MB"] = deviceBytes / 1e6;
    state.counters["load"] = benchload::oneMinute();
}


// The encoder's stages one by one on the 4:2:0 photographic frame, on 1 and
// on 8 workers: the kernels of an encode launched on buffers laid out as the
// encoder's work area, each timed on its own (medians, milliseconds), beside
// tjCompress2 of the whole frame in the same repetitions.
void encodeStages(benchmark::State& state, int workers) {
    const std::vector<uint8_t>& px = benchjpeg::photoFrame();
    constexpr uint32_t fmt = ORVA_JPEG_420;
    gpurt::control::setWorkerThreads(workers);
    Source src(px);
    const JpegLayout layout = jpegLayout(fmt);
    const uint32_t g = layout.groupBlocks;
    const uint64_t blocks = countJpegBlocks(fmt, kW, kH);
    // Rounds up so that a partly filled last group gets its slot too: 100 blocks in groups of 48
    // give (100 + 47) / 48 = 3.
    const uint64_t groups = (blocks + g - 1) / g;
    const uint64_t slotBytes = uint64_t(g) * kJpegSegmentBytesPerBlock;
    const uint64_t lowerBytes = groups * slotBytes, upperBytes = groups * (slotBytes + 4);
    // Lower and upper halves of the work area, then lengths, offsets, scan
    // sums, the total, the DC values, the quantisation state and the tables.
    void* mem = nullptr;
    // In 32-bit words: lengths, offsets and sums take one per group, four are set aside for the
    // total, and the 16-bit DC values go two to a word, so 5 blocks take 3 words. This sum and the
    // pointers below must be changed together.
    const uint64_t wordsAfter = 3 * groups + 4 + (blocks + 1) / 2;
    const uint64_t bytes = lowerBytes + upperBytes + 4 * wordsAfter + sizeof(quantState_t) + 4 +
                           sizeof(HuffmanDcAcDenseTables_t);
    if (gpurt::malloc(&mem, bytes) != gpurt::Success) {
        state.SkipWithError("allocation failed");
        return;
    }
    std::memset(mem, 0, bytes);  // first touch outside the timed runs
    uint32_t* lower = static_cast<uint32_t*>(mem);
    // Byte sizes are divided by 4 because the pointers step in 32-bit words, so lowerBytes has to
    // be a multiple of 4.
    uint32_t* upper = lower + lowerBytes / 4;
    uint32_t* lengths = upper + upperBytes / 4;
    uint32_t* offsets = lengths + groups;
    uint32_t* sums = offsets + groups;
    uint32_t* total = sums + groups;
    int16_t* dc = reinterpret_cast<int16_t*>(total + 4);
    uint32_t* tail = total + 4 + (blocks + 1) / 2;
    quantState_t* qs = reinterpret_cast<quantState_t*>(tail);
    // The division moves the tables to a word boundary past the quantisation state, at most 4
    // bytes beyond its end; the extra 4 in the allocation pays for that. A state of 8 bytes would
    // put them at byte 12.
    HuffmanDcAcDenseTables_t* dense = reinterpret_cast<HuffmanDcAcDenseTables_t*>(tail + (sizeof(quantState_t) + 4) / 4);
    uint16_t zz[64];
    for (int t = 0; t < 4; ++t) {
        makeQuantTableFromQuality(zz, t > 0, kQuality);
        buildQuantState(&qs->table[t], zz);
    }
    // The table area has two halves of 256 words: standard tables 0 and 2 share the first, 1 and 3
    // the second. The ones built with true start at word 240 of their half, that is at words 240
    // and 496.
    buildHuffmanEncodeTable(dense->word + 240, kJpegStandardHuffmanTables[0], true);
    buildHuffmanEncodeTable(dense->word, kJpegStandardHuffmanTables[2], false);
    buildHuffmanEncodeTable(dense->word + 256 + 240, kJpegStandardHuffmanTables[1], true);
    buildHuffmanEncodeTable(dense->word + 256, kJpegStandardHuffmanTables[3], false);
    uint32_t* hostTotal = nullptr;
    gpurt::mallocHost(reinterpret_cast<void**>(&hostTotal), sizeof(uint32_t));
    gpurt::Event ev = nullptr;
    gpurt::eventCreate(&ev);

    // Value-initialised, so fields not set below are zero. One plane is enough because RGB8 keeps
    // its three channels interleaved.
    ForwardDctArgs args{};
    args.jpegFmt = fmt;
    args.coefficients = reinterpret_cast<int16_t*>(lower);
    args.dcCoefficients = dc;
    args.quantState = qs;
    args.planes[0] = src.buf.data();
    args.height = kH;
    args.width = kW;
    args.pitch = src.buf.pitch;
    // Each stage ends with this wait, so its time covers the kernels' work and not just their
    // launch, and the next stage finds its input complete.
    auto sync = [] { gpurt::streamSynchronize(globalStream()); };
    auto dct = [&] { forwardDct<5>(args); sync(); };
    auto rle = [&] { launchRle(fmt, args.coefficients, dc, uint32_t(blocks), g, upper, lengths); sync(); };
    auto huff = [&] {
        launchHuffmanAndStuffing(upper, lengths, uint32_t(groups), g * 64, reinterpret_cast<uint8_t*>(lower),
                                 uint32_t(slotBytes), dense);
        sync();
    };
    auto join = [&] {
        launchConcatBytestream(reinterpret_cast<uint8_t*>(lower), lengths, uint32_t(groups), uint32_t(slotBytes),
                               offsets, sums, reinterpret_cast<uint8_t*>(upper), total, hostTotal, ev);
        sync();
    };
    auto all = [&] { dct(); rle(); huff(); join(); };
    // An untimed round, so that the first timed one does not carry the start-up costs.
    all();
    TurboStrip whole(kH, TJSAMP_420);
    whole.run(px, 0, kH, TJSAMP_420);
    const int strips = workers == 1 ? 0 : 8;
    const uint32_t stripRows = kH / 8;
    std::vector<std::unique_ptr<TurboStrip>> parts;
    for (int k = 0; k < strips; ++k) parts.emplace_back(new TurboStrip(stripRows, TJSAMP_420));
    std::vector<double> t[5], one, many;
    for (auto _ : state) {
        // The stages in the order of an encode, each on the previous one's output.
        t[0].push_back(benchside::millis(dct));
        t[1].push_back(benchside::millis(rle));
        t[2].push_back(benchside::millis(huff));
        t[3].push_back(benchside::millis(join));
        one.push_back(benchside::millis([&] { whole.run(px, 0, kH, TJSAMP_420); }));
        if (strips)
            many.push_back(benchjpeg::timedOnThreads(strips, [&](int k) {
                parts[size_t(k)]->run(px, uint32_t(k) * stripRows, stripRows, TJSAMP_420);
            }));
    }
    const char* names[4] = {"dct+quant ms", "rle ms", "huffman ms", "join ms"};
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        const double m = benchside::median(t[k]);
        state.counters[names[k]] = m;
        // A sum of four separate medians, which may differ from the time of any single round.
        sum += m;
    }
    state.counters["stages ms"] = sum;
    state.counters["tj1 ms"] = benchside::median(one);
    if (strips) state.counters["tj 8 strips ms"] = benchside::median(many);
    // Taken from the last join, with two bytes added per group: a total of 5000000 with 100 groups
    // gives 5000200.
    state.counters["bytes"] = *hostTotal + 2 * groups;
    state.counters["load"] = benchload::oneMinute();
    gpurt::eventDestroy(ev);
    gpurt::freeHost(hostTotal);
    // Frees the whole work area at once, since the pointers from lower to dense all point into it.
    // The last stage has already waited for the stream.
    gpurt::free(mem);
    gpurt::control::setWorkerThreads(0);
}

}  // namespace

// Real time, because the workers and the strip threads do much of the work outside the benchmark's
// own thread. As the reported time spans encoder and peers, the comparison is in the counters.
#define ORVA_ENCODE_BENCH(name, frame, fmt, workers)                                                  \
    BENCHMARK_CAPTURE(encodeSideBySide, name, frame, fmt, workers)                                    \
        ->Iterations(9)                                                                               \
        ->Unit(benchmark::kMillisecond)                                                               \
        ->UseRealTime()

// The argument is the worker count alone; frame, format and quality are fixed inside encodeStages.
BENCHMARK_CAPTURE(encodeStages, stages_photo_420_q90_1_worker, 1)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(encodeStages, stages_photo_420_q90_8_workers, 8)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
ORVA_ENCODE_BENCH(photo_420_q90_1_worker, kPhoto, ORVA_JPEG_420, 1);
ORVA_ENCODE_BENCH(photo_420_q90_8_workers, kPhoto, ORVA_JPEG_420, 8);
ORVA_ENCODE_BENCH(photo_444_q90_1_worker, kPhoto, ORVA_JPEG_444, 1);
ORVA_ENCODE_BENCH(photo_444_q90_8_workers, kPhoto, ORVA_JPEG_444, 8);
ORVA_ENCODE_BENCH(synthetic_420_q90_1_worker, kSynthetic, ORVA_JPEG_420, 1);
ORVA_ENCODE_BENCH(synthetic_420_q90_8_workers, kSynthetic, ORVA_JPEG_420, 8);

BENCHMARK_MAIN();
