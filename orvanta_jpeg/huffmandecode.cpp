/*
 * Turns JPEG Huffman records into lookup tables for decoding, and prepares and compares such
 * records. The builder copies the record, assigns canonical codes length by length, then derives
 * two 11-bit lookahead arrays from them, so each pass relies on the one before. Completing the DC
 * records edits the records themselves, so a table built earlier does not see the added codes.
 */
#include "huffmandecode.h"

#include <cstring>

#include "orvaexception.h"

void buildHuffmanDecodeTable(HuffmanDecodeTable* t, const orvaJpegHuffmanTable_t* record) {
    std::memset(t, 0, sizeof(*t));
    std::memcpy(t->counts, record->bits, 16);
    std::memcpy(t->symbols, record->huffval, 256);
    uint32_t total = 0;
    for (int l = 0; l < 16; ++l) total += t->counts[l];
    // The symbols of one table index an array of 256 entries.
    if (total > 256) orvaRaise(ORVA_INVALID_TABLE, "huffmantable", 45);
    t->firstIndex[0] = 0;
    // Prefix sums of the counts: counts 0, 1, 5 give first indices 0, 0, 1.
    for (int l = 1; l < 16; ++l) t->firstIndex[l] = static_cast<uint8_t>(t->firstIndex[l - 1] + t->counts[l - 1]);
    uint16_t code = 0;
    // Number of codes still free at the current length; one bit offers two.
    uint32_t available = 2;
    for (uint32_t l = 0; l < 16; ++l) {
        const uint32_t n = t->counts[l];
        if (n > available) orvaRaise(ORVA_INVALID_TABLE, "huffmantable", 50);
        // With counts 0, 1, 5 the 2-bit code is 0, the next length starts at (0 + 1) * 2 = 2, and
        // its codes run from 2 to 6 with endCode 7.
        t->firstCode[l] = code;
        for (uint32_t j = 0; j < n; ++j) {
            const uint8_t s = t->symbols[(t->firstIndex[l] + j) & 255];
            t->codeOfSymbol[s] = code;
            t->lengthOfSymbol[s] = static_cast<uint8_t>(l + 1);
            code = static_cast<uint16_t>(code + 1);
        }
        t->endCode[l] = code;
        // Fails exactly when the codes fill the whole code space.
        if ((uint32_t(1) << (l + 1)) != uint32_t(uint16_t(code - n)) + available)
            orvaRaise(ORVA_INVALID_TABLE, "huffmantable", 63);
        // Two 1-bit codes leave nothing available, and code then doubles through 4 and 8 until
        // 65536 wraps to 0 at length 16, where the check above raises.
        code = static_cast<uint16_t>(code * 2);
        available = (available - n) * 2;
    }
    // Lookahead for the short codes.
    for (uint32_t l = 1; l <= kHuffmanFastBits; ++l) {
        for (uint32_t c = t->firstCode[l - 1]; c < t->endCode[l - 1]; ++c) {
            const uint8_t s = t->symbols[(t->firstIndex[l - 1] + c - t->firstCode[l - 1]) & 255];
            const uint32_t shift = kHuffmanFastBits - l;
            // Every window that begins with the code gets the same entry: 3-bit code 2 has shift 8
            // and fills 512 to 767. The length is at least 1, so a filled entry is never 0.
            for (uint32_t k = 0; k < (1u << shift); ++k)
                t->fast[(c << shift) | k] = static_cast<uint16_t>(s | (l << 8));
        }
    }
    // Tokens of the codes whose value bits fit in the window too.
    for (uint32_t w = 0; w < (1u << kHuffmanFastBits); ++w) {
        const uint32_t f = t->fast[w];
        if (!f) continue;
        // The low four bits of the symbol give the number of value bits that follow the code.
        const uint32_t s = f & 255, l = f >> 8, size = s & 15;
        if (l + size > kHuffmanFastBits) continue;
        const uint32_t raw = (w >> (kHuffmanFastBits - l - size)) & ((1u << size) - 1);
        // The cast keeps a negative value within its 16 bits, clear of the length in the top byte:
        // raw 1 with size 2 extends to -2 and is stored as 0xFFFE.
        const uint32_t value = static_cast<uint16_t>(extendValueBits(raw, size));
        t->token[w] = s | (value << 8) | ((l + size) << 24);
    }
}

bool sameHuffmanTables(const orvaJpegHuffmanTable_t* a, const orvaJpegHuffmanTable_t* b) {
    for (int i = 0; i < 4; ++i) {
        if (std::memcmp(a[i].bits, b[i].bits, 16) != 0) return false;
        // All 256 bytes count, so records that differ only beyond their used symbols compare as
        // different.
        if (std::memcmp(a[i].huffval, b[i].huffval, 256) != 0) return false;
    }
    return true;
}

void completeDcHuffmanTables(orvaJpegHuffmanTable_t* set) {
    for (int r = 0; r < 2; ++r) {
        orvaJpegHuffmanTable_t& rec = set[r];
        uint32_t total = 0;
        uint32_t m = 1;
        for (uint32_t l = 0; l < 16; ++l) {
            total += rec.bits[l];
            // m is an index, one less than the code length. It starts at 1, so even an empty
            // record gets its first added code at index 2, which is length 3.
            if (l >= 1 && rec.bits[l] != 0) m = l;
        }
        if (total > 256) orvaRaise(ORVA_INVALID_TABLE, "huffmantable", 45);
        bool present[12] = {};
        for (uint32_t i = 0; i < total; ++i)
            if (rec.huffval[i] < 12) present[rec.huffval[i]] = true;
        uint32_t next = m + 1;
        for (uint32_t s = 0; s < 12; ++s) {
            if (present[s]) continue;
            if (next > 15 || total >= 256) orvaRaise(ORVA_INVALID_TABLE, "huffmantable", 130);
            // Added codes are longer than those in use and their symbols go at the end, so
            // existing canonical codes stay put. If the longest code has 5 bits and categories 10
            // and 11 are absent, they get lengths 6 and 7.
            rec.bits[next++] = 1;
            rec.huffval[total++] = static_cast<uint8_t>(s);
        }
    }
}
