/*
 * Encodes a device surface into the entropy-coded stream of a sequential JPEG and fills a record
 * with the tables and sizes that describe it. The surface format picks the template instance, and
 * init sizes its buffers for the largest picture. Both encode calls meet in encodeBody, which runs
 * the transform, run-length coding, Huffman coding and concatenation in that order. These stages
 * share one work area whose halves are reused along the way, so their order is fixed. The result
 * is copied to the host or left in the work area for the caller.
 */
#include "jpegencoder.h"

#include <cstring>
#include <memory>

#include "copies.h"
#include "dctforward.h"
#include "encoderentropy.h"
#include "jpegtables.h"
#include "orvaexception.h"
#include "streamglobal.h"
#include "surfaceformat.h"
#include "trace.h"

namespace {

// Capacities of an encoder of the given maximum size (64-bit).
struct EncoderCapacity {
    uint64_t maxBlocks;
    uint64_t maxGroups;
};

// Bounds the block and group counts for every sampling format, since the format is known only at
// encode time. Sizes are raised to 16 because an 8 x 8 picture in 4:2:0 still needs one MCU of 6
// blocks; unraised the bound would be 3, raised it is 12. Dividing by 30, the smallest group in
// jpegLayout, also covers the formats with groups of 32.
EncoderCapacity encoderCapacity(uint32_t maxWidth, uint32_t maxHeight) {
    const uint64_t w = maxWidth < 16 ? 16 : maxWidth;
    const uint64_t h = maxHeight < 16 ? 16 : maxHeight;
    const uint64_t b8 = ((w + 7) / 8) * ((h + 7) / 8);
    const uint64_t maxBlocks = 3 * b8;
    return {maxBlocks, (maxBlocks + 29) / 30};
}

// Per restart interval (at most 32 blocks) the work area holds, in its lower
// half, the coefficient blocks and later the coded segment, and in its upper
// half the tokens and later the finished stream with its two marker bytes.
constexpr uint32_t kMaxGroupBlocks = 32;
constexpr uint64_t kSegmentSlotBytes = uint64_t(kMaxGroupBlocks) * kJpegSegmentBytesPerBlock;  // 13312
constexpr uint64_t kLowerWordsPerGroup = kSegmentSlotBytes / 4;
// The extra word makes room for the two marker bytes: 13312 + 2 bytes are needed and 3329 words
// give 13316.
constexpr uint64_t kUpperWordsPerGroup = kLowerWordsPerGroup + 1;
static_assert(kUpperWordsPerGroup * 4 >= kSegmentSlotBytes + 2, "room for the markers");
static_assert(kUpperWordsPerGroup >= kMaxGroupBlocks * 64, "room for the tokens");
static_assert(kLowerWordsPerGroup * 4 >= kMaxGroupBlocks * 128, "room for the coefficients");

// Left undefined, so that encodeBody compiles for the two record types below and no other.
template <class Record>
struct RecordTraits;
template <>
struct RecordTraits<orvaJfifInfo_t> {
    static constexpr bool async = false;
};
template <>
struct RecordTraits<orvaJfifInfoAsync_t> {
    static constexpr bool async = true;
};

template <class Trait>
class JpegEncoder final : public AttachableComponent, public IEncoder {
public:
    JpegEncoder() : AttachableComponent(nullptr) {}
    ~JpegEncoder() override {
        // sizeEvent is null when init raised before creating it. A failure here is dropped, as a
        // destructor must not raise.
        if (sizeEvent && gpurt::eventDestroy(sizeEvent) != gpurt::Success) forgetRuntimeError();
        releaseInDestructor(pinnedSpace);
    }

    void init(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* src) override {
        if (!src) orvaRaise(ORVA_INVALID_VALUE, "orvaencoder", 42);
        checkSizeMatches(src->maxWidth, maxWidth, src->maxHeight, maxHeight, ORVA_INVALID_VALUE, "orvaencoder", 44, 48);
        // The frame header holds 16-bit sizes.
        if (maxWidth == 0 || maxHeight == 0 || maxWidth > 65535 || maxHeight > 65535) {
            traceLine("Jpeg encoder: maximum size out of range 1..65535");
            orvaRaise(ORVA_INVALID_SIZE, "orvaencoder", 52);
        }
        const gpurt::Error e = gpurt::eventCreate(&sizeEvent);
        if (e != gpurt::Success) {
            // Keeps the destructor from destroying a handle that was never created.
            sizeEvent = nullptr;
            raiseRuntimeFailure(ORVA_EXECUTION_FAILURE, "orvaencoder", 56, e, "cudaEventCreate");
        }
        source = src;
        // The capacities must be set before the allocation, because planMemory sizes the buffers
        // from them. At 65535 x 65535 they are 201326592 blocks and 6710887 groups, so the 32-bit
        // fields hold them.
        const EncoderCapacity cap = encoderCapacity(maxWidth, maxHeight);
        maxBlocks = static_cast<uint32_t>(cap.maxBlocks);
        maxGroups = static_cast<uint32_t>(cap.maxGroups);
        groupUnit = maxGroups * 512u;
        allocate(libraryTraceHandle());
        pinnedSpace.allocate();
        // Every page of the work area mapped here, at creation, and not by
        // the first encode.
        clearBytesAsync(workArea.data(), workArea.bytes(), globalStream());
    }

    // The quality of 0 passed on is not used: a non-null table pointer makes makeTables ignore it.
    void encodeWithQuantTable(const orvaJpegQuantState_t* quantState, bool async, void* record) override {
        if (!quantState) {
            traceLine("Quantization table is not set");
            orvaRaise(ORVA_INVALID_VALUE, "orvaencoder", 160);
        }
        dispatch(0, quantState, async, record);
    }
    void encode(uint32_t quality, bool async, void* record) override { dispatch(quality, nullptr, async, record); }

    // Replaces the source with one of the given maximum size.
    void attachWithSize(uint32_t width, uint32_t height, orvaDeviceSurfaceBuffer* newSource) {
        // The new source must have the stated maximum size, and that size must equal the current
        // source's. The buffers planned in init therefore still fit, and nothing is allocated
        // again.
        checkSizeMatches(newSource->maxWidth, width, newSource->maxHeight, height, ORVA_INVALID_VALUE, "orvaencoder", 107, 111);
        checkSizeMatches(source->maxWidth, width, source->maxHeight, height, ORVA_INVALID_SIZE, "orvaencoder", 116, 120);
        source = newSource;
    }

protected:
    void planMemory() override {
        reserve(memSpace, dcCoefficients, maxBlocks);
        // The product is taken in 64 bits: 6710887 groups of 6657 words do not fit in 32.
        reserve(memSpace, workArea, uint64_t(maxGroups) * (kLowerWordsPerGroup + kUpperWordsPerGroup));
        reserve(memSpace, segmentOffsets, maxGroups);
        reserve(memSpace, segmentLengths, maxGroups);
        reserve(memSpace, streamSizeDevice, 1);
        reserve(memSpace, quantStateDevice, 1);
        reserve(memSpace, denseHuffmanTables, 1);
        reserve(memSpace, scanSums, (uint64_t(maxGroups) + 63) / 64);
        reserve(pinnedSpace, hostStreamSize, 1);
    }

private:
    // The flag alone decides how the untyped record is read, so it must agree with the type the
    // caller passed.
    void dispatch(uint32_t quality, const orvaJpegQuantState_t* tables, bool async, void* record) {
        if (async)
            encodeBody(quality, tables, static_cast<orvaJfifInfoAsync_t*>(record));
        else
            encodeBody(quality, tables, static_cast<orvaJfifInfo_t*>(record));
    }

    // Slot 0 gets the luminance table and slots 1 to 3 the same chrominance table. The selectors
    // written by encodeBody refer to slots 0 and 1.
    static void makeTables(uint16_t zz[4][64], uint32_t quality, const orvaJpegQuantState_t* tables) {
        for (int t = 0; t < 4; ++t) {
            if (tables)
                copyUserQuantTable(zz[t], tables, t > 0);
            else
                makeQuantTableFromQuality(zz[t], t > 0, quality);
        }
    }

    template <class Record>
    void encodeBody(uint32_t quality, const orvaJpegQuantState_t* tables, Record* info) {
        traceDeviceSurfaceBuffer("source buffer", source);
        if (!info) orvaRaise(ORVA_INVALID_VALUE, "orvaencoder", 172);
        if (info->jpegMode != 0) {
            traceLine("Unsupported JPEG mode: just sequential DCT");
            orvaRaise(ORVA_INVALID_VALUE, "orvaencoder", 175);
        }
        if (info->jpegFmt == ORVA_JPEG_GRAYSCALE && source->channels != 1) {
            traceLine("JPEG format mismatch with number of colors");
            orvaRaise(ORVA_INVALID_VALUE, "orvaencoder", 180);
        }
        if (info->jpegFmt != ORVA_JPEG_GRAYSCALE && source->channels == 1) {
            traceLine("JPEG format mismatch with number of colors");
            orvaRaise(ORVA_INVALID_VALUE, "orvaencoder", 185);
        }
        // jpegLayout returns zeros for a format it does not know, and groupBlocks is a divisor
        // further down.
        if (info->jpegFmt > ORVA_JPEG_420) {
            traceLine("Unsupported JPEG format");
            orvaRaise(ORVA_INVALID_VALUE, "orvaencoder", 189);
        }
        if (source->width == 0 || source->height == 0) {
            traceLine("Jpeg encoder failed");
            orvaRaise(ORVA_INVALID_SIZE, "orvaencoder", 193);
        }
        // Just the synchronous record needs a destination from the caller; the asynchronous one is
        // given a pointer instead.
        if constexpr (!RecordTraits<Record>::async) {
            if (!info->h_Bytestream) orvaRaise(ORVA_INVALID_VALUE, "orvaencoder", 197);
        }
        const uint32_t fmt = info->jpegFmt;
        const JpegLayout layout = jpegLayout(fmt);
        const uint32_t width = source->width, height = source->height;

        // Quantisation state.
        uint16_t zz[4][64];
        makeTables(zz, quality, tables);
        quantState_t qs;
        std::memset(&qs, 0, sizeof(qs));
        for (int t = 0; t < 4; ++t) buildQuantState(&qs.table[t], zz[t]);
        copyAsync(quantStateDevice.data(), &qs, 1, gpurt::MemcpyHostToDevice);

        // Capacity (checked before any kernel writes into the work area).
        const uint64_t blocks = countJpegBlocks(fmt, width, height);
        const uint32_t g = layout.groupBlocks;
        // Rounded up, so the last group may be short. A 1920 x 1080 picture in 4:2:0 has 120 x 68
        // MCUs, hence 48960 blocks and 1632 groups of 30.
        const uint64_t groups = (blocks + g - 1) / g;
        // The counts stay in 64 bits up to this test; once it has passed, the casts to 32 bits
        // below lose nothing.
        if (blocks > maxBlocks || groups > maxGroups) {
            traceLine("Jpeg encoder failed");
            orvaRaise(ORVA_INVALID_SIZE, "orvaencoder", 274);
        }

        uint32_t* work = workArea.data();
        // The upper half starts after the lower words of maxGroups groups, not of the groups in
        // this picture, so the split is the same for every encode.
        uint32_t* upper = work + uint64_t(maxGroups) * kLowerWordsPerGroup;
        int16_t* coefficients = reinterpret_cast<int16_t*>(work);

        ForwardDctArgs args{};
        args.jpegFmt = fmt;
        args.coefficients = coefficients;
        args.dcCoefficients = dcCoefficients.data();
        args.quantState = quantStateDevice.data();
        args.planes[0] = source->data();
        // For interleaved or single-channel sources planes 1 and 2 stay null from the
        // initialisation of args.
        if (Trait::planar) {
            args.planes[1] = source->plane1();
            args.planes[2] = source->plane2();
        }
        args.height = height;
        args.width = width;
        args.pitch = source->pitch;
        forwardDct<Trait::format>(args);

        // Reads the coefficients in the lower half and leaves tokens in the upper. The
        // coefficients are not needed afterwards, which frees the lower half for the coded
        // segments.
        launchRle(fmt, coefficients, dcCoefficients.data(), static_cast<uint32_t>(blocks), g, upper,
                  segmentLengths.data());

        // Huffman tables of the record and the dense encode tables.
        std::memset(info->huffmanTables, 0, sizeof(info->huffmanTables));
        std::memcpy(info->huffmanTables, kJpegStandardHuffmanTables, sizeof(info->huffmanTables));
        HuffmanDcAcDenseTables_t dense;
        std::memset(&dense, 0, sizeof(dense));
        // DC and AC codes of one class share 256 words. AC symbols are stored with their nibbles
        // swapped, so words 240 and up would belong to AC size 15, which baseline JPEG does not
        // use; DC sizes 0 to 11 take that space. The records come in the order DC 0, DC 1, AC 0,
        // AC 1, hence indices 0 and 2 for luminance, 1 and 3 for chrominance.
        buildHuffmanEncodeTable(dense.word + 240, info->huffmanTables[0], true);
        buildHuffmanEncodeTable(dense.word, info->huffmanTables[2], false);
        buildHuffmanEncodeTable(dense.word + 256 + 240, info->huffmanTables[1], true);
        buildHuffmanEncodeTable(dense.word + 256, info->huffmanTables[3], false);
        copyAsync(denseHuffmanTables.data(), &dense, 1, gpurt::MemcpyHostToDevice);

        uint8_t* segments = reinterpret_cast<uint8_t*>(work);
        // Slots are spaced by the group size of this format: 30 blocks give 12480 bytes, less than
        // the 13312 reserved.
        const uint32_t slotBytes = g * kJpegSegmentBytesPerBlock;
        launchHuffmanAndStuffing(upper, segmentLengths.data(), static_cast<uint32_t>(groups), g * 64, segments,
                                 slotBytes, denseHuffmanTables.data());
        uint8_t* stream = reinterpret_cast<uint8_t*>(upper);
        // Gathers the segments from the lower half into the upper, over tokens that have been
        // consumed by now. Starting it before the Huffman stage is done would destroy that stage's
        // input.
        launchConcatBytestream(segments, segmentLengths.data(), static_cast<uint32_t>(groups), slotBytes,
                               segmentOffsets.data(), scanSums.data(), stream, streamSizeDevice.data(),
                               hostStreamSize.data(), sizeEvent);

        // One byte per component, the first in the lowest: Y selects table 0, the two chrominance
        // components table 1.
        const uint32_t sel = Trait::channels == 3 ? 0x00010100u : 0u;
        info->quantSelectors = sel;
        info->dcSelectors = sel;
        info->acSelectors = sel;
        info->componentOrder = Trait::channels == 3 ? 0x00020100u : 0u;

        // The host copy of the size is valid only after this wait; read earlier, it could still be
        // that of a previous encode.
        const gpurt::Error e = gpurt::eventSynchronize(sizeEvent);
        if (e != gpurt::Success)
            raiseRuntimeFailure(ORVA_EXECUTION_FAILURE, "orvaencoder", 290, e, "cudaEventSynchronize");
        // The size word leaves out the markers, two bytes per group; 1632 groups add 3264 bytes.
        const uint64_t size = uint64_t(*hostStreamSize.data()) + 2 * groups;
        info->bytestreamSize = static_cast<uint32_t>(size);
        if constexpr (RecordTraits<Record>::async) {
            // Points into the encoder's own work area, so the stream lasts until the next encode
            // or the encoder's destruction.
            info->d_Bytestream = stream;
        } else {
            // The host buffer must hold size bytes; jpegEncoderMaxStreamBytes gives the bound. The
            // wait that follows makes the bytes present when encode returns.
            copyAsync(info->h_Bytestream, stream, size, gpurt::MemcpyDeviceToHost);
            synchronizeGlobalStream();
        }

        std::memcpy(info->quantTables, zz, sizeof(zz));
        info->height = height;
        info->width = width;
        info->restartInterval = layout.restartInterval;
        info->bitsPerChannel = 8;
    }

    uint32_t maxBlocks = 0;
    uint32_t maxGroups = 0;
    uint32_t groupUnit = 0;
    DeviceBuffer<int16_t> dcCoefficients;
    DeviceBuffer<uint32_t> workArea;
    DeviceBuffer<uint32_t> segmentOffsets;
    DeviceBuffer<uint32_t> segmentLengths;
    DeviceBuffer<uint32_t> streamSizeDevice;
    DeviceBuffer<quantState_t> quantStateDevice;
    DeviceBuffer<HuffmanDcAcDenseTables_t> denseHuffmanTables;
    DeviceBuffer<uint32_t> scanSums;
    PinnedMemSpace pinnedSpace;
    // Pinned host copy of the stream size, which the CPU reads after waiting on sizeEvent.
    DeviceBuffer<uint32_t> hostStreamSize;
    gpurt::Event sizeEvent = nullptr;
};

template <class Trait>
IEncoder* makeEncoder(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source) {
    // Owned here until init succeeds, so an exception from init destroys the half-built encoder.
    // Afterwards the caller owns it.
    std::unique_ptr<JpegEncoder<Trait>> enc(new JpegEncoder<Trait>());
    enc->init(maxWidth, maxHeight, source);
    return enc.release();
}

}  // namespace

IEncoder* createJpegEncoderComponent(uint32_t maxWidth, uint32_t maxHeight, orvaDeviceSurfaceBuffer* source) {
    // Tested before the switch reads the format; null raises the same error as an unsupported
    // format.
    if (!source) orvaRaise(ORVA_INVALID_VALUE, "frontend", 51);
    switch (source->surfaceFmt) {
        case 0: return makeEncoder<SurfaceTrait<0>>(maxWidth, maxHeight, source);
        case 2: return makeEncoder<SurfaceTrait<2>>(maxWidth, maxHeight, source);
        case 5: return makeEncoder<SurfaceTrait<5>>(maxWidth, maxHeight, source);
        case 13: return makeEncoder<SurfaceTrait<13>>(maxWidth, maxHeight, source);
        default: orvaRaise(ORVA_INVALID_VALUE, "frontend", 51);
    }
}

// Uses the same capacities as init, whatever the sampling format. For 16 x 16 that is 12 blocks of
// 416 bytes and one group's marker, 4994 bytes.
uint64_t jpegEncoderMaxStreamBytes(uint32_t maxWidth, uint32_t maxHeight) {
    const EncoderCapacity cap = encoderCapacity(maxWidth, maxHeight);
    return cap.maxBlocks * kJpegSegmentBytesPerBlock + 2 * cap.maxGroups;
}
