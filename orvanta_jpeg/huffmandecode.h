// Huffman decoding tables: one DHT record (16 code counts, up to 256
// symbols) turned into the canonical decode table used by the device Huffman
// stage and by the host restart-segment separator.
#pragma once

#include <cstdint>

#include "orvanta/orva_jpeg_types.h"

struct HuffmanDecodeTable {
    uint8_t counts[16];           // copy of the record's bits
    uint8_t symbols[256];         // copy of the record's huffval
    uint16_t codeOfSymbol[256];   // canonical code of each symbol value
    uint8_t lengthOfSymbol[256];  // its code length, 0 for values not in the table
    uint8_t firstIndex[16];       // for length l + 1: index in symbols of its first code
    uint16_t firstCode[16];       // first code of length l + 1
    uint16_t endCode[16];         // code after the last code of length l + 1
    // Lookahead of kHuffmanFastBits bits: symbol | length << 8 for codes of at
    // most that many bits, 0 where the code is longer or invalid.
    uint16_t fast[2048];
    // The same window for codes whose value bits end within it as well: the
    // whole token of the code (symbol | value << 8 | code and value bits
    // << 24, the value being the value bits extended to 16 bits as by
    // extendValueBits: the layout of the decoder's token stage), 0 otherwise.
    uint32_t token[2048];
};
constexpr uint32_t kHuffmanFastBits = 11;
static_assert(sizeof(HuffmanDecodeTable::fast) / sizeof(uint16_t) == (1u << kHuffmanFastBits), "lookahead size");

// ITU-T T.81 EXTEND of the low s bits of v (s <= 15), without branches.
inline int32_t extendValueBits(uint32_t v, uint32_t s) {
    const uint32_t mask = (1u << s) - 1;
    v &= mask;
    const uint32_t negative = 0u - uint32_t(v < ((1u << s) >> 1));
    return int32_t(v) - int32_t(mask & negative);
}

// The four tables of a set, in the record order DC 0, DC 1, AC 0, AC 1.
struct huffmanState_t {
    HuffmanDecodeTable table[4];
};

// Builds one table.  An invalid record raises ORVA_INVALID_TABLE: more codes
// of a length than the code space holds (huffmantable, 50), a code space
// filled up to the all-ones code (huffmantable, 63), or counts that add up
// to more than 256 symbols (huffmantable, 45).
void buildHuffmanDecodeTable(HuffmanDecodeTable* table, const orvaJpegHuffmanTable_t* record);

// True when all four records are equal (counts and all 256 symbol bytes).
bool sameHuffmanTables(const orvaJpegHuffmanTable_t* a, const orvaJpegHuffmanTable_t* b);

// Completes records 0 and 1 (the DC tables) in place so that every DC
// category 0..11 has a code: the categories the record lacks are appended in
// increasing order, one code at each length after the longest one in use.
// Codes already present do not change.  A record whose appended codes would
// pass length 16 raises ORVA_INVALID_TABLE (huffmantable, 130).
void completeDcHuffmanTables(orvaJpegHuffmanTable_t* set);

// Decodes one code from a left-aligned window of at least 16 valid bits:
// the symbol, with its code length in *length; -1 for an invalid code.
inline int decodeHuffmanSymbol(const HuffmanDecodeTable& t, uint32_t window32, uint32_t* length) {
    const uint32_t f = t.fast[window32 >> (32 - kHuffmanFastBits)];
    if (f) {
        *length = f >> 8;
        return static_cast<int>(f & 255);
    }
    // Largest length whose prefix is at least its first code.
    const uint32_t w16 = window32 >> 16;
    uint32_t l = 0;
    for (uint32_t len = 16; len >= 1; --len) {
        const uint32_t prefix = w16 >> (16 - len);
        if (prefix >= t.firstCode[len - 1]) {
            l = len;
            break;
        }
    }
    if (l == 0) return -1;
    const uint32_t prefix = w16 >> (16 - l);
    if (prefix >= t.endCode[l - 1]) return -1;
    *length = l;
    return t.symbols[(t.firstIndex[l - 1] + prefix - t.firstCode[l - 1]) & 255];
}
