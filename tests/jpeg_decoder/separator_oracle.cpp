// The restart-segment separator as it was first written (a byte-by-byte
// unstuffing, one 16-bit window lookup per step of the walk, a bit writer):
// the oracle that the separator's output and statuses are compared with.
#include "separator_oracle.h"

#include <cstring>
#include <new>
#include <vector>

#include "orvaexception.h"

namespace {

// ---------------------------------------------------------------- the walk

struct Boundary {
    // A multiple of 8, because a marker sits between whole bytes of the data.
    uint64_t bit;  // position in the unstuffed data
    bool eoi;
};

// The number tells the failures apart: 785 for data that ends too soon, 791 for a marker in the
// wrong place, 798 for bad arguments, 801 for an invalid code and 805 for a full output.
[[noreturn]] void corrupt(uint32_t line) { orvaRaise(ORVA_BITSTREAM_CORRUPT, "blockseparator", line); }

// The entropy-coded bytes without stuffing and markers, and where the markers were.
struct UnstuffedSource {
    std::vector<uint8_t> data;
    std::vector<Boundary> markers;
};

// Example: 12 FF 00 34 FF D0 56 gives the data 12 FF 34 56 and a restart boundary at bit 24.
// Anything after an EOI is ignored.
void unstuff(const uint8_t* src, uint64_t size, UnstuffedSource& out) {
    out.data.reserve(size + 8);
    for (uint64_t i = 0; i < size; ++i) {
        const uint8_t b = src[i];
        if (b != 0xFF) {
            out.data.push_back(b);
            continue;
        }
        uint64_t j = i + 1;
        while (j < size && src[j] == 0xFF) ++j;  // fill bytes
        if (j >= size) break;                    // the data ends inside a marker
        const uint8_t c = src[j];
        // Moves to the byte after the FF, so the loop's own increment continues behind the whole
        // pair.
        i = j;
        if (c == 0x00) {
            out.data.push_back(0xFF);
        } else if (c >= 0xD0 && c <= 0xD7) {
            out.markers.push_back({uint64_t(out.data.size()) * 8, false});
        } else if (c == 0xD9) {
            out.markers.push_back({uint64_t(out.data.size()) * 8, true});
            break;
        } else {
            // Caught in referenceSplitBytestream, which turns it into status number 791.
            throw UnexpectedMarker();
        }
    }
    // Zero bytes past the end let the reader load whole words.
    for (int k = 0; k < 8; ++k) out.data.push_back(0);
}

// Invariant: pos never passes limit(), because skip throws first. Reading does not advance next;
// only the walk does, when it accepts a restart marker. The data and markers are borrowed and must
// outlive the reader.
struct Reader {
    const uint8_t* data;
    uint64_t dataBits;
    const std::vector<Boundary>& markers;
    uint64_t pos = 0;
    size_t next = 0;  // first marker at or after pos

    uint64_t limit() const { return next < markers.size() ? markers[next].bit : dataBits; }
    bool atMarker() const { return next < markers.size(); }

    // 32 bits from bit position p, left-aligned (no limit applied).
    uint32_t raw32(uint64_t p) const {
        // Five bytes cover 32 bits at any bit offset. For p = 13 the load starts at byte 1, the
        // shift by 3 drops the low bits and the cast drops the 5 bits before p.
        const uint64_t byte = p >> 3;
        uint64_t w = 0;
        for (int k = 0; k < 5; ++k) w = (w << 8) | data[byte + k];
        return static_cast<uint32_t>(w >> (8 - (p & 7)));
    }
    // The next 16 bits; bits at or past the limit read as 1s.
    uint32_t peek16() const {
        uint32_t w = raw32(pos) >> 16;
        const uint64_t avail = limit() - pos;
        // With 5 bits left, the mask 0x07FF sets the other 11. A lookup therefore never sees bits
        // from beyond a marker.
        if (avail < 16) w |= 0xFFFFu >> avail;
        return w;
    }
    void skip(uint64_t n) {
        if (pos + n > limit()) {
            if (atMarker()) throw UnexpectedMarker();
            throw UnexpectedEndOfStream();
        }
        pos += n;
    }
    uint32_t read(uint32_t n) {  // n <= 16
        // Also avoids a shift by 32, which is undefined.
        if (n == 0) return 0;
        const uint32_t v = raw32(pos) >> (32 - n);
        skip(n);
        return v;
    }
    // The bits from pos to the limit are fewer than 8 and all 1s.
    bool onlyPaddingLeft() const {
        // An incomplete last byte is filled with 1s, so 8 or more remaining bits cannot be
        // padding. With 3 left, they must read 111.
        const uint64_t avail = limit() - pos;
        if (avail >= 8) return false;
        if (avail == 0) return true;
        const uint32_t bits = raw32(pos) >> (32 - avail);
        return bits == (1u << avail) - 1;
    }
};

// One record per component per MCU, not per block. start and end enclose all of the component's
// blocks in that MCU; firstDcLength is the size of the old first DC, code and magnitude bits
// together, which the output replaces.
struct BlockRecord {
    uint64_t start;
    uint64_t end;
    uint32_t firstDcLength;
    uint32_t newDcCode;
    uint32_t newDcLength;
    uint8_t segmentStart;  // component 0: a source restart marker precedes this MCU
};

// Turns s magnitude bits into a signed difference: with s = 3, the values 4 to 7 stand for
// themselves and 0 to 3 for -7 to -4, so 2 becomes -5.
int32_t extend(uint32_t v, uint32_t s) {
    if (s == 0) return 0;
    return v < (1u << (s - 1)) ? int32_t(v) - int32_t((1u << s) - 1) : int32_t(v);
}

void encodeDc(const HuffmanDecodeTable& t, int32_t value, BlockRecord& r) {
    const uint32_t mag = static_cast<uint32_t>(value < 0 ? -value : value);
    uint32_t n = 0;
    while (n < 16 && (mag >> n) != 0) ++n;
    // Baseline DC differences need at most 11 magnitude bits. A zero code length below means that
    // the source's table has no code for this size.
    if (n > 11) corrupt(801);
    const uint32_t len = t.lengthOfSymbol[n];
    if (len == 0) corrupt(801);
    // The inverse of extend: -5 has n = 3, and -6 masked to 3 bits gives 2.
    const uint32_t bits = value >= 0 ? uint32_t(value) : (uint32_t(value - 1) & ((1u << n) - 1));
    r.newDcCode = (uint32_t(t.codeOfSymbol[n]) << n) | (n ? bits : 0);
    r.newDcLength = len + n;
}

// Between calls fewer than 8 bits are pending. Bits already written stay in acc above nbits and
// are shifted out later; 7 pending plus 32 new ones fit easily in 64.
struct BitWriter {
    uint8_t* out;
    uint64_t capacity;
    uint64_t size = 0;
    uint64_t acc = 0;
    uint32_t nbits = 0;

    void byte(uint8_t b) {
        if (size >= capacity) corrupt(805);
        out[size++] = b;
    }
    // Stuffing applies to coded data only; markers go through byte() so that no zero follows their
    // FF.
    void dataByte(uint8_t b) {
        byte(b);
        if (b == 0xFF) byte(0x00);
    }
    void put(uint32_t value, uint32_t n) {  // n <= 32
        if (n == 0) return;
        acc = (acc << n) | (uint64_t(value) & ((uint64_t(1) << n) - 1));
        nbits += n;
        while (nbits >= 8) {
            nbits -= 8;
            dataByte(static_cast<uint8_t>(acc >> nbits));
        }
    }
    void padToByte() {
        // Fills with 1s: 3 pending bits get five more. Going through put means that a final FF is
        // stuffed as well.
        if (nbits) put((1u << (8 - nbits)) - 1, 8 - nbits);
    }
};

// Moves bits to a new alignment, so the stuffing is worked out afresh by the writer. A range of 70
// bits goes as 32, 32 and 6.
void copyBits(const Reader& r, uint64_t from, uint64_t to, BitWriter& w) {
    while (from + 32 <= to) {
        w.put(r.raw32(from), 32);
        from += 32;
    }
    if (from < to) {
        const uint32_t n = static_cast<uint32_t>(to - from);
        w.put(r.raw32(from) >> (32 - n), n);
    }
}

}  // namespace

// Works in two passes: the walk finds the bit range and the DC value of each component in each
// MCU, then the second pass copies those ranges and rewrites the DCs at segment starts. Returns
// the number of bytes written.
uint64_t referenceSplitBytestream(const uint8_t* source, uint64_t size, uint32_t mcuCount, const SeparatorTables& tables,
                         const huffmanState_t& decodeTables, const SeparatorScan& scan, uint8_t* output,
                         uint64_t capacity, uint32_t /*restartInterval*/) {
    const uint32_t nc = scan.components;
    if (!source || nc == 0 || nc > 3 || mcuCount == 0) corrupt(798);
    try {
        UnstuffedSource src;
        unstuff(source, size, src);
        // Leaves out the 8 zero bytes that unstuff appended, so they can be loaded but not
        // consumed.
        Reader r{src.data.data(), uint64_t(src.data.size() - 8) * 8, src.markers};
        std::vector<BlockRecord> records(uint64_t(mcuCount) * nc);

        int32_t predictor[3] = {0, 0, 0};
        bool restarted[3] = {false, false, false};
        bool eoi = false;
        uint32_t walked = 0;
        for (uint32_t m = 0; m < mcuCount; ++m) {
            // An EOI ahead of the last MCU is accepted. From here on no bits are read: differences
            // are 0 and later records have equal start and end.
            if (!eoi && r.atMarker() && src.markers[r.next].eoi && r.onlyPaddingLeft()) eoi = true;
            for (uint32_t c = 0; c < nc; ++c) {
                // Each selector holds one byte per component, whose low bit picks the table.
                // Entries 0 and 1 are DC tables, 2 and 3 AC tables.
                const SeparatorEntry* dcTable = tables.table[(scan.dcSelectors >> (8 * c)) & 1];
                const SeparatorEntry* acTable = tables.table[2 + ((scan.acSelectors >> (8 * c)) & 1)];
                const HuffmanDecodeTable& dcDecode = decodeTables.table[(scan.dcSelectors >> (8 * c)) & 1];
                BlockRecord& rec = records[uint64_t(m) * nc + c];
                rec.start = r.pos;
                const uint32_t blocks = uint32_t(scan.v[c]) * scan.h[c];
                for (uint32_t b = 0; b < blocks; ++b) {
                    int32_t diff = 0;
                    if (!eoi) {
                        const SeparatorEntry& e = dcTable[r.peek16()];
                        if (!e.valid) corrupt(801);
                        const uint32_t L = e.codeLength;
                        // The entry's total covers the code and its magnitude bits, so taking off
                        // the code length leaves the magnitude size.
                        const uint32_t s = uint32_t(e.consumed) + e.extra - L;
                        r.skip(L);
                        diff = extend(r.read(s), s);
                        if (b == 0) rec.firstDcLength = L + s;
                    }
                    int32_t value;
                    if (restarted[c]) {
                        // After a source restart the difference is the absolute DC. If the output
                        // does not restart here, it needs the step from the previous DC: with
                        // predictor 40 and a value of 55, 15 is coded.
                        value = diff - predictor[c];
                        predictor[c] = diff;
                        restarted[c] = false;
                    } else {
                        predictor[c] += diff;
                        // The absolute DC, which is what the first MCU of an output segment has to
                        // code, as the decoder's predictor is 0 there.
                        value = predictor[c];
                    }
                    // Only the first DC of a component in a segment's first MCU is rewritten.
                    if (b == 0 && (m % kSeparatorInterval == 0 || records[uint64_t(m) * nc].segmentStart))
                        encodeDc(dcDecode, value, rec);
                    if (eoi) continue;
                    uint32_t k = 0;
                    while (k < 63) {
                        if (r.pos == r.limit() && r.atMarker()) break;  // a marker ends the block
                        const SeparatorEntry& e = acTable[r.peek16()];
                        if (!e.valid || e.acCount == 0) corrupt(801);
                        uint32_t n = 0;
                        while (n < e.acCount && k + e.acPos[n] <= 63) ++n;
                        if (n == 0) break;
                        // One lookup may cover several coefficients, with acPos giving the running
                        // advance. At k = 60, advances of 1, 3 and 5 allow only two steps, so only
                        // the bits up to the second are consumed and k ends at 63.
                        if (n == e.acCount) {
                            r.skip(uint32_t(e.consumed) + e.extra);
                            k += e.acPos[n - 1];
                            if (e.acEob) break;
                        } else {
                            r.skip(e.acBits[n - 1]);
                            k += e.acPos[n - 1];
                        }
                    }
                }
                rec.end = r.pos;
            }
            ++walked;
            // A restart marker of the source after this MCU.
            if (!eoi && m + 1 < mcuCount && r.atMarker() && !src.markers[r.next].eoi && r.onlyPaddingLeft()) {
                // Skips the padding and moves on to the next marker; the condition above
                // guarantees that record m + 1 exists.
                r.pos = r.limit();
                ++r.next;
                for (uint32_t c = 0; c < nc; ++c) {
                    restarted[c] = true;
                    // A new output segment starts here: its DC values are absolute.
                    if (walked % kSeparatorInterval == 0) predictor[c] = 0;
                }
                records[uint64_t(m + 1) * nc].segmentStart = 1;
            }
        }
        if (walked != mcuCount) corrupt(798);

        // The new stream.
        BitWriter w{output, capacity};
        uint32_t markers = 0;
        uint32_t first = 0;
        while (first < mcuCount) {
            // A run ends at an output segment boundary or where the source restarted. Inside it
            // the DC differences remain valid, so their bits can be copied unchanged.
            uint32_t end = first + 1;
            while (end < mcuCount && end % kSeparatorInterval != 0 && !records[uint64_t(end) * nc].segmentStart) ++end;
            const uint64_t lastEnd = records[uint64_t(end - 1) * nc + nc - 1].end;
            for (uint32_t c = 0; c < nc; ++c) {
                const BlockRecord& rec = records[uint64_t(first) * nc + c];
                w.put(rec.newDcCode, rec.newDcLength);
                // The last component's range reaches to the end of the run, so it carries all
                // following MCUs in one copy.
                const uint64_t to = c + 1 < nc ? records[uint64_t(first) * nc + c + 1].start : lastEnd;
                const uint64_t from = rec.start + rec.firstDcLength;
                if (to > from) copyBits(r, from, to, w);
            }
            // A run cut short by a source restart gets no padding or marker; the next run
            // continues at the same bit.
            if (end % kSeparatorInterval == 0 || end == mcuCount) {
                w.padToByte();
                w.byte(0xFF);
                w.byte(end == mcuCount ? 0xD9 : static_cast<uint8_t>(0xD0 + (markers % 8)));
                ++markers;
            }
            first = end;
        }
        return w.size;
    } catch (const UnexpectedEndOfStream&) {
        corrupt(785);
    } catch (const UnexpectedMarker&) {
        corrupt(791);
    } catch (const std::bad_alloc&) {
        orvaRaise(ORVA_INSUFFICIENT_HOST_MEMORY, "blockseparator", 779);
    }
}
