// A small JFIF writer: the marker segments around the entropy-coded data an
// Orvanta JPEG encode returns (that data already ends with EOI).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvanta/orva_jpeg_types.h"

namespace jfif {

// Header fields an encode writes into its record, shared by both record kinds.
struct FrameInfo {
    uint32_t jpegFmt;
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerChannel;
    const uint16_t (*quantTables)[64];               // 4 tables, zigzag order
    const orvaJpegHuffmanTable_t* huffmanTables;     // DC 0, DC 1, AC 0, AC 1
    uint32_t quantSelectors, dcSelectors, acSelectors, componentOrder;
    uint32_t restartInterval;
};

FrameInfo frameInfo(const orvaJfifInfo_t& info);
FrameInfo frameInfo(const orvaJfifInfoAsync_t& info);

// SOI, APP0 (JFIF 1.01), DQT, SOF0, DHT, DRI, SOS.
std::vector<uint8_t> writeHeaders(const FrameInfo& f);

// The whole file: headers followed by the entropy-coded bytes.
std::vector<uint8_t> writeFile(const FrameInfo& f, const uint8_t* bytestream, uint32_t bytestreamSize);
inline std::vector<uint8_t> writeFile(const orvaJfifInfo_t& info) {
    return writeFile(frameInfo(info), info.h_Bytestream, info.bytestreamSize);
}

// Writes bytes to a file; false on failure.
bool saveFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace jfif
