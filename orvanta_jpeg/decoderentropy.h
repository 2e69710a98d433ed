// Decoder entropy stages: unstuffing with segment ends, the prefix scans,
// Huffman decoding (one thread per restart segment), run-length decoding
// (one thread per MCU) and DC restoration.
#pragma once

#include <cstdint>

#include "gpurt/gpurt.h"
#include "huffmandecode.h"
#include "memspace.h"

// Layout of an MCU by component (0..2 used): sampling factors, blocks and the
// component's first block within the MCU.
struct McuDesc {
    uint8_t v[4];
    uint8_t h[4];
    uint8_t blocks[4];
    uint8_t first[4];
};

// Token: byte 0 the symbol, bytes 1-2 the value (the value bits extended
// to 16 bits), byte 3 the bits used.
using rleToken_t = uint32_t;
// The host writes 4096 before Huffman decoding; a failing segment ORs 4097 in.
using decoderError_t = uint32_t;
constexpr uint32_t kDecoderErrorClear = 4096;

// Sums of one prefix scan: ceil(capacity / 512) block sums in a space of its own.
template <class T>
struct ScanWorkspace {
    explicit ScanWorkspace(uint32_t capacity);
    ~ScanWorkspace();
    ScanWorkspace(const ScanWorkspace&) = delete;
    ScanWorkspace& operator=(const ScanWorkspace&) = delete;
    uint32_t capacity;
    MemSpace space;
    DeviceBuffer<T> sums;
};

// Work area of the unstuffing stage.  Its chunk arrays cover every 128-byte
// chunk of the largest stream the decoder takes (capacity bytes).
struct StreamWorkArea {
    StreamWorkArea(uint64_t capacityBytes, bool checkBytestream);
    ~StreamWorkArea();
    StreamWorkArea(const StreamWorkArea&) = delete;
    StreamWorkArea& operator=(const StreamWorkArea&) = delete;
    uint64_t deviceBytes() const { return device.size + scan.space.size; }

    uint64_t capacity;
    uint32_t entries;  // chunk entries: ceil(capacity / 128) + 1
    MemSpace device;
    PinnedMemSpace pinned;
    DeviceBuffer<uint32_t> markerCounts;
    DeviceBuffer<uint32_t> keptCounts;
    DeviceBuffer<uint32_t> totals;     // [0] markers, [1] kept bytes
    DeviceBuffer<uint32_t> hostTotals;  // page-locked copy of totals
    gpurt::Event event = nullptr;
    ScanWorkspace<uint32_t> scan;
    bool check;
};

// Work area of the DC restoration: prefix rows of the DC slots, segment sums.
struct DcWorkArea {
    DcWorkArea(uint64_t prefixCount, uint32_t segmentCapacity, uint32_t mcuCapacity);
    ~DcWorkArea();
    DcWorkArea(const DcWorkArea&) = delete;
    DcWorkArea& operator=(const DcWorkArea&) = delete;
    uint64_t deviceBytes() const { return space.size + scan.space.size; }

    uint32_t capacity;
    MemSpace space;
    DeviceBuffer<int16_t> prefix;
    DeviceBuffer<int16_t> segmentSums;
    DeviceBuffer<int16_t> total;
    ScanWorkspace<int16_t> scan;
};

// Traces "cudaMalloc. Requested size, KB", allocates, traces "\tcudaMalloc: SUCCESS".
void allocateTraced(MemSpace& space);

// Folded grid for b blocks: (ceil(b / g), g) with g = ceil(b / 65535).
gpurt::Dim3 foldedGrid(uint64_t blocks);
inline uint64_t foldedBlockIndex(const gpurt::BlockIdx& b) {
    return uint64_t(b.blockIdx.y) * b.gridDim.x + b.blockIdx.x;
}

// Prefix scan over count elements: u32 exclusive, i16 inclusive (16-bit
// arithmetic).  count above the workspace capacity raises 14 (ScanOperation, 98).
template <class T>
void launchScan(ScanWorkspace<T>& ws, T* output, T* total, const T* input, uint32_t count);

// Raw stream (size bytes) -> unstuffed stream and segmentCount segment ends.
// Markers beyond segmentCount are not stored; segments whose marker is
// missing end at the end of the unstuffed stream.  With the check flag, a
// marker count other than segmentCount raises 12 (ByteStuffing, 268).
void launchUnstuff(StreamWorkArea& work, uint8_t* unstuffed, uint32_t* segmentEnds, const uint8_t* raw,
                   uint64_t size, uint32_t segmentCount);

// Tokens and coefficients are laid out block by block: block p (scan order
// for tokens, frame order for coefficients) of MCU m holds 64 entries from
// (m x blocks per MCU + p) x 64.  Tokens are in decoding order (slot 0 the
// DC token, then the AC tokens up to the end of the block); coefficients in
// natural (row-major) order.  The DC values also go to the DC plane, row p
// at p x stride: the run-length stage writes the differences there, the DC
// restoration turns them into values in place.
void launchHuffmanDecode(uint32_t components, rleToken_t* tokens, decoderError_t* error, const uint8_t* unstuffed,
                         const uint32_t* segmentEnds, const uint32_t* streamTotals, const huffmanState_t* tables,
                         uint32_t dcSelectors, uint32_t acSelectors, uint32_t mcuCount, uint32_t interval,
                         uint32_t stride, McuDesc scanLayout);

void launchRleDecode(uint32_t components, int16_t* coefficients, int16_t* dcPlane, const rleToken_t* tokens,
                     uint32_t componentOrder, uint32_t mcuCount, uint32_t stride, McuDesc frameLayout,
                     McuDesc scanLayout);

void launchDCRestore(uint32_t components, DcWorkArea& work, int16_t* dcPlane, uint32_t mcuCount,
                     uint32_t stride, uint32_t interval, McuDesc frameLayout);
