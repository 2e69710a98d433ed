// Tables shared by the JPEG encoder and decoder: zigzag order, the base
// quantisation tables, the standard Huffman tables, the device quantisation
// state and the dense Huffman encode tables.
#pragma once

#include <cstdint>

#include "orvanta/orva_jpeg_types.h"

// Natural index (8 x row + column) -> zigzag position.
extern const uint8_t kJpegZigzag[64];
// Zigzag position -> natural index.
extern const uint8_t kJpegNaturalOrder[64];
// Base quantisation tables (luminance, chrominance), natural order.
extern const uint16_t kJpegLumaQuantBase[64];
extern const uint16_t kJpegChromaQuantBase[64];
// Standard Huffman table records, in the order DC 0, DC 1, AC 0, AC 1.
extern const orvaJpegHuffmanTable_t kJpegStandardHuffmanTables[4];

// Device quantisation record: one unused word, then per table 64 values and
// 64 reciprocals, both in zigzag order.
struct QuantTable_t {
    float value[64];
    float reciprocal[64];
};
struct quantState_t {
    uint32_t reserved;
    QuantTable_t table[4];
};
static_assert(sizeof(quantState_t) == 2052, "quantState_t layout");

// Dense Huffman encode tables: code | length << 16.  Words 0..255 luminance,
// 256..511 chrominance; AC symbol RS at (RS << 4 | RS >> 4) & 255, DC size s at 240 + s.
struct HuffmanDcAcDenseTables_t {
    uint32_t word[512];
};
static_assert(sizeof(HuffmanDcAcDenseTables_t) == 2048, "dense table layout");

// Sampling layout by JPEG format.
struct JpegLayout {
    uint32_t mcuWidth;
    uint32_t mcuHeight;
    uint32_t blocksPerMcu;
    uint32_t groupBlocks;      // blocks per restart interval
    uint32_t restartInterval;  // MCUs per restart interval
};
// Formats 0..3; any other value gives all zeros.
JpegLayout jpegLayout(uint32_t jpegFmt);

uint64_t countJpegBlocks(uint32_t jpegFmt, uint32_t width, uint32_t height);
uint32_t countJpegRowBlocks(uint32_t jpegFmt, uint32_t width);

// Quantisation tables, written in zigzag order.
void makeQuantTableFromQuality(uint16_t out[64], bool chrominance, uint32_t quality);
void copyUserQuantTable(uint16_t out[64], const orvaJpegQuantState_t* tables, bool chrominance);
void buildQuantState(QuantTable_t* out, const uint16_t zigzagTable[64]);

// Canonical code assignment; an invalid table raises 11 (huffmantable, 92 / 108).
void buildHuffmanEncodeTable(uint32_t* out, const orvaJpegHuffmanTable_t& record, bool dc);
