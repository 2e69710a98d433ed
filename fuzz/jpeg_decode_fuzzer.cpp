// libFuzzer target: any bytes through the JFIF parser and the JPEG decoder
// (gray and RGB destinations, with and without the check flag), and any
// bytes as the entropy-coded data of a fixed record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "jfif/jfif_parser.h"
#include "jpegtables.h"
#include "orvanta_sdk.h"

namespace {

struct Decoders {
    orvaJpegDecoderHandle_t h[4] = {};
    Decoders() {
        orvaDeviceSurfaceBufferHandle_t dst = nullptr;
        const orvaSurfaceFormat_t formats[4] = {ORVA_I8, ORVA_I8, ORVA_RGB8, ORVA_RGB8};
        for (int i = 0; i < 4; ++i)
            if (orvaJpegDecoderCreate(&h[i], formats[i], 128, 128, i % 2 == 1, &dst) != ORVA_OK) __builtin_trap();
    }
};

bool allowed(orvaStatus_t s) {
    return s == ORVA_OK || s == ORVA_INVALID_VALUE || s == ORVA_UNAPPLICABLE_OPERATION || s == ORVA_INVALID_SIZE ||
           s == ORVA_INVALID_TABLE || s == ORVA_BITSTREAM_CORRUPT || s == ORVA_INVALID_FORMAT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Decoders decoders;
    if (size < 2) return 0;
    // An exact copy, so that reads past the input are seen.
    std::vector<uint8_t> bytes(data + 1, data + size);
    orvaJfifInfo_t info;
    if (data[0] & 1) {
        const orvaStatus_t ps = jfif::parseFile(bytes.data(), bytes.size(), &info);
        if (ps != ORVA_OK) {
            if (ps != ORVA_INVALID_FORMAT && ps != ORVA_UNSUPPORTED_FORMAT) __builtin_trap();
            return 0;
        }
    } else {
        // The bytes as the scan of a 64 x 64 image with the standard tables.
        std::memset(&info, 0, sizeof(info));
        info.jpegFmt = (data[0] >> 1) & 3;
        info.width = 64;
        info.height = 64;
        info.restartInterval = data[0] >> 3;  // 0 .. 31
        makeQuantTableFromQuality(info.quantTables[0], false, 75);
        makeQuantTableFromQuality(info.quantTables[1], true, 75);
        std::memcpy(info.huffmanTables, kJpegStandardHuffmanTables, sizeof(info.huffmanTables));
        if (info.jpegFmt != 0) {
            info.quantSelectors = info.dcSelectors = info.acSelectors = 0x00010100;
            info.componentOrder = 0x00020100;
        }
        info.h_Bytestream = bytes.data();
        info.bytestreamSize = static_cast<uint32_t>(bytes.size());
    }
    for (orvaJpegDecoderHandle_t h : decoders.h)
        if (!allowed(orvaJpegDecode(h, &info))) __builtin_trap();
    return 0;
}
