/*
 * Walks a JPEG file's marker segments up to its first scan and turns them into a decoder record.
 * parseFile zeroes the record and runs parse, which reads through a bounds-checked Cursor, stores
 * tables and frame fields as they turn up, and notes which tables were defined so that the scan
 * header can be checked against them. At the scan header it packs the selectors, finds the end of
 * the entropy-coded data and returns. A refusal is thrown as a Refusal, which parseFile turns into
 * a status, a reason and a zeroed record.
 */
#include "jfif_parser.h"

#include <cstring>

namespace jfif {

namespace {

// Thrown by Cursor and parse, caught in parseFile. Just the pointer of reason is kept, so it must
// outlive the throw, as string literals do.
struct Refusal {
    orvaStatus_t status;
    const char* reason;
};

// pos stays within size: u8 tests before it reads, so a short file ends in a refusal. The bound is
// the whole file; segment limits are parse's own concern.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    uint32_t u8() {
        if (pos >= size) throw Refusal{ORVA_INVALID_FORMAT, "truncated file"};
        return data[pos++];
    }
    // Big-endian, as JPEG stores its words: 0x01 0x2C gives 300. hi has its own statement because
    // the two operands of | have no fixed order of evaluation.
    uint32_t u16() {
        const uint32_t hi = u8();
        return (hi << 8) | u8();
    }
};

// Kept in frame order. The index into comps, not id, is what quantSelectors and componentOrder are
// built on.
struct FrameComponent {
    uint32_t id, h, v, tq;
};

void parse(const uint8_t* data, size_t size, orvaJfifInfo_t* info) {
    Cursor c{data, size};
    if (c.u8() != 0xFF || c.u8() != 0xD8) throw Refusal{ORVA_INVALID_FORMAT, "no SOI marker"};

    bool haveFrame = false;
    // The record starts zeroed, so a missing table would look like one full of zeros; these flags
    // tell them apart when the scan selects tables.
    bool quantDefined[4] = {};
    bool dcDefined[2] = {}, acDefined[2] = {};
    FrameComponent comps[3] = {};
    uint32_t nf = 0;
    // What tells the colour space of three components, as libjpeg reads it:
    // a JFIF marker means YCbCr, else an Adobe marker's transform (0: RGB),
    // else component ids 'R', 'G', 'B' mean RGB.
    bool sawJfif = false, sawAdobe = false;
    uint32_t adobeTransform = 0;

    for (;;) {
        // Each pass starts on a marker. Further 0xFF bytes are fill and are skipped, so FF FF DB
        // reads as marker DB.
        if (c.u8() != 0xFF) throw Refusal{ORVA_INVALID_FORMAT, "marker expected"};
        uint32_t m = c.u8();
        while (m == 0xFF) m = c.u8();
        // None of these codes is followed by a length field, so going on would take unrelated
        // bytes for a length.
        if (m == 0xD8 || m == 0xD9 || (m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0x00)
            throw Refusal{ORVA_INVALID_FORMAT, "unexpected marker before the scan"};
        // The length counts its own two bytes, so segStart is taken before it is read; len 2 is an
        // empty segment.
        const size_t segStart = c.pos;
        const uint32_t len = c.u16();
        if (len < 2 || segStart + len > size) throw Refusal{ORVA_INVALID_FORMAT, "truncated segment"};
        const size_t segEnd = segStart + len;

        if (m == 0xC0 || m == 0xC1) {
            if (haveFrame) throw Refusal{ORVA_INVALID_FORMAT, "second frame header"};
            haveFrame = true;
            if (c.u8() != 8) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "sample precision other than 8 bits"};
            // The frame header stores height before width.
            info->height = c.u16();
            info->width = c.u16();
            nf = c.u8();
            if (info->height == 0) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "height given by a DNL marker"};
            if (info->width == 0) throw Refusal{ORVA_INVALID_FORMAT, "width 0"};
            if (nf == 4) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "four components (CMYK or YCCK)"};
            if (nf != 1 && nf != 3) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "component count other than 1 and 3"};
            // 11 for one component, 17 for three. Checked before the loop so that its reads stay
            // inside the segment.
            if (len != 8 + 3 * nf) throw Refusal{ORVA_INVALID_FORMAT, "frame header length"};
            for (uint32_t i = 0; i < nf; ++i) {
                comps[i].id = c.u8();
                const uint32_t hv = c.u8();
                // One factor per nibble: 0x21 is h = 2, v = 1.
                comps[i].h = hv >> 4;
                comps[i].v = hv & 15;
                comps[i].tq = c.u8();
                if (comps[i].tq > 3 || comps[i].h < 1 || comps[i].h > 4 || comps[i].v < 1 || comps[i].v > 4)
                    throw Refusal{ORVA_INVALID_FORMAT, "frame component parameters"};
                // The scan header finds its components by id, so two equal ids would make that
                // lookup ambiguous.
                for (uint32_t j = 0; j < i; ++j)
                    if (comps[j].id == comps[i].id) throw Refusal{ORVA_INVALID_FORMAT, "duplicate component id"};
            }
            if (nf == 1) {
                info->jpegFmt = ORVA_JPEG_GRAYSCALE;
            } else {
                // With both chroma components at 1x1, the luma factors alone decide the format:
                // 1x1 is 4:4:4, 2x1 is 4:2:2, 2x2 is 4:2:0.
                if (comps[1].h != 1 || comps[1].v != 1 || comps[2].h != 1 || comps[2].v != 1)
                    throw Refusal{ORVA_UNSUPPORTED_FORMAT, "unsupported chroma sampling"};
                if (comps[0].h == 1 && comps[0].v == 1)
                    info->jpegFmt = ORVA_JPEG_444;
                else if (comps[0].h == 2 && comps[0].v == 1)
                    info->jpegFmt = ORVA_JPEG_422;
                else if (comps[0].h == 2 && comps[0].v == 2)
                    info->jpegFmt = ORVA_JPEG_420;
                else
                    throw Refusal{ORVA_UNSUPPORTED_FORMAT, "unsupported luma sampling"};
            }
        } else if (m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE) {
            throw Refusal{ORVA_UNSUPPORTED_FORMAT, "progressive JPEG"};
        } else if (m == 0xC3 || m == 0xC7 || m == 0xCB || m == 0xCF) {
            throw Refusal{ORVA_UNSUPPORTED_FORMAT, "lossless JPEG"};
        } else if (m == 0xC5 || m == 0xDE || m == 0xDF) {
            throw Refusal{ORVA_UNSUPPORTED_FORMAT, "hierarchical JPEG"};
        } else if (m == 0xC9 || m == 0xCC) {
            throw Refusal{ORVA_UNSUPPORTED_FORMAT, "arithmetic coding"};
        } else if (m == 0xC4) {
            // One segment may hold several tables. A table defined again replaces the earlier one,
            // and the memset clears what that one left behind.
            while (c.pos < segEnd) {
                const uint32_t tcth = c.u8();
                const uint32_t tc = tcth >> 4, th = tcth & 15;
                if (tc > 1) throw Refusal{ORVA_INVALID_FORMAT, "Huffman table class"};
                if (th > 1) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "Huffman table id above 1"};
                // Order is DC 0, DC 1, AC 0, AC 1: class 1 with id 0 lands at index 2.
                orvaJpegHuffmanTable_t& t = info->huffmanTables[tc * 2 + th];
                std::memset(&t, 0, sizeof(t));
                uint32_t total = 0;
                for (int l = 0; l < 16; ++l) {
                    t.bits[l] = static_cast<uint8_t>(c.u8());
                    total += t.bits[l];
                }
                // Sixteen byte counts can add up to 4080, so the sum is checked against the 256
                // possible byte symbols and the segment's end before a symbol is stored.
                if (total > 256 || c.pos + total > segEnd) throw Refusal{ORVA_INVALID_FORMAT, "Huffman table length"};
                for (uint32_t i = 0; i < total; ++i) t.huffval[i] = static_cast<uint8_t>(c.u8());
                (tc ? acDefined : dcDefined)[th] = true;
            }
        } else if (m == 0xDB) {
            while (c.pos < segEnd) {
                const uint32_t pqtq = c.u8();
                const uint32_t pq = pqtq >> 4, tq = pqtq & 15;
                if (pq > 1 || tq > 3) throw Refusal{ORVA_INVALID_FORMAT, "quantisation table parameters"};
                // 64 bytes for 8-bit entries, 128 for 16-bit ones. The entries are stored in file
                // order.
                if (c.pos + 64 * (pq + 1) > segEnd) throw Refusal{ORVA_INVALID_FORMAT, "quantisation table length"};
                for (int k = 0; k < 64; ++k) info->quantTables[tq][k] = static_cast<uint16_t>(pq ? c.u16() : c.u8());
                quantDefined[tq] = true;
            }
        } else if (m == 0xE0 || m == 0xEE) {
            // APP0 "JFIF\0"; APP14 "Adobe", version, two flag words, transform.
            const size_t dataLen = len - 2;
            const uint8_t* d = data + c.pos;
            // The five bytes compared include the terminating zero. Each length test comes first,
            // so the compare and d[11] stay inside the segment.
            if (m == 0xE0 && dataLen >= 5 && std::memcmp(d, "JFIF", 5) == 0) sawJfif = true;
            if (m == 0xEE && dataLen >= 12 && std::memcmp(d, "Adobe", 5) == 0) {
                sawAdobe = true;
                adobeTransform = d[11];
            }
        } else if (m == 0xDD) {
            if (len != 4) throw Refusal{ORVA_INVALID_FORMAT, "restart interval length"};
            info->restartInterval = c.u16();
        } else if (m == 0xDA) {
            if (!haveFrame) throw Refusal{ORVA_INVALID_FORMAT, "scan before the frame header"};
            if (nf == 3 && !sawJfif &&
                (sawAdobe ? adobeTransform == 0 : comps[0].id == 'R' && comps[1].id == 'G' && comps[2].id == 'B'))
                throw Refusal{ORVA_UNSUPPORTED_FORMAT, "RGB components (the decoder takes YCbCr)"};
            const uint32_t ns = c.u8();
            if (ns != nf) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "scan without all components (multi-scan)"};
            if (len != 6 + 2 * ns) throw Refusal{ORVA_INVALID_FORMAT, "scan header length"};
            uint32_t order = 0, dc = 0, ac = 0, seen = 0;
            for (uint32_t i = 0; i < ns; ++i) {
                const uint32_t id = c.u8();
                const uint32_t tdta = c.u8();
                uint32_t k = 0;
                while (k < nf && comps[k].id != id) ++k;
                // k == nf means the id is not in the frame; the bit in seen refuses a component
                // named twice.
                if (k == nf || (seen & (1u << k))) throw Refusal{ORVA_INVALID_FORMAT, "scan component"};
                seen |= 1u << k;
                const uint32_t td = tdta >> 4, ta = tdta & 15;
                if (td > 1 || ta > 1) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "Huffman table id above 1"};
                if (!dcDefined[td] || !acDefined[ta]) throw Refusal{ORVA_INVALID_FORMAT, "undefined Huffman table"};
                // Byte i belongs to scan position i and holds a frame index. A scan in frame order
                // gives 0x020100; luma on table 0 and chroma on table 1 gives dc = 0x010100.
                order |= k << (8 * i);
                dc |= td << (8 * i);
                ac |= ta << (8 * i);
            }
            const uint32_t ss = c.u8(), se = c.u8(), ahal = c.u8();
            // A sequential scan covers coefficients 0 to 63 in one pass with no successive
            // approximation.
            if (ss != 0 || se != 63 || ahal != 0) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "spectral selection"};
            uint32_t quant = 0;
            for (uint32_t k = 0; k < nf; ++k) {
                if (!quantDefined[comps[k].tq]) throw Refusal{ORVA_INVALID_FORMAT, "undefined quantisation table"};
                quant |= comps[k].tq << (8 * k);
            }
            info->componentOrder = order;
            info->dcSelectors = dc;
            info->acSelectors = ac;
            info->quantSelectors = quant;
            // The entropy-coded data: up to and including EOI.
            const size_t start = c.pos;
            // Stays at size when no EOI turns up, so a file cut short still yields its data.
            size_t end = size;
            for (size_t i = start; i + 1 < size; ++i) {
                if (data[i] != 0xFF) continue;
                size_t j = i + 1;
                while (j < size && data[j] == 0xFF) ++j;
                if (j >= size) break;
                const uint8_t b = data[j];
                // FF 00 is a stuffed data byte and D0 to D7 are restart markers; both belong to
                // the data, so the search goes on behind them.
                if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) {
                    i = j;
                    continue;
                }
                if (b == 0xD9) {
                    end = j + 1;
                    break;
                }
                if (b == 0xDA) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "more than one scan"};
                // Anything else is corrupt data: left to the decoder.
                i = j;
            }
            if (end - start > UINT32_MAX) throw Refusal{ORVA_UNSUPPORTED_FORMAT, "entropy-coded data too large"};
            // No copy is made: the cast just fits the record's non-const pointer to the caller's
            // buffer.
            info->h_Bytestream = const_cast<uint8_t*>(data + start);
            info->bytestreamSize = static_cast<uint32_t>(end - start);
            return;
        }
        // Jumps to the declared end, which also skips segments no branch reads, such as comments.
        c.pos = segEnd;
    }
}

}  // namespace

orvaStatus_t parseFile(const uint8_t* data, size_t size, orvaJfifInfo_t* info, std::string* message) {
    if (!data || !info) {
        if (message) *message = "null argument";
        return ORVA_INVALID_VALUE;
    }
    // parse writes just what the file contains, so the rest must already be zero: without a DRI
    // segment, restartInterval stays 0.
    std::memset(info, 0, sizeof(*info));
    try {
        parse(data, size, info);
        info->jpegMode = 0;
        info->bitsPerChannel = 8;
        if (message) message->clear();
        return ORVA_OK;
    } catch (const Refusal& r) {
        if (message) *message = r.reason;
        // parse may have filled part of the record before it threw; the caller gets no half-read
        // tables or sizes.
        std::memset(info, 0, sizeof(*info));
        return r.status;
    }
}

}  // namespace jfif
