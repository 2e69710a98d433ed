#include "separator.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <emmintrin.h>

#include "orvaexception.h"
#include "streamglobal.h"

namespace {

// ------------------------------------------------------------- table building

struct CanonicalSymbol {
    uint8_t symbol;
    uint8_t length;
    uint16_t code;
};

// Symbols of a record with their canonical codes, in code order.
uint32_t canonicalCodes(const orvaJpegHuffmanTable_t* record, CanonicalSymbol* out) {
    uint32_t n = 0;
    uint32_t index = 0;
    uint32_t code = 0;
    for (uint32_t l = 1; l <= 16; ++l) {
        for (uint32_t j = 0; j < record->bits[l - 1] && index < 256; ++j, ++index) {
            // Codes that leave the l-bit space belong to no window.
            if (code < (1u << l)) {
                out[n] = {record->huffval[index], static_cast<uint8_t>(l), static_cast<uint16_t>(code)};
                ++n;
            }
            ++code;
        }
        code <<= 1;
    }
    return n;
}

// The windows whose top len bits are prefix.
template <class F>
void forWindows(uint32_t prefix, uint32_t len, F&& f) {
    const uint32_t shift = 16 - len;
    const uint32_t first = prefix << shift;
    const uint32_t count = 1u << shift;
    for (uint32_t w = first; w < first + count; ++w) f(w);
}

struct AcBuilder {
    SeparatorEntry* table;
    CanonicalSymbol symbols[256];
    uint32_t count;

    void fill(uint32_t prefix, uint32_t prefixLen, uint32_t nsym, const uint8_t* pos, const uint8_t* bits) {
        if (nsym < 8) {
            for (uint32_t i = 0; i < count; ++i) {
                const CanonicalSymbol& cs = symbols[i];
                if (prefixLen + cs.length > 16) break;  // code order: lengths never decrease
                const uint32_t run = cs.symbol >> 4, size = cs.symbol & 15;
                uint8_t p[8], b[8];
                for (uint32_t k = 0; k < nsym; ++k) {
                    p[k] = pos[k];
                    b[k] = bits[k];
                }
                const uint32_t advance = cs.symbol == 0xF0 ? 16 : run + 1;
                p[nsym] = static_cast<uint8_t>((nsym ? pos[nsym - 1] : 0) + advance);
                b[nsym] = static_cast<uint8_t>(prefixLen + cs.length + size);
                const uint32_t cp = (prefix << cs.length) | cs.code;
                const uint32_t cl = prefixLen + cs.length;
                if (cs.symbol == 0x00) {
                    forWindows(cp, cl, [&](uint32_t w) { set(w, cl, 0, nsym + 1, p, b, 1); });
                } else if (cl + size >= 16) {
                    forWindows(cp, cl, [&](uint32_t w) { set(w, 16, cl + size - 16, nsym + 1, p, b, 0); });
                } else {
                    for (uint32_t v = 0; v < (1u << size); ++v) fill((cp << size) | v, cl + size, nsym + 1, p, b);
                }
            }
        }
        // Windows in which the next code does not fit (or a ninth symbol
        // would start) hold the symbols so far.
        if (nsym > 0) forWindows(prefix, prefixLen, [&](uint32_t w) { set(w, prefixLen, 0, nsym, pos, bits, 0); });
    }

    void set(uint32_t w, uint32_t consumed, uint32_t extra, uint32_t nsym, const uint8_t* pos, const uint8_t* bits,
             uint8_t eob) {
        SeparatorEntry& e = table[w];
        if (e.valid) return;
        e.valid = 1;
        e.consumed = static_cast<uint8_t>(consumed);
        e.extra = static_cast<uint8_t>(extra);
        e.codeLength = 0;
        for (uint32_t k = 0; k < nsym; ++k) {
            e.acPos[k] = pos[k];
            e.acBits[k] = bits[k];
        }
        e.acCount = static_cast<uint8_t>(nsym);
        e.acEob = eob;
    }
};

// ---------------------------------------------------------------- the walk

enum : uint32_t {
    kLineEnd = 785,     // the data ends inside a code
    kLineMarker = 791,  // a marker inside a code, or a foreign marker
    kLineCount = 798,   // nothing to walk
    kLineCode = 801,    // an invalid code, or a DC value without a code
    kLineFull = 805,    // the output passes its capacity
};

[[noreturn]] void corrupt(uint32_t line) { orvaRaise(ORVA_BITSTREAM_CORRUPT, "blockseparator", line); }

struct Boundary {
    uint32_t bit;  // position in the unstuffed data
    bool eoi;
};

// One MCU of the walk.  Bit positions count the unstuffed data.
struct McuRecord {
    uint32_t start[3];       // where each component's data begins
    uint32_t end;            // where the MCU's data ends
    uint32_t startMarker;    // the reader's next marker at the MCU's start
    int32_t firstDiff[3];    // first DC difference of each component
    int32_t sumDiff[3];      // all its DC differences
    uint32_t newDcCode[3];   // segment starts: the re-encoded first DC value
    uint8_t firstDcLength[3];
    uint8_t newDcLength[3];
    uint8_t markerAfter;     // a restart marker of the source follows
};

}  // namespace

struct SeparatorScratch {
    std::vector<uint8_t> data;  // unstuffed source and 8 zero bytes
    std::vector<Boundary> markers;
    std::unique_ptr<McuRecord[]> pieceRecords, records;
    std::vector<uint8_t> out;  // the parts of the new stream
    uint64_t pieceCapacity = 0, recordCapacity = 0;
    std::unique_ptr<uint8_t[]> chunkBytes;  // chunks of the source unstuffed side by side
    std::unique_ptr<Boundary[]> chunkMarkers;
    uint64_t chunkByteCapacity = 0, chunkMarkerCapacity = 0;
};

SeparatorWork::SeparatorWork() : scratch_(new SeparatorScratch) {}
SeparatorWork::~SeparatorWork() { delete scratch_; }

namespace {

enum class UnstuffEnd : uint8_t { kData, kEndOfImage, kForeignMarker };

// The entropy-coded bytes src[i, size) without stuffing and markers to out
// from *o on, each marker's position handed to marker(bit, eoi); runs
// between 0xFF bytes are copied whole, 16 bytes at a time, so out has room
// for what src holds.  Stops at the end of image, at a foreign marker, or
// where the data ends inside a marker.
template <class Marker>
UnstuffEnd unstuffRange(const uint8_t* src, uint64_t i, uint64_t size, uint8_t* out, uint64_t* oOut,
                        Marker&& marker) {
    uint64_t o = *oOut;
    UnstuffEnd how = UnstuffEnd::kData;
    const __m128i allOnes = _mm_set1_epi8(-1);
    while (i < size) {
        // The bytes up to the next 0xFF, 16 at a time: each group is stored
        // whole, the bytes from its 0xFF on are written over by what follows.
        bool found = false;
        while (i + 16 <= size) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, allOnes)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
            if (mask) {
                const uint32_t k = static_cast<uint32_t>(__builtin_ctz(mask));
                o += k;
                i += k;
                found = true;
                break;
            }
            o += 16;
            i += 16;
        }
        if (!found) {
            const void* ff = std::memchr(src + i, 0xFF, size - i);
            const uint64_t run = ff ? uint64_t(static_cast<const uint8_t*>(ff) - (src + i)) : size - i;
            std::memcpy(out + o, src + i, run);
            o += run;
            i += run;
            if (!ff) break;
        }
        uint64_t j = i + 1;
        while (j < size && src[j] == 0xFF) ++j;  // fill bytes
        if (j >= size) break;                    // the data ends inside a marker
        const uint8_t c = src[j];
        i = j + 1;
        if (c == 0x00) {
            out[o++] = 0xFF;
        } else if (c >= 0xD0 && c <= 0xD7) {
            marker(uint32_t(o * 8), false);
        } else if (c == 0xD9) {
            marker(uint32_t(o * 8), true);
            how = UnstuffEnd::kEndOfImage;
            break;
        } else {
            how = UnstuffEnd::kForeignMarker;
            break;
        }
    }
    *oOut = o;
    return how;
}

inline uint64_t load64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return __builtin_bswap64(w);
}

// The reader of the walk: a bit position, the next marker and its position.
struct Walker {
    const uint8_t* data;
    uint32_t dataBits;
    const Boundary* markers;
    uint32_t markerCount;
    uint32_t pos = 0;
    uint32_t next = 0;
    uint32_t lim = 0;

    void seek(uint32_t p, uint32_t n) {
        pos = p;
        next = n;
        lim = n < markerCount ? markers[n].bit : dataBits;
    }
    bool atMarker() const { return next < markerCount; }
    // 57 or more bits from p, left-aligned.
    uint64_t bits64(uint32_t p) const { return load64(data + (p >> 3)) << (p & 7); }
    // The next 32 bits; bits at or past the limit read as 1s.
    uint32_t peek32() const {
        uint32_t w = uint32_t(bits64(pos) >> 32);
        const uint32_t avail = lim - pos;
        if (avail < 32) w |= 0xFFFFFFFFu >> avail;
        return w;
    }
    uint32_t overrun() const { return atMarker() ? kLineMarker : kLineEnd; }
    // The bits from pos to the limit are fewer than 8 and all 1s.
    bool onlyPaddingLeft() const {
        const uint32_t avail = lim - pos;
        if (avail >= 8) return false;
        if (avail == 0) return true;
        return (bits64(pos) >> (64 - avail)) == (1u << avail) - 1;
    }
    bool atEndOfImage() const { return atMarker() && markers[next].eoi && onlyPaddingLeft(); }
};

// What the walk needs of an AC code of at most kHuffmanFastBits bits, by
// the window's first bits: the bits it takes with its value bits, its
// position advance, and whether it ends the block; 0 for longer codes.
constexpr uint32_t kSkipEob = 1u << 10, kSkipValid = 1u << 11;
// Pairs: the first symbol as in entry (bits 0-11), and when the window also
// holds the whole second symbol, kPairSecond with the bits and position
// advance of both (bits 16-20, 21-26) and kPairEob when it ends the block.
constexpr uint32_t kPairSecond = 1u << 12, kPairEob = 1u << 13;
struct AcSkipTable {
    uint16_t entry[1u << kHuffmanFastBits];
    uint32_t pair[1u << kHuffmanFastBits];

    void build(const HuffmanDecodeTable& t) {
        for (uint32_t w = 0; w < (1u << kHuffmanFastBits); ++w) {
            const uint32_t f = t.fast[w];
            if (!f) {
                entry[w] = 0;
                continue;
            }
            const uint32_t sym = f & 255, len = f >> 8;
            const uint32_t advance = sym == 0xF0 ? 16 : (sym >> 4) + 1;
            entry[w] = static_cast<uint16_t>(sym == 0 ? (len | kSkipEob | kSkipValid)
                                                      : ((len + (sym & 15)) | (advance << 5) | kSkipValid));
        }
        for (uint32_t w = 0; w < (1u << kHuffmanFastBits); ++w) {
            const uint32_t e = entry[w];
            pair[w] = e;
            if (!e || (e & kSkipEob)) continue;
            const uint32_t t1 = e & 31, a1 = (e >> 5) & 31;
            if (t1 >= kHuffmanFastBits) continue;
            // The second code from the bits after the first; its entry holds
            // for every value of the bits past the window when it ends in it.
            const uint32_t e2 = entry[(w << t1) & ((1u << kHuffmanFastBits) - 1)];
            if (!e2 || (e2 & 31) > kHuffmanFastBits - t1) continue;
            if (e2 & kSkipEob)
                pair[w] = e | kPairSecond | kPairEob | ((t1 + (e2 & 31)) << 16) | (a1 << 21);
            else
                pair[w] = e | kPairSecond | ((t1 + (e2 & 31)) << 16) | ((a1 + ((e2 >> 5) & 31)) << 21);
        }
    }
};

struct ComponentTables {
    const HuffmanDecodeTable* dc;
    const HuffmanDecodeTable* ac;
    const AcSkipTable* acSkip;
    uint32_t blocks;
};

// One MCU from the walker's position (not at the end of the image).  Returns
// 0, or the line of the error met; *firstDone counts the components whose
// first DC difference was read before it.
uint32_t walkMcu(Walker& r, const ComponentTables* ct, uint32_t nc, McuRecord& rec, uint32_t* firstDone) {
    *firstDone = 0;
    rec.startMarker = r.next;
    // A window of the stream kept in a register while 32 bits or more are
    // left before the limit: its first 32 bits are then peek32's.
    uint64_t ahead = 0;
    uint32_t used = 64;
    auto peek = [&]() {
        if (r.lim - r.pos >= 32) {
            if (used > 25) {
                ahead = r.bits64(r.pos);  // 57 bits or more
                used = 0;
            }
            return uint32_t(ahead >> 32);
        }
        used = 64;
        return r.peek32();
    };
    auto skip = [&](uint32_t bits) {
        r.pos += bits;
        ahead <<= bits;
        used += bits;
    };
    for (uint32_t c = 0; c < nc; ++c) {
        rec.start[c] = r.pos;
        rec.sumDiff[c] = 0;
        for (uint32_t b = 0; b < ct[c].blocks; ++b) {
            uint32_t len = 0;
            const uint32_t dcWindow = peek();
            const int dc = decodeHuffmanSymbol(*ct[c].dc, dcWindow, &len);
            if (dc < 0 || dc > 11) return kLineCode;
            const uint32_t total = len + uint32_t(dc);
            if (total > r.lim - r.pos) return r.overrun();
            const uint64_t bits = used < 64 ? ahead : r.bits64(r.pos);
            const uint32_t v = uint32_t(bits >> (64 - total)) & ((1u << dc) - 1);
            const int32_t diff = extendValueBits(v, uint32_t(dc));
            skip(total);
            if (b == 0) {
                rec.firstDcLength[c] = static_cast<uint8_t>(total);
                rec.firstDiff[c] = diff;
                *firstDone = c + 1;
            }
            rec.sumDiff[c] += diff;
            uint32_t k = 0;
            while (k < 63) {
                if (r.lim - r.pos >= 32) {
                    // Two symbols at a time where the window holds both; the
                    // same steps as one at a time below.
                    const uint32_t window = peek();
                    const uint32_t e = ct[c].acSkip->pair[window >> (32 - kHuffmanFastBits)];
                    if (e & kPairSecond) {
                        const uint32_t a1 = (e >> 5) & 31, a12 = (e >> 21) & 63;
                        if (k + a1 > 63) break;  // past the block: left for the next block
                        if (k + a1 < 63) {
                            // The second symbol is read as well.
                            if (e & kPairEob) {
                                skip((e >> 16) & 31);
                                break;
                            }
                            if (k + a12 <= 63) {
                                skip((e >> 16) & 31);
                                k += a12;
                                continue;
                            }
                            // The second one is past the block.
                            skip(e & 31);
                            break;
                        }
                        skip(e & 31);
                        k += a1;
                        continue;
                    }
                }
                if (r.pos == r.lim && r.atMarker()) break;  // a marker ends the block
                const uint32_t window = peek();
                const uint32_t e = ct[c].acSkip->entry[window >> (32 - kHuffmanFastBits)];
                uint32_t t, advance;
                if (e) {
                    t = e & 31;
                    advance = (e >> 5) & 31;
                    if (e & kSkipEob) {
                        if (t > r.lim - r.pos) return r.overrun();
                        skip(t);
                        break;
                    }
                } else {
                    const int ac = decodeHuffmanSymbol(*ct[c].ac, window, &len);
                    if (ac < 0) return kLineCode;
                    if (ac == 0) {  // end of block
                        if (len > r.lim - r.pos) return r.overrun();
                        skip(len);
                        break;
                    }
                    advance = ac == 0xF0 ? 16 : uint32_t(ac >> 4) + 1;
                    t = len + (uint32_t(ac) & 15);
                }
                if (k + advance > 63) break;  // past the block: left for the next block
                if (t > r.lim - r.pos) return r.overrun();
                skip(t);
                k += advance;
            }
        }
    }
    rec.end = r.pos;
    rec.markerAfter = 0;
    if (r.atMarker() && !r.markers[r.next].eoi && r.onlyPaddingLeft()) {
        r.seek(r.lim, r.next + 1);
        rec.markerAfter = 1;
    }
    return 0;
}

// A piece of the walk: from a byte of the data, taken as the start of an
// MCU, to the first MCU at or past the next piece's start.
struct Piece {
    uint32_t startBit, stopBit;
    McuRecord* records;
    uint32_t capacity, count;
    enum Kind : uint8_t { kStopped, kEndOfImage, kError } kind;
    uint32_t endPos, endMarker;  // reader state at the stop or the end of image
    uint32_t line, firstDone;    // the error
    McuRecord partial;           // the MCU the error was met in
};

void walkPiece(const Walker& base, const ComponentTables* ct, uint32_t nc, Piece& piece) {
    // Worked on in a copy: pieces side by side share cache lines.
    Piece p = piece;
    Walker r = base;
    const Boundary* m = std::upper_bound(r.markers, r.markers + r.markerCount, p.startBit,
                                         [](uint32_t bit, const Boundary& b) { return bit < b.bit; });
    r.seek(p.startBit, uint32_t(m - r.markers));
    p.count = 0;
    for (;;) {
        if (r.pos >= p.stopBit || p.count == p.capacity) {
            p.kind = Piece::kStopped;
            break;
        }
        if (r.atEndOfImage()) {
            p.kind = Piece::kEndOfImage;
            break;
        }
        const uint32_t line = walkMcu(r, ct, nc, p.records[p.count], &p.firstDone);
        if (line) {
            p.partial = p.records[p.count];
            p.line = line;
            p.kind = Piece::kError;
            break;
        }
        ++p.count;
    }
    p.endPos = r.pos;
    p.endMarker = r.next;
    piece = p;
}

// False when the value has no code (an invalid stream).
bool encodeDc(const HuffmanDecodeTable& t, int32_t value, McuRecord& r, uint32_t c) {
    const uint32_t mag = static_cast<uint32_t>(value < 0 ? -value : value);
    uint32_t n = 0;
    while (n < 16 && (mag >> n) != 0) ++n;
    if (n > 11) return false;
    const uint32_t len = t.lengthOfSymbol[n];
    if (len == 0) return false;
    const uint32_t bits = value >= 0 ? uint32_t(value) : (uint32_t(value - 1) & ((1u << n) - 1));
    r.newDcCode[c] = (uint32_t(t.codeOfSymbol[n]) << n) | (n ? bits : 0);
    r.newDcLength[c] = static_cast<uint8_t>(len + n);
    return true;
}

// The DC values of the walk in MCU order: the first DC value of every
// component in every new segment re-encoded.  MCU count (the partial one
// with the components before firstDone only, when given) are taken.  The
// predictors are the absolute DC values after the MCUs before; a walk may
// start anywhere with the predictors of its start (see DcCarry).
struct DcPrediction {
    const ComponentTables* ct;
    uint32_t nc;
    int32_t predictor[3] = {0, 0, 0};

    bool segmentStart(const McuRecord* recs, uint32_t m) const {
        return m % kSeparatorInterval == 0 || (m > 0 && recs[m - 1].markerAfter);
    }
    // False when a re-encoded value has no code.
    bool mcu(const McuRecord* recs, uint32_t m, McuRecord& rec, uint32_t components) {
        const bool restarted = m > 0 && recs[m - 1].markerAfter;
        // A new output segment starts at a marker on a multiple of 16: its DC values are absolute.
        if (restarted && m % kSeparatorInterval == 0)
            for (uint32_t c = 0; c < nc; ++c) predictor[c] = 0;
        const bool start = segmentStart(recs, m);
        for (uint32_t c = 0; c < components; ++c) {
            const int32_t diff = rec.firstDiff[c];
            int32_t value;
            if (restarted) {
                value = diff - predictor[c];
                predictor[c] = diff;
            } else {
                predictor[c] += diff;
                value = predictor[c];
            }
            if (start && !encodeDc(*ct[c].dc, value, rec, c)) return false;
            predictor[c] += rec.sumDiff[c] - diff;
        }
        return true;
    }
    void mcuOrCorrupt(const McuRecord* recs, uint32_t m, McuRecord& rec, uint32_t components) {
        if (!mcu(recs, m, rec, components)) corrupt(kLineCode);
    }
};

// The absolute DC values after MCUs [m0, m1) as a function of those before:
// the sums of their differences, added to the values before unless a source
// restart marker lies among them (the values restart from zero there).
// Sums wrap as the predictors' own additions do.
struct DcCarry {
    uint32_t sum[3] = {0, 0, 0};
    bool restarts = false;

    void walk(const McuRecord* recs, uint32_t m0, uint32_t m1, uint32_t nc) {
        for (uint32_t m = m0; m < m1; ++m) {
            const bool restarted = m > 0 && recs[m - 1].markerAfter;
            restarts = restarts || restarted;
            for (uint32_t c = 0; c < nc; ++c)
                sum[c] = (restarted ? 0u : sum[c]) + static_cast<uint32_t>(recs[m].sumDiff[c]);
        }
    }
    void apply(int32_t* predictor, uint32_t nc) const {
        for (uint32_t c = 0; c < nc; ++c)
            predictor[c] = static_cast<int32_t>((restarts ? 0u : static_cast<uint32_t>(predictor[c])) + sum[c]);
    }
};

struct BitWriter {
    uint8_t* out;
    uint64_t capacity;
    uint64_t size = 0;  // bytes of the stream, written or not
    uint64_t acc = 0;
    uint32_t nbits = 0;  // pending bits in the low end of acc, below 32

    // Bytes past the capacity are counted, not written.
    void byte(uint8_t b) {
        if (size < capacity) out[size] = b;
        ++size;
    }
    void dataByte(uint8_t b) {
        byte(b);
        if (b == 0xFF) byte(0x00);
    }
    // Four data bytes, big-endian; whole when none is 0xFF.
    void word(uint32_t w) {
        const uint32_t x = ~w;
        if (((x - 0x01010101u) & ~x & 0x80808080u) == 0 && size + 4 <= capacity) {
            const uint32_t be = __builtin_bswap32(w);
            std::memcpy(out + size, &be, 4);
            size += 4;
            return;
        }
        for (int k = 3; k >= 0; --k) dataByte(static_cast<uint8_t>(w >> (8 * k)));
    }
    void put(uint32_t value, uint32_t n) {  // n <= 32, value right-aligned
        if (n == 0) return;
        acc = (acc << n) | (uint64_t(value) & ((uint64_t(1) << n) - 1));
        nbits += n;
        if (nbits >= 32) {
            nbits -= 32;
            word(uint32_t(acc >> nbits));
        }
    }
    // Pads the last byte with 1s and writes the whole bytes pending.
    void flushToByte() {
        if (nbits & 7) put((1u << (8 - (nbits & 7))) - 1, 8 - (nbits & 7));
        while (nbits >= 8) {
            nbits -= 8;
            dataByte(static_cast<uint8_t>(acc >> nbits));
        }
    }
};

// Source bits [from, to) copied 32 at a time.
void copyBits(const Walker& r, uint64_t from, uint64_t to, BitWriter& w) {
    while (from + 32 <= to) {
        w.put(uint32_t(r.bits64(uint32_t(from)) >> 32), 32);
        from += 32;
    }
    if (from < to) {
        const uint32_t n = static_cast<uint32_t>(to - from);
        w.put(uint32_t(r.bits64(uint32_t(from)) >> (64 - n)), n);
    }
}

constexpr uint64_t kPieceBytes = 64 * 1024;  // the least data worth a piece of its own
constexpr uint32_t kMaxPieces = 64;

template <class T>
void reserveRecords(std::unique_ptr<T[]>& p, uint64_t& capacity, uint64_t n) {
    if (capacity >= n) return;
    p.reset(new T[n]);
    capacity = n;
}

// The pieces of a walk over bytes of unstuffed data: one when the data is
// short, each with room for eight times its share of the MCUs (flat regions
// code many MCUs in few bytes; the pages of the room are touched only as far
// as they are used).  A piece whose room fills stops, and the join walks on
// from there.
uint32_t planPieces(SeparatorScratch& s, std::vector<Piece>& pieces, uint64_t bytes, uint32_t mcuCount) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kMaxPieces, std::max<uint64_t>(1, bytes / kPieceBytes)));
    const uint64_t share = uint64_t(mcuCount) / n + 1;
    const uint64_t cap = std::min<uint64_t>(uint64_t(mcuCount) + 1, 8 * share + 256);
    reserveRecords(s.pieceRecords, s.pieceCapacity, cap * n);
    pieces.resize(n);
    const uint64_t step = bytes / n;
    for (uint32_t k = 0; k < n; ++k) {
        Piece& p = pieces[k];
        p.startBit = uint32_t(k * step * 8);
        p.stopBit = k + 1 < n ? uint32_t((k + 1) * step * 8) : UINT32_MAX;
        p.records = s.pieceRecords.get() + k * cap;
        p.capacity = uint32_t(cap);
        p.count = 0;
    }
    return n;
}

// Groups [g0, g1) of 16 MCUs of the new stream.  Segments are cut at every
// multiple of 16 MCUs, where a marker follows, and at the source's restart
// markers in between, where the bit stream goes on.
void writeGroups(const Walker& r, const McuRecord* recs, uint32_t nc, uint32_t mcuCount, uint32_t g0, uint32_t g1,
                 BitWriter& w) {
    uint32_t first = g0 * kSeparatorInterval;
    const uint32_t last = std::min(mcuCount, g1 * kSeparatorInterval);
    while (first < last) {
        uint32_t end = first + 1;
        while (end < mcuCount && end % kSeparatorInterval != 0 && !recs[end - 1].markerAfter) ++end;
        const uint64_t lastEnd = recs[end - 1].end;
        const McuRecord& rec = recs[first];
        for (uint32_t c = 0; c < nc; ++c) {
            w.put(rec.newDcCode[c], rec.newDcLength[c]);
            const uint64_t to = c + 1 < nc ? rec.start[c + 1] : lastEnd;
            const uint64_t from = uint64_t(rec.start[c]) + rec.firstDcLength[c];
            if (to > from) copyBits(r, from, to, w);
        }
        if (end % kSeparatorInterval == 0 || end == mcuCount) {
            w.flushToByte();
            w.byte(0xFF);
            // One marker per group: group g ends on marker g.
            w.byte(end == mcuCount ? 0xD9 : static_cast<uint8_t>(0xD0 + ((end / kSeparatorInterval - 1) % 8)));
        }
        first = end;
    }
}

// The entropy-coded bytes without stuffing and markers into data (with 8
// zero bytes after them), the markers' positions into markers.  Returns the
// unstuffed size; a foreign marker throws UnexpectedMarker.  Long streams
// are cut into chunks unstuffed side by side, each into its own stretch of
// a work area, then gathered: a cut is placed after a byte other than 0xFF,
// so that no marker or stuffed byte straddles it, and the chunks' results
// are taken in order up to the first that ends the data.
uint64_t unstuff(const uint8_t* src, uint64_t size, SeparatorScratch& s) {
    if (s.data.size() < size + 8) s.data.resize(size + 8);
    s.markers.clear();
    uint8_t* out = s.data.data();
    const uint32_t chunks = static_cast<uint32_t>(std::min<uint64_t>(kMaxPieces, size / kPieceBytes));
    uint64_t o = 0;
    if (chunks <= 1) {
        const UnstuffEnd how =
            unstuffRange(src, 0, size, out, &o, [&](uint32_t bit, bool eoi) { s.markers.push_back({bit, eoi}); });
        if (how == UnstuffEnd::kForeignMarker) throw UnexpectedMarker();
        std::memset(out + o, 0, 8);  // whole words can be loaded up to the end
        return o;
    }
    struct Chunk {
        uint64_t begin, end;  // in the source, and the chunk's stretch of the work area
        uint64_t length;      // unstuffed bytes
        Boundary* markers;    // room for one marker every two source bytes
        uint32_t markerCount;
        UnstuffEnd how;
        uint64_t at;          // place in data
    };
    std::vector<Chunk> cs(chunks);
    uint64_t prev = 0;
    for (uint32_t k = 0; k < chunks; ++k) {
        uint64_t b = k + 1 < chunks ? size * (k + 1) / chunks : size;
        while (b < size && src[b - 1] == 0xFF) ++b;
        b = std::max(b, prev);
        cs[k].begin = prev;
        cs[k].end = b;
        prev = b;
    }
    reserveRecords(s.chunkBytes, s.chunkByteCapacity, size + 16);
    reserveRecords(s.chunkMarkers, s.chunkMarkerCapacity, size / 2 + chunks);
    for (uint32_t k = 0; k < chunks; ++k) cs[k].markers = s.chunkMarkers.get() + cs[k].begin / 2 + k;
    uint8_t* work = s.chunkBytes.get();
    Chunk* cp = cs.data();
    gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(chunks), gpurt::Dim3(1), 0, globalStream(), "SeparatorUnstuff"},
                          [=](const gpurt::BlockIdx& b) {
                              Chunk& c = cp[b.blockIdx.x];
                              uint64_t len = 0;
                              uint32_t n = 0;
                              Boundary* m = c.markers;
                              c.how = unstuffRange(src + c.begin, 0, c.end - c.begin, work + c.begin, &len,
                                                   [&](uint32_t bit, bool eoi) { m[n++] = {bit, eoi}; });
                              c.length = len;
                              c.markerCount = n;
                          });
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, "blockseparator", 755, "SeparatorUnstuff");
    uint32_t taken = 0;
    for (; taken < chunks; ++taken) {
        Chunk& c = cs[taken];
        if (c.how == UnstuffEnd::kForeignMarker) throw UnexpectedMarker();
        c.at = o;
        for (uint32_t i = 0; i < c.markerCount; ++i)
            s.markers.push_back({uint32_t(o * 8) + c.markers[i].bit, c.markers[i].eoi});
        o += c.length;
        if (c.how == UnstuffEnd::kEndOfImage) {
            ++taken;
            break;
        }
    }
    gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(taken), gpurt::Dim3(1), 0, globalStream(), "SeparatorGather"},
                          [=](const gpurt::BlockIdx& b) {
                              const Chunk& c = cp[b.blockIdx.x];
                              std::memcpy(out + c.at, work + c.begin, c.length);
                          });
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, "blockseparator", 757, "SeparatorGather");
    std::memset(out + o, 0, 8);
    return o;
}

struct PartOutput {
    uint32_t g0, g1;
    uint64_t offset, capacity;  // in the work area
    uint64_t size, at;          // written; place in the output
    DcCarry carry;              // the DC values across the part
    int32_t predictor[3];       // the DC values at its start
    bool dcFailed;              // a re-encoded DC value without a code
};

uint64_t separate(const uint8_t* source, uint64_t size, uint32_t mcuCount, const huffmanState_t& decodeTables,
                  const SeparatorScan& scan, uint8_t* output, uint64_t capacity, SeparatorScratch& s) {
    const uint32_t nc = scan.components;
    const uint64_t bytes = unstuff(source, size, s);
    Walker base{s.data.data(), uint32_t(bytes * 8), s.markers.data(), uint32_t(s.markers.size())};
    base.seek(0, 0);
    AcSkipTable skip[2];
    for (uint32_t id = 0; id < 2; ++id) skip[id].build(decodeTables.table[2 + id]);
    ComponentTables ct[3];
    for (uint32_t c = 0; c < nc; ++c) {
        const uint32_t ac = (scan.acSelectors >> (8 * c)) & 1;
        ct[c] = {&decodeTables.table[(scan.dcSelectors >> (8 * c)) & 1], &decodeTables.table[2 + ac], &skip[ac],
                 uint32_t(scan.v[c]) * scan.h[c]};
    }

    // The pieces walked side by side; piece 0 starts where the walk does.
    std::vector<Piece> pieces;
    const uint32_t n = planPieces(s, pieces, bytes, mcuCount);
    if (n == 1) {
        walkPiece(base, ct, nc, pieces[0]);
    } else {
        Piece* pp = pieces.data();
        gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(n), gpurt::Dim3(1), 0, globalStream(), "SeparatorWalk"},
                              [=](const gpurt::BlockIdx& b) { walkPiece(base, ct, nc, pp[b.blockIdx.x]); });
        checkLaunchStatus(ORVA_EXECUTION_FAILURE, "blockseparator", 760, "SeparatorWalk");
    }

    // The walk joined: from the start, the records of the piece whose MCU
    // boundary the walk meets are taken; between pieces (until a boundary
    // matches) the walk goes on here, one MCU at a time.
    reserveRecords(s.records, s.recordCapacity, mcuCount);
    McuRecord* recs = s.records.get();
    DcPrediction dc{ct, nc};
    uint32_t count = 0;
    Walker r = base;
    uint32_t j = 0;
    // Runs of piece records taken into the walk's records, copied side by
    // side once the join is done (the MCUs walked here go straight in).
    struct Copy {
        uint32_t at;
        const McuRecord* from;
        uint32_t count;
    };
    std::vector<Copy> copies;
    auto flushCopies = [&] {
        for (const Copy& c : copies) std::memcpy(recs + c.at, c.from, sizeof(McuRecord) * c.count);
        copies.clear();
    };
    auto fail = [&](const McuRecord& partial, uint32_t firstDone, uint32_t line) {
        // The DC values re-encoded before the error in walk order come first.
        flushCopies();
        for (uint32_t m = 0; m < count; ++m) dc.mcuOrCorrupt(recs, m, recs[m], nc);
        McuRecord last = partial;
        dc.mcuOrCorrupt(recs, count, last, firstDone);
        corrupt(line);
    };
    auto endOfImage = [&](uint32_t pos) {
        for (; count < mcuCount; ++count) {
            McuRecord& e = recs[count];
            e = McuRecord{};
            e.start[0] = e.start[1] = e.start[2] = e.end = pos;
        }
    };
    while (count < mcuCount) {
        while (j + 1 < n && pieces[j + 1].startBit <= r.pos) ++j;
        const Piece& p = pieces[j];
        const McuRecord* hit = std::lower_bound(p.records, p.records + p.count, r.pos,
                                                [](const McuRecord& a, uint32_t pos) { return a.start[0] < pos; });
        if (hit != p.records + p.count && hit->start[0] == r.pos && hit->startMarker == r.next) {
            const uint32_t take = std::min<uint32_t>(uint32_t(p.records + p.count - hit), mcuCount - count);
            copies.push_back({count, hit, take});
            count += take;
            if (count == mcuCount) break;
            if (p.kind == Piece::kError) fail(p.partial, p.firstDone, p.line);
            if (p.kind == Piece::kEndOfImage) {
                endOfImage(p.endPos);
                break;
            }
            // A piece stopped short (its records full) is walked on from its end.
            r.seek(p.endPos, p.endMarker);
            continue;
        }
        if (r.atEndOfImage()) {
            endOfImage(r.pos);
            break;
        }
        uint32_t firstDone = 0;
        const uint32_t line = walkMcu(r, ct, nc, recs[count], &firstDone);
        if (line) fail(recs[count], firstDone, line);
        ++count;
    }
    if (copies.size() == 1) {
        flushCopies();
    } else if (!copies.empty()) {
        const Copy* cp = copies.data();
        gpurt::launchPerBlock(
            gpurt::LaunchConfig{gpurt::Dim3(uint32_t(copies.size())), gpurt::Dim3(1), 0, globalStream(),
                                "SeparatorRecords"},
            [=](const gpurt::BlockIdx& b) {
                const Copy& c = cp[b.blockIdx.x];
                std::memcpy(recs + c.at, c.from, sizeof(McuRecord) * c.count);
            });
        checkLaunchStatus(ORVA_EXECUTION_FAILURE, "blockseparator", 765, "SeparatorRecords");
        copies.clear();
    }

    // The new stream: groups of 16 MCUs, each ending on a marker, written
    // side by side into the work area, then joined in the output.
    const uint32_t groups = (mcuCount + kSeparatorInterval - 1) / kSeparatorInterval;
    const uint32_t parts = std::min(n, groups);
    if (parts == 1) {
        for (uint32_t m = 0; m < mcuCount; ++m) dc.mcuOrCorrupt(recs, m, recs[m], nc);
        BitWriter w{output, capacity};
        writeGroups(r, recs, nc, mcuCount, 0, groups, w);
        if (w.size > capacity) corrupt(kLineFull);
        return w.size;
    }
    // Room for each part: its source bits and DC codes, every byte stuffed.
    std::vector<PartOutput> out(parts);
    uint64_t room = 0;
    for (uint32_t k = 0; k < parts; ++k) {
        PartOutput& o = out[k];
        o.g0 = uint32_t(uint64_t(groups) * k / parts);
        o.g1 = uint32_t(uint64_t(groups) * (k + 1) / parts);
        const uint32_t m0 = o.g0 * kSeparatorInterval, m1 = std::min(mcuCount, o.g1 * kSeparatorInterval);
        const uint64_t bits = uint64_t(recs[m1 - 1].end - recs[m0].start[0]) + uint64_t(m1 - m0) * nc * 32;
        o.offset = room;
        o.capacity = 2 * (bits / 8 + (m1 - m0) + 1) + 2 * uint64_t(o.g1 - o.g0) + 16;
        room += o.capacity;
    }
    if (s.out.size() < room) s.out.resize(room);
    uint8_t* scratch = s.out.data();
    PartOutput* po = out.data();
    // The DC values: each part's carry side by side, the predictors at every
    // part's start from those before it, then each part re-encodes its own
    // segment starts as it writes them.
    for (PartOutput& o : out) o.dcFailed = false;
    gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(parts), gpurt::Dim3(1), 0, globalStream(), "SeparatorDc"},
                          [=](const gpurt::BlockIdx& b) {
                              PartOutput& o = po[b.blockIdx.x];
                              DcCarry carry;
                              carry.walk(recs, o.g0 * kSeparatorInterval,
                                         std::min(mcuCount, o.g1 * kSeparatorInterval), nc);
                              o.carry = carry;
                          });
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, "blockseparator", 767, "SeparatorDc");
    for (uint32_t k = 0; k < parts; ++k) {
        std::memcpy(out[k].predictor, dc.predictor, sizeof(dc.predictor));
        out[k].carry.apply(dc.predictor, nc);
    }
    gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(parts), gpurt::Dim3(1), 0, globalStream(), "SeparatorWrite"},
                          [=](const gpurt::BlockIdx& b) {
                              PartOutput& o = po[b.blockIdx.x];
                              DcPrediction pdc{ct, nc};
                              std::memcpy(pdc.predictor, o.predictor, sizeof(pdc.predictor));
                              const uint32_t m1 = std::min(mcuCount, o.g1 * kSeparatorInterval);
                              for (uint32_t m = o.g0 * kSeparatorInterval; m < m1; ++m)
                                  if (!pdc.mcu(recs, m, recs[m], nc)) {
                                      o.dcFailed = true;
                                      o.size = 0;
                                      return;
                                  }
                              BitWriter w{scratch + o.offset, o.capacity};
                              writeGroups(r, recs, nc, mcuCount, o.g0, o.g1, w);
                              o.size = w.size;
                          });
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, "blockseparator", 770, "SeparatorWrite");
    for (uint32_t k = 0; k < parts; ++k)
        if (out[k].dcFailed) corrupt(kLineCode);
    uint64_t total = 0;
    for (uint32_t k = 0; k < parts; ++k) {
        if (out[k].size > out[k].capacity) corrupt(kLineFull);  // not met: the room is a bound
        out[k].at = total;
        total += out[k].size;
    }
    if (total > capacity) corrupt(kLineFull);
    gpurt::launchPerBlock(gpurt::LaunchConfig{gpurt::Dim3(parts), gpurt::Dim3(1), 0, globalStream(), "SeparatorJoin"},
                          [=](const gpurt::BlockIdx& b) {
                              const PartOutput& o = po[b.blockIdx.x];
                              std::memcpy(output + o.at, scratch + o.offset, o.size);
                          });
    checkLaunchStatus(ORVA_EXECUTION_FAILURE, "blockseparator", 775, "SeparatorJoin");
    return total;
}

}  // namespace


void buildDcSeparatorTable(SeparatorEntry* table, const orvaJpegHuffmanTable_t* record) {
    CanonicalSymbol cs[256];
    const uint32_t n = canonicalCodes(record, cs);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t L = cs[i].length, s = cs[i].symbol;
        if (s > 11) continue;  // not a DC category of 8-bit data
        forWindows(cs[i].code, L, [&](uint32_t w) {
            SeparatorEntry& e = table[w];
            if (e.valid) return;
            e.extra = static_cast<uint8_t>(L + s > 16 ? L + s - 16 : 0);
            e.consumed = static_cast<uint8_t>(L + s < 16 ? L + s : 16);
            e.valid = 1;
            e.codeLength = L;
        });
    }
}

void buildAcSeparatorTable(SeparatorEntry* table, const orvaJpegHuffmanTable_t* record) {
    std::unique_ptr<AcBuilder> b(new AcBuilder);
    b->table = table;
    b->count = canonicalCodes(record, b->symbols);
    std::memset(table, 0, sizeof(SeparatorEntry) * kSeparatorWindow);
    b->fill(0, 0, 0, nullptr, nullptr);
}

void buildSeparatorTables(SeparatorTables* tables, const orvaJpegHuffmanTable_t* set, uint32_t tableCount) {
    for (uint32_t id = 0; id < 2; ++id) {
        std::memset(tables->table[id], 0, sizeof(tables->table[id]));
        std::memset(tables->table[2 + id], 0, sizeof(tables->table[2 + id]));
        if (id >= tableCount) continue;
        buildDcSeparatorTable(tables->table[id], &set[id]);
        buildAcSeparatorTable(tables->table[2 + id], &set[2 + id]);
    }
}

uint64_t splitBytestream(const uint8_t* source, uint64_t size, uint32_t mcuCount, const huffmanState_t& decodeTables,
                         const SeparatorScan& scan, uint8_t* output, uint64_t capacity, uint32_t /*restartInterval*/,
                         SeparatorWork* work) {
    const uint32_t nc = scan.components;
    if (!source || nc == 0 || nc > 3 || mcuCount == 0) corrupt(kLineCount);
    // Bit positions of the walk are 32-bit.
    if (size > (UINT32_MAX >> 3) - 8) orvaRaise(ORVA_INVALID_SIZE, "blockseparator", 780);
    try {
        std::unique_ptr<SeparatorWork> local;
        if (!work) {
            local.reset(new SeparatorWork);
            work = local.get();
        }
        return separate(source, size, mcuCount, decodeTables, scan, output, capacity, work->scratch());
    } catch (const UnexpectedEndOfStream&) {
        corrupt(kLineEnd);
    } catch (const UnexpectedMarker&) {
        corrupt(kLineMarker);
    } catch (const std::bad_alloc&) {
        orvaRaise(ORVA_INSUFFICIENT_HOST_MEMORY, "blockseparator", 779);
    }
}
