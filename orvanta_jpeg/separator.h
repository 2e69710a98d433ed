// Restart-segment separator: streams without usable restart markers
// (restart interval 0 or above 1024) are rewritten on the host with a
// restart marker after every 16 MCUs, the first DC difference of every
// component of every new segment re-encoded, so that the device stages can
// give one thread to each segment.
#pragma once

#include <cstdint>
#include <exception>

#include "huffmandecode.h"

// One entry per value of a 16-bit window.
struct SeparatorEntry {
    uint8_t extra;       // bits of the last symbol beyond the window
    uint8_t consumed;    // bits consumed within the window (at most 16)
    uint8_t valid;       // 1 when some code matches the window
    uint32_t codeLength; // DC entries: the code length
    uint8_t acPos[8];    // AC: position advance summed after each symbol
    uint8_t acBits[8];   // AC: bits summed after each symbol (code and value bits)
    uint8_t acCount;     // AC: symbols in the entry (at most 8)
    uint8_t acEob;       // AC: 1 when the entry ends with EOB
};

constexpr uint32_t kSeparatorWindow = 65536;
constexpr uint32_t kSeparatorInterval = 16;  // MCUs per segment of the output

// A 4-byte head with the rebuild flag, then DC table 0, DC table 1, AC
// table 0, AC table 1.
struct SeparatorTables {
    uint8_t rebuild;
    uint8_t pad[3];
    SeparatorEntry table[4][kSeparatorWindow];
};

struct UnexpectedEndOfStream : std::exception {};
struct UnexpectedMarker : std::exception {};

void buildDcSeparatorTable(SeparatorEntry* table, const orvaJpegHuffmanTable_t* record);
void buildAcSeparatorTable(SeparatorEntry* table, const orvaJpegHuffmanTable_t* record);
// DC table id from record id, AC table id from record id + 2, for the ids
// below tableCount (1 or 2).  The entries are zeroed first.
void buildSeparatorTables(SeparatorTables* tables, const orvaJpegHuffmanTable_t* set, uint32_t tableCount);

struct SeparatorScan {
    uint32_t components;    // 1 or 3
    const uint8_t* v;       // vertical sampling factor of each scan component
    const uint8_t* h;       // horizontal sampling factor of each scan component
    uint32_t dcSelectors;   // byte i: DC table (0 or 1) of scan component i
    uint32_t acSelectors;   // byte i: AC table (0 or 1) of scan component i
};

struct SeparatorScratch;

// Host work memory of the separator, kept between calls so that the pages
// are touched once: the unstuffed source, the marker list and the MCU
// records of the walk.
class SeparatorWork {
public:
    SeparatorWork();
    ~SeparatorWork();
    SeparatorWork(const SeparatorWork&) = delete;
    SeparatorWork& operator=(const SeparatorWork&) = delete;
    SeparatorScratch& scratch() { return *scratch_; }

private:
    SeparatorScratch* scratch_;
};

// Walks source (size bytes: entropy-coded data, restart markers, EOI) MCU by
// MCU with the decode tables and writes the separated stream into output (at
// most capacity bytes); returns its size.  The walk is cut into pieces that
// run on the runtime's workers and are joined where their MCU boundaries
// meet.  Corrupt or truncated data, a full output and allocation failures
// raise ORVA_BITSTREAM_CORRUPT (blockseparator 785, 791, 798, 801, 805) or
// ORVA_INSUFFICIENT_HOST_MEMORY; a failed launch of the walk raises
// ORVA_EXECUTION_FAILURE.  work may be null (a work area for this call).
uint64_t splitBytestream(const uint8_t* source, uint64_t size, uint32_t mcuCount, const huffmanState_t& decodeTables,
                         const SeparatorScan& scan, uint8_t* output, uint64_t capacity, uint32_t restartInterval,
                         SeparatorWork* work = nullptr);
