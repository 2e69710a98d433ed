/*
 * Rebuilds the header segments of a JPEG file from an encode's record and puts them in front of
 * its entropy-coded bytes. frameInfo reduces either record kind to one FrameInfo, writeHeaders
 * appends the segments to a byte vector through put8, put16 and marker, writeFile adds the data,
 * and saveFile stores the result.
 */
#include "jfif_writer.h"

#include <cstdio>

namespace jfif {

namespace {

void put8(std::vector<uint8_t>& o, uint32_t v) { o.push_back(static_cast<uint8_t>(v)); }
// Big-endian; put8 keeps the low byte of its argument, so 0x0102 is written as 01 02.
void put16(std::vector<uint8_t>& o, uint32_t v) {
    put8(o, v >> 8);
    put8(o, v);
}
void marker(std::vector<uint8_t>& o, uint8_t m) {
    put8(o, 0xFF);
    put8(o, m);
}
// Byte i of a packed selector word: for 0x010100, i = 0 gives 0 and i = 1 gives 1.
uint32_t selectorByte(uint32_t word, uint32_t i) { return (word >> (8 * i)) & 0xFF; }

// Both record kinds share these field names, so one template serves them. The table pointers refer
// into info, which must outlive the FrameInfo.
template <class R>
FrameInfo fromRecord(const R& info) {
    FrameInfo f;
    f.jpegFmt = info.jpegFmt;
    f.width = info.width;
    f.height = info.height;
    f.bitsPerChannel = info.bitsPerChannel;
    f.quantTables = info.quantTables;
    f.huffmanTables = info.huffmanTables;
    f.quantSelectors = info.quantSelectors;
    f.dcSelectors = info.dcSelectors;
    f.acSelectors = info.acSelectors;
    f.componentOrder = info.componentOrder;
    f.restartInterval = info.restartInterval;
    return f;
}

}  // namespace

FrameInfo frameInfo(const orvaJfifInfo_t& info) { return fromRecord(info); }
FrameInfo frameInfo(const orvaJfifInfoAsync_t& info) { return fromRecord(info); }

std::vector<uint8_t> writeHeaders(const FrameInfo& f) {
    std::vector<uint8_t> o;
    const uint32_t components = f.jpegFmt == ORVA_JPEG_GRAYSCALE ? 1 : 3;
    const uint32_t h0 = f.jpegFmt == ORVA_JPEG_422 || f.jpegFmt == ORVA_JPEG_420 ? 2 : 1;
    const uint32_t v0 = f.jpegFmt == ORVA_JPEG_420 ? 2 : 1;

    marker(o, 0xD8);  // SOI
    marker(o, 0xE0);  // APP0
    // 16 = 2 length + 5 name + 2 version + 1 units + 4 density + 2 thumbnail size.
    put16(o, 16);
    for (char c : {'J', 'F', 'I', 'F', '\0'}) put8(o, static_cast<uint8_t>(c));
    put8(o, 1);
    put8(o, 1);
    put8(o, 0);  // no units
    put16(o, 1);
    put16(o, 1);
    put8(o, 0);
    put8(o, 0);

    // DQT: the tables the components use.
    bool used[4] = {false, false, false, false};
    // Components sharing a table mark it once, so it is written once. The mask keeps the index
    // within used.
    for (uint32_t c = 0; c < components; ++c) used[selectorByte(f.quantSelectors, c) & 3] = true;
    for (uint32_t t = 0; t < 4; ++t) {
        if (!used[t]) continue;
        bool wide = false;
        // One entry above 255 turns the whole table to 16-bit entries, raising the segment length
        // from 67 to 131.
        for (int k = 0; k < 64; ++k) wide = wide || f.quantTables[t][k] > 255;
        marker(o, 0xDB);
        put16(o, 2 + 1 + (wide ? 128 : 64));
        put8(o, (wide ? 0x10 : 0x00) | t);
        for (int k = 0; k < 64; ++k) wide ? put16(o, f.quantTables[t][k]) : put8(o, f.quantTables[t][k]);
    }

    marker(o, 0xC0);  // SOF0
    put16(o, 8 + 3 * components);
    put8(o, f.bitsPerChannel);
    put16(o, f.height);
    put16(o, f.width);
    put8(o, components);
    for (uint32_t c = 0; c < components; ++c) {
        // Ids are 1 to 3 by frame index; the scan header below must name the same ids.
        put8(o, c + 1);
        // Luma carries the subsampling: 0x22 for 4:2:0, 0x21 for 4:2:2, 0x11 otherwise.
        put8(o, c == 0 ? (h0 << 4 | v0) : 0x11);
        put8(o, selectorByte(f.quantSelectors, c));
    }

    // DHT: DC 0, DC 1, AC 0, AC 1 (the chrominance tables only for colour).
    for (uint32_t i = 0; i < 4; ++i) {
        const bool dc = i < 2;
        const uint32_t id = i & 1;
        if (id == 1 && components == 1) continue;
        const orvaJpegHuffmanTable_t& t = f.huffmanTables[i];
        // The symbol count is not stored; it is the sum of the 16 length counts. 12 symbols give a
        // segment length of 31.
        uint32_t n = 0;
        for (int k = 0; k < 16; ++k) n += t.bits[k];
        marker(o, 0xC4);
        put16(o, 2 + 1 + 16 + n);
        put8(o, (dc ? 0x00 : 0x10) | id);
        for (int k = 0; k < 16; ++k) put8(o, t.bits[k]);
        for (uint32_t k = 0; k < n; ++k) put8(o, t.huffval[k]);
    }

    if (f.restartInterval != 0) {
        marker(o, 0xDD);  // DRI
        put16(o, 4);
        put16(o, f.restartInterval);
    }

    marker(o, 0xDA);  // SOS
    put16(o, 6 + 2 * components);
    put8(o, components);
    for (uint32_t c = 0; c < components; ++c) {
        // componentOrder holds frame indices from 0, so adding 1 gives the ids written in SOF0.
        put8(o, selectorByte(f.componentOrder, c) + 1);
        put8(o, selectorByte(f.dcSelectors, c) << 4 | selectorByte(f.acSelectors, c));
    }
    put8(o, 0);
    put8(o, 63);
    put8(o, 0);
    return o;
}

std::vector<uint8_t> writeFile(const FrameInfo& f, const uint8_t* bytestream, uint32_t bytestreamSize) {
    std::vector<uint8_t> o = writeHeaders(f);
    o.insert(o.end(), bytestream, bytestream + bytestreamSize);
    return o;
}

bool saveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail to reach the disk just then.
    return std::fclose(fp) == 0 && ok;
}

}  // namespace jfif
