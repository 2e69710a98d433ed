/*
 * Holds the constant JPEG tables and derives from them what the coding stages use. Quantisation
 * tables are made from a quality or from user values, stored in zigzag order, and then expanded by
 * buildQuantState into floats with reciprocals. Huffman records become directly indexed code
 * words. The sampling layout is the one source for MCU sizes and restart intervals, and both block
 * counts are computed from it.
 */
#include "jpegtables.h"

#include <cmath>
#include <cstring>

#include "orvaexception.h"

const uint8_t kJpegZigzag[64] = {
    0,  1,  5,  6,  14, 15, 27, 28,  //
    2,  4,  7,  13, 16, 26, 29, 42,  //
    3,  8,  12, 17, 25, 30, 41, 43,  //
    9,  11, 18, 24, 31, 40, 44, 53,  //
    10, 19, 23, 32, 39, 45, 52, 54,  //
    20, 22, 33, 38, 46, 51, 55, 60,  //
    21, 34, 37, 47, 50, 56, 59, 61,  //
    35, 36, 48, 49, 57, 58, 62, 63};

// Inverse of kJpegZigzag, and the two must stay so: natural index 8 has zigzag position 2, and
// entry 2 here is 8.
const uint8_t kJpegNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const uint16_t kJpegLumaQuantBase[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,   //
    12, 12, 14, 19, 26,  58,  60,  55,   //
    14, 13, 16, 24, 40,  57,  69,  56,   //
    14, 17, 22, 29, 51,  87,  80,  62,   //
    18, 22, 37, 56, 68,  109, 103, 77,   //
    24, 35, 55, 64, 81,  104, 113, 92,   //
    49, 64, 78, 87, 103, 121, 120, 101,  //
    72, 92, 95, 98, 112, 100, 103, 99};

const uint16_t kJpegChromaQuantBase[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99};

// Each record lists how many codes there are of lengths 1 to 16, then the symbols in code order.
// The counts add up to 12 for the DC tables and 162 for the AC tables; the symbol entries after
// those are zero.
const orvaJpegHuffmanTable_t kJpegStandardHuffmanTables[4] = {
    // DC luminance
    {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    // DC chrominance
    {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    // AC luminance
    {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
     {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
      0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
      0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
      0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
      0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
      0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
      0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
      0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
      0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
      0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
      0xf9, 0xfa}},
    // AC chrominance
    {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
     {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
      0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
      0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
      0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
      0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
      0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
      0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
      0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
      0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
      0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
      0xf9, 0xfa}},
};

// In each row groupBlocks equals blocksPerMcu times restartInterval, for example 6 x 5 = 30 for
// format 3. A restart interval thus holds whole MCUs and at most 32 blocks, the limit the
// encoder's work area is built on.
JpegLayout jpegLayout(uint32_t jpegFmt) {
    switch (jpegFmt) {
        case 0: return {8, 8, 1, 32, 32};
        case 1: return {8, 8, 3, 30, 10};
        case 2: return {16, 8, 4, 32, 8};
        case 3: return {16, 16, 6, 30, 5};
        default: return {0, 0, 0, 0, 0};
    }
}

// Partial MCUs at the right and bottom edges count as whole ones: 17 x 9 in format 3 gives 2 x 1
// MCUs and 12 blocks. The sizes are widened before rounding up so that the addition cannot wrap.
// An unknown format gives 0 and avoids a division by zero.
uint64_t countJpegBlocks(uint32_t jpegFmt, uint32_t width, uint32_t height) {
    const JpegLayout l = jpegLayout(jpegFmt);
    if (l.mcuWidth == 0) return 0;
    return uint64_t((uint64_t(width) + l.mcuWidth - 1) / l.mcuWidth) *
           ((uint64_t(height) + l.mcuHeight - 1) / l.mcuHeight) * l.blocksPerMcu;
}

// Blocks in one row of MCUs, not one row of blocks: width 17 in format 2 gives 2 MCUs of 4 blocks,
// so 8.
uint32_t countJpegRowBlocks(uint32_t jpegFmt, uint32_t width) {
    const JpegLayout l = jpegLayout(jpegFmt);
    if (l.mcuWidth == 0) return 0;
    return uint32_t((uint64_t(width) + l.mcuWidth - 1) / l.mcuWidth * l.blocksPerMcu);
}

void makeQuantTableFromQuality(uint16_t out[64], bool chrominance, uint32_t quality) {
    int32_t q = static_cast<int32_t>(quality);
    if (q < 1) q = 1;
    if (q > 100) q = 100;
    // The percentage applied to the base table: quality 10 gives 500, 50 gives 100, 75 gives 50
    // and 100 gives 0.
    const int32_t scale = q < 50 ? 5000 / q : 200 - 2 * q;
    const float s = static_cast<float>(static_cast<double>(static_cast<float>(scale)) / 100.0);
    const uint16_t* base = chrominance ? kJpegChromaQuantBase : kJpegLumaQuantBase;
    for (int i = 0; i < 64; ++i) {
        // Halves round away from zero: at quality 75 the base value 11 becomes 5.5 and then 6.
        const float v = std::round(static_cast<float>(base[i]) * s);
        int32_t iv = static_cast<int32_t>(v);
        // At quality 100 every product is 0 and becomes 1, since buildQuantState divides by the
        // entry. At quality 10 the base value 99 gives 495 and is cut to 255, the largest 8-bit
        // entry.
        if (iv <= 0) iv = 1;
        if (iv > 255) iv = 255;
        out[kJpegZigzag[i]] = static_cast<uint16_t>(iv);
    }
}

// Takes user tables in natural order and reorders them to zigzag. A zero entry becomes 1 to keep
// the reciprocal finite.
void copyUserQuantTable(uint16_t out[64], const orvaJpegQuantState_t* tables, bool chrominance) {
    const uint16_t* t = tables->table[chrominance ? 1 : 0];
    for (int i = 0; i < 64; ++i) out[kJpegZigzag[i]] = t[i] == 0 ? uint16_t(1) : t[i];
}

// Entries must not be zero; both functions above that produce these tables see to that.
void buildQuantState(QuantTable_t* out, const uint16_t zigzagTable[64]) {
    for (int k = 0; k < 64; ++k) {
        out->value[k] = static_cast<float>(zigzagTable[k]);
        out->reciprocal[k] = 1.0f / static_cast<float>(zigzagTable[k]);
    }
}

// Writes just the words of symbols in the record, so the caller clears the table first and a zero
// word then means no code. It cannot clear the table itself, because DC and AC codes share it.
void buildHuffmanEncodeTable(uint32_t* out, const orvaJpegHuffmanTable_t& record, bool dc) {
    uint32_t code = 0;
    // Codes still free at the current length. Each one left unused becomes two at the next length,
    // so a record asking for more than are free is rejected.
    uint32_t available = 2;
    uint32_t next = 0;
    for (uint32_t len = 1; len <= 16; ++len) {
        const uint32_t n = record.bits[len - 1];
        if (n > available) orvaRaise(ORVA_INVALID_TABLE, "huffmantable", 92);
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t sym = record.huffval[(next++) & 255];
            const uint32_t index = dc ? sym : (((sym << 4) | (sym >> 4)) & 255);
            // Luminance DC size 0 is the 2-bit code 00, stored as 0x00020000; the AC end of block
            // is 1010, stored as 0x0004000A.
            out[index] = (code & 0xFFFF) | (len << 16);
            ++code;
        }
        // Taking every remaining code at length 16 would assign sixteen 1 bits, which JPEG
        // reserves.
        if (len == 16 && n != 0 && n == available) orvaRaise(ORVA_INVALID_TABLE, "huffmantable", 108);
        available = (available - n) * 2;
        // Appends a zero bit for the next length. In the luminance DC table the 3-bit codes end at
        // 110, the counter moves on to 111, and the first 4-bit code is 1110.
        code *= 2;
    }
}
