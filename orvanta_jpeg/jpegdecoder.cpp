/*
 * Decodes Huffman-coded JPEG streams into one of five surface formats, with a separate decoder
 * type for each format, picked at creation. Memory is sized once from the largest picture, and a
 * decode that would need more coefficient, segment or stream space is refused. A decode runs in
 * stages: checks, table upload, splitting on the host where restart markers are absent or too far
 * apart, unstuffing, Huffman decoding to tokens, expansion to coefficients, DC restoration,
 * inverse DCT and colour conversion. Later stages read buffers filled by earlier ones, so their
 * order is fixed. Buffers and table flags are shared by all decodes of one object without a lock,
 * so its decodes must not overlap.
 */
#include "jpegdecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "copies.h"
#include "decoderentropy.h"
#include "huffmandecode.h"
#include "idct.h"
#include "jpegtables.h"
#include "orvaexception.h"
#include "separator.h"
#include "streamglobal.h"
#include "surfaceformat.h"
#include "trace.h"

namespace {

// Streams with a larger interval, or with none, go through the host separator; an interval of
// exactly 1024 is still decoded as it stands.
constexpr uint32_t kMaxRestartInterval = 1024;
// Segment ends are bit positions in 32 bits.
constexpr uint64_t kMaxStreamBytes = UINT32_MAX / 8;

// Rounds x up to a multiple of a, which must not be zero: al(20, 32) is 32 and al(64, 32) stays
// 64.
inline uint64_t al(uint64_t x, uint64_t a) { return (x + a - 1) / a * a; }

// hf and vf are the horizontal and vertical block counts of component 0 in an MCU; the other
// components have one block each.
struct Sampling {
    uint32_t hf, vf, components;
};
Sampling sampling(uint32_t jpegFmt) {
    switch (jpegFmt) {
        case 0: return {1, 1, 1};
        case 2: return {2, 1, 3};
        case 3: return {2, 2, 3};
        default: return {1, 1, 3};
    }
}

// Partial MCUs at the right and bottom edges count as whole ones. For format 3 an MCU covers 16 x
// 16 pixels, so 65 x 64 gives 5 x 4 = 20.
uint64_t mcuCountOf(uint32_t jpegFmt, uint32_t width, uint32_t height) {
    const Sampling s = sampling(jpegFmt);
    return ((uint64_t(width) + 8 * s.hf - 1) / (8 * s.hf)) * ((uint64_t(height) + 8 * s.vf - 1) / (8 * s.vf));
}

// Fills the same layout twice: frame by component index, scan by position in the stream. Byte i of
// componentOrder names the component at scan position i and must be below components, since it
// indexes frame. Format 3 gives frame blocks 4, 1, 1 starting at 0, 4, 5; with the order 1, 2, 0
// scan has blocks 1, 1, 4 starting at 0, 1, 2.
void buildMcuLayout(McuDesc* frame, McuDesc* scan, uint32_t componentOrder, uint32_t components, uint8_t hf,
                    uint8_t vf) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < components; ++i) {
        frame->v[i] = i == 0 ? vf : 1;
        frame->h[i] = i == 0 ? hf : 1;
        frame->blocks[i] = static_cast<uint8_t>(frame->v[i] * frame->h[i]);
        frame->first[i] = static_cast<uint8_t>(sum);
        sum += frame->blocks[i];
    }
    sum = 0;
    for (uint32_t i = 0; i < components; ++i) {
        const uint32_t k = (componentOrder >> (8 * i)) & 255;
        scan->v[i] = frame->v[k];
        scan->h[i] = frame->h[k];
        scan->blocks[i] = frame->blocks[k];
        scan->first[i] = static_cast<uint8_t>(sum);
        sum += scan->blocks[i];
    }
}

// A built-in stream of the given layout: DC differences alternating +4 / -4
// on the first block of each component, no AC coefficients, restart
// interval 16.
std::vector<uint8_t> warmupStream(uint32_t jpegFmt, uint32_t width, uint32_t height, const huffmanState_t& t) {
    const Sampling s = sampling(jpegFmt);
    const uint64_t mcus = mcuCountOf(jpegFmt, width, height);
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    uint32_t nbits = 0;
    // Appends the low n bits of v, high bit first. Fewer than 8 bits stay pending between calls,
    // and each 0xFF data byte gets a zero byte after it so that it can't be read as a marker.
    auto put = [&](uint32_t v, uint32_t n) {
        acc = (acc << n) | (v & ((1u << n) - 1));
        nbits += n;
        while (nbits >= 8) {
            nbits -= 8;
            const uint8_t b = static_cast<uint8_t>(acc >> nbits);
            out.push_back(b);
            if (b == 0xFF) out.push_back(0);
        }
    };
    // Fills the last byte with one bits, as JPEG asks before a marker: with 3 bits pending it adds
    // five ones. Nothing is added when the stream is already on a byte boundary.
    auto pad = [&] {
        if (nbits) put((1u << (8 - nbits)) - 1, 8 - nbits);
    };
    for (uint64_t m = 0; m < mcus; ++m) {
        for (uint32_t c = 0; c < s.components; ++c) {
            const HuffmanDecodeTable& dc = t.table[c == 0 ? 0 : 1];
            const HuffmanDecodeTable& ac = t.table[c == 0 ? 2 : 3];
            const uint32_t blocks = c == 0 ? s.hf * s.vf : 1;
            for (uint32_t b = 0; b < blocks; ++b) {
                if (b == 0) {
                    // Prediction starts again from zero after a restart marker, so each segment
                    // opens with +4. The DC value then swings between 4 and 8 and never drifts,
                    // whatever the picture size.
                    const bool first = m % 16 == 0;
                    // +4 or -4: category 3, value bits 100 / 011.
                    const uint32_t bits = (first || (m & 1)) ? 4u : 3u;
                    put(dc.codeOfSymbol[3], dc.lengthOfSymbol[3]);
                    put(bits, 3);
                } else {
                    // Category 0 means no change in DC and carries no value bits, so the further
                    // blocks of component 0 repeat the first one's value.
                    put(dc.codeOfSymbol[0], dc.lengthOfSymbol[0]);
                }
                // AC symbol 0 is end of block: all 63 AC coefficients are zero.
                put(ac.codeOfSymbol[0], ac.lengthOfSymbol[0]);
            }
        }
        // Markers go straight to out, not through put, which would stuff a zero after their 0xFF;
        // pad has to come first to reach a byte boundary. With 64 MCUs the markers are D0, D1 and
        // D2 after MCUs 15, 31 and 47, then D9 (end of image) instead of a restart marker.
        if ((m + 1) % 16 == 0 || m + 1 == mcus) {
            pad();
            out.push_back(0xFF);
            out.push_back(m + 1 == mcus ? 0xD9 : static_cast<uint8_t>(0xD0 + ((m / 16) % 8)));
        }
    }
    return out;
}

// Owns all memory of one decoder, including the output surface handed out through dstOut. That
// pointer is borrowed: it is valid only as long as the decoder lives.
template <class Trait>
class JpegDecoder final : public IDecoder {
    static constexpr uint32_t N = Trait::format;
    static constexpr bool colour = N != 0;
    static constexpr uint32_t P = colour ? 3 : 1;
    // Stream bytes allowed for each 8 x 8 block of the largest picture. K / 64 is also the least
    // number of coefficient units reserved per block: 3 for colour, 2 for gray.
    static constexpr uint32_t K = colour ? 192 : 128;
    static constexpr uint32_t kComponents = colour ? 3 : 1;

public:
    // If construction fails the surface is destroyed as well, so *dstOut is cleared before the
    // exception goes on to the caller; otherwise it could point to freed memory.
    JpegDecoder(uint32_t maxW, uint32_t maxH, bool check, orvaDeviceSurfaceBuffer** dstOut) : checkBytestream(check) {
        try {
            construct(maxW, maxH, dstOut);
        } catch (...) {
            // The destructor does not run for a construction that failed.
            releaseAll();
            *dstOut = nullptr;
            throw;
        }
    }

    ~JpegDecoder() override { releaseAll(); }

    // Covers the two work areas and the device space; the pinned host buffers are not counted.
    void getAllocatedGpuMemorySize(uint32_t* bytes) override { *bytes = static_cast<uint32_t>(deviceBytes); }

private:
    // Runs from the destructor and from the constructor's catch block, so it has to cope with a
    // half-built object and must not throw. The surface goes before the device space it was placed
    // in.
    void releaseAll() noexcept {
        surface.reset();
        releaseInDestructor(pinned);
        releaseInDestructor(device);
        streamWork.reset();
        dcWork.reset();
    }

    // Reservations come first, then the allocation, then the first use of the buffers. The warm-up
    // stands last because it runs real decodes, which need every buffer and the standard tables in
    // place.
    void construct(uint32_t maxW, uint32_t maxH, orvaDeviceSurfaceBuffer** dstOut) {
        const bool check = checkBytestream;
        // JPEG stores picture dimensions in 16 bits. The limit also keeps the block count at 8192
        // x 8192 or less, which fits the 32-bit maxBlocks.
        if (maxW > 65535 || maxH > 65535) orvaRaise(ORVA_INVALID_SIZE, "orvacodecstate", 91);
        if (maxW == 0 || maxH == 0) orvaRaise(ORVA_INVALID_SIZE, "orvacodecstate", 91);
        maxWidth = maxW;
        maxHeight = maxH;
        const uint64_t bmax = uint64_t((maxW + 7) / 8) * ((maxH + 7) / 8);
        maxBlocks = static_cast<uint32_t>(bmax);
        // Coefficient planes: blocks per MCU x al32(MCU count), the largest
        // over the JPEG formats this decoder takes.
        uint64_t units = 0, mcus = 0;
        // The worst format depends on the size, so each one is tried. At 8 x 8, formats 1, 2 and 3
        // all have one MCU, padded to 32, and need 96, 128 and 192 units; format 3 wins through
        // its six blocks per MCU.
        for (uint32_t f = colour ? 1 : 0; f <= (colour ? 3u : 0u); ++f) {
            const uint64_t mc = mcuCountOf(f, maxW, maxH);
            const uint32_t bpm = f == 0 ? 1 : f == 1 ? 3 : f == 2 ? 4 : 6;
            units = std::max(units, bpm * al(mc, 32));
            mcus = std::max(mcus, mc);
        }
        // For colour this equals the format 1 term above; for gray it doubles the space, so 64
        // blocks reserve 128 units.
        units = std::max(units, al(bmax, 32) * (K / 64));
        maxUnits = units;
        maxMcus = mcus;
        // Shared size of the raw, unstuffed and staging buffers. A 64 x 64 colour decoder has 64
        // blocks and gets 4 x 3 + 64 x 192 + 2 = 12302 bytes.
        streamCapacity = (bmax >> 4) * 3 + bmax * K + 2;

        surface.reset(new orvaDeviceSurfaceBuffer(maxW, maxH, N));
        surface->placeIn(device);
        *dstOut = surface.get();

        dcWork.reset(new DcWorkArea(units, maxBlocks, static_cast<uint32_t>(mcus)));
        streamWork.reset(new StreamWorkArea(streamCapacity, check));
        deviceBytes = dcWork->deviceBytes() + streamWork->deviceBytes();

        const uint64_t planeBytes = al(maxW, 8) * al(maxH, 8);
        reserve(device, planes, planeBytes * P);
        // One plane serves both chroma components in turn, so decode must enlarge the first before
        // it transforms the second.
        reserve(device, chromaScratch, planeBytes);
        // A unit is one block: 64 coefficients here and one entry in dcPlane.
        reserve(device, coefficients, units * 64);
        reserve(device, dcPlane, units);
        reserve(device, tokens, units * 64);
        reserve(device, unstuffed, streamCapacity);
        reserve(device, rawStream, streamCapacity);
        reserve(device, quantDevice, 1);
        reserve(device, huffmanDevice, 1);
        // One entry per segment; decode refuses pictures with more than maxBlocks segments.
        reserve(device, segmentEnds, maxBlocks);
        reserve(device, errorDevice, 1);
        // Taken after the last device reservation, so that the reported size includes every buffer
        // above.
        deviceBytes += device.size;
        allocateTraced(device);
        // Every page of the planes, streams and the surface mapped here, at
        // creation, and not by the first decode.
        clearBytesAsync(reinterpret_cast<void*>(device.base), device.size, globalStream());

        reserve(pinned, staging, streamCapacity);
        reserve(pinned, hostQuant, 1);
        reserve(pinned, cachedSet, 4);
        reserve(pinned, standardDecode, 1);
        reserve(pinned, customDecode, 1);
        reserve(pinned, customSeparator, 1);
        reserve(pinned, standardSeparator, 1);
        reserve(pinned, hostError, 1);
        pinned.allocate();
        std::memset(reinterpret_cast<void*>(pinned.base), 0, pinned.size);

        std::memset(cachedSet.data(), 0, cachedSet.bytes());
        customSeparator.data()->rebuild = 1;
        buildSeparatorTables(standardSeparator.data(), kJpegStandardHuffmanTables, 2);
        std::memset(customDecode.data(), 0, sizeof(huffmanState_t));
        for (int i = 0; i < 4; ++i)
            buildHuffmanDecodeTable(&standardDecode.data()->table[i], &kJpegStandardHuffmanTables[i]);
        // The device starts with the standard set. standardTables must always tell which set is
        // there, since selectHuffmanTables skips the upload on the strength of it.
        copyAsync(huffmanDevice.data(), standardDecode.data(), 1, gpurt::MemcpyHostToDevice);
        standardTables = true;

        warmup();
    }

public:
    // Decodes one picture into the surface. The record is only read; when the stream has to be
    // split, the new one is written to staging and the caller's bytes stay as they are.
    void decode(const orvaJfifInfo_t* info) override {
        if (!info || !info->h_Bytestream) orvaRaise(ORVA_INVALID_VALUE, "orvadecoder", 270);
        const uint32_t fmt = info->jpegFmt;
        if (fmt > 3) orvaRaise(ORVA_INVALID_VALUE, "orvadecoder", 276);
        // Gray streams go to the gray decoder only; colour decoders refuse them.
        if ((N == 0) != (fmt == 0)) orvaRaise(ORVA_UNAPPLICABLE_OPERATION, "orvadecoder", 283);
        if (info->width == 0 || info->height == 0) orvaRaise(ORVA_INVALID_SIZE, "orvadecoder", 287);
        if (info->bytestreamSize == 0) orvaRaise(ORVA_INVALID_SIZE, "orvadecoder", 289);
        // Must precede buildMcuLayout, which uses the bytes of componentOrder as array indices.
        checkSelectors(info);
        surface->setSize(info->width, info->height);

        const uint32_t width = info->width, height = info->height;
        const Sampling smp = sampling(fmt);
        const uint32_t mcuCount = static_cast<uint32_t>(mcuCountOf(fmt, width, height));
        const uint32_t stride = static_cast<uint32_t>(al(mcuCount, 32));
        // Blocks per MCU: 1 for gray, and 3, 4 and 6 for formats 1, 2 and 3.
        const uint32_t bpm = smp.hf * smp.vf + (kComponents - 1);
        // Buffers are bounded by padded units, not by the bare MCU count: 20 MCUs of format 3 take
        // a stride of 32 and so 6 x 32 = 192 units.
        if (uint64_t(bpm) * stride > maxUnits || mcuCount > maxMcus) orvaRaise(ORVA_INVALID_SIZE, "orvadecoder", 300);
        lastStride = stride;
        lastMcuCount = mcuCount;
        lastBlocksPerMcu = bpm;

        const uint32_t ri = info->restartInterval;
        // Segments are the unit of entropy decoding, so a stream without usable restart markers is
        // first cut into segments of kSeparatorInterval MCUs.
        const bool separate = ri == 0 || ri > kMaxRestartInterval;
        // An interval longer than the image is one segment.
        const uint32_t interval = separate ? kSeparatorInterval : ri;
        // Rounded up, as the last segment may be short: 20 MCUs at an interval of 16 make 2
        // segments. The count is at least 1, because empty pictures were refused above.
        const uint32_t segments = (mcuCount + interval - 1) / interval;
        if (segments > maxBlocks) orvaRaise(ORVA_INVALID_SIZE, "orvadecoder", 330);

        McuDesc frame{}, scan{};
        buildMcuLayout(&frame, &scan, info->componentOrder, kComponents, static_cast<uint8_t>(smp.hf),
                       static_cast<uint8_t>(smp.vf));

        // Quantisation.
        quantState_t* hq = hostQuant.data();
        std::memset(hq, 0, sizeof(*hq));
        for (int t = 0; t < 4; ++t) buildQuantState(&hq->table[t], info->quantTables[t]);
        copyFromHostBuffer(quantDevice, hostQuant, false);

        // Huffman tables.
        const SeparatorTables* sepTables;
        const huffmanState_t* hostTables;
        selectHuffmanTables(info, separate, sepTables, hostTables);

        // Restart separation; the caller's record keeps its size.
        const uint8_t* upload = info->h_Bytestream;
        uint64_t size = info->bytestreamSize;
        // The second limit keeps bit positions within 32 bits: 536870911 bytes end at bit
        // 4294967288, just below the 32-bit maximum.
        if (size > streamCapacity || size > kMaxStreamBytes) orvaRaise(ORVA_INVALID_SIZE, "orvadecoder", 350);
        if (separate) {
            const SeparatorScan sc{kComponents, scan.v, scan.h, info->dcSelectors, info->acSelectors};
            // Reads the blocks in stream order, hence the scan layout and not the frame one. From
            // here on size and upload describe the rewritten stream, whose length may differ from
            // the caller's.
            size = splitBytestream(info->h_Bytestream, size, mcuCount, *hostTables, sc, staging.data(),
                                   std::min<uint64_t>(streamCapacity, kMaxStreamBytes), ri, &separatorWork);
            upload = staging.data();
        }

        copyAsync(rawStream.data(), upload, size, gpurt::MemcpyHostToDevice);
        // Has to run before Huffman decoding, which takes its input from unstuffed, segmentEnds
        // and the totals in streamWork.
        launchUnstuff(*streamWork, unstuffed.data(), segmentEnds.data(), rawStream.data(), size, segments);
        *hostError.data() = kDecoderErrorClear;
        // Resets the device's error word, so that an error left by an earlier picture is not
        // reported for this one.
        copyAsync(errorDevice.data(), hostError.data(), 1, gpurt::MemcpyHostToDevice);
        launchHuffmanDecode(kComponents, tokens.data(), errorDevice.data(), unstuffed.data(), segmentEnds.data(),
                            streamWork->totals.data(), huffmanDevice.data(), info->dcSelectors, info->acSelectors,
                            mcuCount, interval, stride, scan);
        // Reading the error word back means waiting for the stream, so it is done only on request.
        // A corrupt stream is then refused before its tokens become coefficients and before the
        // surface is written.
        if (checkBytestream) {
            *hostError.data() = 0xFFFFFFFFu;
            copyAsync(hostError.data(), errorDevice.data(), 1, gpurt::MemcpyDeviceToHost);
            synchronizeGlobalStream();
            if (*hostError.data() != kDecoderErrorClear) orvaRaise(ORVA_BITSTREAM_CORRUPT, "orvadecoder", 140);
        }
        // Moves from stream order to component order, which is why it takes both layouts; the
        // stages after it use frame alone.
        launchRleDecode(kComponents, coefficients.data(), dcPlane.data(), tokens.data(), info->componentOrder, mcuCount,
                        stride, frame, scan);
        // DC prediction restarts at each segment, so this needs the interval actually decoded:
        // kSeparatorInterval for a split stream, not the one in the caller's record.
        launchDCRestore(kComponents, *dcWork, dcPlane.data(), mcuCount, stride, interval, frame);

        const int16_t* coef = coefficients.data();
        // Without subsampling all components have the same block grid, so one pass can go from
        // coefficients to output pixels. Formats 2 and 3 must go through full-size planes first.
        if (fmt <= 1) {
            launchInverseDCT<Trait>(surface->data(), height, width, surface->pitch, quantDevice.data(),
                                    info->quantSelectors, coef, dcPlane.data(), stride);
        } else {
            // Planes are packed for this picture, not for the largest one; launchColorTransform
            // finds plane i by the same rounded sizes.
            const uint32_t h8 = static_cast<uint32_t>(al(height, 8)), w8 = static_cast<uint32_t>(al(width, 8));
            uint8_t* pl = planes.data();
            const uint64_t planeBytes = uint64_t(h8) * w8;
            // Coefficients are interleaved by MCU and DC values are stored plane by plane, so the
            // two offsets differ. In format 3 component 1 starts at block 4: 4 x 64 = 256
            // coefficients into the first MCU, but 4 x stride entries into dcPlane.
            launchInverseDCTChannel(pl, h8, w8, w8, frame.v[0], frame.h[0], quantDevice.data(),
                                    info->quantSelectors & 255, coef + uint64_t(frame.first[0]) * 64, bpm,
                                    dcPlane.data() + uint64_t(frame.first[0]) * stride, stride, mcuCount);
            // Halved sizes are rounded up to whole blocks. A 65 x 64 picture of format 3 has w8 =
            // 72, half of which is 36, so wc = 40 and hc = 32: 5 x 4 blocks, matching its 20 MCUs.
            const uint32_t hc = static_cast<uint32_t>(al((h8 + smp.vf - 1) / smp.vf, 8));
            const uint32_t wc = static_cast<uint32_t>(al((w8 + smp.hf - 1) / smp.hf, 8));
            for (uint32_t i = 1; i < 3; ++i) {
                // The channel transform derives its MCU columns from the plane width, so a plane
                // that disagrees with mcuCount would put blocks in the wrong place.
                if (uint64_t((hc + 8 * frame.v[i] - 1) / (8 * frame.v[i])) * ((wc + 8 * frame.h[i] - 1) / (8 * frame.h[i])) !=
                    mcuCount)
                    orvaRaise(ORVA_INTERNAL_ERROR, "orvadecoder", 492);
                launchInverseDCTChannel(chromaScratch.data(), hc, wc, wc, frame.v[i], frame.h[i], quantDevice.data(),
                                        (info->quantSelectors >> (8 * i)) & 255,
                                        coef + uint64_t(frame.first[i]) * 64, bpm,
                                        dcPlane.data() + uint64_t(frame.first[i]) * stride, stride, mcuCount);
                launchChromaReconstruction(fmt, pl + i * planeBytes, chromaScratch.data(), h8, w8, w8, hc, wc, wc);
            }
            launchColorTransform<Trait>(surface->data(), pl, height, width, surface->pitch);
        }
        checkKernelLaunch("DCT");
    }

private:
    // Each selector packs one byte per component, lowest byte first. The component order must be a
    // permutation: 0, 1, 2 passes, while 0, 1, 1 is refused at the third byte because its bit in
    // seen is already set. Testing k against kComponents first also keeps the shift in range.
    void checkSelectors(const orvaJfifInfo_t* info) const {
        uint32_t seen = 0;
        for (uint32_t i = 0; i < kComponents; ++i) {
            const uint32_t q = (info->quantSelectors >> (8 * i)) & 255;
            const uint32_t d = (info->dcSelectors >> (8 * i)) & 255;
            const uint32_t a = (info->acSelectors >> (8 * i)) & 255;
            const uint32_t k = (info->componentOrder >> (8 * i)) & 255;
            if (q > 3 || d > 1 || a > 1 || k >= kComponents || (seen & (1u << k)))
                orvaRaise(ORVA_INVALID_VALUE, "orvadecoder", 310);
            seen |= 1u << k;
        }
    }

    // Picks the Huffman tables for this picture and makes sure the device holds them, building and
    // uploading only when needed. The host copy returned is the set on the device, so the
    // separator and the device decoder agree on the codes.
    void selectHuffmanTables(const orvaJfifInfo_t* info, bool separate, const SeparatorTables*& sep,
                             const huffmanState_t*& host) {
        if (sameHuffmanTables(info->huffmanTables, kJpegStandardHuffmanTables)) {
            if (!standardTables) {
                copyAsync(huffmanDevice.data(), standardDecode.data(), 1, gpurt::MemcpyHostToDevice);
                standardTables = true;
            }
            sep = standardSeparator.data();
            host = standardDecode.data();
            return;
        }
        orvaJpegHuffmanTable_t* cached = cachedSet.data();
        // There is room for one set on the device, so a custom set is rebuilt after any picture
        // with standard tables, even if it has not changed. A completed set also serves streams
        // that need no splitting, but a set that was not completed can't serve one that does.
        const bool reuse = !standardTables && cachedValid && sameHuffmanTables(info->huffmanTables, cached) &&
                           (!separate || cachedCompleted);
        if (!reuse) {
            // Cleared before the cache is overwritten and set again after the upload, so an
            // exception in between leads to a rebuild and not to reuse of a half-written set.
            cachedValid = false;
            std::memcpy(cached, info->huffmanTables, sizeof(orvaJpegHuffmanTable_t) * 4);
            // Two copies are kept: cached holds the tables as given, for comparison with the next
            // picture, and completedSet holds those the codes are built from, which may have
            // symbols added.
            std::memcpy(completedSet, cached, sizeof(completedSet));
            // The separator re-encodes DC differences of any category.
            if (separate) completeDcHuffmanTables(completedSet);
            customSeparator.data()->rebuild = 1;
            huffmanState_t* t = customDecode.data();
            std::memset(t, 0, sizeof(*t));
            for (int i = 0; i < 4; ++i) buildHuffmanDecodeTable(&t->table[i], &completedSet[i]);
            copyAsync(huffmanDevice.data(), t, 1, gpurt::MemcpyHostToDevice);
            standardTables = false;
            cachedCompleted = separate;
            cachedValid = true;
            ++customBuilds;
        }
        if (separate && customSeparator.data()->rebuild) {
            buildSeparatorTables(customSeparator.data(), completedSet, 2);
            customSeparator.data()->rebuild = 0;
        }
        sep = customSeparator.data();
        host = customDecode.data();
    }

    // Runs the normal decode path on small built-in pictures. Colour decoders do format 3 and then
    // format 1, which covers both the planar and the fused branch.
    void warmup() {
        orvaJfifInfo_t info;
        std::memset(&info, 0, sizeof(info));
        makeQuantTableFromQuality(info.quantTables[0], false, 75);
        makeQuantTableFromQuality(info.quantTables[1], true, 75);
        std::memcpy(info.huffmanTables, kJpegStandardHuffmanTables, sizeof(info.huffmanTables));
        info.width = 64;
        info.height = 64;
        // Must equal the marker spacing in warmupStream. As it lies within kMaxRestartInterval,
        // the separator is not used here.
        info.restartInterval = 16;
        // Component 0 uses table 0 and the other two use table 1, the same choice warmupStream
        // makes when it encodes.
        const uint32_t sel = colour ? 0x00010100u : 0u;
        info.quantSelectors = info.dcSelectors = info.acSelectors = sel;
        info.componentOrder = colour ? 0x00020100u : 0u;
        if (!colour) {
            // The gray image carries the tables of component 0 only.
            std::memset(&info.huffmanTables[1], 0, sizeof(orvaJpegHuffmanTable_t));
            std::memset(&info.huffmanTables[3], 0, sizeof(orvaJpegHuffmanTable_t));
        }
        const uint32_t formats[2] = {colour ? 3u : 0u, 1u};
        for (uint32_t k = 0; k < (colour ? 2u : 1u); ++k) {
            info.jpegFmt = formats[k];
            std::vector<uint8_t> stream = warmupStream(info.jpegFmt, 64, 64, *standardDecode.data());
            info.h_Bytestream = stream.data();
            info.bytestreamSize = static_cast<uint32_t>(stream.size());
            decode(&info);
        }
        synchronizeGlobalStream();
    }

public:
    // Describes the latest decode. The two pointers lead into the decoder's own buffers, so the
    // next decode overwrites what they show and they end with the decoder.
    JpegDecoderProbe probe() const {
        return {coefficients.data(), dcPlane.data(), lastStride, lastBlocksPerMcu, lastMcuCount, customBuilds};
    }

private:
    uint32_t customBuilds = 0;
    uint32_t lastStride = 0, lastBlocksPerMcu = 0, lastMcuCount = 0;

private:
    uint32_t maxWidth = 0, maxHeight = 0, maxBlocks = 0;
    uint64_t maxUnits = 0, maxMcus = 0, streamCapacity = 0;
    uint64_t deviceBytes = 0;
    bool checkBytestream;
    // Says which set is in huffmanDevice: true for the standard one, false for the custom one.
    bool standardTables = false;
    bool cachedValid = false;
    // True when the cached set was built with completed DC tables, as splitting requires.
    bool cachedCompleted = false;
    orvaJpegHuffmanTable_t completedSet[4];

    std::unique_ptr<DcWorkArea> dcWork;
    std::unique_ptr<StreamWorkArea> streamWork;
    MemSpace device;
    PinnedMemSpace pinned;
    std::unique_ptr<orvaDeviceSurfaceBuffer> surface;

    DeviceBuffer<uint8_t> planes, chromaScratch;
    DeviceBuffer<int16_t> coefficients, dcPlane;
    DeviceBuffer<rleToken_t> tokens;
    DeviceBuffer<uint8_t> unstuffed, rawStream;
    DeviceBuffer<quantState_t> quantDevice;
    DeviceBuffer<huffmanState_t> huffmanDevice;
    DeviceBuffer<uint32_t> segmentEnds;
    DeviceBuffer<decoderError_t> errorDevice;

    // From here on the DeviceBuffer members lie in pinned host memory, apart from separatorWork,
    // and the host reads and writes them directly.
    DeviceBuffer<uint8_t> staging;
    DeviceBuffer<quantState_t> hostQuant;
    DeviceBuffer<orvaJpegHuffmanTable_t> cachedSet;
    DeviceBuffer<huffmanState_t> standardDecode, customDecode;
    DeviceBuffer<SeparatorTables> customSeparator, standardSeparator;
    SeparatorWork separatorWork;  // host memory of the separator, kept between decodes
    DeviceBuffer<decoderError_t> hostError;
};

// Tries one concrete decoder type; on a mismatch out is left untouched.
struct ProbeVisitor {
    template <class Trait>
    static bool probe(IDecoder* d, JpegDecoderProbe& out) {
        if (auto* j = dynamic_cast<JpegDecoder<Trait>*>(d)) {
            out = j->probe();
            return true;
        }
        return false;
    }
};

template <class Trait>
IDecoder* makeDecoder(uint32_t maxWidth, uint32_t maxHeight, bool check, orvaDeviceSurfaceBuffer** dst) {
    std::unique_ptr<JpegDecoder<Trait>> d(new JpegDecoder<Trait>(maxWidth, maxHeight, check, dst));
    return d.release();
}

}  // namespace

// The caller owns the returned decoder, while *dst still belongs to that decoder. An unknown
// format raises before anything is created and leaves *dst unwritten.
IDecoder* createJpegDecoderComponent(uint32_t surfaceFmt, uint32_t maxWidth, uint32_t maxHeight,
                                     bool checkBytestream, orvaDeviceSurfaceBuffer** dst) {
    switch (surfaceFmt) {
        case 0: return makeDecoder<SurfaceTrait<0>>(maxWidth, maxHeight, checkBytestream, dst);
        case 5: return makeDecoder<SurfaceTrait<5>>(maxWidth, maxHeight, checkBytestream, dst);
        case 10: return makeDecoder<SurfaceTrait<10>>(maxWidth, maxHeight, checkBytestream, dst);
        case 11: return makeDecoder<SurfaceTrait<11>>(maxWidth, maxHeight, checkBytestream, dst);
        case 12: return makeDecoder<SurfaceTrait<12>>(maxWidth, maxHeight, checkBytestream, dst);
        default: orvaRaise(ORVA_UNSUPPORTED_SURFACE, "frontend", 101);
    }
}

// Stops at the first type that matches. A null pointer or another kind of IDecoder matches none
// and yields a zeroed result.
JpegDecoderProbe probeJpegDecoder(IDecoder* d) {
    JpegDecoderProbe p{};
    ProbeVisitor::probe<SurfaceTrait<0>>(d, p) || ProbeVisitor::probe<SurfaceTrait<5>>(d, p) ||
        ProbeVisitor::probe<SurfaceTrait<10>>(d, p) || ProbeVisitor::probe<SurfaceTrait<11>>(d, p) ||
        ProbeVisitor::probe<SurfaceTrait<12>>(d, p);
    return p;
}
